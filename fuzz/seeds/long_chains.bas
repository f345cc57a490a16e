dim as integer x = 3, y
dim as string s = "a"
#define A10 x+1+x-2+x*3+x-4+x+5
#define A100 A10+A10+A10+A10+A10+A10+A10+A10+A10+A10
#define M10 x*2*x*3*x*4*x*5*x*6
#define M100 M10*M10*M10*M10*M10*M10*M10*M10*M10*M10
#define B10 x and 7 or x and 7 xor x and 7 or x = 7 and x < 7
#define B100 B10 and B10 or B10 and B10 or B10 and B10 or B10 and B10 or B10 and B10
#define S10 s & x & s & 1 & s & x & s & 2 & s & x
#define S100 S10 & S10 & S10 & S10 & S10 & S10 & S10 & S10 & S10 & S10
y = A100+A100+A100+A100+A100+A100+A100+A100+A100+A100
y = M100*M100*M100*M100*M100*M100*M100*M100*M100*M100
y = B100 and B100 and B100 and B100 and B100 and B100 and B100 and B100
s = S100 & S100 & S100 & S100 & S100 & S100 & S100 & S100 & S100 & S100
print y; len(s)
