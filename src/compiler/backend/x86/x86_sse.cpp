// Vector forms of SSE mode: values the vectoriser merged into 2 to 4 lanes
// (2 for double) are moved whole between memory and xmm0/xmm1, computed
// with the packed instructions and stored lane by lane where a store must
// not touch the bytes after the last lane. xmm7 is the scratch register.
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
  if (a->kind == IR_VREGTYPE_REG)
    return a;
  IrVreg* fresh = irSharedAllocVreg(a->dtype, a->subtype);
  fresh->vectorWidth = width;
  a->kind = IR_VREGTYPE_REG;
  a->regNum = fresh->regNum;
  a->sym = nullptr;
  a->offset = 0;
  a->multiplier = 0;
  a->indexVreg = nullptr;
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
