' reads "name score score ..." lines back from a file, ranks students,
' and buckets averages with SELECT CASE ranges
type Student
  name as string
  scores(1 to 5) as integer
  n as integer
  declare function average() as double
  declare function grade() as string
end type

function Student.average() as double
  if n = 0 then return 0
  dim t as integer
  for i as integer = 1 to n
    t += scores(i)
  next
  return t / n
end function

function Student.grade() as string
  select case average()
  case is >= 90 : return "A"
  case 80 to 89.999 : return "B"
  case 70 to 79.999 : return "C"
  case else : return "F"
  end select
end function

sub parseLine(byref text as string, byref s as Student)
  dim words as string = trim(text) & " "
  dim sp as integer = instr(words, " ")
  s.name = left(words, sp - 1)
  words = ltrim(mid(words, sp + 1))
  while len(words) > 0 andalso s.n < 5
    sp = instr(words, " ")
    s.n += 1
    s.scores(s.n) = valint(left(words, sp - 1))
    words = ltrim(mid(words, sp + 1))
  wend
end sub

dim f as integer = freefile
open "grades.tmp" for output as #f
print #f, "ann 90 95 100"
print #f, "bob 70 72"
print #f,
print #f, "  cy 85 80 88 90"
print #f, "dee 40 60 50 45 55"
close #f

dim roster(1 to 10) as Student
dim count as integer
dim ln as string
open "grades.tmp" for input as #f
do until eof(f) orelse count = 10
  line input #f, ln
  if len(trim(ln)) = 0 then continue do
  count += 1
  parseLine(ln, roster(count))
loop
close #f
kill "grades.tmp"

' insertion sort on average, best first
for i as integer = 2 to count
  dim j as integer = i
  while j > 1 andalso roster(j - 1).average() < roster(j).average()
    swap roster(j - 1), roster(j)
    j -= 1
  wend
next

for i as integer = 1 to count
  with roster(i)
    print i; ". "; .name; tab(14); .n; " tests"; tab(26); .average(); tab(36); .grade()
  end with
next
