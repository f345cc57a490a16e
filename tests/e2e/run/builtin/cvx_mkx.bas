' MKx and CVx: numbers to their bytes and back
dim s as string = mki(258)
print len(s), cvi(s), cvi(mki(-5)), len(mkl(1)), cvl(mkl(70000)), cvshort(mkshort(-2))
print cvd(mkd(1.5)), cvs(mks(2.25)), cvlongint(mklongint(123456789012))
print cvl("ABCD"), cvshort("AB"), cvl("AB"), cvi<32>(mki<32>(77)), len(mki<16>(1))
dim d as double = 2.5
print cvlongint(d) = cvlongint(mkd(d)), cvd(cvlongint(mkd(d)))
