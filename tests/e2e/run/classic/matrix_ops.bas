' Matrix library: dynamic storage, operators, properties, BYREF results,
' Gaussian elimination with partial pivoting, LU determinant, and a
' generic apply through procedure pointers.
TYPE Matrix
  PRIVATE:
  _r AS INTEGER
  _c AS INTEGER
  _d AS DOUBLE PTR
  PUBLIC:
  DECLARE CONSTRUCTOR()
  DECLARE CONSTRUCTOR(BYVAL r AS INTEGER, BYVAL c AS INTEGER, BYVAL fill AS DOUBLE = 0)
  DECLARE CONSTRUCTOR(BYREF m AS CONST Matrix)
  DECLARE DESTRUCTOR()
  DECLARE OPERATOR LET(BYREF m AS CONST Matrix)
  DECLARE PROPERTY rows() AS INTEGER
  DECLARE PROPERTY cols() AS INTEGER
  DECLARE CONST FUNCTION at(BYVAL i AS INTEGER, BYVAL j AS INTEGER) AS DOUBLE
  DECLARE FUNCTION cell(BYVAL i AS INTEGER, BYVAL j AS INTEGER) BYREF AS DOUBLE
  DECLARE FUNCTION transposed() AS Matrix
  DECLARE FUNCTION show(BYVAL digits AS INTEGER = 3) AS STRING
  DECLARE STATIC FUNCTION identity(BYVAL n AS INTEGER) AS Matrix
  DECLARE OPERATOR CAST() AS STRING
END TYPE

DIM SHARED liveMatrices AS INTEGER
DECLARE FUNCTION FORMAT_NUM(BYVAL v AS DOUBLE, BYVAL digits AS INTEGER) AS STRING

CONSTRUCTOR Matrix()
  liveMatrices += 1
END CONSTRUCTOR
CONSTRUCTOR Matrix(BYVAL r AS INTEGER, BYVAL c AS INTEGER, BYVAL fill AS DOUBLE)
  _r = r: _c = c
  _d = ALLOCATE(r * c * SIZEOF(DOUBLE))
  FOR k AS INTEGER = 0 TO r * c - 1
    _d[k] = fill
  NEXT
  liveMatrices += 1
END CONSTRUCTOR
CONSTRUCTOR Matrix(BYREF m AS CONST Matrix)
  liveMatrices += 1
  this = m
END CONSTRUCTOR
DESTRUCTOR Matrix()
  DEALLOCATE _d
  liveMatrices -= 1
END DESTRUCTOR
OPERATOR Matrix.LET(BYREF m AS CONST Matrix)
  IF @m = @this THEN EXIT OPERATOR
  DEALLOCATE _d
  _r = m._r: _c = m._c
  _d = ALLOCATE(_r * _c * SIZEOF(DOUBLE))
  FOR k AS INTEGER = 0 TO _r * _c - 1
    _d[k] = m._d[k]
  NEXT
END OPERATOR
PROPERTY Matrix.rows() AS INTEGER
  RETURN _r
END PROPERTY
PROPERTY Matrix.cols() AS INTEGER
  RETURN _c
END PROPERTY
CONST FUNCTION Matrix.at(BYVAL i AS INTEGER, BYVAL j AS INTEGER) AS DOUBLE
  RETURN _d[i * _c + j]
END FUNCTION
FUNCTION Matrix.cell(BYVAL i AS INTEGER, BYVAL j AS INTEGER) BYREF AS DOUBLE
  RETURN _d[i * _c + j]
END FUNCTION
FUNCTION Matrix.transposed() AS Matrix
  DIM t AS Matrix = Matrix(_c, _r)
  FOR i AS INTEGER = 0 TO _r - 1
    FOR j AS INTEGER = 0 TO _c - 1
      t.cell(j, i) = _d[i * _c + j]
    NEXT
  NEXT
  RETURN t
END FUNCTION
FUNCTION Matrix.show(BYVAL digits AS INTEGER) AS STRING
  DIM s AS STRING
  DIM mask AS STRING = "####." & STRING(digits, "#")
  FOR i AS INTEGER = 0 TO _r - 1
    s &= "["
    FOR j AS INTEGER = 0 TO _c - 1
      DIM v AS DOUBLE = _d[i * _c + j]
      IF ABS(v) < 1e-12 THEN v = 0
      s &= FORMAT_NUM(v, digits)
    NEXT
    s &= " ]" & CHR(10)
  NEXT
  RETURN s
END FUNCTION
STATIC FUNCTION Matrix.identity(BYVAL n AS INTEGER) AS Matrix
  DIM m AS Matrix = Matrix(n, n)
  FOR i AS INTEGER = 0 TO n - 1
    m.cell(i, i) = 1
  NEXT
  RETURN m
END FUNCTION
OPERATOR Matrix.CAST() AS STRING
  RETURN "Matrix(" & _r & "x" & _c & ")"
END OPERATOR

FUNCTION FORMAT_NUM(BYVAL v AS DOUBLE, BYVAL digits AS INTEGER) AS STRING
  DIM scale AS DOUBLE = 10 ^ digits
  DIM r AS DOUBLE = INT(v * scale + 0.5) / scale
  DIM t AS STRING = STR(r)
  RETURN SPACE(10 - LEN(t)) & t
END FUNCTION

OPERATOR * (BYREF a AS Matrix, BYREF b AS Matrix) AS Matrix
  DIM p AS Matrix = Matrix(a.rows, b.cols)
  FOR i AS INTEGER = 0 TO a.rows - 1
    FOR j AS INTEGER = 0 TO b.cols - 1
      DIM s AS DOUBLE
      FOR k AS INTEGER = 0 TO a.cols - 1
        s += a.at(i, k) * b.at(k, j)
      NEXT
      p.cell(i, j) = s
    NEXT
  NEXT
  RETURN p
END OPERATOR
OPERATOR + (BYREF a AS Matrix, BYREF b AS Matrix) AS Matrix
  DIM p AS Matrix = a
  FOR i AS INTEGER = 0 TO a.rows - 1
    FOR j AS INTEGER = 0 TO a.cols - 1
      p.cell(i, j) += b.at(i, j)
    NEXT
  NEXT
  RETURN p
END OPERATOR
OPERATOR * (BYVAL k AS DOUBLE, BYREF a AS Matrix) AS Matrix
  DIM p AS Matrix = a
  FOR i AS INTEGER = 0 TO a.rows - 1
    FOR j AS INTEGER = 0 TO a.cols - 1
      p.cell(i, j) *= k
    NEXT
  NEXT
  RETURN p
END OPERATOR
OPERATOR = (BYREF a AS Matrix, BYREF b AS Matrix) AS INTEGER
  IF a.rows <> b.rows OR a.cols <> b.cols THEN RETURN 0
  FOR i AS INTEGER = 0 TO a.rows - 1
    FOR j AS INTEGER = 0 TO a.cols - 1
      IF ABS(a.at(i, j) - b.at(i, j)) > 1e-9 THEN RETURN 0
    NEXT
  NEXT
  RETURN -1
END OPERATOR

' Solve A x = b in place; returns the determinant (0 when singular)
FUNCTION solve(BYVAL a AS Matrix, BYREF b AS Matrix) AS DOUBLE
  DIM n AS INTEGER = a.rows
  DIM det AS DOUBLE = 1
  FOR col AS INTEGER = 0 TO n - 1
    DIM piv AS INTEGER = col
    FOR r AS INTEGER = col + 1 TO n - 1
      IF ABS(a.at(r, col)) > ABS(a.at(piv, col)) THEN piv = r
    NEXT
    IF ABS(a.at(piv, col)) < 1e-12 THEN RETURN 0
    IF piv <> col THEN
      det = -det
      FOR j AS INTEGER = 0 TO n - 1
        DIM t AS DOUBLE = a.at(piv, j)
        a.cell(piv, j) = a.at(col, j)
        a.cell(col, j) = t
      NEXT
      FOR j AS INTEGER = 0 TO b.cols - 1
        DIM t AS DOUBLE = b.at(piv, j)
        b.cell(piv, j) = b.at(col, j)
        b.cell(col, j) = t
      NEXT
    END IF
    det *= a.at(col, col)
    FOR r AS INTEGER = 0 TO n - 1
      IF r <> col THEN
        DIM f AS DOUBLE = a.at(r, col) / a.at(col, col)
        FOR j AS INTEGER = col TO n - 1
          a.cell(r, j) -= f * a.at(col, j)
        NEXT
        FOR j AS INTEGER = 0 TO b.cols - 1
          b.cell(r, j) -= f * b.at(col, j)
        NEXT
      END IF
    NEXT
  NEXT
  FOR r AS INTEGER = 0 TO n - 1
    FOR j AS INTEGER = 0 TO b.cols - 1
      b.cell(r, j) /= a.at(r, r)
    NEXT
  NEXT
  RETURN det
END FUNCTION

TYPE CellFn AS FUNCTION(BYVAL v AS DOUBLE, BYVAL i AS INTEGER, BYVAL j AS INTEGER) AS DOUBLE
SUB apply(BYREF m AS Matrix, BYVAL f AS CellFn)
  FOR i AS INTEGER = 0 TO m.rows - 1
    FOR j AS INTEGER = 0 TO m.cols - 1
      m.cell(i, j) = f(m.at(i, j), i, j)
    NEXT
  NEXT
END SUB
FUNCTION hilbert(BYVAL v AS DOUBLE, BYVAL i AS INTEGER, BYVAL j AS INTEGER) AS DOUBLE
  RETURN 1 / (i + j + 1)
END FUNCTION
FUNCTION squared(BYVAL v AS DOUBLE, BYVAL i AS INTEGER, BYVAL j AS INTEGER) AS DOUBLE
  RETURN v * v
END FUNCTION

SCOPE
  DIM a AS Matrix = Matrix(3, 3)
  DIM vals(0 TO 8) AS DOUBLE = {2, 1, -1, -3, -1, 2, -2, 1, 2}
  FOR k AS INTEGER = 0 TO 8
    a.cell(k \ 3, k MOD 3) = vals(k)
  NEXT
  DIM b AS Matrix = Matrix(3, 1)
  b.cell(0, 0) = 8: b.cell(1, 0) = -11: b.cell(2, 0) = -3
  DIM x AS Matrix = b
  DIM det AS DOUBLE = solve(a, x)
  PRINT "A ="; CHR(10); a.show(1);
  PRINT "x ="; CHR(10); x.show();
  PRINT USING "det ##.######"; det
  PRINT "A*x = b: "; (a * x) = b
  DIM i3 AS Matrix = Matrix.identity(3)
  PRINT "A*I = A: "; (a * i3) = a; "  "; a; " "; x.transposed()
  DIM s AS Matrix = 2 * a + i3
  PRINT s.show(0);
  DIM at AS Matrix = a.transposed()
  PRINT "(A^T)^T = A: "; at.transposed() = a
  DIM h AS Matrix = Matrix(4, 4)
  apply(h, @hilbert)
  PRINT h.show(4);
  DIM e AS Matrix = Matrix(4, 1, 1)
  DIM hx AS Matrix = e
  PRINT "hilbert det * 1e9:"; CLNGINT(solve(h, hx) * 1e9)
  PRINT hx.transposed().show(2);
  apply(a, @squared)
  PRINT a.show(0);
  DIM sing AS Matrix = Matrix(2, 2, 3)
  DIM y AS Matrix = Matrix(2, 1, 1)
  PRINT "singular det"; solve(sing, y)
  DIM prod AS Matrix
  prod = a
  prod = prod
  prod = prod * i3 * i3
  PRINT "prod = a^2: "; prod = a; " live"; liveMatrices
END SCOPE
PRINT "live after scope"; liveMatrices
