' With -eassert the assertions evaluate their test; a failed ASSERTWARN
' warns (on standard error) and the program goes on.
FUNCTION Noisy() AS INTEGER
  PRINT "evaluated"
  RETURN 1
END FUNCTION
ASSERT(Noisy())
ASSERTWARN(Noisy() = 0)
PRINT "done"
