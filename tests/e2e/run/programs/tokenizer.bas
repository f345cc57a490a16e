' a tiny tokenizer as a state machine over ENUM states, with an evaluator
' for + - * and parentheses by recursive descent
enum TokKind
  tkNum
  tkOp
  tkLParen
  tkRParen
  tkEnd
end enum

dim shared toks(0 to 63) as string
dim shared kinds(0 to 63) as TokKind
dim shared ntok as integer, pos_ as integer

sub tokenize(byref src as string)
  ntok = 0
  dim i as integer = 1
  do while i <= len(src)
    dim c as string = mid(src, i, 1)
    if c = " " then i += 1 : continue do
    select case c
    case "0" to "9"
      dim j as integer = i
      while j < len(src) andalso instr("0123456789", mid(src, j + 1, 1)) > 0
        j += 1
      wend
      toks(ntok) = mid(src, i, j - i + 1) : kinds(ntok) = tkNum
      i = j
    case "+", "-", "*" : toks(ntok) = c : kinds(ntok) = tkOp
    case "(" : toks(ntok) = c : kinds(ntok) = tkLParen
    case ")" : toks(ntok) = c : kinds(ntok) = tkRParen
    case else
      print "bad char '"; c; "' at"; i
      exit sub
    end select
    ntok += 1
    i += 1
  loop
  toks(ntok) = "" : kinds(ntok) = tkEnd
end sub

declare function expr_() as longint

function atom() as longint
  if kinds(pos_) = tkLParen then
    pos_ += 1
    dim v as longint = expr_()
    pos_ += 1 ' the closing parenthesis
    return v
  end if
  if kinds(pos_) = tkOp andalso toks(pos_) = "-" then
    pos_ += 1
    return -atom()
  end if
  pos_ += 1
  return vallng(toks(pos_ - 1))
end function

function term() as longint
  dim v as longint = atom()
  while kinds(pos_) = tkOp andalso toks(pos_) = "*"
    pos_ += 1
    v *= atom()
  wend
  return v
end function

function expr_() as longint
  dim v as longint = term()
  while kinds(pos_) = tkOp andalso toks(pos_) <> "*"
    dim op as string = toks(pos_)
    pos_ += 1
    if op = "+" then v += term() else v -= term()
  wend
  return v
end function

dim tests(1 to 4) as string = {"1 + 2 * 3", "(1+2)*3", "2*(3+4)*-5 - 10", "12 - 3 - 4"}
for t as integer = 1 to 4
  tokenize(tests(t))
  pos_ = 0
  print tests(t); " ="; expr_(); " ("; ntok; " tokens)"
next
tokenize("2 # 3")
