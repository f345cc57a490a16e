// INPUT and LINE INPUT: one start call, then one read call per target; a
// LINE INPUT reads one whole line into a string. The console prompt is a
// string literal for INPUT and any expression for LINE INPUT; ';' after it
// adds the question mark, ';' right after the keyword keeps the cursor on
// the input line.
#include "ast/ast.h"
#include "base/diag.h"
#include "parse/parse.h"
#include "rtl/rtl.h"

namespace {

constexpr LexCheckFlags kKw = LEXCHECK_SUFFIXWARN;

AstNode* fileNumber() {
  AstNode* number = parseExpression();
  if (number) return number;
  diagError(ERR_EXPECTED_FILE_NUMBER);
  return astBuildDefaultValue(DT_INTEGER, nullptr);
}

// A constant target or a literal cannot receive input; it is still passed on.
void checkTarget(AstNode* target) {
  if (dtypeIsConstAt(target->dtype, 0)) diagError(ERR_CANNOT_MODIFY_CONST);
  else if (astGetLiteralSymbol(target)) diagError(ERR_EXPECTED_IDENTIFIER, true);
}

}  // namespace

// INPUT [;] [#file, | "prompt" (, | ;)] target {, target}
int parseInputStmt() {
  lexAdvance(kKw);
  int addNewline = lexAccept(';', 0) ? 0 : -1;
  int isFile = 0, addQuestion = -1;
  AstNode* source = nullptr;
  if (lexAccept('#', 0)) {
    isFile = -1;
    addQuestion = 0;
    source = fileNumber();
  } else if (lexPeekTokenClass(0) == TC_STRING) {
    Symbol* lit = symAllocStrConst(lexTokenText(), lexCurToken()->len);
    source = lit ? astNewVar(lit, 0, lit->dtype, nullptr) : nullptr;
    lexAdvance(0);
    addQuestion = 0;
  }
  if (source) {
    if (lexAccept(';', 0)) addQuestion = -1;
    else if (!lexAccept(',', 0)) diagError(isFile ? ERR_EXPECTED_COMMA : ERR_EXPECTED_COMMA_OR_SEMICOLON);
  }
  if (!rtlCallFileInput(isFile, source, addQuestion, addNewline)) return 0;
  bool more;
  do {
    AstNode* target = parseVarExpression(0);
    if (!target) {
      diagError(ERR_EXPECTED_IDENTIFIER);
      parseSkipUntil(',', false, 0, false);
    } else {
      checkTarget(target);
    }
    more = lexAccept(',', 0) != 0;
    if (target && !rtlCallInputValue(target)) return 0;
  } while (more);
  return -1;
}

// LINE INPUT [;] [#file, | prompt (, | ;)] target [, length]
int parseLineInputStmt() {
  if (lexLookAheadId(1, 0) != TK_INPUT) return 0;
  lexAdvance(kKw);
  lexAdvance(kKw);
  int addNewline = lexAccept(';', 0) ? 0 : -1;
  int isFile = 0, addQuestion = 0;
  AstNode* first = nullptr;
  if (lexAccept('#', 0)) {
    isFile = -1;
    first = fileNumber();
  } else {
    first = parseExpression();
  }
  bool firstIsSource = isFile != 0;
  // A string of unknown size (reached through a pointer) is the target, and
  // the ',' after it leads to its length.
  bool sizedLater = !isFile && first && symIsStrType(first->dtype) && astIsAddressable(first) &&
                    rtlCalcStrLen(first, first->dtype) == 0 && lexPeekTokenId(0) == ',';
  if (!sizedLater) {
    if (lexAccept(',', 0)) {
      firstIsSource = true;
    } else if (lexAccept(';', 0)) {
      addQuestion = -1;
      firstIsSource = true;
    } else if (isFile || !first) {
      diagError(isFile ? ERR_EXPECTED_COMMA : ERR_EXPECTED_COMMA_OR_SEMICOLON);
    }
  }
  AstNode* target = firstIsSource ? parseVarExpression(0) : first;
  AstNode* source = firstIsSource ? first : nullptr;
  if (!target) {
    diagError(ERR_EXPECTED_IDENTIFIER);
    astDeleteTree(source);
    parseSkipUntil(-1, false, 0, false);
    return -1;
  }
  checkTarget(target);
  AstNode* length = nullptr;
  if (rtlCalcStrLen(target, target->dtype) == 0) {
    if (!lexAccept(',', 0)) diagError(ERR_EXPECTED_COMMA);
    else if (!(length = parseExpression())) diagError(ERR_EXPECTED_EXPRESSION);
  }
  switch (dtypeBasePtr(target->dtype)) {
    case DT_ZSTRING:
    case DT_STRING:
    case DT_FIXSTR: rtlCallFileLineInput(isFile, source, target, length, addQuestion, addNewline); break;
    case DT_WSTRING: rtlCallFileLineInputWstr(isFile, source, target, length, addQuestion, addNewline); break;
    default:
      astDeleteTree(target);
      astDeleteTree(source);
      astDeleteTree(length);
      diagError(ERR_INVALID_DATA_TYPES);
      break;
  }
  return -1;
}

namespace {

int inputStmt(TokenId) { return parseInputStmt(); }
int lineInputStmt(TokenId) { return parseLineInputStmt(); }

}  // namespace

void parseInputInstall() {
  parseBuiltinRegisterStmt(TK_INPUT, inputStmt);
  parseBuiltinRegisterStmt(TK_LINE, lineInputStmt);
}
