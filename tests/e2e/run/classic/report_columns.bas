' Report generator: column layout with LSET/RSET, MID$ patching, PRINT USING
' masks of every kind, searching and case helpers, wide strings.
TYPE Sale
  region AS STRING
  item AS STRING
  qty AS LONG
  price AS DOUBLE
END TYPE

DIM SHARED sales(1 TO 9) AS Sale
DATA "north", "widget", 12, 3.5
DATA "south", "gadget", 3, 129.99
DATA "north", "gizmo", 250, 0.15
DATA "east", "widget", 7, 3.5
DATA "west", "doohickey", 1, 12345.678
DATA "south", "widget", 0, 3.5
DATA "east", "gizmo", 99, 0.155
DATA "west", "gadget", 42, -12.5
DATA "north", "thingamajig", 5, 1e6
FOR i AS INTEGER = 1 TO 9
  READ sales(i).region, sales(i).item, sales(i).qty, sales(i).price
NEXT

FUNCTION titleCase(BYREF s AS CONST STRING) AS STRING
  DIM r AS STRING = LCASE(s)
  DIM upNext AS BOOLEAN = TRUE
  FOR i AS INTEGER = 1 TO LEN(r)
    DIM c AS STRING = MID(r, i, 1)
    IF upNext ANDALSO c >= "a" ANDALSO c <= "z" THEN MID(r, i, 1) = UCASE(c)
    upNext = (c = " " OR c = "-")
  NEXT
  RETURN r
END FUNCTION

FUNCTION centre(BYREF s AS STRING, BYVAL w AS INTEGER) AS STRING
  IF LEN(s) >= w THEN RETURN LEFT(s, w)
  DIM pad AS INTEGER = (w - LEN(s)) \ 2
  RETURN SPACE(pad) & s & SPACE(w - LEN(s) - pad)
END FUNCTION

FUNCTION money(BYVAL v AS DOUBLE) AS STRING
  ' two decimals with thousands separators, built by hand
  DIM neg AS BOOLEAN = v < 0
  DIM cents AS LONGINT = CLNGINT(ABS(v) * 100)
  DIM whole AS STRING = STR(cents \ 100)
  DIM fracPart AS STRING = RIGHT("0" & STR(cents MOD 100), 2)
  DIM grouped AS STRING
  DO WHILE LEN(whole) > 3
    grouped = "," & RIGHT(whole, 3) & grouped
    whole = LEFT(whole, LEN(whole) - 3)
  LOOP
  RETURN IIF(neg, "-", "") & whole & grouped & "." & fracPart
END FUNCTION

' ---- header
DIM rule AS STRING = STRING(60, "=")
PRINT rule
PRINT "|"; centre("QUARTERLY SALES", 58); "|"
PRINT rule

' ---- fixed columns with LSET / RSET and MID statements
DIM lineBuf AS STRING
DIM colRegion AS STRING = SPACE(8)
DIM colItem AS STRING = SPACE(12)
DIM colQty AS STRING = SPACE(6)
DIM colAmt AS STRING = SPACE(16)
DIM total AS DOUBLE
FOR i AS INTEGER = 1 TO 9
  WITH sales(i)
    LSET colRegion = titleCase(.region)
    LSET colItem = .item
    RSET colQty = STR(.qty)
    RSET colAmt = money(.qty * .price)
    lineBuf = SPACE(44)
    MID(lineBuf, 1) = colRegion
    MID(lineBuf, 10) = colItem
    MID(lineBuf, 22, 6) = colQty
    MID(lineBuf, 29) = colAmt
    total += .qty * .price
  END WITH
  PRINT lineBuf; "|"
NEXT
PRINT STRING(44, "-"); "+"
PRINT "Total"; TAB(29); RIGHT(SPACE(16) & money(total), 16); "|"

' ---- every PRINT USING mask
PRINT
PRINT USING "[#####]"; 42
PRINT USING "[##.##]"; 3.14159; 2.005; -0.5
PRINT USING "[+###.#]"; 12.34; -12.34
PRINT USING "[###.#-]"; 5.5; -5.5
PRINT USING "[**####.##]"; 12.5
PRINT USING "[$$###.##]"; 12.5
PRINT USING "[**$###.##]"; 7.25
PRINT USING "[#,###,###.##]"; 1234567.891
PRINT USING "[##.##^^^^]"; 123456.0
PRINT USING "[#.###^^^^^]"; -0.000123
PRINT USING "[###]"; 123456
PRINT USING "[!]"; "hello"
PRINT USING "[&]"; "whole text"
PRINT USING "[\  \]"; "abcdefgh"
PRINT USING "[\\]"; "xyz"
PRINT USING "Item _# ## costs $$##.## each_!"; 7; 2.5
PRINT USING "## ## ##"; 1; 22; 333
PRINT USING "&-&"; "left"; "right"
FOR i AS INTEGER = 1 TO 3
  PRINT USING "Row ## of ##: \      \ #####.##"; i; 3; sales(i).item; sales(i).price
NEXT

' ---- searching
DIM text AS STRING = "the cat sat on the mat with the hat"
PRINT INSTR(text, "the"); INSTR(5, text, "the"); INSTR(text, "dog"); INSTR(text, "")
PRINT INSTRREV(text, "the"); INSTRREV(text, "the", 28); INSTRREV(text, "at")
PRINT INSTR(text, ANY "xyzh"); INSTRREV(text, ANY "cm")
DIM cnt AS INTEGER, p AS INTEGER = 1
DO
  p = INSTR(p, text, "at")
  IF p = 0 THEN EXIT DO
  cnt += 1: p += 1
LOOP
PRINT "at occurs"; cnt; " times"

' replace every occurrence
FUNCTION replaceAll(BYVAL s AS STRING, BYREF f AS STRING, BYREF t AS STRING) AS STRING
  DIM r AS STRING, p AS INTEGER = 1, q AS INTEGER
  DO
    q = INSTR(p, s, f)
    IF q = 0 THEN EXIT DO
    r &= MID(s, p, q - p) & t
    p = q + LEN(f)
  LOOP
  RETURN r & MID(s, p)
END FUNCTION
PRINT replaceAll(text, "at", "OG")
PRINT UCASE(text); "|"; LCASE("MiXeD 123 _AB")

' ---- trimming
DIM padded AS STRING = "  \t spaced out  "
PRINT "["; TRIM(padded); "]["; LTRIM(padded); "]["; RTRIM(padded); "]"
PRINT "["; TRIM("xxhixx", "x"); "]["; TRIM("abcHIcba", ANY "abc"); "]["; RTRIM("1.5000", "0"); "]"
PRINT "["; LTRIM("0007", "0"); "]["; RTRIM("path///", ANY "/"); "]"

' ---- character codes and repetition
PRINT ASC("A"); ASC("hello", 2); ASC(""); CHR(72, 105, 33)
PRINT STRING(5, 42); STRING(3, "ab"); "|"; SPACE(3); "|"
PRINT LEFT("abc", 10); "|"; RIGHT("abc", 0); "|"; MID("abcdef", 3); "|"; MID("abcdef", 0, 2); "|"; MID("abc", 5)
PRINT LEN(""); LEN(STR(-1.5)); STR(1/3); VAL("  12.5e2xyz"); VAL("&H1F"); VAL("-.5")

' ---- wide strings
DIM w AS WSTRING * 40 = "Wide text"
DIM ws AS WSTRING * 40
ws = UCASE(w) & WSTR(" ") & WSTR(123)
PRINT ws; LEN(ws)
PRINT WCHR(65, 66, 67); WSTRING(3, WSTR("z")); LEFT(ws, 4); MID(ws, 6, 4)
PRINT INSTR(ws, "TEXT"); INSTRREV(ws, "T")
DIM back AS STRING = STR(ws)
PRINT back; LEN(back)
