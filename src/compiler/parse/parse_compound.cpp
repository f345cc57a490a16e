// The compound-statement stack: one record per open block, chains of the
// innermost FOR, DO, WHILE, SELECT, procedure and WITH records, the check of
// what a block allows, the routing of block keywords and closers, and the
// EXIT, CONTINUE and END statements.
// Invariant: lastBlockId is the top record's id (0 when the stack is empty).
#include "ast/ast.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "parse/parse.h"
#include "rtl/rtl.h"

// Keeps track of the blocks open at the current point of the source and uses them to accept, route
// or refuse statements. Opening a block pushes a record with a mask of the statement classes it
// allows; the check reads only the top record's mask. EXIT and CONTINUE follow the per-kind chains
// to a record and jump to a label stored in it. The grammar of each block sits behind this table
// of handlers, where a null entry makes routing answer 0. Push and pop keep the stack, the chains
// and parser.lastBlockId in step, so records must come and go through them.
CompoundHandlers parseCompoundHandlers;

namespace {

// The chain head of a chained kind, or null for the others.
CompoundStmt** chainHead(TokenId id) {
  // TK_FUNCTION stands for all procedure kinds: the keyword that was really written is in
  // procb.procKind. A record pushed with TK_SUB as its id would get no chain.
  switch (id) {
    case TK_DO: return &parser.doStmt;
    case TK_FOR: return &parser.forStmt;
    case TK_SELECT: return &parser.selectStmt;
    case TK_WHILE: return &parser.whileStmt;
    case TK_FUNCTION: return &parser.procStmt;
    case TK_WITH: return &parser.withStmt;
    default: return nullptr;
  }
}

// Only for kinds that have a chain head. Any other id falls to the default arm and would use the
// procedure link of a record that is not a procedure, so push and pop test chainHead first.
CompoundStmt*& outerLink(CompoundStmt* stmt) {
  switch (stmt->id) {
    case TK_DO: return stmt->dob.outerDo;
    case TK_FOR: return stmt->forb.outerFor;
    case TK_SELECT: return stmt->selectb.outerSelect;
    case TK_WHILE: return stmt->whileb.outerWhile;
    case TK_WITH: return stmt->withb.outerWith;
    default: return stmt->procb.outerProc;
  }
}

CompoundStmt* topRecord() { return static_cast<CompoundStmt*>(stackTop(&parser.blockStack)); }

struct CloserError {
  TokenId id;
  int32_t noBlock;   // the closer with no block open
  int32_t expected;  // what an open block of the kind still expects
};

// The procedure row has 0 as its expected error because the right one depends on procKind;
// parseCompoundReportOpen asks procEndExpected for it. TK_TYPE has no row and is handled there
// too.
constexpr CloserError kCloserErrors[] = {
    {TK_DO, ERR_LOOP_WITHOUT_DO, ERR_EXPECTED_LOOP},
    {TK_FOR, ERR_NEXT_WITHOUT_FOR, ERR_EXPECTED_NEXT},
    {TK_WHILE, ERR_WEND_WITHOUT_WHILE, ERR_EXPECTED_WEND},
    {TK_WITH, ERR_END_WITH_WITHOUT_WITH, ERR_EXPECTED_END_WITH},
    {TK_IF, ERR_END_IF_WITHOUT_IF, ERR_EXPECTED_END_IF},
    {TK_SELECT, ERR_END_SELECT_WITHOUT_SELECT, ERR_EXPECTED_END_SELECT},
    {TK_FUNCTION, ERR_END_PROC_WITHOUT_PROC, 0},
    {TK_SCOPE, ERR_END_SCOPE_WITHOUT_SCOPE, ERR_EXPECTED_END_SCOPE},
    {TK_NAMESPACE, ERR_END_NAMESPACE_WITHOUT_NAMESPACE, ERR_EXPECTED_END_NAMESPACE},
    {TK_EXTERN, ERR_END_EXTERN_WITHOUT_EXTERN, ERR_EXPECTED_END_EXTERN},
};

const CloserError* closerError(TokenId id) {
  for (const CloserError& row : kCloserErrors)
    if (row.id == id) return &row;
  return nullptr;
}

int32_t procEndExpected(TokenId kind) {
  switch (kind) {
    case TK_SUB: return ERR_EXPECTED_END_SUB;
    case TK_CONSTRUCTOR: return ERR_EXPECTED_END_CONSTRUCTOR;
    case TK_DESTRUCTOR: return ERR_EXPECTED_END_DESTRUCTOR;
    case TK_OPERATOR: return ERR_EXPECTED_END_OPERATOR;
    case TK_PROPERTY: return ERR_EXPECTED_END_PROPERTY;
    default: return ERR_EXPECTED_END_FUNCTION;
  }
}

bool inNonMainProc() {
  const SymContext& ctx = symCtx();
  // Module-level code has a procedure of its own, moduleProc, so a non-null currentProc alone does
  // not mean that a user's procedure is being parsed.
  return ctx.currentProc && ctx.currentProc != ctx.moduleProc;
}

// Where no expression follows a plain END.
bool endsEndStmt(TokenId id) {
  // ELSE, ENDIF and END count as ends so that END can stand inside a one-line IF, as in IF x THEN
  // END ELSE y; otherwise the keyword would be parsed as the status expression.
  return id == TK_EOF || id == TK_EOL || id == TK_STMTSEP || id == TK_COMMENT || id == TK_REM ||
         id == TK_ELSE || id == TK_ENDIF || id == TK_END;
}

// A block keyword: the recogniser runs the handler after the check, or skips
// the refused block from its opener to its closer.
struct BlockRow {
  TokenId id;
  // A pointer to the member rather than the handler's value, so the table can be constant while
  // the handlers are installed at run time.
  int (*CompoundHandlers::*handler)();
  bool checked;     // parseStmtAllowed (1) first
  TokenId closer;   // skip closer when refused; 0: nothing is skipped
};

// Keywords that continue or close a block are unchecked, because the block they belong to may
// itself refuse code: a SELECT does so before its first CASE, yet CASE must still reach its
// handler. ELSE and ELSEIF share a handler, which takes no argument and finds the keyword still
// current.
constexpr BlockRow kBlockRows[] = {
    {TK_IF, &CompoundHandlers::ifStmt, true, TK_IF},
    {TK_FOR, &CompoundHandlers::forStmt, true, TK_NEXT},
    {TK_DO, &CompoundHandlers::doStmt, true, TK_LOOP},
    {TK_WHILE, &CompoundHandlers::whileStmt, true, TK_WEND},
    {TK_SELECT, &CompoundHandlers::selectStmt, true, TK_SELECT},
    {TK_WITH, &CompoundHandlers::withStmt, true, TK_WITH},
    {TK_SCOPE, &CompoundHandlers::scopeStmt, true, TK_SCOPE},
    {TK_NAMESPACE, &CompoundHandlers::namespaceStmt, false, 0},
    {TK_EXTERN, &CompoundHandlers::externStmt, false, 0},
    {TK_USING, &CompoundHandlers::usingStmt, false, 0},
    {TK_ELSE, &CompoundHandlers::elseStmt, false, 0},
    {TK_ELSEIF, &CompoundHandlers::elseStmt, false, 0},
    {TK_ENDIF, &CompoundHandlers::endIfStmt, false, 0},
    {TK_CASE, &CompoundHandlers::caseStmt, false, 0},
    {TK_LOOP, &CompoundHandlers::loopStmt, false, 0},
    {TK_WEND, &CompoundHandlers::wendStmt, false, 0},
    {TK_NEXT, &CompoundHandlers::nextStmt, false, 0},
};

// The keyword after EXIT or CONTINUE names a loop kind: the chain head and
// the errors of the walk outwards.
struct LoopKind {
  TokenId id;
  int32_t outside;   // no record of the kind is open
  int32_t expected;  // ',' not followed by the same keyword
  int32_t noOuter;   // ',' with no outer record left
};

constexpr LoopKind kLoopKinds[] = {
    {TK_FOR, ERR_OUTSIDE_FOR, ERR_EXPECTED_FOR, ERR_NO_OUTER_FOR},
    {TK_DO, ERR_OUTSIDE_DO, ERR_EXPECTED_DO, ERR_NO_OUTER_DO},
    {TK_WHILE, ERR_OUTSIDE_WHILE, ERR_EXPECTED_WHILE, ERR_NO_OUTER_WHILE},
    {TK_SELECT, ERR_OUTSIDE_SELECT, ERR_EXPECTED_SELECT, ERR_NO_OUTER_SELECT},
};

// CONTINUE passes false for withSelect, which makes SELECT an unknown keyword there, while EXIT
// accepts it.
const LoopKind* loopKind(TokenId id, bool withSelect) {
  for (const LoopKind& row : kLoopKinds)
    if (row.id == id && (withSelect || id != TK_SELECT)) return &row;
  return nullptr;
}

void skipStmt() { parseSkipUntil(-1, false, 0, false); }

// Walks from the innermost record of the kind outwards, one record per
// ", keyword"; null after a reported error (the statement is skipped).
CompoundStmt* walkLoopChain(const LoopKind& kind) {
  // With two nested FOR blocks, EXIT FOR, FOR starts at the inner record and the comma moves to
  // the outer one; a further ", FOR" finds no link and gives noOuter. Blocks of other kinds in
  // between are not counted, since the chain links only records of one kind.
  CompoundStmt* stmt = *chainHead(kind.id);
  if (!stmt) {
    diagError(kind.outside);
    skipStmt();
    return nullptr;
  }
  lexAdvance(LEXCHECK_SUFFIXWARN);
  while (lexAccept(',', 0)) {
    // Kinds cannot be mixed in one list: EXIT FOR, DO is an error even when both blocks are open.
    if (lexPeekTokenId(0) != kind.id) {
      diagError(kind.expected);
      skipStmt();
      return nullptr;
    }
    stmt = outerLink(stmt);
    if (!stmt) {
      diagError(kind.noOuter);
      skipStmt();
      return nullptr;
    }
    lexAdvance(LEXCHECK_SUFFIXWARN);
  }
  return stmt;
}

void jumpOut(Symbol* target) {
  // Leaves the blocks between here and the target: the locals of the scopes
  // left are destroyed before the jump when the procedure ends.
  astNewScopeBreak(target);
}

// EXIT of a procedure kind: the error when the current procedure is not of
// that kind, else 0.
int32_t procExitError(TokenId kind) {
  // A SUB is recognised by what it lacks: a result and all of these attributes. Without this mask
  // an operator or property with no result would accept EXIT SUB.
  constexpr uint64_t special = SYM_PATTRIB_CONSTRUCTOR | SYM_PATTRIB_DESTRUCTOR | SYM_PATTRIB_OPERATOR |
                               SYM_PATTRIB_PROPERTY | SYM_PATTRIB_DESTRUCTOR0;
  const Symbol* proc = symCtx().currentProc;
  uint64_t pattrib = proc ? proc->pattrib : 0;
  bool hasResult = proc && proc->dtype != DT_ANY && proc->dtype != DT_NOTYPE;
  switch (kind) {
    case TK_SUB: return !hasResult && !(pattrib & special) ? 0 : ERR_OUTSIDE_SUB;
    case TK_FUNCTION:
      if (!hasResult || (pattrib & special)) return ERR_OUTSIDE_FUNCTION;
      // Not a pure query: on success it also sets SYM_BODY_ASSIGN on the procedure, so call it
      // only when the kind already matches.
      return parseExitFuncCheck();
    case TK_PROPERTY:
      if (!(pattrib & SYM_PATTRIB_PROPERTY)) return ERR_OUTSIDE_PROPERTY;
      return parseExitFuncCheck();
    case TK_OPERATOR:
      if (!(pattrib & SYM_PATTRIB_OPERATOR)) return ERR_OUTSIDE_OPERATOR;
      return parseExitFuncCheck();
    case TK_CONSTRUCTOR: return pattrib & SYM_PATTRIB_CONSTRUCTOR ? 0 : ERR_OUTSIDE_CTOR;
    default: return pattrib & SYM_PATTRIB_DESTRUCTOR ? 0 : ERR_OUTSIDE_DTOR;
  }
}

int32_t procOutsideError(TokenId kind) {
  switch (kind) {
    case TK_SUB: return ERR_OUTSIDE_SUB;
    case TK_FUNCTION: return ERR_OUTSIDE_FUNCTION;
    case TK_CONSTRUCTOR: return ERR_OUTSIDE_CTOR;
    case TK_DESTRUCTOR: return ERR_OUTSIDE_DTOR;
    case TK_OPERATOR: return ERR_OUTSIDE_OPERATOR;
    default: return ERR_OUTSIDE_PROPERTY;
  }
}

bool isProcKeyword(TokenId id) {
  return id == TK_SUB || id == TK_FUNCTION || id == TK_CONSTRUCTOR || id == TK_DESTRUCTOR ||
         id == TK_OPERATOR || id == TK_PROPERTY;
}

// A null handler gives 0, the same answer as for a keyword that was not recognised.
int runHandler(int (*handler)()) { return handler ? handler() : 0; }

}  // namespace

// Clears the chain heads only. The block stack and lastBlockId are not touched, and popping a
// record from before the reset would write its old outer link back into a head.
void parseCompoundReset() {
  parser.forStmt = nullptr;
  parser.doStmt = nullptr;
  parser.whileStmt = nullptr;
  parser.selectStmt = nullptr;
  parser.procStmt = nullptr;
  parser.withStmt = nullptr;
}

// A null result has already been reported, so the caller must cope with it but not report it
// again.
AstNode* parseBlockScope() {
  AstNode* scope = astScopeBegin();
  if (!scope) diagError(ERR_RECURSION_TOO_DEEP);
  return scope;
}

// Fills only the fields common to all kinds; the caller sets those of its own kind, such as labels
// and procKind, in the returned record.
CompoundStmt* parseCompoundPush(TokenId id, int64_t allowMask) {
  auto* stmt = static_cast<CompoundStmt*>(stackPush(&parser.blockStack));
  stmt->id = id;
  stmt->line = lexContext() ? static_cast<int32_t>(lexContext()->lineNum) : 0;
  stmt->allowMask = allowMask;
  stmt->scope = nullptr;
  if (CompoundStmt** head = chainHead(id)) {
    // The previous innermost record is saved in the new one before the head moves;
    // parseCompoundPop restores the head from this link.
    outerLink(stmt) = *head;
    *head = stmt;
  }
  parser.lastBlockId = id;
  return stmt;
}

// Only the top record counts, not a matching one further down. With report set, END IF inside an
// open FOR gives ERR_EXPECTED_NEXT, the error of the block in the way, and an empty stack gives
// the noBlock error of id.
CompoundStmt* parseCompoundTop(TokenId id, bool report) {
  CompoundStmt* top = topRecord();
  if (top && top->id == id) return top;
  if (report) {
    if (top) {
      parseCompoundReportOpen();
    } else if (const CloserError* row = closerError(id)) {
      diagError(row->noBlock);
    }
  }
  return nullptr;
}

// The record must be the top one: the chain is unlinked through stmt, but the stack drops whatever
// is on top.
void parseCompoundPop(CompoundStmt* stmt) {
  // The outer link is read while the record is still on the stack.
  if (CompoundStmt** head = chainHead(stmt->id)) *head = outerLink(stmt);
  stackPop(&parser.blockStack);
  CompoundStmt* top = topRecord();
  parser.lastBlockId = top ? top->id : 0;
}

// Closes whatever was left open above stmt. Only the innermost block is reported, so several
// missing closers give one error. A stmt that is null or not on the stack empties the stack.
void parseCompoundDropAbove(CompoundStmt* stmt, AstNode* base) {
  CompoundStmt* top = topRecord();
  if (!top || top == stmt) return;
  parseCompoundReportOpen();
  // The AST scopes are ended from the innermost outwards and base itself stays open. Progress
  // depends on astScopeEnd moving ast.curScope outwards.
  while (ast.curScope && ast.curScope != base && ast.curScope->cls == AST_NODECLASS_SCOPEBEGIN)
    astScopeEnd(ast.curScope);
  for (; top && top != stmt; top = topRecord()) {
    // A dropped SCOPE never gets its END SCOPE, so the flag it saved is put back here. As records
    // go from the top down, the outermost dropped SCOPE sets the final value.
    if (top->id == TK_SCOPE) {
      if (top->scopeb.savedInScope) parser.flags |= PCTX_IN_SCOPE;
      else parser.flags &= ~PCTX_IN_SCOPE;
    }
    parseCompoundPop(top);
  }
}

// The keyword that opened a block, as the source spells it.
const char* openerName(const CompoundStmt* stmt) {
  switch (stmt->id == TK_FUNCTION ? stmt->procb.procKind : stmt->id) {
    case TK_DO: return "DO";
    case TK_FOR: return "FOR";
    case TK_WHILE: return "WHILE";
    case TK_WITH: return "WITH";
    case TK_IF: return "IF";
    case TK_SELECT: return "SELECT";
    case TK_SCOPE: return "SCOPE";
    case TK_NAMESPACE: return "NAMESPACE";
    case TK_EXTERN: return "EXTERN";
    case TK_SUB: return "SUB";
    case TK_CONSTRUCTOR: return "CONSTRUCTOR";
    case TK_DESTRUCTOR: return "DESTRUCTOR";
    case TK_OPERATOR: return "OPERATOR";
    case TK_PROPERTY: return "PROPERTY";
    case TK_TYPE: return "TYPE";
    default: return "FUNCTION";
  }
}

// Returns -1 when nothing is open and 0 after an error. An endLine of 0 or less gives the plain
// error; a positive one places it at that line and names the opener.
int parseCompoundReportOpen(int32_t endLine) {
  CompoundStmt* top = topRecord();
  if (!top) return -1;
  int32_t error = 0;
  if (top->id == TK_FUNCTION) {
    error = procEndExpected(top->procb.procKind);
  } else if (const CloserError* row = closerError(top->id)) {
    error = row->expected;
  } else {
    // A TYPE body left open waits for its own closer.
    error = ERR_EXPECTED_END_TYPE;
  }
  if (endLine <= 0) {
    diagErrorEx(error, "", 0, 0, nullptr);
    return 0;
  }
  std::string extra = " to close the " + std::string(openerName(top)) + " of line " + std::to_string(top->line) +
                      " before the end of the file";
  diagErrorStmtAt(error, endLine, extra.c_str());
  return 0;
}

// Returns -1 when allowed and 0 after reporting, so callers only have to skip. One shared bit is
// enough: STMT_CODE | STMT_DECL passes in a block that allows either. Outer records are not
// consulted.
int parseStmtAllowed(int64_t stmtClass) {
  CompoundStmt* top = topRecord();
  if (!top || (top->allowMask & stmtClass)) return -1;
  int32_t error;
  bool selectOnTop = top->id == TK_SELECT;
  // The refusal is already decided; this only picks the message. Inside a namespace but outside a
  // procedure, SELECT gets no message of its own.
  if (inNonMainProc()) {
    error = selectOnTop ? ERR_STMT_BEFORE_FIRST_CASE : ERR_INSIDE_FUNCTION;
  } else if (symCurrentNamespace() != symGlobalNamespace()) {
    error = ERR_INSIDE_NAMESPACE;
  } else {
    error = selectOnTop ? ERR_STMT_BEFORE_FIRST_CASE : ERR_INSIDE_COMPOUND;
  }
  diagErrorEx(error, "", 0, 0, nullptr);
  return 0;
}

int parseCompoundStmt() {
  // In the QB dialect a keyword with a type suffix is an ordinary name, so it is left to the other
  // recognisers.
  if (cfgGetOption(CFG_OPT_LANG) == CFG_LANG_QB && parseTokenHasSuffix()) return 0;
  TokenId id = lexPeekTokenId(0);
  switch (id) {
    case TK_EXIT: return parseExitStmt();
    case TK_CONTINUE: return parseContinueStmt();
    case TK_END:
      // One token of lookahead separates END IF from a plain END or END 1. END stays current, as
      // parseEndStmt looks ahead from it again.
      if (lexLookAheadClass(1, 0) == TC_KEYWORD) return parseEndStmt();
      if (!parseStmtAllowed(STMT_CODE)) {
        // A refused plain END skips only its own statement.
        skipStmt();
        return 0;
      }
      return parseEndProgramStmt();
    default:
      break;
  }
  for (const BlockRow& row : kBlockRows) {
    if (row.id != id) continue;
    int (*handler)() = parseCompoundHandlers.*row.handler;
    // Tested before the check, so a keyword with no handler reports and skips nothing.
    if (!handler) return 0;
    if (row.checked && !parseStmtAllowed(STMT_CODE)) {
      // Skipping the whole block, not just its first line, keeps its body and closer from being
      // parsed as if the opener had never been there.
      parseSkipBlock(row.id, row.closer, 0);
      return 0;
    }
    return handler();
  }
  return 0;
}

// END keyword: the closer of the block that the keyword names.
int parseEndStmt() {
  const CompoundHandlers& h = parseCompoundHandlers;
  TokenId kind = lexLookAheadId(1, 0);
  switch (kind) {
    case TK_IF: return runHandler(h.endIfStmt);
    case TK_SELECT: return runHandler(h.endSelectStmt);
    case TK_SUB:
    case TK_FUNCTION:
    case TK_CONSTRUCTOR:
    case TK_DESTRUCTOR:
    case TK_OPERATOR:
    case TK_PROPERTY: return runHandler(h.procEndStmt);
    case TK_SCOPE: return runHandler(h.endScopeStmt);
    case TK_WITH: return runHandler(h.endWithStmt);
    case TK_NAMESPACE: return runHandler(h.endNamespaceStmt);
    case TK_EXTERN: return runHandler(h.endExternStmt);
    // These name no block to close, so END is a whole statement and the keyword after it is left
    // for the enclosing IF.
    case TK_ELSE:
    case TK_ENDIF:
    case TK_END: return parseEndProgramStmt();
    default:
      diagError(ERR_ILLEGAL_END);
      skipStmt();
      return -1;
  }
}

// END [expression]
int parseEndProgramStmt() {
  lexAdvance(LEXCHECK_SUFFIXWARN);
  // The status is null both when no expression follows and when parseExpression yields nothing.
  AstNode* status = endsEndStmt(lexPeekTokenId(0)) ? nullptr : parseExpression();
  rtlCallEnd(status);
  return -1;
}

// EXIT {FOR | DO | WHILE | SELECT} [, keyword ...] | EXIT procedure-keyword
int parseExitStmt() {
  lexAdvance(LEXCHECK_SUFFIXWARN);
  if (!parseStmtAllowed(STMT_CODEORDECL)) skipStmt();
  TokenId id = lexPeekTokenId(0);
  if (const LoopKind* kind = loopKind(id, true)) {
    CompoundStmt* stmt = walkLoopChain(*kind);
    if (!stmt) return -1;
    // The id still holds the first keyword, and the walk never leaves that kind, so it also tells
    // which part of the record is valid.
    jumpOut(id == TK_SELECT ? stmt->selectb.endLabel
            : id == TK_FOR  ? stmt->forb.exitLabel
            : id == TK_DO   ? stmt->dob.exitLabel
                            : stmt->whileb.exitLabel);
    return -1;
  }
  if (!isProcKeyword(id)) {
    diagError(ERR_EXPECTED_BLOCK_KEYWORD);
    skipStmt();
    return -1;
  }
  CompoundStmt* proc = parser.procStmt;
  // With no procedure open, or none that has an exit label, the keyword alone picks the error;
  // otherwise the result type and attributes of the current procedure decide.
  int32_t error = !proc || !proc->procb.exitLabel ? procOutsideError(id) : procExitError(id);
  if (error) {
    diagError(error);
    skipStmt();
    return -1;
  }
  lexAdvance(LEXCHECK_SUFFIXWARN);
  jumpOut(proc->procb.exitLabel);
  return -1;
}

// CONTINUE {FOR | DO | WHILE} [, keyword ...]
int parseContinueStmt() {
  lexAdvance(LEXCHECK_SUFFIXWARN);
  TokenId id = lexPeekTokenId(0);
  const LoopKind* kind = loopKind(id, false);
  if (!kind) {
    diagError(ERR_EXPECTED_LOOP_KEYWORD);
    skipStmt();
    return -1;
  }
  CompoundStmt* stmt = walkLoopChain(*kind);
  if (!stmt) return -1;
  // FOR and DO have a separate continue label; a WHILE goes back to its start label.
  jumpOut(id == TK_FOR  ? stmt->forb.continueLabel
          : id == TK_DO ? stmt->dob.continueLabel
                        : stmt->whileb.startLabel);
  return -1;
}

// Returns an error number for the caller to report, or 0. A result with a constructor that is
// returned by value cannot combine an earlier RETURN with this kind of exit. Only what has been
// parsed so far is known.
int parseExitFuncCheck() {
  Symbol* proc = symCtx().currentProc;
  if (!proc) return 0;
  ProcExtension* ext = proc->proc.procExt;
  if (!ext) return 0;
  // A reference, so the flag added below is stored in the procedure's extension.
  int64_t& styles = ext->bodyFlags;
  if ((styles & SYM_BODY_RETURN) && symHasCtor(proc) && !(proc->pattrib & SYM_PATTRIB_RETURNS_BYREF)) return ERR_MISSING_RETURN_COPY;
  styles |= SYM_BODY_ASSIGN;
  return 0;
}
