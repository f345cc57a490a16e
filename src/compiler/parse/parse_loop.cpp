// DO ... LOOP and WHILE ... WEND. Each loop places its start label where
// it is opened; a bottom-tested DO gets a continue label of its own so that
// CONTINUE DO reaches the bottom test.
#include "ast/ast.h"
#include "base/diag.h"
#include "parse/parse.h"

namespace {

constexpr LexCheckFlags kKw = LEXCHECK_SUFFIXWARN;

// The condition after WHILE or UNTIL; a NOP stands in for a refused branch.
void loopBranch(Symbol* label, bool whenTrue) {
  AstNode* cond = parseFlowCondition();
  if (parseFlowBranch(cond, label, whenTrue)) return;
  diagError(ERR_INVALID_DATA_TYPES);
  astAppendStatement(astNewNop());
}

void skipStmt() { parseSkipUntil(-1, false, 0, false); }

}  // namespace

// DO [{WHILE | UNTIL} condition]
int parseDoStmt() {
  lexAdvance(kKw);
  Symbol* start = parseFlowNewLabel(SYM_LABEL_DEFINE);
  Symbol* exit = parseFlowNewLabel(0);
  parseFlowPlaceLabel(start);
  Symbol* cont;
  bool topCond = false;
  TokenId id = lexPeekTokenId(0);
  if (id == TK_WHILE || id == TK_UNTIL) {
    lexAdvance(kKw);
    loopBranch(exit, id == TK_UNTIL);
    cont = start;
    topCond = true;
  } else {
    cont = parseFlowNewLabel(0);
  }
  CompoundStmt* stmt = parseCompoundPush(TK_DO, STMT_CODE);
  stmt->dob.hasTopCond = topCond ? -1 : 0;
  stmt->dob.startLabel = start;
  stmt->dob.continueLabel = cont;
  stmt->dob.exitLabel = exit;
  stmt->scope = parseBlockScope();
  astScopeSetLoopBody(stmt->scope);
  return -1;
}

// LOOP [{WHILE | UNTIL} condition]
int parseLoopStmt() {
  CompoundStmt* stmt = parseCompoundTop(TK_DO, true);
  if (!stmt) {
    skipStmt();
    return -1;
  }
  lexAdvance(kKw);
  TokenId id = lexPeekTokenId(0);
  bool bottomCond = id == TK_WHILE || id == TK_UNTIL;
  if (bottomCond && stmt->dob.hasTopCond) diagError(ERR_SYNTAX);
  if (stmt->scope) astScopeEnd(stmt->scope);
  stmt->scope = nullptr;
  if (stmt->dob.continueLabel != stmt->dob.startLabel) parseFlowPlaceLabel(stmt->dob.continueLabel);
  if (bottomCond) {
    lexAdvance(kKw);
    loopBranch(stmt->dob.startLabel, id == TK_WHILE);
  } else {
    parseFlowJump(stmt->dob.startLabel);
  }
  parseFlowPlaceLabel(stmt->dob.exitLabel);
  parseCompoundPop(stmt);
  return -1;
}

// WHILE condition
int parseWhileStmt() {
  lexAdvance(kKw);
  Symbol* start = parseFlowNewLabel(SYM_LABEL_DEFINE);
  Symbol* exit = parseFlowNewLabel(0);
  parseFlowPlaceLabel(start);
  AstNode* cond = parseFlowCondition();
  if (!parseFlowBranch(cond, exit, false)) diagError(ERR_INVALID_DATA_TYPES);
  CompoundStmt* stmt = parseCompoundPush(TK_WHILE, STMT_CODE);
  stmt->whileb.startLabel = start;
  stmt->whileb.exitLabel = exit;
  stmt->scope = parseBlockScope();
  astScopeSetLoopBody(stmt->scope);
  return -1;
}

// WEND
int parseWendStmt() {
  CompoundStmt* stmt = parseCompoundTop(TK_WHILE, true);
  if (!stmt) {
    skipStmt();
    return -1;
  }
  lexAdvance(kKw);
  if (stmt->scope) astScopeEnd(stmt->scope);
  stmt->scope = nullptr;
  parseFlowJump(stmt->whileb.startLabel);
  parseFlowPlaceLabel(stmt->whileb.exitLabel);
  parseCompoundPop(stmt);
  return -1;
}
