' A variadic SUB takes pairs of a text and a number.
sub show cdecl (count as integer, ...)
  dim args as cva_list
  cva_start(args, count)
  for i as integer = 1 to count
    dim label as zstring ptr = cva_arg(args, zstring ptr)
    dim value as double = cva_arg(args, double)
    print *label; "="; value
  next
  cva_end(args)
end sub

show(3, "pi", 3.25, "e", 2.5, "neg", -0.125)
show(0)
dim text as string = "a string"
show(1, text, 42.0)
