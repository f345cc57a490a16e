' A C helper reads and changes the program's COMMON and PUBLIC variables
' (a record among them) and reads a string's text, by their link names.
type Pair
  a as long
  b as double
end type
declare sub bump_shared cdecl alias "bump_shared" ()
common shared hits as long
extern total as double
dim shared total as double
extern pair as Pair
dim shared pair as Pair
extern title as string
dim shared title as string
hits = 2
total = 1.5
pair.a = 5
pair.b = 0.25
title = "from BASIC"
bump_shared
print hits; total; pair.a; pair.b; " "; title
