#define defined(x) 1
#ifdef FOO
print "foo"
#endif
print "ok"
