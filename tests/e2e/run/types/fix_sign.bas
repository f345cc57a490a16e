' FIX and FRAC keep the sign of their operand, -0 included, in every form.
dim as double x(7) = {-0.5, -0.7, -1.5, 0.7, 0.3, -2.0, 0.0, 1e300}
dim as single s(3) = {-0.5, -0.25, 2.75, -3.5}
for i as integer = 0 to 7
  print fix(x(i)); frac(x(i)); int(x(i))
next
for i as integer = 0 to 3
  print fix(s(i)); frac(s(i))
next
