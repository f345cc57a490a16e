' Tic-tac-toe: the computer plays both sides by minimax with alpha-beta
' pruning; the game from the empty board is a draw
DIM SHARED b(1 TO 9) AS INTEGER
DIM SHARED nodes AS LONG
DIM SHARED lines_(1 TO 8, 1 TO 3) AS INTEGER = { _
  {1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {1, 4, 7}, {2, 5, 8}, {3, 6, 9}, {1, 5, 9}, {3, 5, 7}}

FUNCTION Winner() AS INTEGER
  FOR i AS INTEGER = 1 TO 8
    DIM v AS INTEGER = b(lines_(i, 1))
    IF v <> 0 ANDALSO v = b(lines_(i, 2)) ANDALSO v = b(lines_(i, 3)) THEN RETURN v
  NEXT
  RETURN 0
END FUNCTION

FUNCTION Minimax(who AS INTEGER, alpha AS INTEGER, beta AS INTEGER, depth AS INTEGER) AS INTEGER
  nodes += 1
  DIM w AS INTEGER = Winner()
  IF w <> 0 THEN RETURN w * (10 - depth)
  DIM moved AS BOOLEAN = FALSE
  FOR sq AS INTEGER = 1 TO 9
    IF b(sq) = 0 THEN
      moved = TRUE
      b(sq) = who
      DIM score AS INTEGER = Minimax(-who, alpha, beta, depth + 1)
      b(sq) = 0
      IF who = 1 THEN
        IF score > alpha THEN alpha = score
      ELSE
        IF score < beta THEN beta = score
      END IF
      IF alpha >= beta THEN EXIT FOR
    END IF
  NEXT
  IF NOT moved THEN RETURN 0
  RETURN IIF(who = 1, alpha, beta)
END FUNCTION

SUB Show()
  FOR r AS INTEGER = 0 TO 2
    DIM row AS STRING
    FOR c AS INTEGER = 1 TO 3
      SELECT CASE b(r * 3 + c)
        CASE 1: row &= "X"
        CASE -1: row &= "O"
        CASE ELSE: row &= "."
      END SELECT
    NEXT
    PRINT "  "; row
  NEXT
END SUB

DIM who AS INTEGER = 1
FOR turn AS INTEGER = 1 TO 9
  DIM best AS INTEGER = 0, bestScore AS INTEGER = IIF(who = 1, -100, 100)
  FOR sq AS INTEGER = 1 TO 9
    IF b(sq) = 0 THEN
      b(sq) = who
      DIM s AS INTEGER = Minimax(-who, -100, 100, 1)
      b(sq) = 0
      IF (who = 1 AND s > bestScore) OR (who = -1 AND s < bestScore) THEN bestScore = s : best = sq
    END IF
  NEXT
  b(best) = who
  PRINT "move"; turn; ": "; IIF(who = 1, "X", "O"); " at"; best; " score"; bestScore
  IF Winner() <> 0 THEN EXIT FOR
  who = -who
NEXT
Show()
DIM w AS INTEGER = Winner()
PRINT IIF(w = 0, "draw", IIF(w = 1, "X wins", "O wins")); " after"; nodes; " nodes"
