'needarg: -lang
'say: ok
