// Tokenizer and token interface: line ends, ':' and '_' continuation, the
// dispatch to the literal and name readers, joined operators, and a ring of
// four tokens (the current one and up to three read ahead). Most tokens are
// read straight from the input buffer; the rest through the character layer.
// The directive hook runs whenever a '#' token becomes current.
#include <array>
#include <cstring>
#include <string_view>

#include "base/cfg.h"
#include "lex/lex.h"

namespace {

// Filled by lexWideTokenText and handed out by pointer, so a result holds until the next call
// overwrites it.
char tokenTextBuf[LEX_MAX_STRLIT + 1];  // lexTokenText of a wide literal

// Takes an int because the character layer can deliver codes above 255; those match neither this
// test nor isDigit.
bool isLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(int c) { return c >= '0' && c <= '9'; }

// Bytes that are an operator or delimiter whatever comes before them.
constexpr auto kPlainOperator = [] {
  // Left out on purpose are bytes whose meaning depends on what follows: '/' may open a comment,
  // '&' or '.' a number, '!' or '$' a literal, '_' a continuation, and '\r' may be half of a line
  // end. They go through readTokenGeneral.
  std::array<bool, 256> table{};
  for (unsigned char c : std::string_view("(),;[]{}*+@\\^-<=>:'"))
    table[c] = true;
  return table;
}();

// A directive starts with '#': the hook is asked about no other token.
void runDirectiveHook() {
  // Looks at lexState.cur afresh, since reading the token may have changed the lexer's state.
  if (lexState.cur->head->id == '#' && lexHooks.ppCheckDirective)
    lexHooks.ppCheckDirective();
}

// Leaves the text alone: the end of input keeps an empty one, and for a line end the caller
// appends '\n'.
void setSingle(Token* token, TokenId id, TokenClass tclass) {
  token->id = id;
  token->tclass = tclass;
  token->dtype = DT_NOTYPE;
  token->suffix = 0;
}

// Keeps the text null-terminated after every append. There is no length test here, so a caller
// that appends in a loop has to bound it, as the blank run in readOperator does.
void appendChar(Token* token, int c) {
  token->text[token->len++] = static_cast<char>(c);
  token->text[token->len] = 0;
}

// Single-character tokens and the joined operators.
void readOperator(Token* token, int c) {
  // The character code is the default id, which is how '#' or '(' can be compared directly; the
  // cases below replace it where a named id exists.
  token->id = c;
  token->dtype = static_cast<Dtype>(c);
  token->suffix = 0;
  token->len = 0;
  token->tclass = TC_UNKNOWN;
  // c was only peeked by the caller. It has to be taken before the cases below peek for a second
  // character.
  lexEatChar();
  // A wide character outside a literal: its code would read as a token id
  // of the lexer's own (257 is a line end), so it is an unknown '?'.
  if (c > 255) {
    token->id = '?';
    appendChar(token, '?');
    return;
  }
  appendChar(token, c);
  switch (c) {
    case ' ':
    case '\t':
      // Reached with LEXCHECK_KEEPBLANKS, as blanks are skipped otherwise. A run becomes one token
      // in which tabs count as spaces; past the text limit blanks are still eaten but no longer
      // stored.
      token->id = TK_BLANKS;
      token->tclass = TC_DELIMITER;
      token->text[0] = ' ';
      for (int n = lexPeekChar(); n == ' ' || n == '\t'; n = lexPeekChar()) {
        lexEatChar();
        if (token->len < LEX_TOKEN_UNITS * 2 - 1)
          appendChar(token, ' ');
      }
      break;
    case '\'':
      // Just the quote is taken; the words of the comment stay in the input for whoever handles
      // TK_COMMENT.
      token->id = TK_COMMENT;
      token->tclass = TC_DELIMITER;
      break;
    case ':':
      token->id = TK_STMTSEP;
      token->tclass = TC_DELIMITER;
      break;
    case '(': case ')': case ',': case '.': case ';': case '[': case ']': case '{': case '}':
      token->tclass = TC_DELIMITER;
      break;
    case '*': case '+': case '@': case '\\': case '^': case '/': case '&':
      token->tclass = TC_OPERATOR;
      break;
    case '-':
      token->tclass = TC_OPERATOR;
      if (lexPeekChar() == '>') {
        lexEatChar();
        appendChar(token, '>');
        token->id = TK_ARROW;
      }
      break;
    case '<':
      token->tclass = TC_OPERATOR;
      token->id = TK_LT;
      // "<=" gives TK_LE and "<>" gives TK_NE; any other character stays unread for the next
      // token.
      if (int n = lexPeekChar(); n == '=' || n == '>') {
        lexEatChar();
        appendChar(token, n);
        token->id = n == '=' ? TK_LE : TK_NE;
      }
      break;
    case '=':
      token->tclass = TC_OPERATOR;
      token->id = TK_EQ;
      if (lexPeekChar() == '>') {
        lexEatChar();
        appendChar(token, '>');
        token->id = TK_DBLARROW;
      }
      break;
    case '>':
      token->tclass = TC_OPERATOR;
      token->id = TK_GT;
      // While the hook reports a size argument, '>' closes it: in "<5>= x" the '>' and the '='
      // must come out as two tokens instead of TK_GE.
      if (!(lexHooks.inSizeArgument && lexHooks.inSizeArgument()) && lexPeekChar() == '=') {
        lexEatChar();
        appendChar(token, '=');
        token->id = TK_GE;
      }
      break;
    default:
      break;
  }
}

// Everything the buffer reading below leaves: macro text, refills, line
// continuations, literals and comments.
[[gnu::noinline]] void readTokenGeneral(Token* token, LexCheckFlags flags) {
  LexContext* ctx = lexContext();
restart:
  // Runs again after each restart. afterSpace is left out, so a blank seen before a skipped
  // comment or an expanded macro still counts for the token finally returned.
  token->text[0] = 0;
  token->wtext[0] = 0;
  token->len = 0;
  token->chain = nullptr;
  token->dotPos = 0;
  // True from a continuing '_' until the end of its line; everything in between is dropped.
  bool continuation = false;

  int c;
  for (;;) {
    c = lexPeekChar();
    // The 0 is not eaten. This test comes first, so the input may also end inside a continued
    // line.
    if (c == 0) {
      setSingle(token, TK_EOF, TC_DELIMITER);
      return;
    }
    if (c == ' ' || c == '\t') {
      token->afterSpace = -1;
      // Leaves the loop with the blank unread so that readOperator can build TK_BLANKS from it.
      // Blanks after a '_' are dropped even then.
      if (!continuation && (flags & LEXCHECK_KEEPBLANKS))
        break;
      lexEatChar();
      continue;
    }
    if (c == '\n' || c == '\r') {
      lexEatChar();
      // "\r\n" is one line end, and a lone '\r' is one too.
      if (c == '\r' && lexPeekChar() == '\n')
        lexEatChar();
      if (continuation) {
        token->afterSpace = -1;
        // The joined line end yields no TK_EOL for lexAdvance to count, so the line is counted
        // here. Line ends inside macro text are not source lines.
        if (ctx->macroPending == 0)
          ++ctx->lineNum;
        continuation = false;
        continue;
      }
      setSingle(token, TK_EOL, TC_DELIMITER);
      appendChar(token, '\n');
      return;
    }
    if (continuation) {
      lexEatChar();
      continue;
    }
    if (c == '_' && !(flags & LEXCHECK_NOLINECONT)) {
      int n = lexPeekChar2();
      // "_x", "_1" and "__" start a name, and so does '_' before "##"; with anything else behind
      // it, '_' continues the line.
      if (!(isLetter(n) || isDigit(n) || n == '_' || (n == '#' && lexPeekChar3() == '#'))) {
        lexEatChar();
        continuation = true;
        continue;
      }
    }
    break;
  }

  // Comes after the loop so that the position is the token's first character, not the blanks or
  // the continued line before it.
  lexMarkTokenPos();
  if ((c == '!' || c == '$') && lexPeekChar2() == '"') {
    // Takes the prefix alone; the opening quote is left for the string reader.
    lexEatChar();
    token->id = c == '!' ? TK_STRLIT_ESC : TK_STRLIT_NOESC;
    token->tclass = TC_STRING;
    token->dtype = DT_NOTYPE;
    token->suffix = 0;
    // Where the string reader starts storing. When quotes are kept, the prefix fills slot 0 of the
    // text in the source's width and the rest follows from 1.
    int64_t pos = 0;
    if (flags & LEXCHECK_KEEPQUOTES) {
      if (lexIsUnicodeSource())
        token->wtext[0] = static_cast<char16_t>(c);
      else
        token->text[0] = static_cast<char>(c);
      pos = 1;
    }
    if (lexIsUnicodeSource())
      lexReadStringW(token, pos, flags);
    else
      lexReadString(token, pos, flags);
    return;
  }
  if (c == '"') {
    // With optionEscape set, a literal without prefix gets the same id as one written with '!'.
    token->id = cfgEnv.optionEscape ? TK_STRLIT_ESC : TK_STRLIT;
    token->tclass = TC_STRING;
    token->dtype = DT_NOTYPE;
    token->suffix = 0;
    if (lexIsUnicodeSource())
      lexReadStringW(token, 0, flags);
    else
      lexReadString(token, 0, flags);
    return;
  }
  if (c == '&') {
    int n = lexPeekChar2();
    // The next character alone decides: "&17" goes to the number reader, while "&8" is the
    // operator '&' followed by the number 8.
    if (n == 'H' || n == 'h' || n == 'O' || n == 'o' || n == 'B' || n == 'b' || (n >= '0' && n <= '7')) {
      lexReadNumber(token, flags);
      return;
    }
  } else if (c == '.') {
    // ".5" is a number here, but under either of these flags the '.' is a token of its own.
    if (!(flags & (LEXCHECK_NOLINECONT | LEXCHECK_RAWTEXT)) && isDigit(lexPeekChar2())) {
      lexReadNumber(token, flags);
      return;
    }
  } else if (isDigit(c)) {
    lexReadNumber(token, flags);
    return;
  } else if (isLetter(c) || c == '_') {
    // 0 means a macro was expanded and its text is now the input, so the token is read anew from
    // there.
    if (lexReadName(token, flags) == 0)
      goto restart;
    return;
  }

  if (c == '/' && !(flags & LEXCHECK_NOMULTICOMMENT) && lexPeekChar2() == '\'') {
    // Only the '/' is taken, so lexSkipComment starts at the quote.
    lexEatChar();
    lexSkipComment();
    // A comment separates like a blank: the second name in "a/' '/b" has afterSpace set.
    token->afterSpace = -1;
    goto restart;
  }
  readOperator(token, c);
}

}  // namespace

namespace {

// lexReadToken, written into lexAdvance as well: one call less per token.
[[gnu::always_inline]] inline void readToken(Token* token, LexCheckFlags flags) {
  LexContext* ctx = lexContext();
  // A blank noted before this token was asked for is handed over once, then cleared so that the
  // following token does not inherit it.
  token->afterSpace = ctx->afterSpacePending;
  ctx->afterSpacePending = 0;
  token->text[0] = 0;
  token->wtext[0] = 0;
  token->len = 0;
  token->chain = nullptr;
  token->dotPos = 0;

  // Straight from the input buffer: blanks, then a line end, a name the
  // buffer holds or a one-byte operator; the rest goes the general way.
  if (!(flags & LEXCHECK_KEEPBLANKS)) {
    int64_t count;
    // A null result means that nothing can be read straight from the buffer; the general reader
    // then does all the work.
    if (const uint8_t* p = lexScanBytes(&count)) {
      int64_t i = 0;
      while (i < count && (p[i] == ' ' || p[i] == '\t'))
        i++;
      if (i > 0) {
        // Must be noted here, because the blanks are taken from the buffer next and the general
        // reader would not see them any more.
        token->afterSpace = -1;
        lexTakeBufferedBytes(i);
      }
      // False when the buffer held nothing but blanks; the general reader then goes on behind
      // them.
      if (i < count) {
        int b = p[i];
        if (isLetter(b)) {
          lexMarkScanPos(p + i);
          // 0: a macro was expanded, its text is read the general way.
          if (lexScanName(token, flags, p + i, count - i) < 0)
            return;
        } else if (isDigit(b)) {
          lexMarkScanPos(p + i);
          // A number the scan does not accept falls through to the general reader, with its blanks
          // already taken.
          if (lexScanNumber(token, p + i, count - i))
            return;
        } else if (b == '\n') {
          lexTakeBufferedBytes(1);
          setSingle(token, TK_EOL, TC_DELIMITER);
          appendChar(token, '\n');
          return;
        } else if (kPlainOperator[b]) {
          lexMarkScanPos(p + i);
          readOperator(token, b);
          return;
        }
      }
    }
  }
  readTokenGeneral(token, flags);
}

}  // namespace

// Does not run the directive hook: a token read ahead is not current yet.
void lexReadToken(Token* token, LexCheckFlags flags) { readToken(token, flags); }


TokenId lexReadCurrentToken(LexCheckFlags flags) {
  LexContext* ctx = lexContext();
  // An id of -1 marks an empty slot, so a token already read is neither read again nor shown to
  // the hook twice.
  if (ctx->head->id == -1) {
    lexReadToken(ctx->head, flags);
    runDirectiveHook();
  }
  // The context is fetched again because the hook may have moved on to another token.
  return lexContext()->head->id;
}


namespace {

Token* lookAhead(int k, LexCheckFlags flags) {
  // The ring has four slots, one of them the current token, so at most three can lie ahead.
  if (k < 1 || k > 3)
    return nullptr;
  (void)lexPeekTokenId(flags);
  LexContext* ctx = lexContext();
  // Reads just the missing tokens: with one ahead and k = 3 it reads two. The current token was
  // read above, since the tail would otherwise pass an empty head.
  while (ctx->lookAhead < k) {
    ctx->tail = ctx->tail->next;
    lexReadToken(ctx->tail, flags);
    ++ctx->lookAhead;
  }
  Token* token = ctx->head;
  for (int i = 0; i < k; ++i)
    token = token->next;
  return token;
}

}  // namespace

// Gives 0 when k is outside 1 to 3.
TokenId lexLookAheadId(int k, LexCheckFlags flags) {
  Token* token = lookAhead(k, flags);
  return token ? token->id : 0;
}

TokenClass lexLookAheadClass(int k, LexCheckFlags flags) {
  Token* token = lookAhead(k, flags);
  return token ? token->tclass : TC_NAME;
}

// Needs at least one token read ahead, which then becomes the current one. Lines, echo and the
// hook are left to lexAdvance.
void lexDropToken() {
  LexContext* ctx = lexContext();
  ctx->head->id = -1;
  ctx->head = ctx->head->next;
  --ctx->lookAhead;
}

TokenId lexAdvance(LexCheckFlags flags) {
  LexContext* ctx = lexContext();
  // The token being left must exist before it can be echoed and counted. The suffix flags are
  // masked out because they concern the token left behind, checked below.
  if (ctx->head->id == -1)
    (void)lexPeekTokenId(flags & ~LEXCHECK_SUFFIXMASK);
  ctx = lexContext();
  if (ctx->head->suffix != 0 && (flags & LEXCHECK_SUFFIXMASK))
    lexCheckSuffix(flags);
  // The echo must come before the slot is reused for the next token.
  if (cfgEnv.ppFileNumber > 0 && ctx->directiveDepth == 0)
    lexPpEchoToken();
  Token* head = ctx->head;
  // The line number rises on leaving the line end, so a message given while TK_EOL is current
  // still names the line it closes.
  if (head->id == TK_EOL && ctx->macroPending == 0)
    ++ctx->lineNum;
  ctx->prevTokenId = head->id;
  if (ctx->lookAhead > 0) {
    lexDropToken();
  } else {
    // With nothing read ahead, the new token overwrites the old one in the same slot.
    readToken(head, flags & ~LEXCHECK_SUFFIXMASK);
  }
  runDirectiveHook();
  return lexContext()->head->id;
}

// Returns -1 and moves on if the current token has this id, else 0 with the token left in place.
int lexAccept(TokenId id, LexCheckFlags flags) {
  if (lexPeekTokenId(0) != id)
    return 0;
  lexAdvance(flags);
  return -1;
}

// upperWord must be in upper case; the token may be in any. Names, keywords and built-in keywords
// can match, so a quoted word does not.
int lexAcceptWord(const char* upperWord, LexCheckFlags flags) {
  TokenClass tclass = lexPeekTokenClass(0);
  if (tclass != TC_NAME && tclass != TC_KEYWORD && tclass != TC_BUILTINKW)
    return 0;
  const Token* token = lexContext()->head;
  int64_t i = 0;
  for (; i < token->len; ++i) {
    char c = token->text[i];
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
    // Also stops a token longer than the word: "ONCEX" against "ONCE" differs at the closing 0,
    // before anything behind it is read.
    if (c != upperWord[i])
      return 0;
  }
  // Refuses a token that is just the beginning of the word, such as "ON" for "ONCE".
  if (upperWord[i] != 0)
    return 0;
  lexAdvance(flags);
  return -1;
}

bool lexTokenIsWide(const Token* token) {
  return token->tclass == TC_STRING && lexIsUnicodeSource();
}

// Copies up to the first 0 or LEX_MAX_STRLIT units, with '?' for each unit above 255.
const char* lexWideTokenText(const Token* token) {
  int64_t n = 0;
  for (; n < LEX_MAX_STRLIT && token->wtext[n]; ++n) {
    char16_t u = token->wtext[n];
    tokenTextBuf[n] = u > 255 ? '?' : static_cast<char>(u);
  }
  tokenTextBuf[n] = 0;
  return tokenTextBuf;
}

void lexTakeTokenText(GrowBuf* out, LexCheckFlags flags) {
  const char* text = lexTokenText();
  if (strlen(text) > LEX_MAX_STRLIT) {
    char cut[LEX_MAX_STRLIT + 1];
    memcpy(cut, text, LEX_MAX_STRLIT);
    cut[LEX_MAX_STRLIT] = 0;
    gbufAssign(out, cut);
  } else {
    gbufAssign(out, text);
  }
  // Has to follow the copy, because advancing may overwrite the slot the text lies in.
  lexAdvance(flags);
}
