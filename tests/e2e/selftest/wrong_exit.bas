'say: hi
'exit: 3
