' Directive and macro errors, each reported at its own line
DIM AS INTEGER x, y
#error stop here
#define A B
#define B A
x = A
#define M(a, b) a
y = M(1)
#assert 1 = 2
#endif
#if 1
#else
#else
#endif
#pragma pop(msbitfields)
#undef __ZQ_64BIT__
#ifndef __ZQ_64BIT__
#error 64-bit macro removed
#endif
#line 100 "gen.bas"
#error moved
