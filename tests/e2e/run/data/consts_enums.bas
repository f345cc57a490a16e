' CONST of inferred and given types, ENUM counting on from the last value,
' an EXPLICIT enum reached through its name, an enum-typed variable
CONST N = 4
CONST PI AS DOUBLE = 3.125
CONST GREETING = "hi"
ENUM Suit
	CLUBS
	DIAMONDS
	HEARTS = 5
	SPADES
END ENUM
ENUM Level EXPLICIT
	LOW = -1
	HIGH = 1
END ENUM
PRINT N * 2; PI * 2; GREETING + "!"
PRINT CLUBS; DIAMONDS; HEARTS; SPADES
PRINT Level.LOW; Level.HIGH
DIM s AS Suit = SPADES
PRINT s; s + 1
PRINT N \ 3; -N
