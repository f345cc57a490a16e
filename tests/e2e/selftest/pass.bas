'say: hello
