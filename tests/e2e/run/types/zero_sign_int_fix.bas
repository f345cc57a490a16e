' INT keeps the sign of a zero, FIX gives +0 for a zero and the sign of x
' for a value between -1 and 0, and FRAC is x - FIX(x).
dim z as double = 0, zs as single = 0
print int(-z); int(-zs); fix(-z); fix(-zs)
print frac(-z); frac(-zs); frac(z); int(z); fix(z)
dim h as double = -0.5, hs as single = -0.5
print int(h); int(hs); fix(h); fix(hs); frac(h); frac(hs)
dim t as double = -3, ts as single = -3
print int(t); fix(ts); frac(t); frac(ts)
