' Module-level objects and strings enough for their destruction at the end
' to be written out in several stretches: they still go in reverse order.
TYPE Noisy
  id AS INTEGER
  DECLARE DESTRUCTOR()
END TYPE
DESTRUCTOR Noisy()
  IF id MOD 10 = 0 OR id < 3 THEN PRINT "down"; id
END DESTRUCTOR

DIM o1 AS Noisy : o1.id = 1 : DIM s1 AS STRING = "s" & 1
DIM o2 AS Noisy : o2.id = 2 : DIM s2 AS STRING = "s" & 2
DIM o3 AS Noisy : o3.id = 3 : DIM s3 AS STRING = "s" & 3
DIM o4 AS Noisy : o4.id = 4 : DIM s4 AS STRING = "s" & 4
DIM o5 AS Noisy : o5.id = 5 : DIM s5 AS STRING = "s" & 5
DIM o6 AS Noisy : o6.id = 6 : DIM s6 AS STRING = "s" & 6
DIM o7 AS Noisy : o7.id = 7 : DIM s7 AS STRING = "s" & 7
DIM o8 AS Noisy : o8.id = 8 : DIM s8 AS STRING = "s" & 8
DIM o9 AS Noisy : o9.id = 9 : DIM s9 AS STRING = "s" & 9
DIM o10 AS Noisy : o10.id = 10 : DIM s10 AS STRING = "s" & 10
DIM o11 AS Noisy : o11.id = 11 : DIM s11 AS STRING = "s" & 11
DIM o12 AS Noisy : o12.id = 12 : DIM s12 AS STRING = "s" & 12
DIM o13 AS Noisy : o13.id = 13 : DIM s13 AS STRING = "s" & 13
DIM o14 AS Noisy : o14.id = 14 : DIM s14 AS STRING = "s" & 14
DIM o15 AS Noisy : o15.id = 15 : DIM s15 AS STRING = "s" & 15
DIM o16 AS Noisy : o16.id = 16 : DIM s16 AS STRING = "s" & 16
DIM o17 AS Noisy : o17.id = 17 : DIM s17 AS STRING = "s" & 17
DIM o18 AS Noisy : o18.id = 18 : DIM s18 AS STRING = "s" & 18
DIM o19 AS Noisy : o19.id = 19 : DIM s19 AS STRING = "s" & 19
DIM o20 AS Noisy : o20.id = 20 : DIM s20 AS STRING = "s" & 20
DIM o21 AS Noisy : o21.id = 21 : DIM s21 AS STRING = "s" & 21
DIM o22 AS Noisy : o22.id = 22 : DIM s22 AS STRING = "s" & 22
DIM o23 AS Noisy : o23.id = 23 : DIM s23 AS STRING = "s" & 23
DIM o24 AS Noisy : o24.id = 24 : DIM s24 AS STRING = "s" & 24
DIM o25 AS Noisy : o25.id = 25 : DIM s25 AS STRING = "s" & 25
DIM o26 AS Noisy : o26.id = 26 : DIM s26 AS STRING = "s" & 26
DIM o27 AS Noisy : o27.id = 27 : DIM s27 AS STRING = "s" & 27
DIM o28 AS Noisy : o28.id = 28 : DIM s28 AS STRING = "s" & 28
DIM o29 AS Noisy : o29.id = 29 : DIM s29 AS STRING = "s" & 29
DIM o30 AS Noisy : o30.id = 30 : DIM s30 AS STRING = "s" & 30
DIM o31 AS Noisy : o31.id = 31 : DIM s31 AS STRING = "s" & 31
DIM o32 AS Noisy : o32.id = 32 : DIM s32 AS STRING = "s" & 32
DIM o33 AS Noisy : o33.id = 33 : DIM s33 AS STRING = "s" & 33
DIM o34 AS Noisy : o34.id = 34 : DIM s34 AS STRING = "s" & 34
DIM o35 AS Noisy : o35.id = 35 : DIM s35 AS STRING = "s" & 35
DIM o36 AS Noisy : o36.id = 36 : DIM s36 AS STRING = "s" & 36
DIM o37 AS Noisy : o37.id = 37 : DIM s37 AS STRING = "s" & 37
DIM o38 AS Noisy : o38.id = 38 : DIM s38 AS STRING = "s" & 38
DIM o39 AS Noisy : o39.id = 39 : DIM s39 AS STRING = "s" & 39
DIM o40 AS Noisy : o40.id = 40 : DIM s40 AS STRING = "s" & 40
DIM o41 AS Noisy : o41.id = 41 : DIM s41 AS STRING = "s" & 41
DIM o42 AS Noisy : o42.id = 42 : DIM s42 AS STRING = "s" & 42
DIM o43 AS Noisy : o43.id = 43 : DIM s43 AS STRING = "s" & 43
DIM o44 AS Noisy : o44.id = 44 : DIM s44 AS STRING = "s" & 44
DIM o45 AS Noisy : o45.id = 45 : DIM s45 AS STRING = "s" & 45
DIM o46 AS Noisy : o46.id = 46 : DIM s46 AS STRING = "s" & 46
DIM o47 AS Noisy : o47.id = 47 : DIM s47 AS STRING = "s" & 47
DIM o48 AS Noisy : o48.id = 48 : DIM s48 AS STRING = "s" & 48
DIM o49 AS Noisy : o49.id = 49 : DIM s49 AS STRING = "s" & 49
DIM o50 AS Noisy : o50.id = 50 : DIM s50 AS STRING = "s" & 50
DIM o51 AS Noisy : o51.id = 51 : DIM s51 AS STRING = "s" & 51
DIM o52 AS Noisy : o52.id = 52 : DIM s52 AS STRING = "s" & 52
DIM o53 AS Noisy : o53.id = 53 : DIM s53 AS STRING = "s" & 53
DIM o54 AS Noisy : o54.id = 54 : DIM s54 AS STRING = "s" & 54
DIM o55 AS Noisy : o55.id = 55 : DIM s55 AS STRING = "s" & 55
DIM o56 AS Noisy : o56.id = 56 : DIM s56 AS STRING = "s" & 56
DIM o57 AS Noisy : o57.id = 57 : DIM s57 AS STRING = "s" & 57
DIM o58 AS Noisy : o58.id = 58 : DIM s58 AS STRING = "s" & 58
DIM o59 AS Noisy : o59.id = 59 : DIM s59 AS STRING = "s" & 59
DIM o60 AS Noisy : o60.id = 60 : DIM s60 AS STRING = "s" & 60
DIM o61 AS Noisy : o61.id = 61 : DIM s61 AS STRING = "s" & 61
DIM o62 AS Noisy : o62.id = 62 : DIM s62 AS STRING = "s" & 62
DIM o63 AS Noisy : o63.id = 63 : DIM s63 AS STRING = "s" & 63
DIM o64 AS Noisy : o64.id = 64 : DIM s64 AS STRING = "s" & 64
DIM o65 AS Noisy : o65.id = 65 : DIM s65 AS STRING = "s" & 65
DIM o66 AS Noisy : o66.id = 66 : DIM s66 AS STRING = "s" & 66
DIM o67 AS Noisy : o67.id = 67 : DIM s67 AS STRING = "s" & 67
DIM o68 AS Noisy : o68.id = 68 : DIM s68 AS STRING = "s" & 68
DIM o69 AS Noisy : o69.id = 69 : DIM s69 AS STRING = "s" & 69
DIM o70 AS Noisy : o70.id = 70 : DIM s70 AS STRING = "s" & 70
DIM o71 AS Noisy : o71.id = 71 : DIM s71 AS STRING = "s" & 71
DIM o72 AS Noisy : o72.id = 72 : DIM s72 AS STRING = "s" & 72
DIM o73 AS Noisy : o73.id = 73 : DIM s73 AS STRING = "s" & 73
DIM o74 AS Noisy : o74.id = 74 : DIM s74 AS STRING = "s" & 74
DIM o75 AS Noisy : o75.id = 75 : DIM s75 AS STRING = "s" & 75
DIM o76 AS Noisy : o76.id = 76 : DIM s76 AS STRING = "s" & 76
DIM o77 AS Noisy : o77.id = 77 : DIM s77 AS STRING = "s" & 77
DIM o78 AS Noisy : o78.id = 78 : DIM s78 AS STRING = "s" & 78
DIM o79 AS Noisy : o79.id = 79 : DIM s79 AS STRING = "s" & 79
DIM o80 AS Noisy : o80.id = 80 : DIM s80 AS STRING = "s" & 80
PRINT s1; s40; s80; o1.id + o80.id
