'needarg: c_helper_c.o
'say: hello
