// Lexer: source contexts, character decoding, tokens with look-ahead, the
// literal and name readers, comments, raw lines, source-line echo and the
// token side of -pp output.
//
// Every operation works on the current LexContext; contexts form a fixed
// stack of LEX_MAX_CONTEXTS records that is never exceeded (pushing on a
// full stack is refused). The preprocessor and the parser plug in through
// lexHooks; the lexer calls nothing of theirs directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "base/cfg.h"
#include "base/text.h"
#include "base/util.h"
#include "symbols/sym.h"

// ---------------------------------------------------------------- lex_token

// The lexer's own token ids; TokenId, TokenClass, TK_NAME and the keyword
// ids are the symbol table's (symbols/sym.h).
constexpr TokenId TK_BLANKS = 32;  // run of blanks, only under LEXCHECK_KEEPBLANKS
constexpr TokenId TK_EOF = 256;
constexpr TokenId TK_EOL = 257;
constexpr TokenId TK_STMTSEP = 258;  // ':'
constexpr TokenId TK_COMMENT = 259;  // '\''
constexpr TokenId TK_STRLIT = 262;
constexpr TokenId TK_STRLIT_ESC = 263;
constexpr TokenId TK_STRLIT_NOESC = 264;
constexpr TokenId TK_EQ = 299;
constexpr TokenId TK_GT = 300;
constexpr TokenId TK_LT = 301;
constexpr TokenId TK_NE = 302;
constexpr TokenId TK_LE = 303;
constexpr TokenId TK_GE = 304;
constexpr TokenId TK_DBLARROW = 305;  // "=>"
constexpr TokenId TK_ARROW = 400;     // "->"

// The flags argument of every token operation.
using LexCheckFlags = uint32_t;
enum : LexCheckFlags {
  LEXCHECK_NOLINECONT = 0x1,       // no '_' continuation, no ".5", reader warnings off
  LEXCHECK_NODEFINE = 0x2,         // no macro expansion of names
  LEXCHECK_KEEPBLANKS = 0x4,       // a run of blanks is a token (id 32)
  LEXCHECK_RAWTEXT = 0x8,          // literal and name text as written
  LEXCHECK_KEEPQUOTES = 0x10,      // string text keeps prefix and quotes
  LEXCHECK_NOLOOKUP = 0x20,        // names are TK_NAME, not looked up
  LEXCHECK_NOPERIOD = 0x40,        // no dotted-name joining
  LEXCHECK_EATPERIOD = 0x80,       // internal: joining a dotted name
  LEXCHECK_DIRECTIVE = 0x100,      // look names up in the context's override table
  LEXCHECK_NOMULTICOMMENT = 0x200, // "/'" does not open a block comment
  LEXCHECK_NOCSUFFIX = 0x400,      // no U, L, LL, F, D number suffixes
  LEXCHECK_SUFFIXWARN = 0x800,     // lexAdvance: drop a suffix with WARN_SUFFIX_IGNORED
  LEXCHECK_SUFFIXDIALECT = 0x1000, // lexAdvance: drop unless the dialect has suffixes
  LEXCHECK_SUFFIXSTRING = 0x2000,  // lexAdvance: as above, '$' kept where allowed
};
constexpr LexCheckFlags LEXCHECK_SUFFIXMASK =
    LEXCHECK_SUFFIXWARN | LEXCHECK_SUFFIXDIALECT | LEXCHECK_SUFFIXSTRING;

constexpr int LEX_TOKEN_UNITS = 1028;       // 16-bit units of Token text
constexpr int LEX_MAX_STRLIT = 1024;        // characters kept of a string literal
constexpr int LEX_MAX_NAME = 128;           // characters kept of a name

struct Token {
  TokenId id;         // -1: the ring slot holds no token
  TokenClass tclass;
  Dtype dtype;        // literal or suffix type, a character's code, or DT_NOTYPE
  union {
    char text[LEX_TOKEN_UNITS * 2];   // 8-bit text, zero-terminated
    char16_t wtext[LEX_TOKEN_UNITS];  // a string literal of a Unicode source
  };
  int64_t len;               // characters in text
  SymbolChain* chain;        // symbols found for a name, else null
  int64_t dotPos;            // name: text length before the first joined '.';
                             // string literal: -1 when it holds a backslash
  int32_t suffix;            // type-suffix character after a name, or 0
  int32_t afterSpace;        // -1 when blanks, a continuation or a comment came before
  Token* next;               // ring link
  char numSuffix[4];         // number literal: its type suffix as written
};
static_assert(std::is_trivially_copyable_v<Token>);

// Hooks into the preprocessor and parser, set by them before the first
// module starts; null slots do nothing.
struct LexHooks {
  void (*ppInit)();                                 // preprocessor start
  void (*ppEnd)();                                  // preprocessor stop
  void (*ppCheckDirective)();                       // after a '#' token becomes current
  int (*ppMacroExpand)(Symbol* sym, Symbol* expanding);  // -1: text was pushed
  bool (*inSizeArgument)();  // parser is reading a sized type's <bits>: no ">="
};
extern LexHooks lexHooks;

[[nodiscard]] inline TokenId lexPeekTokenId(LexCheckFlags flags);  // below, inline
// Reads the current token when none is held; its id.
TokenId lexReadCurrentToken(LexCheckFlags flags);
[[nodiscard]] inline TokenClass lexPeekTokenClass(LexCheckFlags flags);  // below, inline
// k = 1..3; any other k returns 0 and reads nothing.
[[nodiscard]] TokenId lexLookAheadId(int k, LexCheckFlags flags);
[[nodiscard]] TokenClass lexLookAheadClass(int k, LexCheckFlags flags);
TokenId lexAdvance(LexCheckFlags flags);
int lexAccept(TokenId id, LexCheckFlags flags);                // -1 when consumed
int lexAcceptWord(const char* upperWord, LexCheckFlags flags);  // -1 when consumed
// 8-bit text of the current token, valid until the next call.
inline const char* lexTokenText();  // below, inline
void lexTakeTokenText(GrowBuf* out, LexCheckFlags flags);
void lexReadToken(Token* token, LexCheckFlags flags);
void lexDropToken();
// The current token (read on demand with flags 0).
inline Token* lexCurToken();  // below, inline
// A string literal of a Unicode source holds 16-bit units (wtext).
bool lexTokenIsWide(const Token* token);

// ----------------------------------------------------------------- lex_read

void lexReadNumber(Token* token, LexCheckFlags flags);
int lexReadString(Token* token, int64_t pos, LexCheckFlags flags);
int lexReadStringW(Token* token, int64_t pos, LexCheckFlags flags);
int lexReadName(Token* token, LexCheckFlags flags);  // 0: macro expanded, start over
// A name that starts at bytes[0] (a letter) of the lexScanBytes run of count:
// as lexReadName when the run holds all of it and what follows; 1 (nothing
// taken) when it does not.
int lexScanName(Token* token, LexCheckFlags flags, const uint8_t* bytes, int64_t count);
// A short decimal number at bytes[0] (a digit) of such a run, as
// lexReadNumber reads it; false (nothing taken) for any other.
bool lexScanNumber(Token* token, const uint8_t* bytes, int64_t count);
void lexCheckSuffix(LexCheckFlags flags);

// -------------------------------------------------------------- lex_context

constexpr int LEX_MAX_CONTEXTS = 17;
constexpr int LEX_INPUT_UNITS = 8192;

struct LexContext {
  Token tokens[4];          // current token and up to three read ahead, a ring
  int32_t lookAhead;        // tokens read beyond the current one
  Token* head;              // the current token
  Token* tail;              // the last token read ahead
  int32_t char0, char1, char2;  // current character and two more; -1 not read
  int64_t lineNum;          // 1-based line of the current position
  TokenId prevTokenId;      // last token consumed; -1 at the start
  int64_t directiveDepth;   // >0 inside a directive or an argument re-scan
  Symbol* expandingMacro;   // #define whose text is being read, or null
  Symbol* keywordOverride;  // table of names under LEXCHECK_DIRECTIVE
  int64_t rescanMode;       // 0 reading a file, -1 re-scanning text
  int64_t macroPending;     // units left in the macro text
  const void* macroPos;     // read position in macroText
  GrowBuf macroText;        // pushed-back text: bytes, or 16-bit units for Unicode
  int64_t macroMade;        // units pushed since the last run of expansions began
  int64_t inputPending;     // units unread in the input buffer
  const void* inputPos;     // read position in the input buffer
  union {
    uint8_t bytes[LEX_INPUT_UNITS + 1];
    char16_t units[LEX_INPUT_UNITS + 1];
  } input;                  // decoded source text
  int64_t bufFilePos;       // 0-based file offset of the last refill
  int64_t tokenPos;         // 0-based file offset of the current token
  GrowBuf lineText;         // current line, recorded for debug-info comments
  int32_t afterSpacePending;  // blanks skipped before the next token
  int32_t nulReported;      // a NUL in the input was reported
};
static_assert(std::is_trivially_copyable_v<LexContext>);

// Module-level state beside the contexts.
struct LexState {
  LexContext contexts[LEX_MAX_CONTEXTS];
  LexContext* cur;         // the current record
  GrowBuf ppLine;          // pending line of the -pp output
  int32_t macroBracketOpen;  // line text is inside " [Macro Expansion: "
  int32_t commentDepth;    // nesting of the block comment being skipped
};
extern LexState lexState;

// The current context.
inline LexContext* lexContext() { return lexState.cur; }
// The parser asks for the current token's id many times per token.
inline TokenId lexPeekTokenId(LexCheckFlags flags) {
  TokenId id = lexState.cur->head->id;
  return id != -1 ? id : lexReadCurrentToken(flags);
}
inline TokenClass lexPeekTokenClass(LexCheckFlags flags) {
  (void)lexPeekTokenId(flags);
  return lexState.cur->head->tclass;
}
inline Token* lexCurToken() {
  LexContext* ctx = lexState.cur;
  if (ctx->head->id == -1)
    (void)lexPeekTokenId(0);
  return ctx->head;
}
// lexTokenText of a string literal of a Unicode source.
const char* lexWideTokenText(const Token* token);
inline const char* lexTokenText() {
  Token* token = lexCurToken();
  if (token->tclass == TC_STRING && cfgEnv.sourceEncoding != ENC_NONE)
    return lexWideTokenText(token);
  return token->text;
}

// Index of the current context in the stack (0 = the module's main file).
int lexContextDepth();

// Makes the next record current; false (nothing pushed, nothing reported)
// when the stack is full: callers give their own error.
[[nodiscard]] bool lexPushContext();
void lexPopContext();
// mode 0 for a file, -1 for a re-scan; noPpStart suppresses the preprocessor.
void lexInitContext(int noPpStart, int mode);
void lexEnd();

// ----------------------------------------------------------------- lex_char

int lexPeekChar2();
int lexPeekChar3();
int lexSkipBlanks();  // -1 when at least one blank was skipped
int lexReadChar();
void lexSkipSourceUnit();
// Called for every character of the source: inline, with the common case
// (a byte of an 8-bit source in the input buffer, no macro text pending and
// no line text to record) read here and the rest left to lexReadChar and
// lexSkipSourceUnit.
inline int lexPeekChar() {
  LexContext* ctx = lexState.cur;
  if (ctx->char0 == -1) {
    int unit = 0;
    if (ctx->macroPending <= 0 && ctx->inputPending > 0 && cfgEnv.sourceEncoding == ENC_NONE)
      unit = *static_cast<const uint8_t*>(ctx->inputPos);
    if (unit != 0 && !(cfgGetOption(CFG_OPT_DEBUGINFO) && cfgEnv.includeLevel == 0))
      ctx->char0 = unit;
    else
      ctx->char0 = lexReadChar();
  }
  return ctx->char0;
}
inline void lexEatChar() {
  LexContext* ctx = lexState.cur;
  if (ctx->char1 == -1) {
    if (ctx->macroPending <= 0 && ctx->char0 != 0 && ctx->inputPending > 0 &&
        cfgEnv.sourceEncoding == ENC_NONE) {
      --ctx->inputPending;
      ctx->inputPos = static_cast<const uint8_t*>(ctx->inputPos) + 1;
    } else {
      lexSkipSourceUnit();
    }
    ctx->char0 = -1;
  } else {
    ctx->char0 = ctx->char1;
    ctx->char1 = ctx->char2;
    ctx->char2 = -1;
  }
}
void lexRefillInput();
// The unread bytes of the input buffer, for a reader that takes a run of
// them at once: null (and nothing to take) unless no character is held, no
// macro text is pending, the source is 8-bit and no line text is recorded.
const uint8_t* lexBufferedBytes(int64_t* count);
// As lexBufferedBytes, but a current character peeked from the buffer (and
// no more) is let go first, as it is still the first byte there. Inline: the
// tokenizer asks once per token.
inline const uint8_t* lexScanBytes(int64_t* count) {
  LexContext* ctx = lexState.cur;
  *count = 0;
  if (ctx->char1 != -1 || ctx->macroPending > 0 || ctx->inputPending <= 0 || cfgEnv.sourceEncoding != ENC_NONE ||
      (cfgGetOption(CFG_OPT_DEBUGINFO) && cfgEnv.includeLevel == 0))
    return nullptr;
  const auto* pos = static_cast<const uint8_t*>(ctx->inputPos);
  if (ctx->char0 != -1) {
    if (ctx->char0 == 0 || ctx->char0 != *pos)
      return nullptr;
    ctx->char0 = -1;
  }
  *count = ctx->inputPending;
  return pos;
}
// Takes count of those bytes, as as many peeks and eats would.
inline void lexTakeBufferedBytes(int64_t count) {
  LexContext* ctx = lexState.cur;
  ctx->inputPending -= count;
  ctx->inputPos = static_cast<const uint8_t*>(ctx->inputPos) + count;
}
// lexMarkTokenPos for a token at pos of the lexScanBytes run.
inline void lexMarkScanPos(const uint8_t* pos) {
  LexContext* ctx = lexState.cur;
  ctx->tokenPos = ctx->bufFilePos + (pos - ctx->input.bytes);
}
// Records the file offset of the current character as the token position.
void lexMarkTokenPos();
// Whether the current source is decoded into 16-bit units.
bool lexIsUnicodeSource();
// The open source file (cfgEnv.sourceFileNumber): 0-based positions.
int64_t lexSourceRead(void* dst, int64_t count);  // bytes read
int64_t lexSourceTell();
void lexSourceSeek(int64_t offset);
bool lexSourceAtEnd();

// ----------------------------------------------------------------- lex_line

void lexSkipComment();
TokenId lexReadRawUntil(int stopChar, GrowBuf* out, int noCollect);
void lexSkipRestOfLine();
// The current source line of an 8-bit source ("" for a Unicode one), in a
// buffer of the lexer valid until the next call; *marker gets blanks (TABs
// where the line has them) up to the token's column, then '^'.
const char* lexGetSourceLine(const char** marker, bool trim);
void lexRecordLineChar(int ch);
void lexPpEchoToken();
void lexPpAppendText(const char* text);
// Writes one line to the -pp output (cfgEnv.ppFileNumber).
void lexWritePpLine(const char* text);
const char* lexTokenSourceText(TokenId strlitId);
