// Binary operators: operand checks, integer promotion, per-operator operand
// conversions, the result type, constant folding and the BOP load handler.
// Folding computes what the generated code would: 64-bit two's-complement
// integers with wrap-around (in unsigned arithmetic, so the compiler itself
// never overflows), IEEE doubles, -1/0 truth values, then the result type.
#include <cmath>

#include "ast/ast.h"
#include "backend/ir.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "rtl/rtl.h"

namespace {

int typeClass(Dtype d) { return symTypeInfo(d).dclass; }
bool isConst(const AstNode* n) { return n->cls == AST_NODECLASS_CONST; }
// This range test relies on the comparison operators being numbered without gaps, from AST_OP_EQ
// as the lowest to AST_OP_LE as the highest.
bool isComparison(int64_t op) { return op >= AST_OP_EQ && op <= AST_OP_LE; }
bool isSignedType(Dtype d) { return symTypeInfo(d).isSigned != 0; }
int rankOf(Dtype d) { return symDataTypeTable[symTypeInfo(d).remap].rank; }
int64_t truth(bool b) { return b ? -1 : 0; }

// Converts an operand to another base type, keeping the type word's other bits.
AstNode* convOperand(AstNode* n, Dtype base) {
  Dtype t = (n->dtype & ~DT_BASEPTR_MASK) | base;
  return astNewConv(t, nullptr, n, 0, nullptr);
}

// Small integers become INTEGER, those between INTEGER and UINTEGER UINTEGER.
AstNode* promoteOperand(AstNode* n) {
  // Floats and pointers pass through unchanged, and so do integers that already rank as INTEGER or
  // as UINTEGER and above.
  if (typeClass(n->dtype) != DATACLASS_INTEGER || dtypeIsPtr(n->dtype)) return n;
  int rank = rankOf(n->dtype);
  int intRank = symDataTypeTable[DT_INTEGER].rank;
  int uintRank = symDataTypeTable[DT_UINTEGER].rank;
  if (rank < intRank) return convOperand(n, DT_INTEGER);
  if (rank > intRank && rank < uintRank) return convOperand(n, DT_UINTEGER);
  return n;
}

// The integer type a floating operand of a bitwise or integer operator takes.
Dtype intTypeForFloatOperand(Dtype other) {
  // The other operand's type decides, so a float paired with ULONGINT becomes ULONGINT, while one
  // paired with a short integer or another float becomes INTEGER.
  if (other == DT_UINTEGER || other == DT_ULONGINT) return other;
  if (other == DT_LONGINT && !cfgIs64Bit()) return other;
  return DT_INTEGER;
}

// Marks operands that read a storage location. The x ^ 2 rewrite in astNewBop duplicates these
// instead of calling the runtime.
bool isStorageAccess(const AstNode* n) {
  return n->cls == AST_NODECLASS_VAR || n->cls == AST_NODECLASS_IDX || n->cls == AST_NODECLASS_FIELD ||
         n->cls == AST_NODECLASS_DEREF;
}

// WARN_SIGNED_UNSIGNED_MIX for one operand whose signed value became unsigned.
bool signednessWarning(Dtype incoming, AstNode* n) {
  // The incoming type is the one before promotion, while n has already been converted. The result
  // says whether a warning was given, so that one operator does not warn twice.
  if (!isSignedType(incoming) || isSignedType(n->dtype)) return false;
  // A constant warns whatever the flags say, but only when its stored value is negative: 5 stays
  // silent. Other operands warn only if the signedness option is on.
  bool warn = isConst(n) ? n->w1.i < 0 : (cfgGetOption(CFG_OPT_WARNFLAGS) & CFG_WARN_SIGNEDNESS) != 0;
  if (warn) diagWarning(WARN_SIGNED_UNSIGNED_MIX);
  return warn;
}

// The raised optNesting marks the negation as the compiler's own rewrite; foldIntDivide tests the
// same counter before it warns of overflow. It is restored even when the negation fails.
AstNode* negateQuietly(AstNode* n) {
  ast.optNesting++;
  AstNode* r = astNewUop(AST_OP_NEG, n);
  ast.optNesting--;
  return r;
}

// The result overwrites the left constant: arithmetic goes into w1.f, but a truth value goes into
// w1.i, because astNewBop gives such a node an integer or BOOLEAN type afterwards.
void foldFloat(int64_t op, double l, double r, AstNode* left) {
  auto t = [](double x) { return x != 0.0 || std::isnan(x); };
  switch (op) {
    case AST_OP_ADD: left->w1.f = l + r; return;
    case AST_OP_SUB: left->w1.f = l - r; return;
    case AST_OP_MUL: left->w1.f = l * r; return;
    case AST_OP_DIV: left->w1.f = l / r; return;
    case AST_OP_POW: left->w1.f = std::pow(l, r); return;
    case AST_OP_ATAN2: left->w1.f = std::atan2(l, r); return;
    case AST_OP_EQ: left->w1.i = truth(l == r); return;
    // With NaN on either side EQ gives 0 and NE gives -1, as IEEE comparison requires.
    case AST_OP_NE: left->w1.i = truth(!(l == r)); return;
    case AST_OP_GT: left->w1.i = truth(l > r); return;
    case AST_OP_GE: left->w1.i = truth(l >= r); return;
    case AST_OP_LT: left->w1.i = truth(l < r); return;
    case AST_OP_LE: left->w1.i = truth(l <= r); return;
    case AST_OP_ANDALSO: left->w1.i = truth(l != 0.0 && t(r)); return;
    case AST_OP_ORELSE: left->w1.i = truth(t(l) || t(r)); return;
    default: return;
  }
}

// Works on truth values, not bits, so XOR equals NE and EQV equals EQ: operands 1 and 2 both count
// as true and XOR gives 0, where the bitwise form would give 3. An operator without a truth table
// returns the value passed as unchanged.
int64_t foldBool(int64_t op, bool l, bool r, int64_t unchanged) {
  switch (op) {
    case AST_OP_AND: case AST_OP_ANDALSO: return truth(l && r);
    case AST_OP_OR: case AST_OP_ORELSE: return truth(l || r);
    case AST_OP_XOR: case AST_OP_NE: return truth(l != r);
    case AST_OP_EQV: case AST_OP_EQ: return truth(l == r);
    case AST_OP_IMP: return truth(!l || r);
    default: return unchanged;
  }
}

int64_t foldIntDivide(int64_t op, int64_t l, int64_t r, bool isSigned, int64_t leftSize) {
  // The error is reported, but folding goes on with 0, so the caller still receives a constant
  // node.
  if (r == 0) {
    diagError(ERR_DIVISION_BY_ZERO);
    return 0;
  }
  if (isSigned) {
    bool smallest = (leftSize == 8 && l == INT64_MIN) || (leftSize == 4 && l == INT32_MIN);
    // A divisor of -1 is kept away from the C++ division below, where INT64_MIN / -1 overflows and
    // is undefined. Negating in unsigned arithmetic gives the wrapped result instead.
    if (r == -1) {
      // The quotient wraps to the dividend and the remainder is 0, as the
      // generated code computes it.
      if (smallest && ast.optNesting == 0) diagWarning(WARN_CONST_OVERFLOW);
      return op == AST_OP_INTDIV ? static_cast<int64_t>(0 - static_cast<uint64_t>(l)) : 0;
    }
    // C++ division truncates toward zero: -7 and 2 give the quotient -3 and the remainder -1.
    return op == AST_OP_INTDIV ? l / r : l % r;
  }
  uint64_t ul = static_cast<uint64_t>(l);
  uint64_t ur = static_cast<uint64_t>(r);
  return static_cast<int64_t>(op == AST_OP_INTDIV ? ul / ur : ul % ur);
}

int64_t foldInt(int64_t op, int64_t l, int64_t r, bool isSigned, int64_t leftSize) {
  uint64_t ul = static_cast<uint64_t>(l);
  uint64_t ur = static_cast<uint64_t>(r);
  // Shifting a 64-bit value by 64 or more is undefined in C++, so the count is cut to 0..63. For
  // narrower types astNewBop has already reduced the count to the operand's width.
  unsigned count = static_cast<unsigned>(ur & 63);
  switch (op) {
    case AST_OP_ADD: return static_cast<int64_t>(ul + ur);
    case AST_OP_SUB: return static_cast<int64_t>(ul - ur);
    case AST_OP_MUL: return static_cast<int64_t>(ul * ur);
    case AST_OP_SHL: return static_cast<int64_t>(ul << count);
    // A signed left operand shifts in copies of its sign bit, so -8 SHR 1 is -4; an unsigned one
    // shifts in zeros.
    case AST_OP_SHR: return isSigned ? l >> count : static_cast<int64_t>(ul >> count);
    case AST_OP_AND: return l & r;
    case AST_OP_OR: return l | r;
    case AST_OP_XOR: return l ^ r;
    // EQV sets the bits in which both sides agree: 5 EQV 3 is NOT 6, which is -7.
    case AST_OP_EQV: return ~(l ^ r);
    case AST_OP_IMP: return ~l | r;
    case AST_OP_EQ: return truth(l == r);
    case AST_OP_NE: return truth(l != r);
    case AST_OP_GT: return truth(isSigned ? l > r : ul > ur);
    case AST_OP_LT: return truth(isSigned ? l < r : ul < ur);
    case AST_OP_GE: return truth(isSigned ? l >= r : ul >= ur);
    case AST_OP_LE: return truth(isSigned ? l <= r : ul <= ur);
    // The logical forms reduce each side to a truth value first: 1 ANDALSO 2 is -1, while 1 AND 2
    // is 0.
    case AST_OP_ANDALSO: case AST_OP_ORELSE: return foldBool(op, l != 0, r != 0, l);
    case AST_OP_INTDIV: case AST_OP_MOD: return foldIntDivide(op, l, r, isSigned, leftSize);
    default: return l;
  }
}

}  // namespace

// Folds two constants into the left node and returns it; the right node is only read and stays the
// caller's to free. The left type selects float or integer arithmetic and the signedness, so both
// operands must already have their common type, except for a shift count.
AstNode* astFoldBop(int64_t op, Dtype dtype, Symbol* subtype, AstNode* left, AstNode* right) {
  if (typeClass(left->dtype) == DATACLASS_FLOAT) {
    foldFloat(op, left->w1.f, astConstGetFloat(right), left);
    return left;
  }
  if (dtypeBasePtr(left->dtype) == DT_BOOLEAN || dtypeBasePtr(right->dtype) == DT_BOOLEAN)
    left->w1.i = foldBool(op, left->w1.i != 0, right->w1.i != 0, left->w1.i);
  else
    left->w1.i = foldInt(op, left->w1.i, right->w1.i, isSignedType(left->dtype),
                         symCalcLen(left->dtype, left->subtype));
  // The 64-bit result is brought into the result type here. In a 4-byte signed type 2147483647 + 1
  // is first 2147483648 and then wraps to -2147483648.
  return astConvConstQuiet(dtype, subtype, left);
}

// Builds a binary operator in a fixed order: overloads, strings and UDTs, pointers, promotion,
// common type, folding, then rewrites. Later steps rely on earlier ones, such as folding on equal
// operand types. The result may be a call, a constant, one of the operands or a conditional
// instead of a BOP node; null means the operands were refused.
AstNode* astNewBop(int64_t op, AstNode* l, AstNode* r, AstWord ex, int64_t options) {
  if (!l || !r) return nullptr;
  // An array named without an index has no value to operate on.
  if (l->cls == AST_NODECLASS_NIDXARRAY || r->cls == AST_NODECLASS_NIDXARRAY) return nullptr;

  {
    // Overloads are looked up before any operand is converted, so they see the types as written. A
    // null result with err set is a failed lookup; without err, the built-in rules apply.
    int err = 0;
    if (Symbol* overload = symFindBinaryOpOverload(static_cast<int>(op), l, r, &err))
      return astBuildCall(overload, l, r);
    if (err) return nullptr;
  }
  if (op == AST_OP_IS) return rtlCallIsTypeOf(l, r);
  // Once both sides are strings, concatenation is an ordinary ADD and takes the string path below.
  if (op == AST_OP_CONCAT) {
    astConcatOperandsToStr(&l, &r);
    if (!l || !r) return nullptr;
    op = AST_OP_ADD;
  }

  if (dtypeBasePtr(l->dtype) == DT_STRUCT || dtypeBasePtr(r->dtype) == DT_STRUCT) {
    // Without an overload, a UDT operand needs a conversion before the operator can apply, and
    // this option forbids that. When both sides are UDTs the left helper is used.
    if (options & AST_OPOPT_NOUDTCONV) return nullptr;
    return dtypeBasePtr(l->dtype) == DT_STRUCT ? astBopUdtLeft(op, l, r, ex, options)
                                               : astBopUdtRight(op, l, r, ex, options);
  }

  // Pointer arithmetic is asked for by option. Without it the operand is merely checked, and the
  // operator continues with no scaling by element size in this function. A right-hand pointer is
  // passed first, with -1 to mark the swap.
  if (dtypeIsPtr(l->dtype)) {
    if (options & AST_OPOPT_LPTRARITH) return astNewPtrArith(op, l, r, 0);
    if (!astCheckPtrOperand(op, r->dtype, typeClass(r->dtype))) return nullptr;
  } else if (dtypeIsPtr(r->dtype)) {
    if (options & AST_OPOPT_RPTRARITH) return astNewPtrArith(op, r, l, -1);
    if (!astCheckPtrOperand(op, l->dtype, typeClass(l->dtype))) return nullptr;
  }

  // Enums turn into INTEGER only now, after the overload lookup has seen the enum type.
  if (dtypeBasePtr(l->dtype) == DT_ENUM) l = convOperand(l, DT_INTEGER);
  if (dtypeBasePtr(r->dtype) == DT_ENUM) r = convOperand(r, DT_INTEGER);
  if (!l || !r) return nullptr;

  int stringFlag = 0;
  {
    Dtype lb0 = dtypeBasePtr(l->dtype);
    Dtype rb0 = dtypeBasePtr(r->dtype);
    bool strings = lb0 == DT_WSTRING || rb0 == DT_WSTRING || lb0 == DT_ZSTRING || rb0 == DT_ZSTRING ||
                   typeClass(l->dtype) == DATACLASS_STRING || typeClass(r->dtype) == DATACLASS_STRING;
    if (strings) {
      AstNode* result = nullptr;
      // The helper either completes the operator and supplies its result, or leaves operands that
      // the numeric rules below can handle.
      if (astBopStrOperands(op, &l, &r, &result, &stringFlag)) return result;
    }
  }
  // Read again, because the enum and string steps may have replaced either operand.
  Dtype lb = dtypeBasePtr(l->dtype);
  Dtype rb = dtypeBasePtr(r->dtype);

  bool sameBool = false;
  // A BOOLEAN operand allows logical operators and equality; arithmetic, shifts and ordering are
  // refused. Two BOOLEANs skip promotion, so their result can remain BOOLEAN.
  if (lb == DT_BOOLEAN || rb == DT_BOOLEAN) {
    switch (op) {
      case AST_OP_AND: case AST_OP_OR: case AST_OP_ANDALSO: case AST_OP_ORELSE: case AST_OP_XOR:
      case AST_OP_EQV: case AST_OP_IMP: case AST_OP_EQ: case AST_OP_NE:
        break;
      default:
        return nullptr;
    }
    sameBool = lb == rb;
    if (astCheckMixedBool(l, r)) diagWarning(WARN_BOOLEAN_LOGIC_MIX);
  }

  // Kept for the signedness warning, which needs the types from before promotion and conversion.
  Dtype lIncoming = l->dtype;
  Dtype rIncoming = r->dtype;
  if (cfgGetOption(CFG_OPT_LANG) != CFG_LANG_QB && !sameBool && !stringFlag) {
    l = promoteOperand(l);
    r = promoteOperand(r);
    if (!l || !r) return nullptr;
  }

  switch (op) {
    case AST_OP_DIV:
    case AST_OP_POW:
    case AST_OP_ATAN2:
      // These operators work in floating point even on integers, so 7 / 2 gives 3.5. An operand
      // that is already SINGLE is not widened at this step.
      if (typeClass(l->dtype) != DATACLASS_FLOAT) l = convOperand(l, DT_DOUBLE);
      if (r && typeClass(r->dtype) != DATACLASS_FLOAT) r = convOperand(r, DT_DOUBLE);
      break;
    case AST_OP_INTDIV: case AST_OP_MOD: case AST_OP_AND: case AST_OP_OR: case AST_OP_XOR:
    case AST_OP_EQV: case AST_OP_IMP: case AST_OP_SHL: case AST_OP_SHR: {
      // Both types are read before either side is converted, so each float operand is matched to
      // the other's original type.
      Dtype lt = l->dtype;
      Dtype rt = r->dtype;
      if (typeClass(lt) == DATACLASS_FLOAT) l = convOperand(l, intTypeForFloatOperand(rt));
      if (r && typeClass(rt) == DATACLASS_FLOAT) r = convOperand(r, intTypeForFloatOperand(lt));
      break;
    }
    default:
      break;
  }
  if (!l || !r) return nullptr;

  Dtype dtype;
  Symbol* subtype;
  if (l->dtype == r->dtype && l->subtype == r->subtype) {
    dtype = l->dtype;
    subtype = l->subtype;
  } else if ((op == AST_OP_ADD || op == AST_OP_SUB) && (dtypeIsPtr(l->dtype) || dtypeIsPtr(r->dtype))) {
    // Adding a number to a pointer keeps the pointer's type rather than the wider of the two.
    AstNode* p = dtypeIsPtr(l->dtype) ? l : r;
    dtype = p->dtype;
    subtype = p->subtype;
  } else {
    symMaxType(l->dtype, l->subtype, r->dtype, r->subtype, &dtype, &subtype);
  }
  if (l->dtype != dtype || l->subtype != subtype) {
    l = astNewConv(dtype, subtype, l, 0, nullptr);
    if (!l) return nullptr;
  }
  // A shift count need not share the type of the value it shifts; it gets its own conversion to an
  // integer register type below.
  if (op != AST_OP_SHL && op != AST_OP_SHR && (r->dtype != dtype || r->subtype != subtype)) {
    r = astNewConv(dtype, subtype, r, 0, nullptr);
    if (!r) return nullptr;
  }

  // These operators give different results for signed and unsigned operands: as 64-bit unsigned,
  // -1 < 1 compares 18446744073709551615 with 1 and is false. ADD or MUL yield the same bits
  // either way and need no warning. A shift count is not checked.
  if (op == AST_OP_INTDIV || op == AST_OP_MOD || op == AST_OP_SHR || isComparison(op)) {
    if (!signednessWarning(lIncoming, l) && op != AST_OP_SHR) signednessWarning(rIncoming, r);
  }

  if (op == AST_OP_ANDALSO || op == AST_OP_ORELSE || isComparison(op)) {
    // Only the result type changes here; the operands keep their common type, from which folding
    // takes the signedness.
    if (dtypeBasePtr(dtype) != DT_BOOLEAN) {
      dtype = DT_INTEGER;
      subtype = nullptr;
    }
  } else if (op == AST_OP_SHL || op == AST_OP_SHR) {
    int64_t bits = 8 * symCalcLen(l->dtype, l->subtype);
    // The unsigned comparison also catches negative counts. For a 32-bit value a count of 33 is
    // masked with 31 and becomes 1, and -1 becomes 31.
    if (isConst(r) && static_cast<uint64_t>(r->w1.i) >= static_cast<uint64_t>(bits)) {
      diagWarning(WARN_SHIFT_TOO_LARGE);
      r = astNewBop(AST_OP_AND, r, astNewConstInt(bits - 1, DT_INTEGER, nullptr), nullptr,
                    AST_OPOPT_ALLOCRES);
      if (!r) return nullptr;
    }
    Dtype rbase = dtypeBasePtr(r->dtype);
    if (rbase != DT_INTEGER && rbase != DT_UINTEGER) {
      r = convOperand(r, DT_INTEGER);
      if (!r) return nullptr;
    }
  }

  // Folding comes before the rewrites below, so from here on at most one operand is a constant.
  if (isConst(l) && isConst(r)) {
    AstNode* n = astFoldBop(op, dtype, subtype, l, r);
    astFreeNode(r);
    if (!n) return nullptr;
    n->dtype = dtype;
    n->subtype = subtype;
    return n;
  }

  // Moves a constant to the right where the operator allows it, so the rules below need to look at
  // one side only. Ordering operators are mirrored, not inverted: 3 < x becomes x > 3. 10 - x
  // becomes -x + 10.
  if (isConst(l)) {
    switch (op) {
      case AST_OP_ADD: case AST_OP_MUL: case AST_OP_AND: case AST_OP_OR: case AST_OP_XOR:
      case AST_OP_EQV: case AST_OP_EQ: case AST_OP_NE:
        std::swap(l, r);
        break;
      case AST_OP_GE: op = AST_OP_LE; std::swap(l, r); break;
      case AST_OP_GT: op = AST_OP_LT; std::swap(l, r); break;
      case AST_OP_LE: op = AST_OP_GE; std::swap(l, r); break;
      case AST_OP_LT: op = AST_OP_GT; std::swap(l, r); break;
      case AST_OP_SUB:
        r = negateQuietly(r);
        if (!r) {
          astDeleteTree(l);
          return nullptr;
        }
        op = AST_OP_ADD;
        std::swap(l, r);
        break;
      default:
        break;
    }
  }

  if (isConst(r)) {
    bool ints = typeClass(l->dtype) == DATACLASS_INTEGER && typeClass(r->dtype) == DATACLASS_INTEGER;
    switch (op) {
      case AST_OP_NE:
        // A comparison already yields -1 or 0, so testing it against zero with <> adds nothing and
        // the comparison itself is returned.
        if (ints && astIsConstZero(r) && astIsRelationalBop(l)) {
          astFreeNode(r);
          return l;
        }
        break;
      case AST_OP_EQ:
        if (ints && astIsConstZero(r) && astIsInvertibleRelBop(l)) {
          astFreeNode(r);
          // Comparing a relation with zero inverts it in place: (a < b) = 0 becomes a >= b,
          // without a second operator.
          l->w1.i = astInvertRelOp(l->w1.i);
          return l;
        }
        break;
      case AST_OP_SUB:
        // A pointer offset has no negative form of its own type.
        if (dtypeIsPtr(r->dtype)) break;
        // x - 5 becomes x + -5, which leaves subtraction of a constant as an addition.
        r = negateQuietly(r);
        if (!r) {
          astDeleteTree(l);
          return nullptr;
        }
        op = AST_OP_ADD;
        break;
      case AST_OP_INTDIV:
      case AST_OP_MOD:
        if (astIsConstZero(r)) diagError(ERR_DIVISION_BY_ZERO);
        break;
      case AST_OP_POW:
        // Squaring a stored value is a multiplication by itself, which avoids the runtime's power
        // call.
        if (astConstGetFloat(r) == 2.0) {
          // The operand may have been wrapped in a conversion to DOUBLE above; it is taken off to
          // see whether a storage access lies beneath.
          if (l->cls == AST_NODECLASS_CONV && l->left && isStorageAccess(l->left)) {
            AstNode* inner = l->left;
            l->left = nullptr;
            astFreeNode(l);
            l = inner;
          }
          // The operand is cloned and thus evaluated twice, so one that contains a call is
          // excluded: the call would run twice.
          if (isStorageAccess(l) && !astTreeHasCall(l)) {
            if (typeClass(l->dtype) != DATACLASS_FLOAT) l = convOperand(l, DT_DOUBLE);
            if (!l) {
              astFreeNode(r);
              return nullptr;
            }
            astFreeNode(r);
            r = astCloneTree(l);
            op = AST_OP_MUL;
            // The result type follows the unwrapped operand, which can be SINGLE where the common
            // type was DOUBLE.
            dtype = l->dtype;
            subtype = l->subtype;
          }
        }
        break;
      default:
        break;
    }
  }

  // The right operand of ANDALSO and ORELSE is evaluated only when the left
  // one leaves the result open.
  if (op == AST_OP_ANDALSO || op == AST_OP_ORELSE) {
    // A zero of the operand's own kind keeps a BOOLEAN test purely BOOLEAN, so the nested
    // astNewBop does not see a mix with INTEGER.
    auto zeroFor = [&](AstNode* side) {
      if (typeClass(side->dtype) == DATACLASS_FLOAT) return astNewConstFloat(0.0, DT_SINGLE);
      return astNewConstInt(0, dtypeBasePtr(side->dtype) == DT_BOOLEAN ? Dtype{DT_BOOLEAN} : Dtype{DT_INTEGER},
                            nullptr);
    };
    // The left test is true when the right side must still be evaluated. For x ORELSE y with x =
    // 5, the test x = 0 is false, so the fixed value -1 is taken and y is not evaluated; for
    // ANDALSO the test is x <> 0 and the fixed value 0.
    AstNode* lt = astNewBop(op == AST_OP_ANDALSO ? AST_OP_NE : AST_OP_EQ, l, zeroFor(l), nullptr, AST_OPOPT_ALLOCRES);
    AstNode* rt = astNewBop(AST_OP_NE, r, zeroFor(r), nullptr, AST_OPOPT_ALLOCRES);
    if (!lt || !rt) return nullptr;
    if (dtypeBasePtr(dtype) == DT_BOOLEAN) {
      lt = astNewConv(DT_BOOLEAN, nullptr, lt, 0, nullptr);
      rt = astNewConv(DT_BOOLEAN, nullptr, rt, 0, nullptr);
    }
    AstNode* fixed = astNewConstInt(op == AST_OP_ANDALSO ? 0 : -1, dtype, subtype);
    return astNewIif(lt, rt, ex.i, fixed, 0);
  }

  // No back end sees ^ as an operator: every power is the runtime's.
  if (op == AST_OP_POW) return rtlCallPow(l, r);
  // As with the unary intrinsics, a high-level back end may leave ATAN2 to the C library.
  if (op == AST_OP_ATAN2) {
    const BackendTable& be = irActive();
    // A back end without irSupportsOp is taken to support the operator.
    if ((be.capFlags & IRCAP_HIGHLEVEL) && be.irSupportsOp && !be.irSupportsOp(int32_t(op), dtype))
      return rtlCallAtan2(op, l, r);
  }

  AstNode* n = astNewNode(AST_NODECLASS_BOP, dtype, subtype);
  n->left = l;
  n->right = r;
  // astLoadBop reads these words back: the operator from w1, the option bits from w2 and an
  // optional symbol from w3.
  n->w1.i = op;
  n->w2.i = options;
  n->w3 = ex;
  if (op == AST_OP_ANDALSO || op == AST_OP_ORELSE) n->w3.ptr = nullptr;
  // The C and LLVM back ends write every result into a fresh temporary.
  if (cfgGetOption(CFG_OPT_BACKEND) == CFG_BACKEND_GCC || cfgGetOption(CFG_OPT_BACKEND) == CFG_BACKEND_LLVM)
    n->w2.i |= AST_OPOPT_ALLOCRES;
  return n;
}

// Loads the left operand before the right and emits the operator. The operand nodes are freed even
// when nothing is emitted, and the links are cleared so that the node no longer refers to them.
IrVreg* astLoadBop(AstNode* node) {
  AstNode* l = node->left;
  AstNode* r = node->right;
  if (!l || !r) return nullptr;
  // Adjusts conversion operands to the node's type; this has to happen before astLoad turns them
  // into registers.
  astConvUpdateFD2FS(l, node->dtype, 1);
  astConvUpdateFD2FS(r, node->dtype, 1);
  IrVreg* vl = astLoad(l);
  IrVreg* vr = astLoad(r);
  IrVreg* result = nullptr;
  if (ast.emit) {
    BackendTable& ir = irActive();
    auto op = static_cast<int32_t>(node->w1.i);
    // With a symbol attached, the operator is emitted against that symbol and has no result
    // register, so the function returns null.
    if (node->w3.sym) {
      ir.irEmitBop(op, vl, vr, nullptr, node->w3.sym);
    } else if (node->w2.i & AST_OPOPT_ALLOCRES) {
      result = ir.irAllocVreg(node->dtype & DT_BASEPTR_MASK, node->subtype);
      result->vectorWidth = node->vectorWidth;
      ir.irEmitBop(op, vl, vr, result, nullptr);
    } else {
      // Without a register of its own, the result replaces the left operand's value in vl.
      vl->vectorWidth = node->vectorWidth;
      ir.irEmitBop(op, vl, vr, nullptr, nullptr);
      result = vl;
    }
  }
  astFreeNode(l);
  astFreeNode(r);
  node->left = node->right = nullptr;
  return result;
}
