'argv
