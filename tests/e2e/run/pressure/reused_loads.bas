' Values a register still holds after a store, a compare or a jump, read
' again after a write through a pointer, an element, a field, a call or on
' paths that meet at a label with different values; numbers known on one
' path and compared where the paths meet, signed and unsigned.
TYPE Pair
	a AS LONG
	b AS LONG
END TYPE

SUB bump(BYREF v AS LONG)
	v += 100
END SUB

FUNCTION throughPointer(BYVAL n AS LONG) AS LONG
	DIM x AS LONG = n
	DIM p AS LONG PTR = @x
	DIM y AS LONG = x + 1
	*p = y * 2
	RETURN x + y
END FUNCTION

FUNCTION throughElement(BYVAL n AS LONG) AS LONG
	DIM arr(0 TO 3) AS LONG
	DIM i AS LONG = n AND 3
	arr(i) = n
	arr(3 - i) += 5
	RETURN arr(i) * 10 + arr(3 - i)
END FUNCTION

FUNCTION throughField(BYVAL n AS LONG) AS LONG
	DIM r AS Pair
	r.a = n
	r.b = n * 2
	DIM q AS LONG PTR = @r.b
	q[-1] = 7
	*q += r.a
	RETURN r.a * 100 + r.b
END FUNCTION

FUNCTION paths(BYVAL n AS LONG) AS LONG
	DIM t AS LONG = n
	IF n > 2 THEN
		t = n * 3
	ELSEIF n = 2 THEN
		t = 0
	END IF
	DIM u AS LONG = t
	SELECT CASE n
	CASE 0: u += 1
	CASE 1: u += 2
	CASE 2: u += 3
	CASE 3: u += 4
	CASE 4: u += 5
	CASE 5: u += 6
	CASE ELSE: u -= 1
	END SELECT
	RETURN u * 10 + t
END FUNCTION

FUNCTION bytes(BYVAL n AS LONG) AS LONG
	DIM c AS UBYTE = n
	DIM s AS BYTE = n
	DIM k AS LONG = 0
	IF c = 200 THEN k = 1
	IF s = -56 THEN k += 2
	c += 100
	IF c = 44 THEN k += 4
	RETURN k
END FUNCTION

DIM total AS LONG
FOR n AS LONG = 0 TO 6
	DIM w AS LONG = n
	bump(w)
	PRINT throughPointer(n); throughElement(n); throughField(n); paths(n); w
NEXT
PRINT bytes(200); bytes(3)
DIM i AS LONG = 10
DO WHILE i > 0
	total += i
	i -= 3
LOOP
PRINT total; i

FUNCTION classify(BYVAL s AS STRING) AS STRING
	DIM t AS STRING
	FOR p AS LONG = 1 TO LEN(s)
		DIM c AS STRING = MID(s, p, 1)
		IF INSTR("aeiou", c) > 0 THEN
			t &= "V"
		ELSEIF INSTR("xyz", c) THEN
			t &= "Z"
		ELSE
			t &= c
		END IF
	NEXT
	RETURN t
END FUNCTION

FUNCTION pick(BYVAL n AS LONG) AS LONG
	DIM k AS LONG = 0
	DIM u AS ULONG = 1
	IF n = 1 THEN
		k = 5
	ELSEIF n = 2 THEN
		k = -3
		u = &hFFFFFFF0
	END IF
	IF u > 100 THEN RETURN 4
	IF k > 0 THEN RETURN 1
	IF k < 0 THEN RETURN 2
	RETURN 3
END FUNCTION

PRINT classify("the quick brown fox jumps over the lazy dog")
PRINT pick(0); pick(1); pick(2)
