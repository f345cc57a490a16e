dim a(1 to ...) as integer
