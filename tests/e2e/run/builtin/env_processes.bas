' The environment, the current and the program's directory, and child
' processes: the program starts itself through EXEC as its own child.
if command(1) = "child" then
  print "child: "; command(2); " and "; command(3); ", "; environ("ZQ_FIXTURE_VALUE")
  end 7
end if

dim here as string = curdir
dim exe as string = exepath
print "exepath is the current directory: "; iif(exe = here, "yes", "no")
dim last as string = right(exe, 1)
print "no separator at its end: "; iif(last <> "/" and last <> "\", "yes", "no")

print setenviron("ZQ_FIXTURE_VALUE=one two")
print "["; environ("ZQ_FIXTURE_VALUE"); "]"
dim code as integer = exec(command(0), "child word two")
print "exit code"; code
print setenviron("ZQ_FIXTURE_VALUE=")
print "["; environ("ZQ_FIXTURE_VALUE"); "] ["; environ("ZQ_FIXTURE_NEVER_SET"); "]"

code = shell("echo from the shell")
print "shell result"; code
print "shell exit code"; shell("exit 3")
print "empty command"; shell(""); ", empty program"; exec("", "x")
