' DATA items as raw text in the qb dialect, line-number labels, RESTORE before the DATA
restore later
read a$, b$, c%
print "["; a$; "]["; b$; "]"; c%
read d$
print "["; d$; "]"
restore 100
read n
print n
later:
data   hello   world  , "quoted, text", 42
data "a" b
100 data 3.5, , x
read e$
print "["; e$; "]"
