' A text-mode snake game driven by a scripted player: a grid of cells, a
' ring buffer for the body, food from a seeded generator, and a frame
' printed every few turns.
CONST W = 16, H = 8
ENUM Cell
  EMPTY_ = 0
  WALL_
  FOOD_
  BODY_
END ENUM
TYPE Pt
  x AS INTEGER
  y AS INTEGER
END TYPE
DIM SHARED grid(0 TO W - 1, 0 TO H - 1) AS Cell
DIM SHARED body(0 TO W * H - 1) AS Pt
DIM SHARED headIdx AS INTEGER, length_ AS INTEGER
DIM SHARED seed AS ULONG = 2024
DIM SHARED score AS INTEGER

FUNCTION nextRand(BYVAL range_ AS INTEGER) AS INTEGER
  seed = seed * 1664525 + 1013904223
  RETURN (seed SHR 16) MOD range_
END FUNCTION

SUB placeFood()
  DIM tries AS INTEGER
  DO
    DIM AS INTEGER fx = nextRand(W - 2) + 1, fy = nextRand(H - 2) + 1
    tries += 1
    IF grid(fx, fy) = EMPTY_ THEN grid(fx, fy) = FOOD_: EXIT SUB
  LOOP UNTIL tries > 1000
END SUB

SUB drawFrame(BYVAL turn AS INTEGER)
  PRINT "turn"; turn; " score"; score; " length"; length_
  FOR y AS INTEGER = 0 TO H - 1
    DIM row AS STRING = SPACE(W)
    FOR x AS INTEGER = 0 TO W - 1
      SELECT CASE grid(x, y)
      CASE WALL_: MID(row, x + 1, 1) = "#"
      CASE FOOD_: MID(row, x + 1, 1) = "*"
      CASE BODY_: MID(row, x + 1, 1) = IIF(x = body(headIdx).x ANDALSO y = body(headIdx).y, "@", "o")
      CASE ELSE
      END SELECT
    NEXT
    PRINT row
  NEXT
END SUB

FUNCTION stepSnake(BYVAL dx AS INTEGER, BYVAL dy AS INTEGER) AS BOOLEAN
  DIM AS Pt hd = body(headIdx)
  DIM AS Pt nh = TYPE<Pt>(hd.x + dx, hd.y + dy)
  SELECT CASE grid(nh.x, nh.y)
  CASE WALL_, BODY_
    RETURN FALSE
  CASE FOOD_
    score += 10
    length_ += 1
    headIdx = (headIdx + 1) MOD (W * H)
    body(headIdx) = nh
    grid(nh.x, nh.y) = BODY_
    placeFood()
  CASE ELSE
    DIM tailIdx AS INTEGER = (headIdx - length_ + 1 + W * H) MOD (W * H)
    grid(body(tailIdx).x, body(tailIdx).y) = EMPTY_
    headIdx = (headIdx + 1) MOD (W * H)
    body(headIdx) = nh
    grid(nh.x, nh.y) = BODY_
  END SELECT
  RETURN TRUE
END FUNCTION

FOR x AS INTEGER = 0 TO W - 1
  grid(x, 0) = WALL_: grid(x, H - 1) = WALL_
NEXT
FOR y AS INTEGER = 0 TO H - 1
  grid(0, y) = WALL_: grid(W - 1, y) = WALL_
NEXT
length_ = 3: headIdx = 2
FOR i AS INTEGER = 0 TO 2
  body(i) = TYPE<Pt>(3 + i, 4)
  grid(3 + i, 4) = BODY_
NEXT
placeFood()
DIM script AS STRING = "RRRRUURRRDDDLLLLLLUUURRRRRRRRRDDLLLLLLLLLLUUUU"
DIM turn AS INTEGER
DIM alive AS BOOLEAN = TRUE
FOR turn = 1 TO LEN(script)
  DIM AS INTEGER dx, dy
  SELECT CASE MID(script, turn, 1)
  CASE "R": dx = 1: dy = 0
  CASE "L": dx = -1: dy = 0
  CASE "U": dx = 0: dy = -1
  CASE "D": dx = 0: dy = 1
  END SELECT
  alive = stepSnake(dx, dy)
  IF NOT alive THEN EXIT FOR
  IF turn MOD 12 = 0 THEN drawFrame(turn)
NEXT
IF alive THEN PRINT "survived"; LEN(script); " turns" ELSE PRINT "crashed at turn"; turn
drawFrame(turn)
