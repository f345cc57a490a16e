' Values a subroutine changes survive its RETURN under optimisation
dim total as integer
dim depth as integer
dim i as integer
for i = 1 to 5
  gosub addit
next
print total; depth
goto fin
addit:
  total = total + i
  gosub deeper
  return
deeper:
  depth = depth + 1
  return
fin:
