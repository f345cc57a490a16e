// Console settings that are both statements and functions: VIEW PRINT,
// WIDTH and COLOR, and the SCREEN function. Each becomes one runtime call;
// the statement form appends it, the function form returns it.
#include "ast/ast.h"
#include "base/diag.h"
#include "parse/parse.h"
#include "rtl/rtl.h"

namespace {

constexpr LexCheckFlags kKw = LEXCHECK_SUFFIXWARN;

AstNode* intConst(int64_t value) { return astNewConstInt(value, DT_INTEGER, nullptr); }

// A missing parenthesis is reported and skipped over, but the caller still gets to build its call
// from the operands already read.
void expectClose() {
  if (!lexAccept(')', 0)) {
    diagError(ERR_EXPECTED_RPAREN);
    parseSkipUntil(')', true, 0, false);
  }
}

}  // namespace

// VIEW PRINT [top TO bottom] | VIEW PRINT() as a function
AstNode* parseViewPrint(int isFunction) {
  // The token after VIEW is checked before anything is consumed, so on null the lexer still stands
  // at VIEW and another reading of the statement remains possible.
  if (lexLookAheadId(1, 0) != TK_PRINT) return nullptr;
  lexAdvance(kKw);
  lexAdvance(kKw);
  AstNode* top;
  AstNode* bottom;
  if (isFunction) {
    if (!lexAccept('(', 0)) diagError(ERR_EXPECTED_LPAREN);
    expectClose();
    // The function form sends -1 for both rows and the bare statement sends 0 for both, which
    // keeps the two requests apart in the same runtime call.
    top = intConst(-1);
    bottom = intConst(-1);
  } else if ((top = parseExpression())) {
    if (lexAccept(TK_TO, kKw)) {
      bottom = parseExprOrZero(DT_INTEGER);
    } else {
      diagError(ERR_SYNTAX);
      // A top row without TO is dropped and replaced by 0, so that the call still gets two
      // operands after the error.
      astDeleteTree(top);
      top = intConst(0);
      bottom = parseExprOrZero(DT_INTEGER);
    }
  } else {
    top = intConst(0);
    bottom = intConst(0);
  }
  AstNode* call = rtlCallConsoleView(top, bottom);
  // The view builder is not told which form it serves, so the statement is appended here; the
  // WIDTH and COLOR builders take isFunction instead.
  if (call && !isFunction) astAppendStatement(call);
  return call;
}

// WIDTH [columns] [, rows] | WIDTH device [, width] | WIDTH #file [, width] | WIDTH LPRINT width
AstNode* parseWidth(int isFunction) {
  lexAdvance(kKw);
  bool paren = false;
  if (isFunction) {
    // WIDTH without parentheses and WIDTH() are both plain queries. The second test consumes the
    // closing parenthesis, so this path must return before the expectClose below.
    paren = lexAccept('(', 0) != 0;
    if (!paren || lexAccept(')', 0)) return rtlCallWidth(nullptr, nullptr, -1);
  }
  AstNode* call;
  if (lexAccept(TK_LPRINT, kKw)) {
    call = rtlCallWidthDev(astNewStrLiteral("LPT1:"), parseExprOrZero(DT_INTEGER), isFunction);
  } else if (lexAccept('#', 0)) {
    AstNode* file = parseExpression();
    if (!file) {
      diagError(ERR_EXPECTED_FILE_NUMBER);
      file = astBuildDefaultValue(DT_INTEGER, nullptr);
    }
    AstNode* width = lexAccept(',', 0) ? parseExprOrZero(DT_INTEGER) : nullptr;
    call = rtlCallWidthFile(file, width, isFunction);
  } else if (lexAccept(',', 0)) {
    call = rtlCallWidth(nullptr, parseExprOrZero(DT_INTEGER), isFunction);
  } else {
    // The type of the first operand decides the form: WIDTH "LPT1:", 80 sets a device, WIDTH 80,
    // 25 sets columns and rows. An omitted second operand becomes -1 for a device but stays null
    // for the console.
    AstNode* first = parseExprOrZero(DT_STRING);
    AstNode* second = lexAccept(',', 0) ? parseExprOrZero(DT_INTEGER) : nullptr;
    if (symIsStrType(first->dtype))
      call = rtlCallWidthDev(first, second ? second : intConst(-1), isFunction);
    else
      call = rtlCallWidth(first, second, isFunction);
  }
  if (paren) expectClose();
  return call;
}

// COLOR [foreground] [, background] | COLOR([foreground] [, background])
AstNode* parseColor(int isFunction) {
  lexAdvance(kKw);
  AstNode* foreground = nullptr;
  AstNode* background = nullptr;
  // In a statement the parenthesis may enclose both operands or just belong to the first: COLOR
  // (1, 2) and COLOR (1), 2 both give 1 and 2. The inside flag records a comma seen within, and
  // only without one is a comma after the parenthesis taken.
  if (lexAccept('(', 0)) {
    foreground = parseExpression();
    bool inside = false;
    if (lexAccept(',', 0)) {
      background = parseExprOrZero(DT_INTEGER);
      inside = true;
    }
    expectClose();
    // The function form leaves a following comma alone, since it belongs to the surrounding
    // expression list, as in PRINT COLOR(1), x.
    if (!isFunction && !inside && lexAccept(',', 0)) background = parseExprOrZero(DT_INTEGER);
  } else if (!isFunction) {
    foreground = parseExpression();
    if (lexAccept(',', 0)) background = parseExprOrZero(DT_INTEGER);
  }
  return rtlCallColor(foreground, background, isFunction);
}

// SCREEN[(row, column [, flag])] as a function
AstNode* parseScreenFunc() {
  lexAdvance(kKw);
  bool paren = lexAccept('(', 0) != 0;
  AstNode* row = paren ? parseExpression() : nullptr;
  AstNode* call;
  if (row) {
    if (!lexAccept(',', 0)) diagError(ERR_EXPECTED_COMMA);
    AstNode* column = parseExprOrZero(DT_INTEGER);
    AstNode* flag = lexAccept(',', 0) ? parseExprOrZero(DT_INTEGER) : nullptr;
    call = rtlCallReadXY(row, column, flag);
  } else {
    // Without a row, as in SCREEN or SCREEN(), the call asks for the pages; -1 marks the function
    // form, where the SCREEN statement passes 0 to the same builder.
    call = rtlCallPageSet(nullptr, nullptr, -1);
  }
  if (paren) expectClose();
  return call;
}

namespace {

// The statement wrappers turn a tree into -1 and null into 0, the result that statement handlers
// give.
int viewStmt(TokenId) { return parseViewPrint(0) ? -1 : 0; }
int widthStmt(TokenId) { return parseWidth(0) ? -1 : 0; }
int colorStmt(TokenId) { return parseColor(0) ? -1 : 0; }
AstNode* viewFunc(TokenId) { return parseViewPrint(-1); }
AstNode* widthFunc(TokenId) { return parseWidth(-1); }
AstNode* colorFunc(TokenId) { return parseColor(-1); }
AstNode* screenFunc(TokenId) { return parseScreenFunc(); }

}  // namespace

void parseConsoleInstall() {
  parseBuiltinRegisterStmt(TK_VIEW, viewStmt);
  parseBuiltinRegisterStmt(TK_WIDTH, widthStmt);
  parseBuiltinRegisterStmt(TK_COLOR, colorStmt);
  parseBuiltinRegisterFunc(TK_VIEW, viewFunc, true);
  parseBuiltinRegisterFunc(TK_WIDTH, widthFunc, true);
  parseBuiltinRegisterFunc(TK_COLOR, colorFunc, true);
  parseBuiltinRegisterFunc(TK_SCREEN, screenFunc, true);
  parseBuiltinRegisterFunc(TK_SCREENQB, screenFunc, true);
}
