// The SSE handlers of the 32-bit back end's operation table (-fpu sse):
// ssePatchOpTable puts them into a module's copy of the x87 table. A float
// register operand names an xmm register (xmm0-xmm6, xmm7 the scratch every
// form may overwrite); its type gives the precision the instruction works
// in, which the flush has already brought the operands to. The memory
// forms of SSE mode (merged lanes, and the scalar forms on xmm0) are form
// nodes in the slots of their operations; form nodes of the x87 memory
// forms in the same slots keep the x87 form handler.
#include <algorithm>
#include <array>
#include <bit>
#include <optional>
#include <string>

#include "ast/ast.h"
#include "backend/x86/x86.h"
#include "backend/x86/x86_queue.h"

namespace {

void insn(const std::string& text) { x86WriteInsn(text); }

bool single(const IqOperand* v) { return symTypeInfo(v->dtype).size < 5; }

const char* sfx(const IqOperand* v) { return single(v) ? "s" : "d"; }

std::string moveFor(const IqOperand* v) { return single(v) ? "movss " : "movsd "; }

const char* espWord(const IqOperand* v) { return single(v) ? "dword ptr [esp]" : "qword ptr [esp]"; }

bool inReg(const IqOperand* v) { return v->kind == IR_VREGTYPE_REG && v->reg != -1; }

std::string xmm(int64_t reg) { return "xmm" + std::to_string(reg); }

// A float operand: its xmm register, or its memory with the size keyword.
std::string text(const IqOperand* v) {
  if (inReg(v))
    return xmm(v->reg);
  const char* word = single(v) ? "dword ptr " : "qword ptr ";
  if (v->kind == IR_VREGTYPE_IMM)
    return word + ("[" + x86FloatConstText(std::bit_cast<double>(v->value), v->dtype) + "]");
  return word + x86AddressText(v);
}

// The scratch register the flush reserved beside xmm7 for the node being
// written (a2 of a unary node).
std::string scratch() { return xmm(reinterpret_cast<const IqOperand*>(iqContext.current->a2)->reg); }

X86BinaryHandler savedLoadFloatFromBool = nullptr;

// ---- the memory forms of vectors: operands in their homes, through xmm0
// and xmm1 (xmm7 the scratch); an index or pointer goes through ecx.

bool singleType(Dtype d) { return !dtypeIsPtr(d) && dtypeBase(d) == DT_SINGLE; }

bool floatType(Dtype d) { return !dtypeIsPtr(d) && symTypeInfo(d).dclass == DATACLASS_FLOAT; }

std::string home(const IqOperand* v, int64_t extra = 0) { return x86HomeText(v, "ecx", extra); }

const char* packed(bool isSingle) { return isSingle ? "ps" : "pd"; }

// A vector value into xmm, converted to the precision asked for. Memory is
// read no further than the last lane.
void loadVec(const std::string& x, const IqOperand* v, int64_t width, bool isSingle) {
  bool own = singleType(v->dtype);
  if (v->kind == IR_VREGTYPE_REG) {
    insn("movups " + x + ", xmmword ptr " + home(v));
  } else if (!own) {
    insn("movupd " + x + ", xmmword ptr " + home(v));
  } else if (width == 2) {
    insn("movsd " + x + ", qword ptr " + home(v));
  } else if (width == 3) {
    insn("movsd " + x + ", qword ptr " + home(v));
    insn("movss xmm7, dword ptr " + home(v, 8));
    insn("movlhps " + x + ", xmm7");
  } else {
    insn("movups " + x + ", xmmword ptr " + home(v));
  }
  if (own && !isSingle)
    insn("cvtps2pd " + x + ", " + x);
  else if (!own && isSingle)
    insn("cvtpd2ps " + x + ", " + x);
}

// xmm (in the precision given) into a vector destination; a frame slot
// holds all 16 bytes, memory gets exactly its lanes.
void storeVec(const IqOperand* dst, const std::string& x, int64_t width, bool isSingle) {
  bool own = singleType(dst->dtype);
  if (own && !isSingle)
    insn("cvtpd2ps " + x + ", " + x);
  else if (!own && isSingle)
    insn("cvtps2pd " + x + ", " + x);
  if (dst->kind == IR_VREGTYPE_REG) {
    insn("movups xmmword ptr " + home(dst) + ", " + x);
  } else if (!own) {
    insn("movupd xmmword ptr " + home(dst) + ", " + x);
  } else if (width == 2) {
    insn("movlps qword ptr " + home(dst) + ", " + x);
  } else if (width == 3) {
    insn("movlps qword ptr " + home(dst) + ", " + x);
    insn("movhlps xmm7, " + x);
    insn("movss dword ptr " + home(dst, 8) + ", xmm7");
  } else {
    insn("movups xmmword ptr " + home(dst) + ", " + x);
  }
}

// The packed operation: the left operand and the source into xmm0 and
// xmm1, the result into the destination.
void vectorBop(const char* stem, IqOperand* dst, const IqOperand* left, const IqOperand* src) {
  int64_t width = std::max(left->vectorWidth, src->vectorWidth);
  bool isSingle = singleType(dst->dtype) || (!floatType(dst->dtype) && singleType(left->dtype));
  loadVec("xmm0", left, width, isSingle);
  loadVec("xmm1", src, width, isSingle);
  insn(std::string(stem) + packed(isSingle) + " xmm0, xmm1");
  storeVec(dst, "xmm0", width, isSingle);
}

void vectorMove(IqOperand* dst, IqOperand* src) {
  int64_t width = std::max(dst->vectorWidth, src->vectorWidth);
  bool isSingle = singleType(dst->dtype);
  loadVec("xmm0", src, width, isSingle);
  storeVec(dst, "xmm0", width, isSingle);
}

// ---- loads, stores, moves

void sseMovFloat(IqOperand* dst, IqOperand* src, int64_t) {
  if (dst->reg != src->reg)
    insn("movaps " + xmm(dst->reg) + ", " + xmm(src->reg));
}

// A value onto the x87 stack, from memory or through [esp].
void toX87(const IqOperand* v) {
  if (!inReg(v)) {
    insn("fld " + text(v));
    return;
  }
  insn(moveFor(v) + espWord(v) + ", " + xmm(v->reg));
  insn(std::string("fld ") + espWord(v));
}

// st(0) popped into the operand's register through [esp].
void fromX87(const IqOperand* v) {
  insn(std::string("fstp ") + espWord(v));
  insn(moveFor(v) + xmm(v->reg) + ", " + espWord(v));
}

// A value in x87 form comes off the x87 stack through [esp]; a source of
// the other precision is converted. A destination in x87 form is the x87
// stack top (a function's result on its way out): the value is pushed
// there in its own precision.
void sseLoadFloatFromFloat(IqOperand* dst, IqOperand* src, int64_t) {
  if (inReg(dst) && dst->xmmForm == 0) {
    if (!inReg(src)) {
      toX87(src);
      return;
    }
    const char* n = single(src) ? "4" : "8";
    insn(std::string("sub esp, ") + n);
    toX87(src);
    insn(std::string("add esp, ") + n);
    return;
  }
  if (inReg(src) && src->xmmForm == 0) {
    const char* n = single(src) ? "4" : "8";
    insn(std::string("sub esp, ") + n);
    insn(std::string("fstp ") + espWord(src));
    insn(moveFor(src) + xmm(dst->reg) + ", " + espWord(src));
    insn(std::string("add esp, ") + n);
  } else if (single(dst) != single(src)) {
    insn(std::string(single(dst) ? "cvtsd2ss " : "cvtss2sd ") + xmm(dst->reg) + ", " + text(src));
  } else if (inReg(src)) {
    sseMovFloat(dst, src, IQ_VARIANT_NONE);
  } else {
    insn(moveFor(dst) + xmm(dst->reg) + ", " + text(src));
  }
}

// A value in x87 form is stored by the popping x87 store.
void sseStoreFloatFromFloat(IqOperand* dst, IqOperand* src, int64_t) {
  if (src->xmmForm == 0)
    insn("fstp " + text(dst));
  else
    insn(moveFor(dst) + text(dst) + ", " + xmm(src->reg));
}

// A general register's name at a size of 1, 2 or 4 bytes.
std::string intReg(int64_t r, int64_t size) {
  static constexpr const char* kNames[3][6] = {{"dl", "", "", "cl", "bl", "al"},
                                               {"dx", "di", "si", "cx", "bx", "ax"},
                                               {"edx", "edi", "esi", "ecx", "ebx", "eax"}};
  return kNames[size == 1 ? 0 : size == 2 ? 1 : 2][r];
}

// The integer side of a conversion: its type's size and sign.
int64_t intSize(const IqOperand* v) { return dtypeIsPtr(v->dtype) ? 4 : symTypeInfo(v->dtype).size; }

bool intSigned(const IqOperand* v) { return !dtypeIsPtr(v->dtype) && symTypeInfo(v->dtype).isSigned != 0; }

// The work register of a conversion: a general register that neither
// operand uses (one with a byte name when asked), pushed around the lines
// where it holds a value here.
class Work {
public:
  Work(const IqOperand* a, const IqOperand* b, bool byteForm) {
    for (int64_t r = 5; r >= 0; r--) {
      if (x86OperandUsesReg(a, r) || x86OperandUsesReg(b, r) || (byteForm && (r == 1 || r == 2)))
        continue;
      if (reg_ == -1)
        reg_ = r;
      if (x86ClaimReg(0, r)) {
        reg_ = r;
        saved_ = false;
        break;
      }
      saved_ = true;
    }
    if (saved_)
      insn("push " + name());
  }
  ~Work() {
    if (saved_)
      insn("pop " + name());
  }
  Work(const Work&) = delete;
  Work& operator=(const Work&) = delete;
  std::string name(int64_t size = 4) const { return intReg(reg_, size); }

private:
  int64_t reg_ = -1;
  bool saved_ = false;
};

// An integer of at most 4 bytes as the 32-bit operand cvtsi2ss/cvtsi2sd
// reads: a register (holding it extended) or a dword in memory as it is,
// else widened into the work register.
std::string intSource(const IqOperand* src, std::optional<Work>& work, const IqOperand* other) {
  if (src->kind == IR_VREGTYPE_REG)
    return intReg(src->reg, 4);
  if (intSize(src) == 4 && src->kind != IR_VREGTYPE_IMM)
    return x86OperandText(src);
  work.emplace(src, other, false);
  const char* widen = src->kind == IR_VREGTYPE_IMM ? "mov " : intSigned(src) ? "movsx " : "movzx ";
  insn(widen + work->name() + ", " + x86OperandText(src));
  return work->name();
}

// An unsigned dword converts in two halves of 16 bits, each exactly, put
// together by one rounding; any other integer by the SSE conversion.
void sseLoadFloatFromInt32(IqOperand* dst, IqOperand* src, int64_t) {
  std::string to = xmm(dst->reg);
  const char* p = single(dst) ? "ss " : "sd ";
  if (intSize(src) == 4 && !intSigned(src)) {
    Work w(src, dst, false);
    std::string from = x86OperandText(src);
    std::string k = x86FloatConstText(65536.0, single(dst) ? DT_SINGLE : DT_DOUBLE);
    insn("mov " + w.name() + ", " + from);
    insn("and " + w.name() + ", 0xFFFF");
    insn(std::string("cvtsi2") + p + to + ", " + w.name());
    insn("mov " + w.name() + ", " + from);
    insn("shr " + w.name() + ", 16");
    insn(std::string("cvtsi2") + p + "xmm7, " + w.name());
    insn(std::string("mul") + p + "xmm7, " + (single(dst) ? "dword ptr [" : "qword ptr [") + k + "]");
    insn(std::string("add") + p + to + ", xmm7");
    return;
  }
  {
    std::optional<Work> work;
    std::string from = intSource(src, work, dst);
    insn(std::string("cvtsi2") + p + to + ", " + from);
  }
  if (dst->xmmForm == 0) {
    const char* n = single(dst) ? "4" : "8";
    insn(std::string("sub esp, ") + n);
    insn(std::string(single(dst) ? "movss [esp], " : "movlpd [esp], ") + to);
    insn(std::string("fld ") + espWord(dst));
    insn(std::string("add esp, ") + n);
  }
}

// The x87 load of the boolean, then the value from st(0) into the register.
void sseLoadFloatFromBool(IqOperand* dst, IqOperand* src, int64_t variant) {
  if (savedLoadFloatFromBool == nullptr) {
    x86Unsupported("operation " + std::to_string(X86_OP_LOAD_FLOAT_FROM_BOOL) +
                   " (no handler in the operation table)");
    return;
  }
  savedLoadFloatFromBool(dst, src, variant);
  const char* n = single(dst) ? "4" : "8";
  insn(std::string("sub esp, ") + n);
  insn(std::string("fstp ") + espWord(dst));
  insn(moveFor(dst) + xmm(dst->reg) + ", " + espWord(dst));
  insn(std::string("add esp, ") + n);
}

// The float source on top of the x87 stack through [esp], already there
// in x87 form, or loaded from memory.
void floatToX87(const IqOperand* src) {
  if (!inReg(src)) {
    insn("fld " + text(src));
  } else if (src->xmmForm != 0) {
    insn(std::string(single(src) ? "movss dword ptr [esp], " : "movlpd qword ptr [esp], ") + xmm(src->reg));
    insn(std::string("fld ") + espWord(src));
  }
}

// A 64-bit integer onto the x87 stack: a pair through the machine stack,
// memory in place; an unsigned value with its top bit set reads 2^64 too
// small as a signed one.
void pairToX87(const IqOperand* src) {
  if (inReg(src) || src->kind == IR_VREGTYPE_IMM) {
    insn("push " + x86HalfText(src, true));
    insn("push " + x86HalfText(src, false));
    insn("fild qword ptr [esp]");
    insn("add esp, 8");
  } else {
    insn("fild qword ptr " + x86AddressText(src));
  }
  if (symTypeInfo(src->dtype).isSigned != 0)
    return;
  std::string done = x86NewLabel();
  insn("cmp " + x86HalfText(src, true) + ", 0");
  insn("jge " + done);
  insn("fadd qword ptr [" + x86FloatConstText(18446744073709551616.0, DT_DOUBLE) + "]");
  x86WriteLabel(done);
}

// A float register from a 64-bit integer, rounded once to its precision.
void sseLoadFloatFromInt64(IqOperand* dst, IqOperand* src, int64_t) {
  pairToX87(src);
  insn("sub esp, 8");
  fromX87(dst);
  insn("add esp, 8");
}

void sseStoreFloatFromInt64(IqOperand* dst, IqOperand* src, int64_t) {
  pairToX87(src);
  insn("fstp " + text(dst));
}

// The float source on top of the x87 stack, 8 bytes reserved below it.
void reserveAndLoad(const IqOperand* src) {
  insn("sub esp, 8");
  if (!inReg(src) || src->xmmForm != 0)
    toX87(src);
}

// A signed 64-bit integer from a float, rounded by the x87's rounding mode
// (to nearest, as the SSE conversions round); the flush keeps an unsigned
// destination in the memory forms.
void sseLoadInt64FromFloat(IqOperand* dst, IqOperand* src, int64_t) {
  reserveAndLoad(src);
  insn("fistp qword ptr [esp]");
  insn("pop " + x86HalfText(dst, false));
  insn("pop " + x86HalfText(dst, true));
}

// A register source goes onto the x87 stack through a slot of its size.
void sseStoreInt64FromFloat(IqOperand* dst, IqOperand* src, int64_t) {
  if (inReg(src) && src->xmmForm != 0) {
    const char* n = single(src) ? "4" : "8";
    insn(std::string("sub esp, ") + n);
    floatToX87(src);
    insn(std::string("add esp, ") + n);
  } else {
    floatToX87(src);
  }
  insn("fistp qword ptr " + x86AddressText(dst));
}

// A float in memory from an integer of at most 4 bytes: an unsigned dword
// zero-extended to 64 bits and converted on the x87 stack, any other by
// the SSE conversion into xmm7.
void sseStoreFloatFromInt32(IqOperand* dst, IqOperand* src, int64_t) {
  if (intSize(src) == 4 && !intSigned(src)) {
    insn("push 0");
    insn("push " + x86OperandText(src));
    insn("fild qword ptr [esp]");
    insn("add esp, 8");
    insn("fstp " + text(dst));
    return;
  }
  std::optional<Work> work;
  std::string from = intSource(src, work, dst);
  insn(std::string("cvtsi2s") + sfx(dst) + " xmm7, " + from);
  insn(std::string(single(dst) ? "movss " : "movlpd ") + text(dst) + ", xmm7");
}

// An unsigned dword as the low dword of the 64-bit conversion, so that
// values from 2^31 up convert exactly.
void unsignedFromFloat(const IqOperand* dst, const IqOperand* src) {
  insn("sub esp, 8");
  floatToX87(src);
  insn("fistp qword ptr [esp]");
  insn("pop " + x86OperandText(dst));
  insn("add esp, 4");
}

// A short from a float in w, saturated to -32768..32767: the packed
// conversion reads a register.
void saturatedShort(const std::string& w, const IqOperand* src) {
  std::string from = inReg(src) ? xmm(src->reg) : "xmm7";
  if (!inReg(src))
    insn(std::string(single(src) ? "movss " : "movlpd ") + "xmm7, " + text(src));
  insn(std::string("cvtp") + sfx(src) + "2dq xmm7, " + from);
  insn("packssdw xmm7, xmm7");
  insn("movd " + w + ", xmm7");
}

// Rounded to nearest, as the flush's float-to-integer conversions are; an
// unsigned dword through 64 bits.
void sseLoadInt32FromFloat(IqOperand* dst, IqOperand* src, int64_t) {
  if (intSize(dst) == 4 && !intSigned(dst)) {
    unsignedFromFloat(dst, src);
    return;
  }
  std::string w = intReg(dst->reg, 4);
  if (intSize(dst) == 2 && intSigned(dst)) {
    saturatedShort(w, src);
    return;
  }
  insn(std::string("cvts") + sfx(src) + "2si " + w + ", " + text(src));
}

// An integer home of at most 4 bytes from a float, rounded to nearest: an
// unsigned dword through 64 bits, any other by the SSE conversion in the
// work register (a short saturated), of which a byte or a word is stored.
void sseStoreInt32FromFloat(IqOperand* dst, IqOperand* src, int64_t) {
  int64_t size = intSize(dst);
  if (size == 4 && !intSigned(dst)) {
    unsignedFromFloat(dst, src);
    return;
  }
  std::optional<Work> work;
  std::string w;
  if (size == 4 && dst->kind == IR_VREGTYPE_REG) {
    w = intReg(dst->reg, 4);
  } else {
    work.emplace(dst, src, size == 1);
    w = work->name();
  }
  if (size == 2 && intSigned(dst) && !(inReg(src) && src->xmmForm == 0)) {
    // Saturated as a short register is, not the x87's -32768 for every
    // value out of range.
    saturatedShort(w, src);
  } else if (inReg(src) && src->xmmForm == 0) {
    insn("sub esp, 4");
    insn("fistp dword ptr [esp]");
    insn("mov " + w + ", dword ptr [esp]");
    insn("add esp, 4");
  } else {
    insn(std::string("cvts") + sfx(src) + "2si " + w + ", " + text(src));
  }
  if (work)
    insn("mov " + x86OperandText(dst) + ", " + work->name(size));
}

// ---- arithmetic

template <char... stem>
void arith(IqOperand* dst, IqOperand* src, int64_t) {
  static constexpr char name[] = {stem..., 0};
  insn(std::string(name) + "s" + sfx(dst) + " " + xmm(dst->reg) + ", " + text(src));
}

// ATAN2 on the x87, in the 8 bytes a stack node reserved: the node
// without destination pushes y, the other pushes x and stores the result.
void sseAtan2(IqOperand* dst, IqOperand* src, int64_t) {
  toX87(src);
  if (dst == nullptr)
    return;
  insn("fpatan");
  fromX87(dst);
  insn("add esp, 8");
}

// POW by the C library's pow, its 16 bytes of arguments reserved by a
// stack node: an argument node stores a double at its offset (the source),
// the node without operands makes the call.
void ssePow(IqOperand* dst, IqOperand* src, int64_t) {
  if (dst == nullptr) {
    insn("call " + x86CName("pow"));
    insn("add esp, 16");
    return;
  }
  insn(std::string("movsd qword ptr [esp") + (src->value != 0 ? "+" + std::to_string(src->value) : "") + "], " +
       xmm(dst->reg));
}

// ---- compares: comiss/comisd only set the flags, for the branch or the
// truth the flush writes after them (x86SseCompareCond).

void sseCompare(IqOperand*, Symbol*, IqOperand* left, IqOperand* right) {
  insn(std::string(single(left) ? "comiss " : "comisd ") + text(left) + ", " + text(right));
}

// ---- unary forms in place

void sseNegFloat(IqOperand* v) { ::sseNegFloat(xmm(v->reg), single(v)); }
void sseAbsFloat(IqOperand* v) { ::sseAbsFloat(xmm(v->reg), single(v)); }
void sseSgnFloat(IqOperand* v) { ::sseSgnFloat(xmm(v->reg), scratch(), single(v)); }
void sseFloor(IqOperand* v) { ::sseFloor(xmm(v->reg), scratch(), single(v)); }
void sseFix(IqOperand* v) { ::sseFix(xmm(v->reg), scratch(), single(v)); }
void sseFrac(IqOperand* v) { ::sseFrac(xmm(v->reg), scratch(), single(v)); }
void sseSqrt(IqOperand* v) { ::sseSqrt(xmm(v->reg), single(v)); }
void sseRsqrt(IqOperand* v) { ::sseRsqrt(xmm(v->reg)); }
void sseRcp(IqOperand* v) { ::sseRcp(xmm(v->reg)); }

// ---- x87 detours


// The function of the source (a2: an xmm register, memory, or the x87
// stack top where a call result arrived) into the operand's register,
// through 8 bytes at [esp].
void sseX87Function(IqOperand* v) {
  const auto* src = reinterpret_cast<const IqOperand*>(iqContext.current->a2);
  insn("sub esp, 8");
  if (inReg(src) && src->xmmForm != 0) {
    insn(moveFor(src) + espWord(src) + ", " + xmm(src->reg));
    insn(std::string("fld ") + espWord(src));
  } else if (!inReg(src)) {
    insn("fld " + text(src));
  }
  x86WriteX87Function(iqContext.current->op);
  insn(std::string("fstp ") + espWord(v));
  insn(moveFor(v) + xmm(v->reg) + ", " + espWord(v));
  insn("add esp, 8");
}

// Sine and cosine: the fast form of a single (a node carrying its integer
// scratch registers in a3 and a4), else the x87 detour.
void sseSinCos(IqOperand* v) {
  const IqNode* n = iqContext.current;
  if (n->a3 == 0) {
    sseX87Function(v);
    return;
  }
  sseSinCosApprox(xmm(v->reg), x86OperandText(reinterpret_cast<const IqOperand*>(n->a3)),
                  x86OperandText(reinterpret_cast<const IqOperand*>(n->a4)), scratch(), n->op == X86_OP_SIN);
}

// ---- the scalar memory forms (form nodes with the SSE word bit): the
// source from its home into xmm0, the operation there, xmm0 into the
// destination's home; other form nodes of the slot go to its x87 handler.

using FormHandler = decltype(X86OpHandler::form);

std::array<FormHandler, X86_OP_COUNT> savedForms{};

// The other form nodes of the slot go to the x87 form handler; an SSE form
// claims eax, ecx and edx, which the flush stores before a memory form.
bool x87Form(IqOperand* dst, IqOperand* a, IqOperand* b, int64_t word, Symbol* label) {
  if ((word & kSseFormWord) != 0) {
    for (int64_t reg : {5, 3, 0})
      (void)x86ClaimReg(0, reg);
    return false;
  }
  int64_t op = iqContext.current->op;
  if (savedForms[static_cast<size_t>(op)] == nullptr)
    x86Unsupported("operation " + std::to_string(op) + " (no handler in the operation table)");
  else
    savedForms[static_cast<size_t>(op)](dst, a, b, word, label);
  return true;
}

void sseFormUop(IqOperand* dst, IqOperand* a, IqOperand* b, int64_t word, Symbol* label) {
  if (x87Form(dst, a, b, word, label))
    return;
  auto op = static_cast<int32_t>(word & ~kSseFormWord);
  bool isSingle = singleType(a->dtype) || op == AST_OP_SIN || op == AST_OP_COS || op == AST_OP_RSQRT ||
                  op == AST_OP_RCP;
  x86FormLoadXmm("xmm0", a, isSingle);
  switch (op) {
    case AST_OP_NEG: ::sseNegFloat("xmm0", isSingle); break;
    case AST_OP_ABS: ::sseAbsFloat("xmm0", isSingle); break;
    case AST_OP_SGN: ::sseSgnFloat("xmm0", "xmm1", isSingle); break;
    case AST_OP_FLOOR: ::sseFloor("xmm0", "xmm1", isSingle); break;
    case AST_OP_FIX: ::sseFix("xmm0", "xmm1", isSingle); break;
    case AST_OP_FRAC: ::sseFrac("xmm0", "xmm1", isSingle); break;
    case AST_OP_SIN:
    case AST_OP_COS: sseSinCosApprox("xmm0", "ecx", "edx", "xmm1", op == AST_OP_SIN); break;
    case AST_OP_RSQRT: insn("rsqrtss xmm0, xmm0"); break;
    default: insn("rcpss xmm0, xmm0"); break;
  }
  x86FormStoreXmm0(dst, isSingle);
}

// Conversions between floats and 32-bit integers: a float converted to
// the destination's precision, an integer by cvtsi2ss/cvtsi2sd (an
// unsigned dword in two halves), a float to a signed integer rounded to
// nearest (a SHORT saturated).
void sseFormConvert(IqOperand* dst, IqOperand* src, IqOperand* b, int64_t word, Symbol* label) {
  if (x87Form(dst, src, b, word, label))
    return;
  if (dst->vectorWidth > 0 || src->vectorWidth > 0) {
    vectorMove(dst, src);
    return;
  }
  bool floatDst = floatType(dst->dtype);
  if (floatDst && floatType(src->dtype)) {
    bool isSingle = singleType(dst->dtype);
    x86FormLoadXmm("xmm0", src, isSingle);
    x86FormStoreXmm0(dst, isSingle);
    return;
  }
  if (floatDst) {
    bool isSingle = singleType(dst->dtype);
    std::string cvt = std::string("cvtsi2s") + (isSingle ? "s" : "d");
    x86FormLoad32("eax", src);
    if (symTypeInfo(src->dtype).size == 4 && !symTypeInfo(src->dtype).isSigned) {
      // The low and the high 16 bits apart: both convert exactly, and
      // one rounding puts them together.
      insn("mov ecx, eax");
      insn("and eax, 0xFFFF");
      insn(cvt + " xmm0, eax");
      insn("shr ecx, 16");
      insn(cvt + " xmm7, ecx");
      std::string k = x86FloatConstText(65536.0, isSingle ? DT_SINGLE : DT_DOUBLE);
      insn(std::string(isSingle ? "mulss xmm7, dword ptr [" : "mulsd xmm7, qword ptr [") + k + "]");
      insn(std::string(isSingle ? "addss" : "addsd") + " xmm0, xmm7");
    } else {
      insn(cvt + " xmm0, eax");
    }
    x86FormStoreXmm0(dst, isSingle);
    return;
  }
  bool isSingle = singleType(src->dtype);
  x86FormLoadXmm("xmm0", src, isSingle);
  const DataTypeInfo& info = symTypeInfo(dst->dtype);
  if (info.size == 2 && info.isSigned) {
    // A SHORT saturates to -32768..32767.
    insn(isSingle ? "cvtps2dq xmm7, xmm0" : "cvtpd2dq xmm7, xmm0");
    insn("packssdw xmm7, xmm7");
    insn("movd eax, xmm7");
  } else {
    insn(std::string(isSingle ? "cvtss2si" : "cvtsd2si") + " eax, xmm0");
  }
  x86FormStore32(dst, "eax");
}

// Packed arithmetic of merged lanes.
void sseFormVector(IqOperand* dst, IqOperand* a, IqOperand* b, int64_t word, Symbol* label) {
  if (x87Form(dst, a, b, word, label))
    return;
  switch (word & ~kSseFormWord) {
    case AST_OP_ADD: vectorBop("add", dst, a, b); return;
    case AST_OP_SUB: vectorBop("sub", dst, a, b); return;
    case AST_OP_MUL: vectorBop("mul", dst, a, b); return;
    default: vectorBop("div", dst, a, b); return;
  }
}

// Lane 0 of the scalar source into every lane of the destination.
void sseSwizzleRepeat(IqOperand* dst, IqOperand* src, IqOperand* b, int64_t word, Symbol* label) {
  if (x87Form(dst, src, b, word, label))
    return;
  bool isSingle = singleType(dst->dtype);
  x86FormLoadXmm("xmm0", src, isSingle);
  insn(isSingle ? "shufps xmm0, xmm0, 0" : "unpcklpd xmm0, xmm0");
  storeVec(dst, "xmm0", src->vectorWidth, isSingle);
}

// The lanes of the source added from lane 0, the order the scalar sum adds
// in, into the scalar destination.
void sseHorizontalAdd(IqOperand* dst, IqOperand* src, IqOperand* b, int64_t word, Symbol* label) {
  if (x87Form(dst, src, b, word, label))
    return;
  int64_t width = src->vectorWidth;
  bool isSingle = singleType(src->dtype);
  loadVec("xmm0", src, width, isSingle);
  if (isSingle) {
    insn("movaps xmm1, xmm0");
    insn("shufps xmm1, xmm1, 0x55");
    insn("addss xmm0, xmm1");
    if (width >= 3) {
      insn("movaps xmm1, xmm0");
      insn("movhlps xmm1, xmm1");
      insn("addss xmm0, xmm1");
    }
    if (width >= 4) {
      insn("movhlps xmm1, xmm0");
      insn("shufps xmm1, xmm1, 0x55");
      insn("addss xmm0, xmm1");
    }
  } else {
    insn("movhlps xmm1, xmm0");
    insn("addsd xmm0, xmm1");
  }
  x86FormStoreXmm0(dst, isSingle);
}

void patchForm(X86OpTable& t, X86Op op, FormHandler handler) {
  auto slot = static_cast<size_t>(op);
  if (t[slot].form != handler)
    savedForms[slot] = t[slot].form;
  t[slot].form = handler;
}

// ---- stack

void ssePushFloat(IqOperand* v, int64_t) {
  insn(single(v) ? "sub esp, 4" : "sub esp, 8");
  insn(moveFor(v) + espWord(v) + ", " + xmm(v->reg));
}

}  // namespace

IqOperand* sseXmmOperand(int64_t reg, bool isSingle) {
  IqOperand* v = iqRegOperand(reg, isSingle ? DT_SINGLE : DT_DOUBLE);
  v->xmmForm = 1;
  return v;
}

int64_t ssePatchOpTable(X86OpTable* table) {
  X86OpTable& t = *table;
  // A table patched before keeps the x87 handler saved then.
  if (t[X86_OP_LOAD_FLOAT_FROM_BOOL].binary != sseLoadFloatFromBool)
    savedLoadFloatFromBool = t[X86_OP_LOAD_FLOAT_FROM_BOOL].binary;
  t[X86_OP_LOAD_INT32_FROM_FLOAT].binary = sseLoadInt32FromFloat;
  t[X86_OP_LOAD_FLOAT_FROM_INT32].binary = sseLoadFloatFromInt32;
  t[X86_OP_LOAD_FLOAT_FROM_FLOAT].binary = sseLoadFloatFromFloat;
  t[X86_OP_LOAD_FLOAT_FROM_BOOL].binary = sseLoadFloatFromBool;
  t[X86_OP_STORE_FLOAT_FROM_FLOAT].binary = sseStoreFloatFromFloat;
  t[X86_OP_LOAD_FLOAT_FROM_INT64].binary = sseLoadFloatFromInt64;
  t[X86_OP_STORE_FLOAT_FROM_INT64].binary = sseStoreFloatFromInt64;
  t[X86_OP_LOAD_INT64_FROM_FLOAT].binary = sseLoadInt64FromFloat;
  t[X86_OP_STORE_INT64_FROM_FLOAT].binary = sseStoreInt64FromFloat;
  t[X86_OP_STORE_FLOAT_FROM_INT32].binary = sseStoreFloatFromInt32;
  t[X86_OP_STORE_INT32_FROM_FLOAT].binary = sseStoreInt32FromFloat;
  t[X86_OP_MOV_FLOAT].binary = sseMovFloat;
  t[X86_OP_ADD_FLOAT].binary = arith<'a', 'd', 'd'>;
  t[X86_OP_SUB_FLOAT].binary = arith<'s', 'u', 'b'>;
  t[X86_OP_MUL_FLOAT].binary = arith<'m', 'u', 'l'>;
  t[X86_OP_DIV_FLOAT].binary = arith<'d', 'i', 'v'>;
  for (X86Op op : {X86_OP_GT_FLOAT, X86_OP_LT_FLOAT, X86_OP_EQ_FLOAT, X86_OP_NE_FLOAT, X86_OP_GE_FLOAT,
                   X86_OP_LE_FLOAT})
    t[op].compare = sseCompare;
  t[X86_OP_NEG_FLOAT].unary = sseNegFloat;
  t[X86_OP_ABS_FLOAT].unary = sseAbsFloat;
  t[X86_OP_SGN_FLOAT].unary = sseSgnFloat;
  t[X86_OP_FIX].unary = sseFix;
  t[X86_OP_FRAC].unary = sseFrac;
  t[X86_OP_FLOOR].unary = sseFloor;
  t[X86_OP_SQRT].unary = sseSqrt;
  t[X86_OP_RSQRT].unary = sseRsqrt;
  t[X86_OP_RCP].unary = sseRcp;
  for (X86Op op : {X86_OP_SIN, X86_OP_ASIN, X86_OP_COS, X86_OP_ACOS, X86_OP_TAN, X86_OP_ATAN, X86_OP_LOG,
                   X86_OP_EXP})
    t[op].unary = sseX87Function;
  t[X86_OP_SIN].unary = sseSinCos;
  t[X86_OP_COS].unary = sseSinCos;
  t[X86_OP_ATAN2].binary = sseAtan2;
  t[X86_OP_POW].binary = ssePow;
  t[X86_OP_PUSH_FLOAT].stack = ssePushFloat;
  for (X86Op op : {X86_OP_NEG_FLOAT, X86_OP_ABS_FLOAT, X86_OP_SGN_FLOAT, X86_OP_FIX, X86_OP_FRAC, X86_OP_FLOOR,
                   X86_OP_SIN, X86_OP_COS, X86_OP_RSQRT, X86_OP_RCP})
    patchForm(t, op, sseFormUop);
  for (X86Op op : {X86_OP_STORE_INT32_FROM_FLOAT, X86_OP_STORE_FLOAT_FROM_INT32, X86_OP_STORE_FLOAT_FROM_FLOAT})
    patchForm(t, op, sseFormConvert);
  for (X86Op op : {X86_OP_ADD_FLOAT, X86_OP_SUB_FLOAT, X86_OP_MUL_FLOAT, X86_OP_DIV_FLOAT})
    patchForm(t, op, sseFormVector);
  patchForm(t, X86_OP_HADD, sseHorizontalAdd);
  patchForm(t, X86_OP_SWZREP, sseSwizzleRepeat);
  return -1;
}

X86BinaryHandler sseSavedLoadFloatFromBool() { return savedLoadFloatFromBool; }

// The x87 lines that replace st(0) by the function of it.
void x86WriteX87Function(int64_t op) {
  switch (op) {
    case X86_OP_SIN: insn("fsin"); return;
    case X86_OP_COS: insn("fcos"); return;
    case X86_OP_TAN: insn("fptan"); insn("fstp st(0)"); return;
    case X86_OP_ATAN: insn("fld1"); insn("fpatan"); return;
    case X86_OP_LOG: insn("fldln2"); insn("fxch st(1)"); insn("fyl2x"); return;
    case X86_OP_EXP:
      insn("fldl2e");
      insn("fmulp st(1), st");
      insn("fld st(0)");
      insn("frndint");
      insn("fxch st(1)");
      insn("fsub st, st(1)");
      insn("f2xm1");
      insn("fld1");
      insn("faddp st(1), st");
      insn("fscale");
      insn("fstp st(1)");
      return;
    case X86_OP_ASIN:
    case X86_OP_ACOS:
      insn("fld st(0)");
      insn("fmul st, st(0)");
      insn("fld1");
      insn("fsub st, st(1)");
      insn("fstp st(1)");
      insn("fsqrt");
      if (op == X86_OP_ACOS)
        insn("fxch st(1)");
      insn("fpatan");
      return;
    default: return;
  }
}
