// Unary operators and math intrinsics: operand checks, promotion, the result
// type per operator, constant folding and the UOP load handler. Integer folds
// of types narrower than 8 bytes work on the sign-extended low 32 bits, as
// the generated 32-bit operation would; SGN, FIX and FRAC fold through the
// runtime's own routines, so that compile time and run time agree.
#include <bit>
#include <cmath>

#include "ast/ast.h"
#include "backend/ir.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "rtl/rtl.h"
#include "zq.h"

namespace {

int typeClass(Dtype d) { return symTypeInfo(d).dclass; }

// Only the base type and pointer part are replaced; the remaining bits of the operand's type are
// carried over.
AstNode* convOperand(AstNode* n, Dtype base) {
  Dtype t = (n->dtype & ~DT_BASEPTR_MASK) | base;
  return astNewConv(t, nullptr, n, 0, nullptr);
}

// Integers ranked below INTEGER become INTEGER, and those ranked strictly between INTEGER and
// UINTEGER become UINTEGER. Floats, pointers and higher ranks pass through unchanged. The rank is
// read from the remapped type.
AstNode* promoteOperand(AstNode* n) {
  if (typeClass(n->dtype) != DATACLASS_INTEGER || dtypeIsPtr(n->dtype)) return n;
  int rank = symDataTypeTable[symTypeInfo(n->dtype).remap].rank;
  int intRank = symDataTypeTable[DT_INTEGER].rank;
  int uintRank = symDataTypeTable[DT_UINTEGER].rank;
  if (rank < intRank) return convOperand(n, DT_INTEGER);
  if (rank > intRank && rank < uintRank) return convOperand(n, DT_UINTEGER);
  return n;
}

double foldFloat(int64_t op, double v) {
  switch (op) {
    // Flipping the sign bit also handles zero, as 0.0 becomes -0.0, which 0 - v would not give.
    // ABS clears the same bit.
    case AST_OP_NEG: return std::bit_cast<double>(std::bit_cast<uint64_t>(v) ^ (uint64_t{1} << 63));
    case AST_OP_ABS: return std::bit_cast<double>(std::bit_cast<uint64_t>(v) & ~(uint64_t{1} << 63));
    case AST_OP_SGN: return zq_SGNDouble(v);
    case AST_OP_SIN: return std::sin(v);
    case AST_OP_ASIN: return std::asin(v);
    case AST_OP_COS: return std::cos(v);
    case AST_OP_ACOS: return std::acos(v);
    case AST_OP_TAN: return std::tan(v);
    case AST_OP_ATAN: return std::atan(v);
    case AST_OP_SQRT: return std::sqrt(v);
    case AST_OP_LOG: return std::log(v);
    case AST_OP_EXP: return std::exp(v);
    case AST_OP_FLOOR: return std::floor(v);
    case AST_OP_FIX: return zq_FIXDouble(v);
    case AST_OP_FRAC: return zq_FRACd(v);
    default: return v;
  }
}

int64_t foldInt(int64_t op, int64_t v, int64_t size) {
  if (size == 8) {
    uint64_t u = static_cast<uint64_t>(v);
    switch (op) {
      case AST_OP_NOT: return ~v;
      // Negating as unsigned wraps, so the smallest 64-bit value yields itself instead of a signed
      // overflow. ABS does the same.
      case AST_OP_NEG: return static_cast<int64_t>(0 - u);
      case AST_OP_ABS: return v < 0 ? static_cast<int64_t>(0 - u) : v;
      case AST_OP_SGN: return astIntSign(v);
      default: return v;
    }
  }
  // A stored 0xFFFFFFFF counts as -1 here, so NOT gives 0 and NEG gives 1. Negating the lowest
  // 32-bit value cannot overflow, because the arithmetic is done in 64 bits.
  int64_t low = static_cast<int32_t>(static_cast<uint32_t>(v));
  switch (op) {
    case AST_OP_NOT: return ~low;
    case AST_OP_NEG: return -low;
    case AST_OP_ABS: return low < 0 ? -low : low;
    case AST_OP_SGN: return zq_SGNl(low);
    default: return v;
  }
}

}  // namespace

int64_t astIntSign(int64_t value) { return value > 0 ? 1 : value < 0 ? -1 : 0; }

// Folds into the operand's own node. A float keeps the node's type, which astNewUop sets
// afterwards. An integer is computed at the operand's size first and only then converted to the
// result type.
AstNode* astFoldUop(int64_t op, Dtype dtype, Symbol* subtype, AstNode* n) {
  if (typeClass(n->dtype) == DATACLASS_FLOAT) {
    n->w1.f = foldFloat(op, n->w1.f);
    return n;
  }
  n->w1.i = foldInt(op, n->w1.i, symCalcLen(n->dtype, n->subtype));
  return astConvConstQuiet(dtype, subtype, n);
}

// The order matters: overloads come before the built-in rules, promotion before the result type is
// chosen, and folding only once that type is known. Null means that the operator does not accept
// the operand.
AstNode* astNewUop(int64_t op, AstNode* e) {
  if (!e || e->cls == AST_NODECLASS_NIDXARRAY) return nullptr;
  {
    int err = 0;
    if (Symbol* overload = symFindUnaryOpOverload(static_cast<int>(op), e, &err)) return astBuildCall(overload, e);
    // A failed overload search ends here instead of falling back to the built-in operator.
    if (err) return nullptr;
  }

  if (op == AST_OP_SWZREP) {
    AstNode* n = astNewNode(AST_NODECLASS_UOP, e->dtype, e->subtype);
    n->left = e;
    n->w1.i = op;
    n->w2.i = AST_OPOPT_ALLOCRES;
    n->w3.ptr = nullptr;
    return n;
  }
  if (op == AST_OP_LEN) return nullptr;
  if (typeClass(e->dtype) == DATACLASS_STRING) return nullptr;
  if (dtypeIsPtr(e->dtype)) return nullptr;
  switch (dtypeBase(e->dtype)) {
    case DT_ZSTRING:
    case DT_WSTRING:
      if (e->cls != AST_NODECLASS_DEREF) return nullptr;
      break;
    case DT_ENUM:
      e = convOperand(e, DT_INTEGER);
      if (!e) return nullptr;
      break;
    case DT_STRUCT:
      e = astNewConv(DT_ANY, nullptr, e, 0, nullptr);
      if (!e) return nullptr;
      break;
    default:
      break;
  }

  // A BOOLEAN accepts NOT alone and is not promoted, so its result stays BOOLEAN. In the QB
  // dialect narrow integers are not promoted either.
  if (dtypeBase(e->dtype) == DT_BOOLEAN) {
    if (op != AST_OP_NOT) return nullptr;
  } else if (cfgGetOption(CFG_OPT_LANG) != CFG_LANG_QB) {
    e = promoteOperand(e);
    if (!e) return nullptr;
  }

  Dtype dtype = e->dtype;
  Symbol* subtype = e->subtype;
  int cls = typeClass(dtype);
  switch (op) {
    case AST_OP_NOT:
      if (cls == DATACLASS_FLOAT) {
        e = convOperand(e, DT_INTEGER);
        if (!e) return nullptr;
        dtype = e->dtype;
        subtype = e->subtype;
      }
      break;
    case AST_OP_SGN:
      if (cls == DATACLASS_INTEGER) dtype = symToSigned(dtype);
      break;
    case AST_OP_NEG:
      if (cls == DATACLASS_INTEGER && !symTypeInfo(dtype).isSigned) {
        if (e->cls == AST_NODECLASS_CONST && ast.optNesting == 0) {
          int64_t bits = 8 * symCalcLen(dtype, subtype);
          // The largest magnitude that the signed result can hold is 2^(bits-1). For 32 bits,
          // negating 2147483648 gives -2147483648 without a warning, while 2147483649 is reported.
          uint64_t limit = bits >= 64 ? uint64_t{1} << 63 : uint64_t{1} << (bits - 1);
          if (static_cast<uint64_t>(e->w1.i) > limit) diagWarning(WARN_IMPLICIT_CONV);
        }
        dtype = symToSigned(dtype);
      }
      break;
    case AST_OP_SIN: case AST_OP_ASIN: case AST_OP_COS: case AST_OP_ACOS: case AST_OP_TAN:
    case AST_OP_ATAN: case AST_OP_SQRT: case AST_OP_LOG: case AST_OP_EXP:
      // Integers are computed as DOUBLE, whereas a SINGLE operand keeps its type and so does the
      // result.
      if (cls != DATACLASS_FLOAT) {
        e = convOperand(e, DT_DOUBLE);
        if (!e) return nullptr;
        dtype = e->dtype;
        subtype = e->subtype;
      }
      break;
    case AST_OP_FLOOR:
    case AST_OP_FIX:
      // An integer has no fraction, so adding 0 returns its value. FRAC below masks with 0
      // instead, which gives 0 for any integer.
      if (cls == DATACLASS_INTEGER)
        return astNewBop(AST_OP_ADD, e, astNewConstInt(0, e->dtype, e->subtype), nullptr,
                         AST_OPOPT_ALLOCRES);
      break;
    case AST_OP_FRAC:
      if (cls == DATACLASS_INTEGER)
        return astNewBop(AST_OP_AND, e, astNewConstInt(0, e->dtype, e->subtype), nullptr,
                         AST_OPOPT_ALLOCRES);
      break;
    case AST_OP_PLUS:
      // The operand has been promoted by now, so a unary plus on a narrow integer can still change
      // its type.
      return e;
    default:
      break;
  }

  if (e->cls == AST_NODECLASS_CONST) {
    AstNode* n = astFoldUop(op, dtype, subtype, e);
    if (n) {
      // The fold of a float leaves the node's type alone, so the result type is set here for both
      // paths.
      n->dtype = dtype;
      n->subtype = subtype;
    }
    return n;
  }

  // NOT of an integer comparison becomes the opposite comparison in the same node: a < b turns
  // into a >= b and no UOP is built.
  if (op == AST_OP_NOT && astIsInvertibleRelBop(e)) {
    e->w1.i = astInvertRelOp(e->w1.i);
    return e;
  }

  // Intrinsics a high-level back end does not perform itself become runtime calls.
  const BackendTable& be = irActive();
  if ((be.capFlags & IRCAP_HIGHLEVEL) && be.irSupportsOp && !be.irSupportsOp(int32_t(op), dtype)) {
    // The procedure's own type (llabs' LONGINT for an unsigned operand) must not
    // change the operation's type, or the result would depend on the back end.
    AstNode* call = rtlCallMathFn(op, e);
    if (call && (dtypeBasePtr(call->dtype) != dtypeBasePtr(dtype) || call->subtype != subtype))
      call = astNewConv(dtype, subtype, call, AST_CONVOPT_NOCONSTWARN, nullptr);
    return call;
  }
  AstNode* n = astNewNode(AST_NODECLASS_UOP, dtype, subtype);
  n->left = e;
  n->w1.i = op;
  n->w2.i = AST_OPOPT_ALLOCRES;
  n->w3.ptr = nullptr;
  return n;
}

// Loads the operand, emits the operation on its register and frees the operand node. The node
// itself is left to the caller. With ast.emit off the operand is still loaded and freed, but the
// result is null.
IrVreg* astLoadUop(AstNode* node) {
  AstNode* operand = node->left;
  if (!operand) return nullptr;
  astConvUpdateFD2FS(operand, node->dtype, 1);
  Dtype operandType = operand->dtype;
  Symbol* operandSub = operand->subtype;
  IrVreg* v = astLoad(operand);
  IrVreg* result = nullptr;
  if (ast.emit) {
    BackendTable& ir = irActive();
    auto op = static_cast<int32_t>(node->w1.i);
    if (node->w2.i & AST_OPOPT_ALLOCRES) {
      // SGN's -1, 0 or 1 is signed whatever the operand, as the runtime's is,
      // and so is the negation of an unsigned integer: back ends read the
      // signedness of later operations from the register.
      bool signedResult = op == AST_OP_SGN || (op == AST_OP_NEG && typeClass(operandType) == DATACLASS_INTEGER);
      result = ir.irAllocVreg(signedResult ? symToSigned(operandType) : operandType, operandSub);
      v->vectorWidth = node->vectorWidth;
      result->vectorWidth = node->vectorWidth;
      ir.irEmitUop(op, v, result);
    } else {
      // Without AST_OPOPT_ALLOCRES the operation works in place: a null result register is passed
      // and the operand's register is returned.
      v->vectorWidth = node->vectorWidth;
      ir.irEmitUop(op, v, nullptr);
      result = v;
    }
  }
  astFreeNode(operand);
  node->left = nullptr;
  return result;
}
