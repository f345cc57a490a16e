// Line-level lexer services: block comments, raw reading to the end of a
// line, the source-line echo with its caret for diagnostics (re-read from the
// file, bounded by a fixed buffer, file position restored), the line text kept
// for debug-info comments, and the token side of the -pp output.
#include <cstdio>
#include <cstring>
#include <string>

#include "base/cfg.h"
#include "base/diag.h"
#include "base/text.h"
#include "lex/lex.h"
#include "zq.h"

namespace {

// The echo window starts up to 512 bytes before the token and spans 1024, so at least half of it
// is left for the rest of the line. A token 600 bytes into its line gets an echo that begins
// mid-line, with the caret at column 512.
constexpr int kEchoBefore = 512;
constexpr int kEchoSize = 1024;

// One byte more than a full read, for the terminator. These buffers are static, so a returned
// pointer holds its text only until the next call that fills the same buffer.
char echoBuf[kEchoSize + 1];
char markerBuf[kEchoSize + 2];
char sourceTextBuf[LEX_MAX_STRLIT * 2 + 8];

void countLine() {
  // A line end met while macro text is pending comes from the expansion, not from the file, so it
  // must not move the line number.
  if (lexContext()->macroPending == 0)
    ++lexContext()->lineNum;
}

// The source form of a Unicode source's literal, written as UTF-8 so that
// the -pp output keeps characters beyond 8 bits.
std::string wideSourceText(const Token* token) {
  std::string out;
  if (token->id == TK_STRLIT_ESC)
    out += '!';
  else if (token->id == TK_STRLIT_NOESC)
    out += '$';
  out += '"';
  char16_t prev = 0;
  for (const char16_t* p = token->wtext; *p; ++p) {
    uint32_t c = *p;
    // A quote inside the literal is doubled again, except in an escaped literal right after a
    // backslash, where \" already stands for it.
    if (c == '"' && !(token->id == TK_STRLIT_ESC && prev == '\\'))
      out += '"';
    // Joins a surrogate pair into one code point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
    // 0x1F600. At the last unit p[1] is the terminator, so the look ahead stays inside the text.
    if (c >= 0xD800 && c < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
      ++p;
    }
    textAppendUtf8(out, c);
    prev = static_cast<char16_t>(c);
  }
  out += '"';
  return out;
}

void appendText(GrowBuf* out, const char* text) {
  if (out)
    gbufConcat(out, text);
}

}  // namespace

// Entered with the '/' already consumed. Depth 0 is the outer comment, so /' a /' b '/ c '/ runs
// through depths 0, 1, 0 and returns at the last mark. Line ends are counted on the way, a CR LF
// pair once.
void lexSkipComment() {
  lexEatChar();  // the '\'' after '/'
  lexState.commentDepth = 0;
  for (;;) {
    int c = lexPeekChar();
    switch (c) {
      case 0:
        // The end of input is not consumed, so the caller still meets it.
        diagErrorEx(ERR_UNTERMINATED_COMMENT, nullptr, 0, 0, nullptr);
        return;
      case '\n':
        lexEatChar();
        countLine();
        break;
      case '\r':
        lexEatChar();
        if (lexPeekChar() == '\n')
          lexEatChar();
        countLine();
        break;
      case '\'':
        lexEatChar();
        // The character after the quote is only peeked at: in ''/ the second quote is examined by
        // the next round and still closes the comment.
        if (lexPeekChar() == '/') {
          lexEatChar();
          if (lexState.commentDepth == 0)
            return;
          --lexState.commentDepth;
        }
        break;
      case '/':
        lexEatChar();
        if (lexPeekChar() == '\'') {
          lexEatChar();
          ++lexState.commentDepth;
        }
        break;
      default:
        lexEatChar();
        break;
    }
  }
}

// Works in two stages: tokens already read ahead are handed over first, since their characters
// have left the input, then the rest is taken as raw characters. Returns the id of the ending
// token, which is left in the head slot as the current token.
TokenId lexReadRawUntil(int stopChar, GrowBuf* out, int noCollect) {
  LexContext* ctx = lexContext();
  bool collect = out && !noCollect;
  if (collect)
    gbufClear(out);
  auto ends = [&](const Token* token) {
    return token->id == TK_EOF || token->id == TK_EOL || token->id == stopChar;
  };
  while (ctx->lookAhead >= 1) {
    if (ends(ctx->head))
      return ctx->head->id;
    if (collect)
      appendText(out, lexTokenText());
    lexDropToken();
  }
  Token* token = ctx->head;
  // An id of -1 marks a slot with no token read into it; otherwise the current token still has to
  // be tested and collected.
  if (token->id != -1) {
    if (ends(token))
      return token->id;
    if (collect)
      appendText(out, lexTokenText());
  }
  char one[2] = {0, 0};
  for (;;) {
    int c = lexPeekChar();
    // The end of input and the stop character are only peeked at and stay in the input; a line end
    // is consumed, CR LF as one. The head slot is then filled by hand, as if the lexer had read
    // that token.
    if (c == 0 || c == '\n' || c == '\r' || c == stopChar) {
      token->tclass = TC_DELIMITER;
      token->dtype = DT_NOTYPE;
      token->suffix = 0;
      token->len = 0;
      token->text[0] = 0;
      if (c == 0) {
        token->id = TK_EOF;
      } else if (c == stopChar) {
        token->id = c;
        token->dtype = c;
        token->text[0] = static_cast<char>(c);
        token->text[1] = 0;
        token->len = 1;
      } else {
        lexEatChar();
        if (c == '\r' && lexPeekChar() == '\n')
          lexEatChar();
        token->id = TK_EOL;
        token->text[0] = '\n';
        token->text[1] = 0;
        token->len = 1;
      }
      return token->id;
    }
    lexEatChar();
    if (collect) {
      one[0] = static_cast<char>(c > 255 ? '?' : c);
      gbufConcat(out, one);
    }
  }
}

// With -1 as the stop character, just a line end or the end of input stops the read.
void lexSkipRestOfLine() { (void)lexReadRawUntil(-1, nullptr, -1); }

// Returns the echo inside a static buffer and hands out the caret line through marker. Both are
// empty strings, not null, when there is no context, no open source file or a Unicode source.
const char* lexGetSourceLine(const char** marker, bool trim) {
  markerBuf[0] = 0;
  echoBuf[0] = 0;
  if (marker)
    *marker = markerBuf;
  LexContext* ctx = lexContext();
  if (!ctx || lexIsUnicodeSource() || cfgEnv.sourceFileNumber <= 0)
    return echoBuf;
  // Re-scanned macro text has no place in the file, so the position comes from the context that
  // started the re-scan.
  if (ctx->rescanMode != 0 && ctx != &lexState.contexts[0])
    ctx = ctx - 1;
  int64_t pos = ctx->tokenPos;
  int64_t start = pos - kEchoBefore;
  int64_t before = kEchoBefore;
  if (start < 0) {
    before = pos;
    start = 0;
  }
  int64_t saved = lexSourceTell();
  lexSourceSeek(start);
  int64_t got = lexSourceRead(echoBuf, kEchoSize);
  // The lexer goes on reading from this same file, so its position has to be put back before
  // anything else happens.
  lexSourceSeek(saved);
  if (got < 0)
    got = 0;
  echoBuf[got] = 0;
  // A short or failed read may end before the token; the backward scan must not start beyond the
  // bytes obtained.
  if (before > got)
    before = got;

  int64_t column = 0;
  // Walks back from the token to the line start. With the token at offset 20 and a line starting
  // at 15, before is 20, column becomes 5 and the line begins at echoBuf + 15.
  while (column < before) {
    char c = echoBuf[before - 1 - column];
    if (c == '\n' || c == '\r')
      break;
    ++column;
  }
  char* line = echoBuf + (before - column);
  line[strcspn(line, "\r\n")] = 0;
  // Tabs are copied into the marker, so the caret lines up under the token whatever the tab width.
  for (int64_t i = 0; i < column; ++i)
    markerBuf[i] = line[i] == '\t' ? '\t' : ' ';
  markerBuf[column] = '^';
  markerBuf[column + 1] = 0;
  if (trim) {
    while (*line == ' ' || *line == '\t')
      ++line;
    size_t n = strlen(line);
    while (n > 0 && (line[n - 1] == ' ' || line[n - 1] == '\t'))
      line[--n] = 0;
  }
  return line;
}

// Collects main-file text only, and wraps what comes from a macro: an expansion to 1 is recorded
// as " [Macro Expansion: 1 ] ". The bracket is closed by the first character that is not macro
// text, even a line end, which is itself not stored.
void lexRecordLineChar(int ch) {
  LexContext* ctx = lexContext();
  if (!cfgGetOption(CFG_OPT_DEBUGINFO) || cfgEnv.includeLevel != 0)
    return;
  if (ctx->macroPending > 0) {
    if (!lexState.macroBracketOpen) {
      gbufConcat(&ctx->lineText, " [Macro Expansion: ");
      lexState.macroBracketOpen = -1;
    }
  } else if (lexState.macroBracketOpen) {
    gbufConcat(&ctx->lineText, " ] ");
    lexState.macroBracketOpen = 0;
  }
  if (ch == 0 || ch == '\n' || ch == '\r')
    return;
  if ((ch < 32 && ch != '\t' && ch != 11 && ch != 12) || ch > 255)
    ch = '?';
  gbufAppendChar(&ctx->lineText, static_cast<char>(ch));
}

void lexWritePpLine(const char* text) {
  if (cfgEnv.ppFileNumber > 0)
    zq_PrintString(cfgEnv.ppFileNumber, zq_StrAllocTempDescZ(text), ZQ_PRINT_NEWLINE);
}

void lexPpAppendText(const char* text) { gbufConcat(&lexState.ppLine, text); }

void lexPpEchoToken() {
  LexContext* ctx = lexContext();
  const Token* token = lexCurToken();
  if (token->id == TK_COMMENT || token->id == TK_REM)
    return;
  if (token->id == TK_EOF || token->id == TK_EOL) {
    // Nothing is pending: an empty line is written only when one line end directly follows
    // another, so a blank source line survives.
    if (lexState.ppLine.length == 0) {
      if (token->id == TK_EOL && ctx->prevTokenId == TK_EOL)
        lexWritePpLine("");
      return;
    }
    lexWritePpLine(gbufText(&lexState.ppLine));
    gbufClear(&lexState.ppLine);
    return;
  }
  // Any run of white space before a token comes out as a single space.
  if (token->afterSpace)
    lexPpAppendText(" ");
  if (token->id == TK_STRLIT || token->id == TK_STRLIT_ESC || token->id == TK_STRLIT_NOESC) {
    if (lexTokenIsWide(token))
      lexPpAppendText(wideSourceText(token).c_str());
    else
      lexPpAppendText(lexTokenSourceText(token->id));
    return;
  }
  lexPpAppendText(lexTokenText());
  // Type suffixes are kept apart from the text; without them the output
  // would name other variables and type its numbers differently.
  if (token->tclass == TC_NUMBER) {
    lexPpAppendText(token->numSuffix);
  } else if (token->suffix) {
    char suffix[2] = {static_cast<char>(token->suffix), 0};
    lexPpAppendText(suffix);
  }
}

const char* lexTokenSourceText(TokenId strlitId) {
  const char* text = lexTokenText();
  char* out = sourceTextBuf;
  if (strlitId == TK_STRLIT_ESC)
    *out++ = '!';
  else if (strlitId == TK_STRLIT_NOESC)
    *out++ = '$';
  *out++ = '"';
  // Leaves four bytes free: the last round can start at end - 1 and write two characters, after
  // which the closing quote and the terminator still fit.
  char* end = sourceTextBuf + sizeof sourceTextBuf - 4;
  char prev = 0;
  for (const char* p = text; *p && out < end; ++p) {
    if (*p == '"' && !(strlitId == TK_STRLIT_ESC && prev == '\\'))
      *out++ = '"';
    *out++ = *p;
    prev = *p;
  }
  *out++ = '"';
  *out = 0;
  return sourceTextBuf;
}
