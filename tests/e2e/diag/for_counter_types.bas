' FOR counters that cannot count: a text type, with or without a length, and AS without a type
FOR i AS ZSTRING = 1 TO 2 : NEXT
FOR j AS WSTRING = 1 TO 2 : NEXT
FOR k AS ZSTRING * 4 = 1 TO 2 : NEXT
DIM w AS WSTRING * 4
FOR w = 1 TO 2 : NEXT
FOR m AS = 1 TO 3 : NEXT
FOR n AS INTEGER = 1 TO 3 : NEXT
