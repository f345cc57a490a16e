' Expression evaluator: tokenizer, recursive-descent parser, tree of
' polymorphic nodes, variables in a hash table, user functions through
' procedure pointers, and a small error channel.

#define MAX_VARS 64
#macro CHECK(cond, msg)
  IF NOT (cond) THEN
    errors += 1
    PRINT "error: "; msg
  END IF
#endmacro
#define ISDIGIT(c) ((c) >= 48 ANDALSO (c) <= 57)
#define ISALPHA(c) (((c) OR 32) >= 97 ANDALSO ((c) OR 32) <= 122)

DIM SHARED errors AS INTEGER

NAMESPACE Calc

ENUM TokKind
  TK_END
  TK_NUM
  TK_NAME
  TK_OP
  TK_LPAREN
  TK_RPAREN
  TK_COMMA
END ENUM

TYPE Token
  kind AS TokKind
  text AS STRING
  value AS DOUBLE
END TYPE

TYPE Lexer
  src AS STRING
  pos AS INTEGER
  cur AS Token
  DECLARE CONSTRUCTOR(BYREF s AS CONST STRING)
  DECLARE SUB advance()
END TYPE

CONSTRUCTOR Lexer(BYREF s AS CONST STRING)
  src = s
  pos = 1
  advance()
END CONSTRUCTOR

SUB Lexer.advance()
  WHILE pos <= LEN(src) ANDALSO MID(src, pos, 1) = " "
    pos += 1
  WEND
  cur.text = ""
  cur.value = 0
  IF pos > LEN(src) THEN
    cur.kind = TK_END
    EXIT SUB
  END IF
  DIM c AS INTEGER = src[pos - 1]
  IF ISDIGIT(c) OR c = ASC(".") THEN
    DIM start AS INTEGER = pos
    WHILE pos <= LEN(src) ANDALSO (ISDIGIT(src[pos - 1]) OR src[pos - 1] = ASC("."))
      pos += 1
    WEND
    IF pos <= LEN(src) ANDALSO (src[pos - 1] OR 32) = ASC("e") THEN
      pos += 1
      IF pos <= LEN(src) ANDALSO (src[pos - 1] = ASC("-") OR src[pos - 1] = ASC("+")) THEN pos += 1
      WHILE pos <= LEN(src) ANDALSO ISDIGIT(src[pos - 1])
        pos += 1
      WEND
    END IF
    cur.kind = TK_NUM
    cur.text = MID(src, start, pos - start)
    cur.value = VAL(cur.text)
  ELSEIF ISALPHA(c) THEN
    DIM start AS INTEGER = pos
    WHILE pos <= LEN(src) ANDALSO (ISALPHA(src[pos - 1]) OR ISDIGIT(src[pos - 1]))
      pos += 1
    WEND
    cur.kind = TK_NAME
    cur.text = LCASE(MID(src, start, pos - start))
  ELSE
    cur.text = CHR(c)
    pos += 1
    SELECT CASE c
    CASE ASC("(") : cur.kind = TK_LPAREN
    CASE ASC(")") : cur.kind = TK_RPAREN
    CASE ASC(",") : cur.kind = TK_COMMA
    CASE ELSE
      cur.kind = TK_OP
      IF (c = ASC("*") ANDALSO pos <= LEN(src) ANDALSO src[pos - 1] = ASC("*")) THEN
        cur.text = "^"
        pos += 1
      END IF
    END SELECT
  END IF
END SUB

' ---- variables ----
TYPE VarSlot
  name AS STRING
  value AS DOUBLE
  used AS BOOLEAN
END TYPE

DIM SHARED vars(0 TO MAX_VARS - 1) AS VarSlot

FUNCTION hashName(BYREF n AS CONST STRING) AS UINTEGER
  DIM h AS ULONG = 2166136261
  FOR i AS INTEGER = 0 TO LEN(n) - 1
    h = (h XOR n[i]) * 16777619
  NEXT
  RETURN h MOD MAX_VARS
END FUNCTION

FUNCTION slotOf(BYREF n AS CONST STRING, BYVAL create AS BOOLEAN) AS VarSlot PTR
  DIM i AS UINTEGER = hashName(n)
  FOR probe AS INTEGER = 1 TO MAX_VARS
    IF vars(i).used = FALSE THEN
      IF create = FALSE THEN RETURN 0
      vars(i).used = TRUE
      vars(i).name = n
      RETURN @vars(i)
    END IF
    IF vars(i).name = n THEN RETURN @vars(i)
    i = (i + 1) MOD MAX_VARS
  NEXT
  RETURN 0
END FUNCTION

' ---- functions ----
TYPE MathFn AS FUNCTION(BYVAL args AS DOUBLE PTR, BYVAL n AS INTEGER) AS DOUBLE

FUNCTION fnMax(BYVAL a AS DOUBLE PTR, BYVAL n AS INTEGER) AS DOUBLE
  DIM m AS DOUBLE = a[0]
  FOR i AS INTEGER = 1 TO n - 1
    IF a[i] > m THEN m = a[i]
  NEXT
  RETURN m
END FUNCTION
FUNCTION fnMin(BYVAL a AS DOUBLE PTR, BYVAL n AS INTEGER) AS DOUBLE
  DIM m AS DOUBLE = a[0]
  FOR i AS INTEGER = 1 TO n - 1
    IF a[i] < m THEN m = a[i]
  NEXT
  RETURN m
END FUNCTION
FUNCTION fnSum(BYVAL a AS DOUBLE PTR, BYVAL n AS INTEGER) AS DOUBLE
  DIM s AS DOUBLE
  FOR i AS INTEGER = 0 TO n - 1
    s += *(a + i)
  NEXT
  RETURN s
END FUNCTION
FUNCTION fnSqrt(BYVAL a AS DOUBLE PTR, BYVAL n AS INTEGER) AS DOUBLE
  RETURN SQR(a[0])
END FUNCTION
FUNCTION fnHyp(BYVAL a AS DOUBLE PTR, BYVAL n AS INTEGER) AS DOUBLE
  RETURN SQR(a[0] * a[0] + a[1] * a[1])
END FUNCTION

TYPE FnEntry
  name AS ZSTRING * 8
  arity AS INTEGER   ' -1 = any
  fn AS MathFn
END TYPE

DIM SHARED fnTable(0 TO 4) AS FnEntry = { _
  ("max", -1, @fnMax), ("min", -1, @fnMin), ("sum", -1, @fnSum), _
  ("sqrt", 1, @fnSqrt), ("hypot", 2, @fnHyp) }

' ---- tree ----
TYPE Node EXTENDS OBJECT
  DECLARE ABSTRACT FUNCTION eval() AS DOUBLE
  DECLARE ABSTRACT FUNCTION show() AS STRING
  DECLARE VIRTUAL DESTRUCTOR()
END TYPE
DIM SHARED liveNodes AS INTEGER
DESTRUCTOR Node()
  liveNodes -= 1
END DESTRUCTOR

TYPE NumNode EXTENDS Node
  v AS DOUBLE
  DECLARE CONSTRUCTOR(BYVAL v AS DOUBLE)
  DECLARE FUNCTION eval() AS DOUBLE OVERRIDE
  DECLARE FUNCTION show() AS STRING OVERRIDE
END TYPE
CONSTRUCTOR NumNode(BYVAL v AS DOUBLE)
  this.v = v
  liveNodes += 1
END CONSTRUCTOR
FUNCTION NumNode.eval() AS DOUBLE
  RETURN v
END FUNCTION
FUNCTION NumNode.show() AS STRING
  RETURN STR(v)
END FUNCTION

TYPE VarNode EXTENDS Node
  nm AS STRING
  DECLARE CONSTRUCTOR(BYREF n AS STRING)
  DECLARE FUNCTION eval() AS DOUBLE OVERRIDE
  DECLARE FUNCTION show() AS STRING OVERRIDE
END TYPE
CONSTRUCTOR VarNode(BYREF n AS STRING)
  nm = n
  liveNodes += 1
END CONSTRUCTOR
FUNCTION VarNode.eval() AS DOUBLE
  DIM s AS VarSlot PTR = slotOf(nm, FALSE)
  IF s = 0 THEN
    CHECK(FALSE, "unknown variable " & nm)
    RETURN 0
  END IF
  RETURN s->value
END FUNCTION
FUNCTION VarNode.show() AS STRING
  RETURN nm
END FUNCTION

TYPE BinNode EXTENDS Node
  op AS STRING * 1
  l AS Node PTR
  r AS Node PTR
  DECLARE CONSTRUCTOR(BYVAL op AS STRING, BYVAL l AS Node PTR, BYVAL r AS Node PTR)
  DECLARE DESTRUCTOR()
  DECLARE FUNCTION eval() AS DOUBLE OVERRIDE
  DECLARE FUNCTION show() AS STRING OVERRIDE
END TYPE
CONSTRUCTOR BinNode(BYVAL op AS STRING, BYVAL l AS Node PTR, BYVAL r AS Node PTR)
  this.op = op
  this.l = l
  this.r = r
  liveNodes += 1
END CONSTRUCTOR
DESTRUCTOR BinNode()
  DELETE l
  DELETE r
END DESTRUCTOR
FUNCTION BinNode.eval() AS DOUBLE
  DIM a AS DOUBLE = l->eval()
  DIM b AS DOUBLE = r->eval()
  SELECT CASE op
  CASE "+": RETURN a + b
  CASE "-": RETURN a - b
  CASE "*": RETURN a * b
  CASE "/"
    IF b = 0 THEN
      CHECK(b <> 0, "division by zero")
      RETURN 0
    END IF
    RETURN a / b
  CASE "%": RETURN a - b * INT(a / b)
  CASE "^": RETURN a ^ b
  END SELECT
  RETURN 0
END FUNCTION
FUNCTION BinNode.show() AS STRING
  RETURN "(" & l->show() & " " & op & " " & r->show() & ")"
END FUNCTION

TYPE NegNode EXTENDS Node
  e AS Node PTR
  DECLARE CONSTRUCTOR(BYVAL e AS Node PTR)
  DECLARE DESTRUCTOR()
  DECLARE FUNCTION eval() AS DOUBLE OVERRIDE
  DECLARE FUNCTION show() AS STRING OVERRIDE
END TYPE
CONSTRUCTOR NegNode(BYVAL e AS Node PTR)
  this.e = e
  liveNodes += 1
END CONSTRUCTOR
DESTRUCTOR NegNode()
  DELETE e
END DESTRUCTOR
FUNCTION NegNode.eval() AS DOUBLE
  RETURN -e->eval()
END FUNCTION
FUNCTION NegNode.show() AS STRING
  RETURN "-" & e->show()
END FUNCTION

TYPE CallNode EXTENDS Node
  fidx AS INTEGER
  args(0 TO 7) AS Node PTR
  nargs AS INTEGER
  DECLARE CONSTRUCTOR(BYVAL f AS INTEGER)
  DECLARE DESTRUCTOR()
  DECLARE FUNCTION eval() AS DOUBLE OVERRIDE
  DECLARE FUNCTION show() AS STRING OVERRIDE
END TYPE
CONSTRUCTOR CallNode(BYVAL f AS INTEGER)
  fidx = f
  liveNodes += 1
END CONSTRUCTOR
DESTRUCTOR CallNode()
  FOR i AS INTEGER = 0 TO nargs - 1
    DELETE args(i)
  NEXT
END DESTRUCTOR
FUNCTION CallNode.eval() AS DOUBLE
  DIM vals(0 TO 7) AS DOUBLE
  FOR i AS INTEGER = 0 TO nargs - 1
    vals(i) = args(i)->eval()
  NEXT
  RETURN fnTable(fidx).fn(@vals(0), nargs)
END FUNCTION
FUNCTION CallNode.show() AS STRING
  DIM s AS STRING = fnTable(fidx).name & "("
  FOR i AS INTEGER = 0 TO nargs - 1
    IF i > 0 THEN s &= ", "
    s &= args(i)->show()
  NEXT
  RETURN s & ")"
END FUNCTION

' ---- parser ----
DECLARE FUNCTION parseExpr(BYREF lx AS Lexer) AS Node PTR

FUNCTION parsePrimary(BYREF lx AS Lexer) AS Node PTR
  SELECT CASE lx.cur.kind
  CASE TK_NUM
    DIM v AS DOUBLE = lx.cur.value
    lx.advance()
    RETURN NEW NumNode(v)
  CASE TK_NAME
    DIM nm AS STRING = lx.cur.text
    lx.advance()
    IF lx.cur.kind = TK_LPAREN THEN
      DIM f AS INTEGER = -1
      FOR i AS INTEGER = LBOUND(fnTable) TO UBOUND(fnTable)
        IF fnTable(i).name = nm THEN f = i
      NEXT
      IF f < 0 THEN
        CHECK(FALSE, "unknown function " & nm)
        f = 0
      END IF
      DIM c AS CallNode PTR = NEW CallNode(f)
      lx.advance()
      IF lx.cur.kind <> TK_RPAREN THEN
        DO
          c->args(c->nargs) = parseExpr(lx)
          c->nargs += 1
          IF lx.cur.kind <> TK_COMMA THEN EXIT DO
          lx.advance()
        LOOP
      END IF
      CHECK(lx.cur.kind = TK_RPAREN, "expected )")
      lx.advance()
      IF fnTable(f).arity >= 0 ANDALSO fnTable(f).arity <> c->nargs THEN
        CHECK(FALSE, nm & " takes " & fnTable(f).arity & " argument(s)")
      END IF
      RETURN c
    END IF
    RETURN NEW VarNode(nm)
  CASE TK_LPAREN
    lx.advance()
    DIM e AS Node PTR = parseExpr(lx)
    CHECK(lx.cur.kind = TK_RPAREN, "expected )")
    lx.advance()
    RETURN e
  CASE TK_OP
    IF lx.cur.text = "-" THEN
      lx.advance()
      RETURN NEW NegNode(parsePrimary(lx))
    END IF
  END SELECT
  CHECK(FALSE, "unexpected '" & lx.cur.text & "'")
  lx.advance()
  RETURN NEW NumNode(0)
END FUNCTION

FUNCTION parsePower(BYREF lx AS Lexer) AS Node PTR
  DIM b AS Node PTR = parsePrimary(lx)
  IF lx.cur.kind = TK_OP ANDALSO lx.cur.text = "^" THEN
    lx.advance()
    RETURN NEW BinNode("^", b, parsePower(lx))   ' right associative
  END IF
  RETURN b
END FUNCTION

FUNCTION parseTerm(BYREF lx AS Lexer) AS Node PTR
  DIM l AS Node PTR = parsePower(lx)
  WHILE lx.cur.kind = TK_OP ANDALSO INSTR("*/%", lx.cur.text) > 0
    DIM op AS STRING = lx.cur.text
    lx.advance()
    l = NEW BinNode(op, l, parsePower(lx))
  WEND
  RETURN l
END FUNCTION

FUNCTION parseExpr(BYREF lx AS Lexer) AS Node PTR
  DIM l AS Node PTR = parseTerm(lx)
  WHILE lx.cur.kind = TK_OP ANDALSO (lx.cur.text = "+" ORELSE lx.cur.text = "-")
    DIM op AS STRING = lx.cur.text
    lx.advance()
    l = NEW BinNode(op, l, parseTerm(lx))
  WEND
  RETURN l
END FUNCTION

END NAMESPACE

USING Calc

SUB runLine(BYREF text AS STRING)
  DIM target AS STRING
  DIM body AS STRING = text
  DIM eq AS INTEGER = INSTR(text, "=")
  IF eq > 0 THEN
    target = LCASE(TRIM(LEFT(text, eq - 1)))
    body = MID(text, eq + 1)
  END IF
  DIM lx AS Lexer = Lexer(body)
  DIM before AS INTEGER = errors
  DIM tree AS Node PTR = parseExpr(lx)
  IF lx.cur.kind <> TK_END THEN
    CHECK(FALSE, "trailing input '" & lx.cur.text & "'")
  END IF
  DIM v AS DOUBLE = tree->eval()
  IF errors = before THEN
    IF LEN(target) THEN
      slotOf(target, TRUE)->value = v
      PRINT target; " = "; v
    ELSE
      PRINT tree->show(); " => "; v
    END IF
  END IF
  DELETE tree
END SUB

DIM lines(...) AS STRING = { _
  "1 + 2 * 3", "(1 + 2) * 3", "2 ^ 3 ^ 2", "2 ** 10", "-3 ^ 2", _
  "x = 12.5", "y = x * 4 - 1", "x + y / 7", "10 % 3", "-7.5 % 2", _
  "max(1, x, y, -4)", "min(3, 2.5e1, 1e-3)", "sum(1, 2, 3, 4, 5) / 5", _
  "hypot(3, 4)", "sqrt(2)", "sqrt(1, 2)", "z + 1", "1 / (x - 12.5)", _
  "big = 1e300 * 1e8", "tiny = 1e-300 / 1e10", "1.5e+3 + .25", _
  "(1 + 2", "3 $ 4", "0.1 + 0.2", "1 / 3", "2 ^ 0.5 * 2 ^ 0.5", _
  "count = count + 1", "large = 123456789012", "large * 1000" }

FOR i AS INTEGER = LBOUND(lines) TO UBOUND(lines)
  runLine(lines(i))
NEXT
PRINT "errors:"; errors; " live nodes:"; liveNodes
