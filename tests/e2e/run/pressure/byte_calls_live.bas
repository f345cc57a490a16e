' One-character appends and copies between values that stay live around
' them: loop counters of nested loops, a sum carried across, positions
' computed in place, strings reached through BYREF, a pointer, an array, a
' record and shared variables. Each copy is checked against one built
' through a function result.
type rec
  s as string
  n as integer
end type

dim shared g as string
dim shared gsrc as string

function id(byref s as string) as string
  return s
end function

sub appendAll(byref t as string, byref s as string, byval step_ as integer)
  dim total as integer = 0
  for i as integer = 1 to len(s) + 1 step step_
    for j as integer = 0 to 1
      t &= mid(s, i + j, 1)
      total += i * 3 + j
    next
  next
  print "appendAll"; len(t); total
end sub

function copies(byref s as string) as string
  dim acc as string, c as string, ref as string
  dim kept as long = 7
  for p as integer = -1 to len(s) + 2
    c = mid(s, p, 1)
    acc &= c
    acc &= c
    ref = ref & id(mid(s, p, 1)) & id(mid(s, p, 1))
    kept = kept * 3 + p
  next
  if acc <> ref then print "copies differ"
  print "kept"; kept
  return acc
end function

dim a(2) as string
dim r as rec
dim pt as string ptr = @a(1)
dim src as string = "abcdefghij"
gsrc = "XYZ"
appendAll a(0), src, 3
appendAll r.s, gsrc, 1
appendAll *pt, src, 2
appendAll g, g, 1
print a(0); " "; r.s; " "; a(1); " ["; g; "]"
print copies(src); " "; copies(""); " "; copies("q")

' A string appended to itself, one byte long and around buffer steps.
dim t as string = "z"
for k as integer = 1 to 45
  t &= t
  if len(t) > 40 then t = mid(t, 1, 1) else t &= mid(t, k, 1)
  r.n += len(t)
next
print t; r.n
