' A console menu program that reads everything from standard input: INPUT
' with prompts and lists, quoted items, LINE INPUT, and end of input.
DIM AS STRING nm, cmd
DIM AS INTEGER age, qty
DIM AS DOUBLE price
INPUT "Your name, age"; nm, age
PRINT "Hello "; nm; ", next year you are"; age + 1
INPUT "", cmd
PRINT "cmd=["; cmd; "]"
DIM total AS DOUBLE
DIM lines_ AS INTEGER
DO
  LINE INPUT "> ", cmd
  IF LEN(cmd) = 0 THEN CONTINUE DO
  lines_ += 1
  SELECT CASE UCASE(LEFT(cmd, 3))
  CASE "ADD"
    DIM rest AS STRING = MID(cmd, 5)
    DIM sp AS INTEGER = INSTR(rest, " ")
    qty = VAL(LEFT(rest, sp - 1))
    price = VAL(MID(rest, sp + 1))
    total += qty * price
    PRINT USING "added ### @ ####.## = #####.##"; qty; price; qty * price
  CASE "SUM"
    PRINT USING "total #######.##"; total
  CASE "END"
    EXIT DO
  CASE ELSE
    PRINT "unknown: "; cmd
  END SELECT
LOOP
INPUT "Two quoted"; nm, cmd
PRINT "["; nm; "] ["; cmd; "]"
DIM AS INTEGER a, b, c
INPUT a, b, c
PRINT a + b + c
PRINT "lines"; lines_
DIM rest_ AS STRING
LINE INPUT rest_
PRINT "last=["; rest_; "]"
