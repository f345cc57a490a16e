' REDIM of a dynamic-array field inside a method, by its bare name and
' through THIS, with and without PRESERVE.
type Bag
  items(any) as integer
  count as integer
  declare sub grow(byval n as integer)
  declare sub reset()
end type

sub Bag.grow(byval n as integer)
  redim preserve items(1 to n)
  items(n) = n * 10
  count = n
end sub

sub Bag.reset()
  redim this.items(0 to 1)
  count = 0
end sub

dim b as Bag
b.grow(2)
b.grow(3)
print b.count; b.items(2); b.items(3)
b.reset()
print b.count; b.items(0); b.items(1)
