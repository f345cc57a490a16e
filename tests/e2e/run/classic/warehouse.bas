' Warehouse: namespaces, overloads, optional and BYREF array parameters,
' multi-dimensional REDIM PRESERVE, STATIC locals, CONTINUE/EXIT, UNIONs,
' bitfields, ENUMs, WITH, and a heap sort through a comparison callback.
NAMESPACE Store
  ENUM Category EXPLICIT
    tools = 1
    food
    toys = 10
    misc
  END ENUM

  TYPE Flags
    fragile : 1 AS UINTEGER
    cold : 1 AS UINTEGER
    shelf : 4 AS UINTEGER
    aisle : 6 AS UINTEGER
  END TYPE

  UNION Code
    raw AS ULONG
    TYPE
      lo AS USHORT
      hi AS USHORT
    END TYPE
  END UNION

  TYPE Item
    name AS STRING
    cat AS Category
    qty AS INTEGER
    price AS DOUBLE
    fl AS Flags
    code AS Code
  END TYPE

  DIM SHARED items() AS Item
  DIM SHARED count AS INTEGER

  FUNCTION nextSerial() AS INTEGER
    STATIC serial AS INTEGER = 1000
    serial += 7
    RETURN serial
  END FUNCTION

  SUB add OVERLOAD(BYREF nm AS STRING, BYVAL c AS Category, BYVAL q AS INTEGER = 1, BYVAL p AS DOUBLE = 0.99)
    count += 1
    IF count > UBOUND(items) THEN REDIM PRESERVE items(1 TO count * 2)
    WITH items(count)
      .name = nm
      .cat = c
      .qty = q
      .price = p
      .fl.shelf = count MOD 16
      .fl.aisle = (count * 5) MOD 64
      .fl.fragile = IIF(c = Category.toys, 1, 0)
      .fl.cold = IIF(c = Category.food, 1, 0)
      .code.hi = c
      .code.lo = nextSerial()
    END WITH
  END SUB

  SUB add OVERLOAD(BYREF nm AS STRING)
    add(nm, Category.misc)
  END SUB

  FUNCTION worth OVERLOAD(BYREF it AS Item) AS DOUBLE
    RETURN it.qty * it.price
  END FUNCTION

  FUNCTION worth OVERLOAD(BYVAL c AS Category) AS DOUBLE
    DIM s AS DOUBLE
    FOR i AS INTEGER = 1 TO count
      IF items(i).cat <> c THEN CONTINUE FOR
      s += worth(items(i))
    NEXT
    RETURN s
  END FUNCTION
END NAMESPACE

TYPE Cmp AS FUNCTION(BYREF a AS Store.Item, BYREF b AS Store.Item) AS INTEGER

FUNCTION byWorthDesc(BYREF a AS Store.Item, BYREF b AS Store.Item) AS INTEGER
  DIM d AS DOUBLE = Store.worth(b) - Store.worth(a)
  IF d <> 0 THEN RETURN SGN(d)
  RETURN IIF(a.name < b.name, -1, IIF(a.name > b.name, 1, 0))
END FUNCTION

FUNCTION byCode(BYREF a AS Store.Item, BYREF b AS Store.Item) AS INTEGER
  RETURN SGN(CLNGINT(a.code.raw) - CLNGINT(b.code.raw))
END FUNCTION

SUB siftDown(arr() AS Store.Item, BYVAL start AS INTEGER, BYVAL finish AS INTEGER, BYVAL lo AS INTEGER, BYVAL cmp AS Cmp)
  DIM root AS INTEGER = start
  DO
    DIM child AS INTEGER = 2 * (root - lo) + 1 + lo
    IF child > finish THEN EXIT DO
    IF child + 1 <= finish ANDALSO cmp(arr(child), arr(child + 1)) < 0 THEN child += 1
    IF cmp(arr(root), arr(child)) < 0 THEN
      SWAP arr(root), arr(child)
      root = child
    ELSE
      EXIT DO
    END IF
  LOOP
END SUB

SUB heapSort(arr() AS Store.Item, BYVAL lo AS INTEGER, BYVAL hi AS INTEGER, BYVAL cmp AS Cmp)
  FOR start AS INTEGER = lo + (hi - lo - 1) \ 2 TO lo STEP -1
    siftDown(arr(), start, hi, lo, cmp)
  NEXT
  FOR finish AS INTEGER = hi TO lo + 1 STEP -1
    SWAP arr(lo), arr(finish)
    siftDown(arr(), lo, finish - 1, lo, cmp)
  NEXT
END SUB

USING Store
REDIM items(1 TO 2)
add("hammer", Category.tools, 4, 12.5)
add("apples", Category.food, 120, 0.3)
add("robot", Category.toys, 2, 49.99)
add("saw", Category.tools, 3, 17.25)
add("twine")
add("cheese", Category.food, 10, 4.75)
add("kite", Category.toys, 5)
add("glue", Category.misc, 30, 1.2)
PRINT "count"; count; " capacity"; UBOUND(items)
PRINT USING "tools ###.## food ###.## toys ###.## misc ###.##"; worth(Category.tools); worth(Category.food); worth(Category.toys); worth(Category.misc)
heapSort(items(), 1, count, @byWorthDesc)
FOR i AS INTEGER = 1 TO count
  WITH items(i)
    PRINT USING "## \      \ ### ####.## "; i; .name; .qty; worth(items(i));
    PRINT .cat; .fl.fragile; .fl.cold; .fl.shelf; .fl.aisle; " "; HEX(.code.raw, 8); .code.hi; .code.lo
  END WITH
NEXT
heapSort(items(), 1, count, @byCode)
FOR i AS INTEGER = 1 TO count
  PRINT items(i).name; " ";
NEXT
PRINT
PRINT "sizeof Code"; SIZEOF(Code)
' 2-D grid of stock levels per aisle/shelf, grown with PRESERVE on the last dimension
REDIM grid(0 TO 3, 0 TO 1) AS INTEGER
FOR a AS INTEGER = 0 TO 3
  FOR s AS INTEGER = 0 TO 1
    grid(a, s) = a * 10 + s
  NEXT
NEXT
REDIM PRESERVE grid(0 TO 3, 0 TO 3)
FOR a AS INTEGER = 0 TO 3
  FOR s AS INTEGER = 0 TO 3
    PRINT grid(a, s);
  NEXT
  PRINT
NEXT
PRINT LBOUND(grid, 1); UBOUND(grid, 1); LBOUND(grid, 2); UBOUND(grid, 2); UBOUND(grid)
ERASE grid
PRINT UBOUND(grid, 1); UBOUND(items) - LBOUND(items) + 1
DIM nested AS INTEGER
FOR i AS INTEGER = 1 TO 5
  FOR j AS INTEGER = 1 TO 5
    IF j > i THEN CONTINUE FOR
    IF i * j > 12 THEN EXIT FOR, FOR
    nested += i * j
  NEXT
NEXT
PRINT "nested"; nested
