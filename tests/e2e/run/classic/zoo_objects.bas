' Objects three levels deep: abstract and virtual methods, base calls,
' static members, enums in namespaces, operators of every kind, macros.
#define TRACE(fmt, args...) PRINT "[" & #fmt & "] "; args
#define MAKE_GETTER(T, f) FUNCTION get_##f(BYREF o AS T) AS INTEGER : RETURN o.f : END FUNCTION
#define SQUARE(x) ((x) * (x))
#define STRINGIFY(x) #x
#define CONCAT3(a, b, c) a##b##c

NAMESPACE Zoo
  ENUM Diet
    Herbivore = 1
    Carnivore
    Omnivore = 10
  END ENUM
  ENUM Size EXPLICIT
    Small, Medium, Large
  END ENUM

  TYPE Animal EXTENDS OBJECT
    nm AS STRING
    food AS Diet
    DECLARE CONSTRUCTOR()
    DECLARE CONSTRUCTOR(BYREF n AS STRING, BYVAL d AS Diet)
    DECLARE VIRTUAL DESTRUCTOR()
    DECLARE ABSTRACT FUNCTION sound() AS STRING
    DECLARE VIRTUAL FUNCTION describe() AS STRING
    DECLARE VIRTUAL FUNCTION legs() AS INTEGER
    DECLARE STATIC FUNCTION population() AS INTEGER
    STATIC count AS INTEGER
    STATIC created AS INTEGER
  END TYPE
  DIM Animal.count AS INTEGER
  DIM Animal.created AS INTEGER = 100

  CONSTRUCTOR Animal()
    count += 1
  END CONSTRUCTOR
  CONSTRUCTOR Animal(BYREF n AS STRING, BYVAL d AS Diet)
    nm = n: food = d
    count += 1: created += 1
  END CONSTRUCTOR
  DESTRUCTOR Animal()
    count -= 1
    PRINT "  bye "; nm
  END DESTRUCTOR
  FUNCTION Animal.describe() AS STRING
    RETURN nm & " says " & sound() & " on " & legs() & " legs"
  END FUNCTION
  FUNCTION Animal.legs() AS INTEGER
    RETURN 4
  END FUNCTION
  STATIC FUNCTION Animal.population() AS INTEGER
    RETURN count
  END FUNCTION

  TYPE Bird EXTENDS Animal
    canFly AS BOOLEAN
    DECLARE CONSTRUCTOR(BYREF n AS STRING = "bird", BYVAL fly AS BOOLEAN = TRUE)
    DECLARE DESTRUCTOR()
    DECLARE FUNCTION sound() AS STRING OVERRIDE
    DECLARE FUNCTION legs() AS INTEGER OVERRIDE
    DECLARE FUNCTION describe() AS STRING OVERRIDE
  END TYPE
  CONSTRUCTOR Bird(BYREF n AS STRING, BYVAL fly AS BOOLEAN)
    BASE(n, Diet.Omnivore)
    canFly = fly
  END CONSTRUCTOR
  DESTRUCTOR Bird()
    PRINT "  (bird "; nm; " leaves)"
  END DESTRUCTOR
  FUNCTION Bird.sound() AS STRING
    RETURN "tweet"
  END FUNCTION
  FUNCTION Bird.legs() AS INTEGER
    RETURN 2
  END FUNCTION
  FUNCTION Bird.describe() AS STRING
    RETURN BASE.describe() & IIF(canFly, " and flies", " and walks")
  END FUNCTION

  TYPE Penguin EXTENDS Bird
    DECLARE CONSTRUCTOR(BYREF n AS STRING)
    DECLARE FUNCTION sound() AS STRING OVERRIDE
    DECLARE FUNCTION describe() AS STRING OVERRIDE
  END TYPE
  CONSTRUCTOR Penguin(BYREF n AS STRING)
    BASE(n, FALSE)
    food = Diet.Carnivore
  END CONSTRUCTOR
  FUNCTION Penguin.sound() AS STRING
    RETURN "squawk"
  END FUNCTION
  FUNCTION Penguin.describe() AS STRING
    RETURN "penguin: " & BASE.describe()
  END FUNCTION

  TYPE Cow EXTENDS Animal
    DECLARE CONSTRUCTOR(BYREF n AS STRING)
    DECLARE FUNCTION sound() AS STRING OVERRIDE
  END TYPE
  CONSTRUCTOR Cow(BYREF n AS STRING)
    BASE(n, Diet.Herbivore)
  END CONSTRUCTOR
  FUNCTION Cow.sound() AS STRING
    RETURN "moo"
  END FUNCTION
END NAMESPACE

' ---- a vector type with every operator
TYPE Vec2
  x AS DOUBLE
  y AS DOUBLE
  DECLARE CONSTRUCTOR()
  DECLARE CONSTRUCTOR(BYVAL x AS DOUBLE, BYVAL y AS DOUBLE)
  DECLARE OPERATOR CAST() AS STRING
  DECLARE OPERATOR LET(BYVAL s AS DOUBLE)
  DECLARE OPERATOR += (BYREF o AS Vec2)
  DECLARE OPERATOR -= (BYREF o AS Vec2)
  DECLARE OPERATOR *= (BYVAL k AS DOUBLE)
  DECLARE OPERATOR /= (BYVAL k AS DOUBLE)
  DECLARE OPERATOR FOR ()
  DECLARE OPERATOR STEP ()
  DECLARE OPERATOR NEXT (BYREF e AS Vec2) AS INTEGER
  DECLARE PROPERTY length() AS DOUBLE
  DECLARE PROPERTY comp(BYVAL i AS INTEGER) AS DOUBLE
  DECLARE PROPERTY comp(BYVAL i AS INTEGER, BYVAL v AS DOUBLE)
END TYPE
CONSTRUCTOR Vec2()
END CONSTRUCTOR
CONSTRUCTOR Vec2(BYVAL x AS DOUBLE, BYVAL y AS DOUBLE)
  this.x = x: this.y = y
END CONSTRUCTOR
OPERATOR Vec2.CAST() AS STRING
  RETURN "(" & x & ", " & y & ")"
END OPERATOR
OPERATOR Vec2.LET(BYVAL s AS DOUBLE)
  x = s: y = s
END OPERATOR
OPERATOR Vec2.+= (BYREF o AS Vec2)
  x += o.x: y += o.y
END OPERATOR
OPERATOR Vec2.-= (BYREF o AS Vec2)
  x -= o.x: y -= o.y
END OPERATOR
OPERATOR Vec2.*= (BYVAL k AS DOUBLE)
  x *= k: y *= k
END OPERATOR
OPERATOR Vec2./= (BYVAL k AS DOUBLE)
  x /= k: y /= k
END OPERATOR
OPERATOR Vec2.FOR ()
END OPERATOR
OPERATOR Vec2.STEP ()
  x += 1: y += 2
END OPERATOR
OPERATOR Vec2.NEXT (BYREF e AS Vec2) AS INTEGER
  RETURN x <= e.x ANDALSO y <= e.y
END OPERATOR
PROPERTY Vec2.length() AS DOUBLE
  RETURN SQR(x * x + y * y)
END PROPERTY
PROPERTY Vec2.comp(BYVAL i AS INTEGER) AS DOUBLE
  RETURN IIF(i = 0, x, y)
END PROPERTY
PROPERTY Vec2.comp(BYVAL i AS INTEGER, BYVAL v AS DOUBLE)
  IF i = 0 THEN x = v ELSE y = v
END PROPERTY
OPERATOR + (BYREF a AS Vec2, BYREF b AS Vec2) AS Vec2
  RETURN Vec2(a.x + b.x, a.y + b.y)
END OPERATOR
OPERATOR - (BYREF a AS Vec2, BYREF b AS Vec2) AS Vec2
  RETURN Vec2(a.x - b.x, a.y - b.y)
END OPERATOR
OPERATOR - (BYREF a AS Vec2) AS Vec2
  RETURN Vec2(-a.x, -a.y)
END OPERATOR
OPERATOR * (BYREF a AS Vec2, BYVAL k AS DOUBLE) AS Vec2
  RETURN Vec2(a.x * k, a.y * k)
END OPERATOR
OPERATOR * (BYVAL k AS DOUBLE, BYREF a AS Vec2) AS Vec2
  RETURN a * k
END OPERATOR
OPERATOR * (BYREF a AS Vec2, BYREF b AS Vec2) AS DOUBLE
  RETURN a.x * b.x + a.y * b.y
END OPERATOR
OPERATOR / (BYREF a AS Vec2, BYVAL k AS DOUBLE) AS Vec2
  RETURN Vec2(a.x / k, a.y / k)
END OPERATOR
OPERATOR \ (BYREF a AS Vec2, BYVAL k AS INTEGER) AS Vec2
  RETURN Vec2(INT(a.x) \ k, INT(a.y) \ k)
END OPERATOR
OPERATOR MOD (BYREF a AS Vec2, BYVAL k AS INTEGER) AS Vec2
  RETURN Vec2(CINT(a.x) MOD k, CINT(a.y) MOD k)
END OPERATOR
OPERATOR ^ (BYREF a AS Vec2, BYVAL k AS DOUBLE) AS Vec2
  RETURN Vec2(a.x ^ k, a.y ^ k)
END OPERATOR
OPERATOR = (BYREF a AS Vec2, BYREF b AS Vec2) AS INTEGER
  RETURN a.x = b.x ANDALSO a.y = b.y
END OPERATOR
OPERATOR <> (BYREF a AS Vec2, BYREF b AS Vec2) AS INTEGER
  RETURN NOT (a = b)
END OPERATOR
OPERATOR < (BYREF a AS Vec2, BYREF b AS Vec2) AS INTEGER
  RETURN a.length < b.length
END OPERATOR
OPERATOR > (BYREF a AS Vec2, BYREF b AS Vec2) AS INTEGER
  RETURN b < a
END OPERATOR
OPERATOR <= (BYREF a AS Vec2, BYREF b AS Vec2) AS INTEGER
  RETURN NOT (b < a)
END OPERATOR
OPERATOR >= (BYREF a AS Vec2, BYREF b AS Vec2) AS INTEGER
  RETURN NOT (a < b)
END OPERATOR
OPERATOR AND (BYREF a AS Vec2, BYREF b AS Vec2) AS Vec2
  RETURN Vec2(CINT(a.x) AND CINT(b.x), CINT(a.y) AND CINT(b.y))
END OPERATOR
OPERATOR OR (BYREF a AS Vec2, BYREF b AS Vec2) AS Vec2
  RETURN Vec2(CINT(a.x) OR CINT(b.x), CINT(a.y) OR CINT(b.y))
END OPERATOR
OPERATOR XOR (BYREF a AS Vec2, BYREF b AS Vec2) AS Vec2
  RETURN Vec2(CINT(a.x) XOR CINT(b.x), CINT(a.y) XOR CINT(b.y))
END OPERATOR
OPERATOR NOT (BYREF a AS Vec2) AS Vec2
  RETURN Vec2(NOT CINT(a.x), NOT CINT(a.y))
END OPERATOR
OPERATOR SHL (BYREF a AS Vec2, BYVAL n AS INTEGER) AS Vec2
  RETURN Vec2(CINT(a.x) SHL n, CINT(a.y) SHL n)
END OPERATOR
OPERATOR SHR (BYREF a AS Vec2, BYVAL n AS INTEGER) AS Vec2
  RETURN Vec2(CINT(a.x) SHR n, CINT(a.y) SHR n)
END OPERATOR
OPERATOR ABS (BYREF a AS Vec2) AS Vec2
  RETURN Vec2(ABS(a.x), ABS(a.y))
END OPERATOR
OPERATOR & (BYREF a AS Vec2, BYREF s AS STRING) AS STRING
  RETURN CAST(STRING, a) & "~" & s
END OPERATOR

TYPE Counted
  id AS INTEGER
  DECLARE CONSTRUCTOR()
  DECLARE OPERATOR @ () AS INTEGER PTR
END TYPE
CONSTRUCTOR Counted()
  STATIC n AS INTEGER
  n += 1: id = n
END CONSTRUCTOR
OPERATOR Counted.@ () AS INTEGER PTR
  RETURN @id
END OPERATOR

TYPE Holder
  a AS INTEGER
  b AS INTEGER
END TYPE
MAKE_GETTER(Holder, a)
MAKE_GETTER(Holder, b)

' ==== main
DIM animals(3) AS Zoo.Animal PTR
animals(0) = NEW Zoo.Cow("Daisy")
animals(1) = NEW Zoo.Bird("Tweety")
animals(2) = NEW Zoo.Penguin("Pingu")
animals(3) = NEW Zoo.Bird("Kiwi", FALSE)
FOR i AS INTEGER = 0 TO 3
  PRINT animals(i)->describe(); " diet"; animals(i)->food
  IF *animals(i) IS Zoo.Bird THEN PRINT "   is a bird";
  IF *animals(i) IS Zoo.Penguin THEN PRINT ", a penguin";
  IF *animals(i) IS Zoo.Bird THEN PRINT
NEXT
PRINT "population"; Zoo.Animal.population(); " created"; Zoo.Animal.created
DIM sz AS Zoo.Size = Zoo.Size.Large
PRINT "sizes"; Zoo.Size.Small; Zoo.Size.Medium; sz; " diets"; Zoo.Herbivore; Zoo.Carnivore; Zoo.Omnivore
FOR i AS INTEGER = 3 TO 0 STEP -1
  DELETE animals(i)
NEXT
PRINT "population"; Zoo.Animal.population()

DIM AS Vec2 a = Vec2(3, 4), b = Vec2(-1, 2.5), c
PRINT "a="; a; " b="; b; " |a|="; a.length
c = a + b: PRINT "a+b="; c
c = a - b: PRINT "a-b="; c
c = -a: PRINT "-a="; c
c = a * 2: PRINT "a*2="; c
c = 0.5 * a: PRINT "0.5*a="; c
PRINT "a.b="; a * b
c = a / 4: PRINT "a/4="; c
c = Vec2(7.9, -7.9) \ 2: PRINT "\2="; c
c = Vec2(7, -7) MOD 3: PRINT "mod3="; c
c = a ^ 2: PRINT "a^2="; c
PRINT "eq"; a = Vec2(3, 4); a <> b; a < b; a > b; a <= a; b >= a
c = Vec2(12, 10) AND Vec2(10, 6): PRINT "and="; c
c = Vec2(12, 10) OR Vec2(1, 5): PRINT "or="; c
c = Vec2(12, 10) XOR Vec2(15, 15): PRINT "xor="; c
c = NOT Vec2(0, 5): PRINT "not="; c
c = Vec2(3, 5) SHL 2: PRINT "shl="; c
c = Vec2(-16, 40) SHR 3: PRINT "shr="; c
c = ABS(Vec2(-2.5, 1)): PRINT "abs="; c
PRINT a & "tail"
c = 7: PRINT "let="; c
c += a: c -= Vec2(1, 1): c *= 3: c /= 2: PRINT "selfops="; c
c.comp(1) = 99: PRINT "comp"; c.comp(0); c.comp(1)
FOR v AS Vec2 = Vec2(0, 0) TO Vec2(3, 5)
  PRINT v; " ";
NEXT
PRINT
DIM cc(2) AS Counted
PRINT *@cc(0); *@cc(1); *@cc(2)

TRACE(values, 1; 2; 3)
TRACE(sq, SQUARE(1 + 2))
PRINT STRINGIFY(hello world); " "; CONCAT3(12, 34, 56) + 1
DIM h AS Holder = (5, 9)
PRINT get_a(h); get_b(h)
