' A macro toolkit the way libraries grow one: multi-line macros, variadic
' forms, stringizing and pasting, conditional blocks, and generated types.
#define VERSION_MAJOR 2
#define VERSION_MINOR 7
#define VERSION_TEXT STR(VERSION_MAJOR) & "." & STR(VERSION_MINOR)
#define MAX_OF(a, b) IIF((a) > (b), (a), (b))
#define MIN_OF(a, b) IIF((a) < (b), (a), (b))
#define CLAMP(v, lo, hi) MIN_OF(MAX_OF(v, lo), hi)
#define SHOW(expr) PRINT #expr; " = "; (expr)
#define JOIN(a, b) a##b
#define DECLARE_COUNTER(nm) DIM SHARED JOIN(counter_, nm) AS INTEGER
#define BUMP(nm) JOIN(counter_, nm) += 1
#define LOGF(fmt, args...) PRINT "log: " & fmt; args

#macro DEFINE_STACK(T, NAME)
TYPE NAME
  items(ANY) AS T
  count AS INTEGER
  DECLARE SUB push(BYVAL v AS T)
  DECLARE FUNCTION pop() AS T
  DECLARE FUNCTION top() AS T
END TYPE
SUB NAME.push(BYVAL v AS T)
  count += 1
  REDIM PRESERVE items(1 TO count)
  items(count) = v
END SUB
FUNCTION NAME.pop() AS T
  DIM v AS T = items(count)
  count -= 1
  IF count > 0 THEN REDIM PRESERVE items(1 TO count) ELSE ERASE items
  RETURN v
END FUNCTION
FUNCTION NAME.top() AS T
  RETURN items(count)
END FUNCTION
#endmacro

#macro REPEAT_PRINT(n, text)
  FOR _i AS INTEGER = 1 TO n
    PRINT text;
  NEXT
  PRINT
#endmacro

DEFINE_STACK(INTEGER, IntStack)
DEFINE_STACK(STRING, StrStack)
DEFINE_STACK(DOUBLE, DblStack)
DECLARE_COUNTER(hits)
DECLARE_COUNTER(misses)

#ifndef FEATURE_X
  #define FEATURE_X 0
#endif
#if FEATURE_X
  #error "not expected"
#elseif defined(VERSION_MAJOR) andalso VERSION_MAJOR >= 2
  #define MODE_TEXT "modern"
#else
  #define MODE_TEXT "legacy"
#endif

#if 1
#endif

PRINT "version "; VERSION_TEXT; " "; MODE_TEXT
SHOW(MAX_OF(3, 9))
SHOW(MIN_OF(-2, 5 - 10))
SHOW(CLAMP(15, 0, 10) + CLAMP(-3, 0, 10) + CLAMP(4, 0, 10))
SHOW(JOIN(12, 34) * 2)

DIM si AS IntStack
DIM ss AS StrStack
DIM sd AS DblStack
FOR i AS INTEGER = 1 TO 5
  si.push(i * i)
  ss.push(STRING(i, "*"))
  sd.push(i / 4)
NEXT
PRINT si.pop(); si.pop(); si.top(); si.count
PRINT ss.pop(); " "; ss.top(); ss.count
DIM total AS DOUBLE
WHILE sd.count > 0
  total += sd.pop()
WEND
PRINT "dbl total"; total; UBOUND(sd.items)

FOR i AS INTEGER = 1 TO 7
  IF i MOD 3 = 0 THEN BUMP(hits) ELSE BUMP(misses)
NEXT
PRINT "hits"; counter_hits; " misses"; counter_misses
LOGF("values", 1; 2; 3)
LOGF("none", "")
REPEAT_PRINT(3, "ab")
#undef MAX_OF
#ifdef MAX_OF
PRINT "still defined"
#else
PRINT "undefined now"
#endif
#define MAX_OF(a, b) ((a) + (b))
SHOW(MAX_OF(1, 2))
PRINT __LINE__; " "; LEN(__FILE__) > 0; " "; __FUNCTION__
#define NESTED(x) SHOW(x)
NESTED(JOIN(7, 7) - 1)
