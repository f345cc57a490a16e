' STRING fields: each record owns its text, so copies are independent;
' string array fields and records holding records copy element by element;
' bitfields, unions and number arrays beside them are copied too; records
' with strings come back from functions
TYPE Person
  name AS STRING
  age AS INTEGER
  tags(1 TO 2) AS STRING
END TYPE
TYPE Team
  lead AS Person
  motto AS STRING
END TYPE
DIM a AS Person
a.name = "Ada"
a.age = 36
a.tags(1) = "math"
a.tags(2) = "code"
DIM b AS Person
b = a
b.name = b.name + " L."
b.tags(2) = "engines"
PRINT a.name; a.age; " "; a.tags(1); " "; a.tags(2)
PRINT b.name; b.age; " "; b.tags(1); " "; b.tags(2)
DIM t AS Team
t.lead = b
t.motto = "compute"
DIM u AS Team
u = t
u.lead.name = "Grace"
u.motto = u.motto + "!"
PRINT t.lead.name; " "; t.motto; " "; u.lead.name; " "; u.motto; " "; u.lead.tags(2)
DIM crew(1 TO 3) AS Person
DIM i AS INTEGER
FOR i = 1 TO 3
  crew(i) = a
  crew(i).age = a.age + i
NEXT
crew(2).name = "Bob"
PRINT crew(1).name; crew(1).age; " "; crew(2).name; crew(2).age; " "; crew(3).tags(1); crew(3).age
TYPE Mixed
  a : 3 AS LONG
  b : 5 AS LONG
  name AS STRING
  UNION
    l AS LONG
    s AS SHORT
  END UNION
  arr(2) AS DOUBLE
  tags(1) AS STRING
END TYPE
DIM m AS Mixed
m.a = 5: m.b = 17: m.name = "mixed": m.l = 123456: m.arr(2) = 2.5: m.tags(1) = "t1"
DIM n AS Mixed
n = m
m.name = "changed": m.tags(1) = "t2"
PRINT n.a; n.b; " "; n.name; n.l; n.arr(2); " "; n.tags(1); " "; m.tags(1)
FUNCTION named(BYVAL n AS INTEGER) AS Person
  DIM r AS Person
  r.name = "p" + STR(n)
  r.age = n
  r.tags(2) = "tag" + STR(n * 2)
  named = r
END FUNCTION
DIM f AS Person = named(3)
PRINT named(1).name; " "; named(2).tags(2); " "; f.name; f.age
