// PRINT, LPRINT (and ?) and WRITE: each item becomes one runtime call,
// appended in source order by the runtime-call builders, which choose the
// routine by the item's type and encode the separator after it. A statement
// whose last item stands alone ends the line; one ending in ';' or ',' does not.
#include "ast/ast.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "parse/parse.h"
#include "rtl/rtl.h"

namespace {


// '#' file-number ',' (ERR_EXPECTED_FILE_NUMBER without a number, ERR_EXPECTED_COMMA without the comma).
AstNode* parseFileNumber() {
  if (!lexAccept('#', 0)) return astNewConstInt(0, DT_INTEGER, nullptr);
  AstNode* number = parseExpression();
  if (!number) {
    diagError(ERR_EXPECTED_FILE_NUMBER);
    number = astBuildDefaultValue(DT_INTEGER, nullptr);
  }
  if (!lexAccept(',', 0)) diagError(ERR_EXPECTED_COMMA);
  return number;
}

// Every call gets its own copy of the file number, so a number that is not a
// constant or a plain variable is evaluated once, into a temporary, before
// the first call.
AstNode* makeReusable(AstNode* number) {
  if (number->cls == AST_NODECLASS_CONST || number->cls == AST_NODECLASS_VAR) return number;
  Symbol* temp = symAddTempVar(number->dtype, number->subtype);
  if (!temp) return number;
  astAppendStatement(astNewAssign(astNewVar(temp, 0, DT_NOTYPE, nullptr), number, 0));
  return astNewVar(temp, 0, DT_NOTYPE, nullptr);
}

AstNode* copyOf(AstNode* number) { return astCloneTree(number); }

// No '#' (or #0): the console, which is always there.
bool isConsole(AstNode* number) {
  return number->cls == AST_NODECLASS_CONST && astConstGetInt(number) == 0;
}

}  // namespace

// PRINT|LPRINT|? [#n,] [USING fmt;] {item | SPC(n) | TAB(n)} {(, | ;) ...}
int parsePrintStmt(TokenId id) {
  if (id != '?' && id != TK_PRINT && id != TK_LPRINT) return 0;
  int isLprint = 0;
  if (id == TK_LPRINT) {
    if (cfgDialectHas(DIALECT_CLASSIC_STMTS)) {
      isLprint = -1;
    } else {
      diagErrorLangOnly(DIALECT_CLASSIC_STMTS, ERR_ONLY_IN_LANG);
    }
  }
  lexAdvance(LEXCHECK_SUFFIXWARN);

  AstNode* number = isLprint ? astNewConstInt(-1, DT_INTEGER, nullptr) : parseFileNumber();
  number = makeReusable(number);
  bool toFile = !isLprint && !isConsole(number);

  bool usingOpen = false;
  int64_t itemCount = 0;
  for (;;) {
    if (lexPeekTokenId(0) == TK_USING) {
      if (usingOpen) {
        diagError(ERR_EXPECTED_EOL);
        if (!rtlCallPrintUsingEnd(copyOf(number), isLprint, toFile && itemCount == 0)) return 0;
      }
      lexAdvance(LEXCHECK_SUFFIXWARN);
      AstNode* format = parseExprOrZero(DT_STRING);
      if (!lexAccept(';', 0)) diagError(ERR_EXPECTED_SEMICOLON);
      if (!rtlCallPrintUsingInit(format, isLprint)) return 0;
      usingOpen = true;
    }

    AstNode* item = nullptr;
    bool isSpc = false, isTab = false;
    TokenId at = lexPeekTokenId(0);
    if (at == TK_SPC || at == TK_TAB) {
      isSpc = at == TK_SPC;
      isTab = at == TK_TAB;
      lexAdvance(LEXCHECK_SUFFIXDIALECT);
      if (!lexAccept('(', 0)) diagError(ERR_EXPECTED_LPAREN);
      item = parseExprOrZero(DT_INTEGER);
      if (!lexAccept(')', 0)) {
        diagError(ERR_EXPECTED_RPAREN);
        parseSkipUntil(')', true, 0, false);
      }
    } else {
      item = parseExpression();
    }

    bool isComma = false, isSemicolon = false;
    if (lexAccept(',', 0)) {
      isComma = true;
      if (usingOpen) diagError(ERR_EXPECTED_SEMICOLON);
    } else if (lexAccept(';', 0)) {
      isSemicolon = true;
    }
    if ((isSpc || isTab) && !isSemicolon) diagError(ERR_EXPECTED_SEMICOLON);

    if (!item && !isComma && !isSemicolon) break;
    bool check = toFile && itemCount == 0;
    if (isSpc || isTab) {
      if (!rtlCallPrintSpcTab(copyOf(number), item, isTab, isLprint, check)) return 0;
    } else if (usingOpen) {
      if (!rtlCallPrintUsing(copyOf(number), item, isComma, isSemicolon, isLprint, check))
        diagError(ERR_INVALID_DATA_TYPES);
    } else if (!rtlCallPrint(copyOf(number), isComma, isSemicolon, item, isLprint, check)) {
      diagError(ERR_INVALID_DATA_TYPES);
    }
    itemCount++;
    if (!isComma && !isSemicolon) break;
  }

  if (usingOpen) {
    if (!rtlCallPrintUsingEnd(copyOf(number), isLprint, toFile && itemCount == 0)) return 0;
  } else if (itemCount == 0) {
    rtlCallPrint(copyOf(number), 0, 0, nullptr, isLprint, toFile);
  }
  astDeleteTree(number);
  return -1;
}

// WRITE [#n,] [item] {, [item]}
int parseWriteStmt() {
  lexAdvance(LEXCHECK_SUFFIXWARN);
  AstNode* number = makeReusable(parseFileNumber());
  bool toFile = !isConsole(number);
  int64_t itemCount = 0;
  for (;;) {
    AstNode* item = parseExpression();
    bool isComma = lexAccept(',', 0);
    if (!item && !isComma) {
      if (itemCount == 0) rtlCallWrite(copyOf(number), 0, nullptr, toFile);
      break;
    }
    if (!rtlCallWrite(copyOf(number), isComma, item, toFile && itemCount == 0)) diagError(ERR_INVALID_DATA_TYPES);
    itemCount++;
    if (!isComma) break;
  }
  astDeleteTree(number);
  return -1;
}
