' Maze generator (iterative backtracker over a bit-packed grid) and solver
' (breadth-first search with a ring queue), with its own random numbers.
CONST W = 19, H = 11
CONST WALL_N = 1, WALL_E = 2, WALL_S = 4, WALL_W = 8, SEEN = 16

DIM SHARED cells(0 TO W - 1, 0 TO H - 1) AS UBYTE
DIM SHARED seed AS ULONG = 12345

FUNCTION rnd32() AS ULONG
  ' xorshift32
  seed XOR= seed SHL 13
  seed XOR= seed SHR 17
  seed XOR= seed SHL 5
  RETURN seed
END FUNCTION

TYPE Cell
  x AS SHORT
  y AS SHORT
END TYPE

SUB carve()
  DIM stack(0 TO W * H - 1) AS Cell
  DIM sp AS INTEGER = 0
  FOR y AS INTEGER = 0 TO H - 1
    FOR x AS INTEGER = 0 TO W - 1
      cells(x, y) = WALL_N OR WALL_E OR WALL_S OR WALL_W
    NEXT
  NEXT
  stack(0).x = 0: stack(0).y = 0
  cells(0, 0) OR= SEEN
  sp = 1
  DIM dx(0 TO 3) AS INTEGER = {0, 1, 0, -1}
  DIM dy(0 TO 3) AS INTEGER = {-1, 0, 1, 0}
  DIM wallOf(0 TO 3) AS UBYTE = {WALL_N, WALL_E, WALL_S, WALL_W}
  DIM opposite(0 TO 3) AS UBYTE = {WALL_S, WALL_W, WALL_N, WALL_E}
  WHILE sp > 0
    DIM cx AS INTEGER = stack(sp - 1).x, cy AS INTEGER = stack(sp - 1).y
    DIM choices(0 TO 3) AS INTEGER, n AS INTEGER = 0
    FOR d AS INTEGER = 0 TO 3
      DIM nx AS INTEGER = cx + dx(d), ny AS INTEGER = cy + dy(d)
      IF nx >= 0 AND nx < W AND ny >= 0 AND ny < H THEN
        IF (cells(nx, ny) AND SEEN) = 0 THEN choices(n) = d: n += 1
      END IF
    NEXT
    IF n = 0 THEN
      sp -= 1
    ELSE
      DIM d AS INTEGER = choices(rnd32() MOD n)
      DIM nx AS INTEGER = cx + dx(d), ny AS INTEGER = cy + dy(d)
      cells(cx, cy) AND= NOT wallOf(d)
      cells(nx, ny) AND= NOT opposite(d)
      cells(nx, ny) OR= SEEN
      stack(sp).x = nx: stack(sp).y = ny
      sp += 1
    END IF
  WEND
END SUB

FUNCTION solve(BYVAL path AS UBYTE PTR) AS INTEGER
  ' BFS from (0,0) to (W-1,H-1); path marks the cells on the shortest path
  DIM prev(0 TO W * H - 1) AS INTEGER
  DIM queue(0 TO 63) AS INTEGER   ' ring buffer, smaller than the maze
  DIM head AS INTEGER = 0, tail AS INTEGER = 0, count AS INTEGER = 0
  DIM maxq AS INTEGER
  FOR i AS INTEGER = 0 TO W * H - 1
    prev(i) = -2
  NEXT
  prev(0) = -1
  queue(tail) = 0: tail = (tail + 1) AND 63: count = 1
  WHILE count > 0
    DIM c AS INTEGER = queue(head)
    head = (head + 1) AND 63: count -= 1
    IF c = W * H - 1 THEN EXIT WHILE
    DIM x AS INTEGER = c MOD W, y AS INTEGER = c \ W
    DIM walls AS UBYTE = cells(x, y)
    DIM nb(0 TO 3) AS INTEGER = {-1, -1, -1, -1}
    IF (walls AND WALL_N) = 0 THEN nb(0) = c - W
    IF (walls AND WALL_E) = 0 THEN nb(1) = c + 1
    IF (walls AND WALL_S) = 0 THEN nb(2) = c + W
    IF (walls AND WALL_W) = 0 THEN nb(3) = c - 1
    FOR k AS INTEGER = 0 TO 3
      IF nb(k) >= 0 ANDALSO prev(nb(k)) = -2 THEN
        prev(nb(k)) = c
        queue(tail) = nb(k): tail = (tail + 1) AND 63: count += 1
        IF count > maxq THEN maxq = count
      END IF
    NEXT
  WEND
  DIM length AS INTEGER = 0
  DIM p AS INTEGER = W * H - 1
  WHILE p >= 0
    path[p] = 1
    length += 1
    p = prev(p)
  WEND
  PRINT "queue peak"; maxq
  RETURN length
END FUNCTION

SUB drawMaze(BYVAL path AS CONST UBYTE PTR)
  DIM top AS STRING = "+"
  FOR x AS INTEGER = 0 TO W - 1
    top &= IIF(cells(x, 0) AND WALL_N, "--+", "  +")
  NEXT
  PRINT top
  FOR y AS INTEGER = 0 TO H - 1
    DIM row AS STRING = IIF(cells(0, y) AND WALL_W, "|", " ")
    DIM below AS STRING = "+"
    FOR x AS INTEGER = 0 TO W - 1
      row &= IIF(path[y * W + x], "<>", "  ")
      row &= IIF(cells(x, y) AND WALL_E, "|", " ")
      below &= IIF(cells(x, y) AND WALL_S, "--+", "  +")
    NEXT
    PRINT row
    PRINT below
  NEXT
END SUB

carve()
DIM path AS UBYTE PTR = CALLOCATE(W * H, SIZEOF(UBYTE))
DIM steps AS INTEGER = solve(path)
drawMaze(path)
PRINT "path length"; steps
' checks: every cell reachable means walls removed = cells - 1
DIM openings AS INTEGER
FOR y AS INTEGER = 0 TO H - 1
  FOR x AS INTEGER = 0 TO W - 1
    IF x < W - 1 ANDALSO (cells(x, y) AND WALL_E) = 0 THEN openings += 1
    IF y < H - 1 ANDALSO (cells(x, y) AND WALL_S) = 0 THEN openings += 1
  NEXT
NEXT
PRINT "openings"; openings; " (a tree has"; W * H - 1; ")"
DIM hash AS ULONG = 5381
FOR i AS INTEGER = 0 TO W * H - 1
  hash = ((hash SHL 5) + hash) XOR (cells(i MOD W, i \ W) AND 15)
NEXT
PRINT "maze hash "; HEX(hash, 8); " seed "; HEX(seed)
DEALLOCATE path
