' accounts with properties, overloaded methods and operators
type Account
  private:
    bal as double
    nm as string
  public:
    declare constructor(byref owner as string, byval opening as double = 0)
    declare property balance() as double
    declare property name() as string
    declare property name(byref v as string)
    declare sub deposit(byval amt as double)
    declare sub deposit(byval amt as integer, byval times as integer)
    declare function withdraw(byval amt as double) as boolean
    declare operator += (byval amt as double)
    declare operator cast() as string
end type

constructor Account(byref owner as string, byval opening as double = 0)
  nm = owner
  bal = opening
end constructor

property Account.balance() as double
  return bal
end property

property Account.name() as string
  return nm
end property

property Account.name(byref v as string)
  nm = ucase(v)
end property

sub Account.deposit(byval amt as double)
  if amt > 0 then bal += amt
end sub

sub Account.deposit(byval amt as integer, byval times as integer)
  for i as integer = 1 to times
    bal += amt
  next
end sub

function Account.withdraw(byval amt as double) as boolean
  if amt > bal then return false
  bal -= amt
  return true
end function

operator Account.+= (byval amt as double)
  deposit(amt)
end operator

operator Account.cast() as string
  return nm & ": " & bal
end operator

operator = (byref a as Account, byref b as Account) as integer
  return a.balance = b.balance
end operator

operator < (byref a as Account, byref b as Account) as integer
  return a.balance < b.balance
end operator

dim a as Account = Account("alice", 100)
dim b as Account = Account("bob")
b.deposit(25, 4)
print a.name; a.balance
print b.name; b.balance
print "equal: "; a = b
a.deposit(0.5)
a += 9.5
print str(a)
if a.withdraw(500) then print "overdrawn!" else print "refused"
if a.withdraw(10) then print "ok"; a.balance
b.name = "robert"
print b
print "b < a: "; b < a
dim total as double
dim accts(1 to 3) as Account ptr
accts(1) = @a
accts(2) = @b
accts(3) = new Account("carol", 12.25)
for i as integer = 1 to 3
  total += accts(i)->balance
next
print using "Total: ####.##"; total
delete accts(3)
