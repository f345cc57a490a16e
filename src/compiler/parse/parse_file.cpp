// File statements and functions: OPEN in its long and short forms, CLOSE,
// SEEK, PUT #, GET #, LOCK/UNLOCK, NAME and the INPUT()/WINPUT() functions.
// Each operation is one runtime call; a statement appends it (error-checked
// by the builder), a function returns it so its value is the runtime's
// result. A missing operand is reported and replaced by a default, so the
// statement is still built.
#include <cctype>
#include <string>

#include "ast/ast.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "parse/parse.h"
#include "rtl/rtl.h"

namespace {

constexpr LexCheckFlags kKw = LEXCHECK_SUFFIXWARN;

bool isQb() { return cfgGetOption(CFG_OPT_LANG) == CFG_LANG_QB; }

AstNode* intConst(int64_t value) { return astNewConstInt(value, DT_INTEGER, nullptr); }

// The current token's text upper-cased.
std::string upperText() {
  std::string text = lexTokenText();
  for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// [#]n; a missing number is ERR_EXPECTED_FILE_NUMBER and the INTEGER default.
AstNode* fileNumber() {
  lexAccept('#', 0);
  AstNode* number = parseExpression();
  if (number) return number;
  diagError(ERR_EXPECTED_FILE_NUMBER);
  return astBuildDefaultValue(DT_INTEGER, nullptr);
}

void expectOpen() {
  if (!lexAccept('(', 0)) diagError(ERR_EXPECTED_LPAREN);
}

void expectClose() {
  if (!lexAccept(')', 0)) {
    diagError(ERR_EXPECTED_RPAREN);
    parseSkipUntil(')', true, 0, false);
  }
}

void expectComma() {
  if (!lexAccept(',', 0)) diagError(ERR_EXPECTED_COMMA);
}

void optionalComma(int isFunction) {
  if (isFunction) lexAccept(',', 0);
}

// Drops a refused operand: to ')' in a function, else to the statement's end.
AstNode* refuseOperand(AstNode* tree, int32_t error, int isFunction) {
  astDeleteTree(tree);
  diagError(error, true);
  if (isFunction) parseSkipUntil(')', false, 0, false);
  else parseSkipUntil(-1, false, 0, false);
  return intConst(0);
}

// A whole-array operand `name()`: the array form, or refused for an array
// of variable-length strings. 1: array form taken, 0: not an array, -1: refused.
int wholeArray(AstNode* operand) {
  if (lexPeekTokenId(0) != '(' || lexLookAheadId(1, 0) != ')' || !operand->sym || !symIsArray(operand->sym))
    return 0;
  if (dtypeRowType(operand->sym->dtype) == DT_STRING) return -1;
  lexAdvance(0);
  lexAdvance(0);
  return 1;
}

bool isStringOperand(const AstNode* operand) {
  Dtype t = dtypeRowType(operand->dtype);
  return !dtypeIsPtr(operand->dtype) && (t == DT_STRING || t == DT_FIXSTR);
}

// The element count of PUT/GET as an INTEGER, with the pointer warning.
AstNode* countToInteger(AstNode* count) {
  if (dtypeIsPtr(count->dtype)) diagWarning(WARN_POINTER_TO_SCALAR);
  if (dtypeBase(count->dtype) == DT_INTEGER) return count;
  AstNode* conv = astNewConv(DT_INTEGER, nullptr, count, 0, nullptr);
  if (!conv) {
    diagError(ERR_SYNTAX, true);
    astDeleteTree(count);
  }
  return conv;
}

// An operand given where none is allowed is reported and freed.
void dropExtraCount(AstNode* count) {
  diagError(ERR_ELEMENTS_NOT_EMPTY);
  astDeleteTree(count);
}

// Device words of OPEN; the kind is the row's index + 1.
constexpr const char* kDevices[] = {"CONS", "ERR", "PIPE", "SCRN", "LPT", "COM"};

int openDeviceKind() {
  if (isQb()) return 7;
  std::string word = upperText();
  for (int i = 0; i < 6; i++) {
    if (word != kDevices[i]) continue;
    // Only ERR is a keyword; the others yield to a declared name spelled so.
    if (lexPeekTokenId(0) != TK_ERR && lexCurToken()->chain) return 0;
    lexAdvance(kKw);
    return i + 1;
  }
  return 0;
}

// OPEN mode$, [#]n, name$ [, [reclen] [, [access$] [, lock$]]]
AstNode* openShort(AstNode* modeText, int isFunction) {
  AstNode* number = fileNumber();
  expectComma();
  AstNode* name = parseExprOrZero(DT_STRING);
  AstNode* recLen = nullptr;
  AstNode* accessText = nullptr;
  AstNode* lockText = nullptr;
  if (lexAccept(',', 0)) {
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

// READ, WRITE or READ WRITE after ACCESS or LOCK: 1, 2, 3, or 0 for neither.
int64_t readWriteWord() {
  if (lexAccept(TK_WRITE, kKw)) return 2;
  if (lexAccept(TK_READ, kKw)) return lexAccept(TK_WRITE, kKw) ? 3 : 1;
  return 0;
}

int64_t openMode() {
  static constexpr const char* modes[] = {"BINARY", "RANDOM", "INPUT", "OUTPUT", "APPEND"};
  std::string word = upperText();
  for (int64_t i = 0; i < 5; i++) {
    if (word == modes[i]) {
      lexAdvance(kKw);
      return i;
    }
  }
  return -1;
}

}  // namespace

// OPEN [device] [name] [FOR mode] [ENCODING e] [ACCESS a] [SHARED | LOCK l] AS [#]n [LEN = reclen]
// OPEN mode$, [#]n, name$ [, ...]; the function forms take the same inside parentheses.
AstNode* parseFileOpen(int isFunction) {
  int kind = openDeviceKind();
  if (isFunction) expectOpen();
  AstNode* name;
  if (kind == 1 || kind == 2 || kind == 4) {
    name = astNewStrLiteral("");
  } else {
    name = parseExprOrZero(DT_STRING);
    if (kind == 0 || kind == 7) {
      bool isShort;
      if (isFunction) {
        lexAccept(',', 0);
        TokenId id = lexPeekTokenId(0);
        isShort = id != TK_FOR && id != TK_ACCESS && id != TK_AS;
      } else {
        isShort = lexAccept(',', 0) != 0;
      }
      if (isShort) return openShort(name, isFunction);
    } else {
      optionalComma(isFunction);
    }
  }

  int64_t mode = 1;
  if (lexAccept(TK_FOR, kKw)) {
    mode = openMode();
    if (mode < 0) {
      astDeleteTree(name);
      return nullptr;
    }
  }
  optionalComma(isFunction);

  AstNode* encoding = nullptr;
  if (!isQb() && mode >= 2 && lexAccept(TK_ENCODING, kKw)) {
    encoding = parseExprOrZero(DT_STRING);
    optionalComma(isFunction);
  }

  int64_t access = 0;
  if (lexAccept(TK_ACCESS, kKw)) {
    access = readWriteWord();
    optionalComma(isFunction);
  }

  int64_t lock = 0;
  if (lexAccept(TK_SHARED, kKw)) {
    optionalComma(isFunction);
  } else if (lexAccept(TK_LOCK, kKw)) {
    lock = readWriteWord();
    optionalComma(isFunction);
  }

  if (!lexAccept(TK_AS, kKw)) diagError(ERR_EXPECTED_AS);
  AstNode* number = fileNumber();
  optionalComma(isFunction);

  AstNode* recLen = nullptr;
  if (lexAccept(TK_LEN, kKw)) {
    if (parseMatchAssignOp()) recLen = parseExprOrZero(DT_INTEGER);
    else diagError(ERR_EXPECTED_EQ);
  }
  if (isFunction) expectClose();
  return rtlCallFileOpen(name, intConst(mode), intConst(access), intConst(lock), number,
                         recLen ? recLen : intConst(0), encoding, isFunction, kind);
}

// CLOSE [[#]n {, [#]n}] | CLOSE([#]n) as a function
AstNode* parseFileClose(int isFunction) {
  lexAdvance(kKw);
  if (isFunction) expectOpen();
  AstNode* call = nullptr;
  bool first = true;
  do {
    lexAccept('#', 0);
    AstNode* number = parseExpression();
    if (!number && !first) {
      diagError(ERR_EXPECTED_FILE_NUMBER);
      number = intConst(0);
    }
    first = false;
    call = rtlCallFileClose(number, isFunction);
    if (!call) return nullptr;
  } while (!isFunction && lexAccept(',', 0));
  if (isFunction) expectClose();
  return call;
}

// PUT #n, [position], source [, count] | PUT #n, [position], array()
AstNode* parseFilePut(int isFunction) {
  AstNode* number = fileNumber();
  expectComma();
  AstNode* position = parseExpression();
  expectComma();
  AstNode* source = parseExprOrZero(DT_INTEGER);
  if (source->cls == AST_NODECLASS_CONST || source->cls == AST_NODECLASS_OFFSET)
    return refuseOperand(source, ERR_EXPECTED_IDENTIFIER, isFunction);
  int array = wholeArray(source);
  if (array < 0) return refuseOperand(source, ERR_INVALID_DATA_TYPES, isFunction);
  AstNode* count = nullptr;
  if (lexAccept(',', 0)) {
    if (array || isStringOperand(source)) {
      dropExtraCount(parseExpression());
    } else if (!(count = parseExpression())) {
      diagError(ERR_EXPECTED_EXPRESSION);
    } else {
      count = countToInteger(count);
    }
  }
  if (array) return rtlCallFilePutArray(number, position, source, isFunction);
  return rtlCallFilePut(number, position, source, count, isFunction);
}

// GET #n, [position], target [, [count] [, bytesread]] | GET #n, [position], array() [, , bytesread]
AstNode* parseFileGet(int isFunction) {
  AstNode* number = fileNumber();
  expectComma();
  AstNode* position = parseExpression();
  expectComma();
  AstNode* target = parseVarExpression(0);
  if (!target) {
    diagError(ERR_EXPECTED_IDENTIFIER);
    if (isFunction) parseSkipUntil(')', false, 0, false);
    else parseSkipUntil(-1, false, 0, false);
    return intConst(0);
  }
  int array = wholeArray(target);
  if (array < 0) return refuseOperand(target, ERR_INVALID_DATA_TYPES, isFunction);
  AstNode* count = nullptr;
  AstNode* bytesRead = nullptr;
  if (lexAccept(',', 0)) {
    count = parseExpression();
    if (count && (array || isStringOperand(target))) {
      dropExtraCount(count);
      count = nullptr;
    } else if (count) {
      count = countToInteger(count);
    }
    if (lexAccept(',', 0)) {
      bytesRead = parseVarExpression(0);
      if (!bytesRead) {
        diagError(ERR_EXPECTED_IDENTIFIER);
      } else if (bytesRead->sym) {
        Dtype d = bytesRead->dtype;
        if (dtypeIsPtr(d) || symTypeInfo(d).dclass != DATACLASS_INTEGER ||
            symTypeInfo(d).size != symPointerSize())
          diagError(ERR_INVALID_DATA_TYPES);
      }
    }
  }
  if (dtypeIsConstAt(target->dtype, 0) || (bytesRead && dtypeIsConstAt(bytesRead->dtype, 0)))
    diagError(ERR_CANNOT_MODIFY_CONST);
  if (array) return rtlCallFileGetArray(number, position, target, bytesRead, isFunction);
  return rtlCallFileGet(number, position, target, count, bytesRead, isFunction);
}

// NAME old AS new | NAME old, new | NAME(old, new) as a function
AstNode* parseFileRename(int isFunction) {
  bool paren;
  if (isFunction) {
    expectOpen();
    paren = true;
  } else {
    paren = lexAccept('(', 0) != 0;
  }
  AstNode* oldName = parseExprOrZero(DT_STRING);
  if (isFunction) expectComma();
  else if (!lexAccept(TK_AS, kKw) && !lexAccept(',', 0)) diagError(ERR_EXPECTED_AS);
  AstNode* newName = parseExprOrZero(DT_STRING);
  if (paren) expectClose();
  return rtlCallFileRename(newName, oldName, isFunction);
}

namespace {

// SEEK [#]n, position
int seekStmt() {
  lexAdvance(kKw);
  AstNode* number = fileNumber();
  expectComma();
  return rtlCallFileSeek(number, parseExprOrZero(DT_INTEGER));
}

// SEEK(n): the current position.
AstNode* seekFunc() {
  lexAdvance(kKw);
  expectOpen();
  AstNode* number = parseExprOrZero(DT_INTEGER);
  expectClose();
  return rtlCallFileTell(number);
}

// LOCK [#]n, start [TO end] | UNLOCK ...
int lockStmt(TokenId id) {
  lexAdvance(kKw);
  AstNode* number = fileNumber();
  expectComma();
  AstNode* start = parseExprOrZero(DT_INTEGER);
  AstNode* end = lexAccept(TK_TO, kKw) ? parseExprOrZero(DT_INTEGER) : intConst(0);
  return rtlCallFileLock(id == TK_LOCK ? -1 : 0, number, start, end);
}

// INPUT(count [, [#]n]) and WINPUT(count [, [#]n])
AstNode* strInputFunc(TokenId id) {
  lexAdvance(id == TK_INPUT ? LEXCHECK_SUFFIXSTRING : kKw);
  expectOpen();
  AstNode* count = parseExprOrZero(DT_INTEGER);
  AstNode* number = lexAccept(',', 0) ? fileNumber() : intConst(0);
  expectClose();
  return rtlCallFileStrInput(count, number, id);
}

}  // namespace

int parseFileStmt(TokenId id) {
  switch (id) {
    case TK_OPEN: lexAdvance(kKw); return parseFileOpen(0) ? -1 : 0;
    case TK_CLOSE: return parseFileClose(0) ? -1 : 0;
    case TK_SEEK: return seekStmt();
    case TK_PUT:
    case TK_GET: {
      if (lexLookAheadId(1, 0) != '#') return 0;
      lexAdvance(kKw);
      int32_t errors = diagGetErrorCount();
      if (id == TK_PUT ? parseFilePut(0) : parseFileGet(0)) return -1;
      // Refused after its error: the statement still ends here, where the
      // graphics PUT and GET would read on past the line's end.
      return diagGetErrorCount() > errors ? -1 : 0;
    }
    case TK_LOCK:
    case TK_UNLOCK: return lockStmt(id);
    case TK_NAMEKW: lexAdvance(kKw); return parseFileRename(0) ? -1 : 0;
    default: return 0;
  }
}

AstNode* parseFileFunc(TokenId id) {
  switch (id) {
    case TK_OPEN: lexAdvance(kKw); return parseFileOpen(-1);
    case TK_CLOSE: return parseFileClose(-1);
    case TK_SEEK: return seekFunc();
    case TK_PUT:
    case TK_GET: {
      lexAdvance(kKw);
      expectOpen();
      AstNode* call = id == TK_PUT ? parseFilePut(-1) : parseFileGet(-1);
      expectClose();
      return call;
    }
    case TK_INPUT:
    case TK_WINPUT: return strInputFunc(id);
    case TK_NAMEKW: lexAdvance(kKw); return parseFileRename(-1);
    default: return nullptr;
  }
}

void parseFileInstall() {
  for (TokenId id : {TK_OPEN, TK_CLOSE, TK_SEEK, TK_PUT, TK_GET, TK_LOCK, TK_NAMEKW, TK_UNLOCK})
    parseBuiltinRegisterStmt(id, parseFileStmt);
  for (TokenId id : {TK_OPEN, TK_CLOSE, TK_SEEK, TK_PUT, TK_GET, TokenId(TK_INPUT), TK_WINPUT, TK_NAMEKW})
    parseBuiltinRegisterFunc(id, parseFileFunc, true);
}
