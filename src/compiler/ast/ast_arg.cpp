// ARG nodes: each argument is linked into its CALL and matched against the
// parameter it fills, by passing mode and type. Matching rewrites the ARG's
// expression in place (conversions, addresses, temporaries); every message
// is reported while the parameter context is pushed, so it names the
// parameter and the procedure.
#include "ast/ast.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "rtl/rtl.h"

namespace {

// While either counter is nonzero, argGeneral looks for no further CAST operator or argTryCtorConv
// for no further constructor, so the call built for one conversion cannot start another of its
// kind.
int64_t castGuard;  // CAST-operator conversions of arguments in progress
int64_t ctorGuard;  // converting-constructor attempts in progress

int dclassOf(Dtype d) { return symTypeInfo(d).dclass; }

bool isPlain(Dtype d, DataType base) { return !dtypeIsPtr(d) && dtypeBase(d) == base; }

// Pointers are excluded: a pointer to ZSTRING is treated as a pointer, not as a string.
bool isStringLike(Dtype d) {
  if (dtypeIsPtr(d)) return false;
  DataType b = dtypeBase(d);
  return b == DT_STRING || b == DT_FIXSTR || b == DT_ZSTRING || b == DT_WSTRING;
}

int paramMode(const Symbol* param) { return param->param.paramMode; }

// The temporary goes on the destructor list at once, so callers need no cleanup of their own. Null
// means it could not be created.
Symbol* newTemp(Dtype dtype, Symbol* subtype) {
  Symbol* temp = symAddTempVar(dtype, subtype);
  if (temp) astDtorListAdd(temp);
  return temp;
}

// Builds a fresh node at each use, because a tree owns its nodes and one node cannot hang in two
// places.
AstNode* tempVar(Symbol* temp) { return astNewVar(temp, 0, temp->dtype, temp->subtype); }

// The argument becomes the address of itself, typed as a pointer to the
// parameter; it is then passed by value.
bool argToPointer(Symbol* param, AstNode* arg) {
  // The no-op conversion is removed first, so the address taken is that of the object below it;
  // the pointer type comes from the new conversion.
  AstNode* addr = astNewAddrOf(astDetachNoopConv(arg->left));
  arg->left = astNewConv(dtypeAddrOf(param->dtype), param->subtype, addr, AST_CONVOPT_NOCONSTWARN, nullptr);
  astArgPassMode(arg) = PARAM_BYVAL;
  return arg->left != nullptr;
}

// A value without an address is first stored in a temporary. The assignment node then becomes the
// operand of the address, so loading the address also runs the store. String results of calls are
// left as they are.
bool argPassByRef(Symbol* param, AstNode* arg) {
  AstNode* e = arg->left;
  if (e->cls == AST_NODECLASS_CALL && isStringLike(e->dtype)) return true;
  if (!astIsAddressable(astSkipNoopConv(e))) {
    Symbol* temp = newTemp(e->dtype, e->subtype);
    if (!temp) return false;
    AstNode* store = astNewAssign(tempVar(temp), e, AST_ASSIGN_INIT | AST_ASSIGN_NOCHECK);
    if (!store) return false;
    arg->left = store;
  }
  return argToPointer(param, arg);
}

// A STRING temporary filled from expr; with copyBack the CALL copies the
// temporary back into expr after the call.
AstNode* callStrArgTemp(AstNode* call, AstNode* expr, bool copyBack) {
  Symbol* temp = newTemp(DT_STRING, nullptr);
  if (!temp) return nullptr;
  if (copyBack) astCallAddCopyBack(call, temp, expr);
  AstNode* fill = rtlCallStrAssign(tempVar(temp), expr, 0);
  if (!fill) return nullptr;
  // Clear runs before fill, so the assignment never meets leftover contents in the temporary; the
  // outer link then yields the temporary as the value.
  AstNode* clear = astBuildVarClear(temp);
  return astNewLink(astNewLink(clear, fill, 0), tempVar(temp), 2);
}

// Keeps the pointer behind a WSTRING function result in a temporary, so that it can be released
// later. newTemp is not used because it would put the temporary on the destructor list before
// SYM_STATS_WSTRALLOC is set.
AstNode* callWstrResultTemp(AstNode* expr) {
  Dtype wptr = dtypeAddrOf(DT_WSTRING);
  Symbol* temp = symAddTempVar(wptr, nullptr);
  if (!temp) return nullptr;
  temp->stats |= SYM_STATS_WSTRALLOC;
  astDtorListAdd(temp);
  // Retyped in place from WSTRING to a pointer, so the assignment copies the pointer and not the
  // characters.
  astSetType(expr, wptr, nullptr);
  AstNode* store = astNewAssign(tempVar(temp), expr, 0);
  return astNewLink(store, tempVar(temp), 2);
}

// The argument becomes a pointer to its characters.
bool argToStrPtr(AstNode* call, AstNode* arg, bool force) {
  // Without force, a runtime-library call keeps its argument unchanged. argGeneral forces the
  // conversion; the ANY and vararg paths do not.
  if (!force && astCallRtlMode(call)) return true;
  AstNode* e = arg->left;
  if (dtypeIsPtr(e->dtype)) return true;
  switch (dtypeBase(e->dtype)) {
    case DT_STRING:
      // A STRING returned by a call needs a temporary to own it, so that its data pointer stays
      // valid during the call and the string is destroyed afterwards.
      if (e->cls == AST_NODECLASS_CALL) e = callStrArgTemp(call, e, false);
      arg->left = e ? astBuildStrDataPtr(e) : nullptr;
      break;
    case DT_FIXSTR:
      arg->left = astNewConv(dtypeAddrOf(DT_ZSTRING), nullptr, astNewAddrOf(e), AST_CONVOPT_NOPTRCHECK, nullptr);
      break;
    case DT_ZSTRING:
      arg->left = astNewAddrOf(e);
      break;
    case DT_WSTRING:
      arg->left = e->cls == AST_NODECLASS_CALL ? callWstrResultTemp(e) : astNewAddrOf(e);
      break;
    default:
      break;
  }
  return arg->left != nullptr;
}

// Chooses what a STRING parameter receives. A BYREF STRING variable is passed itself, so the
// callee's changes reach it. Most other values go through a STRING temporary, and for a BYREF
// FIXSTR the temporary is copied back after the call, since the callee only changed the temporary.
// Runtime-library calls have shortcuts that avoid the ordinary temporary.
AstNode* argToStrParam(AstNode* call, Symbol* param, AstNode* e) {
  bool byref = paramMode(param) == PARAM_BYREF;
  Dtype b = dtypeBase(e->dtype);
  if (astCallRtlMode(call) && byref) {
    if (b == DT_ZSTRING || b == DT_FIXSTR) return rtlCallStrAllocTempDesc(e);
    if (b == DT_STRING && e->cls == AST_NODECLASS_CALL) return e;
  }
  if (byref && b == DT_STRING && e->cls != AST_NODECLASS_CALL) return e;
  return callStrArgTemp(call, e, byref && b == DT_FIXSTR);
}

bool argToStringParam(AstNode* call, Symbol* param, AstNode* arg) {
  if (!isStringLike(arg->left->dtype)) {
    diagError(ERR_TYPE_MISMATCH_AT_PARAM);
    return false;
  }
  arg->left = argToStrParam(call, param, arg->left);
  if (!arg->left) return false;
  if (paramMode(param) == PARAM_BYVAL) return argToPointer(param, arg);
  // A bare call can come from the runtime-library shortcuts in argToStrParam; it is passed as it
  // stands, without taking its address.
  if (astSkipNoopConv(arg->left)->cls == AST_NODECLASS_CALL) return true;
  return argToPointer(param, arg);
}

// An ANY parameter has no type to convert to, so only the way of passing is settled. With an
// explicit BYVAL, a string becomes a pointer to its characters and other values stay as they are.
bool argToAnyByref(AstNode* call, Symbol* param, AstNode* arg) {
  if (astArgPassMode(arg) == PARAM_BYVAL) return argToStrPtr(call, arg, false);
  AstNode* e = arg->left;
  // The QB dialect sends even constants and OFFSETs through a temporary; in the other dialects
  // they are left unchanged.
  if (cfgGetOption(CFG_OPT_LANG) == CFG_LANG_QB ||
      (e->cls != AST_NODECLASS_CONST && e->cls != AST_NODECLASS_OFFSET))
    return argPassByRef(param, arg);
  return true;
}

// Applies the C promotions for variable arguments: integers under 4 bytes widen to 4 and keep
// their signedness, so a signed 2-byte value becomes LONG and an unsigned one ULONG, and SINGLE
// becomes DOUBLE. Strings become pointers; other classes are errors.
bool argToVararg(AstNode* call, AstNode* arg) {
  AstNode* e = arg->left;
  switch (dclassOf(e->dtype)) {
    case DATACLASS_INTEGER: {
      // ZSTRING and WSTRING can be of the integer class, so they must be caught before the size
      // test, which would widen them like small integers.
      if (isPlain(e->dtype, DT_ZSTRING) || isPlain(e->dtype, DT_WSTRING)) return argToStrPtr(call, arg, false);
      const DataTypeInfo& info = symTypeInfo(e->dtype);
      if (info.size < 4) {
        Dtype to = info.isSigned ? DT_LONG : DT_ULONG;
        arg->left = astNewConv(to, nullptr, e, 0, nullptr);
      }
      return arg->left != nullptr;
    }
    case DATACLASS_FLOAT:
      if (isPlain(e->dtype, DT_SINGLE)) arg->left = astNewConv(DT_DOUBLE, nullptr, e, 0, nullptr);
      return arg->left != nullptr;
    case DATACLASS_STRING:
      return argToStrPtr(call, arg, false);
    default:
      diagError(ERR_TYPE_MISMATCH_AT_PARAM);
      return false;
  }
}

// A count of -1 means the dimensions are not fixed and matches everything: 2 against -1 passes, 2
// against 1 does not.
bool checkArgDims(const Symbol* param, const Symbol* sym) {
  int64_t want = param->param.descDims;
  int64_t have = sym->var.dimCount;
  return want == have || want == -1 || have == -1;
}

// An array field: a dynamic one holds its descriptor in place; a static one
// gets a descriptor of its own, declared and filled where it is passed.
bool argFieldToDesc(Symbol* param, AstNode* arg) {
  AstNode* e = arg->left;
  Symbol* field = e->sym;
  if (!checkArgDims(param, field)) return false;
  if (field->attrib & SYM_ATTRIB_DYNAMIC) {
    Symbol* holder = field->var.descVar;
    if (!holder) return false;
    // Retyping the field node as its descriptor makes the address below that of the descriptor,
    // not of the array data.
    astSetType(e, holder->dtype, holder->subtype);
    arg->left = astNewAddrOf(e);
    return arg->left != nullptr;
  }
  if (field->var.dimCount == 0) return false;
  Symbol* desc = symAddArrayDescVar(field);
  if (!desc) return false;
  AstNode* fill = astBuildArrayDescTypeIni(desc, field, e);
  if (!fill) return false;
  // The DECL is built without default initialisation, because the initialiser linked after it
  // fills the descriptor. The link below yields its left side, the descriptor's address, and
  // carries this setup along.
  AstNode* setup = astNewLink(astNewDecl(desc, 0), astTypeIniToSymbol(desc, fill, 0, AST_ASSIGN_INIT), 0);
  arg->left = astNewLink(astNewAddrOf(tempVar(desc)), setup, 1);
  return true;
}

// Finds the descriptor that belongs to the array: through the field, through a by-descriptor
// parameter already holding its address, or through the variable's descVar. Several failures
// return false silently, and astMatchArgToParam reports them.
bool argToDescParam(AstNode* call, Symbol* param, AstNode* arg) {
  if (astArgPassMode(arg) == PARAM_BYVAL) return true;
  AstNode* e = arg->left;
  Symbol* sym = e->sym;
  if (!sym) return false;
  Dtype p = dtypeBasePtr(param->dtype);
  Dtype a = dtypeBasePtr(e->dtype);
  // Element class and length must both agree: SINGLE and LONG are both 4 bytes but differ in
  // class, so one cannot stand for the other. ANY parameters and runtime-library calls skip this
  // test.
  if (p != DT_ANY && !astCallRtlMode(call) &&
      (dclassOf(p) != dclassOf(a) || symCalcLen(p, param->subtype) != symCalcLen(a, e->subtype)))
    return false;
  if (p == DT_STRUCT && a == DT_STRUCT && param->subtype != e->subtype) {
    diagError(ERR_TYPE_MISMATCH_AT_PARAM);
    return false;
  }
  if (e->cls == AST_NODECLASS_FIELD) return argFieldToDesc(param, arg);
  if (e->cls != AST_NODECLASS_VAR) return false;
  if (sym->attrib & SYM_ATTRIB_PARAMVAR_BYDESC) {
    if (!checkArgDims(param, sym)) return false;
    // The variable already holds the descriptor's address.
    astSetType(e, dtypeAddrOf(DT_STRUCT), sym->var.descType);
    return true;
  }
  Symbol* desc = sym->var.descVar;
  if (!desc || !checkArgDims(param, sym)) return false;
  // The descriptor replaces the array variable in the tree, so the old node is deleted; sym and
  // desc were read from it beforehand.
  astDeleteTree(e);
  arg->left = astNewAddrOf(astNewVar(desc, 0, desc->dtype, desc->subtype));
  return true;
}

// A plain type is pushed whole, with its size recorded in the push length. Any other type is built
// in a temporary and passed by address, so the callee works on a copy.
bool argToUdtByval(Symbol* param, AstNode* arg) {
  AstNode* e = arg->left;
  Symbol* udt = param->subtype;
  if (symUdtIsPlain(udt)) {
    AstNode* below = astSkipNoopConv(e);
    if (below->cls == AST_NODECLASS_CALL) {
      if (symProcReturnsViaHiddenPtr(below->sym)) {
        arg->left = astCallResultViaTemp(astDetachNoopConv(e));
      } else {
        below = astDetachNoopConv(e);
        // This result does not come back through a hidden pointer, so it is retyped to what the
        // procedure really returns and passed as that value. The push length stays 0.
        astSetType(below, below->sym->proc.realDtype, below->sym->proc.realSubtype);
        arg->left = below;
        return true;
      }
    }
    astArgUdtPushLen(arg) = symCalcLen(DT_STRUCT, udt);
    return true;
  }
  // A constructed temporary of the parameter's type is passed as it is;
  // copying it would leave two objects to destroy.
  if (e->cls == AST_NODECLASS_CALLCTOR && e->subtype == udt) return argToPointer(param, arg);
  Symbol* temp = newTemp(DT_STRUCT, udt);
  if (!temp) return false;
  // The initialiser writes straight into the temporary, so no copy constructor is involved.
  if (e->cls == AST_NODECLASS_TYPEINI) {
    AstNode* fill = astTypeIniToSymbol(temp, e, -1, AST_ASSIGN_INIT);
    if (!fill) return false;
    arg->left = astNewLink(fill, tempVar(temp), 2);
    return argToPointer(param, arg);
  }
  // The copy is made by the type's own constructor when it has one that
  // takes the value (its copy constructor for a value of the same type).
  // A constructor that takes its own type by value would need itself to copy
  // its argument: the copies nest without end.
  static int copyDepth = 0;
  constexpr int kMaxCopyDepth = 16;
  // Sixteen nested copies are allowed; the seventeenth attempt finds copyDepth at 16 and is
  // refused with an error.
  if (copyDepth >= kMaxCopyDepth) {
    diagError(ERR_RECURSION_TOO_DEEP);
    return false;
  }
  int isCtor = 0;
  ++copyDepth;
  AstNode* let = astBuildUdtLet(temp, e, -1, &isCtor);
  // Restored before the null test, so a failed copy leaves the counter balanced for later
  // arguments.
  --copyDepth;
  if (!let) return false;
  // The copy is a constructor call, which is given the temporary as the object to build. Otherwise
  // let is an ordinary value and is assigned below.
  if (isCtor) {
    AstNode* call = astAddCallArg(let, tempVar(temp));
    if (!call) return false;
    arg->left = astNewCallCtor(call, tempVar(temp));
    return argToPointer(param, arg);
  }
  AstNode* store = astNewAssign(tempVar(temp), let, AST_ASSIGN_INIT);
  if (!store) {
    diagError(ERR_TYPE_MISMATCH_AT_PARAM);
    return false;
  }
  arg->left = astNewLink(store, tempVar(temp), 2);
  return argToPointer(param, arg);
}

// A converting constructor of the parameter's type builds a temporary from
// the argument. *done tells whether one was found; false after an error.
bool argTryCtorConv(Symbol* param, AstNode* arg, bool* done) {
  *done = false;
  Symbol* udt = param->subtype;
  // Returning true with *done still false means that no conversion was tried and no error
  // occurred; the caller then decides what to do.
  if (!udt || !symUdtHasCtor(udt) || ctorGuard != 0) return true;
  int isCtor = 0;
  ctorGuard++;
  AstNode* call = astBuildCopyCtorCall(udt, arg->left, -1, &isCtor);
  ctorGuard--;
  if (!call) return false;
  if (!isCtor) return true;
  Symbol* temp = newTemp(DT_STRUCT, udt);
  if (!temp || !astAddCallArg(call, tempVar(temp))) return false;
  arg->left = astNewCallCtor(call, tempVar(temp));
  *done = true;
  // The temporary is already the parameter's own object: only a plain type
  // is pushed whole, any other passes its address.
  if (paramMode(param) == PARAM_BYVAL && symUdtIsPlain(udt)) return argToUdtByval(param, arg);
  return argToPointer(param, arg);
}

// Brings the argument to the parameter's own type first, by a converting constructor or a
// conversion between types, and only then chooses between BYVAL and BYREF passing.
bool argToUdtParam(Symbol* param, AstNode* arg) {
  AstNode* e = arg->left;
  if (!isPlain(e->dtype, DT_STRUCT)) {
    bool done = false;
    if (!argTryCtorConv(param, arg, &done)) return false;
    // Reported only when no constructor was found; a false return from argTryCtorConv has already
    // left the function.
    if (!done) diagError(ERR_TYPE_MISMATCH_AT_PARAM);
    return done;
  }
  // A positive distance means the argument's type derives from the parameter's, and it goes
  // straight to the conversion below. Unrelated types try a constructor first and, failing that,
  // also reach the conversion, which rejects them if it cannot be made.
  if (e->subtype != param->subtype && symUdtBaseDistance(e->subtype, param->subtype) <= 0) {
    bool done = false;
    if (!argTryCtorConv(param, arg, &done)) return false;
    if (done) return true;
  }
  if (e->subtype != param->subtype) {
    arg->left = astNewConv(param->dtype, param->subtype, e, 0, nullptr);
    if (!arg->left) {
      diagError(ERR_TYPE_MISMATCH_AT_PARAM);
      return false;
    }
  }
  if (paramMode(param) == PARAM_BYVAL) return argToUdtByval(param, arg);
  arg->left = astDetachNoopConv(arg->left);
  e = arg->left;
  if (e->cls != AST_NODECLASS_CALL || symProcReturnsViaHiddenPtr(e->sym)) {
    if (e->cls == AST_NODECLASS_CALL) arg->left = astCallResultViaTemp(e);
    return argToPointer(param, arg);
  }
  // A result returned by value has no address, so it is stored in a temporary whose address can be
  // passed.
  Symbol* temp = newTemp(e->dtype, e->subtype);
  if (!temp) return false;
  AstNode* store = astNewAssign(tempVar(temp), e, AST_ASSIGN_NOOVERLOAD | AST_ASSIGN_INIT);
  arg->left = astNewLink(store, tempVar(temp), 2);
  return argToPointer(param, arg);
}

// Conversions and warnings of the general path, then BYREF passing.
bool argGeneral(AstNode* call, Symbol* param, AstNode* arg) {
  AstNode* e = arg->left;
  const Dtype p = dtypeBasePtr(param->dtype);
  const bool byref = paramMode(param) == PARAM_BYREF;
  Dtype a = dtypeBasePtr(e->dtype);

  if (a == DT_STRUCT) {
    int err = 0;
    // A constructor of the parameter's type that accepts the argument takes precedence over the
    // argument's own CAST operators.
    if (p == DT_STRUCT && !byref && symFindCtorForArg(param->subtype, e, paramMode(param), &err, 0))
      return argToUdtParam(param, arg);
    if (castGuard == 0) {
      Symbol* cast = symFindCastOverload(param->dtype, param->subtype, e, &err, 0);
      if (cast) {
        castGuard++;
        AstNode* call = astBuildCall(cast, e);
        castGuard--;
        if (!call) return false;
        arg->left = e = call;
        // The type is read again because every later test must see the result of the CAST: an
        // object cast to STRING now counts as a string argument.
        a = dtypeBasePtr(e->dtype);
      }
    }
  }

  if (p == DT_STRING) return argToStringParam(call, param, arg);
  if (p == DT_ZSTRING || p == DT_WSTRING) {
    if (!isStringLike(a)) {
      diagError(ERR_TYPE_MISMATCH_AT_PARAM);
      return false;
    }
  }
  if (p == DT_STRUCT) return argToUdtParam(param, arg);

  if (isStringLike(a)) {
    const Dtype zptr = dtypeAddrOf(DT_ZSTRING);
    const Dtype wptr = dtypeAddrOf(DT_WSTRING);
    if (p == DT_ZSTRING || p == zptr) {
      // The character width is matched before the pointer is taken: wide strings are converted for
      // ZSTRING targets, and narrow ones for WSTRING targets below.
      if (a == DT_WSTRING) arg->left = rtlCallToStr(e, 0);
    } else if (p == DT_WSTRING || p == wptr) {
      if (a != DT_WSTRING) arg->left = rtlCallToWstr(e);
    } else {
      diagError(ERR_TYPE_MISMATCH_AT_PARAM);
      return false;
    }
    if (!arg->left || !argToStrPtr(call, arg, true)) return false;
    // BYREF passes the pointer to the characters as the reference itself.
    if (!dtypeIsPtr(p) && !byref) arg->left = astNewDeref(arg->left, DT_NOTYPE, nullptr, 0);
    return arg->left != nullptr;
  }
  // A structure that gets here was not converted by a CAST operator, and the parameter is neither
  // a structure nor a string.
  if (a == DT_STRUCT) {
    diagError(ERR_TYPE_MISMATCH_AT_PARAM);
    return false;
  }

  if ((dtypeBase(p) == DT_ENUM || dtypeBase(a) == DT_ENUM) && dclassOf(p) != dclassOf(a))
    diagWarning(WARN_IMPLICIT_CONV);

  if (dtypeIsPtr(p)) {
    if (!astIsPtrCompatible(param->dtype, param->subtype, paramMode(param), e)) {
      if (dtypeIsPtr(a)) {
        // A pointer to a base type is refused where the parameter wants a pointer to a type
        // derived from it, since the object may lack the derived fields. Other pointer mismatches
        // only warn.
        if (dtypeBase(p) == DT_STRUCT && dtypeBase(a) == DT_STRUCT &&
            symUdtBaseDistance(param->subtype, e->subtype) > 0) {
          diagError(ERR_INVALID_DATA_TYPES);
          return false;
        }
        diagWarning(WARN_POINTER_TYPES_DIFFER);
      } else {
        diagWarning(WARN_SCALAR_AS_POINTER);
      }
    }
  } else if (dtypeIsPtr(a)) {
    diagWarning(WARN_POINTER_TO_SCALAR);
  }

  if (p != a || param->subtype != e->subtype) {
    // The callee accesses a BYREF variable with the parameter's size and class, so a SHORT
    // variable is refused for a LONG parameter. A SHORT expression without an address is converted
    // instead and stored in a temporary by argPassByRef.
    if (byref && (symCalcLen(p, param->subtype) != symCalcLen(a, e->subtype) || dclassOf(p) != dclassOf(a)) &&
        astIsAddressable(astSkipNoopConv(e))) {
      diagError(ERR_TYPE_MISMATCH_AT_PARAM);
      return false;
    }
    arg->left = astNewConv(param->dtype, param->subtype, e, 0, nullptr);
    if (!arg->left) {
      diagError(ERR_INVALID_DATA_TYPES);
      return false;
    }
  }
  if (byref) return argPassByRef(param, arg);
  return true;
}

}  // namespace

// Works on a clone, because the parameter keeps its default expression for later calls and
// matching rewrites the argument in place. Null means there is no default.
AstNode* astParamDefaultArg(Symbol* param) {
  if (!param || !param->param.defaultExpr) return nullptr;
  AstNode* value = param->param.defaultExpr;
  if (value->cls == AST_NODECLASS_TYPEINI) return astTypeIniUnwrapSingle(astTypeIniClone(value));
  return astCloneTree(value);
}

// Returns -1 on a match and 0 on failure. The passing mode selects the path: descriptor and vararg
// parameters have their own, while BYREF first handles ANY, explicit BYVAL and bit fields before
// joining the general path.
int astMatchArgToParam(AstNode* call, Symbol* param, AstNode* arg) {
  // Concatenations are rewritten first, so the tests on node class and type below see the final
  // tree.
  arg->left = astRewriteStrConcat(arg->left);
  if (!arg->left) return 0;
  bool ok;
  switch (paramMode(param)) {
    case PARAM_BYDESC:
      ok = argToDescParam(call, param, arg);
      if (!ok) diagError(ERR_TYPE_MISMATCH_AT_PARAM);
      return ok ? -1 : 0;
    case PARAM_VARARG:
      return argToVararg(call, arg) ? -1 : 0;
    case PARAM_BYREF: {
      AstNode* e = arg->left;
      if (dtypeBasePtr(param->dtype) == DT_ANY) return argToAnyByref(call, param, arg) ? -1 : 0;
      if (astArgPassMode(arg) == PARAM_BYVAL) {
        // An explicit BYVAL for a BYREF parameter supplies the reference itself, so the value must
        // be an integer or pointer of pointer size: 8 bytes on a 64-bit target.
        if (dclassOf(e->dtype) == DATACLASS_INTEGER && symCalcLen(e->dtype, e->subtype) == symPointerSize())
          return -1;
        diagError(ERR_TYPE_MISMATCH_AT_PARAM);
        return 0;
      }
      // A bit field shares its storage unit with other bits and has no address of its own to pass.
      if (e->cls == AST_NODECLASS_FIELD && e->sym && e->sym->var.bits > 0) {
        diagError(ERR_TYPE_MISMATCH_AT_PARAM);
        return 0;
      }
      break;
    }
    default:
      break;
  }
  return argGeneral(call, param, arg) ? -1 : 0;
}

AstNode* astNewArg(AstNode* call, AstNode* expr, Dtype dtype, int64_t passMode) {
  if (!call || !call->sym) return nullptr;
  Symbol* proc = call->sym;
  // Arguments beyond the declared count are matched against the last parameter: with two
  // parameters, a third argument uses the tail, as variable arguments need.
  Symbol* param = astCallArgCount(call) < proc->proc.paramCount ? astCallParamCursor(call) : proc->proc.paramList.tail;
  if (!param) return nullptr;
  if (!expr) {
    expr = astParamDefaultArg(param);
    if (!expr) return nullptr;
  }
  const bool instance = (param->attrib & SYM_ATTRIB_INSTANCEPARAM) != 0;
  if (!(instance && (proc->pattrib & SYM_PATTRIB_SPECIAL))) {
    // A dtype given by the caller replaces the expression's type for this const check only;
    // matching later reads the expression's own type.
    Dtype argType = dtype == DT_NOTYPE ? expr->dtype : dtype;
    if (!symCheckConstCompat(param->dtype, argType, param->subtype, expr->subtype, paramMode(param), nullptr)) {
      if (instance)
        diagErrorAtParam(proc, 0, nullptr, ERR_CONST_METHOD);
      else
        diagErrorAtParam(proc, int32_t(astCallArgCount(call) + 1), nullptr, ERR_INVALID_ASSIGN);
      astDeleteTree(expr);
      return nullptr;
    }
  }

  AstNode* arg = astNewNode(AST_NODECLASS_ARG, DT_NOTYPE, nullptr);
  arg->sym = param;
  arg->left = expr;
  astArgPassMode(arg) = passMode;
  astArgUdtPushLen(arg) = 0;
  // PASCAL calls keep arguments in source order and the others reverse them: a, b, c is linked as
  // a, b, c or as c, b, a. In the reversed list the last ARG is therefore the first one added.
  if (proc->proc.callConv == CALLCONV_PASCAL) {
    if (AstNode* last = astCallLastArg(call))
      last->right = arg;
    else
      call->right = arg;
    astCallLastArg(call) = arg;
  } else {
    arg->right = call->right;
    call->right = arg;
    if (!astCallLastArg(call)) astCallLastArg(call) = arg;
  }

  diagPushParamContext(proc, -1, int32_t(astCallArgCount(call) + 1), nullptr);
  int matched = astMatchArgToParam(call, param, arg);
  diagPopParamContext();
  // The ARG is already linked, so it remains part of the call after a failure, while the count and
  // the cursor do not move.
  if (!matched) return nullptr;

  astCallArgCount(call)++;
  // The cursor moves only while a declared parameter is left: with two parameters it advances
  // after the first argument and stays put after the second.
  if (astCallArgCount(call) < proc->proc.paramCount && astCallParamCursor(call))
    astCallParamCursor(call) = astCallParamCursor(call)->next;
  return arg;
}

// Swaps the expression of the first argument and matches it again. The ARG node keeps its place
// and the argument count is unchanged. The old expression is deleted, so expr must not be part of
// it.
AstNode* astReplaceFirstArg(AstNode* call, AstNode* expr, int64_t passMode) {
  if (!call || !call->sym) return nullptr;
  Symbol* proc = call->sym;
  // The first source argument is at the head of a PASCAL list and at the end of a reversed one.
  AstNode* arg = proc->proc.callConv == CALLCONV_PASCAL ? call->right : astCallLastArg(call);
  if (!arg) return nullptr;
  astDeleteTree(arg->left);
  arg->left = expr;
  // The earlier match may have changed the mode to BYVAL or set a push length, so both are reset
  // before matching again.
  astArgPassMode(arg) = passMode;
  astArgUdtPushLen(arg) = 0;
  Symbol* first = proc->proc.paramList.head;
  diagPushParamContext(proc, -1, 1, nullptr);
  int matched = astMatchArgToParam(call, first, arg);
  diagPopParamContext();
  return matched ? arg : nullptr;
}
