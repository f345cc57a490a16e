' Carves a maze with the growing-tree backtracker (an explicit stack of
' cells, RND with a fixed seed), solves it by following the right-hand
' wall, and prints it with the path and the length of the walk.
CONST W = 15, H = 8
DIM SHARED cell(0 TO W - 1, 0 TO H - 1) AS UBYTE   ' bit 1 N, 2 E, 4 S, 8 W: open
DIM SHARED onPath(0 TO W - 1, 0 TO H - 1) AS BOOLEAN
DIM dx(0 TO 3) AS INTEGER = {0, 1, 0, -1}
DIM dy(0 TO 3) AS INTEGER = {-1, 0, 1, 0}
DIM bit_(0 TO 3) AS UBYTE = {1, 2, 4, 8}

TYPE Spot
  x AS INTEGER
  y AS INTEGER
END TYPE

RANDOMIZE 77
DIM stack(0 TO W * H) AS Spot
DIM top AS INTEGER = 0
DIM seen(0 TO W - 1, 0 TO H - 1) AS BOOLEAN
stack(0).x = 0: stack(0).y = 0: seen(0, 0) = TRUE
DIM carved AS INTEGER = 1
WHILE top >= 0
  DIM cx AS INTEGER = stack(top).x, cy AS INTEGER = stack(top).y
  DIM choices(0 TO 3) AS INTEGER, n AS INTEGER = 0
  FOR d AS INTEGER = 0 TO 3
    DIM nx AS INTEGER = cx + dx(d), ny AS INTEGER = cy + dy(d)
    IF nx >= 0 ANDALSO nx < W ANDALSO ny >= 0 ANDALSO ny < H THEN
      IF NOT seen(nx, ny) THEN choices(n) = d: n += 1
    END IF
  NEXT
  IF n = 0 THEN
    top -= 1
  ELSE
    DIM d AS INTEGER = choices(INT(RND * n))
    DIM nx AS INTEGER = cx + dx(d), ny AS INTEGER = cy + dy(d)
    cell(cx, cy) OR= bit_(d)
    cell(nx, ny) OR= bit_((d + 2) MOD 4)
    seen(nx, ny) = TRUE
    carved += 1
    top += 1
    stack(top).x = nx: stack(top).y = ny
  END IF
WEND
PRINT "cells carved:"; carved

' Right-hand rule from the top-left corner to the bottom-right one.
DIM x AS INTEGER = 0, y AS INTEGER = 0, heading AS INTEGER = 1, steps AS INTEGER = 0
DIM visits(0 TO W - 1, 0 TO H - 1) AS INTEGER
visits(0, 0) = 1
DO UNTIL x = W - 1 AND y = H - 1
  FOR turn AS INTEGER = 1 TO 4
    ' Try right first, then straight, left, back.
    DIM d AS INTEGER = (heading + 6 - turn) MOD 4
    IF cell(x, y) AND bit_(d) THEN
      heading = d
      x += dx(d): y += dy(d)
      steps += 1
      visits(x, y) += 1
      EXIT FOR
    END IF
  NEXT
LOOP
PRINT "wall-follower steps:"; steps

' The path proper: a tree maze has one path between the corners, left
' when the dead ends are pruned away.
DIM deg(0 TO W - 1, 0 TO H - 1) AS INTEGER
FOR yy AS INTEGER = 0 TO H - 1
  FOR xx AS INTEGER = 0 TO W - 1
    onPath(xx, yy) = TRUE
    FOR d AS INTEGER = 0 TO 3
      IF cell(xx, yy) AND bit_(d) THEN deg(xx, yy) += 1
    NEXT
  NEXT
NEXT
DIM pruned AS BOOLEAN = TRUE
WHILE pruned
  pruned = FALSE
  FOR yy AS INTEGER = 0 TO H - 1
    FOR xx AS INTEGER = 0 TO W - 1
      IF onPath(xx, yy) ANDALSO deg(xx, yy) <= 1 ANDALSO NOT (xx = 0 AND yy = 0) ANDALSO NOT (xx = W - 1 AND yy = H - 1) THEN
        onPath(xx, yy) = FALSE
        pruned = TRUE
        FOR d AS INTEGER = 0 TO 3
          IF cell(xx, yy) AND bit_(d) THEN
            DIM nx AS INTEGER = xx + dx(d), ny AS INTEGER = yy + dy(d)
            IF onPath(nx, ny) THEN deg(nx, ny) -= 1
          END IF
        NEXT
      END IF
    NEXT
  NEXT
WEND
DIM pathLen AS INTEGER = 0
FOR yy AS INTEGER = 0 TO H - 1
  FOR xx AS INTEGER = 0 TO W - 1
    IF onPath(xx, yy) THEN pathLen += 1
  NEXT
NEXT
PRINT "path cells:"; pathLen

FOR yy AS INTEGER = 0 TO H - 1
  DIM top_ AS STRING = "+", mid_ AS STRING = ""
  FOR xx AS INTEGER = 0 TO W - 1
    top_ &= IIF(cell(xx, yy) AND 1, "  +", "--+")
    mid_ &= IIF(cell(xx, yy) AND 8, " ", "|")
    mid_ &= IIF(onPath(xx, yy), "<>", "  ")
  NEXT
  PRINT top_
  PRINT mid_ & "|"
NEXT
PRINT "+" & STRING(W * 3 - 1, "-") & "+"
