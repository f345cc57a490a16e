' String variables, concatenation and assignment
DIM greeting AS STRING = "Hello"
DIM who AS STRING
who = "world"
DIM line1 AS STRING
line1 = greeting + ", " + who + "!"
PRINT line1
line1 = line1 + " Again."
PRINT line1
who = greeting
greeting = "changed"
PRINT who; " "; greeting
DIM empty AS STRING
PRINT "["; empty; "]"
PRINT "a" + "b" + "c"
PRINT who + who, who
