// Jumps and the runtime error mechanism: GOTO, GOSUB, RETURN, RESUME,
// ON ... GOTO/GOSUB, ON [LOCAL] ERROR GOTO, ERROR n, ERR = n and ERR.
// Jumps become scope breaks, GOSUB trees and jump tables of the tree layer;
// error handling becomes runtime calls. A statement refused for its dialect
// is skipped and still counts as parsed.
#include <array>
#include <cstring>

#include "ast/ast.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "parse/parse.h"
#include "rtl/rtl.h"

namespace {

constexpr LexCheckFlags kKw = LEXCHECK_SUFFIXWARN;
constexpr int kMaxOnLabels = 64;

void skipStmt() { parseSkipUntil(-1, false, 0, false); }

bool gosubActive() { return cfgDialectHas(DIALECT_GOSUB) && cfgEnv.optionGosub; }

bool atStmtEnd() {
  switch (lexPeekTokenId(0)) {
    case TK_EOF:
    case TK_EOL:
    case TK_STMTSEP:
    case TK_COMMENT:
    case TK_REM:
    case TK_ELSE:
    case TK_ENDIF:
    case TK_END: return true;
    default: return false;
  }
}

bool isLabelToken() {
  TokenClass c = lexPeekTokenClass(0);
  return c == TC_NAME || c == TC_KEYWORD || c == TC_BUILTINKW || c == TC_NUMBER;
}

// The label a name or line number names, found or made forward; the token
// is consumed. Null when none could be made (ERR_EXPECTED_IDENTIFIER).
Symbol* labelOfToken(int64_t identOptions) {
  Symbol* label = nullptr;
  if (lexPeekTokenClass(0) == TC_NUMBER) {
    label = symLookupByNameAndClass(symCurrentNamespace(), lexTokenText(), SYM_LABEL, false, true);
  } else {
    Symbol* parent = nullptr;
    SymbolChain* chain = parseIdentifier(&parent, identOptions);
    if (chain) label = symChainFindByClass(chain, SYM_LABEL);
  }
  if (!label) {
    label = symLookupOrAddLabel(lexTokenText(), SYM_LABEL_AUTONAME);
    if (!label) diagError(ERR_EXPECTED_IDENTIFIER);
  }
  lexAdvance(0);
  return label;
}

// GOSUB label
void parseGosubStmt() {
  lexAdvance(kKw);
  Symbol* label = parseLabelRef();
  if (label) astBuildGosub(symCtx().currentProc, label);
}

// RETURN [label], returning from the innermost GOSUB.
int parseGosubReturn() {
  lexAdvance(kKw);
  if (atStmtEnd()) {
    astBuildReturn(symCtx().currentProc, nullptr);
    return -1;
  }
  Symbol* label = parseLabelRef();
  if (!label) return -1;
  astBuildReturn(symCtx().currentProc, label);
  return -1;
}

// ON expr GOTO|GOSUB label {, label}: a jump table over the 1-based selector;
// 0 and values above the count fall through to the end label.
int parseOnGotoList(AstNode* selector, bool isGoto) {
  if (dtypeBasePtr(selector->dtype) != DT_UINTEGER) {
    AstNode* converted = astNewConv(DT_UINTEGER, nullptr, selector, 0, nullptr);
    if (!converted) {
      astDeleteTree(selector);
      diagError(ERR_TYPE_MISMATCH, true);
      skipStmt();
      return 0;
    }
    selector = converted;
  }
  lexAdvance(kKw);
  Symbol* temp = symAddTempVar(DT_UINTEGER, nullptr);
  if (!temp) {
    astDeleteTree(selector);
    skipStmt();
    return -1;
  }
  astAppendStatement(astNewAssign(astNewVar(temp, 0, DT_UINTEGER, nullptr), selector, AST_ASSIGN_INIT));

  std::array<Symbol*, kMaxOnLabels> labels{};
  int64_t count = 0;
  for (int64_t i = 0;; i++) {
    if (isLabelToken()) {
      if (i < kMaxOnLabels) {
        labels[i] = labelOfToken(QN_REPORT | QN_NO_FIELDS);
      } else {
        if (i == kMaxOnLabels) diagError(ERR_TOO_MANY_LABELS);
        lexAdvance(0);
      }
    } else {
      diagError(ERR_EXPECTED_IDENTIFIER);
      if (i < kMaxOnLabels) labels[i] = symLookupOrAddLabel(symNewLabelName(), 0);
    }
    if (i < kMaxOnLabels) count = i + 1;
    if (!lexAccept(',', 0)) break;
  }
  // A label that could not be made keeps its place through a fresh one.
  for (int64_t i = 0; i < count; i++)
    if (!labels[i]) labels[i] = symAddLabelAnon();

  Symbol* endLabel = symLookupOrAddLabel({}, SYM_LABEL_DEFINE);
  std::array<int64_t, kMaxOnLabels> values{};
  for (int64_t i = 0; i < count; i++) values[i] = i;
  AstNode* table =
      astBuildJumpTable(temp, values.data(), labels.data(), count, endLabel, 1, count > 0 ? count - 1 : 0);
  if (isGoto) {
    if (table) astAppendStatement(table);
  } else {
    astBuildOnGosub(symCtx().currentProc, table, endLabel);
  }
  astAppendStatement(astNewLabel(endLabel, -1));
  return -1;
}

}  // namespace

// label | line-number
Symbol* parseLabelRef() {
  switch (lexPeekTokenClass(0)) {
    case TC_NAME:
    case TC_KEYWORD:
    case TC_BUILTINKW:
    case TC_NUMBER: return labelOfToken(QN_REPORT | QN_DECL | QN_NO_FIELDS);
    default:
      diagError(ERR_EXPECTED_IDENTIFIER);
      skipStmt();
      return nullptr;
  }
}

// GOTO label | GOSUB label | RETURN [...] | RESUME [NEXT]
int parseGotoStmt(TokenId id) {
  switch (id) {
    case TK_GOTO: {
      lexAdvance(kKw);
      if (Symbol* label = parseLabelRef()) astNewScopeBreak(label);
      return -1;
    }
    case TK_GOSUB:
      if (!cfgDialectHas(DIALECT_GOSUB)) {
        diagErrorLangOnly(DIALECT_GOSUB, ERR_ONLY_IN_LANG);
        skipStmt();
        return -1;
      }
      if (!cfgEnv.optionGosub) {
        diagError(ERR_GOSUB_DISABLED);
        skipStmt();
        return -1;
      }
      parseGosubStmt();
      return -1;
    case TK_RETURN: return gosubActive() ? parseGosubReturn() : parseProcReturn();
    case TK_RESUME:
      if (!cfgDialectHas(DIALECT_RESUME)) {
        diagErrorLangOnly(DIALECT_RESUME, ERR_ONLY_IN_LANG);
        skipStmt();
        return -1;
      }
      lexAdvance(kKw);
      rtlCallErrorResume(lexAccept(TK_NEXT, kKw) ? -1 : 0);
      return -1;
    default: return 0;
  }
}

// RETURN [value] from the innermost procedure body.
int parseProcReturn() {
  CompoundStmt* body = parser.procStmt;
  if (!body) {
    diagError(ERR_OUTSIDE_PROC);
    skipStmt();
    return -1;
  }
  Symbol* exitLabel = body->procb.exitLabel;
  lexAdvance(kKw);
  Symbol* proc = symCtx().currentProc;
  bool hasResult = proc && symProcGetResultVar(proc);
  if (hasResult || !atStmtEnd()) {
    if (!parseFuncResultAssign(-1)) return 0;
  }
  if (exitLabel) astNewScopeBreak(exitLabel);
  return -1;
}

// ON [LOCAL] ERROR GOTO label|0 | ON expr GOTO|GOSUB label {, label}
int parseOnStmt() {
  lexAdvance(kKw);
  bool isLocal = false;
  if (lexAccept(TK_LOCAL, kKw)) {
    if (symCtx().currentProc == symCtx().moduleProc) {
      diagError(ERR_SYNTAX, true);
      skipStmt();
      return 0;
    }
    isLocal = true;
  }
  AstNode* selector = nullptr;
  bool isError = lexAccept(TK_ERROR, kKw) != 0;
  if (!isError) selector = parseExprOrZero(DT_INTEGER);

  TokenId jump = lexPeekTokenId(0);
  if (jump != TK_GOTO && jump != TK_GOSUB) {
    astDeleteTree(selector);
    diagError(ERR_SYNTAX);
    skipStmt();
    return -1;
  }
  if (jump == TK_GOSUB) {
    if (isError) {
      diagError(ERR_SYNTAX);
      selector = astNewConstInt(0, DT_INTEGER, nullptr);
      isError = false;
    }
    if (!cfgDialectHas(DIALECT_GOSUB)) {
      astDeleteTree(selector);
      diagErrorLangOnly(DIALECT_GOSUB, ERR_ONLY_IN_LANG);
      skipStmt();
      return -1;
    }
    if (!cfgEnv.optionGosub) {
      astDeleteTree(selector);
      diagError(ERR_SYNTAX);
      skipStmt();
      return -1;
    }
  }
  if (!isError) return parseOnGotoList(selector, jump == TK_GOTO);

  lexAdvance(kKw);
  AstNode* handler;
  if (lexPeekTokenClass(0) == TC_NUMBER && std::strcmp(lexTokenText(), "0") == 0) {
    lexAdvance(0);
    handler = astNewConstInt(0, DT_UINTEGER, nullptr);
  } else if (isLabelToken()) {
    Symbol* label = labelOfToken(QN_REPORT | QN_NO_FIELDS);
    if (!label) return -1;
    // The handler runs in this procedure's frame, as a GOTO's target would.
    if (label->lbl.defined && astLabelInOtherProc(symCtx().currentProc, label)) {
      diagError(ERR_BRANCH_OUT_OF_PROC);
      return -1;
    }
    handler = astNewAddrOf(astNewVar(label, 0, DT_ANY, nullptr));
  } else {
    diagError(ERR_EXPECTED_IDENTIFIER);
    skipStmt();
    return -1;
  }
  rtlCallErrorSetHandler(handler, isLocal ? -1 : 0);
  return -1;
}

// ERROR n
int parseErrorStmt() {
  lexAdvance(kKw);
  AstNode* number = parseExprOrZero(DT_INTEGER);
  int64_t line = lexContext() ? lexContext()->lineNum : 0;
  rtlCallErrorThrow(number, line, cfgEnv.sourceName.c_str());
  return -1;
}

// ERR = n
int parseErrAssign() {
  lexAdvance(kKw);
  if (!parseMatchAssignOp()) diagError(ERR_EXPECTED_EQ);
  rtlCallErrorSetNum(parseExprOrZero(DT_INTEGER));
  return -1;
}

// ERR | ERR()
AstNode* parseErrFunc() {
  lexAdvance(kKw);
  if (lexAccept('(', 0) && !lexAccept(')', 0)) {
    diagError(ERR_EXPECTED_RPAREN);
    parseSkipUntil(')', true, 0, false);
  }
  return rtlCallErrorGetNum();
}

namespace {

int onStmt(TokenId) { return parseOnStmt(); }
int errorStmt(TokenId) { return parseErrorStmt(); }
int errAssign(TokenId) { return parseErrAssign(); }
AstNode* errFunc(TokenId) { return parseErrFunc(); }

}  // namespace

void parseGotoInstall() {
  for (TokenId id : {TK_RETURN, TK_GOTO, TK_GOSUB, TK_RESUME}) parseBuiltinRegisterStmt(id, parseGotoStmt);
  parseBuiltinRegisterStmt(TK_ON, onStmt);
  parseBuiltinRegisterStmt(TK_ERROR, errorStmt);
  parseBuiltinRegisterStmt(TK_ERR, errAssign);
  parseBuiltinRegisterFunc(TK_ERR, errFunc, true);
}

void parseBuiltinInstall() {
  parseGotoInstall();
  parseArrayInstall();
  parseMathInstall();
  parseStringInstall();
  parseConvInstall();
  parseConsoleInstall();
  parseDataInstall();
  parseInputInstall();
  parseGfxInstall();
}
