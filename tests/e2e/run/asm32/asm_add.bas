' 32-bit inline assembly: the lines name the program's variables, the
' function result and constants; a frame variable reads as ebp and its
' offset, so the text brackets every memory operand.
const BIAS = &h10

function add2(a as long, b as long) as long
  dim r as long
  asm
    mov eax, [a]      ' first operand
    add eax, [b]
    mov [r], eax
  end asm
  return r
end function

function twice(x as long) as long
  asm mov eax, [x]
  asm add eax, eax
  asm mov [function], eax
end function

function biased(x as long) as long
  asm
    mov eax, [x]
    add eax, BIAS
    add eax, sizeof(integer)
    sub eax, &h2
    add eax, cint(2.6)
    mov [function], eax
  end asm
end function

dim shared total as long = 5
sub bump(n as long)
  ASM
    Mov EAX, [n]
    Add [total], EAX
  End Asm
end sub

function fsum(byval a as double, byval b as double) as double
  asm
    fld qword ptr [a]
    fadd qword ptr [b]
    fstp qword ptr [function]
  end asm
end function

print add2(40, 2)
print twice(21)
print biased(1)
bump(37)
print total
print fsum(1.25, 2.5)
