// Conversions: the one place that decides whether a value may change type,
// whether that needs code, and how a constant's value changes. A conversion
// that needs no code only re-types; chains of re-typing CONVs collapse.
#include <cfloat>
#include <cmath>

#include "ast/ast.h"
#include "backend/ir.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "rtl/rtl.h"

namespace {

int typeClass(Dtype d) { return symTypeInfo(d).dclass; }
bool isPlainUdt(Dtype d) { return dtypeBasePtr(d) == DT_STRUCT; }
bool isPlainStrChar(Dtype d) {
  Dtype b = dtypeBasePtr(d);
  return b == DT_ZSTRING || b == DT_WSTRING;
}

// A double to a 32-bit integer the way the floating-point unit does it:
// round to nearest even, out-of-range and NaN give the smallest value.
int32_t roundToInt32(double v) {
  // The range is tested after rounding, so 2147483647.4 still fits, while 2147483647.5 rounds to
  // the even 2147483648 and gives INT32_MIN. NaN fails both comparisons and ends there too.
  double r = std::nearbyint(v);
  if (r >= -2147483648.0 && r <= 2147483647.0) return static_cast<int32_t>(r);
  return INT32_MIN;
}

int64_t roundToInt64(double v) {
  double r = std::nearbyint(v);
  // The upper bound is strict because 2^63 is itself a double but does not fit an int64_t.
  if (r >= -9223372036854775808.0 && r < 9223372036854775808.0) return static_cast<int64_t>(r);
  return INT64_MIN;
}

// Keeps the low bits that the kind holds and extends them by its sign: 0x1FF becomes -1 as VK_S8
// and 255 as VK_U8. Kinds not listed keep all 64 bits.
int64_t cutToKind(uint64_t bits, int kind) {
  switch (kind) {
    case VK_S8: return static_cast<int8_t>(bits);
    case VK_U8: return static_cast<uint8_t>(bits);
    case VK_S16: return static_cast<int16_t>(bits);
    case VK_U16: return static_cast<uint16_t>(bits);
    case VK_S32: return static_cast<int32_t>(bits);
    case VK_U32: return static_cast<uint32_t>(bits);
    default: return static_cast<int64_t>(bits);
  }
}

bool udtDerivesFrom(Symbol* udt, Symbol* base) { return udt && base && symUdtBaseDistance(udt, base) > 0; }

// Pointer-to-UDT tests of the derived-pointer rules.
bool pointsToUdt(Dtype d) { return dtypeIsPtr(d) && dtypeBase(d) == DT_STRUCT; }
bool isDerivedUdt(Symbol* udt) { return udt && udt->udt.baseField; }

}  // namespace

// IEEE rounding to single precision, also for magnitudes beyond its range.
double astRoundToSingle(double v) {
  if (std::isnan(v) || std::isinf(v)) return v;
  double mag = std::fabs(v);
  // This limit lies halfway between FLT_MAX and 2^128, and a tie there rounds to infinity.
  // Magnitudes between FLT_MAX and the limit round down to FLT_MAX. Both cases are settled by hand
  // because casting a double outside float's range is undefined in C++.
  if (mag >= 0x1.ffffffp127) return std::copysign(INFINITY, v);
  if (mag > FLT_MAX) return std::copysign(static_cast<double>(FLT_MAX), v);
  return static_cast<double>(static_cast<float>(v));
}

int64_t astConvPtrErrNum(int64_t options) {
  return (options & AST_CONVOPT_PTRERRMSG) ? ERR_EXPECTED_POINTER : ERR_TYPE_MISMATCH;
}

// Judges a non-pointer source for a pointer target. A constant zero passes whatever its integer
// size, any other integer only if it is as wide as a pointer.
int64_t astConvPtrDiagnostic(Dtype, Dtype srcType, AstNode* expr, int64_t options) {
  if (typeClass(srcType) == DATACLASS_INTEGER) {
    bool zero = expr && expr->cls == AST_NODECLASS_CONST && astIsConstZero(expr);
    if (zero || symTypeInfo(srcType).size == symPointerSize()) return 0;
  }
  return astConvPtrErrNum(options);
}

// Returns 0 when the pointer rules allow the conversion, otherwise the error number to report.
// Neither node nor type is changed. Without expr the source counts as non-zero and its subtype as
// unknown.
int64_t astCheckConvPtr(Dtype t, Symbol* s, Dtype u, AstNode* expr, int64_t options) {
  bool tp = dtypeIsPtr(t);
  bool up = dtypeIsPtr(u);
  if (!tp && up) {
    if (typeClass(t) != DATACLASS_INTEGER) return astConvPtrErrNum(options);
    bool zero = expr && expr->cls == AST_NODECLASS_CONST && astIsConstZero(expr);
    if (!zero && symTypeInfo(t).size != symPointerSize()) return astConvPtrErrNum(options);
    return 0;
  }
  if (tp && !up) return astConvPtrDiagnostic(t, u, expr, options);
  if (!tp || !up) return 0;

  Symbol* usub = expr ? expr->subtype : nullptr;
  // A target pointer to a type with a base accepts a source anywhere on the same inheritance
  // chain, above or below it, or an ANY pointer.
  if (pointsToUdt(t) && isDerivedUdt(s)) {
    if (pointsToUdt(u)) {
      if (!udtDerivesFrom(usub, s) && !udtDerivesFrom(s, usub) && usub != s) return ERR_CAST_FROM_UNRELATED_PTR;
    } else if (dtypeBase(u) != DT_ANY) {
      return ERR_CAST_FROM_INCOMPATIBLE_PTR;
    }
  }
  // The same test from the source's side. It is needed when only the source type has a base, which
  // the block above does not look at.
  if (pointsToUdt(u) && isDerivedUdt(usub)) {
    if (pointsToUdt(t)) {
      if (!udtDerivesFrom(usub, s) && !udtDerivesFrom(s, usub) && usub != s) return ERR_CAST_TO_UNRELATED_PTR;
    } else if (dtypeBase(t) != DT_ANY) {
      return ERR_CAST_TO_INCOMPATIBLE_PTR;
    }
  }
  return 0;
}

// A CAST operator of the source's type decides the conversion; a failed
// lookup that was reported decides it too (with no result).
int astApplyCastOverload(AstNode** result, Dtype t, Symbol* s, AstNode* e, int64_t options) {
  // A return of 0 means the caller goes on with the built-in rules; -1 means *result is the final
  // answer, even when it is null.
  if (!e || !isPlainUdt(e->dtype)) return 0;
  int err = 0;
  Symbol* cast = symFindCastOverload(t, s, e, &err, (options & AST_CONVOPT_EXACTCAST) ? SYM_OVL_EXACT : 0);
  if (cast) {
    *result = astBuildCall(cast, e);
    return -1;
  }
  if (err == 0) return 0;
  *result = nullptr;
  return -1;
}

// Hands back expr itself when no CAST operator applies, but null when the lookup failed with an
// error.
AstNode* astTryOverloadedCast(Dtype t, Symbol* s, AstNode* expr) {
  AstNode* result = nullptr;
  if (astApplyCastOverload(&result, t, s, expr, 0)) return result;
  return expr;
}

int astTryUdtStrCast(AstNode**) { return 0; }

// Rewrites the value in place, reading the old type from n->dtype, so callers must set the new
// type only afterwards. Floating-point values live in w1.f, integers and booleans in w1.i.
void astConvConstValue(Dtype t, AstNode* n) {
  int kind = symTypeInfo(t).valueKind;
  if (kind == VK_NONE) return;
  const DataTypeInfo& src = symTypeInfo(n->dtype);
  if (src.dclass == DATACLASS_FLOAT) {
    double v = n->w1.f;
    switch (kind) {
      case VK_BOOL: n->w1.i = (v != 0.0 || std::isnan(v)) ? -1 : 0; break;
      case VK_S8: case VK_U8: case VK_S16: case VK_U16: case VK_S32:
        // Small kinds go through 32 bits first and are then cut: 300.0 becomes 44 as VK_U8, and
        // 1e10 becomes INT32_MIN, whose low 16 bits give 0 as VK_S16.
        n->w1.i = cutToKind(static_cast<uint32_t>(roundToInt32(v)), kind);
        break;
      // Going through 64 bits keeps values above INT32_MAX, such as 3000000000.0, and wraps -1.0
      // to 4294967295.
      case VK_U32: n->w1.i = static_cast<uint32_t>(roundToInt64(v)); break;
      case VK_S64: n->w1.i = roundToInt64(v); break;
      case VK_U64:
        // A signed conversion stops short of 2^63, so large values are halved, converted and
        // doubled: 2^63 goes through 2^62. Halving loses nothing, since doubles from 1e16 up are
        // all even integers.
        if (v < 1e16)
          n->w1.i = roundToInt64(v);
        else
          n->w1.i = static_cast<int64_t>(static_cast<uint64_t>(roundToInt64(v / 2)) * 2u);
        break;
      case VK_F32:
        if (dtypeRowType(n->dtype) == DT_DOUBLE) n->w1.f = astRoundToSingle(v);
        break;
      default: break;
    }
    return;
  }
  // The source's sign decides how the same 64 bits are read: all ones become -1.0 from a signed
  // type and about 1.8e19 from an unsigned one.
  bool isSigned = src.isSigned != 0;
  uint64_t bits = static_cast<uint64_t>(n->w1.i);
  switch (kind) {
    case VK_BOOL: n->w1.i = bits ? -1 : 0; break;
    case VK_F32:
      // The integer is cast straight to float so that it is rounded once; a stop at double could
      // round it twice.
      n->w1.f = isSigned ? static_cast<double>(static_cast<float>(n->w1.i))
                         : static_cast<double>(static_cast<float>(bits));
      break;
    case VK_F64:
      n->w1.f = isSigned ? static_cast<double>(n->w1.i) : static_cast<double>(bits);
      break;
    default: n->w1.i = cutToKind(bits, kind); break;
  }
}

// Returns the converted expression, which may be e itself with a new type, or null when the
// conversion is refused. *errNum stays 0 on refusal unless the pointer rules were the reason.
AstNode* astNewConv(Dtype t, Symbol* s, AstNode* e, int64_t options, int64_t* errNum) {
  if (errNum) *errNum = 0;
  if (!e || e->cls == AST_NODECLASS_NIDXARRAY) return nullptr;
  Dtype u = e->dtype;

  // Only constness can differ here. A constant is simply re-typed; anything else gets a CONV that
  // needs no code (w1 = 0) but has w3 set, which keeps astSkipNoopConv and astDetachNoopConv from
  // dropping it.
  if (dtypeBasePtr(u) == dtypeBasePtr(t) && e->subtype == s) {
    if ((u & DT_CONST_MASK) == (t & DT_CONST_MASK)) return e;
    if (e->cls == AST_NODECLASS_CONST) {
      astSetType(e, t, s);
      return e;
    }
    AstNode* n = astNewNode(AST_NODECLASS_CONV, t, s);
    n->left = e;
    n->w1.i = 0;
    n->w2.i = 0;
    n->w3.i = -1;
    if (!(options & AST_CONVOPT_NOCONSTWARN) && (cfgGetOption(CFG_OPT_WARNFLAGS) & CFG_WARN_CONSTNESS))
      diagWarning(WARN_CONST_DISCARDED);
    return n;
  }

  // A number constant made another number type: no cast overload, pointer or
  // string rule below applies, only the constant's own conversion.
  auto isNumber = [](Dtype d) {
    int c = typeClass(d);
    Dtype b = dtypeBasePtr(d);
    return !dtypeIsPtr(d) && (c == DATACLASS_INTEGER || c == DATACLASS_FLOAT) && b != DT_STRUCT && b != DT_ANY &&
           !isPlainStrChar(d);
  };
  if (e->cls == AST_NODECLASS_CONST && isNumber(t) && isNumber(u) &&
      !((options & AST_CONVOPT_INTONLY) && typeClass(u) != DATACLASS_INTEGER)) {
    // The order matters: the range check needs the value before it is overwritten, and the value
    // conversion needs the old dtype.
    astCheckConstConvRange(t, e);
    astConvConstValue(t, e);
    e->dtype = t;
    e->subtype = s;
    return e;
  }

  {
    AstNode* cast = nullptr;
    // CAST operators come before the target rules below, so a UDT can still become a string or a
    // number through its own operator.
    if (astApplyCastOverload(&cast, t, s, e, options)) return cast;
  }

  DataType trow = dtypeRowType(t);
  switch (trow) {
    case DT_ANY: case DT_ZSTRING: case DT_WSTRING: case DT_STRING: case DT_FIXSTR:
      return nullptr;
    case DT_STRUCT:
      // Between UDTs only a derived type to one of its bases is converted, and NOUPCAST refuses
      // even that.
      if (!isPlainUdt(u) || (options & AST_CONVOPT_NOUPCAST) || !udtDerivesFrom(e->subtype, s))
        return nullptr;
      break;
    default:
      if (isPlainUdt(u)) return nullptr;
      break;
  }

  if ((options & AST_CONVOPT_INTONLY) && typeClass(u) != DATACLASS_INTEGER) return nullptr;

  if (!(options & AST_CONVOPT_NOPTRCHECK)) {
    int64_t err = astCheckConvPtr(t, s, u, e, options);
    if (err) {
      if (errNum) *errNum = err;
      return nullptr;
    }
  }

  if (options & AST_CONVOPT_EXPLICIT) {
    // Strings become numbers through the runtime's VAL family.
    Dtype b = dtypeBasePtr(u);
    if (b == DT_ZSTRING || b == DT_WSTRING || b == DT_STRING || b == DT_FIXSTR) return rtlCallVal(e, t);
  } else {
    if (typeClass(u) == DATACLASS_STRING) return nullptr;
    // Without EXPLICIT, a plain ZSTRING or WSTRING passes only when it is read through a pointer.
    if (isPlainStrChar(u) && e->cls != AST_NODECLASS_DEREF) return nullptr;
  }

  if (e->cls == AST_NODECLASS_CONST) {
    astCheckConstConvRange(t, e);
    astConvConstValue(t, e);
    e->dtype = t;
    e->subtype = s;
    return e;
  }

  int64_t doConv = -1;
  // Within one data class, equal sizes need only a new type. BOOLEAN is the exception: going to or
  // from another type of its size still needs code, because the value changes to 0 or -1 or is
  // read differently.
  if (typeClass(u) == typeClass(t)) {
    if (trow == DT_STRUCT)
      doConv = 0;
    else if (t == DT_BOOLEAN || u == DT_BOOLEAN)
      doConv = (t == u) ? 0 : -1;
    else if (symTypeInfo(t).size == symTypeInfo(u).size)
      doConv = 0;
  }

  // A re-typing CONV below is given the new type instead of a second one being stacked on it.
  if (doConv == 0 && e->cls == AST_NODECLASS_CONV && e->w1.i == 0) {
    e->dtype = t;
    e->subtype = s;
    return e;
  }

  AstNode* n = astNewNode(AST_NODECLASS_CONV, t, s);
  n->left = e;
  // w1 says whether code is needed, w2 whether the result must be rounded to single, and w3
  // whether the conversion dropped constness.
  n->w1.i = doConv;
  n->w2.i = 0;
  n->w3.i = 0;
  if (dtypeIsPtr(u) && dtypeIsPtr(t)) {
    int level = 0;
    int warning = 0;
    // A constness mismatch between pointers does not refuse the conversion; it marks the node and
    // may warn.
    if (!symCheckConstCompatDeep(t, u, s, e->subtype, 0, &level, &warning)) {
      n->w3.i = -1;
      if (warning) {
        if (!(options & AST_CONVOPT_NOFUNCPTRWARN)) diagWarning(warning, nullptr, 0, " in function pointer");
      } else if (!(options & AST_CONVOPT_NOCONSTWARN) &&
                 (cfgGetOption(CFG_OPT_WARNFLAGS) & CFG_WARN_CONSTNESS)) {
        diagWarning(WARN_CONST_DISCARDED);
      }
    }
  }
  // astLoadConv reads this mark and emits the extra rounding step; astConvUpdateFD2FS may clear it
  // once the consumer is known.
  if (cfgGetOption(CFG_OPT_BACKEND) == CFG_BACKEND_GAS && doConv && dtypeBasePtr(u) == DT_DOUBLE &&
      dtypeBasePtr(t) == DT_SINGLE)
    n->w2.i = -1;
  return n;
}

// Answers without building or changing a node. CAST operators are not consulted, so a UDT passes
// only as an upcast to one of its bases.
int astCanConvImplicit(Dtype t, Symbol* s, AstNode* e) {
  if (isPlainUdt(t) || isPlainUdt(e->dtype)) {
    if (!isPlainUdt(t) || !isPlainUdt(e->dtype)) return 0;
    return udtDerivesFrom(e->subtype, s) ? -1 : 0;
  }
  if (typeClass(e->dtype) == DATACLASS_STRING) return 0;
  if (astCheckConvPtr(t, s, e->dtype, e, 0)) return 0;
  if (isPlainStrChar(e->dtype) && e->cls != AST_NODECLASS_DEREF) return 0;
  return -1;
}

void astConvUpdateFD2FS(AstNode* c, Dtype consumerType, int singleFlag) {
  // Only a conversion that was marked for rounding is re-decided.
  if (!c || c->cls != AST_NODECLASS_CONV || !c->w2.i) return;
  // Consumers of more than 3 bytes keep the rounding and smaller ones drop it. For a SINGLE
  // consumer the next line lets singleFlag decide instead.
  c->w2.i = symTypeInfo(consumerType).size > 3 ? -1 : 0;
  if (dtypeBasePtr(consumerType) == DT_SINGLE) c->w2.i = singleFlag ? -1 : 0;
}

// Loads and frees the operand even when no code is emitted, in which case the result is null. The
// node itself stays with the caller.
IrVreg* astLoadConv(AstNode* node) {
  AstNode* operand = node->left;
  if (!operand) return nullptr;
  IrVreg* v = astLoad(operand);
  IrVreg* result = nullptr;
  if (ast.emit) {
    BackendTable& ir = irActive();
    v->vectorWidth = node->vectorWidth;
    if (node->w1.i) {
      result = ir.irAllocVreg(node->dtype, node->subtype);
      result->vectorWidth = node->vectorWidth;
      ir.irEmitConvert(result, v);
      if (node->w2.i && dtypeBasePtr(v->dtype) == DT_DOUBLE && dtypeBasePtr(result->dtype) == DT_SINGLE &&
          result->sseForm == 0)
        ir.irEmitUop(AST_OP_CONVFD2FS, result, nullptr);
    } else {
      // No code is needed, so the operand's own register is re-typed and passed on.
      ir.irSetVregDataType(v, node->dtype, node->subtype);
      result = v;
    }
  }
  astFreeNode(operand);
  node->left = nullptr;
  return result;
}

// Looks through one CONV, even one that changed constness, and leaves the tree as it is.
AstNode* astSkipRetypeConv(AstNode* n) {
  if (n && n->cls == AST_NODECLASS_CONV && n->w1.i == 0) return n->left;
  return n;
}

AstNode* astSkipNoopConv(AstNode* n) {
  if (n && n->cls == AST_NODECLASS_CONV && n->w1.i == 0 && n->w3.i == 0) return n->left;
  return n;
}

// Unlike astSkipNoopConv, this frees the CONV, so the caller must replace its old pointer with the
// result.
AstNode* astDetachNoopConv(AstNode* n) {
  if (n && n->cls == AST_NODECLASS_CONV && n->w1.i == 0 && n->w3.i == 0) {
    AstNode* operand = n->left;
    n->left = nullptr;
    astFreeNode(n);
    return operand;
  }
  return n;
}

// Also passes CONVs that need code, so the node returned may differ from n in value as well as in
// type.
AstNode* astStripConvs(AstNode* n) {
  while (n && n->cls == AST_NODECLASS_CONV) n = n->left;
  return n;
}

AstNode* astStripConvsFree(AstNode* n) {
  while (n && n->cls == AST_NODECLASS_CONV) {
    AstNode* operand = n->left;
    n->left = nullptr;
    astFreeNode(n);
    n = operand;
  }
  return n;
}
