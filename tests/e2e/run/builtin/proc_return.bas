' RETURN from functions and subs; SWAP evaluates a call in its operand once
function twice(byval n as integer) as integer
  if n < 0 then return 0
  return n * 2
end function
sub greet(byval s as string)
  if s = "" then return
  print "hi "; s
end sub
print twice(4), twice(-1)
greet("")
greet("bob")
dim shared calls as integer
function f() as integer
  calls += 1
  return 1
end function
dim a(2) as integer = {5, 6, 7}
dim b as integer = 9
swap a(f()), b
print a(1), b, calls
