// 32-bit back end operations: the memory forms. Each entry point queues a
// form node with copies of its operands; the node's handler, run when the
// queue is flushed (and once when queued, to take the labels, temporaries
// and constants it needs), loads the operands from their homes (memory, or
// a REG vreg's frame slot) into eax/edx (first operand) and ecx/ebx
// (second), computes, and stores the result to its home; floating point
// goes through the x87 stack, which is empty between operations except for
// a function result on its way out. Address registers of indexed and
// pointer operands are the scratch registers that the value being moved
// does not occupy.
#include <algorithm>
#include <bit>
#include <cassert>
#include <cctype>
#include <cstring>
#include <vector>

#include "ast/ast.h"
#include "backend/x86/x86.h"
#include "backend/x86/x86_queue.h"
#include "base/cfg.h"

namespace {

// ---- types ------------------------------------------------------------------------

using Opnd = const IqOperand*;

bool isPtr(Dtype d) { return dtypeIsPtr(d); }
bool isFloat(Dtype d) { return !isPtr(d) && symTypeInfo(d).dclass == DATACLASS_FLOAT; }
bool isSingle(Dtype d) { return !isPtr(d) && dtypeBase(d) == DT_SINGLE; }
bool isBool(Dtype d) { return !isPtr(d) && dtypeBase(d) == DT_BOOLEAN; }
bool isStruct(Dtype d) { return !isPtr(d) && dtypeBase(d) == DT_STRUCT; }
bool is64(Dtype d) { return !isPtr(d) && (dtypeBase(d) == DT_LONGINT || dtypeBase(d) == DT_ULONGINT); }
bool isSigned(Dtype d) { return !isPtr(d) && symTypeInfo(d).isSigned != 0; }
// Values moved as two dwords: 64-bit integers and doubles.
bool isWide(Dtype d) { return is64(d) || (!isPtr(d) && dtypeBase(d) == DT_DOUBLE); }

int64_t sizeOf(Opnd v) {
  if (isPtr(v->dtype))
    return 4;
  if (isStruct(v->dtype))
    return v->recordSize;
  int64_t size = symTypeInfo(v->dtype).size;
  return size <= 0 ? 4 : size;
}

const char* ptrWord(int64_t size) { return x86PtrWord(size); }

const char* low8(const std::string& reg) {
  if (reg == "eax") return "al";
  if (reg == "ecx") return "cl";
  if (reg == "edx") return "dl";
  return "bl";
}

const char* low16(const std::string& reg) {
  if (reg == "eax") return "ax";
  if (reg == "ecx") return "cx";
  if (reg == "edx") return "dx";
  return "bx";
}

void insn(const std::string& text) { x86WriteInsn(text); }

std::string disp(int64_t n) {
  if (n == 0)
    return "";
  return (n > 0 ? "+" : "") + std::to_string(n);
}

bool isFrameSym(Symbol* sym) { return x86IsFrameVar(sym); }

std::string nameOf(Symbol* sym) {
  const char* name = symGetBackendName(sym);
  return name != nullptr ? name : "";
}

// A jump to a label of the program: a branch node, so that the peephole
// sees it; a form's closing jump is its own, which the peephole can drop.
void jumpTo(std::string_view cc, Symbol* label) {
  if (iqDiscarding())
    return;
  if (!iqReplaying()) {
    iqBranch(x86CondIndex(cc), label);
    return;
  }
  if (!iqFormDropsJump())
    x86JumpOn(x86CondSuffix(x86CondIndex(cc)), nameOf(label), x86CondTestsParity(cc) ? x86NewLabel() : "");
}

bool isMemory(Opnd v) { return v->kind != IR_VREGTYPE_IMM && v->kind != IR_VREGTYPE_OFS; }

// The memory operand (without size keyword) of a vreg held in memory, extra
// bytes above its address; an index or pointer is loaded into addrReg.
std::string mem(Opnd v, const std::string& addrReg, int64_t extra = 0) { return x86HomeText(v, addrReg, extra); }

// The address of an OFS vreg (or of a memory vreg) into reg.
void loadAddress(const std::string& reg, Opnd v) { x86HomeLoadAddress(reg, v); }

// A vreg's value (its low dword for 64-bit types) extended to 32 bits.
void load32(const std::string& reg, Opnd v) { x86HomeLoad32(reg, v); }

// A vreg's value as 64 bits in lo:hi, extended by its own type.
void load64(const std::string& lo, const std::string& hi, Opnd v) { x86HomeLoad64(lo, hi, v); }

// Normalises a 32-bit register to the value range of a narrow type.
void narrow(const std::string& reg, Dtype d) {
  if (isPtr(d) || isStruct(d))
    return;
  int64_t size = symTypeInfo(d).size;
  if (isBool(d)) {
    insn(std::string("movzx ") + reg + ", " + low8(reg));
    return;
  }
  if (size == 1)
    insn(std::string(isSigned(d) ? "movsx " : "movzx ") + reg + ", " + low8(reg));
  else if (size == 2)
    insn(std::string(isSigned(d) ? "movsx " : "movzx ") + reg + ", " + low16(reg));
}

// Stores a 32-bit register into a vreg of at most 4 bytes.
void store32(Opnd v, const std::string& reg, const std::string& addrReg) {
  if (!isMemory(v)) {
    x86Unsupported("a store to a constant");
    return;
  }
  if (v->kind == IR_VREGTYPE_REG) {
    narrow(reg, v->dtype);
    insn("mov dword ptr " + mem(v, addrReg) + ", " + reg);
    return;
  }
  int64_t size = sizeOf(v);
  std::string m = mem(v, addrReg);
  if (size == 1)
    insn("mov byte ptr " + m + ", " + low8(reg));
  else if (size == 2)
    insn("mov word ptr " + m + ", " + low16(reg));
  else
    insn("mov dword ptr " + m + ", " + reg);
}

void store64(Opnd v, const std::string& lo, const std::string& hi, const std::string& addrReg) {
  if (!isWide(v->dtype)) {
    store32(v, lo, addrReg);
    return;
  }
  if (!isMemory(v)) {
    x86Unsupported("a store to a constant");
    return;
  }
  std::string base = mem(v, addrReg);
  std::string high = v->kind == IR_VREGTYPE_REG ? mem(v, addrReg, 4) : base.substr(0, base.size() - 1) + "+4]";
  insn("mov dword ptr " + base + ", " + lo);
  insn("mov dword ptr " + high + ", " + hi);
}

// Stores eax (a 32-bit value of the given signedness) into any integer or
// float destination; edx and ecx may be used.
void storeEax(Opnd dst, bool sign) {
  if (isFloat(dst->dtype)) {
    insn("push eax");
    insn("fild dword ptr [esp]");
    insn("add esp, 4");
    insn(std::string("fstp ") + ptrWord(sizeOf(dst)) + mem(dst, "ecx"));
    return;
  }
  if (is64(dst->dtype)) {
    if (sign) {
      insn("mov edx, eax");
      insn("sar edx, 31");
    } else {
      insn("xor edx, edx");
    }
    store64(dst, "eax", "edx", "ecx");
    return;
  }
  store32(dst, "eax", "edx");
}

// ---- the x87 stack ------------------------------------------------------------------

std::string& constName(double value, Dtype dtype) {
  static std::string text;
  Symbol* lit = symAllocFloatConst(value, dtype);
  text = lit != nullptr ? nameOf(lit) : "0";
  return text;
}

// Pushes a vreg's value onto the x87 stack, converting integers.
void loadFloat(Opnd v) {
  if (isFloat(v->dtype)) {
    if (v->kind == IR_VREGTYPE_IMM) {
      double value = std::bit_cast<double>(v->value);
      insn(std::string("fld ") + (isSingle(v->dtype) ? "dword ptr [" : "qword ptr [") + constName(value, v->dtype) + "]");
      return;
    }
    insn(std::string("fld ") + ptrWord(sizeOf(v)) + mem(v, "ecx"));
    return;
  }
  if (is64(v->dtype)) {
    if (isMemory(v) && v->kind != IR_VREGTYPE_IMM) {
      insn("fild qword ptr " + mem(v, "ecx"));
    } else {
      load64("eax", "edx", v);
      insn("push edx");
      insn("push eax");
      insn("fild qword ptr [esp]");
      insn("add esp, 8");
    }
    if (!isSigned(v->dtype)) {
      // Above 2^63 the signed load is 2^64 too small.
      std::string done = iqFormLabel();
      insn("ftst");
      insn("fnstsw ax");
      insn("sahf");
      insn("jae " + done);
      insn("fadd qword ptr [" + constName(18446744073709551616.0, DT_DOUBLE) + "]");
      x86WriteLabel(done);
    }
    return;
  }
  load32("eax", v);
  if (isBool(v->dtype))
    insn("neg eax");
  if (!isSigned(v->dtype) && !isBool(v->dtype) && sizeOf(v) == 4) {
    insn("push 0");
    insn("push eax");
    insn("fild qword ptr [esp]");
    insn("add esp, 8");
    return;
  }
  insn("push eax");
  insn("fild dword ptr [esp]");
  insn("add esp, 4");
}

// Stores and pops st(0) into a destination of any numeric type; integers
// are rounded by the current rounding mode.
void storeFloat(Opnd dst) {
  if (isFloat(dst->dtype)) {
    insn(std::string("fstp ") + ptrWord(sizeOf(dst)) + mem(dst, "ecx"));
    return;
  }
  if (isBool(dst->dtype)) {
    insn("fldz");
    insn("fucompp");
    insn("fnstsw ax");
    insn("sahf");
    insn("setne al");
    insn("setp cl");
    insn("or al, cl");
    insn("movzx eax, al");
    store32(dst, "eax", "edx");
    return;
  }
  if (is64(dst->dtype) && !isSigned(dst->dtype)) {
    // Values from 2^63 on are stored less 2^63 with the top bit set.
    std::string small = iqFormLabel();
    std::string done = iqFormLabel();
    insn("sub esp, 8");
    insn("fld qword ptr [" + constName(9223372036854775808.0, DT_DOUBLE) + "]");
    insn("fxch st(1)");
    insn("fucom st(1)");
    insn("fnstsw ax");
    insn("sahf");
    insn("jb " + small);
    insn("fsub st, st(1)");
    insn("fstp st(1)");
    insn("fistp qword ptr [esp]");
    insn("pop eax");
    insn("pop edx");
    insn("xor edx, 0x80000000");
    insn("jmp " + done);
    x86WriteLabel(small);
    insn("fstp st(1)");
    insn("fistp qword ptr [esp]");
    insn("pop eax");
    insn("pop edx");
    x86WriteLabel(done);
    store64(dst, "eax", "edx", "ecx");
    return;
  }
  if (is64(dst->dtype) || (sizeOf(dst) == 4 && !isSigned(dst->dtype))) {
    insn("sub esp, 8");
    insn("fistp qword ptr [esp]");
    insn("pop eax");
    insn("pop edx");
    store64(dst, "eax", "edx", "ecx");
    return;
  }
  insn("sub esp, 4");
  insn("fistp dword ptr [esp]");
  insn("pop eax");
  store32(dst, "eax", "edx");
}

// A second float operand as a memory operand text in its own type; other
// operands are converted into a temporary double first.
std::string floatOperand(Opnd v) {
  if (isFloat(v->dtype) && v->kind != IR_VREGTYPE_IMM && v->kind != IR_VREGTYPE_IDX && v->kind != IR_VREGTYPE_PTR)
    return std::string(ptrWord(sizeOf(v))) + mem(v, "ecx");
  loadFloat(v);
  int64_t slot = iqFormTemp(8);
  std::string m = "qword ptr [ebp" + x86TempSlot(slot) + "]";
  insn("fstp " + m);
  return m;
}

// The processor level: 0 the 386, 1 the 486, 2 the 586, 3 the 686; every
// model after the 686 counts as 3.
int64_t cpuLevel() { return cfgGetOption(CFG_OPT_CPU); }

// Replaces st(0) by the rounding of it in the control word's mode bits
// (01: toward minus infinity, 11: toward zero) through the scratch register.
void roundWith(const char* mode, const std::string& reg) {
  insn("sub esp, 4");
  insn("fnstcw [esp]");
  insn("mov " + reg + ", [esp]");
  if (std::strcmp(mode, "11") != 0)
    insn("and " + reg + ", 0b1111001111111111");
  insn("or " + reg + ", 0b0000" + mode + "0000000000");
  insn("push " + reg);
  insn("fldcw [esp]");
  insn("add esp, 4");
  insn("frndint");
  insn("fldcw [esp]");
  insn("add esp, 4");
}

// Values from 2^52 on, infinities and NaNs are their own floor and
// truncation: the fast forms, which go through a 64-bit integer, skip them.
std::string skipIntegral() {
  std::string done = iqFormLabel();
  insn("fld qword ptr [" + constName(4503599627370496.0, DT_DOUBLE) + "]");
  insn("fld st(1)");
  insn("fabs");
  insn("fcomip st, st(1)");
  insn("fstp st(0)");
  insn("jp " + done);
  insn("jae " + done);
  return done;
}

// Floor and truncation on the 686 without touching the control word: the
// nearest integer r, then r - 1 where x lies below r (fcmovb), and for the
// truncation the sign of x given back.
// st(0) becomes its floor, through the 8 bytes at [esp].
void floorTop() {
  insn("fld st(0)");
  insn("fistp qword ptr [esp]");
  insn("fild  qword ptr [esp]");
  insn("fld1");
  insn("fsubr st(0), st(1)");
  insn("fxch st(2)");
  insn("fcomip st, st(1)");
  insn("fcmovb st(0), st(1)");
  insn("fstp st(1)");
}

// A zero is its own floor: the trip through the integer would lose -0's sign.
void floorFast() {
  std::string done = skipIntegral();
  insn("fldz");
  insn("fcomip st, st(1)");
  insn("je " + done);
  insn("sub esp, 8");
  floorTop();
  insn("add esp, 8");
  x86WriteLabel(done);
}

void fixFast() {
  std::string done = skipIntegral();
  insn("sub esp, 8");
  insn("fld st(0)");
  insn("fabs");
  floorTop();
  // t for x >= 0 (so that FIX(0) is +0), -t below.
  insn("fldz");
  insn("fcomip st, st(2)");
  insn("fst st(1)");
  insn("fchs");
  insn("fcmovbe st(0), st(1)");
  insn("fstp st(1)");
  insn("add esp, 8");
  x86WriteLabel(done);
}

}  // namespace

bool x86X87RoundingNeedsReg(int64_t op) { return op == X86_OP_FRAC || cpuLevel() < 3; }

void x86WriteX87Rounding(int64_t op, const std::string& reg) {
  switch (op) {
    case X86_OP_FLOOR:
      if (cpuLevel() >= 3)
        floorFast();
      else
        roundWith("01", reg);
      return;
    case X86_OP_FIX:
      if (cpuLevel() >= 3) {
        fixFast();
        return;
      }
      // -0 + 0 is +0: FIX of a zero is +0, of -0.5 still -0.
      insn("fadd qword ptr [" + constName(0.0, DT_DOUBLE) + "]");
      roundWith("11", reg);
      return;
    case X86_OP_FRAC:
      // x - FIX(x): +0 for an integral x, -0 for -0 (whose FIX is +0).
      insn("fld st(0)");
      insn("fadd qword ptr [" + constName(0.0, DT_DOUBLE) + "]");
      roundWith("11", reg);
      insn("fsubr st(0), st(1)");
      insn("fstp st(1)");
      return;
    default: return;
  }
}

namespace {

// ---- SSE mode ---------------------------------------------------------------------------

// Arithmetic and comparisons run on xmm0 and xmm1 in SSE mode, in the
// precision of their operands; conversions and functions stay on the x87.
bool sseMode() { return cfgGetOption(CFG_OPT_FPU) == 1; }

void loadXmm(const char* xmm, Opnd v, bool single) {
  std::string x = xmm;
  if (isFloat(v->dtype) && v->kind != IR_VREGTYPE_IMM) {
    std::string m = std::string(ptrWord(sizeOf(v))) + mem(v, "ecx");
    if (isSingle(v->dtype) == single)
      insn(std::string(single ? "movss " : "movsd ") + x + ", " + m);
    else
      insn(std::string(single ? "cvtsd2ss " : "cvtss2sd ") + x + ", " + m);
    return;
  }
  if (!isPtr(v->dtype) && !isBool(v->dtype) && !isStruct(v->dtype) && !is64(v->dtype) &&
      (sizeOf(v) < 4 || isSigned(v->dtype))) {
    // An integer that fits a signed dword converts directly.
    load32("eax", v);
    insn(std::string(single ? "cvtsi2ss " : "cvtsi2sd ") + x + ", eax");
    return;
  }
  loadFloat(v);
  insn("sub esp, 8");
  insn("fstp qword ptr [esp]");
  insn(std::string(single ? "cvtsd2ss " : "movsd ") + x + ", qword ptr [esp]");
  insn("add esp, 8");
}

void storeXmm0(Opnd dst, bool single) {
  if (isFloat(dst->dtype)) {
    std::string m = std::string(ptrWord(sizeOf(dst))) + mem(dst, "ecx");
    if (isSingle(dst->dtype) != single)
      insn(single ? "cvtss2sd xmm0, xmm0" : "cvtsd2ss xmm0, xmm0");
    insn(std::string(isSingle(dst->dtype) ? "movss " : "movsd ") + m + ", xmm0");
    return;
  }
  if (single)
    insn("cvtss2sd xmm0, xmm0");
  insn("sub esp, 8");
  insn("movsd qword ptr [esp], xmm0");
  insn("fld qword ptr [esp]");
  insn("add esp, 8");
  storeFloat(dst);
}

bool bothSingle(Opnd a, Opnd b) {
  auto single = [](Opnd v) { return isSingle(v->dtype) || !isFloat(v->dtype); };
  return single(a) && single(b) && (isSingle(a->dtype) || isSingle(b->dtype));
}

// ---- comparisons ---------------------------------------------------------------------

bool isCompare(int32_t op) { return op >= AST_OP_EQ && op <= AST_OP_LE; }

// reg8 = 1 or 0 from the flags: "set" cc from the 486 on; the 386 form
// jumps around a move instead.
void setByte(const std::string& cc, const char* reg8) {
  bool parity = x86CondTestsParity(cc);
  if (cpuLevel() >= 1 && !parity) {
    insn("set" + cc + " " + reg8);
    return;
  }
  std::string done = iqFormLabel();
  insn(std::string("mov ") + reg8 + ", 1");
  x86JumpOn(cc, done, parity ? iqFormLabel() : "");
  insn(std::string("mov ") + reg8 + ", 0");
  x86WriteLabel(done);
}

// al = 1 or 0 from the truth of the flags, then the result or a branch.
void truthResult(Opnd dst, Symbol* label) {
  if (label != nullptr) {
    insn("test al, al");
    jumpTo("nz", label);
    return;
  }
  insn("movzx eax, al");
  if (!isBool(dst->dtype))
    insn("neg eax");
  storeEax(dst, true);
}

// The x87 compare of a with b: loaded in that order, then the processor
// level's form.
void x87Compare(int32_t op, Opnd a, Opnd b, Opnd dst, Symbol* label) {
  loadFloat(a);
  loadFloat(b);
  std::string cc;
  if (cpuLevel() >= 3) {
    cc = x86X87CompareFlags(op, "st(1)", 1);
    insn("fstp st(0)");
  } else {
    insn("fxch");
    cc = x86X87CompareFlags(op, "st(1)", 2);
  }
  if (label != nullptr) {
    jumpTo(cc, label);
    return;
  }
  setByte(cc, "al");
  truthResult(dst, nullptr);
}

void floatCompare(int32_t op, Opnd a, Opnd b, Opnd dst, Symbol* label) {
  if (!sseMode()) {
    x87Compare(op, a, b, dst, label);
    return;
  }
  bool single = bothSingle(a, b);
  loadXmm("xmm0", a, single);
  loadXmm("xmm1", b, single);
  insn(single ? "comiss xmm0, xmm1" : "comisd xmm0, xmm1");
  setByte(x86SseCompareCond(op), "al");
  truthResult(dst, label);
}

void int64Compare(int32_t op, Opnd a, Opnd b, Opnd dst, Symbol* label) {
  insn("push ebx");
  load64("ecx", "ebx", b);
  load64("eax", "edx", a);
  bool sign = isSigned(a->dtype);
  if (op == AST_OP_EQ || op == AST_OP_NE) {
    insn("xor eax, ecx");
    insn("xor edx, ebx");
    insn("or eax, edx");
    setByte(irCondSuffix(op, false), "al");
  } else {
    std::string high = iqFormLabel();
    std::string done = iqFormLabel();
    insn("cmp edx, ebx");
    insn("jne " + high);
    insn("cmp eax, ecx");
    setByte(irCondSuffix(op, false), "al");
    insn("jmp " + done);
    x86WriteLabel(high);
    setByte(irCondSuffix(op, sign), "al");
    x86WriteLabel(done);
  }
  insn("pop ebx");
  truthResult(dst, label);
}

void intCompare(int32_t op, Opnd a, Opnd b, Opnd dst, Symbol* label) {
  bool sign = isSigned(a->dtype) && (isSigned(b->dtype) || b->kind == IR_VREGTYPE_IMM);
  if (b->kind == IR_VREGTYPE_IMM) {
    load32("eax", a);
    insn("cmp eax, " + std::to_string(static_cast<int32_t>(b->value)));
  } else {
    load32("ecx", b);
    load32("eax", a);
    insn("cmp eax, ecx");
  }
  if (label != nullptr) {
    jumpTo(irCondSuffix(op, sign), label);
    return;
  }
  setByte(irCondSuffix(op, sign), "al");
  truthResult(dst, nullptr);
}

// ---- arithmetic ------------------------------------------------------------------------

void floatBop(int32_t op, Opnd a, Opnd b, Opnd dst) {
  if (op == AST_OP_POW || op == AST_OP_ATAN2) {
    loadFloat(a);
    loadFloat(b);
    if (op == AST_OP_ATAN2) {
      insn("fpatan");
    } else {
      insn("sub esp, 16");
      insn("fstp qword ptr [esp+8]");
      insn("fstp qword ptr [esp]");
      insn("call " + x86CName("pow"));
      insn("add esp, 16");
    }
    storeFloat(dst);
    return;
  }
  const char* mnemonic = nullptr;
  switch (op) {
    case AST_OP_ADD: mnemonic = "fadd "; break;
    case AST_OP_SUB: mnemonic = "fsub "; break;
    case AST_OP_MUL: mnemonic = "fmul "; break;
    case AST_OP_DIV: mnemonic = "fdiv "; break;
    default:
      x86Unsupported("floating-point operation " + std::to_string(op));
      return;
  }
  if (sseMode()) {
    bool single = bothSingle(a, b) && (!isFloat(dst->dtype) || isSingle(dst->dtype));
    std::string m = mnemonic;
    m = m.substr(1, 3) + (single ? "ss" : "sd");
    loadXmm("xmm0", a, single);
    loadXmm("xmm1", b, single);
    insn(m + " xmm0, xmm1");
    storeXmm0(dst, single);
    return;
  }
  std::string second = floatOperand(b);
  loadFloat(a);
  insn(mnemonic + second);
  storeFloat(dst);
}

void int64Bop(int32_t op, Opnd a, Opnd b, Opnd dst) {
  bool sign = isSigned(a->dtype);
  bool shiftSign = is64(dst->dtype) ? isSigned(dst->dtype) : sign;
  if ((op == AST_OP_SHL || op == AST_OP_SHR) && b->kind == IR_VREGTYPE_IMM && b->value >= 64) {
    // Every bit is shifted out.
    insn("xor eax, eax");
    insn("xor edx, edx");
    store64(dst, "eax", "edx", "ecx");
    return;
  }
  insn("push ebx");
  load64("ecx", "ebx", b);
  load64("eax", "edx", a);
  switch (op) {
    case AST_OP_ADD: insn("add eax, ecx"); insn("adc edx, ebx"); break;
    case AST_OP_SUB: insn("sub eax, ecx"); insn("sbb edx, ebx"); break;
    case AST_OP_AND: case AST_OP_ANDALSO: insn("and eax, ecx"); insn("and edx, ebx"); break;
    case AST_OP_OR: case AST_OP_ORELSE: insn("or eax, ecx"); insn("or edx, ebx"); break;
    case AST_OP_XOR: insn("xor eax, ecx"); insn("xor edx, ebx"); break;
    case AST_OP_EQV:
      insn("xor eax, ecx"); insn("xor edx, ebx"); insn("not eax"); insn("not edx");
      break;
    case AST_OP_IMP:
      insn("not eax"); insn("not edx"); insn("or eax, ecx"); insn("or edx, ebx");
      break;
    case AST_OP_MUL:
      insn("imul edx, ecx");
      insn("imul ebx, eax");
      insn("add ebx, edx");
      insn("mul ecx");
      insn("add edx, ebx");
      break;
    case AST_OP_SHL:
    case AST_OP_SHR: {
      std::string done = iqFormLabel();
      if (op == AST_OP_SHL) {
        insn("shld edx, eax, cl");
        insn("shl eax, cl");
        insn("test cl, 32");
        insn("jz " + done);
        insn("mov edx, eax");
        insn("xor eax, eax");
      } else {
        insn("shrd eax, edx, cl");
        insn(shiftSign ? "sar edx, cl" : "shr edx, cl");
        insn("test cl, 32");
        insn("jz " + done);
        insn("mov eax, edx");
        insn(shiftSign ? "sar edx, 31" : "xor edx, edx");
      }
      x86WriteLabel(done);
      break;
    }
    case AST_OP_INTDIV:
    case AST_OP_MOD:
      insn("push ebx");
      insn("push ecx");
      insn("push edx");
      insn("push eax");
      insn("call " + x86CName(op == AST_OP_INTDIV ? (sign ? "__divdi3" : "__udivdi3") : (sign ? "__moddi3" : "__umoddi3")));
      insn("add esp, 16");
      break;
    default:
      insn("pop ebx");
      x86Unsupported("64-bit operation " + std::to_string(op));
      return;
  }
  insn("pop ebx");
  if (isFloat(dst->dtype)) {
    insn("push edx");
    insn("push eax");
    insn("fild qword ptr [esp]");
    insn("add esp, 8");
    storeFloat(dst);
    return;
  }
  store64(dst, "eax", "edx", "ecx");
}

void int32Bop(int32_t op, Opnd a, Opnd b, Opnd dst) {
  bool sign = isSigned(a->dtype);
  // A shift is arithmetic by the signedness of its destination.
  bool shiftSign = isPtr(dst->dtype) ? false : isSigned(dst->dtype);
  load32("ecx", b);
  load32("eax", a);
  switch (op) {
    case AST_OP_ADD: insn("add eax, ecx"); break;
    case AST_OP_SUB: insn("sub eax, ecx"); break;
    case AST_OP_MUL: insn("imul eax, ecx"); break;
    case AST_OP_AND: case AST_OP_ANDALSO: insn("and eax, ecx"); break;
    case AST_OP_OR: case AST_OP_ORELSE: insn("or eax, ecx"); break;
    case AST_OP_XOR: insn("xor eax, ecx"); break;
    case AST_OP_EQV:
      insn("xor eax, ecx");
      insn(isBool(dst->dtype) ? "xor eax, 1" : "not eax");
      break;
    case AST_OP_IMP:
      insn(isBool(dst->dtype) ? "xor eax, 1" : "not eax");
      insn("or eax, ecx");
      break;
    case AST_OP_SHL: insn("shl eax, cl"); break;
    case AST_OP_SHR: insn(shiftSign ? "sar eax, cl" : "shr eax, cl"); break;
    case AST_OP_INTDIV:
    case AST_OP_MOD:
      if (sign) {
        x86SignedDivide("ecx", op == AST_OP_MOD);
      } else {
        insn("xor edx, edx");
        insn("div ecx");
      }
      if (op == AST_OP_MOD)
        insn("mov eax, edx");
      break;
    default:
      x86Unsupported("integer operation " + std::to_string(op));
      return;
  }
  storeEax(dst, sign);
}

// ---- calls ---------------------------------------------------------------------------------

struct RegArg {
  int64_t slot;  // temporary holding the value
  int64_t reg;   // ecx or edx
  int64_t level;
};

std::vector<RegArg> regArgs;

// A dword in a temporary of the frame, as the memory forms' copies name it.
IqOperand* tempOperand(int64_t slot) {
  IqOperand* v = iqRegOperand(-1, DT_LONG);
  v->slot = slot;
  return v;
}

void loadRegArgs(int64_t level) {
  for (size_t i = 0; i < regArgs.size();) {
    if (regArgs[i].level == level) {
      iqQueueBinary(X86_OP_LOAD_INT32_FROM_INT32, iqRegOperand(regArgs[i].reg, DT_LONG), tempOperand(regArgs[i].slot),
                    IQ_VARIANT_MEMORY);
      regArgs.erase(regArgs.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      i++;
    }
  }
}

Dtype resultDtypeOf(Symbol* proc) {
  if (proc == nullptr)
    return DT_NOTYPE;
  Dtype real = proc->proc.realDtype;
  return real != 0 && real != DT_NOTYPE ? real : proc->dtype;
}

void callResult(Opnd result, bool floatResult) {
  if (result == nullptr) {
    if (floatResult)
      insn("fstp st(0)");
    return;
  }
  if (isFloat(result->dtype) || floatResult) {
    if (!floatResult) {
      storeEax(result, true);
      return;
    }
    storeFloat(result);
    return;
  }
  if (isStruct(result->dtype)) {
    int64_t size = sizeOf(result);
    insn("mov dword ptr " + mem(result, "ecx") + ", eax");
    if (size > 4)
      insn("mov dword ptr " + mem(result, "ecx", 4) + ", edx");
    return;
  }
  if (is64(result->dtype)) {
    store64(result, "eax", "edx", "ecx");
    return;
  }
  store32(result, "eax", "ecx");
}

// Copies bytes from the address in ecx to the address in edx through eax.
void copyBlock(int64_t bytes) {
  int64_t k = 0;
  for (; k + 4 <= bytes; k += 4) {
    insn("mov eax, dword ptr [ecx" + disp(k) + "]");
    insn("mov dword ptr [edx" + disp(k) + "], eax");
  }
  for (; k < bytes; k++) {
    insn("mov al, byte ptr [ecx" + disp(k) + "]");
    insn("mov byte ptr [edx" + disp(k) + "], al");
  }
}

void copyBlockLong(int64_t bytes) {
  if (bytes <= 64) {
    copyBlock(bytes);
    return;
  }
  insn("push esi");
  insn("push edi");
  insn("mov esi, ecx");
  insn("mov edi, edx");
  insn("mov ecx, " + std::to_string(bytes));
  insn("rep movsb");
  insn("pop edi");
  insn("pop esi");
}

}  // namespace

namespace {

// From the 686 on fcomi, whose flags see b against a (so the conditions
// are mirrored); below it fcom and the status word, C0 and C3 tested by
// mask or through sahf. Unordered operands set every flag (C0, C2 and C3
// below the 686): a condition that such flags would meet tests parity too,
// so that with a NaN operand only <> holds.
struct CompareForm {
  int32_t op;
  const char* fast;
  const char* slow;
  const char* mask;
};

const CompareForm& compareForm(int32_t op) {
  static const CompareForm forms[] = {
      {AST_OP_GT, "b&np", "z", "0b01000001"}, {AST_OP_LT, "a", "b&np", ""},
      {AST_OP_EQ, "e&np", "e&np", ""},        {AST_OP_NE, "ne|p", "ne|p", ""},
      {AST_OP_GE, "be&np", "ae", ""},         {AST_OP_LE, "ae", "be&np", ""},
  };
  const CompareForm* form = &forms[0];
  for (const CompareForm& f : forms)
    if (f.op == op)
      form = &f;
  return *form;
}

}  // namespace

std::string x86X87CompareCond(int32_t op) {
  const CompareForm& form = compareForm(op);
  return cpuLevel() >= 3 ? form.fast : form.slow;
}

std::string x86X87CompareFlags(int32_t op, const std::string& other, int64_t pops) {
  const CompareForm& form = compareForm(op);
  if (cpuLevel() >= 3) {
    insn(std::string(pops > 0 ? "fcomip st, " : "fcomi st, ") + other);
    return form.fast;
  }
  if (pops >= 2)
    insn("fcompp");
  else
    insn(std::string(pops == 1 ? "fcomp " : "fcom ") + other);
  insn("fnstsw ax");
  insn(*form.mask != 0 ? std::string("test ah, ") + form.mask : std::string("sahf"));
  return form.slow;
}

void x86ResetCallState() { regArgs.clear(); }

// ---- operations -------------------------------------------------------------------------

namespace {

// An operation without a result vreg whose value is not an assignment to
// its first operand (only integer arithmetic is): the operand becomes a
// register value, its memory is left alone.
IrVreg* freshDst(IrVreg* a) { return tacAllocVreg(a->dtype, a->subtype); }

void becomeReg(IrVreg* a, const IrVreg* fresh) {
  x86State.regSlots[a] = x86RegSlot(fresh);
  a->kind = IR_VREGTYPE_REG;
  a->regNum = -1;
  a->sym = nullptr;
  a->offset = 0;
  a->multiplier = 0;
  a->indexVreg = nullptr;
}

}  // namespace

void x86ResultInReg(IrVreg* a, int64_t width) {
  IrVreg* fresh = freshDst(a);
  fresh->vectorWidth = width;
  becomeReg(a, fresh);
}

std::string x86FloatConstText(double value, Dtype dtype) { return constName(value, dtype); }

void x86FormLoadFloat(const IqOperand* v) { loadFloat(v); }

void x86FormStoreFloat(const IqOperand* dst) { storeFloat(dst); }

void x86FormLoadXmm(const char* xmm, const IqOperand* v, bool single) { loadXmm(xmm, v, single); }

void x86FormStoreXmm0(const IqOperand* dst, bool single) { storeXmm0(dst, single); }

void x86FormLoad32(const std::string& reg, const IqOperand* v) { load32(reg, v); }

void x86FormStore32(const IqOperand* v, const std::string& reg) { store32(v, reg, "edx"); }

// ---- the memory forms' handlers -----------------------------------------------------------

namespace {

// The words of a move form's node.
enum MoveWord : int64_t { kMoveStore = 0, kMoveConvert = 1 };

// The flush stores the values of eax, ecx and edx before a memory form, so
// the form's claims of them at its node hold; ebx, esi and edi it saves
// around their use.
void claimScratch() {
  for (int64_t reg : {5, 3, 0}) {
    bool free = x86ClaimReg(0, reg);
    assert(free && "eax, ecx and edx are free at a memory form");
    (void)free;
  }
}

void uopForm(int32_t op, Opnd a, Opnd dst) {
  if (isFloat(a->dtype)) {
    if (op == AST_OP_CONVFD2FS) {
      loadFloat(a);
      if (!isSingle(a->dtype)) {
        insn("sub esp, 4");
        insn("fstp dword ptr [esp]");
        insn("fld dword ptr [esp]");
        insn("add esp, 4");
      }
      storeFloat(dst);
      return;
    }
    if (op == AST_OP_SQRT && sseMode()) {
      bool single = isSingle(a->dtype) && (!isFloat(dst->dtype) || isSingle(dst->dtype));
      loadXmm("xmm0", a, single);
      insn(single ? "sqrtss xmm0, xmm0" : "sqrtsd xmm0, xmm0");
      storeXmm0(dst, single);
      return;
    }
    if (op == AST_OP_SGN) {
      loadFloat(a);
      // x against zero: a NaN sets CF as a negative x does, so it gives -1.
      insn("fldz");
      insn("fxch st(1)");
      insn("fucompp");
      insn("fnstsw ax");
      insn("sahf");
      insn("seta al");
      insn("setb cl");
      insn("sub al, cl");
      insn("movsx eax, al");
      storeEax(dst, true);
      return;
    }
    loadFloat(a);
    if (int64_t function = x86X87FunctionOp(op); function != X86_OP_NOP) {
      x86WriteX87Function(function);
      storeFloat(dst);
      return;
    }
    switch (op) {
      case AST_OP_NEG: insn("fchs"); break;
      case AST_OP_ABS: insn("fabs"); break;
      case AST_OP_PLUS: break;
      case AST_OP_SQRT: insn("fsqrt"); break;
      case AST_OP_FLOOR: x86WriteX87Rounding(X86_OP_FLOOR, "eax"); break;
      case AST_OP_FIX: x86WriteX87Rounding(X86_OP_FIX, "eax"); break;
      case AST_OP_FRAC: x86WriteX87Rounding(X86_OP_FRAC, "eax"); break;
      case AST_OP_RSQRT: insn("fsqrt"); [[fallthrough]];
      case AST_OP_RCP:
        insn("fld1");
        insn("fdiv st, st(1)");
        insn("fstp st(1)");
        break;
      default:
        insn("fstp st(0)");
        x86Unsupported("floating-point operation " + std::to_string(op));
        return;
    }
    storeFloat(dst);
    return;
  }
  // ABS and SGN take an unsigned operand as its signed twin.
  bool sign = isSigned(a->dtype) || op == AST_OP_ABS || op == AST_OP_SGN;
  if (is64(a->dtype)) {
    load64("eax", "edx", a);
    switch (op) {
      case AST_OP_NEG: insn("neg eax"); insn("adc edx, 0"); insn("neg edx"); break;
      case AST_OP_NOT: insn("not eax"); insn("not edx"); break;
      case AST_OP_PLUS: break;
      case AST_OP_ABS: {
        if (!sign)
          break;
        std::string done = x86NewLabel();
        insn("test edx, edx");
        insn("jns " + done);
        insn("neg eax");
        insn("adc edx, 0");
        insn("neg edx");
        x86WriteLabel(done);
        break;
      }
      case AST_OP_SGN: {
        std::string done = x86NewLabel();
        insn("mov ecx, eax");
        insn("or ecx, edx");
        insn("jz " + done);
        insn(sign ? "sar edx, 31" : "xor edx, edx");
        insn("mov eax, edx");
        insn("or eax, 1");
        insn("mov edx, eax");
        insn("sar edx, 31");
        x86WriteLabel(done);
        break;
      }
      default:
        x86Unsupported("64-bit operation " + std::to_string(op));
        return;
    }
    if (isFloat(dst->dtype)) {
      insn("push edx");
      insn("push eax");
      insn("fild qword ptr [esp]");
      insn("add esp, 8");
      storeFloat(dst);
    } else {
      store64(dst, "eax", "edx", "ecx");
    }
    return;
  }
  load32("eax", a);
  switch (op) {
    case AST_OP_NEG: insn("neg eax"); break;
    case AST_OP_NOT: insn(isBool(a->dtype) ? "xor eax, 1" : "not eax"); break;
    case AST_OP_PLUS: break;
    case AST_OP_ABS:
      if (sign) {
        insn("cdq");
        insn("xor eax, edx");
        insn("sub eax, edx");
      }
      break;
    case AST_OP_SGN:
      insn("xor ecx, ecx");
      insn("test eax, eax");
      insn(sign ? "setg cl" : "setne cl");
      if (sign)
        insn("sar eax, 31");
      else
        insn("xor eax, eax");
      insn("or eax, ecx");
      break;
    default:
      x86Unsupported("integer operation " + std::to_string(op));
      return;
  }
  storeEax(dst, sign || op == AST_OP_SGN);
}


// Moves a value between any two numeric homes; a conversion turns
// booleans into -1 and 0, a plain store copies them between integers (a
// float always gets -1 or 0).
void moveValue(Opnd dst, Opnd src, bool convert) {
  if (isFloat(dst->dtype) || isFloat(src->dtype)) {
    if (isFloat(dst->dtype) && isFloat(src->dtype) && sizeOf(dst) == sizeOf(src) && src->kind != IR_VREGTYPE_IMM) {
      // Same format. A double goes through the x87 (empty here), as the C
      // back end's does: an 8-byte read of the copy soon after finds one
      // store to forward from, where two dword stores make it wait for
      // memory. A single's bits are copied.
      if (sizeOf(src) == 8) {
        insn("fld qword ptr " + mem(src, "eax"));
        insn("fstp qword ptr " + mem(dst, "ecx"));
      } else {
        insn("mov eax, dword ptr " + mem(src, "eax"));
        insn("mov dword ptr " + mem(dst, "ecx") + ", eax");
      }
      return;
    }
    // A boolean is -1 or 0 as a float, stored or converted alike.
    loadFloat(src);
    storeFloat(dst);
    return;
  }
  if (isBool(dst->dtype) && !isBool(src->dtype)) {
    if (is64(src->dtype)) {
      load64("eax", "edx", src);
      insn("or eax, edx");
    } else {
      load32("eax", src);
      insn("test eax, eax");
    }
    insn("setne al");
    insn("movzx eax, al");
    store32(dst, "eax", "edx");
    return;
  }
  if (isBool(src->dtype) && !isBool(dst->dtype) && convert) {
    load32("eax", src);
    insn("neg eax");
    storeEax(dst, true);
    return;
  }
  if (is64(dst->dtype)) {
    load64("eax", "edx", src);
    store64(dst, "eax", "edx", "ecx");
    return;
  }
  load32("eax", src);
  store32(dst, "eax", "edx");
}


}  // namespace

void x86FormBop(IqOperand* dst, IqOperand* a, IqOperand* b, int64_t word, Symbol* label) {
  claimScratch();
  auto op = static_cast<int32_t>(word);
  bool floating = isFloat(a->dtype) || isFloat(b->dtype) || (op == AST_OP_DIV);
  if (isCompare(op)) {
    if (floating)
      floatCompare(op, a, b, dst, label);
    else if (is64(a->dtype) || is64(b->dtype))
      int64Compare(op, a, b, dst, label);
    else
      intCompare(op, a, b, dst, label);
    return;
  }
  if (floating)
    floatBop(op, a, b, dst);
  else if (is64(a->dtype) || is64(dst->dtype))
    int64Bop(op, a, b, dst);
  else
    int32Bop(op, a, b, dst);
}

void x86FormUop(IqOperand* dst, IqOperand* a, IqOperand*, int64_t word, Symbol*) {
  claimScratch();
  uopForm(static_cast<int32_t>(word), a, dst);
}

void x86FormMove(IqOperand* dst, IqOperand* src, IqOperand*, int64_t word, Symbol*) {
  claimScratch();
  if (word == kMoveStore && isStruct(dst->dtype) && isMemory(src)) {
    int64_t bytes = sizeOf(dst);
    loadAddress("ecx", src);
    insn("push ecx");
    loadAddress("edx", dst);
    insn("pop ecx");
    copyBlockLong(bytes);
    return;
  }
  moveValue(dst, src, word == kMoveConvert);
}

// A function's value on its way out: floats onto the x87 stack, a record
// of up to 8 bytes into edx:eax.
void x86FormLoad(IqOperand*, IqOperand* value, IqOperand*, int64_t, Symbol*) {
  claimScratch();
  if (isFloat(value->dtype)) {
    loadFloat(value);
    return;
  }
  int64_t size = sizeOf(value);
  std::string base = mem(value, "ecx");
  insn("mov eax, dword ptr " + base);
  if (size > 4)
    insn("mov edx, dword ptr " + base.substr(0, base.size() - 1) + "+4]");
}

// What a pop leaves in eax (and edx) into its destination; a constant pops
// that many bytes.
void x86FormPopStore(IqOperand* v, IqOperand*, IqOperand*, int64_t, Symbol*) {
  claimScratch();
  if (v->kind == IR_VREGTYPE_IMM) {
    insn("add esp, " + std::to_string(v->value));
    return;
  }
  if (sizeOf(v) == 8) {
    if (isFloat(v->dtype)) {
      insn("mov dword ptr " + mem(v, "ecx") + ", eax");
      std::string m = mem(v, "ecx", 4);
      if (v->kind != IR_VREGTYPE_REG)
        m = mem(v, "ecx").substr(0, mem(v, "ecx").size() - 1) + "+4]";
      insn("mov dword ptr " + m + ", edx");
    } else {
      store64(v, "eax", "edx", "ecx");
    }
    return;
  }
  if (isFloat(v->dtype))
    insn("mov dword ptr " + mem(v, "ecx") + ", eax");
  else
    store32(v, "eax", "ecx");
}

// eax into a destination the load-and-store path of an address cannot take.
void x86FormAddrStore(IqOperand* dst, IqOperand*, IqOperand*, int64_t, Symbol*) {
  claimScratch();
  store32(dst, "eax", "ecx");
}

// A float constant argument, through the x87 stack.
void x86FormPushFloat(IqOperand*, IqOperand* arg, IqOperand*, int64_t, Symbol*) {
  claimScratch();
  int64_t size = sizeOf(arg);
  loadFloat(arg);
  insn("sub esp, " + std::to_string(size));
  insn(std::string("fstp ") + ptrWord(size) + "[esp]");
}

void x86FormCallResult(IqOperand* result, IqOperand*, IqOperand*, int64_t floatResult, Symbol*) {
  claimScratch();
  callResult(result, floatResult != 0);
}

// The flags of a float value against zero, for the branch that follows.
void x86FormTest(IqOperand*, IqOperand* v, IqOperand*, int64_t, Symbol*) {
  claimScratch();
  loadFloat(v);
  insn("fldz");
  insn("fucompp");
  insn("fnstsw ax");
  insn("sahf");
}

// ---- the operations -------------------------------------------------------------------------

namespace {

X86Op family3(X86Op int32Member, X86ValueClass cls) {
  return cls == X86_VC_FLOAT ? X86Op(int32Member + 1) : cls == X86_VC_INT64 ? X86Op(int32Member + 2) : int32Member;
}

X86Op family2(X86Op int32Member, X86ValueClass cls) {
  return cls == X86_VC_INT64 ? X86Op(int32Member + 1) : int32Member;
}

// The slot of a binary memory form: its operator in the class of the
// values it computes on. The handler decides by the operator.
X86Op bopSlot(int32_t op, X86ValueClass cls) {
  switch (op) {
    case AST_OP_GT: return family3(X86_OP_GT_INT32, cls);
    case AST_OP_LT: return family3(X86_OP_LT_INT32, cls);
    case AST_OP_EQ: return family3(X86_OP_EQ_INT32, cls);
    case AST_OP_NE: return family3(X86_OP_NE_INT32, cls);
    case AST_OP_GE: return family3(X86_OP_GE_INT32, cls);
    case AST_OP_LE: return family3(X86_OP_LE_INT32, cls);
    case AST_OP_SUB: return family3(X86_OP_SUB_INT32, cls);
    case AST_OP_MUL: return family3(X86_OP_MUL_INT32, cls);
    case AST_OP_DIV: return X86_OP_DIV_FLOAT;
    case AST_OP_INTDIV: return X86_OP_DIV_INT32;
    case AST_OP_MOD: return X86_OP_MOD_INT32;
    case AST_OP_SHL: return family2(X86_OP_SHL_INT32, cls);
    case AST_OP_SHR: return family2(X86_OP_SHR_INT32, cls);
    case AST_OP_AND:
    case AST_OP_ANDALSO: return family2(X86_OP_AND_INT32, cls);
    case AST_OP_OR:
    case AST_OP_ORELSE: return family2(X86_OP_OR_INT32, cls);
    case AST_OP_XOR: return family2(X86_OP_XOR_INT32, cls);
    case AST_OP_EQV: return family2(X86_OP_EQV_INT32, cls);
    case AST_OP_IMP: return family2(X86_OP_IMP_INT32, cls);
    case AST_OP_POW: return X86_OP_POW;
    case AST_OP_ATAN2: return X86_OP_ATAN2;
    default: return family3(X86_OP_ADD_INT32, cls);
  }
}

X86Op uopSlot(int32_t op, X86ValueClass cls) {
  switch (op) {
    case AST_OP_NOT: return family2(X86_OP_NOT_INT32, cls);
    case AST_OP_PLUS: return family3(X86_OP_MOV_INT32, cls);
    case AST_OP_ABS: return family3(X86_OP_ABS_INT32, cls);
    case AST_OP_SGN: return family3(X86_OP_SGN_INT32, cls);
    case AST_OP_FIX: return X86_OP_FIX;
    case AST_OP_FRAC: return X86_OP_FRAC;
    case AST_OP_CONVFD2FS: return X86_OP_CONVFD2FS;
    case AST_OP_SIN: return X86_OP_SIN;
    case AST_OP_ASIN: return X86_OP_ASIN;
    case AST_OP_COS: return X86_OP_COS;
    case AST_OP_ACOS: return X86_OP_ACOS;
    case AST_OP_TAN: return X86_OP_TAN;
    case AST_OP_ATAN: return X86_OP_ATAN;
    // The x87 forms of the reciprocals go through fsqrt and fdiv.
    case AST_OP_SQRT:
    case AST_OP_RSQRT:
    case AST_OP_RCP: return X86_OP_SQRT;
    case AST_OP_LOG: return X86_OP_LOG;
    case AST_OP_EXP: return X86_OP_EXP;
    case AST_OP_FLOOR: return X86_OP_FLOOR;
    default: return family3(X86_OP_NEG_INT32, cls);
  }
}

X86ValueClass classOf(bool floating, bool wide) {
  return floating ? X86_VC_FLOAT : wide ? X86_VC_INT64 : X86_VC_INT32;
}

IqOperand* copyOf(IrVreg* v) { return iqCloneFormOperand(v); }

bool intUopKnown(int32_t op) {
  return op == AST_OP_NEG || op == AST_OP_NOT || op == AST_OP_PLUS || op == AST_OP_ABS || op == AST_OP_SGN;
}

}  // namespace

void x86EmitBop(int32_t op, IrVreg* a, IrVreg* b, IrVreg* result, Symbol* label) {
  if (x86SseIsVector(a, b)) {
    x86State.lastResult = nullptr;
    x86SseVectorBop(op, a, b, result);
    return;
  }
  bool floating = isFloat(a->dtype) || isFloat(b->dtype) || (op == AST_OP_DIV);
  if (result == nullptr && label == nullptr && a->kind != IR_VREGTYPE_REG && (floating || isCompare(op))) {
    IrVreg* fresh = freshDst(a);
    x86EmitBop(op, a, b, fresh, nullptr);
    becomeReg(a, fresh);
    return;
  }
  IrVreg* dst = result != nullptr ? result : a;
  x86State.lastResult = nullptr;
  if (isCompare(op)) {
    // A compare that branches has no result.
    X86ValueClass cls = classOf(floating, is64(a->dtype) || is64(b->dtype));
    iqQueueForm(bopSlot(op, cls), label != nullptr ? nullptr : copyOf(dst), copyOf(a), copyOf(b), op, label);
    if (label == nullptr)
      x86State.lastResult = dst;
    return;
  }
  if (label != nullptr) {
    x86Unsupported("a branch on operation " + std::to_string(op));
    return;
  }
  X86ValueClass cls = classOf(floating, is64(a->dtype) || is64(dst->dtype));
  iqQueueForm(bopSlot(op, cls), copyOf(dst), copyOf(a), copyOf(b), op);
  x86State.lastResult = dst;
}

void x86EmitUop(int32_t op, IrVreg* a, IrVreg* result) {
  if (x86SseIsVector(a, nullptr)) {
    x86State.lastResult = nullptr;
    x86SseVectorUop(op, a, result);
    return;
  }
  if (result == nullptr && a->kind != IR_VREGTYPE_REG && isFloat(a->dtype)) {
    IrVreg* fresh = freshDst(a);
    x86EmitUop(op, a, fresh);
    becomeReg(a, fresh);
    return;
  }
  IrVreg* dst = result != nullptr ? result : a;
  x86State.lastResult = nullptr;
  bool floating = isFloat(a->dtype);
  if (floating && op != AST_OP_CONVFD2FS) {
    // The SSE forms of x86_sse.cpp first.
    if (sseMode() && x86SseUop(op, a, dst))
      return;
    if (x86SseFastSinCos(op, a)) {
      x86SseSinCos(op, a, dst);
      return;
    }
    if ((op == AST_OP_RSQRT || op == AST_OP_RCP) && sseMode() && isSingle(a->dtype)) {
      x86SseRecip(op, a, dst);
      return;
    }
  }
  iqQueueForm(uopSlot(op, classOf(floating, is64(a->dtype))), copyOf(dst), copyOf(a), nullptr, op);
  if (!floating && intUopKnown(op))
    x86State.lastResult = dst;
}

void x86EmitConvert(IrVreg* dst, IrVreg* src) {
  x86State.lastResult = nullptr;
  if (x86SseIsVector(dst, src)) {
    x86SseVectorMove(dst, src);
    return;
  }
  if ((isFloat(dst->dtype) || isFloat(src->dtype)) && sseMode() && x86SseConvert(dst, src))
    return;
  IqOperand* d = copyOf(dst);
  IqOperand* s = copyOf(src);
  iqQueueForm(iqStoreOp(d, s), d, s, nullptr, kMoveConvert);
}

void x86EmitStore(IrVreg* dst, IrVreg* src) {
  x86State.lastResult = nullptr;
  if (x86SseIsVector(dst, src)) {
    x86SseVectorMove(dst, src);
    return;
  }
  IqOperand* d = copyOf(dst);
  IqOperand* s = copyOf(src);
  iqQueueForm(iqStoreOp(d, s), d, s, nullptr, kMoveStore);
}

namespace {

// Loads of the memory forms as queued nodes: the copies carry every
// frame slot, so the handler writes the same lines at flush time.
void queueLoad32(IrVreg* v) {
  iqQueueBinary(X86_OP_LOAD_INT32_FROM_INT32, iqRegOperand(5, DT_LONG), iqCloneMemoryForm(v), IQ_VARIANT_MEMORY);
}
void queueLoad64(IrVreg* v) {
  iqQueueBinary(X86_OP_LOAD_INT64_FROM_INT64, iqPairOperand(5, 0, DT_LONGINT), iqCloneMemoryForm(v),
                IQ_VARIANT_MEMORY);
}
// eax into a home of at most 4 bytes (not a record).
void queueStore32(IrVreg* v) {
  iqQueueBinary(X86_OP_STORE_INT32_FROM_INT32, iqCloneMemoryForm(v), iqRegOperand(5, DT_LONG), IQ_VARIANT_MEMORY);
}

}  // namespace

void x86EmitLoadRes(IrVreg* value, IrVreg*) {
  x86State.lastResult = nullptr;
  if (isFloat(value->dtype)) {
    iqQueueForm(X86_OP_LOAD_FLOAT_FROM_FLOAT, nullptr, copyOf(value), nullptr, 0);
    return;
  }
  if (isStruct(value->dtype)) {
    iqQueueForm(X86_OP_LOAD_INT64_FROM_INT64, nullptr, copyOf(value), nullptr, 0);
    return;
  }
  if (is64(value->dtype))
    queueLoad64(value);
  else
    queueLoad32(value);
}

void x86EmitStack(int32_t op, IrVreg* v, int64_t) {
  x86State.lastResult = nullptr;
  if (op == AST_OP_PUSH) {
    if (v->kind == IR_VREGTYPE_IMM && !is64(v->dtype) && !isFloat(v->dtype)) {
      iqPush(iqImmOperand(isBool(v->dtype) ? (v->value != 0) : static_cast<int32_t>(v->value), DT_LONG));
      return;
    }
    int64_t size = isStruct(v->dtype) ? 4 : sizeOf(copyOf(v));
    if (size == 8) {
      queueLoad64(v);
      iqPush(iqPairOperand(5, 0, DT_LONGINT));
    } else {
      queueLoad32(v);
      iqPush(iqRegOperand(5, DT_LONG));
    }
    return;
  }
  if (op == AST_OP_POP) {
    IqOperand* c = copyOf(v);
    X86Op slot = family3(X86_OP_POP_INT32, classOf(isFloat(v->dtype), is64(v->dtype)));
    if (v->kind == IR_VREGTYPE_IMM) {
      iqQueueForm(slot, c, nullptr, nullptr, 0);
      return;
    }
    if (sizeOf(c) == 8) {
      iqPop(iqRegOperand(5, DT_LONG));
      iqPop(iqRegOperand(0, DT_LONG));
      iqQueueForm(slot, c, nullptr, nullptr, 0);
      return;
    }
    iqPop(iqRegOperand(5, DT_LONG));
    if (isMemory(c) && !isStruct(v->dtype))
      queueStore32(v);
    else
      iqQueueForm(slot, c, nullptr, nullptr, 0);
    return;
  }
  x86Unsupported("stack operation " + std::to_string(op));
}

void x86EmitAddr(int32_t op, IrVreg* a, IrVreg* result) {
  x86State.lastResult = nullptr;
  iqQueueBinary(X86_OP_LOAD_INT32_FROM_INT32, iqRegOperand(5, DT_LONG), iqCloneMemoryForm(a),
                op == AST_OP_ADDROF && a->kind != IR_VREGTYPE_IMM ? IQ_VARIANT_ADDRESS : IQ_VARIANT_MEMORY);
  if (result == nullptr)
    return;
  IqOperand* r = copyOf(result);
  if (!isMemory(r) || isStruct(result->dtype))
    iqQueueForm(X86_OP_ADDROF, r, nullptr, nullptr, 0);
  else
    queueStore32(result);
}

void x86EmitPushArg(Symbol* param, IrVreg* arg, int64_t udtLength, int64_t level, IrVreg* regVreg) {
  x86State.lastResult = nullptr;
  if (regVreg != nullptr && param != nullptr && (param->param.paramReg == 1 || param->param.paramReg == 2)) {
    // Loaded into its register only at the call: the other arguments'
    // code uses every scratch register.
    int64_t slot = x86NewTemp(8);
    queueLoad32(arg);
    iqQueueBinary(X86_OP_STORE_INT32_FROM_INT32, tempOperand(slot), iqRegOperand(5, DT_LONG), IQ_VARIANT_MEMORY);
    regArgs.push_back({slot, param->param.paramReg == 1 ? 3 : 0, level});
    return;
  }
  if (udtLength > 0) {
    iqPushRecord(iqCloneMemoryForm(arg), udtLength);
    return;
  }
  if (isStruct(arg->dtype)) {
    x86Unsupported("a record argument without its length");
    return;
  }
  IqOperand* c = copyOf(arg);
  int64_t size = sizeOf(c);
  if (isFloat(arg->dtype) && arg->kind == IR_VREGTYPE_IMM) {
    iqQueueForm(X86_OP_PUSH_FLOAT, nullptr, c, nullptr, 0);
    return;
  }
  if (size == 8) {
    queueLoad64(arg);
    iqPush(iqPairOperand(5, 0, DT_LONGINT));
    return;
  }
  if (arg->kind == IR_VREGTYPE_IMM) {
    iqPush(iqImmOperand(isBool(arg->dtype) ? (arg->value != 0) : static_cast<int32_t>(arg->value), DT_LONG));
    return;
  }
  queueLoad32(arg);
  iqPush(iqRegOperand(5, DT_LONG));
}

void x86EmitCallInsn(IrVreg* pointer, Symbol* proc, int64_t bytesToPop, int64_t level) {
  x86State.lastResult = nullptr;
  if (pointer != nullptr)
    queueLoad32(pointer);
  loadRegArgs(level);
  if (pointer != nullptr)
    iqCallPtr(iqRegOperand(5, DT_POINTER), bytesToPop > 0 ? bytesToPop : 0, proc);
  else
    iqCall(proc, bytesToPop > 0 ? bytesToPop : 0);
}

void x86EmitCallResult(Symbol* proc, IrVreg* result) {
  bool floatResult = x86CallReturnsFloat(proc);
  if (result == nullptr && !floatResult)
    return;
  iqQueueForm(X86_OP_CALL, result != nullptr ? copyOf(result) : nullptr, nullptr, nullptr, floatResult ? 1 : 0);
}

bool x86CallReturnsFloat(Symbol* proc) {
  Dtype type = resultDtypeOf(proc);
  return proc != nullptr && type != DT_NOTYPE && isFloat(type);
}

void x86SetLastResult(IrVreg* v) { x86State.lastResult = v; }

void x86EmitStackAlign(int64_t bytes) {
  if (bytes > 0)
    iqStackAdjust(bytes);
}

void x86EmitJumpPtr(IrVreg* target) {
  queueLoad32(target);
  iqJumpPtr(iqRegOperand(5, DT_POINTER));
}

void x86EmitBranch(int32_t op, Symbol* label) {
  switch (op) {
    case AST_OP_JMP: iqJump(label); return;
    case AST_OP_CALL: iqCall(label, 0); return;
    case AST_OP_JEQ:
    case AST_OP_JNE: {
      IrVreg* v = x86State.lastResult;
      if (v == nullptr) {
        x86Unsupported("a branch without a value");
        return;
      }
      if (is64(v->dtype)) {
        queueLoad64(v);
        iqOr(iqRegOperand(5, DT_LONG), iqRegOperand(0, DT_LONG));
      } else if (isFloat(v->dtype)) {
        iqQueueForm(X86_OP_BRANCH, nullptr, copyOf(v), nullptr, 0);
      } else {
        queueLoad32(v);
        iqCmpNe(nullptr, nullptr, iqRegOperand(5, DT_LONG), nullptr);
      }
      jumpTo(op == AST_OP_JEQ ? "e" : "ne", label);
      return;
    }
    default:
      x86Unsupported("branch " + std::to_string(op));
  }
}

void x86EmitJmpTb(IrVreg*, Symbol* tableSym, const int64_t* values, Symbol* const* labels, int64_t count,
                  Symbol* defLabel, int64_t bias, int64_t span) {
  x86BlockEnd();
  if (tableSym == nullptr)
    return;
  iqJumpTable(tableSym, values, labels, count, defLabel, bias, span);
}

void x86EmitMem(int32_t op, IrVreg* dst, IrVreg* src, int64_t bytes) {
  x86State.lastResult = nullptr;
  if (op == AST_OP_MEMMOVE) {
    iqMemMove(iqCloneMemoryForm(dst), iqCloneMemoryForm(src), bytes);
    return;
  }
  if (op == AST_OP_MEMCLEAR) {
    if (src == nullptr) {
      x86Unsupported("a block clear without a size");
      return;
    }
    iqMemClear(iqCloneMemoryForm(dst), iqCloneMemoryForm(src));
    return;
  }
  x86Unsupported(op == AST_OP_MEMSWAP ? "a block swap" : "block operation " + std::to_string(op));
}

void x86EmitLabel(Symbol* label) {
  x86BlockEnd();
  iqLabel(label);
}

void x86EmitLabelNoFlush(Symbol* label) {
  x86State.lastResult = nullptr;
  iqLabel(label);
}

void x86EmitReturn(int64_t bytesToPop) {
  x86BlockEnd();
  iqReturn(bytesToPop > 0 ? bytesToPop : 0);
}

void x86EmitComment(const char* text) {
  std::string line;
  for (const char* c = text; *c != 0; c++)
    line += (*c == '\n' || *c == '\r') ? ' ' : *c;
  iqComment(line);
}

std::string x86AsmLineText(AstAsmItem* first) {
  std::string line;
  for (AstAsmItem* item = first; item != nullptr; item = item->next) {
    if (item->kind == 0 && item->text != nullptr) {
      line += item->text;
    } else if (item->kind == 1 && item->sym != nullptr) {
      // "ebp-8" alone is no operand: outside brackets a frame variable
      // gets them, so that both "[n]" and "n" name its memory.
      bool bracket = isFrameSym(item->sym) && std::count(line.begin(), line.end(), '[') <=
                                                  std::count(line.begin(), line.end(), ']');
      if (bracket) {
        // Without a size keyword the variable's own size is meant.
        size_t end = line.find_last_not_of(" \t");
        std::string tail = end == std::string::npos || end < 2 ? "" : line.substr(end - 2, 3);
        for (char& c : tail)
          c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        Dtype type = item->sym->dtype;
        int64_t size = isPtr(type) ? 4 : isStruct(type) ? 0 : symTypeInfo(type).size;
        if (tail != "ptr" && (size == 1 || size == 2 || size == 4 || size == 8) &&
            (isPtr(type) || symTypeInfo(type).dclass <= DATACLASS_FLOAT))
          line += ptrWord(size);
        line += '[';
      }
      line += nameOf(item->sym);
      if (item->sym->offset != 0)
        line += disp(item->sym->offset);
      if (bracket)
        line += ']';
    }
  }
  return line;
}

void x86EmitVarArgOp(int32_t, IrVreg*, IrVreg*, IrVreg*) {}
