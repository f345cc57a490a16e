'cat
