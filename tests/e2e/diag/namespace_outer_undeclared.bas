' An undeclared procedure of the global namespace defined inside another
' namespace is refused, and the compile ends.
namespace n
  sub .scale()
    print 1
  end sub
end namespace
