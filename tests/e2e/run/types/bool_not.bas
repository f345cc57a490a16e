' NOT of a boolean is a boolean that tests as it prints, whether TRUE came
' from an initialiser, the TRUE constant or a conversion.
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
