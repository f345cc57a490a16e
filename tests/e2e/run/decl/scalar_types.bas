' Every scalar type after AS, with its size; fixed-length and zero-terminated
' strings; SIZEOF and LEN of types, variables and expressions.
dim bo as boolean = true
dim by as byte = -5
dim ub as ubyte = 250
dim sh as short = -300
dim us as ushort = 65000
dim i as integer = -70000
dim ui as uinteger = 70000
dim l as long = -2000000000
dim ul as ulong = 4000000000
dim li as longint = -9000000000
dim uli as ulongint = 18000000000000000000
dim sg as single = 1.5
dim db as double = 2.25
dim s as string = "var"
dim fs as string * 4 = "fixed"
dim zs as zstring * 8 = "zero"
dim p as integer ptr
dim i8 as integer<8> = 127
dim u16 as uinteger<16> = 65535
print bo; by; ub; sh; us; i; ui
print l; ul; li; uli
print sg; db; " "; s; "|"; fs; "|"; zs; "|"
print sizeof(boolean); sizeof(byte); sizeof(short); sizeof(long); sizeof(longint); sizeof(integer)
print sizeof(single); sizeof(double); sizeof(string * 4); sizeof(zstring * 8); sizeof(integer ptr)
print sizeof(i8); sizeof(u16); sizeof(fs); len(zs); len(s); sizeof(typeof(db))
