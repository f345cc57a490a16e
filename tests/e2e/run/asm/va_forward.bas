' A list started here is read further by the procedures it is handed to.
function readTwo(byref ap as cva_list) as long
  dim a as long = cva_arg(ap, long)
  dim b as long = cva_arg(ap, long)
  return a * 10 + b
end function
function outer cdecl (n as long, ...) as long
  dim l as cva_list
  cva_start(l, n)
  dim first as long = readTwo(l)
  dim second as long = readTwo(l)
  cva_end(l)
  return first + second * 100
end function
print outer(4, 1, 2, 3, 4)
