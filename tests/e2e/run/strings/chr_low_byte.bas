' CHR keeps the low byte of a code, folded or not; a code whose low byte is
' zero gives a zero byte either way
DIM n AS INTEGER = 300
DIM codes(3) AS INTEGER = {321, 256, -1, 511}
PRINT ASC(CHR(300)); ASC(CHR(n)); ASC(CHR(321)); ASC(CHR(n + 21))
PRINT LEN(CHR(256)); ASC(CHR(256)); LEN(CHR(65, 512, 66)); ASC(CHR(65, 512, 66), 2)
PRINT ASC(CHR(-1)); ASC(CHR(511)); ASC(CHR(255.6))
FOR i AS INTEGER = 0 TO 3
  PRINT ASC(CHR(codes(i))) = ASC(CHR(codes(i) AND 255));
NEXT
PRINT
DIM s AS STRING
s &= CHR(300) : s &= CHR(n) : s &= CHR(577, 65)
PRINT s
