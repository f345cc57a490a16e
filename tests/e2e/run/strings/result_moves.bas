' A function's string result built in a local: RETURN and FUNCTION = hand
' the local's buffer over only where the local is not read afterwards.
' Each case is checked against the text it must give.
dim shared bad as integer
sub check(byval what as string, byref got as string, byref expected as string)
  if got <> expected then
    print what; " differs: "; got; " <> "; expected
    bad += 1
  end if
end sub

function built(byval n as integer) as string
  dim t as string
  for i as integer = 1 to n
    t &= chr(96 + i)
  next
  return t
end function

' RETURN from inside nested loops and a block, with the loop-local string
' of the inner loop given back on the way out.
function firstWith(byval s as string, byval c as string) as string
  dim t as string
  for i as integer = 1 to len(s)
    dim ch as string = mid(s, i, 1)
    t &= ch
    if ch = c then
      scope
        return t
      end scope
    end if
  next
  return t & "!"
end function

function assigned(byval n as integer) as string
  dim t as string = string(n, "x")
  function = t
end function

function assignedThenExit(byval n as integer) as string
  dim t as string = "early"
  if n > 0 then
    function = t
    exit function
  end if
  t &= "-late"
  function = t
end function

' The result assigned twice: the first store must free nothing the second needs.
function reassigned() as string
  dim a as string = "first"
  dim b as string = "second"
  function = a
  a &= "+"
  function = b
end function

' The local read after the result takes it: a copy.
function readAfter(byref tail as string) as string
  dim t as string = "kept"
  function = t
  tail = t & "/tail"
end function

function changedAfter() as string
  dim t as string = "value"
  function = t
  t &= "-changed"
  if len(t) = 0 then function = "never"
end function

' Inside a loop the result is stored each turn and the local grows on.
function lastOfLoop(byval n as integer) as string
  dim t as string
  for i as integer = 1 to n
    t &= str(i)
    function = t
  next
end function

function returnByval(byval s as string) as string
  return s
end function

function returnByref(byref s as string) as string
  return s
end function

function fromStatic() as string
  static t as string
  t &= "s"
  return t
end function

dim shared whole as string
function fromShared() as string
  whole &= "w"
  return whole
end function

function recursed(byval n as integer) as string
  dim t as string = str(n)
  if n > 0 then t &= "(" & recursed(n - 1) & ")"
  return t
end function

' GOTO out of the assignment's way: the local is read again.
function jumpedOut(byval n as integer) as string
  dim t as string = "j"
  function = t
  if n > 0 then goto more
  exit function
more:
  t &= str(n)
  function = t & "+" & t
end function

' A pointer to the local still reads it before the result takes it.
function throughPointer() as string
  dim t as string = "ptr"
  dim p as string ptr = @t
  *p &= "!"
  return t
end function

check "built", built(5), "abcde"
check "built empty", built(0), ""
check "firstWith", firstWith("hello", "l"), "hel"
check "firstWith none", firstWith("abc", "z"), "abc!"
check "assigned", assigned(3), "xxx"
check "assignedThenExit 1", assignedThenExit(1), "early"
check "assignedThenExit 0", assignedThenExit(0), "early-late"
check "reassigned", reassigned(), "second"
dim tl as string
check "readAfter", readAfter(tl), "kept"
check "readAfter tail", tl, "kept/tail"
check "changedAfter", changedAfter(), "value"
check "lastOfLoop", lastOfLoop(3), "123"
dim keep as string = "mine"
check "returnByval", returnByval(keep), "mine"
check "returnByref", returnByref(keep), "mine"
check "param kept", keep, "mine"
check "fromStatic 1", fromStatic(), "s"
check "fromStatic 2", fromStatic(), "ss"
check "fromShared 1", fromShared(), "w"
check "fromShared 2", fromShared(), "ww"
check "shared kept", whole, "ww"
check "recursed", recursed(3), "3(2(1(0)))"
check "jumpedOut 0", jumpedOut(0), "j"
check "jumpedOut 2", jumpedOut(2), "j2+j2"
check "throughPointer", throughPointer(), "ptr!"
' A result read again after the call, in a loop that calls many times.
dim acc as string
for i as integer = 1 to 50
  dim r as string = built(i mod 7)
  acc &= r
  check "again", r, left("abcdefg", i mod 7)
next
print len(acc)
print "bad"; bad
