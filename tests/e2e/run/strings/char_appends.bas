' Appends of one character of a variable (MID(v, p, 1), or a variable of
' one character), written inline while the destination has room: positions
' outside the text, empty texts and longer ones,
' bytes 0 and above 127, buffer steps, the destination read as its own
' source, BYREF names of one string, shared and static strings. Each result
' is checked against the same appends through a built copy.
function id(byref s as string) as string
  return s
end function

dim shared bad as integer
dim shared g as string
sub check(byval what as string, byref fast as string, byref slow as string)
  if fast <> slow then
    print what; " differs: "; len(fast); len(slow)
    bad += 1
  end if
end sub

sub appendVar(byref dst as string, byref src as string)
  dst &= src
end sub

sub appendFrom(byref dst as string, byref src as string, byval p as integer)
  dst &= mid(src, p, 1)
end sub

sub reversedInto(byref t as string, s as string)
  for p as integer = len(s) + 1 to 0 step -1
    t &= mid(s, p, 1)
  next
end sub

' A local built from a BYREF and a BYVAL parameter.
function reversedOf(s as string, byval w as string) as string
  dim t as string
  for p as integer = len(s) + 1 to 0 step -1
    t &= mid(s, p, 1)
    t &= mid(w, p, 1)
  next
  return t
end function

function keep(byref s as string) as integer
  static acc as string
  acc &= mid(s, 2, 1)
  return len(acc)
end function

dim text as string = "ab" & chr(0) & chr(200) & "cd"
dim e as string
for n as integer = 0 to 75
  dim t as string, ref as string
  for i as integer = 1 to n
    dim p as integer = (i mod 8) - 1
    t &= mid(text, p, 1)
    t &= mid(e, 1, 1)
    ref = ref & id(mid(text, p, 1))
  next
  check "plain" & n, t, ref
  ' The destination as its own source, before and after its buffer grows.
  dim u as string = t, uref as string = t
  for i as integer = 0 to 40
    u &= mid(u, i, 1)
    uref = uref & id(mid(uref, i, 1))
  next
  check "self" & n, u, uref
  ' Through BYREF names, also of one string.
  dim v as string = t, vref as string = t
  for i as integer = 1 to 3
    appendFrom(v, v, i)
    appendFrom(v, text, i + 2)
    vref = vref & id(mid(vref, i, 1)) & id(mid(text, i + 2, 1))
  next
  check "byref" & n, v, vref
next
reversedInto(g, text)
print len(g); asc(g, 1); asc(g, 3); asc(g, 4)
g = ""
reversedInto(g, e)
print len(g); keep(text); keep(e); keep("xyz")
for n as integer = 0 to 70 step 7
  dim src as string = left(string(10, text), n)
  dim ref as string
  for p as integer = n + 1 to 0 step -1
    ref = ref & id(mid(src, p, 1)) & id(mid(src, p, 1))
  next
  dim r as string = reversedOf(src, src)
  check "reversed" & n, r, ref
next
' Variables of none, one and two bytes appended, into a local and through
' BYREF names of one string.
dim ones(4) as string = {"", "q", chr(0), chr(250), "pq"}
for k as integer = 0 to 4
  dim t as string, ref as string
  dim c as string = ones(k)
  for i as integer = 1 to 45
    t &= c
    appendVar(t, c)
    ref = ref & id(c) & id(c)
    check "var" & k & "@" & i, t, ref
  next
  appendVar(c, c)
  appendVar(c, c)
  print len(t); len(c);
next
print
print "bad:"; bad
