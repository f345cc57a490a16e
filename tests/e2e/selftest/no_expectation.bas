'say: hi
