' Namespaces: nested and dotted declarations, qualified access, USING,
' reopening, and EXTERN blocks.
namespace geo
  const ORIGIN = 0
  dim shared scale as integer = 3
  function area(w as integer, h as integer) as integer
    return w * h * scale
  end function
  namespace metric.units
    function cm(m as integer) as integer
      return m * 100
    end function
  end namespace
end namespace

namespace geo
  function perimeter(w as integer, h as integer) as integer
    return 2 * (w + h) + ORIGIN
  end function
end namespace

namespace other
  function area(w as integer, h as integer) as integer
    return -1
  end function
end namespace

print geo.area(2, 3)
print geo.perimeter(2, 3)
print geo.metric.units.cm(4)
print other.area(2, 3)
geo.scale = 10
print geo.area(1, 1)

using geo.metric.units
print cm(7)

scope
  using other
  print area(5, 5)
end scope

extern "C"
  function plain_c(a as integer) as integer
    return a + 1
  end function
end extern
print plain_c(41)

' Members of an unnamed namespace are seen from the enclosing one.
namespace
  function hidden() as integer
    return 4
  end function
  dim shared counter as integer = 2
end namespace
print hidden(); counter
namespace outer
  namespace
    function inner1() as integer
      return 8
    end function
  end namespace
  function useit() as integer
    return inner1() + 1
  end function
end namespace
print outer.useit()
print outer.inner1()
