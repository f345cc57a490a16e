' String built-ins and CHR/ASC, folded or at run time
dim s as string = "Hello, World"
print left(s, 5); "|"; right(s, 5); "|"; mid(s, 8, 3); "|"; mid(s, 8); "|"; mid$(s, 1, 1)
print instr(s, "o"), instr(6, s, "o"), instr(s, "xyz"), instr(s, any "dlr")
print instrrev(s, "o"), instrrev(s, "o", 6), instrrev(s, any "HW")
print ucase(s); "|"; lcase(s); "|"; ucase$("abc")
dim pad as string = "  .x y.  "
print "["; ltrim(pad); "]["; rtrim(pad); "]["; trim(pad); "]"
print "["; trim(pad, any " ."); "]["; rtrim$("xxabcxx", "x"); "]["; ltrim("xxabcxx", "xx"); "]"
print "["; space(3); "]["; string(3, 65); "]["; string$(2, "z"); "]["; string(0, "q"); "]"
print str(42); "|"; str(-1.5); "|"; val("3.25") * 2; "|"; val("12abc")
print hex(255), hex(-1, 4), oct(8), bin(5), bin(255, 4)
print chr(72, 105); chr$(33); "|"; asc("A"); asc("abc", 2); asc(""); asc("ab", 3)
dim code as integer = 97
dim at as integer = 2
print chr(code); chr(code, code + 1); "|"; asc(s, at); asc("xyz", at); asc(chr(code))
print len(chr(1, 2, 3)), asc(chr(200)), asc(chr(10)), asc(chr(300))
print len(chr(65, 0, 66)); asc(chr(65, 0, 66), 2); asc(chr(65, 0, 66), 3)
