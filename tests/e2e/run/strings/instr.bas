' INSTR and INSTRREV, narrow and wide: empty and over-long patterns, matches
' at the ends, overlapping matches, bytes 0 and 255, every kind of start, and
' patterns long enough for the skip-table search (with wide units that share
' their low byte).
SUB both(byval t AS STRING, byval p AS STRING)
	DIM n AS LONG = LEN(t)
	DIM starts(0 TO 6) AS LONG = {-1, 0, 1, 2, n - 1, n, n + 1}
	PRINT "["; n; LEN(p); "]";
	FOR k AS LONG = 0 TO 6
		PRINT " "; INSTR(starts(k), t, p); "/"; INSTRREV(t, p, starts(k));
	NEXT
	PRINT " *"; INSTRREV(t, p)
END SUB

SUB wboth(byval t AS WSTRING PTR, byval p AS WSTRING PTR)
	DIM n AS LONG = LEN(*t)
	DIM starts(0 TO 6) AS LONG = {-1, 0, 1, 2, n - 1, n, n + 1}
	PRINT "w["; n; LEN(*p); "]";
	FOR k AS LONG = 0 TO 6
		PRINT " "; INSTR(starts(k), *t, *p); "/"; INSTRREV(*t, *p, starts(k));
	NEXT
	PRINT " *"; INSTRREV(*t, *p)
END SUB

DIM long1 AS STRING = STRING(40, "a") & "needle-in-a-haystack-xyz" & STRING(40, "a")
DIM hay AS STRING = long1 & long1
both("abcabc", "")
both("", "a")
both("ab", "abc")
both("abcabc", "ab")
both("abcabc", "bc")
both("abcabc", "c")
both("aaaa", "aa")
both("abababa", "aba")
both(CHR(0, 255, 0, 255, 0), CHR(0, 255))
both(CHR(255, 0, 255), CHR(255))
both(CHR(1, 0, 2), CHR(0, 2))
both(hay, "needle-in-a-haystack-xyz")
both(hay, "aaneedle-in-a-haystack-xyzaa")
both(hay, "needle-in-a-haystack-xyq")
both(STRING(50, "x"), STRING(20, "x"))
both(STRING(30, "x") & "y" & STRING(30, "x"), STRING(17, "x") & "y")
both(STRING(30, "x") & "y" & STRING(30, "x"), "y" & STRING(17, "x"))

DIM w1 AS WSTRING * 200 = WSTR("abcabc")
DIM w2 AS WSTRING * 200 = WSTR("bc")
wboth(@w1, @w2)
w2 = ""
wboth(@w1, @w2)
w1 = "aaaa" : w2 = "aa"
wboth(@w1, @w2)
w1 = "ab" : w2 = "abc"
wboth(@w1, @w2)
w1 = WCHR(255, 1, 255, &h1FF, 255) : w2 = WCHR(255)
wboth(@w1, @w2)
w1 = WSTRING(30, &h141) & WCHR(&h1FF) & WSTRING(30, &h41) : w2 = WSTRING(17, &h41) & WCHR(&hFF)
wboth(@w1, @w2)
w2 = WCHR(&h1FF) & WSTRING(17, &h41)
wboth(@w1, @w2)
w2 = WCHR(&h141, &h1FF) & WSTRING(16, &h41)
wboth(@w1, @w2)
w1 = WSTR(hay) : w2 = WSTR("needle-in-a-haystack-xyz")
wboth(@w1, @w2)
