' PRINT USING: numeric and text fields, literal text, and the format starting over
DIM x AS DOUBLE = 1234.567
DIM n AS LONGINT = -42
DIM s AS STRING = "Zorro"
PRINT USING "##.##"; 3.14159
PRINT USING "Total: #,###.## units"; x
PRINT USING "[####]"; n
PRINT USING "+###"; 7
PRINT USING "###-"; -7
PRINT USING "**####.#"; 12.5
PRINT USING "$$###.##"; 9.5
PRINT USING "##.##^^^^"; 234.56
PRINT USING "#.##"; 0.5
PRINT USING ".##"; 0.5
PRINT USING "##"; 123
PRINT USING "! \  \ &"; s; s; s
PRINT USING "_#### & _&"; 5; "x"
PRINT USING "(##)"; 1; 2; 3
PRINT USING "##"; 2.5;
PRINT " after"
DIM f AS SINGLE = 0.1
DIM u AS ULONGINT = 18446744073709551615
PRINT USING "#.#########"; f
PRINT USING "#,###########################"; u
PRINT USING "-##.#"; -0.04
