' A string result that cannot be allocated is error 4, never a silent empty
' string: a doubling loop that watches ERR ends, and the failed assignment
' keeps the old value. Wide strings give error 4 too.
DIM huge AS INTEGER = &h7FFFFFFF
#ifdef __ZQ_64BIT__
huge = CLNGINT(1) SHL 50
#endif
DIM e AS INTEGER
DIM s AS STRING = STRING(huge, "x")
e = ERR
PRINT "string"; e; LEN(s)
s = SPACE(huge)
e = ERR
PRINT "space"; e; LEN(s)
s = "kept"
s = STRING(huge, 65)
e = ERR
PRINT "string code"; e; LEN(s)
DIM n AS INTEGER = LEN(WSPACE(huge))
e = ERR
PRINT "wspace"; e; n
n = LEN(WSTRING(huge, 65))
e = ERR
PRINT "wstring"; e; n

#ifdef __ZQ_LINUX__
' Room for 128 MB of address space only, so that doubling runs out soon.
TYPE Limit
  soft AS UINTEGER
  hard AS UINTEGER
END TYPE
DECLARE FUNCTION getrlimit CDECL ALIAS "getrlimit" (BYVAL resource AS LONG, BYVAL limit AS Limit PTR) AS LONG
DECLARE FUNCTION setrlimit CDECL ALIAS "setrlimit" (BYVAL resource AS LONG, BYVAL limit AS Limit PTR) AS LONG
CONST RLIMIT_AS = 9
DIM l AS Limit
getrlimit(RLIMIT_AS, @l)
l.soft = 128 * 1024 * 1024
IF setrlimit(RLIMIT_AS, @l) <> 0 THEN PRINT "no limit"
s = STRING(1024 * 1024, "y")
DIM rounds AS INTEGER = 0
DO
  s = s & s
  e = ERR
  IF e <> 0 THEN
    PRINT "concat"; e; " "; IIF(LEN(s) >= 1024 * 1024, "kept", "lost")
    EXIT DO
  END IF
  rounds += 1
LOOP UNTIL rounds > 40
s = "a"
DO
  s &= s
  e = ERR
  IF e <> 0 THEN
    PRINT "append"; e
    EXIT DO
  END IF
LOOP UNTIL LEN(s) > 1024 * 1024 * 1024
#endif
s = "small"
PRINT s
