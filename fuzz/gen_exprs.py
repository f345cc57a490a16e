#!/usr/bin/env python3
"""Differential testing of zqc's back ends with generated programs.

Generates random, well-defined Zorquil programs (every numeric type, deep mixed
expressions, conversions, control flow, small procedures with BYVAL/BYREF
parameters, STRING functions and SUBs that change a BYREF string, SELECT CASE
on strings, arrays of records, loops left by EXIT and CONTINUE; DO and WHILE
loops of every form, SELECT CASE with ranges, IS and lists and its jump-table
form, dynamic arrays with REDIM [PRESERVE], two-dimensional arrays, pointers to
scalars and into arrays, fixed-length strings, more string functions, IIF,
STATIC locals, recursion of bounded depth, records returned by FUNCTIONs and
changed BYREF, WITH blocks and methods), compiles each under several back ends
(and with --wine the Windows ones under Wine), runs them and compares their
output with the C back end's for the same target. Programs whose outputs
differ (or that crash a compile) are reduced by deleting lines while the
difference stays, and kept in a temporary directory that the run reports.

Well-definedness comes from value ranges tracked while generating: every
expression knows an interval that holds its value, and operations whose
result could overflow, divide by zero, shift out of range or lose float
precision get their operands narrowed (MOD) or their divisors guarded first.
Floats are kept exactly representable in SINGLE (at most 24 significant bits),
so x87, SSE and C agree to the last bit.

  fuzz/gen_exprs.py --seed 1 --count 200 [--zqc build-ci/zqc] [--jobs 6]
  fuzz/gen_exprs.py --seed 7 --print      # just print the program of one seed
  fuzz/gen_exprs.py --seed 1 --count 20 --wine   # also win64 and win32 (slow)
"""

import argparse
import math
import os
import random
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

# name: (kind, unsigned, stored lo, stored hi, conversion function)
# kind: 'i' at most 32 bits, 'l' 64-bit, 'f' floating point, 'b' boolean.
# Wide integers keep their values well inside their type so that the
# implicit conversions between them preserve values; the narrow ones wrap.
L32 = 1 << 20
L64 = 1 << 40
TYPES = {
    "BYTE": ("i", False, -128, 127, "CBYTE"),
    "UBYTE": ("i", False, 0, 255, "CUBYTE"),
    "SHORT": ("i", False, -32768, 32767, "CSHORT"),
    "USHORT": ("i", False, 0, 65535, "CUSHORT"),
    "INTEGER": ("i", False, -L32, L32, "CINT"),
    "UINTEGER": ("i", True, 0, L32, "CUINT"),
    "LONG": ("i", False, -L32, L32, "CLNG"),
    "ULONG": ("i", True, 0, L32, "CULNG"),
    "LONGINT": ("l", False, -L64, L64, "CLNGINT"),
    "ULONGINT": ("l", True, 0, L64, "CULNGINT"),
    "SINGLE": ("f", False, -L32, L32, "CSNG"),
    "DOUBLE": ("f", False, -L32, L32, "CDBL"),
    "BOOLEAN": ("b", False, 0, 0, None),
}
NARROW = {"BYTE", "UBYTE", "SHORT", "USHORT"}
NUMERIC = [t for t in TYPES if t != "BOOLEAN"]
FLOAT_BITS = 24          # exact in SINGLE
VAR_FB = 2               # float variables hold multiples of 1/4
LIMIT = {"i": (1 << 31) - 1, "l": (1 << 62)}


class E:
    """An expression: text, value interval, kind, unsigned flag, fraction bits."""

    def __init__(self, text, lo, hi, kind, uns=False, fb=0):
        self.text, self.lo, self.hi, self.kind, self.uns, self.fb = text, lo, hi, kind, uns, fb

    def mag(self):
        return math.ceil(max(abs(self.lo), abs(self.hi)))


def exact_float(e):
    return e.mag() * (1 << e.fb) <= (1 << FLOAT_BITS)


def fits(e, kind):
    if kind == "f":
        return exact_float(e)
    return e.mag() <= LIMIT[kind]


def k_kind(k):
    return "i"


def join_kind(a, b):
    if "f" in (a.kind, b.kind):
        return "f"
    if "l" in (a.kind, b.kind):
        return "l"
    return "i"


def writes_globals(scope):
    """Functions only write their locals: their scope holds no shared names."""
    return any(n.startswith(("g", "r")) for n, _ in scope)


class Gen:
    def __init__(self, seed):
        self.r = random.Random(seed)
        self.lines = []
        self.ind = 0
        self.nvar = 0
        self.funcs = []      # (name, [(mode, type)], return type)
        self.subs = []
        self.loopvars = 0
        self.strs = []       # string variables
        self.arrays = []     # (name, element type, length: a power of two)
        self.strfuncs = []   # STRING functions of (string, count)
        self.strsubs = []    # SUBs that change a BYREF string
        self.elems = []      # (format with one {} per dimension, element type, [lengths])
        self.fixstrs = []    # (fixed-length string, most characters it holds)
        self.recfuncs = []   # recursive FUNCTIONs of a depth and a value
        self.recsubs = []    # recursive SUBs of a depth and a BYREF accumulator
        self.rtypes = []     # (type name, [(field, type)], methods?, shared variables)
        self.recprocs = []   # (FUNCTION making a record, SUB changing one BYREF, type index)
        self.dyns = []       # (dynamic array, element type, fewest elements)
        self.matrices = []   # (two-dimensional array, [(lower bound, length)])
        self.aims = []       # the main code's first statements: where the pointers point

    # ---- output
    def emit(self, s):
        self.lines.append("  " * self.ind + s)

    # ---- leaves
    def const(self):
        r = self.r
        c = r.random()
        if c < 0.5:
            v = r.randint(-20, 20)
        elif c < 0.8:
            v = r.randint(-1000, 1000)
        elif c < 0.9:
            v = r.choice([127, 128, 255, 256, 32767, 65535, 65536, 100000, 1 << 20])
        else:
            v = r.choice([0.5, 2.5, -1.5, 0.25, 3.75, -0.5, 1.5])
            return E(f"({v})" if v < 0 else str(v), v, v, "f", fb=2)
        return E(f"({v})" if v < 0 else str(v), v, v, "i")

    def var_expr(self, scope):
        names = [n for n, t in scope if t != "BOOLEAN"]
        if not names:
            return self.const()
        n = self.r.choice(names)
        t = dict(scope)[n]
        k, uns, lo, hi, _ = TYPES[t]
        return E(n, lo, hi, k, uns, VAR_FB if k == "f" else 0)

    # ---- narrowing
    def shrink(self, e, k=None):
        k = k or self.r.choice([7, 10, 100, 1000, 1000])
        kind = "l" if e.kind == "l" else "i"
        lo = 0 if e.lo >= 0 else -(k - 1)
        return E(f"(({e.text}) MOD {k})", lo, k - 1, kind, e.uns)

    def nonneg(self, e):
        if e.lo >= 0:
            return e
        return E(f"ABS({e.text})", 0, e.mag(), e.kind, e.uns, e.fb)

    def small(self, e, k=1000):
        """e itself if it is already small, else e MOD k (an integer)."""
        if e.mag() < k and (e.kind != "f" or e.fb == 0):
            return e
        return self.shrink(e, k)

    # ---- expressions
    def expr(self, scope, depth):
        r = self.r
        if depth <= 0 or r.random() < 0.12:
            return self.const() if r.random() < 0.3 else self.var_expr(scope)
        if r.random() < 0.08:
            return self.extra_expr(scope, depth)
        c = r.random()
        if c < 0.40:
            return self.arith(scope, depth)
        if c < 0.52:
            return self.divmod(scope, depth)
        if c < 0.62:
            return self.bitop(scope, depth)
        if c < 0.68:
            return self.shift(scope, depth)
        if c < 0.74:
            return self.compare(scope, depth)
        if c < 0.85:
            return self.unary(scope, depth)
        if c < 0.93:
            return self.conv(scope, depth)
        if c < 0.98 and self.funcs:
            return self.call(scope, depth)
        c = r.random()
        if c < 0.3:
            return self.wrapping(scope, depth)
        if c < 0.55 and self.strs:
            return self.str_number(scope, depth)
        if c < 0.75 and self.arrays:
            return self.array_read(scope, depth)
        return self.chain(scope, depth)

    # ---- wrapping unsigned arithmetic, strings, arrays
    def wrapping(self, scope, depth):
        """Unsigned arithmetic that wraps (64-bit, and 32-bit where ULONG is
        not widened), brought back into range by MOD."""
        r = self.r
        a, b, c = (self.nonneg(self.small(self.expr(scope, depth - 1), 1 << 20)) for _ in range(3))
        k = r.choice([7, 1000, 65536, 1 << 31])
        if r.random() < 0.6:
            big = r.choice(["6364136223846793005ULL", "1442695040888963407ULL", "18446744073709551557ULL",
                            "9223372036854775808ULL", "4294967296ULL"])
            op = r.choice(["*", "-", "+"])
            t = f"(((CULNGINT({a.text}) {op} {big}) - CULNGINT({b.text}) * CULNGINT({c.text})) MOD {k})"
            return E(t, 0, k - 1, "l", True)
        # Where INTEGER is 64-bit the product is widened and signed: the
        # offset keeps it above c, so MOD stays non-negative there too.
        t = f"(((CULNG({a.text}) * CULNG({b.text})) * 2047 + 1048576 - CULNG({c.text})) MOD {k})"
        return E(t, 0, k - 1, "l", True)

    def str_expr(self, scope, depth):
        """A string expression and the most characters it can hold."""
        r = self.r
        c = r.random()
        if depth > 0 and r.random() < 0.15:
            return self.str_expr2(scope, depth)
        if depth <= 0 or c < 0.2:
            n = r.randint(0, 6)
            return '"' + "".join(r.choice("abcAB z09") for _ in range(n)) + '"', n
        if c < 0.4 and self.strs:
            return r.choice(self.strs), 40
        if c < 0.45 and self.strfuncs:
            a, la = self.str_expr(scope, depth - 1)
            n = self.nonneg(self.small(self.expr(scope, depth - 2), 10))
            if n.kind == "f":
                n = self.convert(n, "LONG")
            return f"{r.choice(self.strfuncs)}({a}, {n.text})", 40
        if c < 0.5:
            e = self.small(self.expr(scope, depth - 1), 100000)
            if e.kind == "f":
                e = self.convert(e, "LONG")
            return f"STR({e.text})", 12
        if c < 0.62:
            a, la = self.str_expr(scope, depth - 1)
            b, lb = self.str_expr(scope, depth - 1)
            if la + lb > 40:
                return f"LEFT({a} + {b}, 40)", 40
            return f"({a} + {b})", la + lb
        a, la = self.str_expr(scope, depth - 1)
        n = self.nonneg(self.small(self.expr(scope, depth - 2), 10))
        if n.kind == "f":
            n = self.convert(n, "LONG")
        fn = r.choice(["LEFT", "RIGHT", "MID", "UCASE", "LCASE", "CHR", "STRING", "TRIM", "LTRIM"])
        if fn in ("LEFT", "RIGHT"):
            return f"{fn}({a}, {n.text})", la
        if fn == "MID":
            return f"MID({a}, {n.text} + 1, {r.randint(0, 5)})", la
        if fn in ("UCASE", "LCASE", "TRIM", "LTRIM"):
            return f"{fn}({a})", la
        if fn == "CHR":
            return f"CHR(65 + (({n.text}) AND 15))", 1
        return f'STRING({n.text}, "{r.choice("xy-")}")', 10

    def str_number(self, scope, depth):
        r = self.r
        a, la = self.str_expr(scope, depth - 1)
        c = r.random()
        if c < 0.35:
            return E(f"LEN({a})", 0, la, "i")
        if c < 0.55:
            b, _ = self.str_expr(scope, depth - 2)
            return E(f"INSTR({a}, {b})", 0, max(la, 1), "i")
        if c < 0.7:
            return E(f"ASC({a})", 0, 255, "i", True)
        if c < 0.85:
            b, _ = self.str_expr(scope, depth - 2)
            return E(f"({a} {r.choice(['=', '<>', '<', '>='])} {b})", -1, 0, "i")
        e = self.small(self.expr(scope, depth - 1), 100000)
        if e.kind == "f":
            e = self.convert(e, "LONG")
        return E(f"VAL(STR({e.text}))", e.lo, e.hi, "f")

    def index(self, scope, depth, n):
        i = self.expr(scope, depth - 1)
        if i.kind == "f":
            i = self.convert(self.small(i, 1000), "LONG")
        return f"(({i.text}) AND {n - 1})"

    def array_read(self, scope, depth):
        name, t, n = self.r.choice(self.arrays)
        k, uns, lo, hi, _ = TYPES[t]
        return E(f"{name}({self.index(scope, depth, n)})", lo, hi, k, uns, VAR_FB if k == "f" else 0)

    def arith(self, scope, depth, a=None):
        r = self.r
        a = a or self.expr(scope, depth - 1)
        b = self.expr(scope, depth - 1)
        op = r.choice("+-*")
        uns = a.uns or b.uns
        for attempt in range(3):
            if attempt == 1:
                a, b = self.small(a, 3000), self.small(b, 3000)
            elif attempt == 2:
                a, b = self.small(a, 100), self.small(b, 100)
                uns = a.uns or b.uns
            kind = join_kind(a, b)
            if op == "+":
                lo, hi = a.lo + b.lo, a.hi + b.hi
            elif op == "-":
                lo, hi = a.lo - b.hi, a.hi - b.lo
                if uns and lo < 0:
                    op, lo, hi = "+", a.lo + b.lo, a.hi + b.hi
            else:
                ps = [a.lo * b.lo, a.lo * b.hi, a.hi * b.lo, a.hi * b.hi]
                lo, hi = min(ps), max(ps)
            if uns and lo < 0:
                # a negative signed operand would wrap the unsigned result
                a, b = self.nonneg(a), self.nonneg(b)
                continue
            fb = (a.fb + b.fb) if op == "*" else max(a.fb, b.fb)
            e = E(f"({a.text} {op} {b.text})", lo, hi, kind, uns, fb if kind == "f" else 0)
            # Float operations need their integer operands exact as well.
            if kind == "f" and not (exact_float(a) and exact_float(b)):
                continue
            if fits(e, kind):
                return e
        return self.small(a, 100)

    def divmod(self, scope, depth):
        r = self.r
        a = self.expr(scope, depth - 1)
        if a.kind == "f" and not exact_float(a):
            a = self.shrink(a)
        c = r.random()
        if c < 0.3:
            # float division by a power of two stays exact
            k = r.choice([2, 4, 8])
            a = a if a.fb + 3 + a.mag().bit_length() <= FLOAT_BITS else self.shrink(a)
            if r.random() < 0.3:
                a = E(f"CSNG({a.text})", a.lo, a.hi, "f", False, a.fb)
            lo, hi = sorted([a.lo / k, a.hi / k])
            return E(f"({a.text} / {k})", lo, hi, "f", False, a.fb + k.bit_length() - 1)
        op = r.choice(["\\", "MOD"])
        if c < 0.6:
            if a.uns:
                d = r.choice([1, 3, 7, 10, 16, 255, 1000])
            else:
                d = r.choice([1, -1, 2, -2, 3, -3, 7, 10, -10, 16, 255, 1000])
            dt = f"({d})" if d < 0 else str(d)
            dmax = abs(d)
        else:
            b = self.expr(scope, depth - 1)
            if b.kind == "f" and not exact_float(b):
                b = self.shrink(b)
            m = r.choice([1, 7, 15, 255])
            dt = f"((({b.text}) AND {m}) + 1)"
            dmax = m + 1
            if b.uns:
                a = E(a.text, a.lo, a.hi, a.kind, True, a.fb)
        kind = "l" if a.kind == "l" else "i"
        if a.uns and a.lo < 0:
            a = E(f"ABS({a.text})", 0, a.mag(), a.kind, a.uns, a.fb)
        m = a.mag() + 1
        if op == "\\":
            lo, hi = (0 if a.lo >= 0 else -m), m
        else:
            lo, hi = (0 if a.lo >= 0 else -(dmax - 1)), dmax - 1
        return E(f"({a.text} {op} {dt})", lo, hi, kind, a.uns)

    def bitop(self, scope, depth):
        r = self.r
        a, b = self.expr(scope, depth - 1), self.expr(scope, depth - 1)
        if a.kind == "f" and not exact_float(a):
            a = self.shrink(a)
        if b.kind == "f" and not exact_float(b):
            b = self.shrink(b)
        op = r.choice(["AND", "OR", "XOR"])
        uns = a.uns or b.uns
        if uns:
            # a negative float converted to an unsigned type is out of range
            a = self.nonneg(a) if a.kind == "f" else a
            b = self.nonneg(b) if b.kind == "f" else b
        if uns and (a.lo < 0 or b.lo < 0):
            op = "AND"
            if a.lo < 0 and b.lo < 0:
                a = E(f"ABS({a.text})", 0, a.mag(), a.kind, a.uns, a.fb)
        kind = "l" if "l" in (a.kind, b.kind) else "i"
        m = max(a.mag(), b.mag()) + 1
        bound = 1 << m.bit_length()
        lo = 0 if (a.lo >= 0 and b.lo >= 0) or (op == "AND" and (a.lo >= 0 or b.lo >= 0)) else -bound
        return E(f"({a.text} {op} {b.text})", lo, bound, kind, uns)

    def shift(self, scope, depth):
        r = self.r
        a = self.expr(scope, depth - 1)
        if a.kind == "f" and not exact_float(a):
            a = self.shrink(a)
        if a.kind == "f":
            # the operand becomes an integer (rounded)
            a = E(a.text, math.floor(a.lo) - 1, math.ceil(a.hi) + 1, "i", a.uns)
        elif isinstance(a.lo, float) or isinstance(a.hi, float):
            # an integer whose bounds came through a float: whole bounds for the shifts
            a = E(a.text, math.floor(a.lo), math.ceil(a.hi), a.kind, a.uns)
        kind = "l" if a.kind == "l" else "i"
        width = 63 if kind == "l" else 31
        if r.random() < 0.5:
            m = a.mag() + 1
            room = max(0, LIMIT[kind].bit_length() - 1 - m.bit_length())
            if r.random() < 0.5 or room == 0:
                n = r.randint(0, width)
                return E(f"({a.text} SHR {n})", min(a.lo, 0), max(a.hi, 0), kind, a.uns)
            n = r.randint(0, min(room, width))
            return E(f"({a.text} SHL {n})", a.lo << n if a.lo < 0 else 0, a.hi << n if a.hi > 0 else 0,
                     kind, a.uns)
        b = self.expr(scope, depth - 1)
        if b.kind == "f" and not exact_float(b):
            b = self.shrink(b)
        mask = r.choice([3, 7, 15, 31] + ([63] if kind == "l" else []))
        cnt = f"(({b.text}) AND {mask})"
        if b.uns:
            # an unsigned count makes the result unsigned
            a = self.nonneg(a)
            a = E(a.text, a.lo, a.hi, a.kind, True, a.fb)
        if r.random() < 0.5:
            return E(f"({a.text} SHR {cnt})", min(a.lo, 0), max(a.hi, 0), kind, a.uns)
        # a left shift by up to mask places must stay inside the type
        mask = min(mask, LIMIT[kind].bit_length() - 4)
        mask = (1 << mask.bit_length()) - 1 if mask & (mask + 1) else mask
        while mask > LIMIT[kind].bit_length() - 4:
            mask >>= 1
        cnt = f"(({b.text}) AND {mask})"
        a = self.small(a, 1 << max(1, LIMIT[kind].bit_length() - 2 - mask))
        lo = a.lo << mask if a.lo < 0 else 0
        hi = a.hi << mask if a.hi > 0 else 0
        return E(f"({a.text} SHL {cnt})", lo, hi, kind, a.uns)

    def compare(self, scope, depth):
        a, b = self.expr(scope, depth - 1), self.expr(scope, depth - 1)
        if a.kind == "f" and not exact_float(a):
            a = self.shrink(a)
        if b.kind == "f" and not exact_float(b):
            b = self.shrink(b)
        if join_kind(a, b) == "f" and not (exact_float(a) and exact_float(b)):
            a, b = self.small(a), self.small(b)
        op = self.r.choice(["=", "<>", "<", ">", "<=", ">="])
        return E(f"({a.text} {op} {b.text})", -1, 0, "i")

    def unary(self, scope, depth):
        r = self.r
        a = self.expr(scope, depth - 1)
        if a.kind == "f" and not exact_float(a):
            a = self.shrink(a)
        c = r.random()
        if c < 0.2 and not a.uns:
            return E(f"(-{a.text})", -a.hi, -a.lo, a.kind, False, a.fb)
        if c < 0.35 and not a.uns and a.kind != "f":
            return E(f"(NOT {a.text})", -a.hi - 1, -a.lo - 1, a.kind, False)
        if c < 0.55:
            return E(f"ABS({a.text})", 0 if a.lo >= 0 or a.hi >= 0 else -a.hi, a.mag(),
                     a.kind, a.uns, a.fb)
        if c < 0.7:
            # SGN of a float is an integer where it becomes a runtime call and a
            # float where it is done inline: a float, which every use keeps defined.
            return E(f"SGN({a.text})", -1, 1, a.kind, False)
        fn = r.choice(["INT", "FIX", "FRAC"]) if a.kind == "f" else r.choice(["INT", "FIX"])
        if fn == "FRAC":
            return E(f"FRAC({a.text})", -1, 1, "f", False, a.fb)
        if fn == "INT":
            return E(f"INT({a.text})", a.lo - 1, a.hi, a.kind, a.uns, 0)
        return E(f"FIX({a.text})", a.lo, a.hi, a.kind, a.uns, 0)

    def conv(self, scope, depth):
        a = self.expr(scope, depth - 1)
        t = self.r.choice(NUMERIC)
        return self.convert(a, t)

    def convert(self, a, t):
        k, uns, lo, hi, fn = TYPES[t]
        if a.kind == "f" and not exact_float(a):
            a = self.shrink(a)
        if k == "f":
            if not exact_float(a):
                a = self.small(a)
            return E(f"{fn}({a.text})", a.lo, a.hi, "f", False, a.fb)
        tlo, thi = (-(1 << 31), (1 << 31) - 1) if k == "i" else (-(1 << 62), 1 << 62)
        if t in NARROW:
            tlo, thi = lo, hi
        elif uns:
            tlo = 0
        if uns and a.kind == "f" and a.mag() <= L32 and self.r.random() < 0.4:
            # a negative value wraps like the signed conversion
            k = self.r.choice([7, 1000, 65536])
            return E(f"({fn}({a.text}) MOD {k})", 0, k - 1, k_kind(k), True)
        if a.kind == "f" and (a.lo < tlo or a.hi > thi):
            a = self.shrink(a, 100 if t not in ("BYTE", "UBYTE") else 7)
        if a.lo < tlo and t not in NARROW:
            a = E(f"ABS({a.text})", 0, a.mag(), a.kind, a.uns, a.fb)
        if a.hi > thi and t not in NARROW:
            a = self.shrink(a)
        if a.lo >= tlo and a.hi <= thi:
            rlo, rhi = (math.floor(a.lo) - 1, math.ceil(a.hi) + 1) if a.kind == "f" else (a.lo, a.hi)
            rlo, rhi = max(rlo, tlo), min(rhi, thi)
        else:
            rlo, rhi = lo, hi
        return E(f"{fn}({a.text})", rlo, rhi, k, uns)

    def chain(self, scope, depth):
        """A right-nested chain that keeps every left operand live."""
        r = self.r
        n = r.randint(6, 14)
        leaves = [self.small(self.expr(scope, 1), 50) for _ in range(n)]
        e = leaves[-1]
        for a in reversed(leaves[:-1]):
            op = r.choice("+-*") if e.mag() * a.mag() < 5000 else r.choice("+-")
            if a.uns or e.uns:
                a, e = self.nonneg(a), self.nonneg(e)
                if op == "-" and a.lo - e.hi < 0:
                    op = "+"
            t = E(f"({a.text} {op} {e.text})", 0, 0, join_kind(a, e), a.uns or e.uns,
                  max(a.fb, e.fb))
            if op == "+":
                t.lo, t.hi = a.lo + e.lo, a.hi + e.hi
            elif op == "-":
                t.lo, t.hi = a.lo - e.hi, a.hi - e.lo
            else:
                ps = [a.lo * e.lo, a.lo * e.hi, a.hi * e.lo, a.hi * e.hi]
                t.lo, t.hi, t.fb = min(ps), max(ps), a.fb + e.fb
            e = t if fits(t, t.kind) else self.small(t, 50)
        return e

    def call(self, scope, depth):
        name, params, rt = self.r.choice(self.funcs)
        args = []
        for mode, t in params:
            if mode == "BYREF":
                cand = [n for n, tt in scope if tt == t]
                if cand:
                    args.append(self.r.choice(cand))
                    continue
                # an expression of the parameter's own type goes through a temporary
                args.append(self.convert(self.fit(self.expr(scope, depth - 2), t), t).text)
                continue
            args.append(self.fit(self.expr(scope, depth - 2), t).text)
        k, uns, lo, hi, _ = TYPES[rt]
        return E(f"{name}({', '.join(args)})", lo, hi, k, uns, VAR_FB if k == "f" else 0)

    def cond(self, scope, depth):
        r = self.r
        bools = [n for n, t in scope if t == "BOOLEAN"]
        c = r.random()
        if c < 0.2 and bools:
            return r.choice(bools) if r.random() < 0.6 else f"NOT {r.choice(bools)}"
        if c < 0.4:
            a, b = self.compare(scope, depth), self.compare(scope, depth)
            return f"{a.text} {r.choice(['ANDALSO', 'ORELSE', 'AND', 'OR'])} {b.text}"
        if c < 0.5:
            return self.small(self.expr(scope, depth), 1000).text
        return self.compare(scope, depth).text

    # ---- shapes of the second round: each draws only what it keeps defined
    def extra_expr(self, scope, depth):
        """IIF, string numbers, and of what the program declared: the other
        arrays' elements and bounds, recursive and record calls, methods."""
        r = self.r
        kinds = ["iif", "strnum"]
        kinds += ["elem"] * bool(self.elems) + ["rec"] * bool(self.recfuncs)
        kinds += ["bound"] * bool(self.dyns)
        kinds += ["method"] * any(m for _, _, m, _ in self.rtypes)
        kinds += ["recproc"] * bool(self.recprocs)
        k = r.choice(kinds)
        if k == "iif":
            return self.iif(scope, depth)
        if k == "strnum":
            return self.str_number2(scope, depth)
        if k == "elem":
            return self.elem_read(scope, depth)
        if k == "rec":
            name, t, rt = r.choice(self.recfuncs)
            a = self.fit(self.expr(scope, depth - 2), t)
            kk, uns, lo, hi, _ = TYPES[rt]
            return E(f"{name}({self.index(scope, depth - 1, 8)}, {a.text})", lo, hi, kk, uns,
                     VAR_FB if kk == "f" else 0)
        if k == "bound":
            name, _, n = r.choice(self.dyns)
            if r.random() < 0.5:
                return E(f"(UBOUND({name}) - LBOUND({name}))", n - 1, 4 * n, "i")
            return E(f"LBOUND({name})", -4, 4, "i")
        if k == "method":
            name, _, _, vars_ = r.choice([t for t in self.rtypes if t[2]])
            n = self.fit(self.expr(scope, depth - 2), "LONG")
            return E(f"{r.choice(vars_)}.m({n.text})", -L32, L32, "i")
        mk, upd, get, ti = r.choice(self.recprocs)
        tname, fields, _, vars_ = self.rtypes[ti]
        if r.random() < 0.5:
            f, t = r.choice(fields)
            n = self.fit(self.expr(scope, depth - 2), "LONG")
            kk, uns, lo, hi, _ = TYPES[t]
            return E(f"{mk}({n.text}).{f}", lo, hi, kk, uns, VAR_FB if kk == "f" else 0)
        if r.random() < 0.3:
            return E(f"{get}({mk}({self.fit(self.expr(scope, depth - 2), 'LONG').text}))", -L32, L32, "i")
        return E(f"{get}({r.choice(vars_)})", -L32, L32, "i")

    def iif(self, scope, depth):
        a, b = self.expr(scope, depth - 1), self.expr(scope, depth - 1)
        a = self.shrink(a) if a.kind == "f" and not exact_float(a) else a
        b = self.shrink(b) if b.kind == "f" and not exact_float(b) else b
        if a.uns or b.uns:
            a, b = self.nonneg(a), self.nonneg(b)
        kind = join_kind(a, b)
        if kind == "f" and not (exact_float(a) and exact_float(b)):
            a, b = self.small(a), self.small(b)
            kind = join_kind(a, b)
        return E(f"IIF({self.cond(scope, depth - 1)}, {a.text}, {b.text})", min(a.lo, b.lo),
                 max(a.hi, b.hi), kind, a.uns or b.uns, max(a.fb, b.fb) if kind == "f" else 0)

    def int_operand(self, scope, depth, k):
        """A non-negative integer expression below k."""
        e = self.nonneg(self.small(self.expr(scope, depth), k))
        return self.convert(e, "LONG") if e.kind == "f" else e

    def str_number2(self, scope, depth):
        """INSTR from a start, INSTRREV, ASC at a position, every string comparison
        and STR/VAL and HEX/VAL round trips of integers."""
        r = self.r
        a, la = self.str_expr(scope, depth - 1)
        c = r.random()
        if c < 0.2:
            b, _ = self.str_expr(scope, depth - 2)
            s = self.int_operand(scope, depth - 2, 10)
            return E(f"INSTR({s.text} + 1, {a}, {b})", 0, max(la, 1), "i")
        if c < 0.35:
            b, _ = self.str_expr(scope, depth - 2)
            if r.random() < 0.5:
                return E(f"INSTRREV({a}, {b})", 0, max(la, 1), "i")
            s = self.int_operand(scope, depth - 2, 10)
            return E(f"INSTRREV({a}, {b}, {s.text} + 1)", 0, max(la, 1), "i")
        if c < 0.45:
            s = self.int_operand(scope, depth - 2, 10)
            return E(f"ASC({a}, {s.text} + 1)", 0, 255, "i", True)
        if c < 0.6:
            b, _ = self.str_expr(scope, depth - 2)
            return E(f"({a} {r.choice(['>', '<=', '<', '>=', '=', '<>'])} {b})", -1, 0, "i")
        if c < 0.75:
            e = self.small(self.expr(scope, depth - 1), 1 << 20)
            e = self.convert(e, "LONG") if e.kind == "f" else e
            return E(f"VALINT(STR({e.text}))", e.lo, e.hi, "i")
        if c < 0.85:
            e = self.expr(scope, depth - 1)
            e = self.convert(self.small(e, 1 << 20), "LONG") if e.kind == "f" else e
            return E(f"VALLNG(STR({e.text}))", e.lo, e.hi, "l")
        e = self.int_operand(scope, depth - 1, 1 << 20)
        return E(f'VAL("&H" + HEX({e.text}))', e.lo, e.hi, "f")

    def str_expr2(self, scope, depth):
        """The other string functions, and the fixed-length strings."""
        r = self.r
        c = r.random()
        if c < 0.2 and self.fixstrs:
            return r.choice(self.fixstrs)
        a, la = self.str_expr(scope, depth - 1)
        if c < 0.35:
            return f"{r.choice(['RTRIM', 'TRIM', 'LCASE', 'LTRIM'])}({a})", la
        if c < 0.45:
            return f"SPACE({self.int_operand(scope, depth - 2, 10).text})", 9
        if c < 0.55:
            n = self.int_operand(scope, depth - 2, 10)
            k = self.int_operand(scope, depth - 2, 16)
            return f"STRING({n.text}, 65 + {k.text})", 9
        if c < 0.8:
            e = self.nonneg(self.expr(scope, depth - 1))
            if e.kind == "f":
                e = self.convert(self.small(e, 1 << 20), "LONG")
            fn, per = r.choice([("HEX", 4), ("OCT", 3), ("BIN", 1)])
            width = math.ceil(max(1, e.mag().bit_length()) / per)
            if r.random() < 0.4:
                d = r.randint(1, 12)
                return f"{fn}({e.text}, {d})", max(width, d)
            return f"{fn}({e.text})", width
        if c < 0.9:
            return f"IIF({self.cond(scope, depth - 1)}, {a}, {self.str_expr(scope, depth - 1)[0]})", 40
        return f"LEFT(STR({self.int_operand(scope, depth - 1, 1 << 20).text}) + {a}, 40)", 40

    def elem_read(self, scope, depth):
        fmt, t, dims = self.r.choice(self.elems)
        k, uns, lo, hi, _ = TYPES[t]
        text = fmt.format(*(self.index(scope, depth, n) for n in dims))
        return E(text, lo, hi, k, uns, VAR_FB if k == "f" else 0)

    def extra_stmt(self, scope, depth, nest):
        r = self.r
        g = writes_globals(scope)
        kinds = ["do", "do", "select", "select"]
        if g:
            kinds += ["with"] * bool(self.rtypes) + ["redim"] * bool(self.dyns)
            kinds += ["fix"] * bool(self.fixstrs) + ["elem"] * 2 * bool(self.elems)
            kinds += ["recsub"] * bool(self.recsubs) + ["recproc"] * bool(self.recprocs)
            kinds += ["method"] * any(m for _, _, m, _ in self.rtypes)
        k = r.choice(kinds)
        if k == "do":
            return self.do_loop(scope, depth, nest)
        if k == "select":
            return self.wide_select(scope, depth, nest)
        if k == "with":
            return self.with_block(scope, depth, nest)
        if k == "redim":
            name, t, n = r.choice(self.dyns)
            lo = r.randint(-4, 4)
            m = n * r.choice([1, 2, 4]) - r.randint(0, n - 1) * (r.random() < 0.3)
            m = max(m, n)
            pres = "PRESERVE " if r.random() < 0.7 else ""
            self.emit(f"REDIM {pres}{name}({lo} TO {lo + m - 1})")
            return
        if k == "fix":
            name, n = r.choice(self.fixstrs)
            a, _ = self.str_expr(scope, 3)
            c = r.random()
            if c < 0.6:
                self.emit(f"{name} = {a}")
            elif c < 0.8:
                self.emit(f"{name} = {name} & {a}")
            elif self.strsubs:
                self.emit(f"{r.choice(self.strsubs)}({name}, {self.fit(self.expr(scope, depth - 1), 'INTEGER').text})")
            else:
                self.emit(f"PRINT \"[\" + {name} + \"]\"; LEN({name})")
            return
        if k == "elem":
            fmt, t, dims = r.choice(self.elems)
            text = fmt.format(*(self.index(scope, depth - 2, n) for n in dims))
            self.emit(f"{text} = {self.fit(self.expr(scope, depth), t).text}")
            return
        if k == "recsub":
            name, t = r.choice(self.recsubs)
            cand = [n for n, tt in scope if tt == t]
            if cand:
                self.emit(f"{name}({self.index(scope, depth - 1, 8)}, {r.choice(cand)})")
            return
        if k == "recproc":
            mk, upd, get, ti = r.choice(self.recprocs)
            v = r.choice(self.rtypes[ti][3])
            n = self.fit(self.expr(scope, depth - 1), "LONG")
            self.emit(f"{v} = {mk}({n.text})" if r.random() < 0.5 else f"{upd}({v}, {n.text})")
            return
        name, _, _, vars_ = r.choice([t for t in self.rtypes if t[2]])
        self.emit(f"{r.choice(vars_)}.u({self.fit(self.expr(scope, depth - 1), 'LONG').text})")

    def with_block(self, scope, depth, nest):
        r = self.r
        _, fields, _, vars_ = r.choice(self.rtypes)
        self.emit(f"WITH {r.choice(vars_)}")
        self.ind += 1
        # an inner WITH hides the fields of the outer one
        inner = [(n, t) for n, t in scope if not n.startswith(".")] + [("." + f, t) for f, t in fields]
        self.block(inner, r.randint(1, 3), depth, nest - 1)
        self.ind -= 1
        self.emit("END WITH")

    def do_loop(self, scope, depth, nest):
        """DO and WHILE loops in every form, bounded by a counter the body cannot
        assign: counted at the end, or at the top so that CONTINUE is safe, or
        down by a varying step."""
        r = self.r
        self.loopvars += 1
        v = f"k{self.loopvars}"
        vt = r.choice(["LONG", "INTEGER", "SHORT", "LONGINT", "ULONG"])
        n = r.randint(0, 5)
        self.emit(f"DIM {v} AS {vt}")
        form = r.choice(["up", "top", "down"])
        shape = r.choice(["DO WHILE", "DO UNTIL", "LOOP WHILE", "LOOP UNTIL", "WHILE"])
        kind = "WHILE" if shape == "WHILE" else "DO"
        more = ""
        if r.random() < 0.3:
            more = f" {'ANDALSO' if 'WHILE' in shape else 'ORELSE'} {self.compare(scope, depth - 1).text}"
        if form == "down":
            self.emit(f"{v} = {n}")
            go, stop = f"{v} > 0", f"{v} <= 0"
        else:
            self.emit(f"{v} = 0")
            go, stop = f"{v} < {n}", f"{v} >= {n}"
        test = (go if "WHILE" in shape else stop) + more
        self.emit({"DO WHILE": f"DO WHILE {test}", "DO UNTIL": f"DO UNTIL {test}",
                   "WHILE": f"WHILE {test}"}.get(shape, "DO"))
        self.ind += 1
        if form == "top":
            self.emit(f"{v} += 1")
        self.block(scope, r.randint(1, 3), depth, nest - 1)
        if r.random() < 0.4:
            verb = "CONTINUE" if form == "top" and r.random() < 0.5 else "EXIT"
            self.emit(f"IF {self.cond(scope, depth - 1)} THEN {verb} {kind}")
            if r.random() < 0.5:
                self.block(scope, 1, depth, nest - 1)
        if form == "up":
            self.emit(f"{v} += 1")
        elif form == "down":
            step = self.int_operand(scope, depth - 2, 3)
            self.emit(f"{v} -= 1 + {step.text}" if vt != "ULONG" else f"{v} -= IIF({v} > 1, 1, {v})")
        self.ind -= 1
        self.emit({"LOOP WHILE": f"LOOP WHILE {test}", "LOOP UNTIL": f"LOOP UNTIL {test}",
                   "WHILE": "WEND"}.get(shape, "LOOP"))
        if r.random() < 0.5:
            self.emit(f"PRINT {v}")

    def wide_select(self, scope, depth, nest):
        """SELECT CASE on a value of any range: ranges, IS comparisons, lists
        and, on integers, the jump-table form with distinct labels."""
        r = self.r
        e = self.expr(scope, depth - 1)
        if e.kind == "f" and not exact_float(e):
            e = self.shrink(e)
        if isinstance(e.lo, float) or isinstance(e.hi, float):
            e = self.small(e, 1000) if e.kind != "f" else e
        lo, hi = math.ceil(e.lo), math.floor(e.hi)
        if lo > hi:
            lo = hi = 0
            e = self.shrink(e, 7)
            lo, hi = e.lo, e.hi

        def pick():
            c = r.random()
            if c < 0.5 and lo <= 20 and hi >= -20:
                return r.randint(max(lo, -20), min(hi, 20))
            if c < 0.65:
                return r.choice([lo, hi])
            return r.randint(lo, hi)
        if e.kind != "f" and r.random() < 0.4:
            self.emit(f"SELECT CASE AS CONST {e.text}")
            base = pick()
            pool = list(range(base, min(hi, base + 40) + 1))
            r.shuffle(pool)
            used = set()

            def label(c):
                free = [x for x in pool if x not in used]
                if not free:
                    return None
                a = free[0]
                if c < 0.4:
                    b = a
                    while b + 1 in pool and b + 1 not in used and b - a < r.randint(0, 5):
                        b += 1
                    used.update(range(a, b + 1))
                    return f"{a} TO {b}" if b > a else str(a)
                vals = free[:r.randint(1, 4)]
                used.update(vals)
                return ", ".join(str(x) for x in vals)
        else:
            self.emit(f"SELECT CASE {e.text}")
            frac = e.kind == "f" and e.fb > 0

            def val():
                v = pick()
                if frac and r.random() < 0.3 and v + 0.5 <= hi:
                    return v + 0.5
                return v

            def label(c):
                if c < 0.3:
                    return ", ".join(str(val()) for _ in range(r.randint(1, 4)))
                if c < 0.6:
                    a, b = sorted([val(), val()])
                    return f"{a} TO {b}"
                if c < 0.85:
                    return f"IS {r.choice(['<', '>', '<=', '>=', '<>', '='])} {val()}"
                a, b = sorted([val(), val()])
                return f"{val()}, {a} TO {b}, IS > {val()}"
        self.case_arms(scope, depth, nest, label, most=6)

    # ---- declarations of the second round
    def pointers(self, scope, prefix):
        """Pointers to scalars of the scope; their targets join it as *q."""
        r = self.r
        out = []
        cand = [(n, t) for n, t in scope if t != "BOOLEAN" and not n.startswith(("*", "."))]
        for _ in range(r.randint(0, 2) if cand else 0):
            n, t = r.choice(cand)
            self.nvar += 1
            q = f"{prefix}{self.nvar}"
            self.emit(f"DIM {q} AS {t} PTR = @{n}")
            out.append((f"*{q}", t))
        return out

    def statics(self, n):
        """STATIC locals of a SUB, kept from call to call."""
        out = []
        for _ in range(n):
            self.nvar += 1
            t = self.r.choice(NUMERIC)
            k, uns, lo, hi, _ = TYPES[t]
            init = str(self.r.randint(-40, 40) / 4) if k == "f" else str(self.r.randint(max(lo, -300), min(hi, 300)))
            self.emit(f"STATIC v{self.nvar} AS {t} = {init}")
            out.append((f"v{self.nvar}", t))
        return out

    def more_arrays(self):
        """Two-dimensional arrays, dynamic arrays (REDIMmed at the start of the
        main code) and pointers into the static arrays, all read as elements;
        and fixed-length strings."""
        r = self.r
        for i in range(r.randint(0, 1)):
            t = r.choice(NUMERIC)
            dims = [(r.randint(-2, 2), r.choice([2, 4])) for _ in range(2)]
            k, uns, lo, hi, _ = TYPES[t]
            init = ""
            if r.random() < 0.5:
                v = lambda: str(r.randint(-40, 40) / 4) if k == "f" else str(r.randint(max(lo, -300), min(hi, 300)))
                init = " = {" + ", ".join("{" + ", ".join(v() for _ in range(dims[1][1])) + "}"
                                          for _ in range(dims[0][1])) + "}"
            bounds = ", ".join(f"{a} TO {a + n - 1}" for a, n in dims)
            self.emit(f"DIM SHARED g_m{i}({bounds}) AS {t}{init}")
            self.elems.append((f"g_m{i}(" + ", ".join(f"{a} + {{}}" for a, _ in dims) + ")", t,
                               [n for _, n in dims]))
            self.matrices.append((f"g_m{i}", dims))
        for i in range(r.randint(0, 1)):
            t = r.choice(NUMERIC)
            n = r.choice([2, 4])
            self.emit(f"DIM SHARED g_d{i}() AS {t}")
            self.dyns.append((f"g_d{i}", t, n))
            self.elems.append((f"g_d{i}(LBOUND(g_d{i}) + {{}})", t, [n]))
        for i, (name, t, n) in enumerate(self.arrays if r.random() < 0.5 else []):
            self.emit(f"DIM SHARED g_p{i} AS {t} PTR")
            self.aims.append(f"g_p{i} = @{name}({n // 2})")
            self.elems.append((f"g_p{i}[{{}} - {n // 2}]", t, [n]))
        for i in range(r.randint(0, 2)):
            n = r.randint(1, 12)
            self.emit(f"DIM SHARED g_f{i} AS {r.choice(['STRING', 'ZSTRING'])} * {n}")
            self.fixstrs.append((f"g_f{i}", n))

    def record_procs(self, globs):
        """Methods of the record types, a FUNCTION making a record, a SUB
        changing one BYREF and a FUNCTION reading one (BYREF or BYVAL)."""
        r = self.r
        # hidden while their bodies are drawn, which must not call themselves
        types, self.rtypes, done = self.rtypes, [], []
        for ti, (tname, fields, methods, vars_) in enumerate(types):
            if methods:
                fscope = [(f, t) for f, t in fields] + [(f"this.{f}", t) for f, t in fields]
                self.emit(f"FUNCTION {tname}.m(BYVAL n AS LONG) AS LONG")
                self.emit("  RETURN " + self.fit(self.expr(fscope + [("n", "LONG")], 3), "LONG").text)
                self.emit("END FUNCTION")
                self.emit(f"SUB {tname}.u(BYVAL n AS LONG)")
                self.ind += 1
                for _ in range(r.randint(1, 2)):
                    f, t = r.choice(fscope)
                    self.emit(f"{f} = {self.fit(self.expr(fscope + [('n', 'LONG')], 3), t).text}")
                self.ind -= 1
                self.emit("END SUB")
            if r.random() < 0.6:
                mk, upd, get = f"mk{tname}", f"upd{tname}", f"get{tname}"
                self.emit(f"FUNCTION {mk}(BYVAL a AS LONG) AS {tname}")
                self.emit(f"  DIM t AS {tname}")
                for f, t in r.sample(fields, r.randint(1, len(fields))):
                    self.emit(f"  t.{f} = {self.fit(self.expr([('a', 'LONG')], 3), t).text}")
                self.emit("  RETURN t")
                self.emit("END FUNCTION")
                tscope = [(f"t.{f}", t) for f, t in fields]
                self.emit(f"SUB {upd}(BYREF t AS {tname}, BYVAL n AS LONG)")
                for _ in range(r.randint(1, 2)):
                    f, t = r.choice(tscope)
                    self.emit(f"  {f} = {self.fit(self.expr(tscope + [('n', 'LONG')], 3), t).text}")
                self.emit("END SUB")
                self.emit(f"FUNCTION {get}({r.choice(['BYREF', 'BYVAL'])} t AS {tname}) AS LONG")
                self.emit(f"  RETURN {self.fit(self.expr(tscope, 3), 'LONG').text}")
                self.emit("END FUNCTION")
                done.append((mk, upd, get, ti))
        self.rtypes, self.recprocs = types, done

    def recursive_procs(self, globs):
        """A FUNCTION and a SUB that call themselves, depth bounded by their callers."""
        r = self.r
        for i in range(r.randint(0, 1)):
            t, rt = r.choice(NUMERIC), r.choice(NUMERIC)
            name = f"fr{i}"
            self.emit(f"FUNCTION {name}(BYVAL d AS LONG, BYVAL a AS {t}) AS {rt}")
            sc = [("a", t)] + globs
            self.emit(f"  IF d <= 0 THEN RETURN {self.fit(self.expr(sc, 3), rt).text}")
            k, uns, lo, hi, _ = TYPES[rt]
            inner = E(f"{name}(d - 1, {self.fit(self.expr(sc, 2), t).text})", lo, hi, k, uns,
                      VAR_FB if k == "f" else 0)
            self.emit(f"  RETURN {self.fit(self.arith(sc, 3, inner), rt).text}")
            self.emit("END FUNCTION")
            self.recfuncs.append((name, t, rt))
        for i in range(r.randint(0, 1)):
            t = r.choice(NUMERIC)
            name = f"sr{i}"
            self.emit(f"SUB {name}(BYVAL d AS LONG, BYREF acc AS {t})")
            self.ind += 1
            sc = [("acc", t)] + globs + self.statics(r.randint(0, 1))
            self.emit(f"acc = {self.fit(self.expr(sc + [('d', 'LONG')], 3), t).text}")
            self.emit(f"IF d > 0 THEN {name}(d - 1, acc)")
            if r.random() < 0.5:
                self.block(sc, r.randint(1, 2), 3, 1)
            self.ind -= 1
            self.emit("END SUB")
            self.recsubs.append((name, t))

    # ---- statements
    def fit(self, e, t):
        """e converted so that storing it in a t keeps the program defined."""
        k, uns, lo, hi, _ = TYPES[t]
        if k == "b":
            return e
        if e.kind == "f" and not exact_float(e):
            e = self.shrink(e)
        if k == "f":
            if e.fb > VAR_FB:
                e = E(f"INT({e.text})", e.lo - 1, e.hi, "f", False, 0)
            if e.lo < lo or e.hi > hi or not exact_float(e):
                e = self.shrink(e)
            return e
        if t in NARROW:
            if e.kind == "f" and (e.lo < lo or e.hi > hi):
                e = self.shrink(e, 7 if hi < 256 else 100)
            return e
        if uns and e.lo < 0:
            e = E(f"ABS({e.text})", 0, e.mag(), e.kind, e.uns, e.fb)
        if e.lo < lo or e.hi > hi:
            e = self.shrink(e, self.r.choice([100, 1000, 65536]))
        return e

    def assign(self, scope, depth):
        r = self.r
        n, t = r.choice(scope)
        if t == "BOOLEAN":
            self.emit(f"{n} = {self.cond(scope, depth)}")
            return
        e = self.fit(self.expr(scope, depth), t)
        self.emit(f"{n} = {e.text}")

    def print_stmt(self, scope, depth):
        r = self.r
        items = []
        for _ in range(r.randint(1, 4)):
            c = r.random()
            if c < 0.4:
                items.append(r.choice(scope)[0])
            else:
                e = self.expr(scope, depth)
                if e.kind == "f" and not exact_float(e):
                    e = self.shrink(e)
                items.append(e.text)
        self.emit("PRINT " + "; ".join(items))

    def block(self, scope, n, depth, nest):
        r = self.r
        for _ in range(n):
            c = r.random()
            if nest > 0 and r.random() < 0.15:
                self.extra_stmt(scope, depth, nest)
            elif c < 0.40 or nest <= 0:
                self.assign(scope, depth)
            elif c < 0.55:
                self.print_stmt(scope, depth)
            elif c < 0.65:
                self.emit(f"IF {self.cond(scope, depth - 1)} THEN")
                self.ind += 1
                self.block(scope, r.randint(1, 3), depth, nest - 1)
                self.ind -= 1
                if r.random() < 0.3:
                    self.emit(f"ELSEIF {self.cond(scope, depth - 1)} THEN")
                    self.ind += 1
                    self.block(scope, r.randint(1, 2), depth, nest - 1)
                    self.ind -= 1
                if r.random() < 0.5:
                    self.emit("ELSE")
                    self.ind += 1
                    self.block(scope, r.randint(1, 2), depth, nest - 1)
                    self.ind -= 1
                self.emit("END IF")
            elif c < 0.69:
                self.select(scope, depth, nest)
            elif c < 0.72:
                self.str_select(scope, depth, nest)
            elif c < 0.82:
                self.loop(scope, depth, nest)
            elif c < 0.92 and self.subs:
                self.call_sub(scope, depth)
            elif c < 0.95 and self.strs and writes_globals(scope):
                a, _ = self.str_expr(scope, 3)
                g = r.choice(self.strs)
                k = r.random()
                if k < 0.4:
                    self.emit(f"{g} = {a}")
                elif k < 0.6:
                    self.emit(f"{g} = LEFT({g} & {a}, 40)")
                elif k < 0.75 and self.strsubs:
                    n = self.fit(self.expr(scope, depth - 1), "INTEGER")
                    self.emit(f"{r.choice(self.strsubs)}({g}, {n.text})")
                else:
                    self.emit(f"PRINT {a}")
            elif c < 0.97 and self.arrays and writes_globals(scope):
                name, t, n = r.choice(self.arrays)
                self.emit(f"{name}({self.index(scope, depth - 2, n)}) = {self.fit(self.expr(scope, depth), t).text}")
            else:
                self.print_stmt(scope, depth)

    def select(self, scope, depth, nest):
        r = self.r
        e = self.small(self.expr(scope, depth - 1), r.choice([10, 100]))
        self.emit(f"SELECT CASE {e.text}")

        def label(c):
            a = r.randint(-12, 12)
            if c < 0.4:
                return ", ".join(str(r.randint(-12, 12)) for _ in range(r.randint(1, 3)))
            if c < 0.7:
                return f"{a} TO {a + r.randint(0, 8)}"
            return f"IS {r.choice(['<', '>', '<=', '>=', '<>'])} {a}"
        self.case_arms(scope, depth, nest, label)

    def case_arms(self, scope, depth, nest, label, most=4):
        """The CASE arms of a SELECT, each label made from one draw (None when
        no label is left), then END SELECT."""
        r = self.r
        for _ in range(r.randint(1, most)):
            lab = label(r.random())
            if lab is None:
                break
            self.emit(f"CASE {lab}")
            self.ind += 1
            self.block(scope, r.randint(1, 2), depth, nest - 1)
            self.ind -= 1
        if r.random() < 0.6:
            self.emit("CASE ELSE")
            self.ind += 1
            self.block(scope, 1, depth, nest - 1)
            self.ind -= 1
        self.emit("END SELECT")

    def str_select(self, scope, depth, nest):
        r = self.r
        if not self.strs:
            return self.select(scope, depth, nest)
        a, _ = self.str_expr(scope, depth - 1)
        self.emit(f"SELECT CASE {a}")
        lit = lambda: '"' + "".join(r.choice("abAB 0") for _ in range(r.randint(0, 3))) + '"'

        def label(c):
            if c < 0.4:
                return ", ".join(lit() for _ in range(r.randint(1, 3)))
            if c < 0.7:
                x, y = sorted([lit(), lit()])
                return f"{x} TO {y}"
            return f"IS {r.choice(['<', '>', '<=', '>=', '<>'])} {lit()}"
        self.case_arms(scope, depth, nest, label)

    def loop_exit(self, scope, depth, kind):
        """Sometimes a conditional EXIT (or, in FOR loops, CONTINUE)."""
        r = self.r
        if r.random() < 0.3:
            verb = "CONTINUE" if kind == "FOR" and r.random() < 0.4 else "EXIT"
            self.emit(f"IF {self.cond(scope, depth - 1)} THEN {verb} {kind}")

    def loop(self, scope, depth, nest):
        r = self.r
        self.loopvars += 1
        v = f"k{self.loopvars}"
        # the counter is not in scope for assignments, so the body cannot break it
        vt = r.choice(["LONG", "INTEGER", "SHORT", "LONGINT"])
        self.emit(f"DIM {v} AS {vt}")
        inner = scope
        if r.random() < 0.6:
            a = r.randint(-3, 3)
            b = a + r.randint(0, 5)
            step = r.choice(["", "", " STEP 2", " STEP -1"])
            if step == " STEP -1":
                a, b = b, a
            self.emit(f"FOR {v} = {a} TO {b}{step}")
            self.ind += 1
            self.block(inner, r.randint(1, 3), depth, nest - 1)
            self.loop_exit(inner, depth, "FOR")
            self.emit(f"PRINT {v}; {self.fit(self.expr(inner + [(v, vt)], depth - 1), 'LONG').text}")
            self.ind -= 1
            self.emit("NEXT")
        else:
            n = r.randint(1, 5)
            self.emit(f"{v} = 0")
            form = r.choice(["DO WHILE", "DO", "WHILE"])
            self.emit(f"DO WHILE {v} < {n}" if form == "DO WHILE" else f"WHILE {v} < {n}" if form == "WHILE" else "DO")
            self.ind += 1
            self.block(inner, r.randint(1, 3), depth, nest - 1)
            self.emit(f"{v} += 1")
            if form != "WHILE":
                self.loop_exit(inner, depth, "DO")
            self.ind -= 1
            self.emit("LOOP" if form == "DO WHILE" else "WEND" if form == "WHILE" else f"LOOP UNTIL {v} >= {n}")

    def call_sub(self, scope, depth):
        name, params = self.r.choice(self.subs)
        args = []
        for mode, t in params:
            if mode == "BYREF":
                cand = [n for n, tt in scope if tt == t]
                if not cand:
                    return
                args.append(self.r.choice(cand))
            else:
                args.append(self.fit(self.expr(scope, depth - 1), t).text)
        self.emit(f"{name}({', '.join(args)})" if self.r.random() < 0.5 else f"{name} {', '.join(args)}")

    def newvars(self, n, shared):
        out = []
        for _ in range(n):
            self.nvar += 1
            t = self.r.choice(list(TYPES))
            name = f"{'g' if shared else 'v'}{self.nvar}"
            k, uns, lo, hi, _ = TYPES[t]
            if k == "b":
                init = self.r.choice(["TRUE", "FALSE"])
            elif k == "f":
                init = str(self.r.randint(-40, 40) / 4)
            else:
                init = str(self.r.randint(max(lo, -300), min(hi, 300)))
            if init.startswith("-"):
                init = init
            self.emit(f"DIM {'SHARED ' if shared else ''}{name} AS {t} = {init}")
            out.append((name, t))
        return out

    def records(self):
        """A TYPE or two with a shared variable each: its fields join the scope."""
        out = []
        for i in range(self.r.randint(0, 2)):
            fields = [self.r.choice(NUMERIC) for _ in range(self.r.randint(1, 4))]
            methods = self.r.random() < 0.4
            self.emit(f"TYPE T{i}")
            for j, t in enumerate(fields):
                self.emit(f"  f{j} AS {t}")
            if methods:
                self.emit("  DECLARE FUNCTION m(BYVAL n AS LONG) AS LONG")
                self.emit("  DECLARE SUB u(BYVAL n AS LONG)")
            self.emit("END TYPE")
            self.emit(f"DIM SHARED r{i} AS T{i}")
            vars_ = [f"r{i}"]
            out += [(f"r{i}.f{j}", t) for j, t in enumerate(fields)]
            if self.r.random() < 0.5:
                self.emit(f"DIM SHARED ra{i}(0 TO 3) AS T{i}")
                for k in self.r.sample(range(4), 2):
                    out += [(f"ra{i}({k}).f{j}", t) for j, t in enumerate(fields)]
                    vars_.append(f"ra{i}({k})")
            self.rtypes.append((f"T{i}", [(f"f{j}", t) for j, t in enumerate(fields)], methods, vars_))
        return out

    def arrays_and_strings(self):
        r = self.r
        for i in range(r.randint(0, 2)):
            t = r.choice(NUMERIC)
            n = r.choice([4, 8])
            k, uns, lo, hi, _ = TYPES[t]
            vals = [str(r.randint(-40, 40) / 4) if k == "f" else str(r.randint(max(lo, -300), min(hi, 300)))
                    for _ in range(n)]
            self.emit(f"DIM SHARED g_a{i}(0 TO {n - 1}) AS {t} = {{{', '.join(vals)}}}")
            self.arrays.append((f"g_a{i}", t, n))
        for i in range(r.randint(0, 2)):
            self.emit(f"DIM SHARED g_s{i} AS STRING")
            self.emit(f'g_s{i} = "{"".join(r.choice("abc XY1") for _ in range(r.randint(0, 8)))}"')
            self.strs.append(f"g_s{i}")

    def string_procs(self):
        """STRING functions of a BYVAL or BYREF string and a count (they only
        read), and SUBs that change a BYREF string in place."""
        r = self.r
        for i in range(r.randint(0, 2)):
            mode = r.choice(["BYVAL", "BYREF", ""])
            name = f"fs{i}"
            self.string_proc(f"FUNCTION {name}({mode + ' ' if mode else ''}a AS STRING, n AS INTEGER) AS STRING", "END FUNCTION", [
                'RETURN LEFT(a & UCASE(a) & "#", n + 1)',
                'RETURN MID(a, n + 1) & RIGHT("xyz" & a, 2)',
                'DIM t AS STRING = a\n  FOR j AS INTEGER = 1 TO n\n    t = LEFT(t & CHR(97 + j), 30)\n  NEXT\n  RETURN t',
                'IF LEN(a) > n THEN RETURN LCASE(LEFT(a, n)) ELSE RETURN STRING(n, "q") & a',
            ])
            self.strfuncs.append(name)
        for i in range(r.randint(0, 2) if self.strs else 0):
            name = f"ss{i}"
            self.string_proc(f"SUB {name}(BYREF s AS STRING, n AS INTEGER)", "END SUB", [
                's = LEFT(s & CHR(65 + (n AND 15)), 30)',
                'IF LEN(s) > 0 THEN MID(s, 1, 1) = "Q" ELSE s = "e"',
                's = RIGHT(s, (n AND 7)) & "|"',
                'SELECT CASE s\n    CASE "": s = "0"\n    CASE IS < "b": s &= "<"\n    CASE ELSE: s = LEFT(s, 3)\n  END SELECT',
            ])
            self.strsubs.append(name)

    def string_proc(self, header, end, bodies):
        """A procedure of strings: its header, one of the bodies, its end."""
        self.emit(header)
        for line in self.r.choice(bodies).split("\n"):
            self.emit("  " + line)
        self.emit(end)

    def params(self, n):
        ps = []
        for i in range(n):
            ps.append((self.r.choice(["BYVAL", "BYVAL", "BYREF"]), self.r.choice(NUMERIC)))
        return ps

    def program(self):
        r = self.r
        self.emit("' generated by fuzz/gen_exprs.py")
        globs = self.newvars(r.randint(6, 12), True)
        globs += self.records()
        self.arrays_and_strings()
        self.more_arrays()
        self.string_procs()
        self.record_procs(globs)
        self.recursive_procs(globs)
        for i in range(r.randint(1, 4)):
            ps = self.params(r.randint(1, 4))
            rt = r.choice(NUMERIC)
            name = f"f{i}"
            plist = ", ".join(f"{m} p{j} AS {t}" for j, (m, t) in enumerate(ps))
            self.emit(f"FUNCTION {name}({plist}) AS {rt}")
            self.ind += 1
            # Functions only read: calls inside expressions must not depend on
            # the order in which their operands are evaluated.
            pscope = [(f"p{j}", t) for j, (m, t) in enumerate(ps)]
            saved = self.subs
            self.subs = []
            loc = self.newvars(r.randint(0, 3), False)
            self.block(loc if loc else pscope, r.randint(0, 3), 3, 1) if loc else None
            e = self.fit(self.expr(pscope + loc + globs, 4), rt)
            self.emit(f"RETURN {e.text}")
            self.subs = saved
            self.ind -= 1
            self.emit("END FUNCTION")
            self.funcs.append((name, ps, rt))
        for i in range(r.randint(0, 3)):
            ps = self.params(r.randint(1, 3))
            name = f"s{i}"
            plist = ", ".join(f"{m} p{j} AS {t}" for j, (m, t) in enumerate(ps))
            self.emit(f"SUB {name}({plist})")
            self.ind += 1
            pscope = [(f"p{j}", t) for j, (m, t) in enumerate(ps)]
            loc = self.newvars(r.randint(0, 2), False)
            loc += self.statics(r.randint(0, 1)) + self.pointers(pscope + loc, "q")
            self.block(pscope + loc + globs, r.randint(1, 4), 4, 1)
            self.ind -= 1
            self.emit("END SUB")
            self.subs.append((name, ps))
        scope = globs + self.newvars(r.randint(2, 6), False)
        for name, _, n in self.dyns:
            lo = r.randint(-4, 4)
            self.emit(f"REDIM {name}({lo} TO {lo + n - 1})")
        for line in self.aims:
            self.emit(line)
        scope += self.pointers(scope, "q")
        self.block(scope, r.randint(10, 25), 6, 2)
        self.emit("PRINT " + "; ".join(n for n, _ in scope))
        for name, _, n in self.arrays:
            self.emit("PRINT " + "; ".join(f"{name}({i})" for i in range(n)))
        for name, dims in self.matrices:
            (a, n), (b, m) = dims
            self.emit("PRINT " + "; ".join(f"{name}({a + i}, {b + j})" for i in range(n) for j in range(m)))
        for name, _, _ in self.dyns:
            self.emit(f"PRINT LBOUND({name}); UBOUND({name});")
            self.emit(f"FOR i AS INTEGER = LBOUND({name}) TO UBOUND({name}): PRINT {name}(i);: NEXT: PRINT")
        for name in self.strs:
            self.emit(f'PRINT "[" + {name} + "]"')
        for name, _ in self.fixstrs:
            self.emit(f'PRINT "[" + {name} + "]"; LEN({name})')
        return "\n".join(self.lines) + "\n"


# ---- running

CONFIGS = [
    # name, target group, arguments; the first of each group is its reference
    ("c", "64", ["-gen", "gcc"]),
    ("cO2", "64", ["-gen", "gcc", "-O", "2"]),
    ("llvm", "64", ["-gen", "llvm"]),
    ("llvmO2", "64", ["-gen", "llvm", "-O", "2"]),
    ("gas64", "64", ["-gen", "gas64"]),
    ("gas64O2", "64", ["-gen", "gas64", "-O", "2"]),
    ("c32", "32", ["-target", "linux-x86", "-gen", "gcc"]),
    ("llvm32", "32", ["-target", "linux-x86", "-gen", "llvm"]),
    ("gas", "32", ["-target", "linux-x86", "-gen", "gas"]),
    ("gasO2", "32", ["-target", "linux-x86", "-gen", "gas", "-O", "2"]),
    ("gassse", "32", ["-target", "linux-x86", "-gen", "gas", "-fpu", "sse"]),
]
# Under Wine, with --wine: slow, so for a sample of seeds.
WINE_CONFIGS = [
    ("w64c", "w64", ["-target", "win64", "-gen", "gcc"]),
    ("w64llvm", "w64", ["-target", "win64", "-gen", "llvm"]),
    ("w64gas64", "w64", ["-target", "win64", "-gen", "gas64"]),
    ("w32c", "w32", ["-target", "win32", "-gen", "gcc"]),
    ("w32llvm", "w32", ["-target", "win32", "-gen", "llvm"]),
    ("w32gas", "w32", ["-target", "win32", "-gen", "gas"]),
]
WINE = {"w64": "wine64", "w32": "wine"}


def launcher(zqc, group):
    """The command that runs a program of the group: nothing on Linux, else
    Wine in the prefix of zqc's build tree (its server's files beside it)."""
    if group not in WINE:
        return [], None
    wine = os.path.join("/usr/lib/wine", WINE[group])
    if not os.access(wine, os.X_OK):
        wine = shutil.which(WINE[group]) or WINE[group]
    prefix = os.path.join(os.path.dirname(zqc), "wineprefix")
    os.makedirs(prefix + "-tmp", exist_ok=True)
    env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all", TMPDIR=prefix + "-tmp")
    return [wine], env


def run_one(zqc, src, cfg, work):
    """Compile and run src under cfg: a result text ('compile error: ...' on failure)."""
    name, group, args = cfg
    d = tempfile.mkdtemp(prefix=name + "_", dir=work)
    try:
        bas = os.path.join(d, "p.bas")
        with open(bas, "w") as f:
            f.write(src)
        exe = os.path.join(d, "p.exe" if group in WINE else "p")
        pre, env = launcher(zqc, group)
        try:
            c = subprocess.run([zqc, *args, bas, "-x", exe], capture_output=True, text=True,
                               timeout=120)
        except subprocess.TimeoutExpired:
            return "compile timeout"
        if c.returncode != 0:
            return "compile error: " + (c.stdout + c.stderr).replace(d, "")[-2000:]
        try:
            p = subprocess.run([*pre, exe], capture_output=True, text=True, timeout=60 if pre else 20,
                               env=env)
        except subprocess.TimeoutExpired:
            return "run timeout"
        return p.stdout + (f"\n[exit {p.returncode}] {p.stderr}" if p.returncode else "")
    finally:
        shutil.rmtree(d, ignore_errors=True)


def differs(zqc, src, ref, cfg, work):
    """The reference's and cfg's results, when they differ and the reference compiles."""
    a = run_one(zqc, src, ref, work)
    if a.startswith("compile") or a.startswith("run timeout"):
        return None
    b = run_one(zqc, src, cfg, work)
    return (a, b) if a != b else None


def paren_groups(line):
    """Spans of the parenthesised groups of a line that are not argument lists."""
    out, stack = [], []
    for i, ch in enumerate(line):
        if ch == "(":
            stack.append(i)
        elif ch == ")" and stack:
            j = stack.pop()
            if j == 0 or not (line[j - 1].isalnum() or line[j - 1] == "_"):
                out.append((j, i))
    return sorted(out, key=lambda g: g[0] - g[1])   # widest first


def reduce(zqc, src, ref, cfg, work):
    """Delete lines, then replace parenthesised groups by 0 or 1, while the
    difference stays."""
    lines = delete_lines(zqc, src.splitlines(), ref, cfg, work)
    for n in range(len(lines)):
        progress = True
        while progress:
            progress = False
            for j, i in paren_groups(lines[n]):
                for rep in ("0", "1"):
                    cand = lines[:n] + [lines[n][:j] + rep + lines[n][i + 1:]] + lines[n + 1:]
                    if differs(zqc, "\n".join(cand) + "\n", ref, cfg, work):
                        lines, progress = cand, True
                        break
                if progress:
                    break
    lines = delete_lines(zqc, lines, ref, cfg, work)
    return "\n".join(lines) + "\n"


def delete_lines(zqc, lines, ref, cfg, work):
    chunk = max(1, len(lines) // 2)
    while chunk >= 1:
        i = 0
        changed = False
        while i < len(lines):
            cand = lines[:i] + lines[i + chunk:]
            if cand and differs(zqc, "\n".join(cand) + "\n", ref, cfg, work):
                lines = cand
                changed = True
            else:
                i += chunk
        if not changed:
            chunk //= 2
    return lines


def check(zqc, seed, work, keep):
    src = Gen(seed).program()
    results = {}
    for cfg in CONFIGS:
        results[cfg[0]] = run_one(zqc, src, cfg, work)
    fails = []
    refs = {}
    for cfg in CONFIGS:
        name, group, _ = cfg
        if group not in refs:
            refs[group] = cfg
            if results[name].startswith("compile") or "timeout" in results[name]:
                fails.append((name, "reference: " + results[name][:300]))
            continue
        ref = refs[group]
        if results[name] != results[ref[0]] and not results[ref[0]].startswith("compile"):
            fails.append((name, None))
    kept = []
    for name, why in fails:
        cfg = next(c for c in CONFIGS if c[0] == name)
        base = os.path.join(keep, f"seed{seed}_{name}")
        with open(base + ".bas", "w") as f:
            f.write(src)
        if why:
            with open(base + ".txt", "w") as f:
                f.write(why + "\n")
            kept.append((name, base, why))
            continue
        red = reduce(zqc, src, refs[cfg[1]], cfg, work)
        a, b = differs(zqc, red, refs[cfg[1]], cfg, work) or ("?", "?")
        with open(base + ".min.bas", "w") as f:
            f.write(red)
        with open(base + ".txt", "w") as f:
            f.write(f"--- {refs[cfg[1]][0]} (reference)\n{a}\n--- {name}\n{b}\n")
        kept.append((name, base, None))
    return seed, kept


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--count", type=int, default=50)
    ap.add_argument("--zqc", default=os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                  "..", "build-ci", "zqc"))
    ap.add_argument("--jobs", type=int, default=max(1, (os.cpu_count() or 2) // 2))
    ap.add_argument("--only", help="comma-separated back-end rows to run (with their targets' references)")
    ap.add_argument("--wine", action="store_true", help="also the Windows rows, under Wine")
    ap.add_argument("--print", action="store_true", help="print the program of --seed and stop")
    args = ap.parse_args()
    if args.print:
        sys.stdout.write(Gen(args.seed).program())
        return 0
    global CONFIGS
    if args.wine:
        CONFIGS = CONFIGS + WINE_CONFIGS
    if args.only:
        # each row runs with the reference of its target, the first of its group
        want = set(args.only.split(","))
        refs = {c[1]: c[0] for c in reversed(CONFIGS)}
        groups = {c[1] for c in CONFIGS if c[0] in want}
        CONFIGS = [c for c in CONFIGS if c[0] in want or (refs[c[1]] == c[0] and c[1] in groups)]
    zqc = os.path.abspath(args.zqc)
    keep = tempfile.mkdtemp(prefix="zqc_diff_")
    work = tempfile.mkdtemp(prefix="zqc_diff_work_")
    bad = 0
    try:
        with ThreadPoolExecutor(args.jobs) as ex:
            for seed, kept in ex.map(lambda s: check(zqc, s, work, keep),
                                     range(args.seed, args.seed + args.count)):
                for name, base, why in kept:
                    bad += 1
                    print(f"seed {seed}: {name} {'fails: ' + why if why else 'differs'} -> {base}.*",
                          flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"{args.count} programs x {len(CONFIGS)} rows, {bad} failures")
    if bad:
        print(f"kept in {keep}")
    else:
        os.rmdir(keep)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
