// SCOPE, NAMESPACE, USING, EXTERN and WITH blocks: each opener pushes one
// record (NAMESPACE one per dotted component) and its END pops them, putting
// back what the opener changed: PCTX_IN_SCOPE, nsDepth, the current
// namespace, mangleMode, and the innermost WITH record.
#include <algorithm>
#include <cctype>
#include <string>

#include "ast/ast.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "parse/parse.h"

namespace {

constexpr int64_t kMaxNsDepth = 64;
// A named namespace admits everything but code; an unnamed one no EXTERN.
constexpr int64_t kNamedNsAllow = -34, kUnnamedNsAllow = -50, kExternAllow = -34;
constexpr LexCheckFlags kKw = LEXCHECK_SUFFIXWARN;


void skipStmt() { parseSkipUntil(-1, false, 0, false); }

// The feature is missing: ERR_ONLY_IN_LANG, the block skipped to its END.
bool refuseBlock(uint64_t feature, TokenId opener) {
  if (cfgDialectHas(feature)) return false;
  diagErrorLangOnly(feature, ERR_ONLY_IN_LANG);
  parseSkipBlock(opener, -1, 0);
  return true;
}

bool atStmtEnd(TokenId id) {
  return id == TK_EOF || id == TK_EOL || id == TK_STMTSEP || id == TK_COMMENT || id == TK_REM;
}

// END kind with the kind's record on top; null (reported, skipped) otherwise.
CompoundStmt* closeBlock(TokenId kind) {
  CompoundStmt* stmt = parseCompoundTop(kind, true);
  if (!stmt) {
    skipStmt();
    return nullptr;
  }
  lexAdvance(kKw);
  lexAdvance(kKw);
  return stmt;
}

struct ModeRow {
  const char* text;
  int64_t mode;
};
constexpr ModeRow kMangleModes[] = {
    {"c", MANGLE_C},       {"windows", MANGLE_WINDOWS}, {"windows-ms", MANGLE_WINDOWS_MS},
    {"c++", MANGLE_CPP},   {"rtlib", MANGLE_RTLIB},
};

void setMangleMode(int64_t mode) {
  parser.mangleMode = mode;
  symCtx().externMode = static_cast<int16_t>(mode);
}

// One component of NAMESPACE a.b.c: the namespace to reuse, or null with the
// name to create in *name (empty after an error).
Symbol* readNsComponent(std::string* name) {
  name->clear();
  TokenClass tclass = lexPeekTokenClass(LEXCHECK_NOPERIOD);
  bool global = symCurrentNamespace() == symGlobalNamespace();
  if (tclass == TC_NAME || (tclass == TC_BUILTINKW && !global)) {
    name->assign(lexTokenText());
  } else {
    diagError(tclass == TC_BUILTINKW ? ERR_DUPLICATED_DEFINITION : ERR_EXPECTED_IDENTIFIER);
    return nullptr;
  }
  Symbol* reuse = nullptr;
  // A keyword's own symbol is no conflict: only declared names count.
  SymbolChain* chain = lexCurToken()->chain;
  while (chain && chain->sym && chain->sym->symClass == SYM_KEYWORD) chain = chain->next;
  if (chain && chain->sym) {
    Symbol* first = chain->sym;
    if (first->symClass != SYM_NAMESPACE) {
      diagErrorEx(ERR_DUPLICATED_DEFINITION, name->c_str(), 0, 0, nullptr);
      name->assign(symNewLabelName());
      lexAdvance(LEXCHECK_NOPERIOD);
      return nullptr;
    }
    if (symOwnerOf(first) == symCurrentNamespace()) reuse = first;
  }
  lexAdvance(LEXCHECK_NOPERIOD);
  return reuse;
}

}  // namespace

// SCOPE
int parseScopeStmt() {
  if (refuseBlock(DIALECT_BLOCK_SCOPES, TK_SCOPE)) return -1;
  lexAdvance(kKw);
  AstNode* scope = astScopeBegin();
  if (!scope) diagError(ERR_RECURSION_TOO_DEEP);
  CompoundStmt* stmt = parseCompoundPush(TK_SCOPE, STMT_CODE);
  stmt->scope = scope;
  stmt->scopeb.savedInScope = (parser.flags & PCTX_IN_SCOPE) ? -1 : 0;
  parser.flags |= PCTX_IN_SCOPE;
  return -1;
}

// END SCOPE
int parseEndScopeStmt() {
  CompoundStmt* stmt = closeBlock(TK_SCOPE);
  if (!stmt) return -1;
  if (stmt->scopeb.savedInScope) parser.flags |= PCTX_IN_SCOPE;
  else parser.flags &= ~PCTX_IN_SCOPE;
  if (stmt->scope) astScopeEnd(stmt->scope);
  parseCompoundPop(stmt);
  return -1;
}

void parseNamespaceEnter(CompoundStmt* stmt, Symbol* ns) {
  if (!ns) ns = symAddNamespaceSymbol(symNewLabelName(), nullptr);
  stmt->nsb.ns = ns;
  stmt->nsb.levels = 1;
  if (ns) symPushContext(ns, false);
}

// NAMESPACE [name[.name ...] [ALIAS "text"]]
int parseNamespaceStmt() {
  if (refuseBlock(DIALECT_NAMESPACES, TK_NAMESPACE)) return -1;
  if (!parseStmtAllowed(STMT_NAMESPACE)) {
    parseSkipBlock(TK_NAMESPACE, -1, 0);
    return -1;
  }
  lexAdvance(kKw | LEXCHECK_NOPERIOD);
  if (atStmtEnd(lexPeekTokenId(0))) {
    CompoundStmt* stmt = parseCompoundPush(TK_NAMESPACE, kUnnamedNsAllow);
    parseNamespaceEnter(stmt, nullptr);
    parser.nsDepth += 1;
    return -1;
  }
  std::string name;
  for (int64_t i = 1;; ++i) {
    if (i - 1 + parser.nsDepth > kMaxNsDepth - 1) {
      diagError(ERR_RECURSION_TOO_DEEP);
      // The components already opened stay open; the last one counts them.
      if (i > 1) {
        static_cast<CompoundStmt*>(stackTop(&parser.blockStack))->nsb.levels = i - 1;
        parser.nsDepth += i - 1;
      }
      skipStmt();
      return -1;
    }
    Symbol* ns = readNsComponent(&name);
    const char* alias = nullptr;
    if (!ns) {
      if (i == 1) alias = parseProcAlias();
      if (!name.empty()) {
        ns = symAddNamespaceSymbol(name, alias);
        if (!ns) diagErrorEx(ERR_DUPLICATED_DEFINITION, name.c_str(), 0, 0, nullptr);
      }
    }
    CompoundStmt* stmt = parseCompoundPush(TK_NAMESPACE, kNamedNsAllow);
    parseNamespaceEnter(stmt, ns);
    if (alias || lexPeekTokenId(LEXCHECK_NOPERIOD) != '.') {
      stmt->nsb.levels = i;
      parser.nsDepth += i;
      return -1;
    }
    lexAdvance(LEXCHECK_NOPERIOD);
  }
}

// END NAMESPACE
int parseEndNamespaceStmt() {
  CompoundStmt* stmt = closeBlock(TK_NAMESPACE);
  if (!stmt) return -1;
  int64_t levels = stmt->nsb.levels;
  parser.nsDepth -= levels;
  for (int64_t n = 0; n < levels; ++n) {
    stmt = parseCompoundTop(TK_NAMESPACE, false);
    if (!stmt) break;
    Symbol* ns = stmt->nsb.ns;
    if (ns) {
      symPopContext(false);
      // Reopened later: its imports come back when it is closed again.
      if (++ns->ns.closeCount > 1) symReimportNamespace(ns);
      ns->ns.lastMember = ns->ns.memberList.tail;
      // Nothing can name an unnamed namespace: the enclosing one sees its
      // members instead.
      if (stmt->allowMask == kUnnamedNsAllow) symImportNamespace(ns);
    }
    parseCompoundPop(stmt);
  }
  return -1;
}

// USING name[.name ...] {, name[.name ...]}
int parseUsingStmt() {
  if (!cfgDialectHas(DIALECT_NAMESPACES)) {
    diagErrorLangOnly(DIALECT_NAMESPACES, ERR_ONLY_IN_LANG);
    skipStmt();
    return -1;
  }
  lexAdvance(kKw);
  do {
    TokenClass tclass = lexPeekTokenClass(0);
    SymbolChain* chain = lexCurToken()->chain;
    Symbol* sym = parseDeclParent(QN_NOPERIOD_OK);
    if (sym && sym->symClass == SYM_NAMESPACE) {
      symImportNamespace(sym);
      continue;
    }
    if (sym || (tclass == TC_NAME && chain)) diagError(ERR_TYPE_MISMATCH);
    else diagError(tclass == TC_NAME ? ERR_UNDEFINED_SYMBOL : ERR_EXPECTED_IDENTIFIER);
    parseSkipUntil(',', false, 0, true);
  } while (lexAccept(',', 0));
  return -1;
}

// EXTERN "mode" [LIB "name"]
int parseExternStmt() {
  if (refuseBlock(DIALECT_EXTERN_BLOCKS, TK_EXTERN)) return -1;
  if (!parseStmtAllowed(STMT_EXTERN)) {
    parseSkipBlock(TK_EXTERN, -1, 0);
    return -1;
  }
  lexAdvance(kKw);
  int64_t mode = MANGLE_C;
  if (lexPeekTokenClass(0) == TC_STRING) {
    std::string text = lexTokenText();
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const ModeRow* row = std::find_if(std::begin(kMangleModes), std::end(kMangleModes),
                                      [&](const ModeRow& r) { return text == r.text; });
    if (row != std::end(kMangleModes)) mode = row->mode;
    else diagError(ERR_SYNTAX);
  } else {
    diagError(ERR_SYNTAX);
  }
  lexAdvance(0);
  parseProcLib();
  CompoundStmt* stmt = parseCompoundPush(TK_EXTERN, kExternAllow);
  stmt->externb.savedMangleMode = parser.mangleMode;
  setMangleMode(mode);
  return -1;
}

// END EXTERN
int parseEndExternStmt() {
  CompoundStmt* stmt = closeBlock(TK_EXTERN);
  if (!stmt) return -1;
  setMangleMode(stmt->externb.savedMangleMode);
  parseCompoundPop(stmt);
  return -1;
}

AstNode* parseWithKeepTemps(Symbol* scope) {
  AstNode* decls = nullptr;
  if (!scope) return nullptr;
  for (Symbol* s = scope->scp.memberList.head; s; s = s->next) {
    if (s->symClass != SYM_VAR || !(s->attrib & SYM_ATTRIB_TEMP)) continue;
    astDtorListRemove(s);
    s->attrib &= ~SYM_ATTRIB_TEMP;
    decls = astNewLink(decls, astNewDecl(s, 0), 0);
  }
  return decls;
}

// WITH object
int parseWithStmt() {
  lexAdvance(kKw);
  AstNode* scope = astScopeBegin();
  if (!scope) diagError(ERR_RECURSION_TOO_DEEP);
  AstNode* object = parseExpression();
  if (!object || dtypeBasePtr(object->dtype) != DT_STRUCT) {
    diagError(object ? ERR_INVALID_DATA_TYPES : ERR_EXPECTED_IDENTIFIER);
    astDeleteTree(object);
    Symbol* temp = symAddTempVar(DT_INTEGER, nullptr);
    object = astNewVar(temp, 0, DT_INTEGER, nullptr);
  } else if (object->cls == AST_NODECLASS_CALL) {
    object = astBuildCallResult(object);
  }
  object = astTypeIniExpandPending(object);
  AstNode* kept = parseWithKeepTemps(scope ? scope->sym : nullptr);

  Symbol* withSym;
  int64_t isPointer;
  AstNode* tree;
  AstNode* target = astSkipLinks(object);
  // Only the variable's own whole object can stand for itself; a retyped or
  // offset view goes through its address.
  if (target && target->cls == AST_NODECLASS_VAR && target->sym && target->w1.i == 0 &&
      target->sym->symClass == SYM_VAR && dtypeBasePtr(target->sym->dtype) == dtypeBasePtr(target->dtype) &&
      target->sym->subtype == target->subtype) {
    withSym = target->sym;
    isPointer = 0;
    // Without block scopes a call result's temporary is not in the WITH
    // scope: it is destroyed by END WITH instead of after this statement.
    if (withSym->attrib & SYM_ATTRIB_TEMP) astDtorListRemove(withSym);
    tree = astNewLink(kept, astExtractLinkResult(object), 0);
  } else {
    bool scoped = cfgDialectHas(DIALECT_BLOCK_SCOPES);
    Dtype ptrType = dtypeAddrOf(object->dtype);
    Symbol* subtype = object->subtype;
    withSym = symAddAutoVar(ptrType, subtype, scoped ? 0 : 2);
    isPointer = -1;
    AstNode* decl = withSym ? astNewDecl(withSym, 0) : nullptr;
    if (decl && !scoped) {
      astInsertStatement(decl);
      decl = nullptr;
    }
    AstNode* assign = withSym ? astNewAssign(astNewVar(withSym, 0, ptrType, subtype), astNewAddrOf(object),
                                             scoped ? int64_t{AST_ASSIGN_INIT} : int64_t{0})
                              : nullptr;
    if (!withSym) astDeleteTree(object);
    tree = astNewLink(astNewLink(kept, decl, 0), assign, 0);
  }
  if (tree) astAppendStatement(tree);
  CompoundStmt* stmt = parseCompoundPush(TK_WITH, STMT_CODE);
  stmt->scope = scope;
  stmt->withb.withSym = withSym;
  stmt->withb.isPointer = isPointer;
  return -1;
}

// END WITH
int parseEndWithStmt() {
  CompoundStmt* stmt = closeBlock(TK_WITH);
  if (!stmt) return -1;
  Symbol* object = stmt->withb.withSym;
  if (object && (object->attrib & SYM_ATTRIB_TEMP) && astVarNeedsTempDtor(object))
    if (AstNode* dtor = astBuildVarDestructor(object, 0)) astAppendStatement(dtor);
  if (stmt->scope) astScopeEnd(stmt->scope);
  parseCompoundPop(stmt);
  return -1;
}

void parseBlockInstall() {
  CompoundHandlers& h = parseCompoundHandlers;
  h.withStmt = parseWithStmt;
  h.scopeStmt = parseScopeStmt;
  h.namespaceStmt = parseNamespaceStmt;
  h.externStmt = parseExternStmt;
  h.usingStmt = parseUsingStmt;
  h.endScopeStmt = parseEndScopeStmt;
  h.endWithStmt = parseEndWithStmt;
  h.endNamespaceStmt = parseEndNamespaceStmt;
  h.endExternStmt = parseEndExternStmt;
  parseExprHandlers.addrOf = parseAddrOfExpr;
  parseExprHandlers.newExpr = parseNewExpr;
  parseStmtHandlers.deleteStmt = parseDeleteStmt;
}
