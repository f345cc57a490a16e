// The SSE forms of the 32-bit back end (-fpu sse), in two layers. The
// register forms, called by the flush, keep scalar float values in
// xmm0-xmm6 within a block (see "values in xmm registers" below) and queue
// their operations, x87 detours included, as nodes for the SSE handlers of
// the operation table (x86_sse_handlers.cpp). The memory forms take what
// those leave: values the vectoriser merged into 2 to 4 lanes (2 for
// double) are moved whole between memory and xmm0/xmm1, computed with the
// packed instructions and stored lane by lane where a store must not touch
// the bytes after the last lane; their scalar forms (conversions, fast-mode
// sine and cosine) work on xmm0, with operands from memory and results
// back there, as form nodes like the other memory forms. Nothing is
// written while queued. xmm7 is every form's scratch register.
#include <algorithm>
#include <bit>

#include "ast/ast.h"
#include "backend/x86/x86.h"
#include "backend/x86/x86_queue.h"
#include "backend/x86/x86_regs.h"
#include "base/cfg.h"

namespace {

void insn(const std::string& text) { x86WriteInsn(text); }

bool isSingle(Dtype d) { return !dtypeIsPtr(d) && dtypeBase(d) == DT_SINGLE; }

bool isFloat(Dtype d) { return !dtypeIsPtr(d) && symTypeInfo(d).dclass == DATACLASS_FLOAT; }

// The destination of an operation that writes its first operand: a
// register of its own when the operand is memory.
IrVreg* ownResult(IrVreg* a, IrVreg* result, int64_t width) {
  if (result != nullptr)
    return result;
  if (a->kind != IR_VREGTYPE_REG)
    x86ResultInReg(a, width);
  return a;
}

// A scalar memory form: a form node in the slot given, its word the
// operator with the SSE bit; the handler works on xmm0.
void queueForm(X86Op slot, IrVreg* dst, IrVreg* a, int64_t op) {
  IqOperand* d = iqCloneFormOperand(dst);
  iqQueueForm(slot, d, iqCloneFormOperand(a), nullptr, kSseFormWord | op);
}

}  // namespace

// The vector forms are form nodes too: their operands are copies of the
// vregs in their homes (slots taken as the lines always took them), read
// and written whole by the handlers through xmm0 and xmm1.

bool x86SseIsVector(const IrVreg* a, const IrVreg* b) {
  return a->vectorWidth > 0 || (b != nullptr && b->vectorWidth > 0);
}

void x86SseVectorBop(int32_t op, IrVreg* a, IrVreg* b, IrVreg* result) {
  X86Op form = X86_OP_NOP;
  switch (op) {
    case AST_OP_ADD: form = X86_OP_ADD_FLOAT; break;
    case AST_OP_SUB: form = X86_OP_SUB_FLOAT; break;
    case AST_OP_MUL: form = X86_OP_MUL_FLOAT; break;
    case AST_OP_DIV: form = X86_OP_DIV_FLOAT; break;
    default:
      x86Unsupported("vector operation " + std::to_string(op));
      return;
  }
  int64_t width = std::max(a->vectorWidth, b->vectorWidth);
  IqOperand* left = iqCloneMemoryForm(a);
  IqOperand* right = iqCloneMemoryForm(b);
  IqOperand* dst = iqCloneMemoryForm(ownResult(a, result, width));
  iqQueueForm(form, dst, left, right, kSseFormWord | op);
}

void x86SseVectorUop(int32_t op, IrVreg* a, IrVreg* result) {
  int64_t width = a->vectorWidth;
  switch (op) {
    case AST_OP_CONVFD2FS:
      // Packed conversions round to single already.
      return;
    case AST_OP_SWZREP: {
      IqOperand* src = iqCloneMemoryForm(a);
      IqOperand* dst = iqCloneMemoryForm(ownResult(a, result, width));
      iqQueueForm(X86_OP_SWZREP, dst, src, nullptr, kSseFormWord | op);
      return;
    }
    case AST_OP_HADD: {
      IqOperand* src = iqCloneMemoryForm(a);
      IrVreg* dst = result != nullptr ? result : a;
      dst->vectorWidth = 0;
      if (result == nullptr)
        dst = ownResult(a, nullptr, 0);
      iqQueueForm(X86_OP_HADD, iqCloneMemoryForm(dst), src, nullptr, kSseFormWord | op);
      return;
    }
    default:
      x86Unsupported("vector operation " + std::to_string(op));
      return;
  }
}

// In the slot of the float store, told from a conversion by its widths.
void x86SseVectorMove(IrVreg* dst, IrVreg* src) {
  if (!isFloat(dst->dtype) || !isFloat(src->dtype)) {
    x86Unsupported("a vector of a non-float type");
    return;
  }
  IqOperand* from = iqCloneMemoryForm(src);
  iqQueueForm(X86_OP_STORE_FLOAT_FROM_FLOAT, iqCloneMemoryForm(dst), from, nullptr, kSseFormWord);
}

namespace {

// A single-precision constant by its bit pattern, as a memory operand.
std::string bitsConst(uint32_t bits) {
  return "dword ptr [" + x86FloatConstText(std::bit_cast<float>(bits), DT_SINGLE) + "]";
}

}  // namespace

void sseSinCosConstants() {
  for (uint32_t bits : {0x3FC90FDBu, 0x3F22F983u, 0x3F800000u, 0xBB996966u, 0x3DA335E3u, 0xBF255DE7u})
    (void)bitsConst(bits);
}

bool x86SseFastSinCos(int32_t op, const IrVreg* a) {
  return (op == AST_OP_SIN || op == AST_OP_COS) && cfgGetOption(CFG_OPT_FPU) == 1 &&
         cfgGetOption(CFG_OPT_FPMODE) == 1 && isSingle(a->dtype);
}

// Fast sine and cosine of a single in register v, without a branch: the
// argument in quarter periods t, q its integer part and f = t - q; the
// reduced u is f for an even q and 1 - f for an odd one, the sign bit 1 of
// q (and x's own sign for the sine), and the result u times the Taylor
// polynomial of sin(pi/2 u) to the 7th power in u. a and b are integer
// scratch registers, x and xmm7 xmm scratch registers. The absolute-value
// mask is built in xmm7 rather than read as a 16-byte literal.
void sseSinCosApprox(const std::string& v, const std::string& a, const std::string& b, const std::string& x,
                     bool sine) {
  const std::string halfPi = bitsConst(0x3FC90FDB);
  const std::string twoByPi = bitsConst(0x3F22F983);
  insn("sub esp, 4");
  if (sine) {
    insn("movss dword ptr [esp], " + v);
    insn("mulss " + v + ", " + twoByPi);
    insn("and dword ptr [esp], 0x80000000");
  }
  insn("mov " + a + ", 0x7FFFFFFF");
  insn("movd xmm7, " + a);
  insn("andps " + v + ", xmm7");
  if (!sine) {
    insn("addss " + v + ", " + halfPi);
    insn("mulss " + v + ", " + twoByPi);
  }
  insn("cvttss2si " + a + ", " + v);
  insn("movss xmm7, " + bitsConst(0x3F800000));
  insn("mov " + b + ", " + a);
  insn("cvtsi2ss " + x + ", " + a);
  insn("shl " + b + ", 30");
  insn("not " + a);
  insn("and " + b + ", 0x80000000");
  insn("and " + a + ", 1");
  insn("subss " + v + ", " + x);
  insn("dec " + a);
  insn("minss " + v + ", xmm7");
  insn("movd " + x + ", " + a);
  insn("subss xmm7, " + v);
  insn("andps xmm7, " + x);
  insn("andnps " + x + ", " + v);
  insn("orps xmm7, " + x);
  if (sine)
    insn("xor " + b + ", dword ptr [esp]");
  insn("movd " + a + ", xmm7");
  insn("mulss xmm7, xmm7");
  insn("or " + b + ", " + a);
  insn("movss " + x + ", xmm7");
  insn("mulss xmm7, " + bitsConst(0xBB996966));
  insn("addss xmm7, " + bitsConst(0x3DA335E3));
  insn("mulss xmm7, " + x);
  insn("movd " + v + ", " + b);
  insn("addss xmm7, " + bitsConst(0xBF255DE7));
  insn("mulss xmm7, " + x);
  insn("addss xmm7, " + halfPi);
  insn("mulss " + v + ", xmm7");
  insn("add esp, 4");
}

// The memory forms: xmm0 holds the value, xmm1, xmm7, ecx and edx are
// free between operations here.
void x86SseSinCos(int32_t op, IrVreg* a, IrVreg* dst) {
  queueForm(op == AST_OP_SIN ? X86_OP_SIN : X86_OP_COS, dst, a, op);
}

// Reciprocal and reciprocal square root of a single, the approximations
// that fast mode asks for.
void x86SseRecip(int32_t op, IrVreg* a, IrVreg* dst) {
  queueForm(op == AST_OP_RSQRT ? X86_OP_RSQRT : X86_OP_RCP, dst, a, op);
}

// ---- scalar forms ------------------------------------------------------------------

namespace {

const char* sfx(bool single) { return single ? "s" : "d"; }

// Masks are built in a register, so that no packed operation reads 16
// bytes of a 4- or 8-byte literal.
void signMask(const std::string& xmm, bool single) {
  insn("pcmpeqd " + xmm + ", " + xmm);
  insn(single ? "pslld " + xmm + ", 31" : "psllq " + xmm + ", 63");
}

void absMask(const std::string& xmm, bool single) {
  insn("pcmpeqd " + xmm + ", " + xmm);
  insn(single ? "psrld " + xmm + ", 1" : "psrlq " + xmm + ", 1");
}

// -1.0 in the low lane, the other lanes 0.
void minusOne(const std::string& xmm, bool single) {
  insn(std::string(single ? "movss " : "movsd ") + xmm + ", " + (single ? "dword ptr [" : "qword ptr [") +
       x86FloatConstText(-1.0, single ? DT_SINGLE : DT_DOUBLE) + "]");
}

// x in v onto the x87 stack through [esp], rounded there to an integral
// value in the current (nearest) mode and stored back at [esp]. frndint
// keeps values beyond the 64-bit integer range, which are integral anyway.
void roundAtEsp(const std::string& v, bool single) {
  const char* w = single ? "dword ptr [esp]" : "qword ptr [esp]";
  insn(std::string(single ? "movss " : "movsd ") + w + ", " + v);
  insn(std::string("fld ") + w);
  insn("frndint");
  insn(std::string("fstp ") + w);
}

// x truncated toward zero, from r (nearest) at [esp] and 0.0 at [esp+8]:
// r moves one step toward zero where it lies beyond x. The truncation
// lands in v, or with keepHigh in xmm7, v's upper half left as it was.
void truncate(const std::string& v, const std::string& scratch, bool single, bool keepHigh) {
  std::string p = sfx(single);
  const char* w = single ? "dword ptr [esp]" : "qword ptr [esp]";
  const char* zero = single ? "dword ptr [esp+8]" : "qword ptr [esp+8]";
  insn("xorp" + p + " xmm7, xmm7");
  insn("movs" + p + " " + zero + ", xmm7");
  roundAtEsp(v, single);
  insn("cmpnles" + p + " xmm7, " + v);
  signMask(scratch, single);
  insn("andp" + p + " xmm7, " + scratch);
  insn("subs" + p + " " + v + ", " + w);
  insn("xorp" + p + " " + v + ", xmm7");
  minusOne(scratch, single);
  insn("xorp" + p + " xmm7, " + scratch);
  insn("cmplts" + p + " " + v + ", " + zero);
  if (keepHigh) {
    insn("andp" + p + " xmm7, " + v);
    insn("adds" + p + " xmm7, " + w);
  } else {
    insn("andp" + p + " " + v + ", xmm7");
    insn("adds" + p + " " + v + ", " + w);
    // The truncation has x's sign (FIX(-0.5) is -0), which adding a +0
    // correction to the rounded value loses.
    absMask(scratch, single);
    insn("andp" + p + " " + v + ", " + scratch);
    insn("movs" + p + " xmm7, " + w);
    signMask(scratch, single);
    insn("andp" + p + " xmm7, " + scratch);
    insn("orp" + p + " " + v + ", xmm7");
  }
}

}  // namespace

// The scalar operations on a value in an xmm register, in place; xmm7 and
// the scratch register given are overwritten.
void sseNegFloat(const std::string& v, bool single) {
  signMask("xmm7", single);
  insn(std::string("xorp") + sfx(single) + " " + v + ", xmm7");
}

void sseAbsFloat(const std::string& v, bool single) {
  absMask("xmm7", single);
  insn(std::string("andp") + sfx(single) + " " + v + ", xmm7");
}

// All ones for a non-zero x picks -1.0's bits, and x with every bit but its
// sign set turns them into +-1.0; zero stays +0.0, a NaN becomes all ones
// first so that it gives -1.0, as the runtime's SGN.
void sseSgnFloat(const std::string& v, const std::string& scratch, bool single) {
  std::string p = sfx(single);
  insn("xorp" + p + " xmm7, xmm7");
  insn("cmpneqs" + p + " xmm7, " + v);
  insn("movap" + p + " " + scratch + ", " + v);
  insn("cmpunords" + p + " " + scratch + ", " + scratch);
  insn("orp" + p + " " + v + ", " + scratch);
  absMask(scratch, single);
  insn("orp" + p + " " + v + ", " + scratch);
  minusOne(scratch, single);
  insn("andp" + p + " xmm7, " + scratch);
  insn("andp" + p + " " + v + ", xmm7");
}

// r - 1 where r, x rounded to nearest, lies above x.
void sseFloor(const std::string& v, const std::string& scratch, bool single) {
  std::string p = sfx(single);
  const char* w = single ? "dword ptr [esp]" : "qword ptr [esp]";
  insn("sub esp, 8");
  insn("movap" + p + " xmm7, " + v);
  roundAtEsp(v, single);
  insn("xorp" + p + " " + v + ", " + v);
  insn("subs" + p + " xmm7, " + w);
  insn("cmpnles" + p + " " + v + ", xmm7");
  minusOne(scratch, single);
  insn("andp" + p + " " + v + ", " + scratch);
  insn("adds" + p + " " + v + ", " + w);
  // The floor has the sign of r (INT(-0) is -0), which adding a +0 loses.
  insn("movs" + p + " xmm7, " + w);
  signMask(scratch, single);
  insn("andp" + p + " xmm7, " + scratch);
  insn("orp" + p + " " + v + ", xmm7");
  insn("add esp, 8");
}

void sseFix(const std::string& v, const std::string& scratch, bool single) {
  std::string frame = std::to_string(single ? 12 : 16);
  // -0 + 0 is +0: FIX of a zero is +0, of -0.5 still -0.
  insn(std::string("xorp") + sfx(single) + " xmm7, xmm7");
  insn(std::string("adds") + sfx(single) + " " + v + ", xmm7");
  insn("sub esp, " + frame);
  truncate(v, scratch, single, false);
  insn("add esp, " + frame);
}

// x - FIX(x), +0 for an integral x: x waits in the upper half of its own
// register while the truncation is made.
void sseFrac(const std::string& v, const std::string& scratch, bool single) {
  std::string frame = std::to_string(single ? 12 : 16);
  insn(single ? "movlhps " + v + ", " + v : "shufpd " + v + ", " + v + ", 0");
  insn("sub esp, " + frame);
  truncate(v, scratch, single, true);
  insn("add esp, " + frame);
  insn(single ? "movhlps " + v + ", " + v : "shufpd " + v + ", " + v + ", 1");
  insn(std::string("subs") + sfx(single) + " " + v + ", xmm7");
}

bool x86SseUop(int32_t op, IrVreg* a, IrVreg* dst) {
  X86Op form = X86_OP_NOP;
  switch (op) {
    case AST_OP_NEG: form = X86_OP_NEG_FLOAT; break;
    case AST_OP_ABS: form = X86_OP_ABS_FLOAT; break;
    case AST_OP_SGN: form = X86_OP_SGN_FLOAT; break;
    case AST_OP_FLOOR: form = X86_OP_FLOOR; break;
    case AST_OP_FIX: form = X86_OP_FIX; break;
    case AST_OP_FRAC: form = X86_OP_FRAC; break;
    default: return false;
  }
  queueForm(form, dst, a, op);
  return true;
}

bool x86SseConvert(IrVreg* dst, IrVreg* src) {
  auto plainInt32 = [](const IrVreg* v) {
    if (dtypeIsPtr(v->dtype))
      return false;
    DataType b = dtypeBase(v->dtype);
    const DataTypeInfo& info = symTypeInfo(v->dtype);
    return b != DT_BOOLEAN && info.dclass == DATACLASS_INTEGER && info.size <= 4 && info.size > 0;
  };
  bool floatDst = isFloat(dst->dtype);
  bool floatSrc = isFloat(src->dtype);
  bool unsignedDst = symTypeInfo(dst->dtype).size == 4 && !symTypeInfo(dst->dtype).isSigned;
  if (!(floatDst && floatSrc) && !(floatDst && plainInt32(src)) && !(floatSrc && plainInt32(dst) && !unsignedDst))
    return false;
  IqOperand* d = iqCloneFormOperand(dst);
  IqOperand* s = iqCloneFormOperand(src);
  iqQueueForm(iqStoreOp(d, s), d, s, nullptr, kSseFormWord);
  return true;
}

// ---- values in xmm registers ---------------------------------------------------------
//
// The flush keeps scalar float values in the seven registers of class 1,
// xmm0-xmm6, within a block. A result takes over an operand's register
// when the operand dies with the operation, the class spills the value used
// furthest away when all seven are taken, and every live value goes to its
// frame slot before a call, a jump, a label and a memory form that uses the
// xmm registers itself (x86_tac.cpp). A float call result stays on the x87
// stack (sseForm 0) until its first use moves it into its register; only
// one value is ever in that form, as every call spills the one before.

namespace {

constexpr int64_t kDead = 0x7FFFFFFF;

RegClass* xmmClass() { return tacRegClass(1); }

bool isScalarFloat(const IrVreg* v) { return v != nullptr && isFloat(v->dtype) && v->vectorWidth == 0; }

bool inXmm(const IrVreg* v) { return isScalarFloat(v) && v->kind == IR_VREGTYPE_REG && v->regNum != -1; }

bool onX87(const IrVreg* v) { return inXmm(v) && v->sseForm == 0; }

bool dies(IrVreg* v) { return tacGetDistance(v) == kDead; }

IqOperand* xmmOperand(int64_t reg, bool single) { return sseXmmOperand(reg, single); }

// The register of a value in x87 form: its value is on top of the x87 stack.
IqOperand* x87Operand(int64_t reg, bool single) {
  IqOperand* v = sseXmmOperand(reg, single);
  v->xmmForm = 0;
  return v;
}

// A load node into register dst: a move, a conversion between the
// precisions or from a signed 32-bit integer.
void convert(int64_t dst, bool single, IqOperand* src) { iqLoad(xmmOperand(dst, single), src); }

void pinXmm(int64_t r) { xmmClass()->pinned |= uint64_t{1} << r; }

// A register for v without a value yet.
int64_t newXmm(IrVreg* v) {
  RegClass* c = xmmClass();
  int64_t r = c->ops.allocate(c, v, nullptr, 8);
  v->regNum = r;
  v->sseForm = 1;
  pinXmm(r);
  return r;
}

// Scratch registers beside xmm7, for one operation.
std::vector<IrVreg*> scratches;

int64_t scratchReg() {
  IrVreg* v = irSharedAllocVreg(DT_DOUBLE, nullptr);
  v->kind = IR_VREGTYPE_REG;
  v->regNum = -1;
  v->lastUse = -1;
  v->vectorWidth = 0;
  scratches.push_back(v);
  return newXmm(v);
}

void releaseScratches() {
  RegClass* c = xmmClass();
  for (IrVreg* v : scratches)
    c->ops.free(c, v->regNum);
  scratches.clear();
}

// A call result from the x87 stack into its register.
void fromX87(IrVreg* v) {
  if (v == nullptr || !onX87(v))
    return;
  bool single = isSingle(v->dtype);
  iqLoad(xmmOperand(v->regNum, single), x87Operand(v->regNum, single));
  v->sseForm = 1;
}

// A float operand held in a register or read where it is; a signed 4-byte
// integer operand is converted where it is used.
bool usable(const IrVreg* v) {
  if (isScalarFloat(v))
    return tacFloatOperand(v);
  return v != nullptr && v->vectorWidth == 0 && tacWordOperand(v) && tacIsSignedWord(v) &&
         v->kind != IR_VREGTYPE_OFS;
}

// The single-precision test of the memory forms: a float of one precision
// with an integer or another of its kind.
bool singleOrInt(const IrVreg* v) { return !isFloat(v->dtype) || isSingle(v->dtype); }

bool bothSingle(const IrVreg* a, const IrVreg* b) {
  return singleOrInt(a) && singleOrInt(b) && (isSingle(a->dtype) || isSingle(b->dtype));
}

// The copy of a float operand in memory (or a constant), its index first
// brought into a register.
IqOperand* memOperand(IrVreg* v) {
  // The constant's literal is made now, in the order of the other lines.
  if (v->kind == IR_VREGTYPE_IMM)
    (void)tacFloatMem(v);
  return tacFloatMemOperand(v);
}

IqOperand* whereOperand(IrVreg* v) { return inXmm(v) ? xmmOperand(v->regNum, isSingle(v->dtype)) : memOperand(v); }

// v as the source of an instruction of the precision given: its register
// or memory, else converted into xmm7.
IqOperand* sourceAt(IrVreg* v, bool single) {
  if (!isScalarFloat(v)) {
    convert(7, single, tacWordSourceOperand(v));
    return xmmOperand(7, single);
  }
  if (isSingle(v->dtype) == single)
    return whereOperand(v);
  convert(7, single, whereOperand(v));
  return xmmOperand(7, single);
}

// The value of v into register x, in the precision given.
void loadInto(int64_t x, IrVreg* v, bool single) {
  if (!isScalarFloat(v)) {
    convert(x, single, tacWordSourceOperand(v));
    return;
  }
  if (isSingle(v->dtype) != single)
    convert(x, single, whereOperand(v));
  else if (inXmm(v))
    iqMove(xmmOperand(x, single), xmmOperand(v->regNum, single));
  else
    iqLoad(xmmOperand(x, single), memOperand(v));
}

// The register of a result computed in place from the value of `from`:
// the operand's own register when it dies here and holds the precision
// asked for (or any precision when nothing is loaded), else a register of
// its own loaded with the value.
int64_t resultXmm(IrVreg* r, IrVreg* from, bool single, bool load = true) {
  RegClass* c = xmmClass();
  if (r == from && inXmm(r)) {
    if (load && isSingle(r->dtype) != single)
      convert(r->regNum, single, xmmOperand(r->regNum, !single));
    return r->regNum;
  }
  if (inXmm(r))
    sseDropValue(r);
  if (from != nullptr && inXmm(from) && dies(from) && (!load || isSingle(from->dtype) == single)) {
    int64_t reg = from->regNum;
    c->ops.setOwner(c, reg, r, nullptr);
    from->regNum = -1;
    r->regNum = reg;
    r->sseForm = 1;
    pinXmm(reg);
    return reg;
  }
  int64_t reg = newXmm(r);
  if (load && from != nullptr)
    loadInto(reg, from, single);
  return reg;
}

// A result computed in one precision into a register of the other.
void toOwnPrecision(IrVreg* r, bool single) {
  if (isSingle(r->dtype) != single)
    convert(r->regNum, !single, xmmOperand(r->regNum, single));
}

bool floatResult(const IrVreg* r) { return isScalarFloat(r) && r->kind == IR_VREGTYPE_REG; }


}  // namespace

// comiss/comisd set ZF, PF and CF for unordered operands: the conditions
// those flags would meet test parity too, so that with a NaN only <> holds.
const char* x86SseCompareCond(int32_t op) {
  switch (op) {
    case AST_OP_GT: return "a";
    case AST_OP_LT: return "b&np";
    case AST_OP_NE: return "ne|p";
    case AST_OP_GE: return "ae";
    case AST_OP_LE: return "be&np";
    default: return "e&np";
  }
}

// ---- the operations on registers, by the handlers they stand for ---------------------

void sseSqrt(const std::string& v, bool single) { insn(std::string("sqrts") + sfx(single) + " " + v + ", " + v); }

void sseRsqrt(const std::string& v) { insn("rsqrtss " + v + ", " + v); }

void sseRcp(const std::string& v) { insn("rcpss " + v + ", " + v); }

// ---- the flush's callbacks -----------------------------------------------------------

void sseSpillValue(IrVreg* v) {
  if (!inXmm(v))
    return;
  bool single = isSingle(v->dtype);
  IqOperand* slot = iqCloneSlot(v);
  iqStore(slot, onX87(v) ? x87Operand(v->regNum, single) : xmmOperand(v->regNum, single));
  x86MarkSlotted(v);
  RegClass* c = xmmClass();
  c->ops.free(c, v->regNum);
  v->regNum = -1;
  v->sseForm = 1;
}

void sseDropValue(IrVreg* v) {
  if (!inXmm(v))
    return;
  if (onX87(v))
    iqDropFloatTop();
  RegClass* c = xmmClass();
  c->ops.free(c, v->regNum);
  v->regNum = -1;
  v->sseForm = 1;
}

void sseSpillAll() {
  RegClass* c = xmmClass();
  for (int64_t r = 0; r < c->count; r++) {
    IrVreg* owner = c->owner[r];
    if (owner == nullptr)
      continue;
    if (tacGetDistance(owner) != kDead)
      sseSpillValue(owner);
    else
      sseDropValue(owner);
  }
}

void sseLoadVr(int64_t reg, IrVreg* v) {
  if (v->kind == IR_VREGTYPE_REG && x86IsSlotted(v))
    iqLoad(xmmOperand(reg, isSingle(v->dtype)), iqCloneSlot(v));
  v->regNum = reg;
  v->sseForm = 1;
}

void sseCallResult(IrVreg* result) {
  RegClass* c = xmmClass();
  result->regNum = c->ops.allocate(c, result, nullptr, 8);
  result->sseForm = 0;
}

// ---- the register forms ---------------------------------------------------------------

namespace {

bool flushCompare(int32_t op, IrVreg* a, IrVreg* b, IrVreg* r, Symbol* label) {
  if ((!isScalarFloat(a) && !isScalarFloat(b)) || !usable(a) || !usable(b))
    return false;
  if (label == nullptr && (r == nullptr || r->kind != IR_VREGTYPE_REG || !tacIsSignedWord(r)))
    return false;
  fromX87(a);
  fromX87(b);
  bool single = bothSingle(a, b);
  int64_t d = label == nullptr ? tacWordResultReg(r, 1) : -1;
  IqOperand* left;
  if (inXmm(a) && isSingle(a->dtype) == single) {
    left = xmmOperand(a->regNum, single);
  } else {
    int64_t x = scratchReg();
    loadInto(x, a, single);
    left = xmmOperand(x, single);
  }
  IqOperand* right = b == a ? left : sourceAt(b, single);
  // Only the flags: the branch or the truth follows.
  iqCompare(op, nullptr, nullptr, left, right);
  releaseScratches();
  const char* cc = x86SseCompareCond(op);
  if (label != nullptr) {
    tacSpillLive();
    // A branch node, so that the peephole sees it.
    iqBranch(x86CondIndex(cc), label);
    return true;
  }
  iqTruth(x86CondIndex(cc), iqRegOperand(d, r->dtype));
  x86SetLastResult(r);
  return true;
}

// ATAN2 on the x87 through an 8-byte slot; POW by the C library's pow,
// which gives the sign of a negative base to odd integral exponents, with
// the arguments stored from their registers and the result arriving on the
// x87 stack like any call's. The slot is reserved by a stack node first, so
// that an operand's index is loaded where the operand is read.
bool flushPowAtan2(int32_t op, IrVreg* a, IrVreg* b, IrVreg* r) {
  if (!floatResult(r) || !isScalarFloat(a) || !isScalarFloat(b) || !usable(a) || !usable(b))
    return false;
  fromX87(a);
  fromX87(b);
  if (op == AST_OP_ATAN2) {
    // y onto the x87 stack by a node without destination, then x and the
    // result.
    iqStackAdjust(8);
    iqAtan2(nullptr, whereOperand(a));
    IqOperand* x = whereOperand(b);
    iqAtan2(xmmOperand(resultXmm(r, dies(a) ? a : b, false, false), isSingle(r->dtype)), x);
    return true;
  }
  iqStackAdjust(16);
  IrVreg* args[2] = {a, b};
  for (int k = 0; k < 2; k++) {
    IrVreg* v = args[k];
    int64_t from = v->regNum;
    if (!inXmm(v) || isSingle(v->dtype)) {
      loadInto(7, v, false);
      from = 7;
    }
    // An argument node: the double in the register to its place at [esp].
    iqPow(xmmOperand(from, false), iqImmOperand(8 * k, DT_INTEGER));
  }
  for (IrVreg* v : args)
    if (dies(v))
      sseDropValue(v);
  tacSaveForCall();
  // The call: a node without operands.
  iqPow(nullptr, nullptr);
  sseCallResult(r);
  return true;
}

}  // namespace

bool sseFlushBop(int32_t op, IrVreg* a, IrVreg* b, IrVreg* r, Symbol* label) {
  if (op >= AST_OP_EQ && op <= AST_OP_LE)
    return flushCompare(op, a, b, r, label);
  if (label != nullptr)
    return false;
  if (op == AST_OP_POW || op == AST_OP_ATAN2)
    return flushPowAtan2(op, a, b, r);
  switch (op) {
    case AST_OP_ADD:
    case AST_OP_SUB:
    case AST_OP_MUL:
    case AST_OP_DIV: break;
    default: return false;
  }
  if (!floatResult(r) || !usable(a) || !usable(b))
    return false;
  fromX87(a);
  fromX87(b);
  bool single = bothSingle(a, b) && isSingle(r->dtype);
  // A dying register on the right of a commutative operation trades places
  // with the left one, so that the result can take it over.
  auto givesRegister = [&](IrVreg* v) { return v != r && inXmm(v) && dies(v) && isSingle(v->dtype) == single; };
  if ((op == AST_OP_ADD || op == AST_OP_MUL) && a != b && !givesRegister(a) && givesRegister(b))
    std::swap(a, b);
  IqOperand* right = b == a || b == r ? nullptr : sourceAt(b, single);
  IqOperand* dst = xmmOperand(resultXmm(r, a, single), single);
  IqOperand* src = right != nullptr ? right : dst;
  switch (op) {
    case AST_OP_ADD: iqAdd(dst, src); break;
    case AST_OP_SUB: iqSub(dst, src); break;
    case AST_OP_MUL: iqMul(dst, src); break;
    default: iqFloatDiv(dst, src); break;
  }
  toOwnPrecision(r, single);
  return true;
}

bool sseFlushUop(int32_t op, IrVreg* a, IrVreg* r) {
  if (op == AST_OP_CONVFD2FS) {
    // A single in a register was rounded when it was made.
    return r == nullptr && inXmm(a) && isSingle(a->dtype);
  }
  if (!floatResult(r) || !isScalarFloat(a) || !tacFloatOperand(a))
    return false;
  bool single = isSingle(a->dtype);
  if (x86SseFastSinCos(op, a)) {
    fromX87(a);
    IqOperand* v = xmmOperand(resultXmm(r, a, true), true);
    IqOperand* ia = iqRegOperand(tacScratchReg(4), DT_INTEGER);
    IqOperand* ib = iqRegOperand(tacScratchReg(4), DT_INTEGER);
    // The fast form carries its scratch registers: xmm in a2, integer in
    // a3 and a4.
    sseSinCosConstants();
    IqNode* n = iqUnary(op == AST_OP_SIN ? X86_OP_SIN : X86_OP_COS, v);
    n->a2 = reinterpret_cast<IqWord>(xmmOperand(scratchReg(), true));
    n->a3 = reinterpret_cast<IqWord>(ia);
    n->a4 = reinterpret_cast<IqWord>(ib);
    releaseScratches();
    toOwnPrecision(r, true);
    return true;
  }
  if (int64_t function = x86X87FunctionOp(op); function != X86_OP_NOP) {
    // A call result that dies here is taken where it arrived.
    bool arrived = onX87(a) && dies(a);
    fromX87(arrived ? nullptr : a);
    IqOperand* from = arrived ? x87Operand(a->regNum, single) : whereOperand(a);
    if (arrived)
      a->sseForm = 1;
    IqOperand* result = xmmOperand(resultXmm(r, a, single, false), isSingle(r->dtype));
    iqUnary(static_cast<X86Op>(function), result)->a2 = reinterpret_cast<IqWord>(from);
    return true;
  }
  switch (op) {
    case AST_OP_SQRT: single = single && isSingle(r->dtype); break;
    case AST_OP_RSQRT:
    case AST_OP_RCP:
      if (!single)
        return false;
      break;
    case AST_OP_NEG:
    case AST_OP_ABS:
    case AST_OP_SGN:
    case AST_OP_FLOOR:
    case AST_OP_FIX:
    case AST_OP_FRAC: break;
    default: return false;
  }
  fromX87(a);
  IqOperand* v = xmmOperand(resultXmm(r, a, single), single);
  X86Op form = X86_OP_FRAC;
  switch (op) {
    case AST_OP_SQRT: form = X86_OP_SQRT; break;
    case AST_OP_RSQRT: form = X86_OP_RSQRT; break;
    case AST_OP_RCP: form = X86_OP_RCP; break;
    case AST_OP_NEG: form = X86_OP_NEG_FLOAT; break;
    case AST_OP_ABS: form = X86_OP_ABS_FLOAT; break;
    case AST_OP_SGN: form = X86_OP_SGN_FLOAT; break;
    case AST_OP_FLOOR: form = X86_OP_FLOOR; break;
    case AST_OP_FIX: form = X86_OP_FIX; break;
    default: break;
  }
  // The forms that need a second register beside xmm7 carry it in a2.
  bool scratch = op == AST_OP_SGN || op == AST_OP_FLOOR || op == AST_OP_FIX || op == AST_OP_FRAC;
  IqOperand* extra = scratch ? xmmOperand(scratchReg(), false) : nullptr;
  // The handler's -1.0 literal is made now, so that literals keep the
  // numbers they take in queue order.
  if (scratch)
    (void)x86FloatConstText(-1.0, single ? DT_SINGLE : DT_DOUBLE);
  iqUnary(form, v)->a2 = reinterpret_cast<IqWord>(extra);
  releaseScratches();
  toOwnPrecision(r, single);
  return true;
}

bool sseFlushMove(IrVreg* dst, IrVreg* src, bool convert) {
  if (dst == nullptr || src == nullptr || dst->vectorWidth != 0 || src->vectorWidth != 0)
    return false;
  // A conversion stored at once is written as the store; a 64-bit
  // destination only when it is signed (an unsigned one keeps its exact
  // conversion from 2^63 up).
  bool longint = !dtypeIsPtr(dst->dtype) && dtypeBase(dst->dtype) == DT_LONGINT;
  if (convert && dst->kind == IR_VREGTYPE_REG && dst->vectorWidth == 0 &&
      isFloat(dst->dtype) != isFloat(src->dtype) &&
      (isFloat(dst->dtype) ? tacIntSource(src) || tacWideSource(src) : usable(src))) {
    IrVreg* to = tacNextStoreOf(dst);
    bool same = to != nullptr && to->vectorWidth == 0 && to->dtype == dst->dtype;
    bool store = isFloat(dst->dtype) ? tacFloatOperand(to) && to->kind != IR_VREGTYPE_IMM &&
                                           to->kind != IR_VREGTYPE_REG
                 : longint         ? tacWideSource(to) && to->kind != IR_VREGTYPE_REG
                                   : tacIntMemory(to);
    if (same && store) {
      tacFuseNext();
      return sseFlushMove(to, src, false);
    }
  }
  // A 64-bit integer into float memory, and a float into longint memory,
  // through the x87 stack.
  if (isScalarFloat(dst) && dst->kind != IR_VREGTYPE_REG && dst->kind != IR_VREGTYPE_IMM && tacFloatOperand(dst) &&
      tacWideSource(src)) {
    IqOperand* to = memOperand(dst);
    iqStore(to, tacWideSourceOperand(src));
    return true;
  }
  if (longint && dst->kind != IR_VREGTYPE_REG && tacWideSource(dst) && isScalarFloat(src) && usable(src)) {
    fromX87(src);
    IqOperand* from = whereOperand(src);
    iqStore(tacWideSourceOperand(dst), from);
    return true;
  }
  // A float register from a 64-bit integer, through the x87 stack.
  if (isScalarFloat(dst) && dst->kind == IR_VREGTYPE_REG && tacWideSource(src)) {
    bool single = isSingle(dst->dtype);
    IqOperand* from = tacWideSourceOperand(src);
    iqLoad(xmmOperand(resultXmm(dst, nullptr, single, false), single), from);
    return true;
  }
  // A float from an integer of at most 4 bytes that the SSE conversion
  // cannot read as it is (unsigned, narrower, a constant) is converted by
  // the handler, which widens it or splits it first; into memory every one.
  if (isScalarFloat(dst) && !isFloat(src->dtype) && tacIntSource(src) &&
      (dst->kind != IR_VREGTYPE_REG || !usable(src))) {
    if (dst->kind != IR_VREGTYPE_REG) {
      if (!tacFloatOperand(dst) || dst->kind == IR_VREGTYPE_IMM)
        return false;
      IqOperand* to = memOperand(dst);
      iqStore(to, tacIntSourceOperand(src));
      return true;
    }
    IqOperand* from = tacIntSourceOperand(src);
    bool single = isSingle(dst->dtype);
    iqLoad(xmmOperand(resultXmm(dst, nullptr, single, false), single), from);
    return true;
  }
  // An integer of at most 4 bytes in memory from a float, and an unsigned
  // dword in a register.
  // An integer of at most 4 bytes in memory from a float; in a register
  // an unsigned dword, a byte or a word, which the register holds extended.
  if (isScalarFloat(src) && usable(src) &&
      (tacIntMemory(dst) || (convert && tacIntResult(dst) && !tacIsSignedWord(dst)))) {
    fromX87(src);
    IqOperand* from = whereOperand(src);
    if (dst->kind != IR_VREGTYPE_REG) {
      iqStore(tacIntSourceOperand(dst), from);
      return true;
    }
    int64_t size = symTypeInfo(dst->dtype).size == 1 ? 1 : 4;
    int64_t reg = tacWordResultReg(dst, size);
    iqLoad(iqRegOperand(reg, dst->dtype), from);
    tacExtendSmall(reg, dst);
    return true;
  }
  if (isScalarFloat(dst) && dst->kind == IR_VREGTYPE_REG) {
    if (!usable(src))
      return false;
    fromX87(src);
    resultXmm(dst, src, isSingle(dst->dtype));
    return true;
  }
  if (isScalarFloat(dst)) {
    // Into memory: from a register, or through xmm7.
    if (!isScalarFloat(src) || !usable(src) || !tacFloatOperand(dst) || dst->kind == IR_VREGTYPE_IMM)
      return false;
    bool single = isSingle(dst->dtype);
    if (onX87(src) && dies(src)) {
      iqStore(memOperand(dst), x87Operand(src->regNum, isSingle(src->dtype)));
      // The store popped the value: nothing is left to drop from the stack.
      src->sseForm = 1;
      sseDropValue(src);
      return true;
    }
    fromX87(src);
    int64_t from = isSingle(src->dtype) == single && inXmm(src) ? src->regNum : -1;
    if (from == -1) {
      loadInto(7, src, single);
      from = 7;
    }
    iqStore(memOperand(dst), xmmOperand(from, single));
    return true;
  }
  // A signed 64-bit pair from a float.
  if (convert && isScalarFloat(src) && usable(src) && dst->kind == IR_VREGTYPE_REG &&
      !dtypeIsPtr(dst->dtype) && dtypeBase(dst->dtype) == DT_LONGINT) {
    fromX87(src);
    IqOperand* from = whereOperand(src);
    iqLoad(tacPairResult(dst), from);
    return true;
  }
  // A signed 4-byte integer register from a float, rounded to nearest.
  if (!convert || !isScalarFloat(src) || !usable(src) || dst->kind != IR_VREGTYPE_REG || !tacIsSignedWord(dst))
    return false;
  fromX87(src);
  IqOperand* from = whereOperand(src);
  iqLoad(iqRegOperand(tacWordResultReg(dst, 4), DT_INTEGER), from);
  return true;
}

bool sseFlushPush(IrVreg* v) {
  if (!isScalarFloat(v) || !usable(v))
    return false;
  fromX87(v);
  bool single = isSingle(v->dtype);
  if (inXmm(v)) {
    iqPush(xmmOperand(v->regNum, single));
    return true;
  }
  iqLoad(xmmOperand(7, single), memOperand(v));
  iqPush(xmmOperand(7, single));
  return true;
}

bool sseFlushLoadRes(IrVreg* v) {
  if (!isScalarFloat(v) || !usable(v))
    return false;
  // The result stays on the x87 stack: a call result below it would be
  // taken from the wrong place.
  RegClass* c = xmmClass();
  for (int64_t r = 0; r < c->count; r++)
    if (c->owner[r] != nullptr && c->owner[r] != v)
      fromX87(c->owner[r]);
  if (onX87(v) && !dies(v))
    fromX87(v);
  if (onX87(v)) {
    // Already where the caller expects it.
    c->ops.free(c, v->regNum);
    v->regNum = -1;
    v->sseForm = 1;
    return true;
  }
  // A load onto the x87 stack: a destination in x87 form, whose register
  // number the handler does not read.
  bool single = isSingle(v->dtype);
  iqLoad(x87Operand(inXmm(v) ? v->regNum : 0, single), whereOperand(v));
  return true;
}

// The operation of a function the x87 computes, else X86_OP_NOP.
int64_t x86X87FunctionOp(int32_t op) {
  switch (op) {
    case AST_OP_SIN: return X86_OP_SIN;
    case AST_OP_COS: return X86_OP_COS;
    case AST_OP_TAN: return X86_OP_TAN;
    case AST_OP_ATAN: return X86_OP_ATAN;
    case AST_OP_LOG: return X86_OP_LOG;
    case AST_OP_EXP: return X86_OP_EXP;
    case AST_OP_ASIN: return X86_OP_ASIN;
    case AST_OP_ACOS: return X86_OP_ACOS;
    default: return X86_OP_NOP;
  }
}
