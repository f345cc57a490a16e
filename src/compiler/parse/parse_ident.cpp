// Identifier resolution in expressions: the symbol chain of a name is
// walked innermost element first and, within an element, in namesake
// order; the first symbol that yields a tree wins. A name that resolves to
// nothing is not an error here: the caller decides.
#include "ast/ast.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "parse/parse.h"
#include "rtl/rtl.h"

namespace {

// Turns a name in an expression into a tree. parseSymbolChain tries each symbol in turn by its
// class; the qb dialect goes through parseQbSymbolChain instead, which also weighs suffixes.
// Procedures from both walks pass through parseProcCallExpr, which steps over the name, to
// parseCallInExpr, which reads the arguments and any postfix chain. A null tree lets the walk try
// the next symbol, so code that has reported an error and skipped tokens returns an integer zero
// instead, which ends the walk.
AstNode* intZero() { return astNewConstInt(0, DT_INTEGER, nullptr); }

int64_t arrayFlag() { return (parser.flags & PCTX_ARRAY_NEEDS_INDEX) ? -1 : 0; }

bool isStrBase(Dtype dtype) {
  DataType base = dtypeRowType(dtype);
  return base == DT_ZSTRING || base == DT_STRING || base == DT_FIXSTR;
}

// The qb matching rule: a '$' suffix matches every narrow string type.
bool sameSuffixType(Dtype symType, Dtype wanted) {
  // The test looks at the wanted type: wanted DT_STRING accepts DT_ZSTRING, DT_STRING and
  // DT_FIXSTR, while wanted DT_INTEGER accepts nothing but DT_INTEGER.
  if (dtypeRowType(wanted) == DT_STRING) return isStrBase(symType);
  return dtypeBasePtr(symType) == dtypeBasePtr(wanted);
}

// T(args) for a type with constructors; null leaves the name unresolved.
AstNode* typeCtor(Symbol* udt) {
  // Null is returned before any token is consumed, so the chain walk can still try the next symbol
  // on the same name.
  if (!udt || !symUdtGetCtorHead(udt)) return nullptr;
  if (udt->udt.udtExt && udt->udt.udtExt->abstractCount > 0) diagError(ERR_UNIMPLEMENTED_ABSTRACT);
  lexAdvance(LEXCHECK_SUFFIXWARN);
  return parsePostfixChain(parseTypeCtorCall(udt));
}

}  // namespace

AstNode* parseConstRef(Symbol* constant) {
  if (!symCheckAccess(constant)) diagError(ERR_ILLEGAL_MEMBER_ACCESS);
  lexAdvance(LEXCHECK_SUFFIXDIALECT);
  return astNewConstFromSymbol(constant);
}

// BASE.member | BASE.BASE.member inside a method of a derived type
AstNode* parseBaseAccess() {
  Symbol* proc = symCtx().currentProc;
  // Returns a zero constant, not null, or parseSymbolChain would go on to other symbols after the
  // tokens were skipped.
  auto fail = [](int32_t number) {
    diagError(number);
    parseSkipUntil(-1, false, 0, false);
    return intZero();
  };
  if (!proc || !(proc->pattrib & SYM_PATTRIB_METHOD) || !proc->parent) return fail(ERR_OUTSIDE_METHOD);
  Symbol* udt = proc->parent;
  Symbol* baseField = nullptr;
  // Each BASE climbs one level. For BASE.BASE.x the first pass takes the base of the method's own
  // type, sees a second BASE and moves udt up; the second pass takes the base of that type, and x
  // is looked up there.
  for (;;) {
    baseField = udt->udt.baseField;
    if (!baseField) return fail(ERR_UDT_NOT_DERIVED);
    lexAdvance(LEXCHECK_SUFFIXWARN | LEXCHECK_NOPERIOD);
    if (!lexAccept('.', 0)) return fail(ERR_EXPECTED_PERIOD);
    if (lexPeekTokenId(0) != TK_BASE) break;
    udt = baseField->subtype;
  }
  SymbolChain item{baseField, nullptr, 0};
  // Non-virtual, so that an override calling the method it overrides reaches the base's version
  // and not itself.
  AstNode* tree = parseThisField(baseField->subtype, &item, arrayFlag(), CALLOPT_NONVIRTUAL);
  return tree ? tree : intZero();
}

AstNode* parseSymbolChain(Symbol* parent, SymbolChain* chain, int64_t options) {
  if (cfgGetOption(CFG_OPT_LANG) == CFG_LANG_QB) return parseQbSymbolChain(parent, chain);
  for (SymbolChain* item = chain; item; item = item->next) {
    for (Symbol* sym = item->sym; sym; sym = sym->nextNamesake) {
      AstNode* tree = nullptr;
      switch (sym->symClass) {
        case SYM_VAR: {
          // A chain of one symbol keeps parseVariable from looking past this symbol to its outer
          // elements; the imported mark has to be carried over by hand.
          SymbolChain one{sym, nullptr, item->imported};
          tree = parseVariable(&one, arrayFlag());
          break;
        }
        case SYM_CONST: tree = parseConstRef(sym); break;
        case SYM_PROC: tree = parseProcCallExpr(parent, sym, options); break;
        case SYM_KEYWORD:
          tree = lexPeekTokenId(0) == TK_BASE ? parseBaseAccess() : parseBuiltinFunction(sym);
          break;
        case SYM_STRUCT:
        case SYM_CLASS: tree = typeCtor(sym); break;
        case SYM_TYPEDEF:
          // An alias of a non-struct type leaves the tree null, and the walk continues.
          if (dtypeBasePtr(sym->dtype) == DT_STRUCT) tree = typeCtor(sym->subtype);
          break;
        case SYM_FIELD:
          tree = parseThisField(parent, item, arrayFlag(), options);
          break;
        case SYM_RESERVED: diagError(ERR_RESERVED_SYMBOL); break;
        default: break;
      }
      if (tree) return tree;
    }
  }
  return nullptr;
}

// qb: the written suffix, or the DEFxxx default of the name, picks the symbol.
AstNode* parseQbSymbolChain(Symbol* parent, SymbolChain* chain) {
  const Dtype suffix = lexCurToken()->dtype;
  const Dtype defType = symGetDefType(lexTokenText());
  for (SymbolChain* item = chain; item; item = item->next) {
    Symbol* var = nullptr;
    for (Symbol* sym = item->sym; sym; sym = sym->nextNamesake) {
      bool suffixed = (sym->attrib & SYM_ATTRIB_SUFFIXED) != 0;
      bool match;
      if (suffix != DT_NOTYPE) match = sameSuffixType(sym->dtype, suffix);
      else match = !(sym->symClass == SYM_VAR && suffixed) || sameSuffixType(sym->dtype, defType);
      if (!match) {
        // INPUT with a string suffix fails the type match, yet it names the builtin function and
        // is parsed as such.
        if (sym->symClass == SYM_KEYWORD && sym->kwd.tokenId == TK_INPUT && suffix != DT_NOTYPE &&
            dtypeRowType(suffix) == DT_STRING)
          return parseBuiltinFunction(sym);
        continue;
      }
      AstNode* tree = nullptr;
      switch (sym->symClass) {
        case SYM_VAR:
          // The variable is only remembered: a constant, procedure or keyword later in the same
          // element that yields a tree takes precedence over it.
          if (!var && symVarIsVisible(sym)) var = sym;
          break;
        case SYM_CONST: tree = parseConstRef(sym); break;
        case SYM_PROC:
          // A suffixed runtime procedure or keyword is not reached by the bare name, which stays
          // free for other symbols.
          if (suffix == DT_NOTYPE && suffixed && (sym->stats & SYM_STATS_RTLPROC)) break;
          tree = parseProcCallExpr(parent, sym, 0);
          break;
        case SYM_KEYWORD:
          if (suffix == DT_NOTYPE && suffixed) break;
          tree = parseBuiltinFunction(sym);
          break;
        default: break;
      }
      if (tree) return tree;
    }
    // The variable is tried before the next outer element, so an inner variable hides outer
    // symbols of any class.
    if (var) return parseVarAccess(var, arrayFlag());
  }
  return nullptr;
}

AstNode* parseProcCallExpr(Symbol* parent, Symbol* proc, int64_t options) {
  LexCheckFlags flags = LEXCHECK_SUFFIXWARN;
  if (proc->attrib & SYM_ATTRIB_SUFFIXED)
    flags = (proc->stats & SYM_STATS_RTLPROC) ? LEXCHECK_SUFFIXSTRING : LEXCHECK_SUFFIXDIALECT;
  lexAdvance(flags);
  return parseCallInExpr(parent, proc, nullptr, nullptr, options);
}

// name [( args )] used as a value
AstNode* parseCallInExpr(Symbol* parent, Symbol* proc, AstNode* procPtrExpr, AstNode* instance,
                         int64_t options) {
  if (!proc) return nullptr;
  options |= CALLOPT_INEXPR;
  CallArgList args{};
  // The options are passed by address and can change here, so this comes before they are handed to
  // the argument list.
  parseAddInstanceArg(proc, instance, &args, &options);
  Symbol* udt = proc->parent;
  uint32_t udtFlags = udt && udt->symClass == SYM_STRUCT ? udt->udt.udtFlags : 0;
  AstNode* call;
  bool paren = lexPeekTokenId(0) == '(';
  if (proc->pattrib & SYM_PATTRIB_PROPERTY) {
    options |= CALLOPT_PROPGET;
    // obj.p(1) needs an indexed getter and obj.p a plain one. A missing getter is reported, but
    // the arguments are still parsed so the tokens are consumed.
    if (paren && !(udtFlags & UDT_IDXPROPGET)) diagError(ERR_PROPERTY_NO_INDEXED_GET, true);
    else if (!paren && !(udtFlags & UDT_PROPGET)) diagError(ERR_PROPERTY_NO_GET);
  }
  if (paren) {
    lexAdvance(0);
    call = parseProcArgList(parent, proc, procPtrExpr, &args, options);
    if (!lexAccept(')', 0)) {
      diagError(ERR_EXPECTED_RPAREN);
      parseSkipUntil(')', true, 0, false);
    }
  } else {
    call = parseProcArgList(parent, proc, procPtrExpr, &args, options | CALLOPT_NOPARENS);
  }
  if (!call) return intZero();
  // A call without a value cannot stand in an expression; its tree is dropped and zero takes its
  // place.
  if (call->dtype == DT_ANY) {
    diagError(ERR_SYNTAX);
    astDeleteTree(call);
    return intZero();
  }
  return parsePostfixChain(astDerefCallResult(call));
}

// T ( args ): a temporary of the type, built by the matching constructor
AstNode* parseTypeCtorCall(Symbol* udt) {
  Symbol* temp = symAddTempVar(DT_STRUCT, udt);
  astDtorListAdd(temp);
  bool parens = lexAccept('(', 0) != 0;
  CallArgList args{};
  CallArg* self = symArgListAdd(&parser.callArgs, &args, false);
  self->expr = astNewVar(temp, 0, DT_STRUCT, udt);
  self->mode = -1;
  int64_t options = CALLOPT_INEXPR | CALLOPT_HASINSTANCE | (parens ? int64_t{0} : int64_t{CALLOPT_NOPARENS});
  AstNode* call = parseProcArgList(nullptr, symUdtGetCtorHead(udt), nullptr, &args, options);
  if (parens && !lexAccept(')', 0)) {
    diagError(ERR_EXPECTED_RPAREN);
    parseSkipUntil(')', true, 0, false);
  }
  // The result is a second node for the same temporary, because the first already belongs to the
  // argument list.
  return astNewCallCtor(call, astNewVar(temp, 0, DT_STRUCT, udt));
}

// obj.method [args]: a value inside an expression, a call statement outside
AstNode* parseMethodCall(Symbol* proc, AstNode* instance, int64_t options) {
  lexAdvance(LEXCHECK_SUFFIXDIALECT);
  if (parser.flags & PCTX_IN_EXPR) return parseCallInExpr(nullptr, proc, nullptr, instance, options);
  return parseProcCall(nullptr, proc, nullptr, instance, 0, options);
}
