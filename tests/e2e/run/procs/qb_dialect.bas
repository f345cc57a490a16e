' The qb dialect: implicitly typed procedures take their types from
' suffixes and DEFxxx letters; parameters without BYVAL pass BYREF.
declare sub show(byval s as string)
show "qb"
sub show(byval s as string)
  print s
end sub
function sq%(x%)
  sq% = x% * x%
end function
print sq%(7)
defdbl d
function dbl(v)
  dbl = v * 2
end function
print dbl(1.25)
sub bump(n%)
  n% = n% + 1
end sub
k% = 4
bump k%
print k%
DEFSTR s
FUNCTION sJoin(sa, sb)
	sJoin = sa + "-" + sb
END FUNCTION
PRINT sJoin("x", "y")
