' an employee hierarchy: inheritance with BASE calls, virtual pay rules,
' default base constructors, property setters that validate, and a payroll loop
type Employee extends object
  protected:
    rate_ as double
  public:
    name as string
    declare constructor()
    declare constructor(byref n as string, byval r as double)
    declare virtual function pay(byval hours as double) as double
    declare virtual function kind() as string
    declare property rate() as double
    declare property rate(byval r as double)
end type

constructor Employee()
  rate_ = 10
end constructor

constructor Employee(byref n as string, byval r as double)
  name = n
  this.rate = r
end constructor

function Employee.pay(byval hours as double) as double
  return rate_ * hours
end function

function Employee.kind() as string
  return "staff"
end function

property Employee.rate() as double
  return rate_
end property

property Employee.rate(byval r as double)
  if r < 10 then r = 10
  rate_ = r
end property

type Manager extends Employee
  bonus as double
  declare constructor(byref n as string, byval r as double, byval b as double)
  declare function pay(byval hours as double) as double override
  declare function kind() as string override
end type

constructor Manager(byref n as string, byval r as double, byval b as double)
  name = n
  rate = r
  bonus = b
end constructor

function Manager.pay(byval hours as double) as double
  return base.pay(hours) + bonus
end function

function Manager.kind() as string
  return "manager/" & base.kind()
end function

type Contractor extends Employee
  declare constructor(byref n as string, byval r as double)
  declare function pay(byval hours as double) as double override
end type

constructor Contractor(byref n as string, byval r as double)
  name = n
  rate = r
end constructor

function Contractor.pay(byval hours as double) as double
  ' overtime beyond 40 hours at one and a half times the rate
  if hours <= 40 then return rate * hours
  return rate * 40 + rate * 1.5 * (hours - 40)
end function

dim e1 as Employee = Employee("ada", 20)
dim m1 as Manager = Manager("bo", 30, 500)
dim c1 as Contractor = Contractor("cyd", 5)
dim staff(0 to 2) as Employee ptr = {@e1, @m1, @c1}
dim hours(0 to 2) as double = {38, 40, 45}
dim total as double
for i as integer = 0 to 2
  dim p as double = staff(i)->pay(hours(i))
  total += p
  print staff(i)->name; " ("; staff(i)->kind(); ") rate"; staff(i)->rate; " pays"; p
next
print "payroll"; total
c1.rate = 50
print c1.name; c1.pay(41); " is Contractor: "; *staff(2) is Contractor; " is Manager: "; *staff(2) is Manager
