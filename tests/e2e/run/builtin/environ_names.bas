' ENVIRON of a name finds that variable only: a name holding "=" names none.
setenviron "ZQA=b=c=d"
print "["; environ("ZQA"); "]"
print "["; environ("ZQA=b"); "]"
print "["; environ("ZQA=b=c"); "]"
print "["; environ("ZQA="); "]"
print "["; environ("=b"); "]"
setenviron "ZQA="
print "["; environ("ZQA"); "]"
