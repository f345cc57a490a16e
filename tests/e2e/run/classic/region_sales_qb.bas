10 REM Sales report: sequential files, WRITE/INPUT, LINE INPUT, APPEND,
20 REM PRINT USING, ON GOSUB, string surgery, RESUME to a label
30 DEFINT A-Z
40 DIM region$(1 TO 4), total#(1 TO 4)
50 FOR i = 1 TO 4: READ region$(i): NEXT i
60 DATA North, South, "East, Coast", West
70 f$ = "region_sales_qb.csv"
80 OPEN f$ FOR OUTPUT AS #1
90 RESTORE 1000
100 READ n
110 FOR i = 1 TO n
120   READ r, item$, qty, price#
130   WRITE #1, r, item$, qty, price#
140 NEXT i
150 CLOSE #1
160 OPEN f$ FOR APPEND AS #1
170 WRITE #1, 2, "late entry", 1, 0.5
180 CLOSE #1
190 OPEN f$ FOR INPUT AS #1
200 lines = 0
210 WHILE NOT EOF(1)
220   LINE INPUT #1, l$
230   lines = lines + 1
240   IF lines <= 2 OR lines = n + 1 THEN PRINT "raw: "; l$
250 WEND
260 CLOSE #1
270 PRINT "lines"; lines
280 OPEN f$ FOR INPUT AS #2
290 cnt = 0
300 DO UNTIL EOF(2)
310   INPUT #2, r, item$, qty, price#
320   cnt = cnt + 1
330   total#(r) = total#(r) + qty * price#
340   REDIM PRESERVE items$(1 TO cnt)
350   items$(cnt) = item$
360 LOOP
370 CLOSE #2
380 PRINT "records"; cnt; "last item: "; items$(cnt)
390 PRINT
400 PRINT "REGION          TOTAL    SHARE"
410 grand# = 0
420 FOR i = 1 TO 4: grand# = grand# + total#(i): NEXT i
430 FOR i = 1 TO 4
440   PRINT USING "\          \ ##,###.## ###.#%"; region$(i); total#(i); 100 * total#(i) / grand#
450 NEXT i
460 PRINT USING "TOTAL       $$#,###.##"; grand#
470 PRINT USING "**#,###.##-"; -grand#
480 PRINT USING "+#.###^^^^"; grand#
490 PRINT
500 REM sort items by length then alphabetically, with SWAP
510 FOR i = 1 TO cnt - 1
520   FOR j = 1 TO cnt - i
530     a$ = items$(j): b$ = items$(j + 1)
540     IF LEN(a$) > LEN(b$) OR (LEN(a$) = LEN(b$) AND a$ > b$) THEN SWAP items$(j), items$(j + 1)
550   NEXT j
560 NEXT i
570 FOR i = 1 TO cnt: PRINT items$(i); "|";: NEXT i
580 PRINT
590 REM string surgery
600 s$ = "the quick brown fox"
610 MID$(s$, 5, 5) = "QUICK"
620 PRINT s$; " "; INSTR(s$, "o"); INSTR(12, s$, "o"); INSTR(s$, "")
630 w$ = SPACE$(10): LSET w$ = "left": PRINT "["; w$; "]";
640 RSET w$ = "right": PRINT "["; w$; "]"
650 PRINT STRING$(3, "ab"); STRING$(2, 65); LEFT$(s$, 0); "|"; RIGHT$(s$, 3); "|"; MID$(s$, 17); "|"; MID$(s$, 30); "|"
660 PRINT UCASE$("mixed Case 1"); LCASE$("MIXED"); LTRIM$("  x "); "|"; RTRIM$(" y  "); "|"
670 PRINT ASC("A"); CHR$(97); STR$(-5); STR$(5); VAL("3.5e2"); LEN(STR$(12))
680 REM ON GOSUB dispatch
690 FOR k = 1 TO 4
700   ON k GOSUB 800, 820, 840
710 NEXT k
720 REM error handling with RESUME to a label
730 ON ERROR GOTO 900
740 OPEN "missing_qb_file.txt" FOR INPUT AS #3
750 PRINT "after the failed open"
AfterOpen:
770 ON ERROR GOTO 0
780 KILL f$
790 END
800 PRINT "one";: RETURN
820 PRINT " two";: RETURN
840 PRINT " three": RETURN
900 e = ERR: l = ERL: PRINT "error"; e; "in line"; l
910 RESUME NEXT
1000 DATA 7
1010 DATA 1, widget, 10, 2.5
1020 DATA 2, "gadget, large", 3, 19.99
1030 DATA 3, gizmo, 100, 0.25
1040 DATA 4, doohickey, 1, 1000
1050 DATA 1, sprocket, 40, 1.125
1060 DATA 3, cog, 7, 3
1070 DATA 4, "", 2, 2
