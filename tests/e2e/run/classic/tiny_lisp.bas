' A small Lisp: cons cells in a pool addressed by pointers, a reader,
' a printer, and an evaluator with closures and recursion.
ENUM Kind
  K_NIL
  K_NUM
  K_SYM
  K_CONS
  K_PRIM
  K_LAMBDA
END ENUM

TYPE Cell
  kind AS Kind
  UNION
    num AS LONGINT
    sym AS ZSTRING PTR
    TYPE
      car AS Cell PTR
      cdr AS Cell PTR
    END TYPE
    prim AS INTEGER
  END UNION
END TYPE

CONST POOLSIZE = 200000
DIM SHARED pool(0 TO POOLSIZE - 1) AS Cell
DIM SHARED used AS INTEGER
DIM SHARED nilCell AS Cell PTR
DIM SHARED symbols(0 TO 99) AS STRING
DIM SHARED nsym AS INTEGER
DIM SHARED globalEnv AS Cell PTR

FUNCTION alloc(BYVAL k AS Kind) AS Cell PTR
  IF used >= POOLSIZE THEN
    PRINT "out of cells": END 1
  END IF
  DIM c AS Cell PTR = @pool(0) + used
  used += 1
  c->kind = k
  RETURN c
END FUNCTION

FUNCTION cons(BYVAL a AS Cell PTR, BYVAL d AS Cell PTR) AS Cell PTR
  DIM c AS Cell PTR = alloc(K_CONS)
  c->car = a: c->cdr = d
  RETURN c
END FUNCTION

FUNCTION mknum(BYVAL n AS LONGINT) AS Cell PTR
  DIM c AS Cell PTR = alloc(K_NUM)
  c->num = n
  RETURN c
END FUNCTION

FUNCTION intern(BYREF s AS STRING) AS Cell PTR
  ' symbols are unique cells: the same name gives the same pointer
  STATIC cells(0 TO 99) AS Cell PTR
  FOR i AS INTEGER = 0 TO nsym - 1
    IF symbols(i) = s THEN RETURN cells(i)
  NEXT
  symbols(nsym) = s
  cells(nsym) = alloc(K_SYM)
  cells(nsym)->sym = STRPTR(symbols(nsym))
  nsym += 1
  RETURN cells(nsym - 1)
END FUNCTION

' ---- reader ----
DIM SHARED src AS STRING, rpos AS INTEGER

SUB skipBlanks()
  WHILE rpos <= LEN(src) ANDALSO INSTR(" " & CHR(9, 10), MID(src, rpos, 1)) > 0
    rpos += 1
  WEND
END SUB

FUNCTION readForm() AS Cell PTR
  skipBlanks()
  DIM ch AS STRING = MID(src, rpos, 1)
  IF ch = "(" THEN
    rpos += 1
    DIM head AS Cell PTR = nilCell, tail AS Cell PTR = nilCell
    DO
      skipBlanks()
      IF MID(src, rpos, 1) = ")" THEN rpos += 1: EXIT DO
      IF rpos > LEN(src) THEN EXIT DO
      DIM item AS Cell PTR = cons(readForm(), nilCell)
      IF head = nilCell THEN head = item ELSE tail->cdr = item
      tail = item
    LOOP
    RETURN head
  ELSEIF ch = "'" THEN
    rpos += 1
    RETURN cons(intern("quote"), cons(readForm(), nilCell))
  END IF
  DIM start AS INTEGER = rpos
  WHILE rpos <= LEN(src) ANDALSO INSTR(" ()" & CHR(9, 10), MID(src, rpos, 1)) = 0
    rpos += 1
  WEND
  DIM tok AS STRING = MID(src, start, rpos - start)
  IF tok = "" THEN RETURN nilCell
  IF (tok[0] >= ASC("0") ANDALSO tok[0] <= ASC("9")) ORELSE (LEN(tok) > 1 ANDALSO tok[0] = ASC("-")) THEN
    RETURN mknum(VALLNG(tok))
  END IF
  RETURN intern(tok)
END FUNCTION

' ---- printer ----
FUNCTION show(BYVAL c AS Cell PTR) AS STRING
  SELECT CASE c->kind
  CASE K_NIL: RETURN "()"
  CASE K_NUM: RETURN STR(c->num)
  CASE K_SYM: RETURN *c->sym
  CASE K_PRIM: RETURN "#<prim " & c->prim & ">"
  CASE K_LAMBDA: RETURN "#<lambda>"
  END SELECT
  DIM s AS STRING = "("
  DO
    s &= show(c->car)
    c = c->cdr
    IF c->kind <> K_CONS THEN
      IF c <> nilCell THEN s &= " . " & show(c)
      EXIT DO
    END IF
    s &= " "
  LOOP
  RETURN s & ")"
END FUNCTION

' ---- environment: a list of (symbol . value) pairs ----
FUNCTION lookup(BYVAL sym AS Cell PTR, BYVAL env AS Cell PTR) AS Cell PTR
  WHILE env <> nilCell
    IF env->car->car = sym THEN RETURN env->car
    env = env->cdr
  WEND
  RETURN 0
END FUNCTION

SUB define(BYVAL sym AS Cell PTR, BYVAL v AS Cell PTR)
  DIM b AS Cell PTR = lookup(sym, globalEnv)
  IF b THEN b->cdr = v ELSE globalEnv = cons(cons(sym, v), globalEnv)
END SUB

DECLARE FUNCTION eval(BYVAL e AS Cell PTR, BYVAL env AS Cell PTR) AS Cell PTR

FUNCTION truth(BYVAL b AS BOOLEAN) AS Cell PTR
  IF b THEN RETURN intern("t")
  RETURN nilCell
END FUNCTION

FUNCTION applyPrim(BYVAL p AS INTEGER, BYVAL args AS Cell PTR) AS Cell PTR
  DIM a AS Cell PTR = args->car
  DIM b AS Cell PTR = IIF(args->cdr <> nilCell, args->cdr->car, nilCell)
  SELECT CASE p
  CASE 0: RETURN mknum(a->num + b->num)
  CASE 1: RETURN mknum(a->num - b->num)
  CASE 2: RETURN mknum(a->num * b->num)
  CASE 3: RETURN truth(a->num < b->num)
  CASE 4: RETURN truth(a = b ORELSE (a->kind = K_NUM ANDALSO b->kind = K_NUM ANDALSO a->num = b->num))
  CASE 5: RETURN cons(a, b)
  CASE 6: RETURN a->car
  CASE 7: RETURN a->cdr
  CASE 8: RETURN truth(a = nilCell)
  CASE 9: RETURN mknum(a->num MOD b->num)
  END SELECT
  RETURN nilCell
END FUNCTION

FUNCTION evalList(BYVAL l AS Cell PTR, BYVAL env AS Cell PTR) AS Cell PTR
  IF l = nilCell THEN RETURN nilCell
  DIM head AS Cell PTR = eval(l->car, env)
  RETURN cons(head, evalList(l->cdr, env))
END FUNCTION

DIM SHARED depth AS INTEGER, maxDepth AS INTEGER

FUNCTION eval(BYVAL e AS Cell PTR, BYVAL env AS Cell PTR) AS Cell PTR
  depth += 1
  IF depth > maxDepth THEN maxDepth = depth
  DIM result AS Cell PTR
  SELECT CASE e->kind
  CASE K_NUM, K_NIL, K_PRIM, K_LAMBDA
    result = e
  CASE K_SYM
    DIM b AS Cell PTR = lookup(e, env)
    IF b = 0 THEN b = lookup(e, globalEnv)
    IF b = 0 THEN
      PRINT "unbound "; *e->sym
      result = nilCell
    ELSE
      result = b->cdr
    END IF
  CASE K_CONS
    DIM op AS Cell PTR = e->car
    IF op = intern("quote") THEN
      result = e->cdr->car
    ELSEIF op = intern("if") THEN
      IF eval(e->cdr->car, env) <> nilCell THEN
        result = eval(e->cdr->cdr->car, env)
      ELSE
        result = eval(e->cdr->cdr->cdr->car, env)
      END IF
    ELSEIF op = intern("define") THEN
      define(e->cdr->car, eval(e->cdr->cdr->car, env))
      result = e->cdr->car
    ELSEIF op = intern("lambda") THEN
      ' a closure: (params body . env)
      DIM lam AS Cell PTR = alloc(K_LAMBDA)
      lam->car = e->cdr
      lam->cdr = env
      result = lam
    ELSE
      DIM f AS Cell PTR = eval(op, env)
      DIM args AS Cell PTR = evalList(e->cdr, env)
      IF f->kind = K_PRIM THEN
        result = applyPrim(f->prim, args)
      ELSEIF f->kind = K_LAMBDA THEN
        DIM params AS Cell PTR = f->car->car
        DIM newEnv AS Cell PTR = f->cdr
        WHILE params <> nilCell
          newEnv = cons(cons(params->car, args->car), newEnv)
          params = params->cdr: args = args->cdr
        WEND
        result = eval(f->car->cdr->car, newEnv)
      ELSE
        PRINT "not a function: "; show(f)
        result = nilCell
      END IF
    END IF
  END SELECT
  depth -= 1
  RETURN result
END FUNCTION

nilCell = alloc(K_NIL)
globalEnv = nilCell
DIM primNames(0 TO 9) AS STRING = {"+", "-", "*", "<", "=", "cons", "car", "cdr", "null?", "mod"}
FOR i AS INTEGER = 0 TO 9
  DIM p AS Cell PTR = alloc(K_PRIM)
  p->prim = i
  define(intern(primNames(i)), p)
NEXT

DIM program(...) AS STRING = { _
  "(define fact (lambda (n) (if (< n 2) 1 (* n (fact (- n 1))))))", _
  "(fact 20)", _
  "(define fib (lambda (n) (if (< n 2) n (+ (fib (- n 1)) (fib (- n 2))))))", _
  "(fib 12)", _
  "(define map (lambda (f l) (if (null? l) '() (cons (f (car l)) (map f (cdr l))))))", _
  "(map (lambda (x) (* x x)) '(1 2 3 4 5))", _
  "(define make-adder (lambda (n) (lambda (x) (+ x n))))", _
  "(define add5 (make-adder 5))", _
  "(add5 37)", _
  "(define count (lambda (n acc) (if (= n 0) acc (count (- n 1) (+ acc 1)))))", _
  "(count 300 0)", _
  "(define gcd (lambda (a b) (if (= b 0) a (gcd b (mod a b)))))", _
  "(gcd 1071 462)", _
  "'(a (b . c) ())", _
  "(cons 1 2)", _
  "(undefined-thing 1)", _
  "(car '((x y) z))", _
  "(= 'a 'a)", _
  "(fact -3)" }

FOR i AS INTEGER = LBOUND(program) TO UBOUND(program)
  src = program(i): rpos = 1
  DIM form AS Cell PTR = readForm()
  PRINT src; " => "; show(eval(form, globalEnv))
NEXT
PRINT "cells used"; used; " symbols"; nsym; " max depth"; maxDepth
