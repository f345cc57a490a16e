' Word wrap and full justification of a paragraph, then a centred title box
FUNCTION Justify(words() AS STRING, first AS INTEGER, last AS INTEGER, wid AS INTEGER) AS STRING
  DIM letters AS INTEGER
  FOR i AS INTEGER = first TO last
    letters += LEN(words(i))
  NEXT
  DIM gaps AS INTEGER = last - first
  IF gaps = 0 THEN RETURN words(first)
  DIM spaces AS INTEGER = wid - letters
  DIM result AS STRING = words(first)
  FOR i AS INTEGER = first + 1 TO last
    ' the wider gaps go to the left
    DIM k AS INTEGER = i - first
    DIM w AS INTEGER = spaces \ gaps - (k <= spaces MOD gaps)
    result &= SPACE(w) & words(i)
  NEXT
  RETURN result
END FUNCTION

DIM text AS STRING = "It was the best of times, it was the worst of times, it was the age of " & _
  "wisdom, it was the age of foolishness, it was the epoch of belief, it was the epoch of " & _
  "incredulity, it was the season of Light, it was the season of Darkness."
DIM words(0 TO 99) AS STRING, count AS INTEGER
DIM p AS INTEGER = 1
DO
  DIM q AS INTEGER = INSTR(p, text, " ")
  IF q = 0 THEN q = LEN(text) + 1
  IF q > p THEN words(count) = MID(text, p, q - p) : count += 1
  p = q + 1
LOOP WHILE p <= LEN(text)

FOR wid AS INTEGER = 28 TO 40 STEP 12
  PRINT STRING(wid, "-")
  DIM first AS INTEGER = 0, used AS INTEGER = 0
  FOR i AS INTEGER = 0 TO count - 1
    DIM need AS INTEGER = used + LEN(words(i)) + IIF(used > 0, 1, 0)
    IF need > wid THEN
      PRINT Justify(words(), first, i - 1, wid); "|"
      first = i
      used = LEN(words(i))
    ELSE
      used = need
    END IF
  NEXT
  DIM lastLine AS STRING
  FOR i AS INTEGER = first TO count - 1
    lastLine &= IIF(i > first, " ", "") & words(i)
  NEXT
  PRINT lastLine
NEXT

DIM title AS STRING = "A Tale of Two Cities"
DIM box AS STRING = STRING(LEN(title) + 6, "*")
PRINT box
DIM mid_ AS STRING = SPACE(LEN(box) - 2)
MID(mid_, 3) = title
PRINT "*"; mid_; "*"
PRINT box
DIM l AS STRING * 10, r AS STRING * 10
LSET l = "left"
RSET r = "right"
PRINT "["; l; "]["; r; "]"
PRINT UCASE(LEFT(title, 1)) & LCASE(MID(title, 2)); " "; LEN(title); INSTRREV(title, "i")
