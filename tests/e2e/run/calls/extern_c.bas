' C library functions declared by the program itself, with the language's own
' types: the generated C must compile without gcc warnings.
EXTERN "C"
  DECLARE FUNCTION printf(BYVAL fmt AS ZSTRING PTR, ...) AS LONG
  DECLARE FUNCTION puts(BYVAL s AS ZSTRING PTR) AS LONG
  DECLARE FUNCTION malloc(BYVAL n AS UINTEGER) AS ANY PTR
  DECLARE SUB free(BYVAL p AS ANY PTR)
  DECLARE FUNCTION strlen(BYVAL s AS ZSTRING PTR) AS UINTEGER
END EXTERN

puts("from puts")
printf("%d-%s", 42, "printf")
puts("")
DIM buffer AS ZSTRING PTR = malloc(16)
*buffer = "seven"
PRINT strlen(buffer); " "; *buffer
free(buffer)
