' Procedure-pointer variables: declared with their prototypes, compared and
' assigned; equal prototypes are one type.
dim p as sub(byval a as integer, s as string)
dim q as sub(byval b as integer, t as string)
dim f as function cdecl (byval x as double, ...) as long
dim g as function(byval x as double = 1.5) byref as integer
dim table(1 to 3) as function(byval n as integer) as integer
dim pp as sub(byval a as integer, s as string) ptr

print p = 0; f = 0; g = 0; pp = 0
q = p
print q = p, table(2) = 0
table(2) = table(1)
print table(1) = table(2)
