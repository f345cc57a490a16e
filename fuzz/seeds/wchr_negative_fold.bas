' A folded WCHR of a negative code: eleven octal digits in the literal.
PRINT LEN(WCHR(&h263A - &h263B)); ASC(WCHR(-1)) > 0
