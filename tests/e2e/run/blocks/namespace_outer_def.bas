' A procedure of the global namespace defined from inside a nested one:
' its body sees the global names first, and the nested namespace's scope is
' intact afterwards.
declare sub greet()
dim shared tag as string
tag = "global"
namespace a
  dim shared tag as string
  namespace b
    dim shared tag as string
    sub .greet()
      print "greet sees "; tag
    end sub
    sub show()
      print "b sees "; tag
    end sub
  end namespace
  sub show()
    print "a sees "; tag
  end sub
end namespace
a.tag = "a"
a.b.tag = "b"
greet()
a.b.show()
a.show()
print tag
