' Procedures whose names have periods, declared, defined and called
DECLARE SUB show.it (t$)
DECLARE FUNCTION twice.of% (x%)
show.it "ab"
PRINT twice.of%(3)
CALL show.it("cd")
SUB show.it (t$)
  PRINT t$
END SUB
FUNCTION twice.of% (x%)
  twice.of% = x% * 2
END FUNCTION
