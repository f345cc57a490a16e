// IF in its multi-line and single-line forms, and the helpers that every
// control-flow block shares. The IF record keeps the label a failed
// condition goes to (null once ELSE is placed) and the label after the
// whole statement; no IF node reaches the tree.
#include "ast/ast.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "parse/parse.h"

namespace {

constexpr LexCheckFlags kKw = LEXCHECK_SUFFIXWARN;

void endScope(CompoundStmt* stmt) {
  if (!stmt->scope) return;
  astScopeEnd(stmt->scope);
  stmt->scope = nullptr;
}

// A number literal after THEN or ELSE jumps to the label of that name.
void lineNumberJump() {
  const char* text = lexTokenText();
  Symbol* label = symLookupByNameAndClass(symCurrentNamespace(), text, SYM_LABEL, false, false);
  if (!label) label = symLookupOrAddLabel(text, 0x40);
  lexAdvance(0);
  if (label) parseFlowJump(label);
}

// The condition of IF or ELSEIF and the branch past its body.
void condBranchTo(Symbol* label) {
  AstNode* cond = parseFlowCondition();
  if (!parseFlowBranch(cond, label, false)) diagError(ERR_INVALID_DATA_TYPES);
}

// The statements of one part of a single-line IF: a block they open must
// close on the same line.
void partStatements(CompoundStmt* stmt) {
  AstNode* base = ast.curScope;
  parseStmtList();
  parseCompoundDropAbove(stmt, base);
}

}  // namespace

Symbol* parseFlowNewLabel(int flags) { return symLookupOrAddLabel("", flags); }

void parseFlowPlaceLabel(Symbol* label) { astAppendStatement(astNewLabel(label, -1)); }

void parseFlowJump(Symbol* label) { astAppendStatement(astNewBranch(AST_OP_JMP, label, nullptr)); }

AstNode* parseFlowCondition() {
  AstNode* cond = parseExpression();
  if (cond) return cond;
  diagError(ERR_EXPECTED_EXPRESSION);
  return astNewConstInt(0, DT_INTEGER, nullptr);
}

bool parseFlowBranch(AstNode* cond, Symbol* label, bool whenTrue) {
  AstNode* branch = astBuildCondBranch(cond, label, whenTrue ? -1 : 0, 0);
  if (!branch) return false;
  astAppendStatement(branch);
  return true;
}

Symbol* parseFlowTempVar(Dtype dtype, Symbol* subtype, AstNode* value) {
  bool blockScopes = cfgDialectHas(DIALECT_BLOCK_SCOPES);
  // A wide text is held as a pointer to a copy of its own.
  bool wide = dtypeBasePtr(dtype) == DT_WSTRING;
  if (wide) {
    dtype = dtypeAddrOf(DT_WSTRING);
    subtype = nullptr;
  }
  Symbol* temp = symAddAutoVar(dtype, subtype, blockScopes ? 0 : 2);
  if (!temp) {
    astDeleteTree(value);
    return nullptr;
  }
  if (wide) temp->stats |= SYM_STATS_WSTRALLOC;
  // A copy made anew at each pass releases the one before: it starts null.
  bool cleared = !value || (wide && !blockScopes);
  AstNode* decl = astNewDecl(temp, cleared ? -1 : 0);
  if (decl && !blockScopes) {
    astInsertStatement(decl);
    decl = nullptr;
  }
  if (!value) {
    if (decl) astAppendStatement(decl);
    return temp;
  }
  AstNode* assign = nullptr;
  if (!wide) {
    assign = astNewAssign(astNewVar(temp, 0, dtype, subtype), value, AST_ASSIGN_INIT);
  } else if ((assign = astBuildWstrDup(temp, value, AST_ASSIGN_INIT)) && !blockScopes) {
    assign = astNewLink(astBuildVarDestructor(temp, 0), assign, 0);
  }
  if (!assign) {
    if (decl) astAppendStatement(decl);
    return nullptr;
  }
  // One statement: the value's temporaries must outlive the declaration and
  // be destroyed only after the store.
  astAppendStatement(decl ? astNewLink(decl, assign, 0) : assign);
  return temp;
}

// IF condition THEN [statements [ELSE statements]] | IF condition GOTO label
int parseIfStmt() {
  lexAdvance(kKw);
  AstNode* cond = parseFlowCondition();
  Symbol* endLabel = parseFlowNewLabel(0);
  Symbol* nextLabel = parseFlowNewLabel(0);
  if (!parseFlowBranch(cond, nextLabel, false)) diagError(ERR_INVALID_DATA_TYPES);
  CompoundStmt* stmt = parseCompoundPush(TK_IF, STMT_CODE);
  stmt->ifb = {0, nextLabel, endLabel, 0};
  if (lexPeekTokenId(0) == TK_GOTO) {
    stmt->ifb.singleLine = -1;
    parseIfSingleLine(stmt);
    return -1;
  }
  if (!lexAccept(TK_THEN, kKw)) diagError(ERR_EXPECTED_THEN);
  TokenId next = lexPeekTokenId(0);
  bool multiLine = next == TK_EOF || next == TK_EOL || next == TK_COMMENT;
  if (next == TK_STMTSEP || next == TK_REM) multiLine = cfgGetOption(CFG_OPT_LANG) != CFG_LANG_QB;
  stmt->scope = parseBlockScope();
  if (multiLine) return -1;
  stmt->ifb.singleLine = -1;
  parseIfSingleLine(stmt);
  return -1;
}

void parseIfSingleLine(CompoundStmt* stmt) {
  if (lexPeekTokenClass(0) == TC_NUMBER) lineNumberJump();
  else partStatements(stmt);
  Symbol* place = stmt->ifb.nextLabel;
  if (lexPeekTokenId(0) == TK_ELSE) {
    lexAdvance(kKw);
    endScope(stmt);
    parseFlowJump(stmt->ifb.endLabel);
    parseFlowPlaceLabel(stmt->ifb.nextLabel);
    if (lexPeekTokenClass(0) == TC_NUMBER) {
      lineNumberJump();
    } else {
      stmt->scope = astScopeBegin();
      partStatements(stmt);
    }
    place = stmt->ifb.endLabel;
  }
  parseFlowPlaceLabel(place);
  if (lexPeekTokenId(0) == TK_END && lexLookAheadId(1, 0) == TK_IF) {
    lexAdvance(kKw);
    lexAdvance(kKw);
  } else {
    lexAccept(TK_ENDIF, kKw);
  }
  endScope(stmt);
  parseCompoundPop(stmt);
}

// ELSEIF condition THEN | ELSE [statements]
int parseElseStmt() {
  bool isElseIf = lexPeekTokenId(0) == TK_ELSEIF;
  CompoundStmt* stmt = parseCompoundTop(TK_IF, false);
  if (!stmt) {
    diagError(isElseIf ? ERR_ELSEIF_WITHOUT_IF : ERR_ELSE_WITHOUT_IF);
    parseSkipUntil(-1, false, 0, false);
    return -1;
  }
  if (stmt->ifb.singleLine) return -1;
  if (stmt->ifb.elseCount > 0) diagError(ERR_EXPECTED_END_IF);
  endScope(stmt);
  lexAdvance(kKw);
  parseFlowJump(stmt->ifb.endLabel);
  if (stmt->ifb.nextLabel) parseFlowPlaceLabel(stmt->ifb.nextLabel);
  if (isElseIf) {
    stmt->ifb.nextLabel = parseFlowNewLabel(0);
    condBranchTo(stmt->ifb.nextLabel);
    if (!lexAccept(TK_THEN, kKw)) diagError(ERR_EXPECTED_THEN);
  } else {
    stmt->ifb.elseCount++;
    if (lexPeekTokenId(0) == TK_IF) diagWarning(WARN_IF_AFTER_ELSE, nullptr, 0);
    stmt->ifb.nextLabel = nullptr;
  }
  stmt->scope = astScopeBegin();
  parseStmtList();
  return -1;
}

// END IF | ENDIF
int parseEndIfStmt() {
  CompoundStmt* stmt = parseCompoundTop(TK_IF, true);
  if (!stmt) {
    parseSkipUntil(-1, false, 0, false);
    return -1;
  }
  if (stmt->ifb.singleLine) return -1;
  if (lexPeekTokenId(0) == TK_END) {
    lexAdvance(kKw);
    lexAdvance(kKw);
  } else {
    lexAdvance(kKw);
  }
  endScope(stmt);
  if (stmt->ifb.nextLabel) parseFlowPlaceLabel(stmt->ifb.nextLabel);
  parseFlowPlaceLabel(stmt->ifb.endLabel);
  parseCompoundPop(stmt);
  return -1;
}

void parseFlowInstallHandlers() {
  CompoundHandlers& h = parseCompoundHandlers;
  h.ifStmt = parseIfStmt;
  h.elseStmt = parseElseStmt;
  h.endIfStmt = parseEndIfStmt;
  h.forStmt = parseForStmt;
  h.nextStmt = parseNextStmt;
  h.doStmt = parseDoStmt;
  h.loopStmt = parseLoopStmt;
  h.whileStmt = parseWhileStmt;
  h.wendStmt = parseWendStmt;
  h.selectStmt = parseSelectStmt;
  h.caseStmt = parseCaseStmt;
  h.endSelectStmt = parseEndSelectStmt;
}
