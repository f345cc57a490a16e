' Module constructors run before the module's code, lower priorities first;
' module destructors run at the end.
sub late() constructor 200
  print "ctor 200"
end sub
sub early() constructor 101
  print "ctor 101"
end sub
sub plainCtor() constructor
  print "ctor plain"
end sub
sub bye() destructor
  print "dtor"
end sub
print "main"
