// The SSE forms of the 32-bit back end (-fpu sse). Values the vectoriser
// merged into 2 to 4 lanes (2 for double) are moved whole between memory
// and xmm0/xmm1, computed with the packed instructions and stored lane by
// lane where a store must not touch the bytes after the last lane; the
// scalar forms (sign operations, rounding, conversions, fast-mode sine and
// cosine) work on xmm0. xmm7 is the scratch register; operands come from
// memory and results go back there, as for the other memory-form writers.
#include <bit>

#include "ast.h"
#include "cfg.h"
#include "x86.h"

namespace {

void insn(const std::string& text) { x86WriteInsn(text); }

bool isSingle(Dtype d) { return !dtypeIsPtr(d) && dtypeBase(d) == DT_SINGLE; }

bool isFloat(Dtype d) { return !dtypeIsPtr(d) && symTypeInfo(d).dclass == DATACLASS_FLOAT; }

const char* packed(bool single) { return single ? "ps" : "pd"; }

// A vector value into xmm, converted to the precision asked for. Memory is
// read no further than the last lane.
void loadVec(const std::string& xmm, IrVreg* v, int64_t width, bool single) {
  bool own = isSingle(v->dtype);
  if (v->kind == IR_VREGTYPE_REG) {
    insn("movups " + xmm + ", xmmword ptr " + x86MemText(v, "ecx", 0));
  } else if (!own) {
    insn("movupd " + xmm + ", xmmword ptr " + x86MemText(v, "ecx", 0));
  } else if (width == 2) {
    insn("movsd " + xmm + ", qword ptr " + x86MemText(v, "ecx", 0));
  } else if (width == 3) {
    insn("movsd " + xmm + ", qword ptr " + x86MemText(v, "ecx", 0));
    insn("movss xmm7, dword ptr " + x86MemText(v, "ecx", 8));
    insn("movlhps " + xmm + ", xmm7");
  } else {
    insn("movups " + xmm + ", xmmword ptr " + x86MemText(v, "ecx", 0));
  }
  if (own && !single)
    insn("cvtps2pd " + xmm + ", " + xmm);
  else if (!own && single)
    insn("cvtpd2ps " + xmm + ", " + xmm);
}

// xmm (in the precision given) into a vector destination; a frame slot
// holds all 16 bytes, memory gets exactly its lanes.
void storeVec(IrVreg* dst, const std::string& xmm, int64_t width, bool single) {
  bool own = isSingle(dst->dtype);
  if (own && !single)
    insn("cvtpd2ps " + xmm + ", " + xmm);
  else if (!own && single)
    insn("cvtps2pd " + xmm + ", " + xmm);
  if (dst->kind == IR_VREGTYPE_REG) {
    insn("movups xmmword ptr " + x86MemText(dst, "ecx", 0) + ", " + xmm);
  } else if (!own) {
    insn("movupd xmmword ptr " + x86MemText(dst, "ecx", 0) + ", " + xmm);
  } else if (width == 2) {
    insn("movlps qword ptr " + x86MemText(dst, "ecx", 0) + ", " + xmm);
  } else if (width == 3) {
    insn("movlps qword ptr " + x86MemText(dst, "ecx", 0) + ", " + xmm);
    insn("movhlps xmm7, " + xmm);
    insn("movss dword ptr " + x86MemText(dst, "ecx", 8) + ", xmm7");
  } else {
    insn("movups xmmword ptr " + x86MemText(dst, "ecx", 0) + ", " + xmm);
  }
}

int64_t lanes(const IrVreg* a, const IrVreg* b) {
  int64_t w = a->vectorWidth;
  if (b != nullptr && b->vectorWidth > w)
    w = b->vectorWidth;
  return w;
}

// The destination of an operation that writes its first operand: a
// register of its own when the operand is memory.
IrVreg* ownResult(IrVreg* a, IrVreg* result, int64_t width) {
  if (result != nullptr)
    return result;
  if (a->kind != IR_VREGTYPE_REG)
    x86ResultInReg(a, width);
  return a;
}

}  // namespace

bool x86SseIsVector(const IrVreg* a, const IrVreg* b) {
  return a->vectorWidth > 0 || (b != nullptr && b->vectorWidth > 0);
}

void x86SseVectorBop(int32_t op, IrVreg* a, IrVreg* b, IrVreg* result) {
  const char* stem = nullptr;
  switch (op) {
    case AST_OP_ADD: stem = "add"; break;
    case AST_OP_SUB: stem = "sub"; break;
    case AST_OP_MUL: stem = "mul"; break;
    case AST_OP_DIV: stem = "div"; break;
    default:
      x86Unsupported("vector operation " + std::to_string(op));
      return;
  }
  int64_t width = lanes(a, b);
  IrVreg* dst = result != nullptr ? result : a;
  bool single = isSingle(dst->dtype) || (!isFloat(dst->dtype) && isSingle(a->dtype));
  loadVec("xmm0", a, width, single);
  loadVec("xmm1", b, width, single);
  dst = ownResult(a, result, width);
  insn(std::string(stem) + packed(single) + " xmm0, xmm1");
  storeVec(dst, "xmm0", width, single);
}

void x86SseVectorUop(int32_t op, IrVreg* a, IrVreg* result) {
  int64_t width = a->vectorWidth;
  switch (op) {
    case AST_OP_CONVFD2FS:
      // Packed conversions round to single already.
      return;
    case AST_OP_SWZREP: {
      IrVreg* dst = result != nullptr ? result : a;
      bool single = isSingle(dst->dtype);
      x86LoadXmmScalar("xmm0", a, single);
      dst = ownResult(a, result, width);
      insn(single ? "shufps xmm0, xmm0, 0" : "unpcklpd xmm0, xmm0");
      storeVec(dst, "xmm0", width, single);
      return;
    }
    case AST_OP_HADD: {
      // Lane by lane from lane 0, the order the scalar sum adds in.
      bool single = isSingle(a->dtype);
      loadVec("xmm0", a, width, single);
      if (single) {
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
      IrVreg* dst = result != nullptr ? result : a;
      dst->vectorWidth = 0;
      if (result == nullptr)
        dst = ownResult(a, nullptr, 0);
      x86StoreXmm0Scalar(dst, single);
      return;
    }
    default:
      x86Unsupported("vector operation " + std::to_string(op));
      return;
  }
}

void x86SseVectorMove(IrVreg* dst, IrVreg* src) {
  if (!isFloat(dst->dtype) || !isFloat(src->dtype)) {
    x86Unsupported("a vector of a non-float type");
    return;
  }
  int64_t width = lanes(dst, src);
  bool single = isSingle(dst->dtype);
  loadVec("xmm0", src, width, single);
  storeVec(dst, "xmm0", width, single);
}

namespace {

// A single-precision constant by its bit pattern, as a memory operand.
std::string bitsConst(uint32_t bits) {
  return "dword ptr [" + x86FloatConstText(std::bit_cast<float>(bits), DT_SINGLE) + "]";
}

}  // namespace

bool x86SseFastSinCos(int32_t op, const IrVreg* a) {
  return (op == AST_OP_SIN || op == AST_OP_COS) && cfgGetOption(CFG_OPT_FPU) == 1 &&
         cfgGetOption(CFG_OPT_FPMODE) == 1 && isSingle(a->dtype);
}

// Fast sine and cosine of a single, without a branch: the argument in
// quarter periods t, q its integer part and f = t - q; the reduced u is f
// for an even q and 1 - f for an odd one, the sign bit 1 of q (and x's own
// sign for the sine), and the result u times the Taylor polynomial of
// sin(pi/2 u) to the 7th power in u. xmm0 holds the value, xmm1 and xmm7
// and ecx and edx are free between operations here, so nothing is saved.
// The absolute-value mask is built in xmm7 rather than read as a 16-byte
// literal.
void x86SseSinCos(int32_t op, IrVreg* a, IrVreg* dst) {
  bool sine = op == AST_OP_SIN;
  const std::string halfPi = bitsConst(0x3FC90FDB);
  const std::string twoByPi = bitsConst(0x3F22F983);
  x86LoadXmmScalar("xmm0", a, true);
  insn("sub esp, 4");
  if (sine) {
    insn("movss dword ptr [esp], xmm0");
    insn("mulss xmm0, " + twoByPi);
    insn("and dword ptr [esp], 0x80000000");
  }
  insn("mov ecx, 0x7FFFFFFF");
  insn("movd xmm7, ecx");
  insn("andps xmm0, xmm7");
  if (!sine) {
    insn("addss xmm0, " + halfPi);
    insn("mulss xmm0, " + twoByPi);
  }
  insn("cvttss2si ecx, xmm0");
  insn("movss xmm7, " + bitsConst(0x3F800000));
  insn("mov edx, ecx");
  insn("cvtsi2ss xmm1, ecx");
  insn("shl edx, 30");
  insn("not ecx");
  insn("and edx, 0x80000000");
  insn("and ecx, 1");
  insn("subss xmm0, xmm1");
  insn("dec ecx");
  insn("minss xmm0, xmm7");
  insn("movd xmm1, ecx");
  insn("subss xmm7, xmm0");
  insn("andps xmm7, xmm1");
  insn("andnps xmm1, xmm0");
  insn("orps xmm7, xmm1");
  if (sine)
    insn("xor edx, dword ptr [esp]");
  insn("movd ecx, xmm7");
  insn("mulss xmm7, xmm7");
  insn("or edx, ecx");
  insn("movss xmm1, xmm7");
  insn("mulss xmm7, " + bitsConst(0xBB996966));
  insn("addss xmm7, " + bitsConst(0x3DA335E3));
  insn("mulss xmm7, xmm1");
  insn("movd xmm0, edx");
  insn("addss xmm7, " + bitsConst(0xBF255DE7));
  insn("mulss xmm7, xmm1");
  insn("addss xmm7, " + halfPi);
  insn("mulss xmm0, xmm7");
  insn("add esp, 4");
  x86StoreXmm0Scalar(dst, true);
}

// Reciprocal and reciprocal square root of a single, the approximations
// that fast mode asks for.
void x86SseRecip(int32_t op, IrVreg* a, IrVreg* dst) {
  x86LoadXmmScalar("xmm0", a, true);
  insn(op == AST_OP_RSQRT ? "rsqrtss xmm0, xmm0" : "rcpss xmm0, xmm0");
  x86StoreXmm0Scalar(dst, true);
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

void minusOne(const std::string& xmm, bool single) {
  insn(single ? "mov eax, 0xBF800000" : "mov eax, 0xBFF00000");
  insn("movd " + xmm + ", eax");
  if (!single)
    insn("psllq " + xmm + ", 32");
}

// x in xmm0 onto the x87 stack through [esp], rounded there to an integral
// value in the current (nearest) mode and stored back at [esp]. frndint
// keeps values beyond the 64-bit integer range, which are integral anyway.
void roundAtEsp(bool single) {
  const char* w = single ? "dword ptr [esp]" : "qword ptr [esp]";
  insn(std::string(single ? "movss " : "movsd ") + w + ", xmm0");
  insn(std::string("fld ") + w);
  insn("frndint");
  insn(std::string("fstp ") + w);
}

// xmm0 = x truncated toward zero, from r (nearest) at [esp] and 0.0 at
// [esp+8]: r moves one step toward zero where it lies beyond x.
void truncateXmm0(bool single) {
  std::string p = sfx(single);
  const char* w = single ? "dword ptr [esp]" : "qword ptr [esp]";
  const char* zero = single ? "dword ptr [esp+8]" : "qword ptr [esp+8]";
  insn("xorp" + p + " xmm7, xmm7");
  insn("movs" + p + " " + zero + ", xmm7");
  roundAtEsp(single);
  insn("cmpnles" + p + " xmm7, xmm0");
  signMask("xmm1", single);
  insn("andp" + p + " xmm7, xmm1");
  insn("subs" + p + " xmm0, " + w);
  insn("xorp" + p + " xmm0, xmm7");
  minusOne("xmm2", single);
  insn("xorp" + p + " xmm7, xmm2");
  insn("cmplts" + p + " xmm0, " + zero);
  insn("andp" + p + " xmm0, xmm7");
  insn("adds" + p + " xmm0, " + w);
}

}  // namespace

bool x86SseUop(int32_t op, IrVreg* a, IrVreg* dst) {
  bool single = isSingle(a->dtype);
  std::string p = sfx(single);
  switch (op) {
    case AST_OP_NEG:
    case AST_OP_ABS:
      x86LoadXmmScalar("xmm0", a, single);
      if (op == AST_OP_NEG) {
        signMask("xmm7", single);
        insn("xorp" + p + " xmm0, xmm7");
      } else {
        absMask("xmm7", single);
        insn("andp" + p + " xmm0, xmm7");
      }
      break;
    case AST_OP_SGN:
      // All ones for a non-zero x picks -1.0's bits, and x with every bit
      // but its sign set turns them into +-1.0; zero stays +0.0.
      x86LoadXmmScalar("xmm0", a, single);
      insn("xorp" + p + " xmm7, xmm7");
      insn("cmpneqs" + p + " xmm7, xmm0");
      absMask("xmm1", single);
      insn("orp" + p + " xmm0, xmm1");
      minusOne("xmm2", single);
      insn("andp" + p + " xmm7, xmm2");
      insn("andp" + p + " xmm0, xmm7");
      break;
    case AST_OP_FLOOR: {
      // r - 1 where r, x rounded to nearest, lies above x.
      const char* w = single ? "dword ptr [esp]" : "qword ptr [esp]";
      x86LoadXmmScalar("xmm0", a, single);
      insn("sub esp, 8");
      insn("movap" + p + " xmm7, xmm0");
      roundAtEsp(single);
      insn("xorp" + p + " xmm0, xmm0");
      insn("subs" + p + " xmm7, " + w);
      insn("cmpnles" + p + " xmm0, xmm7");
      minusOne("xmm1", single);
      insn("andp" + p + " xmm0, xmm1");
      insn("adds" + p + " xmm0, " + w);
      insn("add esp, 8");
      break;
    }
    case AST_OP_FIX:
    case AST_OP_FRAC: {
      std::string frame = std::to_string(single ? 12 : 16);
      x86LoadXmmScalar("xmm0", a, single);
      if (op == AST_OP_FRAC)
        insn("movap" + p + " xmm3, xmm0");
      insn("sub esp, " + frame);
      truncateXmm0(single);
      insn("add esp, " + frame);
      if (op == AST_OP_FRAC) {
        insn("subs" + p + " xmm3, xmm0");
        insn("movap" + p + " xmm0, xmm3");
      }
      break;
    }
    default:
      return false;
  }
  x86StoreXmm0Scalar(dst, single);
  return true;
}

bool x86SseConvert(IrVreg* dst, IrVreg* src) {
  bool floatDst = isFloat(dst->dtype);
  bool floatSrc = isFloat(src->dtype);
  auto plainInt32 = [](const IrVreg* v) {
    if (dtypeIsPtr(v->dtype))
      return false;
    DataType b = dtypeBase(v->dtype);
    const DataTypeInfo& info = symTypeInfo(v->dtype);
    if (b == DT_BOOLEAN || info.dclass != DATACLASS_INTEGER || info.size > 4 || info.size <= 0)
      return false;
    return true;
  };
  auto unsigned32 = [](const IrVreg* v) { return symTypeInfo(v->dtype).size == 4 && !symTypeInfo(v->dtype).isSigned; };
  if (floatDst && floatSrc) {
    bool single = isSingle(dst->dtype);
    x86LoadXmmScalar("xmm0", src, single);
    x86StoreXmm0Scalar(dst, single);
    return true;
  }
  if (floatDst && plainInt32(src)) {
    bool single = isSingle(dst->dtype);
    std::string cvt = std::string("cvtsi2s") + sfx(single);
    if (unsigned32(src)) {
      // The low and the high 16 bits apart: both convert exactly, and
      // one rounding puts them together.
      x86Load32("eax", src);
      insn("mov ecx, eax");
      insn("and eax, 0xFFFF");
      insn(cvt + " xmm0, eax");
      insn("shr ecx, 16");
      insn(cvt + " xmm7, ecx");
      std::string k = x86FloatConstText(65536.0, single ? DT_SINGLE : DT_DOUBLE);
      insn(std::string("muls") + sfx(single) + " xmm7, " + (single ? "dword ptr [" : "qword ptr [") + k + "]");
      insn(std::string("adds") + sfx(single) + " xmm0, xmm7");
    } else {
      x86Load32("eax", src);
      insn(cvt + " xmm0, eax");
    }
    x86StoreXmm0Scalar(dst, single);
    return true;
  }
  if (floatSrc && plainInt32(dst) && !unsigned32(dst)) {
    bool single = isSingle(src->dtype);
    x86LoadXmmScalar("xmm0", src, single);
    const DataTypeInfo& info = symTypeInfo(dst->dtype);
    if (info.size == 2 && info.isSigned) {
      // A SHORT saturates to -32768..32767.
      insn(single ? "cvtps2dq xmm7, xmm0" : "cvtpd2dq xmm7, xmm0");
      insn("packssdw xmm7, xmm7");
      insn("movd eax, xmm7");
    } else {
      insn(std::string("cvts") + sfx(single) + "2si eax, xmm0");
    }
    x86Store32(dst, "eax");
    return true;
  }
  return false;
}
