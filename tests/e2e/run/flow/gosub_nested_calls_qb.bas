' Calls from GOSUB bodies three deep, where the return addresses leave the
' stack off its 16-byte alignment: the string scans, PRINT USING and a SUB.
DECLARE SUB work (d AS INTEGER)
t$ = STRING$(200, "a") + "needle" + STRING$(50, "b")
x! = 1.5
GOSUB one
PRINT "done"
END
one:
  PRINT INSTR(t$, "needle"); INSTR(t$, "zz")
  PRINT USING "##.###"; x! * 2
  work 1
  GOSUB two
RETURN
two:
  PRINT INSTR(3, t$, "dle"); UCASE$(LEFT$(t$, 3)); VAL("3.25") * 2
  work 2
  GOSUB three
RETURN
three:
  PRINT INSTR(100, t$, "needle"); SQR(x! * 8)
  work 3
RETURN
SUB work (d AS INTEGER)
  a$ = STRING$(100, "x") + "yz"
  PRINT d; INSTR(a$, "yz"); LEN(a$); STR$(d / 3)
END SUB
