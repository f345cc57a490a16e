' Wide-string built-ins, LEN and SIZEOF of type members, SWAP and PEEK of types
dim w as wstring * 20 = wstr("abc")
print w; len(w); wchr(72, 105); asc(wstr("Z")); asc(w, 2)
print wstring(3, 66); wstr(42); len(wchr(1, 2))
type T
  z as zstring * 10
  w as wstring * 5
  n as integer
  d as double
end type
print len(T.z); sizeof(T.z); len(T.w); sizeof(T.w); sizeof(T); len(T)
dim u as T, v as T
u.n = 1 : v.n = 2 : u.z = "uu" : v.z = "vv"
swap u, v
print u.n; v.n; u.z; v.z; len(u); sizeof(v)
dim p as any ptr = allocate(sizeof(T))
dim a as integer = cast(integer, p)
poke integer, a + (cast(integer, @u.n) - cast(integer, @u)), 77
print peek(T, a).n
deallocate p
