' An assembly line jumps to a label of the program; a variable without a
' size keyword gets its own size.
function countdown(n as long) as long
  dim steps as long
again:
  asm
    dec dword ptr n
    inc steps
    cmp n, 0
    jg again
  end asm
  return steps
end function

function sign(x as long) as long
  dim r as long = 1
  if x >= 0 then goto done
  asm mov r, -1
done:
  return r
end function

print countdown(5); countdown(1)
print sign(5); sign(-3); sign(0)
