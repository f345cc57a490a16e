// The statement list of one line and the declaration dispatch: each
// ':'-separated statement is offered to a fixed chain of recognisers; the
// first, parseDeclStmt, owns the declaration keywords and their PUBLIC or
// PRIVATE prefix. A recogniser that declines consumes nothing.
#include "ast/ast.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "parse/parse.h"

StmtHandlers parseStmtHandlers;

namespace {

bool isProcStarter(TokenId id) {
  return id == TK_SUB || id == TK_FUNCTION || id == TK_CONSTRUCTOR || id == TK_DESTRUCTOR ||
         id == TK_OPERATOR || id == TK_PROPERTY || id == TK_VIRTUAL || id == TK_ABSTRACT;
}

bool nextIsAssign() {
  TokenId next = lexLookAheadId(1, 0);
  return next == TK_EQ || next == TK_DBLARROW;
}

// Declarations whose expressions (default arguments, field and static
// initialisers) run elsewhere: their checks cannot resume here.
bool declaresElsewhere(TokenId id) {
  switch (id) {
    case TK_DECLARE: case TK_PUBLIC: case TK_PRIVATE: case TK_STATIC: case TK_TYPE: case TK_UNION:
    case TK_ENUM: case TK_EXTERN: case TK_COMMON: case TK_CONST:
      return true;
    default:
      // FUNCTION = value is a statement (parseDeclStmt looks ahead there too).
      return isProcStarter(id) && !(id == TK_FUNCTION && nextIsAssign());
  }
}

bool inMainProc() {
  const SymContext& ctx = symCtx();
  return !ctx.currentProc || ctx.currentProc == ctx.moduleProc;
}

// Runs a declaration parser when it is there; a missing one leaves the
// statement to the later recognisers.
int procDef(uint64_t attrib) {
  if (!parseStmtHandlers.procDefStmt) return 0;
  parseStmtHandlers.procDefStmt(attrib, 0);
  return -1;
}

int withAttrib(void (*handler)(uint64_t), uint64_t attrib) {
  if (!handler) return 0;
  handler(attrib);
  return -1;
}

int varDecl(uint64_t attrib) {
  return parseStmtHandlers.varDeclStmt ? parseStmtHandlers.varDeclStmt(attrib) : 0;
}

int plain(void (*handler)()) {
  if (!handler) return 0;
  handler();
  return -1;
}

}  // namespace

bool parseTokenHasSuffix() {
  TokenClass tclass = lexPeekTokenClass(0);
  return (tclass == TC_KEYWORD || tclass == TC_BUILTINKW || tclass == TC_NAME) &&
         lexCurToken()->dtype != DT_NOTYPE;
}

int parseNakedBodyAllows(bool isLabel) {
  const Symbol* proc = symCtx().currentProc;
  CompoundStmt* body = parser.procStmt;
  if (!proc || !body || !(proc->pattrib & SYM_PATTRIB_NAKED)) return -1;
  if (!isLabel) {
    TokenId id = lexPeekTokenId(0);
    if (id == TK_ASM || id == TK_EOL || id == TK_EOF || id == TK_COMMENT || id == TK_REM) return -1;
    if (id == TK_END && isProcStarter(lexLookAheadId(1, 0))) return -1;
  }
  // The body is written as the assembler's text alone, with no frame: the
  // C back end would put anything else at file scope.
  if (!body->procb.nakedReported) diagError(ERR_NAKED_BODY);
  body->procb.nakedReported = -1;
  return 0;
}

void parseStmtList() {
  if (lexPeekTokenId(0) == TK_STMTSEP) {
    parser.stmtCount++;
    lexAdvance(0);
  }
  for (;;) {
    const StmtHandlers& h = parseStmtHandlers;
    // Declarations, labels and jumps are ordered by the serial: a jump over a
    // declaration in its own scope is told by it.
    symCtx().blockSerial++;
    AstStmtMark outer = astStmtBegin(!declaresElsewhere(lexPeekTokenId(0)));
    if (!parseNakedBodyAllows(false))
      parseSkipUntil(-1, false, 0, false);
    else if (!parseDeclStmt() && !parseCompoundStmt() && !(h.identStmt && h.identStmt()) &&
        !parseBuiltinStatement(-1) && !(h.asmStmt && h.asmStmt()) && h.assignStmt)
      h.assignStmt();
    astStmtEnd(outer);
    if (lexPeekTokenId(0) != TK_STMTSEP) return;
    parser.stmtCount++;
    lexAdvance(0);
  }
}

int parseSkipEmptyLines(LexCheckFlags flags) {
  bool consumed = false;
  for (;;) {
    TokenId id = lexPeekTokenId(flags);
    if (id == TK_EOF) return -1;
    if (id != TK_EOL && id != TK_STMTSEP) return consumed ? -1 : 0;
    parser.stmtCount++;
    lexAdvance(flags);
    consumed = true;
  }
}

int parseVisibilityAllowed() {
  if (symCtx().scopeLevel == 0) return -1;
  diagErrorEx(inMainProc() ? ERR_INSIDE_COMPOUND : ERR_INSIDE_FUNCTION, "", 0, 0, nullptr);
  return 0;
}

int parseDeclStmt() {
  const StmtHandlers& h = parseStmtHandlers;
  if (cfgGetOption(CFG_OPT_LANG) == CFG_LANG_QB && parseTokenHasSuffix()) return 0;

  uint64_t attrib = 0;
  TokenId id = lexPeekTokenId(0);
  switch (id) {
    case TK_PUBLIC:
    case TK_PRIVATE:
      if (parseVisibilityAllowed()) attrib = id == TK_PUBLIC ? SYM_ATTRIB_PUBLIC : SYM_ATTRIB_PRIVATE;
      lexAdvance(LEXCHECK_SUFFIXWARN);
      id = lexPeekTokenId(0);
      break;
    case TK_DECLARE:
      return plain(h.declareStmt);
    case TK_OPTION:
      return plain(h.optionStmt);
    default:
      if (id >= TK_DEFBYTE && id <= TK_DEFSTR) return plain(h.defTypeStmt);
      break;
  }

  switch (id) {
    case TK_STATIC:
    case TK_CONST:
    case TK_VIRTUAL:
    case TK_ABSTRACT:
      if (isProcStarter(lexLookAheadId(1, 0))) return procDef(attrib);
      if (id == TK_CONST) return withAttrib(h.constStmt, attrib);
      if (id == TK_STATIC) return varDecl(attrib);
      diagError(ERR_SYNTAX);
      return 0;
    case TK_SUB:
    case TK_FUNCTION:
    case TK_DESTRUCTOR:
    case TK_PROPERTY:
      if (!attrib && nextIsAssign()) return 0;
      return procDef(attrib);
    case TK_CONSTRUCTOR:
      if (attrib || inMainProc()) return procDef(attrib);
      return 0;
    case TK_OPERATOR:
      if (attrib || inMainProc() || !nextIsAssign()) return procDef(attrib);
      return 0;
    case TK_TYPE:
      if (!attrib) {
        TokenId next = lexLookAheadId(1, 0);
        if (next == TK_LT || next == '(') return 0;
      }
      return withAttrib(h.typeStmt, attrib);
    case TK_UNION:
      return withAttrib(h.typeStmt, attrib);
    case TK_ENUM:
      return withAttrib(h.enumStmt, attrib);
    case TK_EXTERN:
    case TK_DIM:
    case TK_VAR:
    case TK_REDIM:
    case TK_COMMON:
      return varDecl(attrib);
    default:
      if (!attrib) return 0;
      diagError(ERR_SYNTAX);
      parseSkipUntil(-1, false, 0, false);
      return -1;
  }
}
