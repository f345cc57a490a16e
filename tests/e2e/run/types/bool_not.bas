' NOT, EQV, IMP and = of booleans give booleans that test as they print,
' whether TRUE came from an initialiser, the TRUE constant, a comparison or
' a conversion; read as a number TRUE is -1.
dim shared t as boolean = true
dim as boolean f = false, r, lt = true, c
r = not t
print r; not t; not f; not lt
if not t then print "not true taken" else print "not true skipped"
if not lt then print "not local taken" else print "not local skipped"
if not f then print "not false taken"
dim as integer n = -6
c = cbool(n): print c; not c
if not c then print "not c taken" else print "not c skipped"
r = true
if not r then print "not r taken" else print "not r skipped"
print t eqv f; t eqv lt; t imp f; f imp f; lt = t; c = lt; (n < 0) = t
if t eqv f then print "eqv taken" else print "eqv skipped"
if lt imp f then print "imp taken" else print "imp skipped"
print cint(t); cint(lt); cint(c); cint(not c); cdbl(lt); cint(true) + 1
