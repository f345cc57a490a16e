' a keyword cannot become a macro name: refused, not silently unreachable
#define LOG(x) 42
#define SIN 7
#macro PRINT(x)
  x
#endmacro
#define Mid(a) a
print log(1)
