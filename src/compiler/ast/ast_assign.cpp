// Assignment: decides whether a value may be stored into a destination,
// adds the implicit conversion, and turns stores that need more than one
// machine store into runtime string calls or block copies. A refused
// assignment returns null without a message of its own; the caller reports
// the mismatch.
#include "ast/ast.h"
#include "backend/ir.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "rtl/rtl.h"

namespace {

int dclassOf(Dtype d) { return symTypeInfo(d).dclass; }

// Base type without pointer levels, POINTER with them.
DataType plainType(Dtype d) { return dtypeRowType(d); }

bool isStrClass(Dtype d) { return dclassOf(d) == DATACLASS_STRING; }

bool isStrAssignPartner(Dtype a, Dtype b) {
  DataType pb = plainType(b);
  return isStrClass(a) && (pb == DT_ZSTRING || pb == DT_WSTRING);
}

bool isDerefChar(const AstNode* n) { return n->cls == AST_NODECLASS_DEREF; }

// The UDT rule: both plain UDTs, the destination no call, and a value of
// another UDT derived from the destination's (it is then up-cast).
bool checkUdtAssign(AstNode* dst, AstNode** value, bool strict, bool build) {
  if (plainType(dst->dtype) != DT_STRUCT || plainType((*value)->dtype) != DT_STRUCT) return false;
  if (dst->cls == AST_NODECLASS_CALL) return false;
  if (dst->subtype == (*value)->subtype) return true;
  if (strict || symUdtBaseDistance((*value)->subtype, dst->subtype) <= 0) return false;
  if (build) {
    *value = astNewConv(dst->dtype, dst->subtype, *value, 0, nullptr);
    return *value != nullptr;
  }
  return true;
}

void warnEnumAssign(Dtype d, Dtype v) {
  if (plainType(d) != DT_ENUM && plainType(v) != DT_ENUM) return;
  bool differ = dtypeBase(d) != dtypeBase(v) || dtypePtrDepth(d) != dtypePtrDepth(v);
  if (differ && (dclassOf(d) != DATACLASS_INTEGER || dclassOf(v) != DATACLASS_INTEGER))
    diagWarning(WARN_IMPLICIT_CONV);
}

bool storeConvertsItself(Dtype d, Dtype v) {
  if (cfgGetOption(CFG_OPT_BACKEND) != CFG_BACKEND_GAS) return false;
  if (dclassOf(d) != DATACLASS_FLOAT && dclassOf(v) != DATACLASS_FLOAT) return false;
  if (dtypeBasePtr(d) == DT_ULONGINT) return false;
  return !(irActive().capFlags & IRCAP_SSE);
}

// The types that the scalar rules see: one character of a wide or narrow
// buffer reached through DEREF counts as that character's type. Returns
// -1 to go on, 0 to refuse; *call receives a runtime call that replaces the
// whole assignment.
// The runtime's text stores take a writable destination; refused before the
// call is built, so that the caller still owns both operands.
bool writesConst(const AstNode* dst) { return dtypeIsConstAt(dst->dtype, 0); }

int charRules(AstNode* dst, AstNode* value, bool init, bool build, Dtype* dd, Dtype* vd, AstNode** call) {
  DataType pd = plainType(*dd), pv = plainType(*vd);
  if (pd == DT_WSTRING || pv == DT_WSTRING) {
    if (pd == DT_WSTRING && pv == DT_WSTRING) {
      if (init && build) {
        if (writesConst(dst)) return 0;
        *call = rtlCallWstrAssign(dst, value, -1);
      }
      return -1;
    }
    if (pd == DT_ZSTRING || pv == DT_ZSTRING) {
      if (build) {
        if (writesConst(dst)) return 0;
        *call = rtlCallWstrAssign(dst, value, init ? -1 : 0);
      }
      return -1;
    }
    Dtype wchar = symWcharType();
    if (pd == DT_WSTRING) {
      if (!isDerefChar(dst)) return 0;
      *dd = wchar;
    } else {
      if (!isDerefChar(value)) return 0;
      *vd = wchar;
    }
    return -1;
  }
  if (pd == DT_ZSTRING || pv == DT_ZSTRING) {
    if (pd == DT_ZSTRING && pv == DT_ZSTRING) {
      if (build) {
        if (writesConst(dst)) return 0;
        *call = rtlCallStrAssign(dst, value, 0);
      }
      return -1;
    }
    if (pd == DT_ZSTRING) {
      if (!isDerefChar(dst)) return 0;
      *dd = DT_UBYTE;
    } else {
      if (!isDerefChar(value)) return 0;
      *vd = DT_UBYTE;
    }
  }
  return -1;
}

AstNode* newAssignNode(AstNode* dst, AstNode* value, Dtype dtype, Symbol* subtype) {
  AstNode* n = astNewNode(AST_NODECLASS_ASSIGN, dtype, subtype);
  n->left = dst;
  n->right = value;
  return n;
}

// Either side evaluated for its calls only.
AstNode* sideEffects(AstNode* side) {
  if (!astTreeHasCall(side)) {
    astDeleteTree(side);
    return nullptr;
  }
  return astNewAddrOf(side);
}

// A LET operator of the destination's type: *result becomes the call (after
// construction or clearing of a destination being initialised). False when
// the lookup failed with an error.
bool letOperator(AstNode* dst, AstNode* value, bool init, AstNode** result) {
  Symbol* udt = dst->subtype;
  bool sameUdt = plainType(dst->dtype) == DT_STRUCT && plainType(value->dtype) == DT_STRUCT &&
                 udt == value->subtype;
  if (sameUdt && (init || !symUdtHasLetOp(udt))) return true;
  int err = 0;
  Symbol* let = symFindSelfOpOverload(AST_OP_ASSIGN, dst, value, &err);
  if (!let) return err == 0;
  AstNode* prefix = nullptr;
  if (init && udt) {
    // Further constructor parameters take their defaults.
    if (symUdtGetDefaultCtor(udt))
      prefix = astBuildDefaultCtorCall(udt, astCloneTree(dst));
    else
      prefix = astNewMem(AST_OP_MEMCLEAR, astCloneTree(dst),
                         astNewConstInt(symCalcLen(DT_STRUCT, udt), DT_INTEGER, nullptr), 0);
  }
  AstNode* call = astBuildCall(let, dst, value);
  if (!call) {
    astDeleteTree(prefix);
    return false;
  }
  *result = astNewLink(prefix, call, 0);
  return true;
}

// A CAST operator of the value's type that gives the destination's type.
bool castOperator(AstNode* dst, AstNode** value) {
  if (plainType((*value)->dtype) != DT_STRUCT) return true;
  int err = 0;
  Symbol* cast = symFindCastOverload(dst->dtype, dst->subtype, *value, &err, 0);
  if (!cast) return err == 0;
  AstNode* call = astBuildCall(cast, *value);
  if (!call) return false;
  *value = call;
  return true;
}

// Whether an initialiser list may read what it is assigned to: then storing
// its items one by one would let a later item see an earlier store, so the
// list is built in a temporary and copied whole.
bool listReadsDestination(AstNode* dst, AstNode* list) {
  AstNode* n = dst;
  while (n && (n->cls == AST_NODECLASS_CONV || n->cls == AST_NODECLASS_FIELD || n->cls == AST_NODECLASS_IDX))
    n = n->left;
  if (n && n->cls == AST_NODECLASS_VAR && n->sym) return astTreeMayAccessSymbol(n->sym, list) != 0;
  return astTypeIniIsConst(list) == 0;
}

}  // namespace

int astCheckPtrConstAssign(AstNode* dst, Dtype dstDtype, AstNode* value, Dtype valueDtype) {
  if (!symCheckConstCompat(dstDtype, valueDtype, dst->subtype, value->subtype, 0, nullptr)) {
    diagError(ERR_INVALID_ASSIGN);
    return 0;
  }
  if (dtypeIsPtr(dstDtype)) {
    if (dclassOf(valueDtype) == DATACLASS_FLOAT) return 0;
    if (!astIsPtrCompatible(dstDtype, dst->subtype, 0, value)) {
      if (dtypeBase(dstDtype) == DT_STRUCT && dtypeBase(valueDtype) == DT_STRUCT && dtypeIsPtr(valueDtype) &&
          symUdtBaseDistance(dst->subtype, value->subtype) > 0) {
        diagError(ERR_INVALID_ASSIGN);
        return 0;
      }
      if (astCanConvImplicit(dstDtype, dst->subtype, value)) diagWarning(WARN_SUSPICIOUS_PTR);
    }
  } else if (dtypeIsPtr(valueDtype)) {
    if (dclassOf(dstDtype) == DATACLASS_FLOAT) return 0;
    diagWarning(WARN_IMPLICIT_CONV);
  }
  return -1;
}

AstNode* astBuildUdtCopy(AstNode* dst, AstNode* value) {
  Symbol* udt = dst->subtype;
  int64_t size = symCalcLen(DT_STRUCT, udt);
  dst = astDetachNoopConv(dst);
  value = astDetachNoopConv(value);
  if (udt && (udt->stats & SYM_STATS_HASVTABLE)) {
    // The destination keeps its own virtual-table pointer.
    int64_t ptr = symPointerSize();
    size -= ptr;
    if (size <= 0) {
      AstNode* effects = astNewLink(sideEffects(dst), sideEffects(value), 0);
      return effects ? effects : astNewNop();
    }
    dst = astNewDeref(astNewAddrOf(dst), DT_STRUCT, udt, ptr);
    value = astNewDeref(astNewAddrOf(value), DT_STRUCT, udt, ptr);
  }
  return astNewMem(AST_OP_MEMMOVE, dst, value, size);
}

AstNode* astNewAssign(AstNode* dst, AstNode* value, int64_t options) {
  if (!dst || !value) return nullptr;
  const bool init = (options & AST_ASSIGN_INIT) != 0;
  if (!(options & AST_ASSIGN_NOOVERLOAD)) {
    AstNode* let = nullptr;
    if (!letOperator(dst, value, init, &let)) return nullptr;
    if (let) return let;
    if (!castOperator(dst, &value)) return nullptr;
  }

  // A CONST text is written once, by its initialiser: the runtime's store
  // takes the destination as a writable reference.
  constexpr Dtype kConstValue = Dtype(1) << DT_CONST_SHIFT;
  if (init && (dst->dtype & kConstValue) && !dtypeIsPtr(dst->dtype) && symIsStrType(dst->dtype & ~kConstValue))
    astSetType(dst, dst->dtype & ~kConstValue, dst->subtype);

  Dtype dd = dst->dtype;
  Dtype vd = value->dtype;
  if (isStrClass(dd) || isStrClass(vd)) {
    if (isStrClass(dd) && isStrClass(vd)) {
      if (init) return rtlCallStrAssign(dst, value, -1);
    } else if (isStrAssignPartner(dd, vd) || isStrAssignPartner(vd, dd)) {
      if (writesConst(dst)) return nullptr;
      return rtlCallStrAssign(dst, value, init ? -1 : 0);
    } else {
      return nullptr;
    }
  } else if (plainType(dd) == DT_STRUCT || plainType(vd) == DT_STRUCT) {
    if (!checkUdtAssign(dst, &value, false, true)) return nullptr;
    // An initialiser list stores field by field; a type with a constructor
    // or destructor gets it through a constructed temporary instead.
    if (value->cls == AST_NODECLASS_TYPEINI && !symDtypeHasCtor(dst->dtype, dst->subtype) &&
        !symDtypeHasDtor(dst->dtype, dst->subtype) && !listReadsDestination(dst, value)) {
      // The expansion consumes both trees, so it never hands back null.
      AstNode* stores = astTypeIniExpand(astDetachNoopConv(dst), value, -1, options & AST_ASSIGN_INIT);
      return stores ? stores : astNewNop();
    }
    AstNode* below = astSkipNoopConv(value);
    if (below->cls == AST_NODECLASS_CALL && below->sym && !symProcReturnsViaHiddenPtr(below->sym)) {
      // A result in registers is stored as the register type it travels in.
      Symbol* proc = below->sym;
      dst = astDetachNoopConv(dst);
      value = astDetachNoopConv(value);
      Dtype real = proc->proc.realDtype ? Dtype(proc->proc.realDtype) : value->dtype;
      Symbol* realSub = proc->proc.realDtype ? proc->proc.realSubtype : value->subtype;
      if (plainType(real) != DT_STRUCT && plainType(dd) == DT_STRUCT &&
          symCalcLen(real, realSub) > symCalcLen(dd, dst->subtype)) {
        // The register is wider than the record: stored whole it would
        // overwrite what follows, so it goes to a temporary of its own width
        // and only the record's bytes move on.
        Symbol* temp = symAddTempVar(real, realSub);
        if (!temp) return nullptr;
        astSetType(value, real, realSub);
        AstNode* store = newAssignNode(astNewVar(temp, 0, real, realSub), value, real, realSub);
        AstNode* copy = astBuildUdtCopy(dst, astNewVar(temp, 0, dd, dst->subtype));
        return astNewLink(store, copy, 0);
      }
      astSetType(dst, real, realSub);
      astSetType(value, real, realSub);
      dd = vd = real;
    } else {
      if (below->cls == AST_NODECLASS_CALL) {
        // The bytes of the result object move to the destination, which
        // owns it from now on: destroying the temporary too would leave the
        // destination with released parts.
        Symbol* udt = dst->subtype;
        bool copied = !(udt && (udt->stats & SYM_STATS_HASVTABLE)) ||
                      symCalcLen(DT_STRUCT, udt) > symPointerSize();
        Symbol* temp = astCallResultTemp(below);
        if (temp && copied) astDtorListRemove(temp);
        value = astCallResultViaTemp(astDetachNoopConv(value));
      }
      return astBuildUdtCopy(dst, value);
    }
  } else {
    AstNode* call = nullptr;
    if (!charRules(dst, value, init, true, &dd, &vd, &call)) return nullptr;
    if (call) return call;
    warnEnumAssign(dd, vd);
  }

  if (!(options & AST_ASSIGN_NOCHECK) && !astCheckPtrConstAssign(dst, dd, value, vd)) return nullptr;
  Symbol* dsub = dst->subtype;
  if ((plainType(dd) != plainType(vd) || dtypeBase(dd) != dtypeBase(vd) || dsub != value->subtype) &&
      !isStrClass(vd)) {
    const int64_t check = (options & AST_ASSIGN_NOCHECK) ? int64_t(AST_CONVOPT_NOPTRCHECK) : 0;
    if (value->cls == AST_NODECLASS_CONST || !storeConvertsItself(dd, vd)) {
      value = astNewConv(dd, dsub, value, check, nullptr);
      if (!value) return nullptr;
    }
  }
  return newAssignNode(dst, value, dd, dsub);
}

IrVreg* astLoadAssign(AstNode* node) {
  AstNode* dst = node->left;
  AstNode* value = node->right;
  if (!dst || !value) return nullptr;
  if (value->cls == AST_NODECLASS_CONV) astConvUpdateFD2FS(value, dst->dtype, 0);
  IrVreg* v = astLoad(value);
  IrVreg* d = astLoad(dst);
  if (ast.emit) irActive().irEmitStore(d, v);
  astFreeNode(value);
  astFreeNode(dst);
  node->left = node->right = nullptr;
  return d;
}

int astCheckAssignTypes(AstNode* dst, AstNode* value, int strict) {
  if (!dst || !value) return 0;
  Dtype dd = dst->dtype;
  Dtype vd = value->dtype;
  if (isStrClass(dd) || isStrClass(vd)) {
    if (isStrClass(dd) && isStrClass(vd)) return -1;
    return isStrAssignPartner(dd, vd) || isStrAssignPartner(vd, dd) ? -1 : 0;
  }
  if (plainType(dd) == DT_STRUCT || plainType(vd) == DT_STRUCT)
    return checkUdtAssign(dst, &value, strict != 0, false) ? -1 : 0;
  DataType pd = plainType(dd), pv = plainType(vd);
  if ((pd == DT_WSTRING && pv == DT_ZSTRING) || (pd == DT_ZSTRING && pv == DT_WSTRING)) return -1;
  if ((pd == DT_WSTRING || pd == DT_ZSTRING) && pd == pv) return -1;
  AstNode* none = nullptr;
  if (!charRules(dst, value, false, false, &dd, &vd, &none)) return 0;
  warnEnumAssign(dd, vd);
  if (!astCheckPtrConstAssign(dst, dd, value, vd)) return 0;
  if (plainType(dd) != plainType(vd) || dtypeBase(dd) != dtypeBase(vd) || dst->subtype != value->subtype) {
    if (value->cls == AST_NODECLASS_CONST) {
      AstNode* copy = astNewConv(dd, dst->subtype, astCloneTree(value), 0, nullptr);
      if (!copy) return 0;
      astDeleteTree(copy);
    }
    return astCanConvImplicit(dd, dst->subtype, value) ? -1 : 0;
  }
  return -1;
}

int astCheckAssignToType(Dtype dtype, Symbol* subtype, AstNode* value, int strict) {
  AstNode* stand = astNewNode(AST_NODECLASS_VAR, dtype, subtype);
  int ok = astCheckAssignTypes(stand, value, strict);
  astFreeNode(stand);
  return ok;
}

int astTypeMatchesExpr(Dtype dtype, Symbol* subtype, AstNode* expr) {
  if (!expr) return 0;
  return symTypeMatchScore(dtype, subtype, 2, expr->dtype, expr->subtype) > 0 ? -1 : 0;
}
