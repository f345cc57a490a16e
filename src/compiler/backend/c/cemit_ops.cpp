// C back end statement operations: arithmetic, comparisons, conversions and
// stores shaped to the language's semantics (true is -1, float-to-integer
// conversions round, shift counts are masked), calls with their queued
// arguments, labels and jumps, block memory, variadic lists, declaration
// points, line numbers, comments and inline assembly. A REG result is not
// written; its expression is substituted where the register is read.
#include <array>
#include <bit>

#include "ast/ast.h"
#include "backend/c/cemit.h"
#include "base/cfg.h"

namespace {

// Pointer operands are cast to this type so that C's scaled pointer arithmetic counts single
// bytes.
constexpr Dtype uint8Ptr = Dtype(DT_UBYTE) + DT_PTR_STEP;

bool isBoolean(const IrVreg* v) { return v->dtype == DT_BOOLEAN; }

CExprNode* intConst(int64_t value) { return cEmitExprNewIntConst(value, DT_INTEGER); }

void line(std::string_view text) { cEmitLine(text, false); }

const char* labelName(Symbol* label) { return cEmitBackendName(label); }

// A constant under at most one cast, or null.
CExprNode* constantOf(CExprNode* e) {
  // The node returned still belongs to the tree of e, so a caller must read its value before
  // freeing that tree.
  if (e->cls == CEXPR_CONST)
    return e;
  if (e->cls == CEXPR_CAST && e->left->cls == CEXPR_CONST)
    return e->left;
  return nullptr;
}

// Logical AND/OR of two values with the language's truth values.
CExprNode* logicalBop(int32_t op, CExprNode* l, CExprNode* r, bool boolDst) {
  // Both operands are tested against 0 inside the text because && and || alone fix the order and
  // skip the right side. C then yields 1 or 0.
  std::string text = "((" + cEmitExprText(l, true) + " != 0) " + (op == AST_OP_ANDALSO ? "&&" : "||") + " (" +
                     cEmitExprText(r, true) + " != 0))";
  CExprNode* e = cEmitExprNewText(DT_LONG, nullptr, text);
  // A boolean destination keeps 1 or 0. Any other gets the negation, so true becomes -1.
  return boolDst ? e : cEmitExprNewUop(AST_OP_NEG, e);
}

}  // namespace

// Three shapes share this entry. With a label it is a conditional jump and result is not used;
// with a result it is a op b stored there; with neither, a is operand and destination at once.
void cEmitBop(int32_t op, IrVreg* a, IrVreg* b, IrVreg* result, Symbol* label) {
  CExprNode* l = cEmitExprFromVreg(a, false);
  CExprNode* r = cEmitExprFromVreg(b, false);
  if (label != nullptr) {
    CEmitScratch text;
    text.text += "if( ";
    // The comparison goes into the if as C gives it. Only zero or non-zero matters here, so the
    // negation to -1 done further down is not needed.
    cEmitExprAppend(text.text, cEmitExprNewBop(op, l, r), false);
    text.text += " ) goto ";
    text.text += labelName(label);
    text.text += ';';
    line(text.text);
    return;
  }
  IrVreg* dst = result != nullptr ? result : a;
  bool boolDst = isBoolean(dst);
  CExprNode* tree;
  switch (op) {
    case AST_OP_EQ:
    case AST_OP_GT:
    case AST_OP_LT:
    case AST_OP_NE:
    case AST_OP_GE:
    case AST_OP_LE:
      tree = cEmitExprNewBop(op, l, r);
      // C's comparison gives 1 for true while the language wants -1 in an integer, hence the
      // negation. A boolean destination stores the 1 itself.
      if (!boolDst)
        tree = cEmitExprNewUop(AST_OP_NEG, tree);
      break;
    case AST_OP_ADD:
    case AST_OP_SUB:
      // With the cast, p + 4 moves four bytes whatever p points to. Without it C would move four
      // elements. Subtracting two pointers likewise gives a distance in bytes, as both sides are
      // cast.
      if (dtypeIsPtr(a->dtype))
        l = cEmitExprNewCast(uint8Ptr, nullptr, l);
      // A byte offset typed as a pointer is added as an integer: C has no
      // pointer + pointer.
      if (dtypeIsPtr(b->dtype))
        r = cEmitExprNewCast(op == AST_OP_ADD && dtypeIsPtr(a->dtype) ? Dtype(DT_INTEGER) : uint8Ptr, nullptr, r);
      tree = cEmitExprNewBop(op, l, r);
      break;
    case AST_OP_DIV:
      // C divides two integers as integers, so 7 / 2 would give 3. With both sides as double it
      // gives 3.5.
      tree = cEmitExprNewBop(op, cEmitExprNewCast(DT_DOUBLE, nullptr, l), cEmitExprNewCast(DT_DOUBLE, nullptr, r));
      break;
    case AST_OP_SHL:
    case AST_OP_SHR: {
      // A shift by the operand's width or more is undefined in C, so the count is masked. For a
      // 4-byte left operand the mask is 8 * 4 - 1 = 31, and a shift by 33 shifts by 1.
      int64_t mask = 8 * symTypeInfo(l->dtype).size - 1;
      tree = cEmitExprNewBop(op, l, cEmitExprNewBop(AST_OP_AND, r, intConst(mask)));
      break;
    }
    // Equivalence is the inverse of XOR. On a boolean the inverse must be XOR 1, because ~1 is -2
    // and would still count as true.
    case AST_OP_EQV: {
      CExprNode* x = cEmitExprNewBop(AST_OP_XOR, l, r);
      tree = boolDst ? cEmitExprNewBop(AST_OP_XOR, x, intConst(1)) : cEmitExprNewUop(AST_OP_NOT, x);
      break;
    }
    // Implication is built as (not l) or r. For booleans l = 1 and r = 0 give 0 | 0 = 0, the one
    // false case.
    case AST_OP_IMP: {
      CExprNode* notL = boolDst ? cEmitExprNewBop(AST_OP_XOR, l, intConst(1)) : cEmitExprNewUop(AST_OP_NOT, l);
      tree = cEmitExprNewBop(AST_OP_OR, notL, r);
      break;
    }
    case AST_OP_ANDALSO:
    case AST_OP_ORELSE:
      tree = logicalBop(op, l, r, boolDst);
      break;
    default:
      tree = cEmitExprNewBop(op, l, r);
      break;
  }
  cEmitAssignVreg(dst, tree, false);
}

void cEmitUop(int32_t op, IrVreg* a, IrVreg* result) {
  IrVreg* dst = result != nullptr ? result : a;
  CExprNode* e = cEmitExprFromVreg(a, false);
  CExprNode* tree;
  // A boolean holds 0 or 1, and ~1 would be -2, which is still true, so NOT is written as a
  // comparison with 0. The destination's type decides this, not the operand's.
  if (op == AST_OP_NOT && isBoolean(dst))
    tree = cEmitExprNewBop(AST_OP_EQ, e, intConst(0));
  else if (op == AST_OP_CONVFD2FS)
    tree = cEmitExprNewCast(DT_SINGLE, nullptr, e);  // rounded to single, widened back by the store
  else if (op == AST_OP_PLUS)
    tree = e;
  else
    tree = cEmitExprNewUop(op, e);
  cEmitAssignVreg(dst, tree, false);
}

// True on 32-bit x86 unless the FPU option is 1, the setting under which the clobber list below
// names the SSE registers.
bool cEmitX87Floats() { return cfgGetCpuFamily() == CFG_FAMILY_X86 && cfgGetOption(CFG_OPT_FPU) != 1; }

// At most one of the branches applies, tried in the order boolean source, boolean destination,
// float to integer, and x87 widening. The source type is read from the expression tree e rather
// than from src.
void cEmitConvert(IrVreg* dst, IrVreg* src) {
  CExprNode* e = cEmitExprFromVreg(src, false);
  bool fromBool = e->dtype == DT_BOOLEAN && !isBoolean(dst);
  bool toBool = isBoolean(dst) && e->dtype != DT_BOOLEAN;
  if (fromBool) {
    if (CExprNode* c = constantOf(e)) {
      // A constant true is folded to -1 at once. c lies inside e, so its value is taken out before
      // the tree is freed.
      int64_t value = c->value != 0 ? -1 : 0;
      cEmitExprFreeTree(e);
      e = cEmitExprNewIntConst(value, DT_LONG);
    } else {
      // Negating the stored 1 or 0 gives -1 or 0.
      e = cEmitExprNewUop(AST_OP_NEG, e);
    }
  } else if (toBool) {
    if (CExprNode* c = constantOf(e)) {
      // A float constant keeps its bit pattern in the integer value, so it is compared as a
      // double. That makes -0.0 false although its bits are not zero, and NaN true because it
      // equals nothing.
      bool nonZero = symTypeInfo(c->dtype).dclass == DATACLASS_FLOAT ? !(std::bit_cast<double>(c->value) == 0.0)
                                                                     : c->value != 0;
      cEmitExprFreeTree(e);
      e = cEmitExprNewIntConst(nonZero ? 1 : 0, DT_LONG);
    } else {
      e = cEmitExprNewBop(AST_OP_NE, e, intConst(0));
    }
  } else if (symTypeInfo(e->dtype).dclass == DATACLASS_FLOAT && symTypeInfo(dst->dtype).dclass == DATACLASS_INTEGER) {
    // The tests rely on the numeric order of the value kinds: those up to VK_S32 use the 32-bit
    // routine, those up to VK_S64 the signed 64-bit one, and the rest the unsigned 64-bit one.
    int32_t kind = symTypeInfo(dst->dtype).valueKind;
    bool single = e->dtype == DT_SINGLE;
    const char* name;
    Dtype type;
    uint32_t bit;
    if (kind <= VK_S32) {
      name = single ? "zq_F2I" : "zq_D2I";
      type = DT_LONG;
      bit = single ? CEMIT_HELPER_F2I : CEMIT_HELPER_D2I;
    } else if (kind <= VK_S64) {
      name = single ? "zq_F2L" : "zq_D2L";
      type = DT_LONGINT;
      bit = single ? CEMIT_HELPER_F2L : CEMIT_HELPER_D2L;
    } else {
      name = single ? "zq_F2UL" : "zq_D2UL";
      type = DT_ULONGINT;
      bit = single ? CEMIT_HELPER_F2UL : CEMIT_HELPER_D2UL;
    }
    e = cEmitExprNewText(type, nullptr, std::string(name) + "( " + cEmitExprText(e, false) + " )");
    // The bit makes cEmitFileEnd write the routine into the header section, which goes out ahead
    // of the body. Without it the call would have no definition.
    cEmitCtx.helperMask |= bit;
  } else if (e->dtype == DT_SINGLE && dst->dtype == DT_DOUBLE && (e->cls == CEXPR_BOP || e->cls == CEXPR_UOP) &&
             cEmitX87Floats()) {
    // The x87 holds a SINGLE result at extended precision, and C widens
    // that value as it is: round it to single first, as SSE has it.
    CExprNode* rounded = cEmitExprNewNode(CEXPR_CAST, DT_SINGLE, nullptr);
    // By its types this cast is redundant, since e is already a SINGLE, but in the C text it is
    // the step that rounds. The node is therefore filled in by hand.
    rounded->left = e;
    e = rounded;
  }
  cEmitAssignVreg(dst, e, false);
}

void cEmitStore(IrVreg* dst, IrVreg* src) { cEmitAssignVreg(dst, cEmitExprFromVreg(src, false), false); }

// The C compiler that reads the output assigns machine registers, so there is nothing to spill or
// load here.
void cEmitSpillRegs() {}

void cEmitLoad(IrVreg*) {}

void cEmitLoadRes(IrVreg* value, IrVreg* result) {
  // The value passes through result first, so that the return statement reads it with the type of
  // result and not with its own.
  cEmitStore(result, value);
  line("return " + cEmitExprText(cEmitExprFromVreg(result, false), false) + ";");
}

void cEmitAddr(int32_t op, IrVreg* a, IrVreg* result) {
  CExprNode* tree;
  if (op == AST_OP_ADDROF) {
    // C's & operator cannot be applied to a label, so a label's address is its symbol cast to the
    // result's type.
    if (a->kind == IR_VREGTYPE_VAR && a->sym != nullptr && a->sym->symClass == SYM_LABEL)
      tree = cEmitExprNewCast(result->dtype, result->subtype, cEmitExprNewSymbol(a->sym));
    else
      tree = cEmitExprNewUop(AST_OP_ADDROF, cEmitExprFromVreg(a, true));
  } else {
    // For any other operation the value of a already is the wanted address.
    tree = cEmitExprFromVreg(a, false);
  }
  cEmitAssignVreg(result, tree, false);
}

// ---- calls ------------------------------------------------------------------

namespace {

// The tree of a queued argument, as its parameter takes it.
CExprNode* argTree(const PendingArg* arg) {
  CExprNode* e = cEmitExprFromVreg(arg->vreg, false);
  Symbol* param = arg->param;
  // A declared parameter gets a cast to the type it is really passed as, which depends on its mode
  // and descriptor type. Variadic arguments and those without a parameter keep their own type.
  if (param != nullptr && param->param.paramMode != PARAM_VARARG) {
    Dtype dtype;
    Symbol* subtype;
    symParamGetRealType(param->dtype, param->subtype, param->param.paramMode, param->param.descType, &dtype,
                        &subtype);
    e = cEmitExprNewCast(dtype, subtype, e);
  }
  return e;
}

void callResult(std::string& text, IrVreg* result) {
  if (result != nullptr && result->kind == IR_VREGTYPE_REG) {
    cEmitDeclareRegText(result, text);
  } else if (result != nullptr) {
    cEmitAssignVreg(result, cEmitExprNewText(result->dtype, result->subtype, text), true);
  } else {
    // Without a result the call stands as a statement of its own. The two branches above hand the
    // text on without a semicolon.
    text += ';';
    cEmitLine(text, false);
  }
}

// The queue is read from its tail, so arguments queued as c, b, a come out as f( a, b, c ).
// Reading stops at the first entry of another level, which leaves the arguments of an enclosing
// call in place.
void callArgs(std::string_view callee, IrVreg* result, int64_t level) {
  CEmitScratch line;
  std::string& text = line.text;
  text += callee;
  text += "( ";
  PendingArg* arg = irPendingTail();
  while (arg != nullptr && arg->level == level) {
    // The neighbour is fetched before arg leaves the queue, since afterwards arg can no longer
    // lead to it.
    PendingArg* before = irPendingPrev(arg);
    cEmitExprAppend(text, argTree(arg), false);
    irPendingRemove(arg);
    if (before != nullptr && before->level == level)
      text += ", ";
    arg = before;
  }
  text += " )";
  callResult(text, result);
}

// Runtime reads of a string's bytes or length, which a variable's
// descriptor answers in place while its text covers the position.
constexpr std::array<std::string_view, 3> varReads = {"zq_StrCharCode", "zq_ASC", "zq_StrLen"};

bool isVarRead(std::string_view name) {
  for (std::string_view routine : varReads)
    if (routine == name)
      return true;
  return false;
}

CExprNode* withoutCasts(CExprNode* e) {
  while (e->cls == CEXPR_CAST)
    e = e->left;
  return e;
}

// The variable whose own storage holds the descriptor at address e: the
// variable, a field of it, an element of a fixed array; null for one
// reached through a pointer or a parameter, which may be one of the
// runtime's temporaries that only its routine releases. *whole: e is the
// address of a STRING variable itself.
Symbol* storageOf(CExprNode* e, bool* whole) {
  e = withoutCasts(e);
  *whole = true;
  // Offsets are peeled from the left operand, so &v + 8 still leads to v, but the address is no
  // longer that of the whole variable.
  while (e->cls == CEXPR_BOP && e->op == AST_OP_ADD) {
    e = withoutCasts(e->left);
    *whole = false;
  }
  bool addressed = e->cls == CEXPR_UOP && e->op == AST_OP_ADDROF;
  if (addressed)
    e = e->left;
  if (e->cls != CEXPR_VAR || e->sym == nullptr)
    return nullptr;
  Symbol* sym = e->sym;
  if (sym->symClass != SYM_VAR || (sym->attrib & (SYM_ATTRIB_PARAMVAR_BYDESC | SYM_ATTRIB_PARAMVAR_BYVAL |
                                                  SYM_ATTRIB_PARAMVAR_BYREF | SYM_ATTRIB_REF | SYM_ATTRIB_IMPORT)))
    return nullptr;
  bool array = cEmitSymIsCArray(sym);
  // An address written with & must name something other than a C array, while a bare name counts
  // only for a C array with dimensions, whose name is its address in C. A bare name of any other
  // variable is a pointer value, and the descriptor then lies elsewhere.
  if (addressed ? array : !array || sym->var.dimCount == 0)
    return nullptr;
  *whole = *whole && addressed && (sym->dtype & ~Dtype(DT_CONST_MASK)) == DT_STRING;
  return sym;
}

// A byte or length read of a string variable as an expression that reads
// the descriptor's fields, falling back on the routine: at gcc -O0 a
// helper function's arguments would go through memory, and a variable read
// as a whole names its fields without a pointer.
bool varReadCall(std::string_view name, IrVreg* result, int64_t level) {
  // Exactly two arguments must be queued at this level. This is checked before anything is
  // removed, so that after a false return callArgs still finds the queue whole.
  PendingArg* first = irPendingTail();
  PendingArg* second = first != nullptr && first->level == level ? irPendingPrev(first) : nullptr;
  if (second == nullptr || second->level != level)
    return false;
  PendingArg* third = irPendingPrev(second);
  if (third != nullptr && third->level == level)
    return false;
  bool length = name == "zq_StrLen";
  // A length is read from the descriptor only when the second argument is the constant -1. Any
  // other value goes to the routine.
  bool sized = !length || (second->vreg->kind == IR_VREGTYPE_IMM && second->vreg->value == -1);
  CExprNode* desc = argTree(first);
  CExprNode* pos = argTree(second);
  irPendingRemove(first);
  irPendingRemove(second);
  bool whole = false;
  Symbol* var = sized ? storageOf(desc, &whole) : nullptr;
  CEmitScratch line;
  std::string& text = line.text;
  std::string routine(name);
  if (var == nullptr) {
    // Both arguments have left the queue by now, so the plain call must be written here. Returning
    // false would make callArgs write it without them.
    text = routine + "( " + cEmitExprText(desc, false) + ", " + cEmitExprText(pos, false) + " )";
    callResult(text, result);
    return true;
  }
  // Neither name has its address taken, so unoptimised C may keep it in a register.
  std::string word = cEmitCtx.registerLocals ? "register " : "";
  std::string fields, address;
  // A whole variable is named directly, as v.len and v.data, and its address appears only in the
  // fallback call.
  if (whole) {
    fields = cEmitExprText(cEmitExprNewSymbol(var), false) + ".";
    address = cEmitExprText(desc, false);
  } else {
    // The address is used several times below, so a temporary in a GNU statement expression holds
    // it and it is evaluated once.
    address = symNewTempName(0);
    fields = address + "->";
    text = "({ " + word + "ZQSTRING* " + address + " = " +
           cEmitExprText(cEmitExprNewCast(dtypeAddrOf(DT_STRING), nullptr, desc), false) + "; ";
  }
  if (length) {
    // For a whole variable v this gives (v.len >= 0 && v.data ? v.len : zq_StrLen( &v, -1 )). A
    // negative length or null data thus leaves the answer to the routine.
    text += (whole ? "(" : "") + fields + "len >= 0 && " + fields + "data ? " + fields + "len : " + routine + "( " +
            address + ", " + cEmitExprText(pos, false) + " )" + (whole ? ")" : "; })");
  } else {
    // The position is also used more than once, so it gets its own temporary and its side effects
    // happen once.
    std::string at = symNewTempName(0);
    if (whole)
      text = "({ ";
    text += word;
    cEmitAppendTypeName(text, pos->dtype, pos->subtype);
    // Positions count from 1. With len 3, position 1 reads data[0] and position 3 reads data[2],
    // while 0 and 4 call the routine. The uint8 cast keeps bytes from 128 up positive where char
    // is signed.
    text += " " + at + " = " + cEmitExprText(pos, false) + "; " + at + " >= 1 && " + at + " <= " + fields +
            "len && " + fields + "data ? (uint8)" + fields + "data[" + at + " - 1] : " + routine + "( " + address +
            ", " + at + " ); })";
  }
  callResult(text, result);
  return true;
}

}  // namespace

void cEmitCall(Symbol* proc, int64_t, IrVreg* result, int64_t level) {
  std::string_view name = cEmitBackendName(proc);
  // The suffix test also catches names with a prefix, such as _setjmp. The flag belongs to the
  // current procedure: cEmitProcBegin clears it, and procSuspend and procResume carry it over.
  if (name.ends_with("setjmp"))
    cEmitCtx.returnsTwice = true;
  // The in-place read needs a result to fill. When varReadCall declines, it has written nothing
  // and the ordinary call follows.
  if (result == nullptr || !isVarRead(name) || !varReadCall(name, result, level))
    callArgs(name, result, level);
}

void cEmitCallPtr(Symbol*, IrVreg* pointer, IrVreg* result, int64_t, int64_t level) {
  // The parentheses keep the argument list from binding inside the pointer expression: (T)p( x )
  // would call p and cast what it returns.
  callArgs("(" + cEmitExprText(cEmitExprFromVreg(pointer, false), false) + ")", result, level);
}

// ---- labels and jumps -------------------------------------------------------

void cEmitLabel(Symbol* label) {
  if (!cEmitInProcedure())
    return;
  CEmitScratch text;
  text.text += labelName(label);
  // The empty statement is needed because C before C23 does not allow a label directly before a
  // declaration or a closing brace.
  text.text += ":;";
  line(text.text);
}

// The jump is unconditional whatever the operation. Comparisons that jump are written by cEmitBop.
void cEmitBranch(int32_t, Symbol* label) {
  CEmitScratch text;
  text.text += "goto ";
  text.text += labelName(label);
  text.text += ';';
  line(text.text);
}

void cEmitJumpPtr(IrVreg* target) { line("goto *" + cEmitExprText(cEmitExprFromVreg(target, false), true) + ";"); }

// Writes a table of label addresses, a range check and a computed goto. The entries of values are
// already relative to bias and must ascend without duplicates, since the fill below moves on only
// when an entry equals the slot.
void cEmitJmpTb(IrVreg* selector, Symbol*, const int64_t* values, Symbol* const* labels, int64_t count,
                Symbol* defLabel, int64_t bias, int64_t span) {
  // The selector is kept as text because both the range check and the index repeat it.
  std::string sel = cEmitExprText(cEmitExprFromVreg(selector, false), false);
  Dtype type = selector->dtype;
  std::string def = labelName(defLabel);
  if (count <= 0) {
    cEmitLine("goto " + def + ";", true);
    cEmitLine("(void)" + sel + ";", true);
    return;
  }
  std::string table = symNewTempName(0);
  cEmitLine("static const void* " + table + "[" + cEmitExprText(intConst(span + 1), false) + "] = {", true);
  cEmitIndentInc();
  int64_t i = 0;
  // Slots without a case take the default label. Cases 3 and 5 with bias 3 and span 2 arrive as 0
  // and 2, so the table holds the label of 3, the default, and the label of 5.
  for (int64_t slot = 0; slot <= span; slot++) {
    Symbol* target = defLabel;
    if (i < count && values[i] == slot)
      target = labels[i++];
    cEmitLine(std::string("&&") + labelName(target) + ",", true);
  }
  cEmitIndentDec();
  cEmitLine("};", true);
  // One comparison covers both ends, provided the selector's type is unsigned. With bias 3 and
  // span 2, a 32-bit selector of 2 wraps to 4294967295, which is above 2 and goes to the default.
  CExprNode* check = cEmitExprNewText(type, nullptr, sel);
  if (bias != 0)
    check = cEmitExprNewBop(AST_OP_SUB, check, cEmitExprNewIntConst(bias, type));
  check = cEmitExprNewBop(AST_OP_GT, check, cEmitExprNewIntConst(span, type));
  cEmitLine("if( " + cEmitExprText(check, false) + " ) goto " + def + ";", true);
  CExprNode* index =
      cEmitExprNewBop(AST_OP_SUB, cEmitExprNewText(type, nullptr, sel), cEmitExprNewIntConst(bias, type));
  cEmitLine("goto *" + table + "[" + cEmitExprText(index, false) + "];", true);
}

// ---- memory, variadic lists, declarations, lines, comments -----------------

namespace {

// The local integer or pointer that a clear of `bytes` bytes at address
// covers whole, or null: it is then assigned 0, so its address is not
// written and it may still be declared register.
Symbol* clearedScalar(const CExprNode* address, const IrVreg* bytes) {
  // The size must be known now to be compared with the variable's, and the replacement only
  // matters where locals may be declared register.
  if (!cEmitCtx.registerLocals || bytes->kind != IR_VREGTYPE_IMM)
    return nullptr;
  if (address->cls == CEXPR_CAST)
    address = address->left;
  if (address->cls != CEXPR_UOP || address->op != AST_OP_ADDROF || address->left->cls != CEXPR_VAR)
    return nullptr;
  Symbol* sym = address->left->sym;
  if (sym == nullptr || sym->symClass != SYM_VAR || cEmitSymIsCArray(sym) ||
      (sym->attrib & (SYM_ATTRIB_IMPORT | SYM_ATTRIB_DYNAMIC | SYM_ATTRIB_SHARED | SYM_ATTRIB_STATIC)))
    return nullptr;
  Dtype dtype;
  Symbol* subtype;
  symGetStorageType(sym, &dtype, &subtype);
  // The sizes must agree exactly: a 4-byte clear of an 8-byte integer leaves half of it standing,
  // which an assignment of 0 would not.
  if (!cEmitRegisterType(dtype, subtype) || symTypeInfo(dtype).size != bytes->value)
    return nullptr;
  return sym;
}

}  // namespace

// The operands differ by operation. A clear takes its length from b and ignores bytes, while a
// move takes its source from b and its length from bytes.
void cEmitMem(int32_t op, IrVreg* a, IrVreg* b, int64_t bytes) {
  if (op == AST_OP_MEMCLEAR) {
    std::string count = cEmitExprText(cEmitExprFromVreg(b, false), false);
    CExprNode* address = cEmitExprFromVreg(a, false);
    if (Symbol* sym = clearedScalar(address, b)) {
      cEmitExprFreeTree(address);
      // The address tree is dropped unwritten, so what was noted about the variable's address
      // being taken is withdrawn too. C forbids taking the address of a register variable.
      cEmitForgetAddressOf(sym);
      line(std::string(cEmitBackendName(sym)) + " = 0;");
      return;
    }
    std::string dst = cEmitExprText(address, false);
    line("__builtin_memset( " + dst + ", 0, " + count + " );");
  } else if (op == AST_OP_MEMMOVE) {
    std::string src = cEmitExprText(cEmitExprFromVreg(b, false), false);
    std::string dst = cEmitExprText(cEmitExprFromVreg(a, false), false);
    line("__builtin_memcpy( " + dst + ", " + src + ", " + std::to_string(static_cast<uint64_t>(bytes)) + " );");
  }
}

void cEmitVarArgOp(int32_t op, IrVreg* a, IrVreg* b, IrVreg* result) {
  switch (op) {
    case AST_OP_VA_START:
    case AST_OP_VA_COPY: {
      CExprNode* first = cEmitExprFromVreg(a, false);
      CExprNode* second = cEmitExprFromVreg(b, false);
      line(cEmitExprText(cEmitExprNewVaOp(op, DT_NOTYPE, nullptr, first, second), false) + ";");
      break;
    }
    case AST_OP_VA_END:
      line(cEmitExprText(cEmitExprNewVaOp(op, DT_NOTYPE, nullptr, cEmitExprFromVreg(a, false), nullptr), false) +
           ";");
      break;
    // This is the one operation here that yields a value. The type of result is also the type
    // fetched from the list.
    case AST_OP_VA_ARG:
      cEmitAssignVreg(result,
                      cEmitExprNewVaOp(op, result->dtype, result->subtype, cEmitExprFromVreg(a, false), nullptr),
                      false);
      break;
    default:
      break;
  }
}

void cEmitDecl(Symbol* sym) {
  if (sym->symClass == SYM_VAR) {
    // A static with a destructor is not declared at this point, and neither is a descriptor that
    // describes such a variable. Everything else goes on to cEmitLocalStatic.
    if (cEmitIsStaticWithDtor(sym))
      return;
    if (sym->var.describes != nullptr && sym->var.describes->symClass == SYM_VAR &&
        cEmitIsStaticWithDtor(sym->var.describes))
      return;
  }
  cEmitLocalStatic(sym);
}

void cEmitDbg(int32_t op, Symbol*, int64_t ex, const char* file) {
  if (op != AST_OP_DBG_LINEINI)
    return;
  // ex carries the source line; cEmitProcBegin passes the procedure's start mark here. A null file
  // leaves the current file name as it is.
  cEmitCtx.lineNum = ex;
  if (file != nullptr)
    cEmitSetLineFile(file);
}

void cEmitComment(const char* text) {
  std::string_view view = text != nullptr ? text : "";
  size_t first = view.find_first_not_of(' ');
  // Null, empty or all-blank text writes nothing. Past this point at least one character remains,
  // which the look at the last character below depends on.
  if (first == std::string_view::npos)
    return;
  view = view.substr(first, view.find_last_not_of(' ') - first + 1);
  std::string comment(view);
  // A final backslash would continue the comment onto the next line.
  if (comment.back() == '\\')
    comment += "not_an_escape";
  cEmitLine("// " + comment, true);
}

// ---- inline assembly --------------------------------------------------------

namespace {

void appendListItem(std::string& list, const std::string& item) {
  if (!list.empty())
    list += ", ";
  list += item;
}

// The list starts with its own colon, so the caller appends it straight after the inputs. The
// assembly text is not searched for the registers it uses; the whole set for the CPU family is
// named instead.
std::string clobbers() {
  std::string text = " : \"cc\", \"memory\"";
  auto add = [&](const char* reg) { text += std::string(", \"") + reg + "\""; };
  int32_t family = cfgGetCpuFamily();
  bool sse = cfgGetOption(CFG_OPT_FPU) == 1;
  if (family == CFG_FAMILY_X86) {
    // The stack and frame pointers, esp and ebp, are not listed, as memory operands may be
    // addressed through them.
    for (const char* r : {"eax", "ebx", "ecx", "edx", "edi", "esi"})
      add(r);
  } else if (family == CFG_FAMILY_X86_64) {
    for (const char* r : {"rax", "rbx", "rcx", "rdx", "rdi", "rsi", "r8", "r9", "r10", "r11", "r12", "r13", "r14",
                          "r15"})
      add(r);
  }
  if ((family == CFG_FAMILY_X86 || family == CFG_FAMILY_X86_64) && sse) {
    for (int i = 0; i < 8; i++)
      add(("mm" + std::to_string(i)).c_str());
    // 64-bit code can reach xmm0 to xmm15, 32-bit code only xmm0 to xmm7.
    int xmm = family == CFG_FAMILY_X86_64 ? 16 : 8;
    for (int i = 0; i < xmm; i++)
      add(("xmm" + std::to_string(i)).c_str());
  }
  if (family == CFG_FAMILY_ARM || family == CFG_FAMILY_AARCH64) {
    for (const char* r : {"r0", "r1", "r2", "r3", "r4", "r5", "r6", "r8", "r9", "r10", "r11", "r12", "r13", "r14",
                          "r15"})
      add(r);
    if (family == CFG_FAMILY_AARCH64)
      for (const char* r : {"r16", "r17", "r18", "r19", "r20", "r21", "r22", "r23", "r24", "r25", "r26", "r27",
                            "r28", "r30"})
        add(r);
  }
  return text;
}

}  // namespace

void cEmitAsmLine(AstAsmItem* first) {
  // A first pass counts before any text is built, because the goto keyword comes ahead of the code
  // and label operands are numbered after all variable operands.
  bool hasLabels = false;
  int64_t varCount = 0;
  for (AstAsmItem* item = first; item != nullptr; item = item->next) {
    if (item->kind != 1 || item->sym == nullptr)
      continue;
    if (item->sym->symClass == SYM_LABEL)
      hasLabels = true;
    else if (item->sym->symClass == SYM_VAR)
      varCount++;
  }
  bool inProc = cEmitInProcedure();
  bool att = cfgGetOption(CFG_OPT_ASMSYNTAX) == 1;
  std::string text = "__asm__";
  if (inProc)
    text += " __volatile__";
  if (hasLabels)
    text += " goto";
  text += "( ";
  std::string code, outputs, inputs, gotos;
  std::vector<Symbol*> labels;
  int64_t operand = 0;
  for (AstAsmItem* item = first; item != nullptr; item = item->next) {
    if (item->kind != 1) {
      if (item->text != nullptr)
        code += item->text;
      continue;
    }
    Symbol* sym = item->sym;
    if (sym == nullptr)
      continue;
    // Inline assembly uses the variable in memory, so it counts as having its address taken and
    // cannot be a register variable.
    if (sym->symClass == SYM_VAR)
      cEmitCtx.addressTaken[sym]++;
    if (att) {
      // With this syntax option symbols go in by name, and the code is later copied as it stands,
      // without being turned into a string literal.
      code += cEmitBackendName(sym);
    } else if (inProc && sym->symClass == SYM_VAR) {
      // Each mention gets a new operand, even of the same variable. The operand count therefore
      // matches varCount, on which the label numbers rest.
      code += "%" + std::to_string(operand++);
      std::string name = cEmitBackendName(sym);
      // gcc before version 11 accepts no outputs in asm goto, so the variables are listed as
      // inputs. The memory clobber tells the compiler that they may have changed.
      if (hasLabels)
        appendListItem(inputs, "\"m\" (" + name + ")");
      else
        appendListItem(outputs, "\"+m\" (" + name + ")");
    } else if (inProc && sym->symClass == SYM_LABEL) {
      int64_t index = -1;
      for (size_t i = 0; i < labels.size(); i++)
        if (labels[i] == sym)
          index = static_cast<int64_t>(i);
      // A label is listed once and later mentions reuse its index.
      if (index < 0) {
        labels.push_back(sym);
        index = static_cast<int64_t>(labels.size()) - 1;
        appendListItem(gotos, cEmitBackendName(sym));
      }
      // gcc numbers labels after the other operands: with two variable mentions, %0 and %1, the
      // first label is %l2.
      code += "%l" + std::to_string(varCount + index);
    } else {
      // Assembly outside a procedure has no operands, so symbols appear under their assembler
      // names.
      code += cEmitAsmSymbolName(sym, true);
    }
  }
  if (att) {
    text += code;
  } else {
    // The length passed counts a terminator, which cEmitStrLiteral takes off again, hence the + 1.
    cEmitStrLiteral(text, code, static_cast<int64_t>(code.size()) + 1);
    if (inProc) {
      // The sections are told apart by their colons alone, so an empty output or input list still
      // writes its colon.
      text += " : " + outputs + " : " + inputs + clobbers();
      if (hasLabels)
        text += " : " + gotos;
    }
  }
  cEmitLine(text + " );", false);
}
