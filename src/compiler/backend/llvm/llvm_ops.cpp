// LLVM loads, stores, addresses and conversions, and the arithmetic,
// comparison and math operations. Memory vregs become addresses and loaded
// temporaries in place: where a vreg turns into another, its record is
// overwritten, so the caller's vreg then names the new temporary.
#include <cstring>

#include "ast/ast.h"
#include "backend/llvm/llvm.h"
#include "base/cfg.h"

namespace {

const DataTypeInfo& info(Dtype d) { return symTypeInfo(d); }
bool isFloat(Dtype d) { return info(d).dclass == DATACLASS_FLOAT; }
bool isSigned(Dtype d) { return !dtypeIsPtr(d) && info(d).isSigned != 0; }

std::string typeOf(const IrVreg* v) { return llvmEmitTypeName(v->dtype, v->subtype); }

IrVreg* newReg(Dtype dtype, Symbol* subtype) { return irSharedAllocVreg(dtype, subtype); }

// Adds the byte offset and the index to an address held in v.
void addrOffset(IrVreg* v, Dtype addrType, Symbol* subtype, int64_t offset, IrVreg* index) {
  IrVreg* t = newReg(DT_INTEGER, nullptr);
  llvmEmitConvertCore(t, v);
  if (index != nullptr) {
    IrVreg* r = newReg(DT_INTEGER, nullptr);
    llvmEmitBopCore(AST_OP_ADD, t, index, r, nullptr);
    t = r;
  }
  if (offset != 0) {
    IrVreg* c = irSharedAllocVregImm(DT_INTEGER, nullptr, offset);
    IrVreg* r = newReg(DT_INTEGER, nullptr);
    llvmEmitBopCore(AST_OP_ADD, t, c, r, nullptr);
    t = r;
  }
  llvmEmitSetVregDataType(t, addrType, subtype);
  *v = *t;
}

}  // namespace

namespace {

// The self form writes memory back; a value already loaded into a
// temporary is replaced by the result.
void selfResult(IrVreg* kept, IrVreg* lhs, IrVreg* res) {
  if (kept->kind == IR_VREGTYPE_REG || kept->kind == IR_VREGTYPE_IMM) {
    Dtype d = kept->dtype;
    Symbol* s = kept->subtype;
    *lhs = *res;
    llvmEmitSetVregDataType(lhs, d, s);
  } else {
    llvmEmitStoreInstr(kept, res);
  }
}

}  // namespace

void llvmEmitSetVregDataType(IrVreg* v, Dtype dtype, Symbol* subtype) {
  if (v == nullptr || (v->dtype == dtype && v->subtype == subtype))
    return;
  // A cast of a variable's own descriptor address still is one.
  bool own = v->kind == IR_VREGTYPE_REG && dtypeIsPtr(v->dtype) && dtypeIsPtr(dtype) && llvmEmitIsOwnDesc(v);
  IrVreg* t = newReg(dtype, subtype);
  llvmEmitConvertCore(t, v);
  *v = *t;
  if (own && v->kind == IR_VREGTYPE_REG && v->sym == nullptr)
    llvmCtx.ownDescs.insert({llvmCurrentProc(), v->regNum});
}

void llvmEmitVregForAccess(IrVreg* v) {
  Symbol* subtype = v->subtype;
  int64_t offset = v->offset;
  IrVreg* index = v->indexVreg;
  Symbol* sym = v->sym;
  IR_VREGTYPE kind = v->kind;
  Dtype addrType = kind == IR_VREGTYPE_OFS ? v->dtype : dtypeAddrOf(v->dtype);
  if (kind == IR_VREGTYPE_PTR && index == nullptr) {
    // An absolute address: the integer made a pointer.
    *v = *irSharedAllocVregImm(DT_INTEGER, nullptr, offset);
    llvmEmitSetVregDataType(v, addrType, subtype);
    return;
  }
  if (kind == IR_VREGTYPE_PTR) {
    IrVreg* ptr = index;
    index = nullptr;
    *v = *ptr;
    llvmEmitLoadVreg(v);
    if (offset == 0)
      llvmEmitSetVregDataType(v, addrType, subtype);
  } else {
    v->kind = IR_VREGTYPE_REG;
    v->regNum = -1;
    v->offset = 0;
    v->indexVreg = nullptr;
    if (sym != nullptr && sym->symClass == SYM_PROC) {
      v->dtype = dtypeAddrOf(DT_FUNCTION);
      v->subtype = sym;
      if (index == nullptr && offset == 0)
        llvmEmitSetVregDataType(v, addrType, subtype);
    } else if (sym != nullptr && sym->symClass == SYM_LABEL) {
      IrVreg* t = newReg(dtypeAddrOf(DT_BYTE), nullptr);
      llvmEmitWriteParts({llvmEmitOperandText(t), " = bitcast i8* ", llvmEmitLabelAddress(sym), " to i8*"});
      *v = *t;
      if (index == nullptr && offset == 0)
        llvmEmitSetVregDataType(v, addrType, subtype);
    } else if (sym != nullptr) {
      Dtype st;
      Symbol* ss;
      symGetStorageType(sym, &st, &ss);
      // Strings and arrays are addressed through their first element.
      if (llvmEmitHasByteStorage(sym) && llvmEmitBackendName(sym)[0] == '%') {
        // A local string's storage is a byte array; a constant expression
        // cannot name a local, so the cast is an instruction.
        Dtype et = dtypeAddrOf(sym->dtype & ~DT_CONST_MASK);
        IrVreg* t = newReg(et, nullptr);
        llvmEmitWriteParts({llvmEmitOperandText(t), " = bitcast ", llvmEmitGlobalTypeText(sym), "* ",
                            llvmEmitBackendName(sym), " to ", llvmEmitTypeName(et, nullptr)});
        *v = *t;
      } else if (llvmEmitHasByteStorage(sym)) {
        v->dtype = dtypeAddrOf(sym->dtype & ~DT_CONST_MASK);
        v->subtype = nullptr;
      } else if (sym->symClass == SYM_VAR && sym->var.dimCount > 0 &&
                 !(sym->attrib & (SYM_ATTRIB_DYNAMIC | SYM_ATTRIB_PARAMVAR_BYDESC))) {
        // An array's storage is an array type: its address is cast first.
        IrVreg* t = newReg(dtypeAddrOf(st), ss);
        std::string name = llvmEmitBackendName(sym);
        std::string type = llvmEmitGlobalTypeText(sym);
        llvmEmitNoteArrayType(sym, type);
        llvmEmitWriteParts({llvmEmitOperandText(t), " = bitcast ", type, "* ", name, " to ",
                            llvmEmitTypeName(dtypeAddrOf(st), ss)});
        *v = *t;
      } else {
        v->dtype = dtypeAddrOf(st);
        v->subtype = ss;
      }
      if (index == nullptr && offset == 0)
        llvmEmitSetVregDataType(v, addrType, subtype);
    } else {
      // No symbol: the address is the index plus the offset alone.
      IrVreg* zero = irSharedAllocVregImm(DT_INTEGER, nullptr, 0);
      *v = *zero;
      v->dtype = DT_INTEGER;
      if (index == nullptr) {
        llvmEmitSetVregDataType(v, addrType, subtype);
        if (offset == 0)
          return;
      }
    }
  }
  if (index != nullptr) {
    llvmEmitLoadVreg(index);
    llvmEmitSetVregDataType(index, DT_INTEGER, nullptr);
  }
  if (index != nullptr || offset != 0)
    addrOffset(v, addrType, subtype, offset, index);
}

void llvmEmitLoadVreg(IrVreg* v) {
  if (v == nullptr || v->kind == IR_VREGTYPE_REG || v->kind == IR_VREGTYPE_IMM)
    return;
  bool ofs = v->kind == IR_VREGTYPE_OFS;
  llvmEmitVregForAccess(v);
  if (ofs)
    return;
  IrVreg* t = newReg(dtypeDeref(v->dtype), v->subtype);
  llvmEmitWriteParts({llvmEmitOperandText(t), " = load ", typeOf(t), ", ", typeOf(v), " ", llvmEmitOperandText(v)});
  *v = *t;
}

std::string_view llvmEmitCastOpcode(Dtype to, Dtype from) {
  const DataTypeInfo& ti = info(to);
  const DataTypeInfo& fi = info(from);
  bool toF = ti.dclass == DATACLASS_FLOAT, fromF = fi.dclass == DATACLASS_FLOAT;
  if (toF) {
    if (!fromF)
      return isSigned(from) ? "sitofp" : "uitofp";
    if (ti.size == fi.size)
      return "";
    return ti.size < fi.size ? "fptrunc" : "fpext";
  }
  if (fromF)
    return isSigned(to) ? "fptosi" : "fptoui";
  if (dtypeIsPtr(to))
    return dtypeIsPtr(from) ? "bitcast" : "inttoptr";
  if (dtypeIsPtr(from))
    return "ptrtoint";
  if (ti.size != fi.size) {
    if (ti.size < fi.size)
      return "trunc";
    return isSigned(from) ? "sext" : "zext";
  }
  if (ti.valueKind == fi.valueKind)
    return "";
  // Same width, other signedness or kind: the same bits.
  std::string a = llvmEmitTypeName(to, nullptr), b = llvmEmitTypeName(from, nullptr);
  return a == b ? "" : "bitcast";
}

namespace {

bool isBoolean(const IrVreg* v) { return !dtypeIsPtr(v->dtype) && dtypeBasePtr(v->dtype) == DT_BOOLEAN; }

// A value becomes a boolean by a test against zero, never by reinterpreting
// its bits: a byte -6 is TRUE, held as 1 like every boolean (its initialisers,
// the C and 64-bit back ends); read as a number, TRUE is -1 again.
void convertToBoolean(IrVreg* dst, IrVreg* src) {
  if (src->kind == IR_VREGTYPE_IMM && dst->kind == IR_VREGTYPE_REG) {
    IrVreg imm = *src;
    double d;
    std::memcpy(&d, &imm.value, sizeof d);
    bool set = isFloat(src->dtype) ? d != 0.0 : imm.value != 0;
    imm.dtype = dst->dtype;
    imm.subtype = dst->subtype;
    imm.value = set ? 1 : 0;
    *dst = imm;
    return;
  }
  llvmEmitLoadVreg(src);
  IrVreg* cmp = newReg(DT_INTEGER, nullptr);
  std::string test = isFloat(src->dtype) ? " = fcmp une " : " = icmp ne ";
  std::string zero = isFloat(src->dtype) ? "0.0" : dtypeIsPtr(src->dtype) ? "null" : "0";
  llvmEmitWriteParts({llvmEmitOperandText(cmp), test, typeOf(src), " ", llvmEmitOperandText(src), ", ", zero});
  IrVreg* target = newReg(dst->dtype, dst->subtype);
  llvmEmitWriteParts({llvmEmitOperandText(target), " = zext i1 ", llvmEmitOperandText(cmp), " to ", typeOf(target)});
  if (dst->kind == IR_VREGTYPE_REG)
    *dst = *target;
  else
    llvmEmitStoreInstr(dst, target);
}

// An integer value as a type of its size holds it: cut to the width and
// extended by the type's signedness.
int64_t constantAs(int64_t value, Dtype type) {
  int64_t size = dtypeIsPtr(type) ? 8 : info(type).size;
  if (size <= 0 || size >= 8 || dtypeBasePtr(type) == DT_BOOLEAN)
    return value;
  int shift = static_cast<int>(64 - 8 * size);
  uint64_t bits = static_cast<uint64_t>(value) << shift;
  return isSigned(type) ? static_cast<int64_t>(bits) >> shift : static_cast<int64_t>(bits >> shift);
}

// fptoui of a negative value, and fptosi of one the target type cannot
// hold, are poison. The rounded value src is converted to a signed integer
// as wide as the C back end's routine for dst (32 bits for the types up to
// LONG, else 64) and then wraps to dst as in the assembly back ends; an
// unsigned 64-bit dst takes values from 2^63 on through the value less 2^63
// with bit 63 set again. src becomes the integer.
void toWholeNumber(const IrVreg* dst, IrVreg* src) {
  const DataTypeInfo& di = info(dst->dtype);
  std::string from = typeOf(src) + " " + llvmEmitOperandText(src);
  if (di.size == 8 && !isSigned(dst->dtype)) {
    const char* twoTo63 = "0x43E0000000000000";
    IrVreg* big = newReg(DT_INTEGER, nullptr);
    IrVreg* less = newReg(src->dtype, src->subtype);
    IrVreg* low = newReg(DT_LONGINT, nullptr);
    IrVreg* part = newReg(DT_LONGINT, nullptr);
    IrVreg* high = newReg(DT_LONGINT, nullptr);
    IrVreg* whole = newReg(DT_ULONGINT, nullptr);
    llvmEmitWriteParts({llvmEmitOperandText(big), " = fcmp oge ", from, ", ", twoTo63});
    llvmEmitWriteParts({llvmEmitOperandText(less), " = fsub ", from, ", ", twoTo63});
    llvmEmitWriteParts({llvmEmitOperandText(low), " = fptosi ", from, " to i64"});
    llvmEmitWriteParts({llvmEmitOperandText(part), " = fptosi ", typeOf(less), " ", llvmEmitOperandText(less),
                        " to i64"});
    llvmEmitWriteParts({llvmEmitOperandText(high), " = xor i64 ", llvmEmitOperandText(part), ", -9223372036854775808"});
    llvmEmitWriteParts({llvmEmitOperandText(whole), " = select i1 ", llvmEmitOperandText(big), ", i64 ",
                        llvmEmitOperandText(high), ", i64 ", llvmEmitOperandText(low)});
    *src = *whole;
    return;
  }
  IrVreg* whole = newReg(di.valueKind <= VK_S32 ? DT_LONG : DT_LONGINT, nullptr);
  llvmEmitWriteParts({llvmEmitOperandText(whole), " = fptosi ", from, " to ", typeOf(whole)});
  *src = *whole;
}

// A record value on one side and a scalar on the other: the register form
// of a small record result (win32 returns one of up to 8 bytes in edx:eax,
// typed as an integer or float of that size), or the first bytes of an
// object read as its virtual-table pointer.
bool recordInInteger(const IrVreg* dst, const IrVreg* src) {
  auto record = [](const IrVreg* v) { return v->dtype == DT_STRUCT && v->subtype != nullptr; };
  auto scalar = [](const IrVreg* v) {
    if (dtypeIsPtr(v->dtype))
      return true;
    return dtypeBase(v->dtype) != DT_STRUCT &&
           (info(v->dtype).dclass == DATACLASS_INTEGER || info(v->dtype).dclass == DATACLASS_FLOAT);
  };
  return (record(dst) && scalar(src)) || (scalar(dst) && record(src));
}

}  // namespace

void llvmEmitConvertCore(IrVreg* dst, IrVreg* src) {
  if (isBoolean(dst) && !isBoolean(src)) {
    convertToBoolean(dst, src);
    return;
  }
  if (isBoolean(src) && !isBoolean(dst)) {
    // TRUE (1) reads as the number -1: negated, then widened as a signed byte.
    if (src->kind == IR_VREGTYPE_IMM) {
      src->value = src->value != 0 ? -1 : 0;
      src->dtype = DT_BYTE;
    } else {
      llvmEmitLoadVreg(src);
      IrVreg* t = newReg(DT_BYTE, nullptr);
      llvmEmitWriteParts({llvmEmitOperandText(t), " = sub i8 0, ", llvmEmitOperandText(src)});
      *src = *t;
    }
  }
  if (recordInInteger(dst, src)) {
    // A small record result carried in an integer register and the record
    // are the same bytes: no cast instruction converts them, memory does.
    IrVreg* target = dst->kind == IR_VREGTYPE_REG ? dst : newReg(dst->dtype, dst->subtype);
    if (src->kind != IR_VREGTYPE_REG && src->kind != IR_VREGTYPE_IMM && src->kind != IR_VREGTYPE_OFS &&
        src->dtype == DT_STRUCT) {
      // A record in memory is read in place, not copied whole first.
      llvmEmitVregForAccess(src);
      IrVreg* view = newReg(dtypeAddrOf(target->dtype), target->subtype);
      llvmEmitWriteParts({llvmEmitOperandText(view), " = bitcast ", typeOf(src), " ", llvmEmitOperandText(src),
                          " to ", typeOf(view)});
      IrVreg* fresh = newReg(target->dtype, target->subtype);
      llvmEmitWriteParts({llvmEmitOperandText(fresh), " = load ", typeOf(fresh), ", ", typeOf(view), " ",
                          llvmEmitOperandText(view)});
      *target = *fresh;
      if (target != dst)
        llvmEmitStoreInstr(dst, target);
      return;
    }
    llvmEmitLoadVreg(src);
    const IrVreg* wider = symCalcLen(src->dtype, src->subtype) >= symCalcLen(dst->dtype, dst->subtype) ? src : dst;
    IrVreg* fresh = newReg(target->dtype, target->subtype);
    llvmEmitReinterpret(llvmEmitOperandText(fresh), typeOf(fresh), llvmEmitOperandText(src), typeOf(src),
                        typeOf(wider));
    *target = *fresh;
    if (target != dst)
      llvmEmitStoreInstr(dst, target);
    return;
  }
  if (!isFloat(dst->dtype) && !dtypeIsPtr(dst->dtype) && isFloat(src->dtype) &&
      info(dst->dtype).dclass == DATACLASS_INTEGER) {
    llvmEmitLoadVreg(src);
    IrVreg* t = newReg(src->dtype, src->subtype);
    bool single = dtypeBasePtr(src->dtype) == DT_SINGLE;
    llvmEmitWriteParts({llvmEmitOperandText(t), " = call ",
                        (single ? "float @llvm.nearbyint.f32(float " : "double @llvm.nearbyint.f64(double "),
                        llvmEmitOperandText(src), ")"});
    llvmEmitUseIntrinsic(LLVM_INTR_NEARBYINT + (single ? 0 : 1));
    *src = *t;
    toWholeNumber(dst, src);
  }
  if (src->kind == IR_VREGTYPE_IMM && dst->kind == IR_VREGTYPE_REG && !isFloat(src->dtype) &&
      !isFloat(dst->dtype) && !dtypeIsPtr(src->dtype)) {
    // An integer constant is retyped, not converted by an instruction; its
    // value is read as the source type and then cut to the destination's.
    IrVreg imm = *src;
    imm.value = constantAs(constantAs(imm.value, src->dtype), dst->dtype);
    imm.dtype = dst->dtype;
    imm.subtype = dst->subtype;
    *dst = imm;
    return;
  }
  if (src->kind == IR_VREGTYPE_IMM && dst->kind == IR_VREGTYPE_REG && isFloat(src->dtype) && isFloat(dst->dtype)) {
    IrVreg imm = *src;
    imm.dtype = dst->dtype;
    imm.subtype = dst->subtype;
    *dst = imm;
    return;
  }
  std::string_view op = llvmEmitCastOpcode(dst->dtype, src->dtype);
  std::string toType = op.empty() ? std::string() : typeOf(dst);
  if (op.empty() || (op == "bitcast" && toType == typeOf(src))) {
    if (dst->kind == IR_VREGTYPE_REG) {
      Dtype d = dst->dtype;
      Symbol* s = dst->subtype;
      llvmEmitLoadVreg(src);
      *dst = *src;
      dst->dtype = d;
      dst->subtype = s;
    } else {
      llvmEmitStoreInstr(dst, src);
    }
    return;
  }
  IrVreg* target = dst->kind == IR_VREGTYPE_REG ? dst : newReg(dst->dtype, dst->subtype);
  // A computed SINGLE that widens has its x87 extra bits too: it goes
  // through memory first (a value read from memory has none).
  bool roundFirst = op == "fpext" && src->kind == IR_VREGTYPE_REG && cfgGetCpuFamily() == CFG_FAMILY_X86;
  llvmEmitLoadVreg(src);
  if (roundFirst) {
    std::string fromType = typeOf(src);
    std::string slot = llvmEmitFrameSlot(fromType);
    IrVreg* rounded = newReg(src->dtype, src->subtype);
    llvmEmitWriteParts({"store volatile ", fromType, " ", llvmEmitOperandText(src), ", ", fromType, "* ", slot});
    llvmEmitWriteParts({llvmEmitOperandText(rounded), " = load volatile ", fromType, ", ", fromType, "* ", slot});
    *src = *rounded;
  }
  if (target->kind == IR_VREGTYPE_REG && target->sym != nullptr) {
    // The register named a symbol's address; the result is a new temporary
    // (the address is still named: a label's becomes a branch destination).
    (void)llvmEmitOperandText(target);
    IrVreg* fresh = newReg(target->dtype, target->subtype);
    llvmEmitWriteParts({llvmEmitOperandText(fresh), " = ", op, " ", typeOf(src), " ", llvmEmitOperandText(src), " to ",
                        toType});
    *target = *fresh;
  } else {
    llvmEmitWriteParts({llvmEmitOperandText(target), " = ", op, " ", typeOf(src), " ", llvmEmitOperandText(src),
                        " to ", toType});
  }
  if (target->kind == IR_VREGTYPE_REG && (op == "sitofp" || op == "uitofp" || op == "fptrunc") &&
      cfgGetCpuFamily() == CFG_FAMILY_X86) {
    // llc keeps an x87 register's 64-bit mantissa through later operations:
    // a trip through memory rounds the value to its type, as the other paths do.
    std::string slot = llvmEmitFrameSlot(toType);
    IrVreg* rounded = newReg(target->dtype, target->subtype);
    llvmEmitWriteParts({"store volatile ", toType, " ", llvmEmitOperandText(target), ", ", toType, "* ", slot});
    llvmEmitWriteParts({llvmEmitOperandText(rounded), " = load volatile ", toType, ", ", toType, "* ", slot});
    *target = *rounded;
  }
  if (target != dst)
    llvmEmitStoreInstr(dst, target);
}

void llvmEmitStoreInstr(IrVreg* dst, IrVreg* src) {
  llvmEmitLoadVreg(src);
  llvmEmitSetVregDataType(src, dst->dtype, dst->subtype);
  llvmEmitVregForAccess(dst);
  llvmEmitWriteParts({"store ", llvmEmitTypeName(dtypeDeref(dst->dtype), dst->subtype), " ", llvmEmitOperandText(src),
                      ", ", typeOf(dst), " ", llvmEmitOperandText(dst)});
}

void llvmEmitConvert(IrVreg* dst, IrVreg* src) {
  llvmEmitEchoParts({"conv ", llvmEmitVregText(src), " => ", llvmEmitVregText(dst)});
  llvmEmitConvertCore(dst, src);
}

void llvmEmitStore(IrVreg* dst, IrVreg* src) {
  llvmEmitEchoParts({"store ", llvmEmitVregText(dst), " := ", llvmEmitVregText(src)});
  llvmEmitStoreInstr(dst, src);
}

void llvmEmitLoadRes(IrVreg* v, IrVreg* res) {
  llvmEmitEchoParts({"loadres ", llvmEmitVregText(v)});
  llvmEmitLoadVreg(v);
  llvmEmitSetVregDataType(v, res->dtype, res->subtype);
  Symbol* proc = llvmCurrentProc();
  if (proc != nullptr && symProcReturnsViaHiddenPtr(proc)) {
    llvmEmitWriteLine("ret void");
    return;
  }
  std::string coerced = proc != nullptr ? llvmEmitResultCoercion(proc) : "";
  if (!coerced.empty() && dtypeBasePtr(res->dtype) == DT_STRUCT) {
    std::string carried = llvmEmitOperandText(newReg(DT_INTEGER, nullptr));
    llvmEmitReinterpret(carried, coerced, llvmEmitOperandText(v), typeOf(res), coerced);
    llvmEmitWriteParts({"ret ", coerced, " ", carried});
    return;
  }
  llvmEmitWriteParts({"ret ", typeOf(res), " ", llvmEmitOperandText(v)});
}

namespace {

bool ownStorage(const Symbol* sym) {
  return sym != nullptr && sym->symClass == SYM_VAR && !llvmEmitHasByteStorage(sym) &&
         !(sym->attrib & (SYM_ATTRIB_PARAMVAR_BYDESC | SYM_ATTRIB_PARAMVAR_BYVAL | SYM_ATTRIB_PARAMVAR_BYREF |
                          SYM_ATTRIB_REF | SYM_ATTRIB_IMPORT | SYM_ATTRIB_DYNAMIC));
}

}  // namespace

bool llvmEmitIsOwnDesc(const IrVreg* v) {
  if (v->kind == IR_VREGTYPE_OFS || (v->kind == IR_VREGTYPE_REG && v->sym != nullptr))
    return ownStorage(v->sym);
  return v->kind == IR_VREGTYPE_REG && llvmCtx.ownDescs.count({llvmCurrentProc(), v->regNum}) != 0;
}

void llvmEmitAddr(int32_t op, IrVreg* lhs, IrVreg* res) {
  if (op == AST_OP_ADDROF) {
    llvmEmitEchoParts({"addrof ", llvmEmitVregText(lhs)});
    bool own = (lhs->kind == IR_VREGTYPE_VAR || lhs->kind == IR_VREGTYPE_IDX) && ownStorage(lhs->sym);
    llvmEmitVregForAccess(lhs);
    llvmEmitSetVregDataType(lhs, res->dtype, res->subtype);
    // The element or field address computed from the variable's own storage.
    if (own && lhs->kind == IR_VREGTYPE_REG && lhs->sym == nullptr)
      llvmCtx.ownDescs.insert({llvmCurrentProc(), lhs->regNum});
  } else if (op == AST_OP_DEREF) {
    llvmEmitEchoParts({"deref ", llvmEmitVregText(lhs)});
    llvmEmitLoadVreg(lhs);
  } else {
    return;
  }
  *res = *lhs;
}

// ---- arithmetic and comparisons --------------------------------------------

std::string_view llvmEmitBopOpcode(int32_t op, Dtype dtype) {
  bool f = isFloat(dtype);
  bool u = !f && !isSigned(dtype);
  switch (op) {
    case AST_OP_ADD: return f ? "fadd" : "add";
    case AST_OP_SUB: return f ? "fsub" : "sub";
    case AST_OP_MUL: return f ? "fmul" : "mul";
    case AST_OP_DIV: return f ? "fdiv" : (u ? "udiv" : "sdiv");
    case AST_OP_INTDIV: return u ? "udiv" : "sdiv";
    case AST_OP_MOD: return f ? "frem" : (u ? "urem" : "srem");
    case AST_OP_AND: return "and";
    case AST_OP_OR: return "or";
    case AST_OP_XOR: return "xor";
    case AST_OP_SHL: return "shl";
    case AST_OP_SHR: return u ? "lshr" : "ashr";
    case AST_OP_EQ: return f ? "fcmp oeq" : "icmp eq";
    case AST_OP_GT: return f ? "fcmp ogt" : (u ? "icmp ugt" : "icmp sgt");
    case AST_OP_LT: return f ? "fcmp olt" : (u ? "icmp ult" : "icmp slt");
    case AST_OP_NE: return f ? "fcmp une" : "icmp ne";
    case AST_OP_GE: return f ? "fcmp oge" : (u ? "icmp uge" : "icmp sge");
    case AST_OP_LE: return f ? "fcmp ole" : (u ? "icmp ule" : "icmp sle");
    default: return "";
  }
}

bool llvmEmitSupportsOp(int32_t op, Dtype dtype) {
  switch (op) {
    case AST_OP_ABS:
      return isFloat(dtype);
    case AST_OP_SGN:
    case AST_OP_ASIN:
    case AST_OP_ACOS:
    case AST_OP_TAN:
    case AST_OP_ATAN:
    case AST_OP_RSQRT:
    case AST_OP_RCP:
    case AST_OP_FIX:
    case AST_OP_FRAC:
    case AST_OP_ATAN2:
      return false;
    default:
      return true;
  }
}

namespace {

void binaryInstr(int32_t op, IrVreg* lhs, IrVreg* rhs, IrVreg* res, Dtype T, Symbol* S) {
  llvmEmitLoadVreg(lhs);
  llvmEmitLoadVreg(rhs);
  llvmEmitSetVregDataType(lhs, T, S);
  llvmEmitSetVregDataType(rhs, T, S);
  std::string a = llvmEmitOperandText(lhs), b = llvmEmitOperandText(rhs), type = llvmEmitTypeName(T, S);
  std::string r = llvmEmitOperandText(res);
  if (op == AST_OP_EQV || op == AST_OP_IMP) {
    // No single instruction: EQV is NOT (a XOR b), IMP is (NOT a) OR b.
    IrVreg* t = newReg(T, S);
    std::string tt = llvmEmitOperandText(t);
    std::string ones = !dtypeIsPtr(T) && dtypeBasePtr(T) == DT_BOOLEAN ? "1" : "-1";
    if (op == AST_OP_EQV) {
      llvmEmitWriteParts({tt, " = xor ", type, " ", a, ", ", b});
      llvmEmitWriteParts({r, " = xor ", type, " ", tt, ", ", ones});
    } else {
      llvmEmitWriteParts({tt, " = xor ", type, " ", a, ", ", ones});
      llvmEmitWriteParts({r, " = or ", type, " ", tt, ", ", b});
    }
    return;
  }
  if ((op == AST_OP_SHL || op == AST_OP_SHR) && !isFloat(T)) {
    // The count is taken modulo the width, as the processor and the other
    // back ends do; LLVM leaves a shift by the width or more undefined.
    int64_t mask = symCalcLen(T, S) * 8 - 1;
    if (rhs->kind == IR_VREGTYPE_IMM) {
      b = std::to_string(rhs->value & mask);
    } else {
      IrVreg* m = newReg(T, S);
      llvmEmitWriteParts({llvmEmitOperandText(m), " = and ", type, " ", b, ", ", std::to_string(mask)});
      b = llvmEmitOperandText(m);
    }
  }
  if ((op == AST_OP_INTDIV || op == AST_OP_MOD) && isSigned(T) && !isFloat(T) && symCalcLen(T, S) < 4) {
    // The smallest byte or short divided by -1 overflows, which LLVM leaves
    // undefined; in 32 bits it cannot, and the truncation wraps as the other
    // back ends do.
    std::string wa = llvmEmitOperandText(newReg(DT_LONG, nullptr));
    std::string wb = llvmEmitOperandText(newReg(DT_LONG, nullptr));
    std::string wr = llvmEmitOperandText(newReg(DT_LONG, nullptr));
    llvmEmitWriteParts({wa, " = sext ", type, " ", a, " to i32"});
    llvmEmitWriteParts({wb, " = sext ", type, " ", b, " to i32"});
    llvmEmitWriteParts({wr, " = ", llvmEmitBopOpcode(op, T), " i32 ", wa, ", ", wb});
    llvmEmitWriteParts({r, " = trunc i32 ", wr, " to ", type});
    return;
  }
  if ((op == AST_OP_INTDIV || op == AST_OP_MOD) && isSigned(T) && !isFloat(T) && !dtypeIsPtr(T) &&
      !(rhs->kind == IR_VREGTYPE_IMM && static_cast<int32_t>(rhs->value) != -1)) {
    // The smallest value divided by -1 is undefined in LLVM and traps on
    // x86: a divisor of -1 negates instead (the smallest value wraps to
    // itself) and leaves the remainder 0. A branch, not a select of the
    // divisor: the division must stay where it is, to trap on a zero there.
    std::string minusOne = llvmEmitOperandText(newReg(DT_BOOLEAN, nullptr));
    std::string quotient = llvmEmitOperandText(newReg(T, S));
    std::string divide = symNewLabelName(), negate = symNewLabelName(), done = symNewLabelName();
    llvmEmitWriteParts({minusOne, " = icmp eq ", type, " ", b, ", -1"});
    llvmEmitWriteParts({"br i1 ", minusOne, ", label %", negate, ", label %", divide});
    llvmEmitWriteLabelLine(divide);
    llvmEmitWriteParts({quotient, " = ", llvmEmitBopOpcode(op, T), " ", type, " ", a, ", ", b});
    llvmEmitWriteParts({"br label %", done});
    llvmEmitWriteLabelLine(negate);
    std::string negated = "0";
    if (op == AST_OP_INTDIV) {
      negated = llvmEmitOperandText(newReg(T, S));
      llvmEmitWriteParts({negated, " = sub ", type, " 0, ", a});
    }
    llvmEmitWriteParts({"br label %", done});
    llvmEmitWriteLabelLine(done);
    llvmEmitWriteParts({r, " = phi ", type, " [ ", quotient, ", %", divide, " ], [ ", negated, ", %", negate, " ]"});
    return;
  }
  llvmEmitWriteParts({r, " = ", llvmEmitBopOpcode(op, T), " ", type, " ", a, ", ", b});
}

// Arithmetic on addresses is done on the pointer-sized integer.
void pointerArith(int32_t op, IrVreg* lhs, IrVreg* rhs, IrVreg* res, Dtype T, Symbol* S) {
  llvmEmitLoadVreg(lhs);
  llvmEmitLoadVreg(rhs);
  llvmEmitSetVregDataType(lhs, DT_INTEGER, nullptr);
  llvmEmitSetVregDataType(rhs, DT_INTEGER, nullptr);
  IrVreg* t = newReg(DT_INTEGER, nullptr);
  binaryInstr(op, lhs, rhs, t, DT_INTEGER, nullptr);
  if (res->kind == IR_VREGTYPE_REG) {
    llvmEmitWriteParts({llvmEmitOperandText(res), " = inttoptr ", llvmEmitTypeName(DT_INTEGER, nullptr), " ",
                        llvmEmitOperandText(t), " to ", llvmEmitTypeName(T, S)});
  }
}

bool isComparison(int32_t op) {
  return op >= 0 && op < AST_OP_COUNT && (AstOpTable[static_cast<size_t>(op)].flags & AST_OPFLAG_COMPARISON);
}

}  // namespace

void llvmEmitBopCore(int32_t op, IrVreg* lhs, IrVreg* rhs, IrVreg* res, Symbol* label) {
  if (label != nullptr) {
    IrVreg* r = newReg(DT_INTEGER, nullptr);
    binaryInstr(op, lhs, rhs, r, lhs->dtype, lhs->subtype);
    std::string next = symNewLabelName();
    llvmEmitWriteParts({"br i1 ", llvmEmitOperandText(r), ", label %", llvmEmitBackendName(label), ", label %", next});
    llvmEmitWriteLabelLine(next);
    return;
  }
  IrVreg kept{};
  bool self = res == nullptr;
  if (self) {
    kept = *lhs;
    res = newReg(lhs->dtype, lhs->subtype);
  }
  if (isComparison(op)) {
    Dtype T = lhs->dtype;
    Symbol* S = lhs->subtype;
    // Mixed operands compare in the wider type of the two.
    if (dtypeBasePtr(lhs->dtype) != dtypeBasePtr(rhs->dtype) && !dtypeIsPtr(lhs->dtype))
      symMaxType(lhs->dtype, lhs->subtype, rhs->dtype, rhs->subtype, &T, &S);
    IrVreg* cmp = newReg(DT_INTEGER, nullptr);
    binaryInstr(op, lhs, rhs, cmp, T, S);
    IrVreg* t = newReg(res->dtype, res->subtype);
    // The language's truth values: -1 and 0, or 1 and 0 for a boolean.
    llvmEmitWriteParts({llvmEmitOperandText(t), (isBoolean(res) ? " = zext i1 " : " = sext i1 "),
                        llvmEmitOperandText(cmp), " to ", llvmEmitTypeName(res->dtype, res->subtype)});
    *res = *t;
  } else if (dtypeIsPtr(res->dtype)) {
    pointerArith(op, lhs, rhs, res, res->dtype, res->subtype);
  } else {
    binaryInstr(op, lhs, rhs, res, res->dtype, res->subtype);
  }
  if (self)
    selfResult(&kept, lhs, res);
}

void llvmEmitBop(int32_t op, IrVreg* lhs, IrVreg* rhs, IrVreg* res, Symbol* label) {
  const char* kind = label != nullptr ? "branchbop " : res != nullptr ? "bop " : "selfbop ";
  llvmEmitEchoParts({kind, llvmEmitVregText(lhs), " ", astGetOpName(op), " ", llvmEmitVregText(rhs)});
  llvmEmitBopCore(op, lhs, rhs, res, label);
}

namespace {

int intrinsicRow(int32_t op, const char** name) {
  switch (op) {
    case AST_OP_ABS: *name = "fabs"; return LLVM_INTR_FABS;
    case AST_OP_SIN: *name = "sin"; return LLVM_INTR_SIN;
    case AST_OP_COS: *name = "cos"; return LLVM_INTR_COS;
    case AST_OP_SQRT: *name = "sqrt"; return LLVM_INTR_SQRT;
    case AST_OP_LOG: *name = "log"; return LLVM_INTR_LOG;
    case AST_OP_EXP: *name = "exp"; return LLVM_INTR_EXP;
    case AST_OP_FLOOR: *name = "floor"; return LLVM_INTR_FLOOR;
    default: *name = nullptr; return -1;
  }
}

void uopMath(int32_t op, IrVreg* lhs, IrVreg* res) {
  llvmEmitLoadVreg(lhs);
  const char* name;
  int row = intrinsicRow(op, &name);
  if (row < 0)
    return;
  // The math intrinsics work on floating point; others arrive converted.
  if (!isFloat(lhs->dtype))
    llvmEmitSetVregDataType(lhs, DT_DOUBLE, nullptr);
  bool single = dtypeBasePtr(lhs->dtype) == DT_SINGLE;
  IrVreg* target = res;
  if (dtypeBasePtr(res->dtype) != dtypeBasePtr(lhs->dtype))
    target = newReg(lhs->dtype, nullptr);
  llvmEmitWriteParts({llvmEmitOperandText(target), " = call ", (single ? "float @llvm." : "double @llvm."), name,
                      (single ? ".f32(float " : ".f64(double "), llvmEmitOperandText(lhs), ")"});
  llvmEmitUseIntrinsic(row + (single ? 0 : 1));
  if (target != res) {
    Dtype d = res->dtype;
    Symbol* s = res->subtype;
    *res = *target;
    llvmEmitSetVregDataType(res, d, s);
  }
}

}  // namespace

void llvmEmitUop(int32_t op, IrVreg* lhs, IrVreg* res) {
  llvmEmitEchoParts({(res != nullptr ? "uop " : "selfuop "), astGetOpName(op), " ", llvmEmitVregText(lhs)});
  IrVreg kept{};
  bool self = res == nullptr;
  if (self) {
    kept = *lhs;
    res = newReg(lhs->dtype, lhs->subtype);
  }
  switch (op) {
    case AST_OP_NEG: {
      IrVreg* z = isFloat(lhs->dtype) ? irSharedAllocVregImmF(lhs->dtype, nullptr, -0.0)
                                      : irSharedAllocVregImm(DT_INTEGER, nullptr, 0);
      llvmEmitBopCore(AST_OP_SUB, z, lhs, res, nullptr);
      break;
    }
    case AST_OP_NOT: {
      if (isBoolean(res)) {
        // Flipping all of a boolean's bits would leave it true.
        llvmEmitLoadVreg(lhs);
        IrVreg* cmp = newReg(DT_INTEGER, nullptr);
        llvmEmitWriteParts({llvmEmitOperandText(cmp), " = icmp eq ", typeOf(lhs), " ", llvmEmitOperandText(lhs),
                            ", 0"});
        IrVreg* t = newReg(res->dtype, res->subtype);
        llvmEmitWriteParts({llvmEmitOperandText(t), " = zext i1 ", llvmEmitOperandText(cmp), " to ", typeOf(t)});
        *res = *t;
        break;
      }
      IrVreg* m = irSharedAllocVregImm(DT_INTEGER, nullptr, -1);
      llvmEmitBopCore(AST_OP_XOR, lhs, m, res, nullptr);
      break;
    }
    case AST_OP_CONVFD2FS: {
      // Rounds a double held for a single through the single type.
      llvmEmitLoadVreg(lhs);
      IrVreg t = *lhs;
      llvmEmitSetVregDataType(&t, DT_SINGLE, nullptr);
      llvmEmitSetVregDataType(&t, lhs->dtype, lhs->subtype);
      *res = t;
      break;
    }
    default:
      uopMath(op, lhs, res);
      break;
  }
  if (self)
    selfResult(&kept, lhs, res);
}
