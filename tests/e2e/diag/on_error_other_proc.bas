handler:
print "module"
sub s
  on error goto handler
end sub
