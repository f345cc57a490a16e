' WCHR of constants folds into a literal that keeps every code whole where
' wide characters are 4 bytes, as WCHR of a variable does.
dim shared kept as wstring * 4 = wchr(&h1F600, &h10FFFF)
dim n as ulong = &h1F600
print asc(wchr(&h1F600)); asc(wchr(n))
n = &h10000
print len(wchr(&h10000)); asc(wchr(&h10000)); asc(wchr(n))
print len(wchr(&h41, &h1F600, &h42)); asc(wchr(&h41, &h1F600, &h42), 2); asc(wchr(&h41, &h1F600, &h42), 3)
print len(kept); asc(kept, 1); asc(kept, 2)
print asc(wchr(&hFFFF)); asc(wchr(&h7F)); asc(wchr(200))
