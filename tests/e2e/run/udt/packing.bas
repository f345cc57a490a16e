' FIELD = n packing: 3 packs as 2, a value beyond the pointer size is
' ignored, and a nested union without FIELD takes its parent's packing;
' SIZEOF and LEN of a member chain named through the type give the last
' member's size
TYPE Natural
  a AS BYTE
  b AS LONG
  c AS DOUBLE
END TYPE
TYPE By3 FIELD = 3
  a AS BYTE
  b AS LONG
END TYPE
TYPE By16 FIELD = 16
  a AS BYTE
  b AS LONG
END TYPE
TYPE Packed FIELD = 1
  a AS BYTE
  UNION
    b AS LONG
    c AS SHORT
  END UNION
  d AS BYTE
END TYPE
TYPE WithArray
  flag AS BYTE
  v(1 TO 3) AS SHORT
  s AS STRING * 5
END TYPE
TYPE Outer
  w AS WithArray
  n AS Natural
END TYPE
DIM p AS Packed
p.b = &h01020304
PRINT SIZEOF(Natural); SIZEOF(By3); SIZEOF(By16); SIZEOF(Packed); SIZEOF(WithArray)
PRINT HEX(p.c); LEN(p)
PRINT SIZEOF(Outer.n); SIZEOF(Outer.n.c); LEN(Outer.w.s)
