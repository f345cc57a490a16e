// 64-bit back end instruction selection. Every operation loads its operands
// from their homes into rax and rcx (xmm0 and xmm1 for floating point),
// computes, and stores the result to the result's home; r10 and r11 hold
// addresses of indexed and pointer operands. So no value lives in a register
// across two operations and nothing needs spilling.
#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "ast.h"
#include "x64.h"

namespace {

struct RegNames {
  const char* q;
  const char* d;
  const char* w;
  const char* b;
};

constexpr RegNames regNames[] = {
    {"rax", "eax", "ax", "al"},     {"rcx", "ecx", "cx", "cl"},     {"rdx", "edx", "dx", "dl"},
    {"rdi", "edi", "di", "dil"},    {"rsi", "esi", "si", "sil"},    {"r8", "r8d", "r8w", "r8b"},
    {"r9", "r9d", "r9w", "r9b"},    {"r10", "r10d", "r10w", "r10b"}, {"r11", "r11d", "r11w", "r11b"},
};

const RegNames& namesOf(const char* reg) {
  for (const RegNames& r : regNames)
    if (std::strcmp(r.q, reg) == 0)
      return r;
  return regNames[0];
}

const char* subReg(const char* reg, int64_t size) {
  const RegNames& r = namesOf(reg);
  return size == 1 ? r.b : size == 2 ? r.w : size == 4 ? r.d : r.q;
}

const char* ptrWord(int64_t size) {
  return size == 1 ? "byte ptr " : size == 2 ? "word ptr " : size == 4 ? "dword ptr " : "qword ptr ";
}

void insn(const std::string& text) { x64EmitInsn(text); }

IrVreg* inPlace(IrVreg* a);

std::string offsetText(int64_t offset) {
  if (offset == 0)
    return "";
  return (offset > 0 ? "+" : "") + std::to_string(offset);
}

bool isFloat(Dtype dtype) { return !dtypeIsPtr(dtype) && symTypeInfo(dtype).dclass == DATACLASS_FLOAT; }
bool isSingle(Dtype dtype) { return dtypeBasePtr(dtype) == DT_SINGLE; }
bool isBool(Dtype dtype) { return dtypeBasePtr(dtype) == DT_BOOLEAN; }
bool isStruct(Dtype dtype) { return !dtypeIsPtr(dtype) && dtypeBase(dtype) == DT_STRUCT; }
bool isSignedType(Dtype dtype) { return !dtypeIsPtr(dtype) && symTypeInfo(dtype).isSigned != 0; }

int64_t sizeOf(Dtype dtype) {
  int64_t size = symTypeInfo(dtype).size;
  return size == 1 || size == 2 || size == 4 ? size : 8;
}

// The address of a symbol plus an offset, as the inside of a memory operand.
std::string symAddress(Symbol* sym, int64_t offset) {
  if (sym->attrib & SYM_ATTRIB_LITERAL)
    return "rip+" + x64LiteralName(sym) + offsetText(offset);
  if (sym->symClass == SYM_VAR && x64IsFrameVar(sym))
    return "rbp" + offsetText(x64VarHome(sym) + offset);
  return "rip+" + x64SymName(sym) + offsetText(offset);
}

// The memory operand of a vreg held in memory; may load r10 and r11.
std::string memOf(IrVreg* v) {
  switch (v->kind) {
    case IR_VREGTYPE_VAR:
      return "[" + symAddress(v->sym, v->offset) + "]";
    case IR_VREGTYPE_IDX: {
      x64LoadReg("r11", v->indexVreg);
      std::string scale = v->multiplier > 1 ? "*" + std::to_string(v->multiplier) : "";
      if (v->sym == nullptr)
        return "[r11" + scale + offsetText(v->offset) + "]";
      if (v->sym->symClass == SYM_VAR && x64IsFrameVar(v->sym) && !(v->sym->attrib & SYM_ATTRIB_LITERAL))
        return "[rbp+r11" + scale + offsetText(x64VarHome(v->sym) + v->offset) + "]";
      insn("lea r10, [" + symAddress(v->sym, 0) + "]");
      return "[r10+r11" + scale + offsetText(v->offset) + "]";
    }
    case IR_VREGTYPE_PTR:
      x64LoadReg("r11", v->indexVreg);
      return "[r11" + offsetText(v->offset) + "]";
    case IR_VREGTYPE_REG:
      return "[rbp" + offsetText(x64RegHome(v->regNum)) + "]";
    default:
      return "";
  }
}

// Narrows a 64-bit register to the value range of a type, in place.
void normalise(const char* reg, Dtype dtype) {
  if (dtypeIsPtr(dtype) || isStruct(dtype))
    return;
  int64_t size = sizeOf(dtype);
  if (size == 8)
    return;
  bool sign = isSignedType(dtype) && !isFloat(dtype);
  if (size == 4)
    insn(sign ? std::string("movsxd ") + reg + ", " + subReg(reg, 4)
              : std::string("mov ") + subReg(reg, 4) + ", " + subReg(reg, 4));
  else
    insn(std::string(sign ? "movsx " : "movzx ") + reg + ", " + subReg(reg, size));
}

void toXmm(const char* xmm, const char* reg, Dtype dtype) {
  if (isSingle(dtype))
    insn(std::string("movd ") + xmm + ", " + subReg(reg, 4));
  else
    insn(std::string("movq ") + xmm + ", " + reg);
}

void fromXmm(const char* reg, const char* xmm, Dtype dtype) {
  if (isSingle(dtype))
    insn(std::string("movd ") + subReg(reg, 4) + ", " + xmm);
  else
    insn(std::string("movq ") + reg + ", " + xmm);
}

// The condition code of a compare, by operator and signedness.
const char* condOf(int32_t op, bool sign) {
  switch (op) {
    case AST_OP_EQ: return "e";
    case AST_OP_NE: return "ne";
    case AST_OP_GT: return sign ? "g" : "a";
    case AST_OP_GE: return sign ? "ge" : "ae";
    case AST_OP_LT: return sign ? "l" : "b";
    case AST_OP_LE: return sign ? "le" : "be";
    default: return nullptr;
  }
}

// A truth value from the flags: 0/1 for a boolean destination, -1/0 otherwise.
void setTruth(const char* cc, Dtype dst) {
  insn(std::string("set") + cc + " al");
  insn("movzx eax, al");
  if (!isBool(dst))
    insn("neg rax");
}

void floatBop(int32_t op, IrVreg* a, IrVreg* b, IrVreg* dst, Symbol* label) {
  Dtype type = isFloat(a->dtype) ? a->dtype : b->dtype;
  x64LoadReg("rax", a);
  x64LoadReg("rcx", b);
  if (dst == a && label == nullptr)
    inPlace(a);
  toXmm("xmm0", "rax", type);
  toXmm("xmm1", "rcx", type);
  const char* sfx = isSingle(type) ? "ss" : "sd";
  if (const char* cc = condOf(op, false)) {
    insn(std::string(isSingle(type) ? "ucomiss" : "ucomisd") + " xmm0, xmm1");
    if (label != nullptr)
      insn(std::string("j") + cc + " " + x64SymName(label));
    else
      setTruth(cc, dst->dtype);
    if (label == nullptr)
      x64StoreReg(dst, "rax");
    return;
  }
  switch (op) {
    case AST_OP_ADD: insn(std::string("add") + sfx + " xmm0, xmm1"); break;
    case AST_OP_SUB: insn(std::string("sub") + sfx + " xmm0, xmm1"); break;
    case AST_OP_MUL: insn(std::string("mul") + sfx + " xmm0, xmm1"); break;
    case AST_OP_DIV: insn(std::string("div") + sfx + " xmm0, xmm1"); break;
    case AST_OP_POW: insn(isSingle(type) ? "call powf" : "call pow"); break;
    case AST_OP_ATAN2: insn(isSingle(type) ? "call atan2f" : "call atan2"); break;
    default: x64EmitError("floating-point operation"); return;
  }
  fromXmm("rax", "xmm0", dst->dtype);
  x64StoreReg(dst, "rax");
}

// An operation without a result vreg leaves its value in the left operand,
// which from then on is a register value: the operand's memory is not
// written. Called after the operands are loaded.
IrVreg* inPlace(IrVreg* a) {
  if (a->kind != IR_VREGTYPE_REG) {
    IrVreg* fresh = irSharedAllocVreg(a->dtype, a->subtype);
    a->kind = IR_VREGTYPE_REG;
    a->regNum = fresh->regNum;
    a->sym = nullptr;
    a->offset = 0;
    a->indexVreg = nullptr;
  }
  return a;
}

}  // namespace

X64ArgClass x64ClassifyArg(Dtype dtype, const Symbol* subtype, X64ArgCounts& counts) {
  X64ArgClass cls{};
  bool structure = !dtypeIsPtr(dtype) && dtypeBase(dtype) == DT_STRUCT && subtype != nullptr;
  if (!structure) {
    cls.count = 1;
    bool sse = isFloat(dtype);
    if (sse && counts.sse < 8) {
      cls.where[0] = X64ArgWhere::Sse;
      cls.index[0] = counts.sse++;
    } else if (!sse && counts.ints < 6) {
      cls.where[0] = X64ArgWhere::Int;
      cls.index[0] = counts.ints++;
    } else {
      cls.where[0] = X64ArgWhere::Stack;
      cls.index[0] = counts.stack++;
    }
    return cls;
  }
  int64_t length = symCalcLen(dtype, subtype);
  int64_t eightbytes = (length + 7) / 8;
  int64_t regs = length <= 16 && symUdtIsPlain(subtype) ? symUdtClassifyRegs(subtype) : 0;
  int64_t kinds[2] = {regs & 3, eightbytes > 1 ? (regs >> 2) & 3 : 0};
  int64_t needInt = (kinds[0] == 1) + (kinds[1] == 1);
  int64_t needSse = (kinds[0] == 2) + (kinds[1] == 2);
  if (regs != 0 && counts.ints + needInt <= 6 && counts.sse + needSse <= 8) {
    cls.count = eightbytes;
    for (int64_t k = 0; k < eightbytes; k++) {
      bool sse = kinds[k] == 2;
      cls.where[k] = sse ? X64ArgWhere::Sse : X64ArgWhere::Int;
      cls.index[k] = sse ? counts.sse++ : counts.ints++;
    }
    return cls;
  }
  // In memory: the whole structure is copied into the outgoing area.
  cls.count = 0;
  cls.inMemory = true;
  cls.stackBase = counts.stack;
  counts.stack += eightbytes;
  return cls;
}

int64_t x64PairOf(Dtype dtype, const Symbol* subtype) {
  if (dtypeBasePtr(dtype) != DT_STRUCT || subtype == nullptr)
    return 0;
  return subtype->udt.sysvPair;
}

namespace {

// The memory operand 8 bytes above another.
std::string upper(const std::string& mem) { return mem.substr(0, mem.size() - 1) + "+8]"; }

// Moves a register-pair structure between memory and its two registers.
void pairMove(int64_t pair, const std::string& mem, bool toMemory) {
  const char* first = pair == 2 || pair == 3 ? "rax" : "xmm0";
  const char* second = pair == 2 ? "rdx" : pair == 3 ? "xmm0" : pair == 5 ? "rax" : "xmm1";
  auto move = [&](const char* reg, const std::string& at) {
    bool sse = reg[0] == 'x';
    if (toMemory)
      insn(std::string(sse ? "movq" : "mov") + " qword ptr " + at + ", " + reg);
    else
      insn(std::string(sse ? "movq " : "mov ") + reg + ", qword ptr " + at);
  };
  move(first, mem);
  move(second, upper(mem));
}

}  // namespace

// ---- loads and stores ----------------------------------------------------------

void x64LoadReg(const char* reg, IrVreg* v) {
  switch (v->kind) {
    case IR_VREGTYPE_IMM: {
      int64_t value = v->value;
      if (isSingle(v->dtype))
        value = std::bit_cast<uint32_t>(static_cast<float>(irVregImmF(v)));
      else if (isBool(v->dtype))
        value = value != 0 ? 1 : 0;  // booleans hold 0 or 1
      insn(std::string("mov ") + reg + ", " + std::to_string(value));
      return;
    }
    case IR_VREGTYPE_OFS:
      insn(std::string("lea ") + reg + ", [" + symAddress(v->sym, v->offset) + "]");
      return;
    case IR_VREGTYPE_REG:
      insn(std::string("mov ") + reg + ", qword ptr " + memOf(v));
      return;
    default:
      break;
  }
  std::string mem = memOf(v);
  if (isStruct(v->dtype)) {
    insn(std::string("mov ") + reg + ", qword ptr " + mem);
    return;
  }
  int64_t size = sizeOf(v->dtype);
  bool sign = isSignedType(v->dtype) && !isFloat(v->dtype);
  if (size == 8)
    insn(std::string("mov ") + reg + ", qword ptr " + mem);
  else if (size == 4)
    insn(sign ? std::string("movsxd ") + reg + ", dword ptr " + mem
              : std::string("mov ") + subReg(reg, 4) + ", dword ptr " + mem);
  else
    insn(std::string(sign ? "movsx " : "movzx ") + reg + ", " + ptrWord(size) + mem);
}

void x64StoreReg(IrVreg* v, const char* reg) {
  if (v->kind == IR_VREGTYPE_IMM || v->kind == IR_VREGTYPE_OFS) {
    x64EmitError("store to a constant");
    return;
  }
  if (v->kind == IR_VREGTYPE_REG) {
    normalise(reg, v->dtype);
    insn("mov qword ptr " + memOf(v) + ", " + reg);
    return;
  }
  int64_t size = isStruct(v->dtype) ? 8 : sizeOf(v->dtype);
  std::string mem = memOf(v);
  insn(std::string("mov ") + ptrWord(size) + mem + ", " + subReg(reg, size));
}

// ---- operations ----------------------------------------------------------------

void x64EmitBop(int32_t op, IrVreg* a, IrVreg* b, IrVreg* result, Symbol* label) {
  IrVreg* dst = result != nullptr ? result : a;
  if (isFloat(a->dtype) || isFloat(b->dtype)) {
    floatBop(op, a, b, dst, label);
    return;
  }
  x64LoadReg("rax", a);
  x64LoadReg("rcx", b);
  if (dst == a && label == nullptr)
    inPlace(a);
  bool sign = isSignedType(a->dtype);
  if (const char* cc = condOf(op, sign)) {
    insn("cmp rax, rcx");
    if (label != nullptr) {
      insn(std::string("j") + cc + " " + x64SymName(label));
      return;
    }
    setTruth(cc, dst->dtype);
    x64StoreReg(dst, "rax");
    return;
  }
  if (label != nullptr) {
    x64EmitError("conditional branch on an operation");
    return;
  }
  int64_t bits = 8 * sizeOf(a->dtype);
  switch (op) {
    case AST_OP_ADD: insn("add rax, rcx"); break;
    case AST_OP_SUB: insn("sub rax, rcx"); break;
    case AST_OP_MUL: insn("imul rax, rcx"); break;
    case AST_OP_AND: case AST_OP_ANDALSO: insn("and rax, rcx"); break;
    case AST_OP_OR: case AST_OP_ORELSE: insn("or rax, rcx"); break;
    case AST_OP_XOR: insn("xor rax, rcx"); break;
    case AST_OP_EQV:
      insn("xor rax, rcx");
      insn(isBool(dst->dtype) ? "xor rax, 1" : "not rax");
      break;
    case AST_OP_IMP:
      insn(isBool(dst->dtype) ? "xor rax, 1" : "not rax");
      insn("or rax, rcx");
      break;
    case AST_OP_SHL:
    case AST_OP_SHR:
      insn("and ecx, " + std::to_string(bits - 1));
      insn(op == AST_OP_SHL ? "shl rax, cl" : sign ? "sar rax, cl" : "shr rax, cl");
      break;
    case AST_OP_INTDIV:
    case AST_OP_MOD:
      if (sign) {
        insn("cqo");
        insn("idiv rcx");
      } else {
        insn("xor edx, edx");
        insn("div rcx");
      }
      if (op == AST_OP_MOD)
        insn("mov rax, rdx");
      break;
    case AST_OP_DIV:
      insn("cvtsi2sd xmm0, rax");
      insn("cvtsi2sd xmm1, rcx");
      insn("divsd xmm0, xmm1");
      fromXmm("rax", "xmm0", isFloat(dst->dtype) ? dst->dtype : Dtype(DT_DOUBLE));
      break;
    default:
      x64EmitError("integer operation");
      return;
  }
  x64StoreReg(dst, "rax");
}

void x64EmitUop(int32_t op, IrVreg* a, IrVreg* result) {
  IrVreg* dst = result != nullptr ? result : a;
  x64LoadReg("rax", a);
  if (dst == a)
    inPlace(a);
  if (isFloat(a->dtype)) {
    bool single = isSingle(a->dtype);
    const char* fn = nullptr;
    switch (op) {
      case AST_OP_NEG: insn(single ? "xor eax, 0x80000000" : "btc rax, 63"); break;
      case AST_OP_ABS: insn(single ? "and eax, 0x7FFFFFFF" : "btr rax, 63"); break;
      case AST_OP_PLUS: break;
      case AST_OP_CONVFD2FS:
        if (!single) {
          insn("movq xmm0, rax");
          insn("cvtsd2ss xmm0, xmm0");
          insn("cvtss2sd xmm0, xmm0");
          insn("movq rax, xmm0");
        }
        break;
      case AST_OP_SQRT:
        toXmm("xmm0", "rax", a->dtype);
        insn(single ? "sqrtss xmm0, xmm0" : "sqrtsd xmm0, xmm0");
        fromXmm("rax", "xmm0", a->dtype);
        break;
      case AST_OP_SIN: fn = "sin"; break;
      case AST_OP_ASIN: fn = "asin"; break;
      case AST_OP_COS: fn = "cos"; break;
      case AST_OP_ACOS: fn = "acos"; break;
      case AST_OP_TAN: fn = "tan"; break;
      case AST_OP_ATAN: fn = "atan"; break;
      case AST_OP_LOG: fn = "log"; break;
      case AST_OP_EXP: fn = "exp"; break;
      case AST_OP_FLOOR: fn = "floor"; break;
      case AST_OP_FIX: fn = "trunc"; break;
      case AST_OP_FRAC:
        // x - trunc(x); the value waits on the stack across the call.
        insn("push rax");
        insn("push rax");
        toXmm("xmm0", "rax", a->dtype);
        insn(single ? "call truncf" : "call trunc");
        insn("pop rax");
        insn("pop rcx");
        toXmm("xmm1", "rax", a->dtype);
        insn(single ? "subss xmm1, xmm0" : "subsd xmm1, xmm0");
        fromXmm("rax", "xmm1", a->dtype);
        break;
      case AST_OP_RSQRT:
      case AST_OP_RCP:
        toXmm("xmm1", "rax", a->dtype);
        if (op == AST_OP_RSQRT)
          insn(single ? "sqrtss xmm1, xmm1" : "sqrtsd xmm1, xmm1");
        insn(single ? "mov eax, 0x3F800000" : "mov rax, 0x3FF0000000000000");
        toXmm("xmm0", "rax", a->dtype);
        insn(single ? "divss xmm0, xmm1" : "divsd xmm0, xmm1");
        fromXmm("rax", "xmm0", a->dtype);
        break;
      case AST_OP_SGN:
        toXmm("xmm0", "rax", a->dtype);
        insn("xorps xmm1, xmm1");
        insn(single ? "ucomiss xmm0, xmm1" : "ucomisd xmm0, xmm1");
        insn("seta al");
        insn("setb cl");
        insn("sub al, cl");
        insn("movsx rax, al");
        if (isFloat(dst->dtype)) {
          insn(std::string(isSingle(dst->dtype) ? "cvtsi2ss" : "cvtsi2sd") + " xmm0, rax");
          fromXmm("rax", "xmm0", dst->dtype);
        }
        break;
      default: x64EmitError("floating-point unary operation " + std::to_string(op)); return;
    }
    if (fn != nullptr) {
      toXmm("xmm0", "rax", a->dtype);
      insn(std::string("call ") + fn + (single ? "f" : ""));
      fromXmm("rax", "xmm0", a->dtype);
    }
    x64StoreReg(dst, "rax");
    return;
  }
  switch (op) {
    case AST_OP_NEG: insn("neg rax"); break;
    case AST_OP_NOT: insn(isBool(a->dtype) ? "xor rax, 1" : "not rax"); break;
    case AST_OP_PLUS: break;
    case AST_OP_ABS:
      insn("mov rcx, rax");
      insn("neg rax");
      insn("cmovl rax, rcx");
      break;
    case AST_OP_SGN:
      insn("xor ecx, ecx");
      insn("test rax, rax");
      insn("setg cl");
      insn("sar rax, 63");
      insn("or rax, rcx");
      break;
    default: x64EmitError("integer unary operation"); return;
  }
  x64StoreReg(dst, "rax");
}

void x64EmitConvert(IrVreg* dst, IrVreg* src) {
  bool fromFloat = isFloat(src->dtype);
  bool toFloat = isFloat(dst->dtype);
  x64LoadReg("rax", src);
  if (isBool(dst->dtype) && !isBool(src->dtype)) {
    if (fromFloat)
      insn(isSingle(src->dtype) ? "shl eax, 1" : "shl rax, 1");
    else
      insn("test rax, rax");
    insn("setne al");
    insn("movzx eax, al");
  } else if (isBool(src->dtype) && !isBool(dst->dtype) && !toFloat) {
    insn("neg rax");
  } else if (fromFloat && !toFloat) {
    toXmm("xmm0", "rax", src->dtype);
    insn(std::string(isSingle(src->dtype) ? "cvtss2si" : "cvtsd2si") + " rax, xmm0");
  } else if (!fromFloat && toFloat) {
    if (isBool(src->dtype))
      insn("neg rax");
    insn(std::string(isSingle(dst->dtype) ? "cvtsi2ss" : "cvtsi2sd") + " xmm0, rax");
    fromXmm("rax", "xmm0", dst->dtype);
  } else if (fromFloat && toFloat && isSingle(src->dtype) != isSingle(dst->dtype)) {
    toXmm("xmm0", "rax", src->dtype);
    insn(isSingle(src->dtype) ? "cvtss2sd xmm0, xmm0" : "cvtsd2ss xmm0, xmm0");
    fromXmm("rax", "xmm0", dst->dtype);
  }
  x64StoreReg(dst, "rax");
}

void x64EmitStore(IrVreg* dst, IrVreg* src) {
  if (isStruct(dst->dtype) && src->kind != IR_VREGTYPE_IMM && src->kind != IR_VREGTYPE_OFS) {
    insn("lea rsi, " + memOf(src));
    insn("lea rdi, " + memOf(dst));
    insn("mov ecx, " + std::to_string(symCalcLen(dst->dtype, dst->subtype)));
    insn("rep movsb");
    return;
  }
  x64LoadReg("rax", src);
  x64StoreReg(dst, "rax");
}

void x64EmitSpillRegs() {}

void x64EmitLoad(IrVreg*) {}

void x64EmitLoadRes(IrVreg* value, IrVreg* result) {
  if (int64_t pair = x64PairOf(value->dtype, value->subtype); pair != 0 && value->kind != IR_VREGTYPE_IMM) {
    pairMove(pair, memOf(value), false);
    if (x64State.resultSlot != 0)
      pairMove(pair, "[rbp" + offsetText(x64State.resultSlot) + "]", true);
    pairMove(pair, memOf(result), true);
    return;
  }
  x64LoadReg("rax", value);
  x64StoreReg(result, "rax");
  if (x64State.resultSlot != 0)
    insn("mov qword ptr [rbp" + offsetText(x64State.resultSlot) + "], rax");
}

void x64EmitAddr(int32_t op, IrVreg* a, IrVreg* result) {
  if (op == AST_OP_ADDROF && a->kind != IR_VREGTYPE_IMM && a->kind != IR_VREGTYPE_OFS) {
    if (a->kind == IR_VREGTYPE_VAR && a->sym != nullptr && a->sym->symClass != SYM_VAR)
      insn("lea rax, [rip+" + x64SymName(a->sym) + "]");
    else
      insn("lea rax, " + memOf(a));
  } else {
    x64LoadReg("rax", a);
  }
  x64StoreReg(result, "rax");
}

// ---- calls -----------------------------------------------------------------------

namespace {

const char* const intArgRegs[] = {"rdi", "rsi", "rdx", "rcx", "r8", "r9"};

// One eightbyte of an argument and where it travels.
struct ArgPart {
  IrVreg* vreg;
  int64_t offset;   // structures: byte offset of the eightbyte, else -1
  X64ArgWhere where;
  int64_t index;    // register number or stack slot
};

std::string withOffset(const std::string& mem, int64_t offset) {
  return offset == 0 ? mem : mem.substr(0, mem.size() - 1) + offsetText(offset) + "]";
}

void loadPart(const char* reg, const ArgPart& part) {
  if (part.offset < 0)
    x64LoadReg(reg, part.vreg);
  else
    insn(std::string("mov ") + reg + ", qword ptr " + withOffset(memOf(part.vreg), part.offset));
}

void callWith(const std::string& target, IrVreg* pointer, IrVreg* result, int64_t level) {
  std::vector<PendingArg*> args;
  for (PendingArg* arg = irPendingTail(); arg != nullptr && arg->level == level; arg = irPendingPrev(arg))
    args.push_back(arg);
  X64ArgCounts counts{};
  std::vector<ArgPart> parts;
  std::vector<std::pair<IrVreg*, int64_t>> copies;  // structures copied to a stack slot
  for (PendingArg* arg : args) {
    IrVreg* v = arg->vreg;
    X64ArgClass cls = x64ClassifyArg(v->dtype, v->subtype, counts);
    if (cls.inMemory)
      copies.emplace_back(v, cls.stackBase);
    for (int64_t k = 0; k < cls.count; k++)
      parts.push_back({v, isStruct(v->dtype) ? 8 * k : -1, cls.where[k], cls.index[k]});
  }
  // The outgoing area is made below whatever GOSUB has pushed, in 16-byte
  // steps so the callee finds the stack aligned.
  int64_t area = (8 * counts.stack + 15) / 16 * 16;
  if (area > 0)
    insn("sub rsp, " + std::to_string(area));
  // Stack and xmm arguments first: loading them uses rax, rcx, rsi and rdi,
  // which the integer registers are loaded after.
  for (auto [v, base] : copies) {
    insn("lea rsi, " + memOf(v));
    insn("lea rdi, [rsp+" + std::to_string(8 * base) + "]");
    insn("mov rcx, " + std::to_string(symCalcLen(v->dtype, v->subtype)));
    insn("rep movsb");
  }
  for (const ArgPart& part : parts)
    if (part.where == X64ArgWhere::Stack) {
      loadPart("rax", part);
      insn("mov qword ptr [rsp+" + std::to_string(8 * part.index) + "], rax");
    }
  for (const ArgPart& part : parts)
    if (part.where == X64ArgWhere::Sse) {
      loadPart("rax", part);
      std::string xmm = "xmm" + std::to_string(part.index);
      if (part.offset < 0)
        toXmm(xmm.c_str(), "rax", part.vreg->dtype);
      else
        insn("movq " + xmm + ", rax");
    }
  for (const ArgPart& part : parts)
    if (part.where == X64ArgWhere::Int)
      loadPart(intArgRegs[part.index], part);
  for (PendingArg* arg : args)
    irPendingRemove(arg);
  if (pointer != nullptr)
    x64LoadReg("r10", pointer);
  insn("mov eax, " + std::to_string(counts.sse));
  insn(pointer != nullptr ? std::string("call r10") : "call " + target);
  if (area > 0)
    insn("add rsp, " + std::to_string(area));
  if (result == nullptr)
    return;
  if (int64_t pair = x64PairOf(result->dtype, result->subtype); pair != 0) {
    pairMove(pair, memOf(result), true);
    return;
  }
  if (isFloat(result->dtype))
    fromXmm("rax", "xmm0", result->dtype);
  x64StoreReg(result, "rax");
}

}  // namespace

void x64EmitCall(Symbol* proc, int64_t, IrVreg* result, int64_t level) {
  callWith(x64SymName(proc), nullptr, result, level);
}

void x64EmitCallPtr(Symbol*, IrVreg* pointer, IrVreg* result, int64_t, int64_t level) {
  callWith("", pointer, result, level);
}

// ---- labels and jumps --------------------------------------------------------------

void x64EmitLabelText(const std::string& name) {
  int64_t indent = x64State.indent;
  x64State.indent = 0;
  x64EmitLine(name + ":", 1);
  x64State.indent = indent;
}

void x64EmitLabel(Symbol* label) { x64EmitLabelText(x64SymName(label)); }

void x64EmitJumpPtr(IrVreg* target) {
  x64LoadReg("rax", target);
  insn("jmp rax");
}

void x64EmitBranch(int32_t op, Symbol* label) {
  if (op == AST_OP_CALL) {
    // A GOSUB: its return point goes on the stack as PUSH puts it there.
    std::string back = ".Lzqret" + std::to_string(++x64State.localLabels);
    insn("lea rax, [rip+" + back + "]");
    insn("push rax");
    insn("push rax");
    insn("jmp " + x64SymName(label));
    x64EmitLabelText(back);
    return;
  }
  if (op != AST_OP_JMP) {
    x64EmitError("branch " + std::to_string(op));
    return;
  }
  insn("jmp " + x64SymName(label));
}

void x64EmitJmpTb(IrVreg* selector, Symbol*, const int64_t* values, Symbol* const* labels, int64_t count,
                  Symbol* defLabel, int64_t bias, int64_t span) {
  std::string def = x64SymName(defLabel);
  if (count <= 0) {
    insn("jmp " + def);
    return;
  }
  std::string table = ".Lzqjt" + std::to_string(++x64State.localLabels);
  x64LoadReg("rax", selector);
  if (bias != 0) {
    insn("mov rcx, " + std::to_string(bias));
    insn("sub rax, rcx");
  }
  insn("mov rcx, " + std::to_string(span));
  insn("cmp rax, rcx");
  insn("ja " + def);
  insn("lea r11, [rip+" + table + "]");
  insn("movsxd rax, dword ptr [r11+rax*4]");
  insn("add rax, r11");
  insn("jmp rax");
  // Entries relative to the table keep the text free of absolute relocations.
  int64_t saved = x64State.indent;
  x64State.indent = 0;
  insn(".balign 4");
  x64EmitLine(table + ":", 1);
  x64State.indent = saved;
  int64_t i = 0;
  for (int64_t slot = 0; slot <= span; slot++) {
    Symbol* target = defLabel;
    if (i < count && values[i] == slot)
      target = labels[i++];
    x64EmitLine(".long " + x64SymName(target) + "-" + table, 1);
  }
}

void x64EmitMem(int32_t op, IrVreg* dst, IrVreg* src, int64_t bytes) {
  if (op == AST_OP_MEMCLEAR) {
    x64LoadReg("rdi", dst);
    x64LoadReg("rcx", src);
    insn("xor eax, eax");
    insn("rep stosb");
  } else if (op == AST_OP_MEMMOVE) {
    x64LoadReg("rdi", dst);
    x64LoadReg("rsi", src);
    insn("mov rcx, " + std::to_string(bytes));
    insn("rep movsb");
  } else {
    x64EmitError("memory operation");
  }
}

// GOSUB return points live on the machine stack in 16-byte units (the value
// twice), which keeps the stack aligned for calls made inside the routine.
void x64EmitStack(int32_t op, IrVreg* v, int64_t) {
  if (op == AST_OP_PUSH) {
    x64LoadReg("rax", v);
    insn("push rax");
    insn("push rax");
  } else if (op == AST_OP_POP && v->kind == IR_VREGTYPE_IMM) {
    insn("add rsp, " + std::to_string(2 * v->value));
  } else if (op == AST_OP_POP) {
    insn("pop rax");
    insn("pop rcx");
    x64StoreReg(v, "rax");
  } else {
    x64EmitError("stack operation");
  }
}

void x64EmitReturn(int64_t) {
  insn("pop rax");
  insn("pop rcx");
  insn("jmp rax");
}

void x64EmitVarArgOp(int32_t, IrVreg*, IrVreg*, IrVreg*) { x64EmitError("variadic list operation"); }

void x64EmitComment(const char* text) {
  std::string line = "# ";
  for (const char* c = text; *c != 0; c++)
    line += (*c == '\n' || *c == '\r') ? ' ' : *c;
  x64EmitLine(line, 1);
}

void x64EmitAsmLine(AstAsmItem*) { x64EmitError("inline assembly"); }
