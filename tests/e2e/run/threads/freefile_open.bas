' FREEFILE and OPEN from eight threads at once: no file number is handed out
' twice, so every appended line arrives.
sub writer(byval id as integer)
  for i as integer = 1 to 2000
    dim f as integer = freefile
    if open("lines.txt" for append as #f) <> 0 then
      print "open failed in thread"; id
      exit sub
    end if
    print #f, id; i
    close #f
  next
end sub

kill "lines.txt"
dim t(1 to 8) as any ptr
for k as integer = 1 to 8
  t(k) = threadcall writer(k)
next
for k as integer = 1 to 8
  threadwait t(k)
next

dim count as integer = 0
dim f as integer = freefile
open "lines.txt" for input as #f
dim text as string
while not eof(f)
  line input #f, text
  count += 1
wend
close #f
kill "lines.txt"
print count; " lines"
