' String results of functions that raise errors and handle them locally:
' the text handed to the result stays whole across the handler and RESUME.
function handled(byval n as integer) as string
  on local error goto h
  dim t as string = "r" & str(n)
  if n > 0 then error 5
  return t
h:
  t &= "-handled"
  return t
end function

function resumed(byval n as integer) as string
  on local error goto h
  dim t as string = "before"
  function = t
  if n > 0 then error 6
  t &= "-after"
  function = t
  exit function
h:
  t &= "-caught"
  resume next
end function

print handled(0)
print handled(2)
print resumed(0)
print resumed(1)
