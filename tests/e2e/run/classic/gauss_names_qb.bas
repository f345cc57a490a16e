' Gauss-Jordan inversion and fixed-length string sorting
DEFDBL A-H, O-Z
DEFINT I-N
N = 3
DIM A(1 TO N, 1 TO 2 * N)
FOR I = 1 TO N
  FOR J = 1 TO N: READ A(I, J): NEXT J
  A(I, N + I) = 1
NEXT I
DATA 2, -1, 0, -1, 2, -1, 0, -1, 2
FOR C = 1 TO N
  P = C
  FOR R = C + 1 TO N
    IF ABS(A(R, C)) > ABS(A(P, C)) THEN P = R
  NEXT R
  IF P <> C THEN
    FOR J = 1 TO 2 * N: SWAP A(P, J), A(C, J): NEXT J
  END IF
  PIV = A(C, C)
  FOR J = 1 TO 2 * N: A(C, J) = A(C, J) / PIV: NEXT J
  FOR R = 1 TO N
    IF R <> C THEN
      F = A(R, C)
      FOR J = 1 TO 2 * N: A(R, J) = A(R, J) - F * A(C, J): NEXT J
    END IF
  NEXT R
NEXT C
FOR I = 1 TO N
  FOR J = N + 1 TO 2 * N: PRINT USING " ##.####"; A(I, J);: NEXT J
  PRINT
NEXT I
DIM NAMES(1 TO 6) AS STRING * 8
FOR I = 1 TO 6: READ NAMES(I): NEXT I
DATA "Zed", "amy", "Bob", "bob", "Al", "Zed Jr."
FOR I = 1 TO 5
  FOR J = I + 1 TO 6
    IF UCASE$(NAMES(J)) < UCASE$(NAMES(I)) THEN SWAP NAMES(I), NAMES(J)
  NEXT J
NEXT I
FOR I = 1 TO 6: PRINT "["; RTRIM$(NAMES(I)); "]";: NEXT I: PRINT
PRINT NAMES(1) = "Al", LEN(NAMES(1)), LEN(RTRIM$(NAMES(1)))
TYPE Emp
  nm AS STRING * 10
  pay AS DOUBLE
END TYPE
DIM E(1 TO 3) AS Emp
E(1).nm = "Smith": E(1).pay = 1234.5
E(2).nm = "Jones": E(2).pay = 99.99
E(3).nm = "Lee": E(3).pay = 100000
T = 0
FOR I = 1 TO 3
  PRINT USING "\        \ $$##,###.##"; RTRIM$(E(I).nm); E(I).pay
  T = T + E(I).pay
NEXT I
PRINT USING "Total      $$##,###.##"; T
