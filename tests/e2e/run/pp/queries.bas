' Qualified names in directives and the symbol query over field chains
TYPE Inner
  x AS DOUBLE
END TYPE
TYPE Outer
  a AS Inner
  n AS SHORT
END TYPE
ENUM Colors EXPLICIT
  red
  green
END ENUM
#ifdef Colors.green
PRINT "green is defined"
#endif
#ifndef Colors.blue
PRINT "blue is not"
#endif
#if defined(Outer.n) andalso not defined(Outer.m)
PRINT "n but no m"
#endif
PRINT __ZQ_QUOTE__(__ZQ_QUERY_SYMBOL__(3, Outer.a.x))
PRINT __ZQ_QUOTE__(__ZQ_QUERY_SYMBOL__(3, Outer.a))
PRINT __ZQ_QUOTE__(__ZQ_QUERY_SYMBOL__(3, Outer.n))
PRINT __ZQ_QUERY_SYMBOL__(0, Outer.a.x)
PRINT __ZQ_QUERY_SYMBOL__(6, Outer)
PRINT __ZQ_QUERY_SYMBOL__(6, nothing_here)
DIM o AS Outer
o.a.x = 1.5
PRINT o.a.x
' Fixed lengths show in the type texts of symbols, fields and types
DIM fixed AS STRING * 10
TYPE Rec
  code AS STRING * 4
END TYPE
PRINT __ZQ_QUOTE__(__ZQ_QUERY_SYMBOL__(3, fixed)); " / "; __ZQ_QUOTE__(__ZQ_QUERY_SYMBOL__(4, fixed))
PRINT __ZQ_QUOTE__(__ZQ_QUERY_SYMBOL__(3, Rec.code)); " / "; __ZQ_QUOTE__(__ZQ_QUERY_SYMBOL__(3, zstring * 8))
