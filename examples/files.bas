' Files and formatted output: writes a small price list to a file, reads it
' back line by line, and prints it as a table with PRINT USING.
DIM f AS LONG = FREEFILE
DIM fileName AS STRING = "prices.txt"

OPEN fileName FOR OUTPUT AS #f
WRITE #f, "Apples", 1.25, 12
WRITE #f, "Bread", 2.5, 3
WRITE #f, "Cheese", 7.875, 1
CLOSE #f

DIM item AS STRING, price AS DOUBLE, count AS INTEGER
DIM total AS DOUBLE
OPEN fileName FOR INPUT AS #f
PRINT "Item" & SPACE(7) & "Price  Qty    Total"
DO UNTIL EOF(f)
  INPUT #f, item, price, count
  PRINT USING "\        \ ##.##  ###  ####.##"; item; price; count; price * count
  total += price * count
LOOP
CLOSE #f
PRINT USING "Sum:" & SPACE(19) & "####.##"; total
OPEN fileName FOR BINARY AS #f
PRINT "The file holds"; LOF(f); " bytes"
CLOSE #f

KILL fileName
