// Variables in expressions and as lvalues: the variable is found (or,
// where the dialect allows, declared implicitly), indexed through its
// constant bounds or its descriptor, and reached through a pointer when it
// is a reference, a by-reference parameter or imported. An undeclared name
// under explicit declarations is ERR_VAR_NOT_DECLARED, once per name and module.
#include <string>

#include "ast/ast.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "parse/parse.h"
#include "rtl/rtl.h"

namespace {

AstNode* intZero() { return astNewConstInt(0, DT_INTEGER, nullptr); }

// Storage of a variable with one of these bits holds an address, so its tree is read with the
// pointer type and then dereferenced. A direct variable node would yield the address itself.
constexpr uint64_t kThroughPointer = SYM_ATTRIB_REF | SYM_ATTRIB_PARAMVAR_BYREF | SYM_ATTRIB_IMPORT;
// One pointer step to a function. Compared with a base type, it decides whether a following '('
// starts a call rather than an index.
constexpr Dtype kProcPtr = DT_FUNCTION | DT_PTR_STEP;


bool isArray(const Symbol* var) { return var->var.dimCount != 0; }

// True when bounds and data address are read from a descriptor at run time; otherwise they come
// from the constants in var.dims.
bool usesDescriptor(const Symbol* var) {
  return (var->attrib & (SYM_ATTRIB_DYNAMIC | SYM_ATTRIB_PARAMVAR_BYDESC)) != 0;
}

// The descriptor object of a dynamic array or of a descriptor parameter.
AstNode* descriptorOf(Symbol* var) {
  // The parameter holds a pointer to the descriptor, so one dereference is needed to reach the
  // object itself.
  if (var->attrib & SYM_ATTRIB_PARAMVAR_BYDESC) {
    Symbol* descType = var->var.descType;
    AstNode* ptr = astNewVar(var, 0, DT_STRUCT | DT_PTR_STEP, descType);
    return astNewDeref(ptr, DT_STRUCT, descType, 0);
  }
  // A dynamic array has its descriptor in a separate symbol. When there is none the result is
  // null, and callers fall back to the constant dimensions.
  Symbol* desc = var->var.descVar;
  if (!desc) return nullptr;
  return astNewVar(desc, 0, desc->dtype, desc->subtype);
}

// A word of the descriptor at a byte offset, read as INTEGER.
AstNode* descWord(AstNode* descriptor, int64_t offset) {
  // The address is retyped as an INTEGER pointer so that the load has the word's type instead of
  // the descriptor struct's. The descriptor tree becomes part of the result, so a caller that
  // needs it again must pass a clone.
  AstNode* address = astNewConv(DT_INTEGER | DT_PTR_STEP, nullptr, astNewAddrOf(descriptor, AST_OP_ADDROF),
                                AST_CONVOPT_PTRERRMSG, nullptr);
  return astNewDeref(address, DT_INTEGER, nullptr, offset);
}

AstNode* readIndex() { return parseIndexToInteger(parseIndexExpr()); }

// One step of folding several indexes into one: previous * factor + index, where factor is the
// element count of the dimension that index belongs to.
AstNode* mulAdd(AstNode* previous, AstNode* factor, AstNode* index) {
  AstNode* scaled = astNewBop(AST_OP_MUL, previous, factor, static_cast<Symbol*>(nullptr), AST_OPOPT_ALLOCRES);
  return astNewBop(AST_OP_ADD, scaled, index, static_cast<Symbol*>(nullptr), AST_OPOPT_ALLOCRES);
}

// Turns an element offset into bytes: element 3 of an array with length 8 gives 24.
AstNode* timesElementLen(AstNode* offset, Symbol* var) {
  return astNewBop(AST_OP_MUL, offset, astNewConstInt(var->length, DT_INTEGER, nullptr),
                   static_cast<Symbol*>(nullptr), AST_OPOPT_ALLOCRES);
}

// The variable's tree check of parseVarExpression.
bool acceptedLvalue(AstNode* node, int64_t options) {
  switch (node->cls) {
    case AST_NODECLASS_VAR:
    case AST_NODECLASS_IDX:
    case AST_NODECLASS_FIELD:
    case AST_NODECLASS_DEREF: return true;
    case AST_NODECLASS_CALL:
    // Calls and whole arrays pass only when the caller asks for them, since neither is a plain
    // storage location.
    case AST_NODECLASS_NIDXARRAY: return (options & PVE_CALLS_OK) != 0;
    default: return false;
  }
}

}  // namespace

AstNode* parseVarExpression(int64_t options) {
  const int64_t bits = PCTX_ARRAY_NEEDS_INDEX | PCTX_IN_EXPR;
  // Just these two bits are saved and put back, so a nested parse cannot change the caller's mode,
  // while other flags that parseAtom changes stay changed.
  const int64_t saved = parser.flags & bits;
  if (options & PVE_WHOLE_ARRAYS) parser.flags &= ~PCTX_ARRAY_NEEDS_INDEX;
  else parser.flags |= PCTX_ARRAY_NEEDS_INDEX;
  // The bit is set but not cleared here: without PVE_IN_EXPR, a caller already inside an
  // expression stays in one.
  if (options & PVE_IN_EXPR) parser.flags |= PCTX_IN_EXPR;
  AstNode* tree = parseAtom(nullptr, nullptr);
  parser.flags = (parser.flags & ~bits) | saved;
  if (!tree) return nullptr;
  // The class check looks beneath conversions, but the tree returned on success is the one
  // parseAtom built.
  AstNode* below = (options & PVE_STRIP_ALL_CONVS) ? astStripConvs(tree) : astSkipNoopConv(tree);
  if (acceptedLvalue(below, options)) return tree;
  diagError(ERR_INVALID_DATA_TYPES);
  // A rejected tree is freed here, so null leaves the caller nothing to release. Null from
  // parseAtom is passed on without a further diagnostic.
  astDeleteTree(tree);
  return nullptr;
}

Symbol* parseAddImplicitVar(const char* name, Dtype suffixType) {
  const SymContext& ctx = symCtx();
  uint64_t attrib = 0;
  // Code outside a procedure and code in the module's own procedure both count as module level;
  // there, a namespace other than the global one makes the variable static.
  bool moduleLevel = !ctx.currentProc || ctx.currentProc == ctx.moduleProc;
  // SUB ... STATIC sets the procedure attribute; the symbol's STATIC bit marks a static member.
  if ((ctx.currentProc && (ctx.currentProc->pattrib & SYM_PATTRIB_STATIC)) ||
      (moduleLevel && symCurrentNamespace() != symGlobalNamespace()))
    attrib |= SYM_ATTRIB_STATIC;
  Dtype dtype = suffixType;
  // A bare name takes the default type for that name; a written suffix is recorded, as the type
  // was then stated explicitly.
  if (dtype == DT_NOTYPE) dtype = symGetDefType(name);
  else attrib |= SYM_ATTRIB_SUFFIXED;
  // Inside a scope block the variable belongs to that block, otherwise to the whole procedure. The
  // same flag later picks how the declaration node is placed, and the two choices must agree.
  bool inPlace = cfgDialectHas(DIALECT_BLOCK_SCOPES) && (parser.flags & PCTX_IN_SCOPE);
  Symbol* var = symAddVariable(name, nullptr, dtype, nullptr, 0, 0, nullptr, attrib | SYM_ATTRIB_IMPLICIT,
                               inPlace ? 0 : SYM_VAR_PROCLEVEL);
  if (!var) {
    diagErrorEx(ERR_DUPLICATED_DEFINITION, name, 0, 0, nullptr);
    // After the clash is reported, a variable of the same type under a generated name stands in,
    // so parsing can go on.
    return symAddVariable(symNewLabelName(), nullptr, dtype, nullptr, 0, 0, nullptr, attrib, SYM_VAR_PROCLEVEL);
  }
  if (AstNode* decl = astNewDecl(var, -1)) {
    if (inPlace) astAppendStatement(decl);
    else astInsertStatement(decl);
  }
  return var;
}

AstNode* parseVariable(SymbolChain* chain, int64_t arrayFlag) {
  const Token* token = lexCurToken();
  // The text is copied because parseVarAccess advances the lexer, while the name is still needed
  // for lookup, declaration and diagnostics.
  std::string name = lexTokenText();
  Dtype suffix = token->dtype;
  bool qb = cfgGetOption(CFG_OPT_LANG) == CFG_LANG_QB;
  // In QB a keyword without a suffix is not a variable. Null is returned with no error and no
  // token consumed, so the caller can try something else.
  if (qb && lexPeekTokenClass(0) == TC_KEYWORD && suffix == DT_NOTYPE) return nullptr;
  if (!chain) chain = token->chain;
  Symbol* var;
  // Where suffixes are allowed, the type is part of the identity: one name may stand for several
  // variables. A bare name therefore matches through its default type, a suffixed one through the
  // suffix.
  if (cfgDialectHas(DIALECT_SUFFIXES)) {
    var = suffix == DT_NOTYPE ? symChainFindVarBySuffix(chain, symGetDefType(name))
                              : symChainFindVarByType(chain, suffix);
  } else {
    if (suffix != DT_NOTYPE) {
      lexCheckSuffix(LEXCHECK_SUFFIXDIALECT);
      // The suffix is dropped after the check, so an implicit declaration below uses the name's
      // default type.
      suffix = DT_NOTYPE;
    }
    var = symChainFindByClass(chain, SYM_VAR);
  }
  if (!var) {
    // Reported once per name; the name is then declared all the same, so
    // that its later uses resolve instead of raising errors of their own.
    const bool undeclared = cfgEnv.optionExplicit != 0;
    if (undeclared) diagErrorOnce(ERR_VAR_NOT_DECLARED, name.c_str());
    if (!undeclared && cfgDialectHas(DIALECT_SUFFIXES)) {
      Symbol* other = symChainFindByClass(chain, SYM_VAR);
      // A variable of that name exists but belongs to a different namespace. The error is reported
      // and a new variable is still declared in the current context.
      if (other && other->parent && other->parent != symCurrentNamespace() && other->parent->symClass == SYM_NAMESPACE)
        diagError(ERR_OUTSIDE_NAMESPACE);
    }
    var = parseAddImplicitVar(name.c_str(), suffix);
    if (!var) return nullptr;
    // The warning is limited to uses inside an expression, and is left out when the name was
    // already reported as undeclared.
    if (!undeclared && (parser.flags & PCTX_IN_EXPR) && cfgDialectHas(DIALECT_BLOCK_SCOPES)) diagWarning(WARN_IMPLICIT_VAR, name.c_str());
  }
  return parseVarAccess(var, arrayFlag);
}

AstNode* parseVarAccess(Symbol* var, int64_t arrayFlag) {
  // A denied access is reported, but the tree is still built so that the rest of the statement
  // parses.
  if (!symCheckAccess(var)) diagError(ERR_ILLEGAL_MEMBER_ACCESS);
  lexAdvance(LEXCHECK_SUFFIXDIALECT);
  const bool inInit = (parser.flags & PCTX_IN_INITIALIZER) != 0;
  bool wholeArray = false;
  bool unindexed = false;
  bool callPending = false;
  AstNode* index = nullptr;
  // Inside an initializer a '(' is not taken as the start of an index, so it stays in the input.
  if (lexPeekTokenId(0) == '(' && !inInit) {
    // An empty "()" is only looked at, not consumed. After an array it means the array as such;
    // after a procedure pointer it is a call without arguments.
    if (lexLookAheadId(1, 0) == ')') {
      if (isArray(var)) unindexed = true;
      else callPending = dtypeBasePtr(var->dtype) == kProcPtr;
    } else if (isArray(var)) {
      lexAdvance(0);
      if (usesDescriptor(var)) {
        AstNode* desc = descriptorOf(var);
        if (desc) {
          // parseDynArrayIndex frees the descriptor tree it is given, so it gets a clone and the
          // original serves the data word below. Indexes are not reduced by their lower bounds, so
          // that word must be the address of the element with all indexes 0.
          AstNode* offset = parseDynArrayIndex(var, astCloneTree(desc));
          AstNode* origin = descWord(desc, symArrayLayout().dataOffset);
          index = astNewBop(AST_OP_ADD, offset, origin, static_cast<Symbol*>(nullptr), AST_OPOPT_ALLOCRES);
        } else {
          index = parseStaticArrayIndex(var);
        }
      } else {
        index = parseStaticArrayIndex(var);
      }
      if (!lexAccept(')', 0)) {
        diagError(ERR_EXPECTED_RPAREN);
        parseSkipUntil(')', true, 0, false);
      }
    } else if (dtypeBasePtr(var->dtype) == kProcPtr) {
      callPending = true;
    } else {
      // Parentheses after a variable that is neither array nor procedure pointer are reported and
      // skipped; the variable itself is still returned.
      diagError(ERR_ARRAY_NOT_DIMENSIONED, true);
      lexAdvance(0);
      parseSkipUntil(')', true, 0, false);
    }
  } else if (isArray(var)) {
    // With arrayFlag set an index is required, and a substitute index follows the error. Otherwise
    // the bare name stands for the whole array.
    if (arrayFlag) {
      diagError(ERR_EXPECTED_INDEX, true);
      index = parseArrayFallbackIndex(var);
    } else {
      wholeArray = true;
    }
  }
  AstNode* tree = astNewVar(var, 0, var->dtype, var->subtype);
  if (var->attrib & kThroughPointer) {
    tree = astNewVar(var, 0, dtypeAddrOf(var->dtype), var->subtype);
    // The index is already in bytes and is added to the address before the dereference, so the
    // result has the element's type.
    if (index) tree = astNewBop(AST_OP_ADD, tree, index, static_cast<Symbol*>(nullptr), AST_OPOPT_ALLOCRES);
    tree = astNewDeref(tree, var->dtype, var->subtype, 0);
  } else if (index) {
    tree = astNewIdx(tree, index);
  }
  // A whole array ends here: neither a member nor a call can follow it.
  if (wholeArray) return astNewNidxArray(tree);
  // The "()" is still in the input at this point and is left to the caller.
  if (unindexed) return tree;
  // With a call pending, a '.' belongs to the call's result and not to this variable, so it is not
  // handled here.
  if (!callPending && lexPeekTokenId(0) == '.') {
    if (dtypeBasePtr(tree->dtype) != DT_STRUCT) {
      diagError(ERR_NOT_UDT_SYMBOL, true);
      parseSkipUntil(-1, false, 0, false);
      return tree;
    }
    lexAdvance(LEXCHECK_NOPERIOD);
    if (!parseExprHandlers.udtMember) {
      diagError(ERR_ELEMENT_NOT_DEFINED);
      astDeleteTree(tree);
      return nullptr;
    }
    // Taking the address may free the node: its type is read first.
    Dtype dtype = tree->dtype;
    Symbol* subtype = tree->subtype;
    // The member handler works on an address, so the struct's type has to be passed separately.
    tree = parseExprHandlers.udtMember(dtype, subtype, astNewAddrOf(tree, AST_OP_ADDROF), arrayFlag, 0);
    if (!tree || tree->cls == AST_NODECLASS_NIDXARRAY) return tree;
    callPending = lexPeekTokenId(0) == '(' && dtypeBasePtr(tree->dtype) == kProcPtr;
  }
  return parseProcPtrCallOrChain(tree->dtype, tree->subtype, tree, callPending ? -1 : 0, arrayFlag);
}

// Row-major: the last index varies fastest; the result is a byte offset
// from the array's origin, which already accounts for the lower bounds.
AstNode* parseStaticArrayIndex(Symbol* var) {
  // With dimensions 1 TO 3 and 1 TO 4 and length 8, indexes (2, 3) give (2 * 4 + 3) * 8 = 88. The
  // first element, (1, 1), gives 40, so the origin lies 40 bytes before it.
  const bool check = cfgGetOption(CFG_OPT_ARRAYBOUNDCHECK) != 0;
  AstNode* offset = nullptr;
  for (int64_t d = 0;; d++) {
    // Reached after a comma that follows the last dimension's index. The surplus indexes are not
    // read; parseVarAccess reports the missing ')' and skips to it.
    if (d >= var->var.dimCount) {
      diagError(ERR_WRONG_DIMENSION_COUNT);
      astDeleteTree(offset);
      return intZero();
    }
    const ArrayDimension& dim = var->var.dims[d];
    AstNode* index = readIndex();
    if (check) {
      AstNode* checked = astNewBoundChk(index, astNewConstInt(dim.lbound, DT_INTEGER, nullptr),
                                        astNewConstInt(dim.ubound, DT_INTEGER, nullptr));
      // A null check node is treated as an index known to be out of bounds; the lower bound
      // replaces it so that the offset stays valid.
      if (!checked) {
        diagError(ERR_ARRAY_OUT_OF_BOUNDS);
        checked = astNewConstInt(dim.lbound, DT_INTEGER, nullptr);
      }
      index = checked;
    }
    offset = offset ? mulAdd(offset, astNewConstInt(dim.ubound - dim.lbound + 1, DT_INTEGER, nullptr), index)
                    : index;
    if (lexPeekTokenId(0) != ',') {
      // Too few indexes are an error, yet the offset built so far is returned to keep the tree
      // complete.
      if (d + 1 < var->var.dimCount) diagError(ERR_WRONG_DIMENSION_COUNT);
      return timesElementLen(offset, var);
    }
    lexAdvance(0);
  }
}

// Takes ownership of the descriptor tree: every word read uses a clone, and the tree is freed
// after the last index.
AstNode* parseDynArrayIndex(Symbol* var, AstNode* descriptor) {
  const SymArrayLayout& layout = symArrayLayout();
  const bool check = cfgGetOption(CFG_OPT_ARRAYBOUNDCHECK) != 0;
  AstNode* offset = nullptr;
  int64_t count = 0;
  for (;; count++) {
    AstNode* index = readIndex();
    // Each dimension has one row in the descriptor's table, in index order. The second index has
    // count 1 and so reads the row one rowSize after the first.
    int64_t row = layout.dimTbOffset + count * layout.rowSize;
    if (check) {
      index = astNewBoundChk(index, descWord(astCloneTree(descriptor), row + layout.rowLboundOffset),
                             descWord(astCloneTree(descriptor), row + layout.rowUboundOffset));
    }
    offset = offset ? mulAdd(offset, descWord(astCloneTree(descriptor), row + layout.rowElementsOffset), index)
                    : index;
    if (lexPeekTokenId(0) != ',') break;
    lexAdvance(0);
  }
  astDeleteTree(descriptor);
  // The loop breaks before count is raised, so two indexes leave it at 1 and the number written is
  // count + 1.
  symCheckDimCount(var, count + 1);
  return timesElementLen(offset, var);
}

AstNode* parseArrayFallbackIndex(Symbol* var) {
  if (usesDescriptor(var)) {
    // The data word alone stands for offset zero from the array's origin.
    if (AstNode* desc = descriptorOf(var)) return descWord(desc, symArrayLayout().dataOffset);
  }
  return astNewConstInt(var->var.dimCount > 0 && var->var.dims ? var->var.dims[0].lbound : 0, DT_INTEGER,
                        nullptr);
}

AstNode* parseForCounterVar(SymbolChain* chain, int64_t arrayFlag) {
  // Null means that no variable starts here; no error is raised and no token is consumed.
  TokenClass tclass = lexPeekTokenClass(0);
  if (tclass == TC_NAME || tclass == TC_BUILTINKW) return parseVariable(chain, arrayFlag);
  if (parser.withStmt && lexPeekTokenId(0) == '.') return parseWithMember(arrayFlag);
  return nullptr;
}

AstNode* parseInstanceMember(Symbol* var, Dtype dtype, Symbol* subtype, int64_t arrayFlag, int isRef,
                             int64_t options) {
  if (!parseExprHandlers.udtMember) {
    diagError(ERR_ELEMENT_NOT_DEFINED);
    return nullptr;
  }
  // A reference already holds the instance's address and is read as a pointer to dtype; for any
  // other variable the address is taken.
  AstNode* address = isRef ? astNewVar(var, 0, dtypeAddrOf(dtype), subtype)
                           : astNewAddrOf(astNewVar(var, 0, var->dtype, var->subtype), AST_OP_ADDROF);
  AstNode* tree = parseExprHandlers.udtMember(dtype, subtype, address, arrayFlag, options);
  if (!tree || tree->cls == AST_NODECLASS_NIDXARRAY) return tree;
  // The member may itself be a procedure pointer, in which case a '(' after it starts a call.
  bool call = lexPeekTokenId(0) == '(' && dtypeBasePtr(tree->dtype) == kProcPtr;
  return parseProcPtrCallOrChain(tree->dtype, tree->subtype, tree, call ? -1 : 0, arrayFlag);
}

// .member inside WITH
AstNode* parseWithMember(int64_t arrayFlag) {
  lexAdvance(LEXCHECK_NOPERIOD);
  const WithBlock& with = parser.withStmt->withb;
  Symbol* var = with.withSym;
  // When the WITH symbol holds a pointer, the member is looked up in the type it points to, and
  // the symbol's value serves as the address.
  Dtype dtype = with.isPointer ? dtypeDeref(var->dtype) : var->dtype;
  return parseInstanceMember(var, dtype, var->subtype, arrayFlag, with.isPointer ? -1 : 0, 0);
}

// A field of the current object, named without THIS inside a method.
AstNode* parseThisField(Symbol* parent, SymbolChain*, int64_t arrayFlag, int64_t options) {
  Symbol* proc = symCtx().currentProc;
  Symbol* instance = nullptr;
  // A non-static method receives its object as the first parameter. Elsewhere instance stays null
  // and using a field is an error.
  if (proc && (proc->pattrib & SYM_PATTRIB_METHOD) && !(proc->attrib & SYM_ATTRIB_STATIC)) {
    Symbol* param = proc->proc.paramList.head;
    instance = param ? param->param.paramVar : nullptr;
  }
  if (!instance) {
    diagError(ERR_STATIC_MEMBERS_ONLY);
    return nullptr;
  }
  // A given parent decides the type in which the field is looked up, while the address still comes
  // from the instance parameter.
  Symbol* udt = parent ? parent : instance->subtype;
  return parseInstanceMember(instance, DT_STRUCT, udt, arrayFlag, -1, options);
}

// The element at the first dimension's lower bound, the others at index 0:
// what an unindexed array names where a buffer is expected.
AstNode* parseArrayFirstElem(Symbol* var) {
  AstNode* index = nullptr;
  if (usesDescriptor(var)) {
    if (AstNode* desc = descriptorOf(var)) {
      const SymArrayLayout& layout = symArrayLayout();
      // The descriptor is needed twice, for the lower bound in the first row and for the data
      // address, hence the clone.
      AstNode* lbound = descWord(astCloneTree(desc), layout.dimTbOffset + layout.rowLboundOffset);
      index = astNewBop(AST_OP_ADD, timesElementLen(lbound, var), descWord(desc, layout.dataOffset),
                        static_cast<Symbol*>(nullptr), AST_OPOPT_ALLOCRES);
    }
  }
  // Static arrays come here, as do dynamic ones without a descriptor symbol. For a single
  // dimension 5 TO 9 with length 4 the offset is 5 * 4 = 20 bytes; without dimension data the
  // lower bound counts as 0.
  if (!index) {
    int64_t lbound = var->var.dimCount > 0 && var->var.dims ? var->var.dims[0].lbound : 0;
    index = timesElementLen(astNewConstInt(lbound, DT_INTEGER, nullptr), var);
  }
  // As in parseVarAccess, the byte offset is added to the held address before the dereference; an
  // index node is used only for directly stored arrays.
  if (var->attrib & kThroughPointer) {
    AstNode* tree = astNewVar(var, 0, dtypeAddrOf(var->dtype), var->subtype);
    tree = astNewBop(AST_OP_ADD, tree, index, static_cast<Symbol*>(nullptr), AST_OPOPT_ALLOCRES);
    return astNewDeref(tree, var->dtype, var->subtype, 0);
  }
  return astNewIdx(astNewVar(var, 0, var->dtype, var->subtype), index);
}
