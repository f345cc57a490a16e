' IIF whose sides are wide concatenations, printed and stored
DIM h AS INTEGER = 2
PRINT IIF(h > 1, WSTR("x") & h, WSTR(""))
PRINT "["; IIF(h > 5, WSTR("x") & h, WSTR("") & "none"); "]"
DIM w AS WSTRING * 10 = IIF(h > 1, WSTR("y") & h & WSTR("z"), WSTR("-"))
PRINT w
PRINT IIF(h < 1, "a" & h, "b" & h)
