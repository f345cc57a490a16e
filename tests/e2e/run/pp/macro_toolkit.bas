' Preprocessor use as real programs have it: configuration switches,
' function-like macros with stringizing and pasting, variadic macros,
' multi-line macros that declare things, and nested expansion.
#define VERSION_MAJOR 2
#define VERSION_MINOR 7
#define VERSION_TEXT (STR(VERSION_MAJOR) & "." & LTRIM(STR(VERSION_MINOR)))
#define SQUARE(x) ((x) * (x))
#define MAX2(a, b) IIF((a) > (b), (a), (b))
#define SHOW(e) PRINT #e; " = "; e
#define GLUE(a, b) a##b
#define LOGLINE(fmt, rest...) PRINT "[" & fmt & "]"; rest
#define COUNT_ARGS(args...) __ZQ_ARG_COUNT__(args)

#macro DECLARE_COUNTER(name)
  DIM SHARED GLUE(name, _count) AS INTEGER
  SUB GLUE(bump_, name)(BYVAL by AS INTEGER = 1)
    GLUE(name, _count) += by
  END SUB
#endmacro

#macro REPEAT(n, body)
  FOR __i AS INTEGER = 1 TO n
    body
  NEXT
#endmacro

DECLARE_COUNTER(apples)
DECLARE_COUNTER(pears)

#ifndef DEBUG_LEVEL
#define DEBUG_LEVEL 1
#endif

#if DEBUG_LEVEL >= 2
  #define TRACE(msg) PRINT "trace: "; msg
#elseif DEBUG_LEVEL = 1
  #define TRACE(msg) PRINT "t1: "; msg
#else
  #define TRACE(msg)
#endif

PRINT "version "; VERSION_TEXT
SHOW(SQUARE(3 + 1))
SHOW(MAX2(SQUARE(2), 3 * 2))
SHOW(GLUE(VERSION_, MAJOR) * 10 + VERSION_MINOR)
bump_apples()
bump_apples(4)
bump_pears(2)
REPEAT(3, bump_pears())
PRINT "apples"; apples_count; " pears"; pears_count
LOGLINE("two values", 1, 2)
LOGLINE("no values")
PRINT
TRACE("level " & DEBUG_LEVEL)
#undef TRACE
#ifdef TRACE
PRINT "still defined"
#else
PRINT "TRACE undefined"
#endif
#if defined(VERSION_MAJOR) andalso VERSION_MAJOR > 1
PRINT "modern"
#endif
PRINT "line"; __LINE__; " in "; MID(__FILE__, INSTRREV(__FILE__, "/") + 1)
#define NESTED(x) SQUARE(SQUARE(x))
SHOW(NESTED(2))
#define EMPTY
PRINT "empty:[" EMPTY "]"
#define STR_OF(x) #x
PRINT STR_OF(hello   world); " "; LEN(STR_OF(  spaced  ))
#define CALL_TWICE(f, arg) f(arg) + f(arg)
FUNCTION plus1(BYVAL n AS INTEGER) AS INTEGER
  RETURN n + 1
END FUNCTION
SHOW(CALL_TWICE(plus1, 10))
#if __ZQ_ARG_COUNT__(a, b, c) = 3
PRINT "three args"
#endif
PRINT "count"; COUNT_ARGS(x, y); COUNT_ARGS()
