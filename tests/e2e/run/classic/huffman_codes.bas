' Huffman codes of a text: a node table, repeated minimum picks, codes by a
' recursive walk, then the text encoded and decoded again
TYPE HNode
  ch AS STRING * 1
  weight AS LONG
  lft AS INTEGER
  rgt AS INTEGER
  alive AS BOOLEAN
END TYPE

DIM SHARED nodes(0 TO 100) AS HNode
DIM SHARED count_ AS INTEGER
DIM SHARED codes(0 TO 255) AS STRING

FUNCTION NewNode(c AS STRING, w AS LONG, l AS INTEGER, r AS INTEGER) AS INTEGER
  WITH nodes(count_)
    .ch = c
    .weight = w
    .lft = l
    .rgt = r
    .alive = TRUE
  END WITH
  count_ += 1
  RETURN count_ - 1
END FUNCTION

FUNCTION TakeMin() AS INTEGER
  DIM best AS INTEGER = -1
  FOR i AS INTEGER = 0 TO count_ - 1
    IF nodes(i).alive THEN
      IF best < 0 ORELSE nodes(i).weight < nodes(best).weight THEN best = i
    END IF
  NEXT
  IF best >= 0 THEN nodes(best).alive = FALSE
  RETURN best
END FUNCTION

SUB Walk(n AS INTEGER, prefix AS STRING)
  IF nodes(n).lft < 0 THEN
    codes(ASC(nodes(n).ch)) = IIF(LEN(prefix), prefix, "0")
  ELSE
    Walk(nodes(n).lft, prefix & "0")
    Walk(nodes(n).rgt, prefix & "1")
  END IF
END SUB

DIM text AS STRING = "this is an example of a huffman tree, said the old programmer"
DIM freq(0 TO 255) AS LONG
FOR i AS INTEGER = 1 TO LEN(text)
  freq(text[i - 1]) += 1
NEXT
FOR c AS INTEGER = 0 TO 255
  IF freq(c) THEN NewNode(CHR(c), freq(c), -1, -1)
NEXT
DIM leaves AS INTEGER = count_
DO
  DIM a AS INTEGER = TakeMin()
  DIM b AS INTEGER = TakeMin()
  IF b < 0 THEN
    Walk(a, "")
    EXIT DO
  END IF
  NewNode("", nodes(a).weight + nodes(b).weight, a, b)
LOOP
PRINT "leaves:"; leaves; "  nodes:"; count_
DIM total AS LONG
FOR c AS INTEGER = 0 TO 255
  IF freq(c) THEN
    PRINT "'"; CHR(c); "'"; freq(c); " "; codes(c)
    total += freq(c) * LEN(codes(c))
  END IF
NEXT
DIM bits AS STRING
FOR i AS INTEGER = 1 TO LEN(text)
  bits &= codes(ASC(MID(text, i, 1)))
NEXT
PRINT "bits:"; LEN(bits); " ="; total; "  (8-bit:"; 8 * LEN(text); ")"
' decode by walking from the root
DIM root AS INTEGER = count_ - 1, at AS INTEGER = root, back AS STRING
FOR i AS INTEGER = 1 TO LEN(bits)
  at = IIF(MID(bits, i, 1) = "0", nodes(at).lft, nodes(at).rgt)
  IF nodes(at).lft < 0 THEN back &= nodes(at).ch : at = root
NEXT
PRINT IIF(back = text, "decoded ok", "DECODE FAILED: " & back)
