// File statements and functions: OPEN in its long and short forms and
// CLOSE. The statement forms append the runtime call with the error check;
// the function forms give the runtime's error code as their value. Mode,
// access, lock and device words are recognised by their text.
#include <string>

#include "ast.h"
#include "cfg.h"
#include "diag.h"
#include "parse.h"
#include "rtl.h"

namespace {

// Parses OPEN and CLOSE as statements and as functions and builds the runtime calls for them.
// parseFileInstall registers parseFileStmt and parseFileFunc for both keywords, and these pass
// isFunction down as 0 or -1; that flag decides whether parentheses are required and whether
// commas between clauses are accepted. parseFileOpen reads the long form's clauses in a fixed
// order, but hands over to openShort when its first expression turns out to be a mode string. The
// dispatchers consume OPEN themselves, while parseFileClose consumes CLOSE.
constexpr TokenId TK_OPEN = 470, TK_CLOSE = 471, TK_ACCESS = 475, TK_AS = 376, TK_ENCODING = 484,
                  TK_SHARED = 312;
constexpr LexCheckFlags kKw = LEXCHECK_SUFFIXWARN;

AstNode* intConst(int64_t value) { return astNewConstInt(value, DT_INTEGER, nullptr); }

void expectClose() {
  if (!lexAccept(')', 0)) {
    diagError(7);
    parseSkipUntil(')', true, 0, false);
  }
}

// The result of lexAccept is dropped, so the comma is never required; in the statement form it
// stays unread.
void optionalComma(int isFunction) {
  if (isFunction) lexAccept(',', 0);
}

// The '#' may be left out, but the number may not: without one, error 327 is given and a default
// INTEGER keeps the tree complete.
AstNode* fileNumber() {
  lexAccept('#', 0);
  AstNode* number = parseExpression();
  if (number) return number;
  diagError(327);
  return astBuildDefaultValue(DT_INTEGER, nullptr);
}

std::string upperText() {
  std::string text = lexTokenText();
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return text;
}

// CONS, PIPE, SCRN, LPT and COM only where no declared name is spelled so.
int deviceKind() {
  static constexpr const char* words[] = {"CONS", "ERR", "PIPE", "SCRN", "LPT", "COM"};
  TokenClass c = lexPeekTokenClass(0);
  if (c != TC_NAME && c != TC_KEYWORD && c != TC_BUILTINKW) return 0;
  std::string text = upperText();
  for (int i = 0; i < 6; i++) {
    if (text != words[i]) continue;
    // ERR, at index 1, is exempt from this test. Any other word with a symbol chain is left
    // unread, so a variable named PIPE can still serve as the file name.
    if (i != 1 && lexCurToken()->chain) return 0;
    lexAdvance(kKw);
    return i + 1;
  }
  return 0;
}

// OPEN mode$, [#]n, name$ [, [reclen] [, [access$] [, lock$]]]
AstNode* openShort(AstNode* modeText, int isFunction) {
  AstNode* number = fileNumber();
  if (!lexAccept(',', 0)) diagError(16);
  AstNode* name = parseExprOrZero(DT_STRING);
  AstNode* recLen = nullptr;
  AstNode* accessText = nullptr;
  AstNode* lockText = nullptr;
  if (lexAccept(',', 0)) {
    // A comma here means an empty slot: in OPEN m, n, f, , a the record length stays null and a is
    // read as the access text.
    if (lexPeekTokenId(0) != ',') recLen = parseExprOrZero(DT_INTEGER);
    if (lexAccept(',', 0)) {
      if (lexPeekTokenId(0) != ',') accessText = parseExprOrZero(DT_STRING);
      if (lexAccept(',', 0)) lockText = parseExprOrZero(DT_STRING);
    }
  }
  if (isFunction) expectClose();
  return rtlCallFileOpenShort(name, modeText, accessText ? accessText : astNewStrLiteral(""),
                              lockText ? lockText : astNewStrLiteral(""), number, recLen ? recLen : intConst(0),
                              isFunction);
}

}  // namespace

// OPEN [device] name [FOR mode] [ENCODING e] [ACCESS a] [SHARED | LOCK l] AS [#]n [LEN = r]
// OPEN mode$, [#]n, name$ [, ...]; the caller has consumed OPEN.
AstNode* parseFileOpen(int isFunction) {
  bool qb = cfgGetOption(CFG_OPT_LANG) == CFG_LANG_QB;
  // Kind 0 means no device word and 1 to 6 follow the order in deviceKind; 7 marks the QB dialect,
  // where device words are not looked for.
  int kind = qb ? 7 : deviceKind();
  if (isFunction && !lexAccept('(', 0)) diagError(6);
  AstNode* name;
  // CONS, ERR and SCRN take no name, so the call gets an empty one.
  if (kind == 1 || kind == 2 || kind == 4) {
    name = astNewStrLiteral("");
  } else {
    name = parseExprOrZero(DT_STRING);
    if (isFunction) lexAccept(',', 0);
  }
  if (kind == 0 || kind == 7) {
    bool shortForm;
    if (isFunction) {
      TokenId at = lexPeekTokenId(0);
      // The comma after the name is already consumed here, so the next token decides: FOR, ACCESS
      // or AS continues the long form, anything else starts the short one.
      shortForm = at != TK_FOR && at != TK_ACCESS && at != TK_AS && upperText() != "ACCESS";
    } else {
      shortForm = lexAccept(',', 0) != 0;
    }
    if (shortForm) return openShort(name, isFunction);
  }

  // Without FOR the mode is 1, RANDOM; the values are the indexes of the table below.
  int64_t mode = 1;
  if (lexAccept(TK_FOR, kKw)) {
    static constexpr const char* modes[] = {"BINARY", "RANDOM", "INPUT", "OUTPUT", "APPEND"};
    std::string text = upperText();
    mode = -1;
    for (int i = 0; i < 5; i++)
      if (text == modes[i]) mode = i;
    if (mode < 0) {
      astDeleteTree(name);
      return nullptr;
    }
    lexAdvance(kKw);
  }
  optionalComma(isFunction);
  AstNode* encoding = nullptr;
  // ENCODING is read only for INPUT, OUTPUT and APPEND, modes 2 to 4.
  if (!qb && (mode == 2 || mode == 3 || mode == 4) && lexAccept(TK_ENCODING, kKw)) {
    encoding = parseExprOrZero(DT_STRING);
    optionalComma(isFunction);
  }
  int64_t access = 0;
  if (lexAcceptWord("ACCESS", kKw)) {
    // READ gives 1, WRITE 2 and READ WRITE 3, the sum of both; LOCK below uses the same values,
    // and SHARED leaves its 0.
    if (lexAcceptWord("WRITE", kKw)) access = 2;
    else if (lexAcceptWord("READ", kKw)) access = lexAcceptWord("WRITE", kKw) ? 3 : 1;
    optionalComma(isFunction);
  }
  int64_t lock = 0;
  if (lexAccept(TK_SHARED, kKw)) {
    optionalComma(isFunction);
  } else if (lexAcceptWord("LOCK", kKw)) {
    if (lexAcceptWord("WRITE", kKw)) lock = 2;
    else if (lexAcceptWord("READ", kKw)) lock = lexAcceptWord("WRITE", kKw) ? 3 : 1;
    optionalComma(isFunction);
  }
  if (!lexAccept(TK_AS, kKw)) diagError(5);
  AstNode* number = fileNumber();
  optionalComma(isFunction);
  AstNode* recLen = nullptr;
  if (lexAcceptWord("LEN", kKw)) {
    if (parseMatchAssignOp()) recLen = parseExprOrZero(DT_INTEGER);
    else diagError(10);
  }
  if (isFunction) expectClose();
  return rtlCallFileOpen(name, intConst(mode), intConst(access), intConst(lock), number,
                         recLen ? recLen : intConst(0), encoding, isFunction, kind);
}

// CLOSE [[#]n {, [#]n}] | CLOSE([#]n)
AstNode* parseFileClose(int isFunction) {
  lexAdvance(kKw);
  if (isFunction && !lexAccept('(', 0)) diagError(6);
  AstNode* last = nullptr;
  bool first = true;
  // The statement form builds one call for each number, so CLOSE #1, #2 makes two; the function
  // form stops after one.
  do {
    bool hash = lexAccept('#', 0) != 0;
    AstNode* number = parseExpression();
    // A bare CLOSE passes a null number on to the runtime call. After a '#' or a comma a number is
    // due, so its absence is error 327.
    if (!number && (hash || !first)) {
      diagError(327);
      number = intConst(0);
    }
    last = rtlCallFileClose(number, isFunction);
    if (!last) return nullptr;
    first = false;
  } while (!isFunction && lexAccept(',', 0));
  if (isFunction) expectClose();
  return last;
}

int parseFileStmt(TokenId id) {
  switch (id) {
    case TK_OPEN: lexAdvance(kKw); return parseFileOpen(0) ? -1 : 0;
    case TK_CLOSE: return parseFileClose(0) ? -1 : 0;
    default: return 0;
  }
}

AstNode* parseFileFunc(TokenId id) {
  switch (id) {
    case TK_OPEN: lexAdvance(kKw); return parseFileOpen(-1);
    case TK_CLOSE: return parseFileClose(-1);
    default: return nullptr;
  }
}

void parseFileInstall() {
  for (TokenId id : {TK_OPEN, TK_CLOSE}) {
    parseBuiltinRegisterStmt(id, parseFileStmt);
    parseBuiltinRegisterFunc(id, parseFileFunc, true);
  }
}
