' Text edges: embedded zero bytes, huge strings, empty strings in every
' routine, repeated concatenation, INSTRREV, REPLACE-like loops, WSTRING
DIM z AS STRING = "ab" & CHR(0) & "cd"
PRINT LEN(z); ASC(z, 3); INSTR(z, "cd"); INSTR(z, CHR(0)); LEFT(z, 3) = "ab" & CHR(0)
DIM z2 AS STRING = z & z
PRINT LEN(z2); INSTRREV(z2, "ab"); MID(z2, 6, 2) = "ab"; z2 = z & z; z2 > z
DIM u AS STRING = UCASE(z)
PRINT LEN(u); ASC(u, 4); ASC(u, 3)
DIM e AS STRING
PRINT LEN(e); LEN(LEFT(e, 5)); LEN(MID(e, 2)); LEN(RIGHT(e, 1)); INSTR(e, "a"); INSTR("abc", e); LEN(TRIM(e)); LEN(UCASE(e))
PRINT "["; e & e; "]"; e = ""; e < "a"; LEN(SPACE(0)); LEN(STRING(0, "x")); LEN(STR(e = ""))
PRINT ASC(e); ASC("")
DIM big AS STRING = STRING(1000000, "x")
big &= "END"
PRINT LEN(big); RIGHT(big, 4); INSTR(big, "E"); INSTRREV(big, "x")
DIM built AS STRING
FOR i AS INTEGER = 1 TO 20000
  built &= CHR(65 + i MOD 26)
NEXT
PRINT LEN(built); MID(built, 19990); INSTR(built, "ZAB")
' replace every "ab" by "<>" using INSTR loops
DIM s AS STRING = "abcabcab-ab"
DIM p AS INTEGER = INSTR(s, "ab")
WHILE p > 0
  s = LEFT(s, p - 1) & "<>" & MID(s, p + 2)
  p = INSTR(p + 2, s, "ab")
WEND
PRINT s
' MID statement edges
DIM m AS STRING = "0123456789"
MID(m, 9) = "abcdef"
PRINT m;
MID(m, 1, 2) = "XYZ"
PRINT " "; m;
MID(m, 4, 0) = "QQ"
PRINT " "; m
' LTRIM/RTRIM/TRIM with sets
PRINT "["; TRIM("xxhixx", "x"); "]["; LTRIM("  a  "); "]["; RTRIM("abcabc", ANY "bc"); "]["; TRIM(",;a;,", ANY ",;"); "]"
' wide strings
DIM w AS WSTRING * 32 = "wide"
DIM w2 AS WSTRING * 32 = w & WCHR(0) & "hidden"
PRINT LEN(w); LEN(w2); w2; "|"
DIM wl AS WSTRING * 8 = WSTRING(20, 113)
PRINT LEN(wl); wl
PRINT UCASE(WSTR("mixed")); LEN(WSPACE(3)); WCHR(72, 105)
' compare ordering, including prefixes and high bytes
DIM words(0 TO 5) AS STRING = {"b", "ab", "a", "", CHR(200), "A"}
FOR i AS INTEGER = 0 TO 4
  FOR j AS INTEGER = i + 1 TO 5
    IF words(j) < words(i) THEN SWAP words(i), words(j)
  NEXT
NEXT
FOR i AS INTEGER = 0 TO 5
  PRINT LEN(words(i)); ":"; IIF(LEN(words(i)), CINT(ASC(words(i))), -1);
NEXT
PRINT
' STR and VAL round trips
FOR i AS INTEGER = 0 TO 5
  DIM d AS DOUBLE = 10 ^ (i * 3) / 7
  PRINT VAL(STR(d)) = d;
NEXT
PRINT
' string as byte buffer
DIM buf AS STRING = SPACE(8)
FOR i AS INTEGER = 0 TO 7
  buf[i] = i * 37 AND 255
NEXT
DIM sum AS INTEGER
FOR i AS INTEGER = 0 TO LEN(buf) - 1
  sum += buf[i]
NEXT
PRINT sum; LEN(buf); HEX(buf[7])
PRINT CVI(MKI(-123456)); CVD(MKD(1.25)); LEN(MKL(1)); CVS(MKS(0.5!))
