// Variable declarations: DIM, REDIM, COMMON, EXTERN, STATIC, SHARED and VAR,
// with their storage attributes, types, dimensions and initialisation.
#include <cstring>
#include <string>

#include "ast/ast.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "parse/parse.h"
#include "rtl/rtl.h"
#include "symbols/sym.h"


namespace {

// The lexer flags for stepping past a keyword; names and punctuation are passed with other flags.
constexpr LexCheckFlags kKw = LEXCHECK_SUFFIXWARN;
constexpr int64_t kAssignInit = 0x40;
// Any one of these bits keeps an initialiser from being a plain assignment that runs at each pass
// through the declaration. Always tested with a mask, so a COMMON or SHARED variable counts as
// much as a STATIC one.
constexpr uint64_t kStaticStorage = SYM_ATTRIB_SHARED | SYM_ATTRIB_STATIC | SYM_ATTRIB_COMMON;

// The name of the item being declared. parseDeclName or copyName fills it, and the lookup, the
// error texts and symAddVariable read it until the next item overwrites it.
char declName[LEX_MAX_NAME + 1];
// The bound expressions of the current item. A slot owns its two trees until emitItem hands them
// to the REDIM call or freeBoundExprs deletes them; either way the slot is set to null.
ParseBoundExprs boundExprs[PARSE_MAX_DIMS];
// The constant bounds of the current item, parallel to boundExprs. They are passed to
// symAddVariable for fixed-size arrays only, and parseVarCheckRedecl may replace them with those
// of an EXTERN.
ArrayDimension bounds[PARSE_MAX_DIMS];

bool isQb() { return cfgGetOption(CFG_OPT_LANG) == CFG_LANG_QB; }
bool atEndOfStmt() {
  TokenId id = lexPeekTokenId(0);
  return id == TK_EOL || id == TK_EOF || id == TK_STMTSEP;
}
void nameError(int32_t number, const char* name) { diagErrorEx(number, name, 0, DIAG_COMMA, nullptr); }

// strncpy writes no terminator when the text fills the limit, so the last byte is set by hand. A
// longer text is cut to LEX_MAX_NAME characters.
void copyName(const char* text) {
  std::strncpy(declName, text, LEX_MAX_NAME);
  declName[LEX_MAX_NAME] = '\0';
}

// All variables declared inside such a procedure become static, even under a plain DIM. Without a
// current procedure the answer is false.
bool inStaticProc() {
  const Symbol* proc = symCtx().currentProc;
  return proc && (proc->pattrib & SYM_PATTRIB_STATIC);
}
// True also when there is no current procedure. Together with outsideGlobalNs it picks out
// namespace variables, which are then made shared and static.
bool inMainProc() {
  const Symbol* proc = symCtx().currentProc;
  return !proc || proc == symCtx().moduleProc || (proc->stats & SYM_STATS_MAINPROC);
}
bool outsideGlobalNs() { return symCurrentNamespace() != symGlobalNamespace(); }

// The error of a token that cannot be a declared name, 0 when it can.
int32_t parseDeclNameError(bool qualified) {
  switch (lexPeekTokenClass(0)) {
    case TC_NAME:
      if (lexCurToken()->dotPos > 0 && cfgDialectHas(DIALECT_PERIOD_NAMES) && outsideGlobalNs()) return ERR_IDENTIFIER_PERIODS;
      return 0;
    case TC_KEYWORD:
    case TC_OPERATOR:
      // The qb dialect lets a keyword or operator word serve as a name when it carries a type
      // suffix; without the suffix, or in another dialect, it is refused.
      if (!isQb() || !parseTokenHasSuffix()) return ERR_DUPLICATED_DEFINITION;
      return 0;
    case TC_BUILTINKW:
      // Outside qb the name of a built-in may be declared only with a qualifier and at scope level
      // 0.
      if (!isQb() && !(symCtx().scopeLevel == 0 && qualified)) return ERR_DUPLICATED_DEFINITION;
      return 0;
    default: return ERR_EXPECTED_IDENTIFIER;
  }
}

// Reads the declared name into declName; its suffix type (DT_NOTYPE for
// none) and the lookup chain of the name (inside the qualifier when one was
// written).
const SymbolChain* parseDeclName(Symbol* qualifier, Dtype* suffixType, bool redimExisting) {
  *suffixType = DT_NOTYPE;
  // After a bad name the item goes on under a generated one, so the type and dimensions behind it
  // can still be parsed. The bad token is eaten unless it is a comma, '(' or statement end, which
  // the caller needs to see. The null chain makes the lookup find nothing.
  if (int32_t error = parseDeclNameError(qualifier != nullptr)) {
    diagError(error);
    copyName(symNewLabelName());
    if (!atEndOfStmt() && lexPeekTokenId(0) != ',' && lexPeekTokenId(0) != '(') lexAdvance(0);
    return nullptr;
  }
  // Name, suffix and chain are all read before lexAdvance, because they belong to the current
  // token and the advance replaces it.
  copyName(lexTokenText());
  lexCheckSuffix(LEXCHECK_SUFFIXDIALECT);
  if (parseTokenHasSuffix()) *suffixType = lexCurToken()->dtype;
  const SymbolChain* chain =
      qualifier ? symLookupAt(qualifier, declName, false, redimExisting) : lexCurToken()->chain;
  lexAdvance(0);
  return chain;
}

// Finds the earlier symbol that this declaration completes or resizes; null tells the caller to
// declare a new one. With anyType the written type plays no part in choosing between a variable
// and a field, with suffixed the variable must have that type, and otherwise an exact type match
// is tried before an EXTERN of another type.
Symbol* parseFindVarDecl(Symbol* qualifier, const SymbolChain* chain, Dtype dtype, bool anyType, bool suffixed,
                         bool redimExisting) {
  Symbol* found = nullptr;
  if (anyType) {
    found = cfgDialectHas(DIALECT_DEFTYPES) ? symChainFindVarBySuffix(chain, dtype) : symChainFindByClass(chain, SYM_VAR);
    if (!found) found = symChainFindByClass(chain, SYM_FIELD);
  } else if (suffixed) {
    found = symChainFindVarByType(chain, dtype);
  } else {
    found = symChainFindByClassAndType(chain, SYM_VAR, dtype);
    if (!found) found = symChainFindByClassAndType(chain, SYM_FIELD, dtype);
    // A definition of another type still completes its EXTERN, which then
    // reports the mismatch.
    if (!found) {
      Symbol* var = symChainFindByClass(chain, SYM_VAR);
      if (var && (var->attrib & SYM_ATTRIB_EXTERN)) found = var;
    }
  }
  if (qualifier && qualifier != symGlobalNamespace()) {
    // A qualified name may only complete an EXTERN of that namespace.
    if (!found) {
      diagError(ERR_OUTSIDE_NAMESPACE, true);
      return nullptr;
    }
    // REDIM is exempt because it resizes an array that already exists. Every other qualified
    // declaration must match an EXTERN owned by exactly that namespace.
    if (!redimExisting && (symOwnerOf(found) != qualifier || !(found->attrib & SYM_ATTRIB_EXTERN))) {
      nameError(ERR_OUTSIDE_NAMESPACE_OR_CLASS, declName);
      return nullptr;
    }
    return found;
  }
  // Inside a namespace, a non-local variable owned by another namespace is not the one being
  // declared. With a global x, a DIM x inside a namespace finds the global one, drops it here and
  // so declares a new x that hides it.
  if (found && !redimExisting && symOwnerOf(found) != symCurrentNamespace() && found->symClass == SYM_VAR &&
      !(found->attrib & SYM_ATTRIB_LOCAL) && outsideGlobalNs())
    return nullptr;
  return found;
}

// Reports the missing type, then fills in INTEGER with its size, so the declaration continues with
// a complete type.
void parseImplicitTypeError(Dtype* dtype, Symbol** subtype, int64_t* length) {
  diagErrorLangOnly(DIALECT_DEFTYPES, ERR_DEFTYPE_ONLY_IN_LANG);
  *dtype = DT_INTEGER;
  *subtype = nullptr;
  *length = symTypeInfo(DT_INTEGER).size;
}

// Declarations must agree with an EXTERN they complete; after a mismatch the
// earlier declaration's type and dimensions are kept.
bool parseVarCheckRedecl(Symbol* sym, Dtype* dtype, Symbol** subtype, int64_t* length, uint64_t attrib,
                         int64_t* dimCount, int64_t* hasBounds) {
  int32_t error = 0;
  if (sym->dtype != *dtype || sym->subtype != *subtype ||
      (sym->attrib & SYM_ATTRIB_REF) != (attrib & SYM_ATTRIB_REF)) {
    error = ERR_TYPE_MISMATCH;
  } else if ((dtypeBase(*dtype) == DT_ZSTRING || dtypeBase(*dtype) == DT_WSTRING || dtypeBase(*dtype) == DT_FIXSTR) &&
             !dtypeIsPtr(*dtype) && sym->length != *length) {
    error = ERR_TYPE_MISMATCH;
  } else if ((sym->attrib & SYM_ATTRIB_DYNAMIC) != (attrib & SYM_ATTRIB_DYNAMIC)) {
    error = ERR_EXPECTED_DYNAMIC_ARRAY;
  } else if (*dimCount != -1 && sym->var.dimCount != -1) {
    if (*dimCount != sym->var.dimCount) {
      error = ERR_WRONG_DIMENSION_COUNT;
    } else if (!(attrib & SYM_ATTRIB_DYNAMIC) && *hasBounds && sym->var.dims) {
      for (int64_t i = 0; i < *dimCount; ++i) {
        // Lower bounds must always agree, while an ellipsis upper bound matches anything. Against
        // an EXTERN of 0 To 9, a definition of 0 To ... passes and one of 1 To 9 is reported.
        if (bounds[i].lbound != sym->var.dims[i].lbound ||
            (bounds[i].ubound != SYM_ELLIPSIS_BOUND && bounds[i].ubound != sym->var.dims[i].ubound)) {
          nameError(ERR_EXTERN_BOUNDS_MISMATCH, declName);
          break;
        }
      }
    }
  } else if ((*dimCount == 0) != (sym->var.dimCount == 0)) {
    // Reached when at least one count is -1: an array of unknown rank fits any array but not a
    // scalar. So -1 against 3 passes, and -1 against 0 is an error.
    error = ERR_WRONG_DIMENSION_COUNT;
  }
  if (!error) return true;
  nameError(error, declName);
  *dtype = sym->dtype;
  *subtype = sym->subtype;
  *length = sym->length;
  *dimCount = sym->var.dimCount;
  // The bounds table must follow the count just taken over, or later steps would pair the new
  // dimCount with the bounds that were written here.
  if (!(sym->attrib & SYM_ATTRIB_DYNAMIC) && sym->var.dimCount > 0 && sym->var.dims) {
    for (int64_t i = 0; i < sym->var.dimCount; ++i) bounds[i] = sym->var.dims[i];
    *hasBounds = -1;
  }
  return false;
}

// Settles which symbol the item stands for: an EXTERN being completed or repeated, an existing
// array being resized, or a new variable. The type, length and dimension arguments are in and out,
// since an EXTERN that disagrees puts its own values back. Null means that no variable could be
// added.
Symbol* parseDeclareVar(Symbol* existing, Symbol* qualifier, const char* alias, Dtype* dtype, Symbol** subtype,
                        int64_t* length, bool suffixed, uint64_t attrib, int64_t* dimCount, int64_t* hasBounds,
                        TokenId keyword) {
  if (existing && existing->symClass == SYM_VAR && (existing->attrib & SYM_ATTRIB_EXTERN)) {
    // A definition at scope level 0 turns the EXTERN symbol itself into the definition, so code
    // already parsed against it keeps pointing at the right symbol.
    if (symCtx().scopeLevel == 0 && !(attrib & SYM_ATTRIB_EXTERN)) {
      parseVarCheckRedecl(existing, dtype, subtype, length, attrib, dimCount, hasBounds);
      existing->attrib = (existing->attrib & ~uint64_t(SYM_ATTRIB_EXTERN)) | SYM_ATTRIB_SHARED | SYM_ATTRIB_PUBLIC;
      if (Symbol* desc = existing->var.descVar) {
        // The array's descriptor follows its variable out of the EXTERN state, but it becomes
        // public only for a dynamic array. Its initialiser is built here only if it has none yet.
        desc->attrib = (desc->attrib & ~uint64_t(SYM_ATTRIB_EXTERN | SYM_ATTRIB_PUBLIC)) | SYM_ATTRIB_SHARED;
        if (existing->attrib & SYM_ATTRIB_DYNAMIC) desc->attrib |= SYM_ATTRIB_PUBLIC;
        if (symHooks.arrayDescTypeIni && !desc->var.initTree)
          desc->var.initTree = symHooks.arrayDescTypeIni(desc, existing);
      }
      return existing;
    }
    if (attrib & SYM_ATTRIB_EXTERN) {
      parseVarCheckRedecl(existing, dtype, subtype, length, attrib, dimCount, hasBounds);
      return existing;
    }
  }
  bool existingDynamic =
      existing && existing->symClass != SYM_CONST &&
      (existing->attrib & (SYM_ATTRIB_DYNAMIC | SYM_ATTRIB_PARAMVAR_BYDESC)) != 0;
  // An array that is COMMON, or is named by REDIM, is resized instead of declared again. This
  // needs real bounds: without them there is nothing to resize to, and the code below adds a new
  // variable.
  if (existingDynamic && ((existing->attrib & SYM_ATTRIB_COMMON) || keyword == TK_REDIM) &&
      (attrib & SYM_ATTRIB_DYNAMIC) && *hasBounds && *dimCount > 0) {
    // The first sizing fixes the rank of an array declared with empty parentheses. After Dim a(),
    // a Redim a(1 To 3, 1 To 4) changes -1 to 2. This must come before symCheckDimCount, which is
    // then given the settled rank.
    if (existing->var.dimCount == -1) existing->var.dimCount = *dimCount;
    symCheckDimCount(existing, *dimCount);
    return existing;
  }
  // A qualified name that gets this far completes no EXTERN. The variable is still added after the
  // error, so the rest of the item has a symbol to work on.
  if (qualifier) nameError(ERR_DUPLICATED_DEFINITION, declName);
  uint64_t finalAttrib = attrib | (suffixed ? uint64_t(SYM_ATTRIB_SUFFIXED) : 0);
  // Only a fixed-size array gets its bounds in the symbol. A dynamic one is declared without them
  // and sized by the REDIM call that emitItem builds.
  const ArrayDimension* dims = (*dimCount > 0 && *hasBounds && !(attrib & SYM_ATTRIB_DYNAMIC)) ? bounds : nullptr;
  Symbol* sym = symAddVariable(declName, alias, *dtype, *subtype, *length, *dimCount, dims, finalAttrib,
                               cfgDialectHas(DIALECT_BLOCK_SCOPES) ? 0 : SYM_VAR_PROCLEVEL);
  if (!sym) {
    nameError(ERR_DUPLICATED_DEFINITION, declName);
    return nullptr;
  }
  constexpr uint64_t kExternalStorage = SYM_ATTRIB_SHARED | SYM_ATTRIB_COMMON | SYM_ATTRIB_EXTERN | SYM_ATTRIB_PUBLIC;
  if ((finalAttrib & kExternalStorage) && symOwnerOf(sym) == symGlobalNamespace() &&
      parseIsReservedExternName(declName))
    diagWarning(WARN_RESERVED_SYMBOL, declName, DIAG_COMMA);
  // An alias takes the place of the declared name at link time, so the name itself is checked only
  // when no alias was written.
  if ((finalAttrib & kExternalStorage) && !alias) parseCheckExternLinkName(declName);
  return sym;
}

// Where the dialect has no block scopes, the declaration is inserted at once, apart from the
// statement being parsed, and null comes back. Callers then link only the initialisation to it.
// The tree must not be used after the call, only the result.
AstNode* parseHoistDecl(AstNode* tree) {
  if (cfgDialectHas(DIALECT_BLOCK_SCOPES) || !tree) return tree;
  astInsertStatement(tree);
  return nullptr;
}

// Either side may be null, so callers can build a chain without testing each part. The order is
// kept: a runs before b.
AstNode* link(AstNode* a, AstNode* b) {
  if (!a) return b;
  if (!b) return a;
  return astNewLink(a, b, 0);
}

// Returns -1 when the initialiser stays. On 0 the tree has been deleted and the caller's pointer
// cleared, so the code that follows treats the variable as having no initialiser.
int parseCheckStaticInitLocals(Symbol* var, AstNode** init) {
  uint64_t mask = SYM_ATTRIB_TEMP | SYM_ATTRIB_DESCRIPTOR;
  if (!(var->attrib & SYM_ATTRIB_SHARED)) mask |= SYM_ATTRIB_STATIC;
  if (!astTreeHasLocalVar(*init, mask)) return -1;
  diagError(ERR_LOCAL_SYMBOL_REF);
  astTypeIniDelete(*init);
  *init = nullptr;
  return 0;
}

// Applies to shared and static variables only; others may be initialised by any run-time
// expression. A type with constructors is exempt from the constant rule because its initialiser
// runs as code. A reference never gets that exemption, as what it stores is an address. Returns 0
// after deleting a refused tree and clearing *init.
int parseCheckStaticInit(Symbol* var, AstNode** init) {
  if (!*init || !(var->attrib & (SYM_ATTRIB_SHARED | SYM_ATTRIB_STATIC))) return -1;
  bool isRef = (var->attrib & SYM_ATTRIB_REF) != 0;
  if (dtypeBasePtr(var->dtype) == DT_STRING && !isRef) {
    diagError(ERR_VARLEN_STRING_INIT, true);
  } else if ((!symHasCtor(var) || isRef) && !astTypeIniIsConst(*init)) {
    diagError(ERR_EXPECTED_CONST);
  } else {
    return parseCheckStaticInitLocals(var, init);
  }
  astTypeIniDelete(*init);
  *init = nullptr;
  return 0;
}

// A DEREF of a null pointer: what a reference binds to after an error.
AstNode* parseNullRefTarget(Dtype dtype, Symbol* subtype) {
  AstNode* null = astNewConv(dtypeAddrOf(dtype), subtype, astNewConstInt(0, DT_INTEGER, nullptr),
                             AST_CONVOPT_NOPTRCHECK, nullptr);
  return astNewDeref(null, dtype, subtype, 0);
}

// A reference to a reference binds to the final variable.
AstNode* parseRefChainShortcut(Dtype dtype, AstNode* target) {
  // Accepts only one exact shape: a DEREF of a reference variable whose stored initialiser is the
  // address of a variable of the same base type. If static r refers to x, then binding s to r
  // yields x, so s gets a constant address instead of the run-time value of r. A reference bound
  // at run time has no stored initialiser and is left as it is.
  if (target->cls != AST_NODECLASS_DEREF || !target->left || target->left->cls != AST_NODECLASS_VAR) return target;
  Symbol* ref = target->left->sym;
  if (!ref || !(ref->attrib & SYM_ATTRIB_REF)) return target;
  AstNode* ini = ref->var.initTree;
  if (!ini || ini->cls != AST_NODECLASS_TYPEINI || !ini->left || ini->left->cls != AST_NODECLASS_TYPEINI_ASSIGN)
    return target;
  AstNode* ofs = ini->left->left;
  if (!ofs || ofs->cls != AST_NODECLASS_OFFSET || !ofs->left || ofs->left->cls != AST_NODECLASS_VAR ||
      dtypeBasePtr(ofs->left->dtype) != dtypeBasePtr(dtype))
    return target;
  // The order is sound because ofs belongs to the initialiser of ref, not to the tree being
  // deleted. The variable node is cloned since that initialiser stays in use.
  astDeleteTree(target);
  return astCloneTree(ofs->left);
}

// The initialiser of a reference: the address of its target.
AstNode* parseRefInit(Symbol* var, AstNode** target) {
  AstNode* t = *target;
  // The result of a call is refused even when the type fits, and so is anything without an
  // address. A null target replaces it, so a complete initialiser can still be built.
  if (!astTypeMatchesExpr(var->dtype, var->subtype, t) || t->cls == AST_NODECLASS_CALL || !astIsAddressable(t)) {
    diagError(ERR_INVALID_DATA_TYPES);
    astDeleteTree(t);
    t = parseNullRefTarget(var->dtype, var->subtype);
  } else {
    t = parseRefChainShortcut(var->dtype, t);
  }
  *target = nullptr;
  // The symbol carries the type of the target, but what gets stored is an address, so the
  // initialiser is typed as a pointer to it. *target is cleared because the tree now owns the
  // node.
  Dtype ptr = dtypeAddrOf(var->dtype);
  AstNode* tree = astTypeIniBegin(ptr, var->subtype, 0, 0);
  astTypeIniAddAssign(tree, astNewAddrOf(t), var, ptr, var->subtype, 0);
  astTypeIniEnd(tree, -1);
  // This may delete the tree and set it to null, so callers must accept a null result.
  parseCheckStaticInit(var, &tree);
  return tree;
}

// A hidden flag makes the tree run on the first execution only.
AstNode* parseRunOnce(AstNode* tree) {
  // The result reads: declare the flag, jump to the label unless the flag is 0, set the flag to 1,
  // run the tree, destroy temporaries, label. The flag is static, so it starts at 0 and keeps its
  // value between calls. As it is set before the tree runs, a recursive call from inside the tree
  // skips the tree.
  Symbol* flag = symAddVariable(symNewLabelName(), nullptr, DT_INTEGER, nullptr, 0, 0, nullptr, SYM_ATTRIB_STATIC,
                                SYM_VAR_PROCLEVEL);
  if (!flag) return tree;
  flag->stats |= SYM_STATS_AUTOVAR;
  Symbol* label = symAddLabelAnon();
  AstNode* result = astNewDecl(flag, -1);
  AstNode* cond = astNewBop(AST_OP_EQ, astNewVar(flag, 0, DT_NOTYPE, nullptr), astNewConstInt(0, DT_INTEGER, nullptr),
                            static_cast<Symbol*>(nullptr), AST_OPOPT_ALLOCRES);
  if (cond) result = link(result, astBuildCondBranch(cond, label, 0, -1));
  AstNode* set = astTypeIniBegin(DT_INTEGER, nullptr, -1, 0);
  astTypeIniAddAssign(set, astNewConstInt(1, DT_INTEGER, nullptr), flag, DT_NOTYPE, nullptr, 0);
  astTypeIniEnd(set, -1);
  result = link(result, astTypeIniToSymbol(flag, set, 0, 0));
  result = link(result, tree);
  // Temporaries made by the tree are destroyed before the label. Behind it, later passes would
  // destroy objects that they never built.
  result = link(result, astDtorListFlush(0));
  return link(result, astNewLabel(label, -1));
}

// A static local is initialised when control first reaches its declaration. The declaration itself
// stays outside the guard, and without an initialiser or destructor no flag is made.
AstNode* parseStaticLocalInit(Symbol* var, AstNode* decl, AstNode* init, bool hasDtor) {
  decl = parseHoistDecl(decl);
  AstNode* body = init ? astTypeIniToSymbol(var, init, 0, kAssignInit) : nullptr;
  // Destroyed at program exit; registered on the first run, with the
  // initialisation.
  if (hasDtor)
    if (Symbol* dtor = astProcAddStaticDtor(var))
      body = link(body, rtlCallAtExit(astNewAddrOf(astNewVar(dtor, 0, DT_NOTYPE, nullptr))));
  if (body) decl = link(decl, parseRunOnce(body));
  return decl;
}

AstNode* parseGlobalInstanceInit(Symbol* var, AstNode* decl, AstNode* init, bool hasDtor) {
  decl = parseHoistDecl(decl);
  // Constructor and destructor of a global object don't run at the declaration: the initialiser is
  // handed to astAddGlobalInstance and only the declaration is returned. init may be null here
  // when just a destructor is needed.
  if (init || hasDtor) {
    astAddGlobalInstance(var, init, hasDtor ? -1 : 0);
  } else if (init) {
    astTypeIniDelete(init);
  }
  return decl;
}

// Chooses where an initialiser goes: a non-static variable is assigned at the declaration, a
// static one without constructors keeps it in the symbol, and a static one that needs code goes to
// the run-once path when local or to the global instance list. Takes over both trees; the result
// may be null where declarations are hoisted.
AstNode* parseVarInitPlacement(Symbol* var, AstNode* decl, AstNode* init, bool hasDtor) {
  bool isRef = (var->attrib & SYM_ATTRIB_REF) != 0;
  bool isStatic = (var->attrib & kStaticStorage) != 0;
  // A reference doesn't own its target and never destroys it, so access to the destructor matters
  // only for real objects.
  if (!isRef && hasDtor) {
    Symbol* udt = var->subtype;
    Symbol* dtor = (udt && udt->symClass == SYM_STRUCT && udt->udt.udtExt) ? udt->udt.udtExt->dtorComplete : nullptr;
    if (dtor && !symCheckAccess(dtor)) diagError(ERR_DTOR_ACCESS);
  }
  if (init) {
    if (!isStatic) {
      if (AstNode* reused = astLoopStrInit(var, init)) return link(decl, reused);
      return link(parseHoistDecl(decl), astTypeIniToSymbol(var, init, 0, kAssignInit));
    }
    if (!symHasCtor(var) || isRef) {
      // The symbol owns the constant initialiser from here on. If a destructor is still to be
      // arranged, init is cleared so that the steps below register the destructor without
      // initialising the variable twice.
      var->var.initTree = init;
      if (isRef || !hasDtor) return parseHoistDecl(decl);
      init = nullptr;
    }
  } else if (!(isStatic && hasDtor)) {
    return decl;
  }
  if (var->attrib & SYM_ATTRIB_LOCAL) return parseStaticLocalInit(var, decl, init, hasDtor);
  return parseGlobalInstanceInit(var, decl, init, hasDtor);
}

// Supplies the initialiser of a variable that was given no value. hasInit says that a value
// follows separately, which silences the error for constants. Null means there is nothing to
// construct, or that an error was reported.
AstNode* parseVarDefaultCtor(Symbol* var, bool alreadyDeclared, bool hasDefaultCtor, bool hasInit = false) {
  if (!var || (var->attrib & SYM_ATTRIB_EXTERN)) return nullptr;
  if (dtypeIsConstAt(var->dtype, 0) && !hasInit) {
    diagError(ERR_EXPECTED_INITIALIZER);
    return nullptr;
  }
  // A dynamic array has no elements to build at its declaration, and a variable declared earlier
  // must not be constructed a second time.
  if (hasDefaultCtor && !(var->attrib & (SYM_ATTRIB_DYNAMIC | SYM_ATTRIB_COMMON)) && !alreadyDeclared) {
    Symbol* ctor = var->subtype ? symUdtGetDefaultCtor(var->subtype) : nullptr;
    if (ctor && !symCheckAccess(ctor)) diagError(ERR_DEFAULT_CTOR_ACCESS);
    return astBuildCtorListTypeIni(var);
  }
  if (symHasCtor(var) && !hasDefaultCtor) diagError(ERR_NO_DEFAULT_CTOR);
  return nullptr;
}

AstNode* parseVarInitClause(Symbol* var, bool alreadyDeclared) {
  // This comes before the '=' is eaten. An EXTERN or COMMON declaration, or a REDIM of a known
  // array, takes no value, so the rest of the line is skipped.
  if (var && ((var->attrib & (SYM_ATTRIB_EXTERN | SYM_ATTRIB_COMMON)) || alreadyDeclared)) {
    diagError(ERR_EXTERN_INIT);
    parseSkipUntil(TK_EOL, false, 0, false);
    return nullptr;
  }
  if (!cfgDialectHas(DIALECT_INITIALISERS)) {
    diagErrorLangOnly(DIALECT_INITIALISERS, ERR_ONLY_IN_LANG);
    parseSkipUntil(TK_EOL, false, 0, false);
    return nullptr;
  }
  lexAdvance(0);
  if (!var) {
    // Without a symbol only this item's value is skipped. The skip counts parentheses: in = (1,
    // 2), b it stops at the second comma, and b is still declared.
    parseSkipUntil(',', false, 0, true);
    return nullptr;
  }
  if (var->attrib & SYM_ATTRIB_REF) {
    AstNode* target = parseVarExpression(PVE_IN_EXPR);
    if (!target) {
      diagError(ERR_EXPECTED_IDENTIFIER);
      parseSkipUntil(-1, false, 0, false);
      return nullptr;
    }
    return parseRefInit(var, &target);
  }
  // ANY leaves the variable uninitialised: no tree is returned, only a mark on the symbol, which
  // emitItem later reads to pass 0 instead of -1 as the last argument of the REDIM call. Unknown
  // bounds and strings are refused, since they can't do without an initialiser.
  if (lexPeekTokenId(0) == TK_ANY) {
    if (symArrayHasUnknownBound(var)) {
      diagError(ERR_ELLIPSIS_ANY_INIT);
    } else if (dtypeBasePtr(var->dtype) == DT_STRING) {
      diagError(ERR_INVALID_DATA_TYPES);
    } else {
      var->stats |= SYM_STATS_ANYINI;
    }
    if (dtypeIsConstAt(var->dtype, 0)) {
      diagError(ERR_EXPECTED_INITIALIZER);
    } else {
      lexAdvance(kKw);
    }
    return nullptr;
  }
  AstNode* init = parseVarInitializer(var, 1, DT_NOTYPE, nullptr);
  if (init) parseCheckStaticInit(var, &init);
  return init;
}

// Declaration, initialisation and REDIM of one declared item.
AstNode* emitItem(Symbol* sym, AstNode* init, AstNode* keptLocalInit, AstNode* redimTarget, bool hasBounds,
                  int64_t dimCount, bool preserve, bool alreadyDeclared, bool hasDtor) {
  AstNode* tree = nullptr;
  if (!alreadyDeclared) {
    AstNode* decl = astNewDecl(sym, init ? 0 : -1);
    // An array's descriptor is a variable of its own and is declared along with the array.
    if (Symbol* desc = sym->var.descVar) {
      AstNode* descDecl = astNewDecl(desc, desc->var.initTree ? 0 : -1);
      decl = link(decl, descDecl);
    }
    bool isArray = (sym->attrib & SYM_ATTRIB_DYNAMIC) || sym->var.dimCount != 0;
    // The descriptor of a local array must be filled by code each time the declaration runs. Its
    // tree moves into that assignment, so initTree is cleared to keep the tree from having two
    // owners.
    if (isArray && !(sym->attrib & kStaticStorage)) {
      decl = parseHoistDecl(decl);
      if (Symbol* desc = sym->var.descVar; desc && desc->var.initTree) {
        AstNode* fill = astTypeIniToSymbol(desc, desc->var.initTree, 0, kAssignInit);
        desc->var.initTree = nullptr;
        decl = link(decl, fill);
      }
    }
    // From here on parseVarDeclList sees the symbol as declared, so a later REDIM of it only
    // resizes and neither declares nor constructs it again.
    sym->stats |= SYM_STATS_DECLARED;
    AstNode* placed = parseVarInitPlacement(sym, decl, init, hasDtor);
    if (cfgDialectHas(DIALECT_BLOCK_SCOPES)) {
      tree = placed;
    } else {
      if (placed) astInsertStatement(placed);
      // The value assigned at the statement replaces the default-constructed
      // object, which is destroyed first.
      if (keptLocalInit) {
        if (symVarNeedsDtor(sym)) tree = astBuildVarDestructor(sym, -1);
        tree = link(tree, astTypeIniToSymbol(sym, keptLocalInit, 0, kAssignInit));
      }
    }
  } else if (init) {
    astTypeIniDelete(init);
  }
  // A dynamic array, or an array parameter resized through its descriptor.
  if ((sym->attrib & (SYM_ATTRIB_DYNAMIC | SYM_ATTRIB_PARAMVAR_BYDESC)) && hasBounds && dimCount > 0) {
    AstNode* args[PARSE_MAX_DIMS * 2];
    for (int64_t i = 0; i < dimCount; ++i) {
      // The arguments go in pairs, lower before upper: two dimensions fill args[0] to args[3]. The
      // slots are cleared because the call now owns the trees, and the later freeBoundExprs would
      // otherwise delete them again.
      args[2 * i] = boundExprs[i].lower;
      args[2 * i + 1] = boundExprs[i].upper;
      boundExprs[i] = {nullptr, nullptr};
    }
    // A field or an array reached through an expression is resized through its own tree; a plain
    // variable gets a new node.
    AstNode* target = redimTarget ? redimTarget : astNewVar(sym, 0, DT_NOTYPE, nullptr);
    AstNode* redim = rtlCallArrayRedim(target, dimCount, args, preserve ? -1 : 0, (sym->stats & SYM_STATS_ANYINI) ? 0 : -1);
    // A static local array is sized once, on the first pass through its declaration.
    bool staticLocal = (sym->attrib & SYM_ATTRIB_STATIC) && (sym->attrib & SYM_ATTRIB_LOCAL) &&
                       !(sym->attrib & (SYM_ATTRIB_SHARED | SYM_ATTRIB_COMMON));
    if (redim && staticLocal && !alreadyDeclared) redim = parseRunOnce(redim);
    tree = link(tree, redim);
  } else if (redimTarget) {
    astDeleteTree(redimTarget);
  }
  return tree;
}

// May be called more than once for an item, and after emitItem has taken the trees, because
// emptied slots are skipped. A count of -1 frees nothing.
void freeBoundExprs(int64_t dimCount) {
  for (int64_t i = 0; i < dimCount && i < PARSE_MAX_DIMS; ++i) {
    if (boundExprs[i].lower) astDeleteTree(boundExprs[i].lower);
    if (boundExprs[i].upper) astDeleteTree(boundExprs[i].upper);
    boundExprs[i] = {nullptr, nullptr};
  }
}

// The whole array that a REDIM names by an expression: a dynamic array or
// an array parameter; null after ERR_EXPECTED_DYNAMIC_ARRAY.
AstNode* parseCheckRedimTarget(AstNode* expr) {
  if (!expr) return nullptr;
  // A whole array comes wrapped in a node of its own. Unwrapping uses that wrapper up, so from
  // here on only the inner node may be returned or deleted.
  if (expr->cls == AST_NODECLASS_NIDXARRAY) {
    AstNode* inner = astUnwrapNidxArray(expr);
    if ((inner->cls == AST_NODECLASS_VAR || inner->cls == AST_NODECLASS_FIELD) && inner->sym &&
        (inner->sym->attrib & (SYM_ATTRIB_DYNAMIC | SYM_ATTRIB_PARAMVAR_BYDESC)))
      return inner;
    expr = inner;
  }
  diagError(ERR_EXPECTED_DYNAMIC_ARRAY, true);
  astDeleteTree(expr);
  return nullptr;
}

// A dynamic-array field named bare inside a method: the field of the
// instance; null outside methods.
AstNode* parseRedimThisField(Symbol* field) {
  Symbol* proc = symCtx().currentProc;
  // A static method has no instance, so a bare field name there can't mean a field of one.
  if (!proc || !(proc->pattrib & SYM_PATTRIB_METHOD) || (proc->attrib & SYM_ATTRIB_STATIC)) return nullptr;
  Symbol* param = proc->proc.paramList.head;
  Symbol* instance = param && (param->attrib & SYM_ATTRIB_INSTANCEPARAM) ? param->param.paramVar : nullptr;
  if (!instance) return nullptr;
  return parseCheckRedimTarget(astNewNidxArray(astBuildSymbolAccess(instance, field, 0)));
}

// Only the bit changed here is saved and put back, so other flags set during the parse survive,
// and a caller that already had this bit set keeps it.
AstNode* parseRedimTargetExpr() {
  int64_t saved = parser.flags & PCTX_IN_INITIALIZER;
  parser.flags |= PCTX_IN_INITIALIZER;
  AstNode* expr = parseExprAllowArrays(-1);
  parser.flags = (parser.flags & ~PCTX_IN_INITIALIZER) | saved;
  return parseCheckRedimTarget(expr);
}

// Element counts above this cannot be stored; the checks below keep every
// product inside 64 bits before the table's own size check sees it.
constexpr int64_t kMaxCount = 0x7FFFFFFF;

bool arraySizeFits(int64_t dimCount, int64_t elementLength, bool onStack) {
  if (elementLength > kMaxCount) return false;
  for (int64_t i = 0; i < dimCount; ++i) {
    // The length of an ellipsis dimension comes from the initialiser, which has not been read yet.
    if (bounds[i].ubound == SYM_ELLIPSIS_BOUND) continue;
    // The span ubound - lbound + 1 exceeds the limit when the unsigned
    // difference, exact for any ubound >= lbound, reaches it.
    int64_t lbound = bounds[i].lbound, ubound = bounds[i].ubound;
    // From 0 To 2147483646 the difference is one below the limit and passes; 0 To 2147483647 is
    // refused. An upper bound below the lower one is left to symCheckArraySize.
    if (ubound >= lbound && uint64_t(ubound) - uint64_t(lbound) >= uint64_t(kMaxCount)) return false;
  }
  return symCheckArraySize(dimCount, bounds, elementLength, onStack) != 0;
}

}  // namespace

// Turns the leading keyword into storage attributes, then leaves the items to parseVarDeclList or
// parseAutoVarStmt. Returns 0 only for EXTERN followed by a string, where no token has been eaten;
// in all other cases, errors included, the statement counts as handled.
int parseVarDeclStmt(uint64_t attrib) {
  TokenId keyword = lexPeekTokenId(0);
  bool preserve = false;
  switch (keyword) {
    case TK_REDIM:
      if (!parseStmtAllowed(STMT_CODE)) {
        parseSkipUntil(-1, false, 0, false);
        return -1;
      }
      if (attrib & (SYM_ATTRIB_PUBLIC | SYM_ATTRIB_PRIVATE)) {
        diagError(ERR_ACCESS_ATTRIB_NOT_ALLOWED);
        attrib &= ~uint64_t(SYM_ATTRIB_PUBLIC | SYM_ATTRIB_PRIVATE);
      }
      lexAdvance(kKw);
      attrib |= SYM_ATTRIB_DYNAMIC;
      if (lexAccept(TK_PRESERVE, kKw)) preserve = true;
      break;
    case TK_COMMON:
      attrib |= SYM_ATTRIB_COMMON | SYM_ATTRIB_STATIC | SYM_ATTRIB_DYNAMIC;
      if (!parseVisibilityAllowed()) attrib &= ~uint64_t(SYM_ATTRIB_COMMON);
      if (attrib & (SYM_ATTRIB_PUBLIC | SYM_ATTRIB_PRIVATE)) {
        diagError(ERR_ACCESS_ATTRIB_NOT_ALLOWED);
        attrib &= ~uint64_t(SYM_ATTRIB_PUBLIC | SYM_ATTRIB_PRIVATE);
      }
      lexAdvance(kKw);
      break;
    case TK_EXTERN:
      // EXTERN with a string opens a linkage block and is no declaration. The look-ahead leaves
      // both tokens in place for whoever parses that block.
      if (!attrib && lexLookAheadClass(1, 0) == TC_STRING) return 0;
      attrib |= SYM_ATTRIB_EXTERN | SYM_ATTRIB_SHARED | SYM_ATTRIB_STATIC;
      if (!parseVisibilityAllowed()) attrib &= ~uint64_t(SYM_ATTRIB_EXTERN | SYM_ATTRIB_SHARED);
      if (attrib & (SYM_ATTRIB_PUBLIC | SYM_ATTRIB_PRIVATE)) {
        diagError(ERR_ACCESS_ATTRIB_NOT_ALLOWED);
        attrib &= ~uint64_t(SYM_ATTRIB_PUBLIC | SYM_ATTRIB_PRIVATE);
      }
      lexAdvance(kKw);
      break;
    case TK_STATIC:
      if (!parseStmtAllowed(STMT_CODEORDECL)) {
        parseSkipUntil(-1, false, 0, false);
        return -1;
      }
      lexAdvance(kKw);
      attrib |= SYM_ATTRIB_STATIC;
      if (lexPeekTokenId(0) == TK_VAR) {
        parseAutoVarStmt(attrib);
        return -1;
      }
      break;
    case TK_VAR:
      parseAutoVarStmt(attrib);
      return -1;
    default:
      if (!parseStmtAllowed(STMT_CODEORDECL)) {
        parseSkipUntil(-1, false, 0, false);
        return -1;
      }
      lexAdvance(LEXCHECK_SUFFIXDIALECT);
      keyword = TK_DIM;
      break;
  }
  // Set for the whole list here; parseVarDeclList takes it away again from items that have no
  // parentheses.
  if (cfgEnv.optionDynamic) attrib |= SYM_ATTRIB_DYNAMIC;
  if (!(attrib & SYM_ATTRIB_EXTERN)) {
    if (lexPeekTokenId(0) == TK_SHARED) {
      // Where visibility is not allowed, SHARED still makes the variable static but not visible to
      // other procedures.
      attrib |= parseVisibilityAllowed() ? (SYM_ATTRIB_SHARED | SYM_ATTRIB_STATIC) : SYM_ATTRIB_STATIC;
      lexAdvance(kKw);
    }
  } else if (lexAccept(TK_IMPORT, kKw)) {
    int64_t target = cfgGetOption(CFG_OPT_TARGET);
    if (target == 0 || target == 1) attrib |= SYM_ATTRIB_IMPORT;
  }
  if (inStaticProc()) attrib |= SYM_ATTRIB_STATIC;
  parseVarDeclList(attrib, preserve, keyword, false);
  return -1;
}

// Parses the items one by one: qualifier and name, dimensions, alias, type, lookup of an earlier
// symbol, declaration, initialiser, code. With single set it stops after declaring the first item
// and returns its symbol, leaving a following '(' or '=' unread; otherwise the result is null.
Symbol* parseVarDeclList(uint64_t attrib, bool preserve, TokenId keyword, bool single) {
  if (outsideGlobalNs() && inMainProc()) attrib |= SYM_ATTRIB_SHARED | SYM_ATTRIB_STATIC;
  // BYREF before AS covers the whole list, but before a name only the first item. In Dim ByRef As
  // Integer a = x, b = y both are references; in Dim ByRef a As Integer = x, b As Integer only a
  // is.
  bool pendingRef = lexAccept(TK_BYREF, kKw) != 0;
  bool dimAs = false;
  bool allRef = false;
  Dtype listDtype = DT_NOTYPE;
  Symbol* listSubtype = nullptr;
  int64_t listLength = 0;
  if (lexPeekTokenId(0) == TK_AS) {
    lexAdvance(kKw);
    dimAs = true;
    allRef = pendingRef;
    parseDataTypeOrDefault(&listDtype, &listSubtype, &listLength, pendingRef, nullptr);
    if (!pendingRef) parseCheckAbstractUdt(listDtype, listSubtype);
    parseCheckTypeAccess(&listDtype, &listSubtype, &listLength);
  }

  for (bool first = true;; first = false) {
    uint64_t itemAttrib = attrib;
    bool isRef = allRef || (first && pendingRef);
    if (!dimAs && !first && lexAccept(TK_BYREF, kKw)) isRef = true;
    if (isRef) itemAttrib |= SYM_ATTRIB_REF;
    // REDIM looks for an array to resize unless SHARED asks for a declaration. The flag is dropped
    // further down if no bounds were written.
    bool redimExisting = keyword == TK_REDIM && !(itemAttrib & SYM_ATTRIB_SHARED);

    Dtype suffixType = DT_NOTYPE;
    const SymbolChain* chain = nullptr;
    AstNode* redimTarget = nullptr;
    bool byExpression = false;
    int64_t qualifierOptions = QN_REPORT | QN_TYPE_QUALIFIES | QN_NO_FIELDS | QN_STATIC_TYPES | QN_NO_ACCESSCHECK;
    if (!redimExisting) qualifierOptions |= QN_DECL;
    Symbol* qualifier = parseDeclParent(qualifierOptions);
    if (redimExisting && !qualifier) {
      TokenId next = lexLookAheadId(1, 0);
      // One token of look-ahead tells a plain name from an expression. A name to be declared is
      // followed by '(', ',', AS or the end of the statement; anything else, such as the arrow in
      // p->items(5), means an expression that names the array.
      byExpression = lexPeekTokenId(0) == '(' ||
                     (next != '(' && next != ',' && next != TK_AS && next != TK_STMTSEP && next != TK_EOL &&
                      next != TK_EOF);
    }
    if (byExpression) {
      redimTarget = parseRedimTargetExpr();
      copyName(redimTarget ? redimTarget->sym->name : symNewLabelName());
    } else {
      chain = parseDeclName(qualifier, &suffixType, redimExisting);
    }
    Dtype dtype = dimAs ? listDtype : suffixType;
    Symbol* subtype = dimAs ? listSubtype : nullptr;
    int64_t length = dimAs ? listLength : (suffixType != DT_NOTYPE ? symCalcLen(suffixType, nullptr) : 0);
    bool suffixed = false;
    if (!dimAs) {
      suffixed = suffixType != DT_NOTYPE;
    } else if (suffixType != DT_NOTYPE) {
      nameError(ERR_SYNTAX, declName);
    }

    // Dimensions.
    int64_t dimCount = 0;
    int64_t hasBounds = 0;
    if (single || lexPeekTokenId(0) != '(') {
      if (keyword == TK_REDIM) {
        nameError(ERR_EXPECTED_ARRAY, declName);
        dimCount = -1;
      } else {
        // DYNAMIC may have come from COMMON or the dynamic option, and it has no meaning for a
        // scalar.
        itemAttrib &= ~uint64_t(SYM_ATTRIB_DYNAMIC);
      }
    } else {
      if (itemAttrib & SYM_ATTRIB_REF) {
        diagError(ERR_REF_ARRAY);
        itemAttrib &= ~uint64_t(SYM_ATTRIB_REF);
      }
      lexAdvance(0);
      if (lexPeekTokenId(0) == ')') {
        // Empty parentheses give a dynamic array of unknown rank, shown by -1. Its rank is fixed
        // by the first sizing.
        dimCount = -1;
        itemAttrib |= SYM_ATTRIB_DYNAMIC;
      } else {
        parseArrayDims(&dimCount, &hasBounds, boundExprs);
        if (!hasBounds) itemAttrib |= SYM_ATTRIB_DYNAMIC;
        // An EXTERN dynamic array or a COMMON one is only announced here, so bounds are refused
        // and it continues as an array of unknown rank. The bound trees must be freed before
        // dimCount is set to -1, which would make freeBoundExprs do nothing.
        if (hasBounds && (((itemAttrib & SYM_ATTRIB_EXTERN) && (itemAttrib & SYM_ATTRIB_DYNAMIC)) ||
                          (itemAttrib & SYM_ATTRIB_COMMON))) {
          diagError(ERR_EXTERN_DYNAMIC_BOUNDS);
          freeBoundExprs(dimCount);
          dimCount = -1;
          hasBounds = 0;
        }
      }
      if (!lexAccept(')', 0)) diagError(ERR_EXPECTED_RPAREN);
    }
    if (redimExisting && !hasBounds) redimExisting = false;

    // alias points into aliasText, so it is valid only until the end of this pass of the loop.
    const char* alias = nullptr;
    std::string aliasText;
    if ((itemAttrib & (SYM_ATTRIB_EXTERN | SYM_ATTRIB_PUBLIC)) && lexPeekTokenId(0) == TK_ALIAS) {
      lexAdvance(kKw);
      if (lexPeekTokenClass(0) == TC_STRING) {
        aliasText = lexTokenText();
        parseCheckAliasText(aliasText);
        if (!aliasText.empty() && symNameClashesWithAsmWord(aliasText)) diagError(ERR_ALIAS_ASM_WORD);
        lexAdvance(0);
        if (aliasText.empty()) diagError(ERR_EMPTY_ALIAS);
        else alias = aliasText.c_str();
      } else {
        diagError(ERR_SYNTAX);
      }
    }

    // Stays false when the type was only implied, which lets a REDIM take its type from the array
    // it resizes.
    bool typeWritten = dimAs;
    if (!dimAs) {
      if (lexPeekTokenId(0) == TK_AS) {
        if (suffixed) nameError(ERR_SYNTAX, declName);
        lexAdvance(kKw);
        parseDataTypeOrDefault(&dtype, &subtype, &length, isRef, nullptr);
        if (!isRef) parseCheckAbstractUdt(dtype, subtype);
        parseCheckTypeAccess(&dtype, &subtype, &length);
        suffixed = false;
        typeWritten = true;
      } else if (!suffixed) {
        if (cfgDialectHas(DIALECT_DEFTYPES)) {
          dtype = symGetDefType(declName);
          length = symCalcLen(dtype, nullptr);
          // In these dialects the type is part of a variable's identity, so an implied type is
          // looked up as strictly as a written suffix.
          suffixed = true;
        } else if (!redimExisting) {
          parseImplicitTypeError(&dtype, &subtype, &length);
        }
      } else {
        typeWritten = true;
      }
    }

    Symbol* existing = redimTarget ? redimTarget->sym
                                   : parseFindVarDecl(qualifier, chain, dtype, redimExisting && !typeWritten,
                                                      suffixed, redimExisting);
    if (existing && existing->symClass == SYM_FIELD && !redimTarget) {
      // A field can be resized only through the instance of the current method. In any other case
      // the field is forgotten and a new variable is declared under that name.
      redimTarget = redimExisting ? parseRedimThisField(existing) : nullptr;
      if (!redimTarget) existing = nullptr;
    }
    if (redimExisting && !typeWritten) {
      if (existing && existing->var.dimCount != 0) {
        if (!(existing->attrib & (SYM_ATTRIB_DYNAMIC | SYM_ATTRIB_PARAMVAR_BYDESC)))
          nameError(ERR_EXPECTED_DYNAMIC_ARRAY, declName);
        dtype = existing->dtype;
        subtype = existing->subtype;
        length = existing->length;
      } else if (!cfgDialectHas(DIALECT_DEFTYPES)) {
        parseImplicitTypeError(&dtype, &subtype, &length);
      }
    }

    if (hasBounds && dimCount > 0) {
      // DIM with bounds on an array already declared COMMON gives it its size at run time, so
      // parseDeclareVar must see it as dynamic to reuse the symbol.
      if (keyword == TK_DIM && existing && (existing->attrib & SYM_ATTRIB_COMMON) && existing->var.dimCount != 0)
        itemAttrib |= SYM_ATTRIB_DYNAMIC;
      // This may change the attributes, so the choice between the dynamic and the fixed-size
      // checks comes after it.
      parseBoundsTakeConst(&itemAttrib, dimCount, boundExprs, bounds);
      if (itemAttrib & SYM_ATTRIB_DYNAMIC) {
        parseCheckDynUbounds(dimCount, boundExprs, ERR_ELLIPSIS_DYNAMIC_ARRAY);
      } else if (!arraySizeFits(dimCount, length, !(itemAttrib & (SYM_ATTRIB_SHARED | SYM_ATTRIB_STATIC)))) {
        diagError(ERR_ARRAY_TOO_BIG);
        freeBoundExprs(dimCount);
        // An array that is too big is replaced by one of a single element, 0 To 0, so that the
        // declaration can go on after the error.
        dimCount = 1;
        bounds[0] = {0, 0};
        boundExprs[0] = {astNewConstInt(0, DT_INTEGER, nullptr), astNewConstInt(0, DT_INTEGER, nullptr)};
      }
    } else if (dimCount == 0 && !(itemAttrib & (SYM_ATTRIB_SHARED | SYM_ATTRIB_STATIC)) &&
               length > cfgGetOption(CFG_OPT_STACKSIZE)) {
      diagWarning(WARN_VAR_TOO_LARGE_FOR_STACK);
    }

    if ((itemAttrib & SYM_ATTRIB_COMMON) && (symDtypeHasCtor(dtype, subtype) || symDtypeHasDtor(dtype, subtype)))
      diagError(ERR_COMMON_OBJECT, true);

    if ((itemAttrib & SYM_ATTRIB_DYNAMIC) && hasBounds && dimCount > 0 && keyword != TK_REDIM) {
      // Sizing a dynamic array runs code, so it needs a place where code is allowed. REDIM is left
      // out because parseVarDeclStmt has already made this check.
      if (!parseStmtAllowed(STMT_CODE)) {
        freeBoundExprs(dimCount);
        if (redimTarget) astDeleteTree(redimTarget);
        parseSkipUntil(-1, false, 0, false);
        return nullptr;
      }
      if (existing && dtypeIsConstAt(dtype, 0)) diagError(ERR_CONST_DYNAMIC_ARRAY);
    }

    // Must come after the type, bounds and attributes are final. It may also write an EXTERN's
    // type and dimensions back into these variables, and the steps below then use those.
    Symbol* sym = parseDeclareVar(existing, qualifier, alias, &dtype, &subtype, &length, suffixed, itemAttrib,
                                  &dimCount, &hasBounds, keyword);
    bool alreadyDeclared = sym && (sym->symClass == SYM_FIELD || (sym->stats & SYM_STATS_DECLARED));
    bool hasDefaultCtor = sym && symHasDefaultCtor(sym);
    bool hasDtor = sym && symHasDtor(sym);

    if (single) {
      freeBoundExprs(dimCount);
      if (redimTarget) astDeleteTree(redimTarget);
      return sym;
    }

    AstNode* init = nullptr;
    AstNode* keptLocalInit = nullptr;
    TokenId next = lexPeekTokenId(0);
    if (next == TK_EQ || next == TK_DBLARROW) {
      init = parseVarInitClause(sym, alreadyDeclared);
      // Without block scopes the declaration is hoisted away from its statement, but the value
      // must still be computed where it is written. So the default construction goes with the
      // declaration, and the written value is kept for the statement itself.
      if (init && sym && !cfgDialectHas(DIALECT_BLOCK_SCOPES) && !(sym->attrib & kStaticStorage)) {
        keptLocalInit = init;
        init = parseVarDefaultCtor(sym, alreadyDeclared, hasDefaultCtor, true);
      }
    } else {
      // A reference must be bound where it is defined; only an EXTERN may leave that to its
      // definition. The error ends the list, so the bound trees and target are freed first.
      if ((itemAttrib & SYM_ATTRIB_REF) && !(itemAttrib & SYM_ATTRIB_EXTERN)) {
        diagError(ERR_REF_NOT_INITIALIZED);
        freeBoundExprs(dimCount);
        if (redimTarget) astDeleteTree(redimTarget);
        parseSkipUntil(-1, false, 0, false);
        return nullptr;
      }
      if (sym && symArrayHasUnknownBound(sym)) {
        diagError(ERR_ELLIPSIS_NEEDS_INIT);
        freeBoundExprs(dimCount);
        if (redimTarget) astDeleteTree(redimTarget);
        parseSkipUntil(-1, false, 0, false);
        return nullptr;
      }
      init = parseVarDefaultCtor(sym, alreadyDeclared, hasDefaultCtor);
    }

    // EXTERN declares without creating storage or code, so whatever trees are left are just
    // deleted.
    if (sym && keyword != TK_EXTERN) {
      AstNode* tree = emitItem(sym, init, keptLocalInit, redimTarget, hasBounds != 0, dimCount, preserve,
                               alreadyDeclared, hasDtor);
      redimTarget = nullptr;
      if (tree) astAppendStatement(tree);
    } else {
      if (redimTarget) astDeleteTree(redimTarget);
      if (init) astTypeIniDelete(init);
      if (keptLocalInit) astTypeIniDelete(keptLocalInit);
    }
    // Frees the bounds that emitItem didn't use, such as those of a fixed-size array, before the
    // next item fills the table again.
    freeBoundExprs(dimCount);
    if (!lexAccept(',', 0)) return nullptr;
  }
}

namespace {

// The initialiser of a VAR variable: an object is built by its constructor
// from the value.
AstNode* parseVarTypeIni(Symbol* var, AstNode* value) {
  AstNode* init = astTypeIniBegin(var->dtype, var->subtype, (var->attrib & SYM_ATTRIB_LOCAL) ? -1 : 0, 0);
  if (symDtypeHasCtor(var->dtype, var->subtype)) {
    int isCtor = 0;
    // isCtor tells the two outcomes apart: a matching constructor builds the object directly,
    // while otherwise the result is stored as a plain value. If nothing could be built, the
    // initialiser stays empty.
    AstNode* built = astBuildUdtLet(var, value, parseWholeArraySuffix(value), &isCtor);
    if (built && isCtor) {
      astTypeIniAddCtorCall(init, var, built, DT_NOTYPE, nullptr);
    } else if (built) {
      astTypeIniAddAssign(init, built, var, DT_NOTYPE, nullptr, 0);
    }
  } else {
    astTypeIniAddAssign(init, value, var, DT_NOTYPE, nullptr, 0);
  }
  astTypeIniEnd(init, -1);
  return init;
}

}  // namespace

// Declares variables whose type comes from their value. Unlike in parseVarDeclList, the value is
// therefore parsed before the symbol exists, and there are no dimensions, suffix or AS clause to
// read.
void parseAutoVarStmt(uint64_t attrib) {
  if (!cfgDialectHas(DIALECT_AUTO_VARS)) {
    diagErrorLangOnly(DIALECT_AUTO_VARS, ERR_AUTO_VAR_ONLY_IN_LANG);
    parseSkipUntil(-1, false, 0, false);
    return;
  }
  if (!parseStmtAllowed(STMT_CODEORDECL)) {
    parseSkipUntil(-1, false, 0, false);
    return;
  }
  lexAdvance(kKw);
  if (lexPeekTokenId(0) == TK_SHARED) {
    attrib |= parseVisibilityAllowed() ? (SYM_ATTRIB_SHARED | SYM_ATTRIB_STATIC) : SYM_ATTRIB_STATIC;
    lexAdvance(kKw);
  }
  if (inStaticProc()) attrib |= SYM_ATTRIB_STATIC;
  if (outsideGlobalNs() && inMainProc()) attrib |= SYM_ATTRIB_SHARED | SYM_ATTRIB_STATIC;
  for (;;) {
    uint64_t itemAttrib = attrib;
    if (lexAccept(TK_BYREF, kKw)) itemAttrib |= SYM_ATTRIB_REF;
    Dtype suffixType;
    Symbol* qualifier = parseDeclParent(QN_REPORT | QN_DECL | QN_TYPE_QUALIFIES | QN_NO_FIELDS | QN_STATIC_TYPES |
                                        QN_NO_ACCESSCHECK);
    const SymbolChain* chain = parseDeclName(qualifier, &suffixType, false);
    if (suffixType != DT_NOTYPE) nameError(ERR_SYNTAX, declName);
    if (lexPeekTokenId(0) == '(') {
      diagError(ERR_TYPE_MISMATCH);
      parseSkipUntil(')', true, 0, false);
    }
    Symbol* existing = parseFindVarDecl(qualifier, chain, DT_NOTYPE, true, false, false);
    if (!lexAccept(TK_EQ, 0) && !lexAccept(TK_DBLARROW, 0)) diagError(ERR_EXPECTED_EQ);
    if (existing && (existing->attrib & SYM_ATTRIB_REF)) itemAttrib |= SYM_ATTRIB_REF;
    bool isRef = (itemAttrib & SYM_ATTRIB_REF) != 0;
    AstNode* value = isRef ? parseVarExpression(PVE_IN_EXPR) : parseExpression();
    if (!value) {
      diagError(ERR_EXPECTED_INITIALIZER);
      parseSkipUntil(-1, false, 0, false);
      value = isRef ? parseNullRefTarget(DT_INTEGER, nullptr) : astNewConstInt(0, DT_INTEGER, nullptr);
    }
    Dtype dtype = value->dtype;
    Symbol* subtype = value->subtype;
    if (!(itemAttrib & SYM_ATTRIB_REF)) {
      // The const marks of the value describe the value, not the new variable: a variable started
      // from a constant can still be assigned. References skip this step and keep the exact type
      // of their target.
      dtype &= ~(DT_CONST_MASK | DT_REMAP_MASK);
      Dtype base = dtypeBasePtr(dtype);
      if (base == DT_WSTRING) {
        diagError(ERR_INVALID_DATA_TYPES, true);
        astDeleteTree(value);
        value = astNewConstInt(0, DT_INTEGER, nullptr);
        dtype = DT_INTEGER;
        subtype = nullptr;
      } else if (base == DT_ZSTRING || base == DT_FIXSTR) {
        // A fixed-size text gives a variable-length string, so later assignments are not bound to
        // the size of the first value.
        dtype = DT_STRING;
      }
    }
    int64_t length = symCalcLen(dtype, subtype);
    int64_t dimCount = 0, hasBounds = 0;
    Symbol* sym = parseDeclareVar(nullptr, qualifier, nullptr, &dtype, &subtype, &length, false, itemAttrib,
                                  &dimCount, &hasBounds, TK_VAR);
    if (sym) {
      AstNode* init;
      if (isRef) {
        init = parseRefInit(sym, &value);
      } else {
        init = parseVarTypeIni(sym, value);
        parseCheckStaticInit(sym, &init);
      }
      AstNode* decl = astNewDecl(sym, 0);
      // Marked before the initialisation is placed, just as emitItem does, so a later declaration
      // of this symbol doesn't construct it again.
      sym->stats |= SYM_STATS_DECLARED;
      AstNode* tree = parseVarInitPlacement(sym, decl, init, symHasDtor(sym));
      if (tree) astAppendStatement(tree);
    } else {
      // Only a failed declaration leaves the value without an owner; parseRefInit and
      // parseVarTypeIni take it over in the other cases.
      astDeleteTree(value);
    }
    if (!lexAccept(',', 0)) return;
  }
}
