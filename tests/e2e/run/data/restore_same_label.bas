' RESTORE to a label finds that label's DATA, also where another procedure
' has a label of the same name, and a label RESTORE names before its DATA.
sub first()
  dim v as integer
spot:
  data 10, 11
  read v : print "first"; v
  restore spot
  read v : print "first again"; v
end sub

sub second()
  dim v as integer
spot:
  data 20, 21
  read v : print "second"; v
  read v : print "second"; v
  restore spot
  read v : print "second again"; v
end sub

first()
second()
first()
dim w as integer
restore later
read w : print "later"; w
end
later:
data 30
