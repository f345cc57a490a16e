' Numbers print with a blank where a minus sign would stand
DIM x AS DOUBLE = 2.5
DIM n AS INTEGER = 10
PRINT x * 2
PRINT n / 4
PRINT n \ 4
PRINT -n; n
PRINT 0
PRINT 1e10
PRINT 0.1
PRINT 1 / 3
PRINT n - 20, n + 0.5
