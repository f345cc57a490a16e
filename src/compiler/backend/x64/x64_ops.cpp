// 64-bit back end instruction selection. An operation finds its operands in
// the registers of their vregs, in memory or as immediates, computes in rax
// (xmm0 and xmm1 for floating point) and binds the result to a register.
// The registers an operation reads stay pinned until it is written, so no
// allocation inside it evicts them; each line that reads a register frees it
// through the tracker.
#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cstring>
#include <initializer_list>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "ast/ast.h"
#include "backend/x64/x64.h"
#include "base/cfg.h"

namespace {

void insn(const std::string& text) { x64EmitInsn(text); }

// An instruction given in parts, put together in one buffer that lives on:
// the line writer copies it before anything else is written.
void insnParts(std::initializer_list<std::string_view> parts) {
  static char room[256];
  size_t n = 0;
  for (std::string_view p : parts) {
    if (p.size() > sizeof room - n) {
      static std::string line;
      line.clear();
      for (std::string_view q : parts)
        line += q;
      x64EmitInsn(line);
      return;
    }
    x64CopyShort(room + n, p.data(), p.size());
    n += p.size();
  }
  x64EmitInsn(std::string_view(room, n));
}

// Restores the pinned set when an operation is written.
struct PinScope {
  uint32_t saved = x64Pinned;
  PinScope() = default;
  PinScope(const PinScope&) = delete;
  PinScope& operator=(const PinScope&) = delete;
  ~PinScope() { x64Pinned = saved; }
};

void pin(X64Reg r) {
  if (r < 16)
    x64Pinned |= 1u << r;
}

int64_t regIndex(const char* name) {
  // Nearly every name given is one of the table's own.
  for (int r = 0; r < 16; r++)
    if (x64RegNames64[r] == name)
      return r;
  for (int r = 0; r < 16; r++)
    if (std::strcmp(x64RegNames64[r], name) == 0)
      return r;
  return X64_KREG_XXX;
}

const char* subReg(const char* reg, int64_t size) {
  int64_t r = regIndex(reg);
  if (r == X64_KREG_XXX)
    return reg;
  return size == 1 ? x64RegNames8[r] : size == 2 ? x64RegNames16[r] : size == 4 ? x64RegNames32[r] : x64RegNames64[r];
}

const char* ptrWord(int64_t size) {
  return size == 1 ? "BYTE PTR " : size == 2 ? "WORD PTR " : size == 4 ? "DWORD PTR " : "QWORD PTR ";
}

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

// A REG vreg whose value lives in a register; a structure in a REG vreg
// stays in its frame home.
bool inRegister(const IrVreg* v) { return v->kind == IR_VREGTYPE_REG && !isStruct(v->dtype); }

int32_t idOf(const IrVreg* v) { return static_cast<int32_t>(v->regNum); }

X64Reg regOf(IrVreg* v) {
  X64Reg r = x64RegOfVreg(idOf(v));
  pin(r);
  return r;
}

const char* nameOf(X64Reg r) { return x64RegNames64[r]; }

// A scratch register for the rest of the operation.
X64Reg scratchReg() {
  X64Reg r = x64AllocReg(x64NewTempVreg(), -1);
  pin(r);
  return r;
}

// Makes a register free for an operation that needs it by name.
void claim(X64Reg r) {
  if (x64RegState[r] >= 0)
    x64SpillReg(r);
}

// The address of a symbol plus an offset, as the inside of a memory operand.
// A shared object reaches a symbol that may be interposed (or lives in
// another object) through its global offset table slot.
bool throughGot(const Symbol* sym) {
  if (!x64State.sysV || cfgGetOption(CFG_OPT_OUTTYPE) != CFG_OUT_DYNAMICLIB)
    return false;
  if (sym->symClass == SYM_PROC)
    return true;
  return sym->symClass == SYM_VAR && !(sym->attrib & SYM_ATTRIB_LITERAL) &&
         (sym->attrib & (SYM_ATTRIB_COMMON | SYM_ATTRIB_PUBLIC | SYM_ATTRIB_EXTERN)) != 0 && !x64IsFrameVar(sym);
}

void appendOffset(std::string& out, int64_t offset) {
  if (offset == 0)
    return;
  char text[24];
  char* at = text;
  if (offset > 0)
    *at++ = '+';
  at = std::to_chars(at, text + sizeof text, offset).ptr;
  out.append(text, static_cast<size_t>(at - text));
}

// Built in place: operands are made for almost every line.
void appendSymAddress(std::string& out, Symbol* sym, int64_t offset) {
  if (throughGot(sym)) {
    X64Reg g = scratchReg();
    insn(std::string("mov ") + nameOf(g) + ", QWORD PTR " + x64SymName(sym) + "@GOTPCREL[rip]");
    out += nameOf(g);
    appendOffset(out, offset);
    return;
  }
  if (sym->attrib & SYM_ATTRIB_LITERAL) {
    out += "rip+";
    out += x64LiteralName(sym);
    appendOffset(out, offset);
    return;
  }
  if (sym->symClass == SYM_VAR && x64IsFrameVar(sym)) {
    out += "rbp";
    appendOffset(out, x64VarHome(sym) + offset);
    return;
  }
  out += "rip+";
  std::string_view name = x64SymNameView(sym);
  out += name;
  if (sym->symClass == SYM_LABEL)
    x64NoteLabelMention(name);
  appendOffset(out, offset);
}

std::string symAddress(Symbol* sym, int64_t offset) {
  std::string out;
  out.reserve(48);
  appendSymAddress(out, sym, offset);
  return out;
}

// The memory operand of a vreg held in memory. Index and pointer registers
// stay pinned; the line that uses the operand frees them.
std::string memOf(IrVreg* v) {
  switch (v->kind) {
    case IR_VREGTYPE_VAR: {
      // A frame slot's operand fits the string's own room; any other is
      // given room for its name at once.
      std::string out;
      if (!x64State.inProc || v->sym->symClass != SYM_VAR || (v->sym->attrib & SYM_ATTRIB_LITERAL))
        out.reserve(48);
      out += '[';
      appendSymAddress(out, v->sym, v->offset);
      out += ']';
      return out;
    }
    case IR_VREGTYPE_IDX: {
      std::string index;
      if (inRegister(v->indexVreg)) {
        index = nameOf(regOf(v->indexVreg));
      } else {
        X64Reg t = scratchReg();
        x64LoadReg(nameOf(t), v->indexVreg);
        index = nameOf(t);
      }
      std::string scale = v->multiplier > 1 ? "*" + std::to_string(v->multiplier) : "";
      if (v->sym == nullptr)
        return "[" + index + scale + offsetText(v->offset) + "]";
      if (v->sym->symClass == SYM_VAR && x64IsFrameVar(v->sym) && !(v->sym->attrib & SYM_ATTRIB_LITERAL)) {
        x64NoteAddressTaken(v->sym, -1);
        return "[rbp+" + index + scale + offsetText(x64VarHome(v->sym) + v->offset) + "]";
      }
      X64Reg base = scratchReg();
      insn(std::string("lea ") + nameOf(base) + ", [" + symAddress(v->sym, 0) + "]");
      return std::string("[") + nameOf(base) + "+" + index + scale + offsetText(v->offset) + "]";
    }
    case IR_VREGTYPE_PTR: {
      if (v->indexVreg == nullptr) {
        // An absolute address: any 64-bit value, so through a register.
        X64Reg t = scratchReg();
        insnParts({"mov ", nameOf(t), ", ", std::to_string(v->offset)});
        return std::string("[") + nameOf(t) + "]";
      }
      if (inRegister(v->indexVreg))
        return std::string("[") + nameOf(regOf(v->indexVreg)) + offsetText(v->offset) + "]";
      X64Reg t = scratchReg();
      x64LoadReg(nameOf(t), v->indexVreg);
      return std::string("[") + nameOf(t) + offsetText(v->offset) + "]";
    }
    case IR_VREGTYPE_REG:
      return "[rbp" + offsetText(x64RegHome(v->regNum)) + "]";
    default:
      return "";
  }
}

// The bits of an immediate as the vreg's type stores them.
int64_t immBits(const IrVreg* v) {
  if (isSingle(v->dtype))
    return std::bit_cast<uint32_t>(static_cast<float>(irVregImmF(v)));
  if (isBool(v->dtype))
    return v->value != 0 ? 1 : 0;  // booleans hold 0 or 1
  return v->value;
}

bool fitsImm32(int64_t value) { return value >= INT32_MIN && value <= INT32_MAX; }

// Narrows a 64-bit register to the value range of a type, in place.
void normalise(const char* reg, Dtype dtype) {
  if (dtypeIsPtr(dtype) || isStruct(dtype))
    return;
  int64_t size = sizeOf(dtype);
  if (size == 8)
    return;
  bool sign = isSignedType(dtype) && !isFloat(dtype);
  if (size == 4 && sign)
    insnParts({"movsxd ", reg, ", ", subReg(reg, 4)});
  else if (size == 4)
    insnParts({"mov ", subReg(reg, 4), ", ", subReg(reg, 4), " #NO"});
  else
    insnParts({sign ? "movsx " : "movzx ", reg, ", ", subReg(reg, size)});
}

// Binds a fresh register to a REG vreg that receives a value.
X64Reg bindResult(IrVreg* v) {
  x64DropVreg(idOf(v));
  X64Reg r = x64AllocReg(idOf(v), -1);
  pin(r);
  return r;
}

// A second operand: a register, an immediate that fits the instruction, or
// a full 64-bit memory operand; anything narrower is loaded first.
std::string operandOf(IrVreg* v) {
  if (inRegister(v))
    return nameOf(regOf(v));
  if (v->kind == IR_VREGTYPE_IMM && fitsImm32(immBits(v)))
    return std::to_string(immBits(v));
  if (v->kind != IR_VREGTYPE_IMM && v->kind != IR_VREGTYPE_OFS && !isStruct(v->dtype) && sizeOf(v->dtype) == 8)
    return "QWORD PTR " + memOf(v);
  X64Reg t = scratchReg();
  x64LoadReg(nameOf(t), v);
  return nameOf(t);
}

void toXmm(const char* xmm, const char* reg, Dtype dtype) {
  if (isSingle(dtype))
    insnParts({std::string("movd "), xmm, ", ", subReg(reg, 4)});
  else
    insnParts({std::string("movq "), xmm, ", ", reg});
}

void fromXmm(const char* reg, const char* xmm, Dtype dtype) {
  if (isSingle(dtype))
    insnParts({std::string("movd "), subReg(reg, 4), ", ", xmm});
  else
    insnParts({std::string("movq "), reg, ", ", xmm});
}

// Loads a floating-point vreg of the given type into an xmm register.
void loadXmm(const char* xmm, IrVreg* v, Dtype type) {
  if (inRegister(v)) {
    toXmm(xmm, nameOf(regOf(v)), type);
    return;
  }
  if (v->kind != IR_VREGTYPE_IMM && v->kind != IR_VREGTYPE_OFS && !isStruct(v->dtype) && isFloat(v->dtype) &&
      isSingle(v->dtype) == isSingle(type)) {
    std::string mem = memOf(v);
    insnParts({isSingle(type) ? "movss " : "movsd ", xmm, ", ", ptrWord(isSingle(type) ? 4 : 8), mem});
    return;
  }
  x64LoadReg("rax", v);
  toXmm(xmm, "rax", type);
}

// The value in an xmm register becomes the destination's value.
void storeXmm(IrVreg* dst, const char* xmm) {
  Dtype type = dst->dtype;
  if (inRegister(dst)) {
    fromXmm(nameOf(bindResult(dst)), xmm, type);
    return;
  }
  if (isFloat(type) && dst->kind != IR_VREGTYPE_IMM && dst->kind != IR_VREGTYPE_OFS) {
    std::string mem = memOf(dst);
    insnParts({isSingle(type) ? "movss " : "movsd ", ptrWord(isSingle(type) ? 4 : 8), mem, ", ", xmm});
    return;
  }
  fromXmm("rax", xmm, type);
  x64StoreReg(dst, "rax");
}


// A truth value from the flags: 0/1 for a boolean destination, -1/0 otherwise.
void setTruth(const char* cc, IrVreg* dst) {
  insnParts({"set", cc, " al"});
  insn("movzx eax, al");
  if (!isBool(dst->dtype))
    insn("neg rax");
  x64StoreReg(dst, "rax");
}

// The register that the last compare of a REG vreg read: a jump through
// that vreg right after the branch still finds its value there.
int32_t comparedVreg = X64_REG_FREE;
X64Reg comparedReg = X64_KREG_XXX;

void condJump(const char* cc, Symbol* label) {
  // Every path into the label finds all values in their slots (mov leaves
  // the flags alone).
  x64SpillAll();
  std::string_view name = x64SymNameView(label);
  insnParts({"j", cc, " ", name});
  x64NoteLabelMention(name);
}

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

void floatBop(int32_t op, IrVreg* a, IrVreg* b, IrVreg* dst, Symbol* label) {
  PinScope pins;
  Dtype type = isFloat(a->dtype) ? a->dtype : b->dtype;
  loadXmm("xmm1", b, type);
  loadXmm("xmm0", a, type);
  if (dst == a && label == nullptr)
    inPlace(a);
  const char* sfx = isSingle(type) ? "ss" : "sd";
  if (irCondSuffix(op, false) != nullptr) {
    // An unordered compare (a NaN operand) sets ZF, PF and CF: every
    // comparison but <> is false. a < b is tested as b > a, which CF=1 fails.
    bool swap = op == AST_OP_LT || op == AST_OP_LE;
    insn(std::string(isSingle(type) ? "ucomiss" : "ucomisd") + (swap ? " xmm1, xmm0" : " xmm0, xmm1"));
    bool equality = op == AST_OP_EQ || op == AST_OP_NE;
    const char* cc = op == AST_OP_GT || op == AST_OP_LT ? "a" : op == AST_OP_GE || op == AST_OP_LE ? "ae" : nullptr;
    if (!equality) {
      if (label != nullptr)
        condJump(cc, label);
      else
        setTruth(cc, dst);
      return;
    }
    bool eq = op == AST_OP_EQ;
    if (label != nullptr) {
      x64SpillAll();
      std::string_view target = x64SymNameView(label);
      if (eq) {
        std::string skip = ".Lzqnan" + std::to_string(++x64State.localLabels);
        insnParts({"jp ", skip});
        insnParts({"je ", target});
        x64NoteLabelMention(target);
        x64EmitLabelText(skip);
      } else {
        insnParts({"jp ", target});
        insnParts({"jne ", target});
        x64NoteLabelMention(target, 2);
      }
      return;
    }
    insn(eq ? "sete al" : "setne al");
    insn(eq ? "setnp ah" : "setp ah");
    insn(eq ? "and al, ah" : "or al, ah");
    insn("movzx eax, al");
    if (!isBool(dst->dtype))
      insn("neg rax");
    x64StoreReg(dst, "rax");
    return;
  }
  switch (op) {
    case AST_OP_ADD: insnParts({std::string("add"), sfx, " xmm0, xmm1"}); break;
    case AST_OP_SUB: insnParts({std::string("sub"), sfx, " xmm0, xmm1"}); break;
    case AST_OP_MUL: insnParts({std::string("mul"), sfx, " xmm0, xmm1"}); break;
    case AST_OP_DIV: insnParts({std::string("div"), sfx, " xmm0, xmm1"}); break;
    case AST_OP_POW: x64EmitHelperCall(isSingle(type) ? "powf" : "pow", nullptr, X64_RAX); break;
    case AST_OP_ATAN2: x64EmitHelperCall(isSingle(type) ? "atan2f" : "atan2", nullptr, X64_RAX); break;
    default: x64EmitError("floating-point operation"); return;
  }
  storeXmm(dst, "xmm0");
}

}  // namespace

namespace {
int32_t heldComparedVreg = X64_REG_FREE;
X64Reg heldComparedReg = X64_KREG_XXX;
}  // namespace

void x64OpsSetAside() {
  x64ForgetOwnDescs();
  heldComparedVreg = comparedVreg;
  heldComparedReg = comparedReg;
  comparedVreg = X64_REG_FREE;
}

void x64OpsTakeUp() {
  x64ForgetOwnDescs();
  comparedVreg = heldComparedVreg;
  comparedReg = heldComparedReg;
}

namespace {

// Made before the compiler starts: every argument asks, and a local
// static would be checked at each ask.
const std::vector<const char*> sysVIntArgRegs = {"rdi", "rsi", "rdx", "rcx", "r8", "r9"};
const std::vector<const char*> winIntArgRegs = {"rcx", "rdx", "r8", "r9"};

}  // namespace

const std::vector<const char*>& x64IntArgRegs() { return x64State.sysV ? sysVIntArgRegs : winIntArgRegs; }

namespace {

// A System V argument of one eightbyte: the next xmm or general register
// of its class while one is left, else the next stack slot.
void placeOneWord(X64ArgClass& cls, bool sse, X64ArgCounts& counts) {
  cls.count = 1;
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
}

}  // namespace

X64ArgClass x64ClassifyArg(Dtype dtype, const Symbol* subtype, X64ArgCounts& counts) {
  X64ArgClass cls{};
  bool structure = !dtypeIsPtr(dtype) && dtypeBase(dtype) == DT_STRUCT && subtype != nullptr;
  if (!x64State.sysV) {
    int64_t position = counts.ints++;
    cls.count = 1;
    if (structure) {
      int64_t length = symCalcLen(dtype, subtype);
      cls.byReference = length != 1 && length != 2 && length != 4 && length != 8;
    }
    bool sse = !structure && isFloat(dtype);
    if (position < 4) {
      cls.where[0] = sse ? X64ArgWhere::Sse : X64ArgWhere::Int;
      cls.index[0] = position;
    } else {
      cls.where[0] = X64ArgWhere::Stack;
      cls.index[0] = position;
    }
    return cls;
  }
  if (!structure) {
    placeOneWord(cls, isFloat(dtype), counts);
    return cls;
  }
  // A variadic list travels as C's does: by the address of the caller's
  // record (here of a copy, which the callee may advance).
  if (symGetVaListKind(dtype, subtype) == VALIST_X86_64_SYSV) {
    cls.byReference = true;
    placeOneWord(cls, false, counts);
    return cls;
  }
  int64_t length = symCalcLen(dtype, subtype);
  int64_t eightbytes = (length + 7) / 8;
  // A field off its natural alignment sends the record to memory, as C does.
  int sysv[2];
  int64_t regs = length <= 16 && symUdtIsPlain(subtype) && symUdtSysvClassify(subtype, sysv) ? symUdtClassifyRegs(subtype) : 0;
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
      insn(std::string(sse ? "movq" : "mov") + " QWORD PTR " + at + ", " + reg + " #NO");
    else
      insn(std::string(sse ? "movq " : "mov ") + reg + ", QWORD PTR " + at + " #NO");
  };
  move(first, mem);
  move(second, upper(mem));
}

}  // namespace

// ---- loads and stores ----------------------------------------------------------

void x64LoadReg(const char* reg, IrVreg* v) {
  PinScope pins;
  switch (v->kind) {
    case IR_VREGTYPE_IMM: {
      int64_t value = immBits(v);
      if (value == 0)
        insnParts({"xor ", subReg(reg, 4), ", ", subReg(reg, 4)});
      else
        insnParts({"mov ", reg, ", ", std::to_string(value)});
      return;
    }
    case IR_VREGTYPE_OFS:
      if (v->sym != nullptr)
        x64NoteAddressTaken(v->sym, v->offset);
      insnParts({"lea ", reg, ", [", symAddress(v->sym, v->offset), "]"});
      return;
    case IR_VREGTYPE_REG:
      if (inRegister(v)) {
        const char* from = nameOf(regOf(v));
        if (std::strcmp(from, reg) != 0)
          insnParts({"mov ", reg, ", ", from});
        return;
      }
      insnParts({"mov ", reg, ", QWORD PTR ", memOf(v)});
      return;
    default:
      break;
  }
  std::string mem = memOf(v);
  if (isStruct(v->dtype)) {
    insnParts({"mov ", reg, ", QWORD PTR ", mem});
    return;
  }
  int64_t size = sizeOf(v->dtype);
  bool sign = isSignedType(v->dtype) && !isFloat(v->dtype);
  if (size == 8)
    insnParts({"mov ", reg, ", QWORD PTR ", mem});
  else if (size == 4 && sign)
    insnParts({"movsxd ", reg, ", DWORD PTR ", mem});
  else if (size == 4)
    insnParts({"mov ", subReg(reg, 4), ", DWORD PTR ", mem});
  else
    insnParts({sign ? "movsx " : "movzx ", reg, ", ", ptrWord(size), mem});
}

namespace {

// Loads a value whose low 32 bits alone are used next: a signed DWORD in
// memory is read with a plain mov, not sign-extended.
void loadLow32(const char* reg, IrVreg* v) {
  bool memory = v->kind == IR_VREGTYPE_VAR || v->kind == IR_VREGTYPE_IDX || v->kind == IR_VREGTYPE_PTR;
  if (memory && !isStruct(v->dtype) && sizeOf(v->dtype) == 4) {
    PinScope pins;
    insnParts({"mov ", subReg(reg, 4), ", DWORD PTR ", memOf(v)});
    return;
  }
  x64LoadReg(reg, v);
}

}  // namespace

void x64StoreReg(IrVreg* v, const char* reg) {
  PinScope pins;
  x64ForgetOwnDesc(idOf(v));
  if (v->kind == IR_VREGTYPE_IMM || v->kind == IR_VREGTYPE_OFS) {
    x64EmitError("store to a constant");
    return;
  }
  if (inRegister(v)) {
    normalise(reg, v->dtype);
    int64_t from = regIndex(reg);
    pin(static_cast<X64Reg>(from));
    insnParts({"mov ", nameOf(bindResult(v)), ", ", reg});
    return;
  }
  if (v->kind == IR_VREGTYPE_REG) {
    insnParts({"mov QWORD PTR ", memOf(v), ", ", reg});
    return;
  }
  int64_t size = isStruct(v->dtype) ? 8 : sizeOf(v->dtype);
  std::string mem = memOf(v);
  insnParts({"mov ", ptrWord(size), mem, ", ", subReg(reg, size)});
}

// ---- operations ----------------------------------------------------------------

void x64EmitBop(int32_t op, IrVreg* a, IrVreg* b, IrVreg* result, Symbol* label) {
  IrVreg* dst = result != nullptr ? result : a;
  x64ForgetOwnDesc(idOf(dst));
  if (isFloat(a->dtype) || isFloat(b->dtype)) {
    floatBop(op, a, b, dst, label);
    return;
  }
  PinScope pins;
  bool sign = isSignedType(a->dtype);
  if (const char* cc = irCondSuffix(op, sign)) {
    std::string right = operandOf(b);
    std::string left;
    comparedVreg = X64_REG_FREE;
    if (inRegister(a)) {
      X64Reg r = regOf(a);
      left = nameOf(r);
      comparedVreg = idOf(a);
      comparedReg = r;
    } else {
      x64LoadReg("rax", a);
      left = "rax";
    }
    // A pointer compared before a branch may be jumped through next: its
    // register must still hold it.
    bool keepLeft = label != nullptr && inRegister(a) && dtypeIsPtr(a->dtype);
    insnParts({"cmp ", left, ", ", right, (keepLeft ? " #NO" : "")});
    if (label != nullptr) {
      condJump(cc, label);
      return;
    }
    if (dst == a)
      inPlace(a);
    setTruth(cc, dst);
    return;
  }
  if (label != nullptr) {
    x64EmitError("conditional branch on an operation");
    return;
  }
  int64_t bits = 8 * sizeOf(a->dtype);
  bool shift = op == AST_OP_SHL || op == AST_OP_SHR;
  bool divide = op == AST_OP_INTDIV || op == AST_OP_MOD;
  std::string right;
  if (shift && b->kind == IR_VREGTYPE_IMM) {
    right = std::to_string(b->value & (bits - 1));
  } else if (shift || divide || op == AST_OP_DIV) {
    // These need the operand in a register of their own.
    if (inRegister(b)) {
      right = nameOf(regOf(b));
    } else {
      X64Reg t = scratchReg();
      x64LoadReg(nameOf(t), b);
      right = nameOf(t);
    }
  } else {
    right = operandOf(b);
  }
  // The simple operations compute in the left operand's register, which then
  // holds the result: the operand is read here for the last time.
  bool simple = op == AST_OP_ADD || op == AST_OP_SUB || op == AST_OP_MUL || op == AST_OP_AND ||
                op == AST_OP_ANDALSO || op == AST_OP_OR || op == AST_OP_ORELSE || op == AST_OP_XOR;
  if (simple && inRegister(a) && inRegister(dst) && !isFloat(dst->dtype)) {
    X64Reg r = regOf(a);
    const char* name = nameOf(r);
    const char* mnemonic = op == AST_OP_ADD ? "add " : op == AST_OP_SUB ? "sub " : op == AST_OP_MUL ? "imul "
                           : op == AST_OP_XOR                             ? "xor "
                           : op == AST_OP_AND || op == AST_OP_ANDALSO     ? "and "
                                                                          : "or ";
    insnParts({mnemonic, std::string(name), ", ", right});
    if (idOf(dst) != idOf(a)) {
      x64DropVreg(idOf(dst));
      x64ReleaseSlot(idOf(a));
    }
    x64RegState[r] = idOf(dst);
    normalise(name, dst->dtype);
    return;
  }
  // The same into a fresh register of the result when the left operand is
  // in memory: no copy through rax.
  bool rightIsDst = b->kind == IR_VREGTYPE_REG && idOf(b) == idOf(dst);
  if (simple && !inRegister(a) && dst != a && inRegister(dst) && !rightIsDst && !isStruct(a->dtype)) {
    X64Reg r = bindResult(dst);
    const char* name = nameOf(r);
    x64LoadReg(name, a);
    const char* mnemonic = op == AST_OP_ADD ? "add " : op == AST_OP_SUB ? "sub " : op == AST_OP_MUL ? "imul "
                           : op == AST_OP_XOR                             ? "xor "
                           : op == AST_OP_AND || op == AST_OP_ANDALSO     ? "and "
                                                                          : "or ";
    insnParts({mnemonic, std::string(name), ", ", right});
    normalise(name, dst->dtype);
    return;
  }
  x64LoadReg("rax", a);
  if (dst == a)
    inPlace(a);
  switch (op) {
    case AST_OP_ADD: insnParts({"add rax, ", right}); break;
    case AST_OP_SUB: insnParts({"sub rax, ", right}); break;
    case AST_OP_MUL: insnParts({"imul rax, ", right}); break;
    case AST_OP_AND: case AST_OP_ANDALSO: insnParts({"and rax, ", right}); break;
    case AST_OP_OR: case AST_OP_ORELSE: insnParts({"or rax, ", right}); break;
    case AST_OP_XOR: insnParts({"xor rax, ", right}); break;
    case AST_OP_EQV:
      insnParts({"xor rax, ", right});
      insn(isBool(dst->dtype) ? "xor rax, 1" : "not rax");
      break;
    case AST_OP_IMP:
      insn(isBool(dst->dtype) ? "xor rax, 1" : "not rax");
      insnParts({"or rax, ", right});
      break;
    case AST_OP_SHL:
    case AST_OP_SHR: {
      const char* mnemonic = op == AST_OP_SHL ? "shl" : sign ? "sar" : "shr";
      if (b->kind == IR_VREGTYPE_IMM) {
        insnParts({std::string(mnemonic), " rax, ", right});
        break;
      }
      if (right != "rcx") {
        claim(X64_RCX);
        insnParts({"mov rcx, ", right});
      }
      insnParts({"and ecx, ", std::to_string(bits - 1)});
      insnParts({std::string(mnemonic), " rax, cl"});
      break;
    }
    case AST_OP_INTDIV:
    case AST_OP_MOD:
      if (right == "rdx") {
        X64Reg t = scratchReg();
        insnParts({std::string("mov "), nameOf(t), ", rdx"});
        right = nameOf(t);
      }
      claim(X64_RDX);
      if (sign && bits == 64 && !(b->kind == IR_VREGTYPE_IMM && b->value != -1)) {
        // The smallest value divided by -1 traps: a divisor of -1 negates
        // instead (the smallest value wraps to itself), the remainder is 0.
        std::string minusOne = ".Lzqdiv" + std::to_string(++x64State.localLabels);
        std::string done = ".Lzqdiv" + std::to_string(++x64State.localLabels);
        insnParts({"cmp ", right, ", -1 #NO"});  // idiv reads the divisor's register next
        insnParts({"je ", minusOne});
        x64NoteLabelMention(minusOne);
        insn("cqo");
        insnParts({"idiv ", right});
        insnParts({"jmp ", done});
        x64NoteLabelMention(done);
        x64EmitLabelText(minusOne);
        insn(op == AST_OP_MOD ? "xor edx, edx" : "neg rax");
        x64EmitLabelText(done);
      } else if (sign) {
        insn("cqo");
        insnParts({"idiv ", right});
      } else {
        insn("xor edx, edx");
        insnParts({"div ", right});
      }
      if (op == AST_OP_MOD)
        insn("mov rax, rdx");
      break;
    case AST_OP_DIV:
      // The conversions write only the low lanes: clearing first breaks the
      // dependency on the registers' earlier values.
      insn("xorps xmm0, xmm0");
      insn("xorps xmm1, xmm1");
      insn("cvtsi2sd xmm0, rax");
      insnParts({"cvtsi2sd xmm1, ", right});
      insn("divsd xmm0, xmm1");
      storeXmm(dst, "xmm0");
      return;
    default:
      x64EmitError("integer operation");
      return;
  }
  x64StoreReg(dst, "rax");
}

void x64EmitUop(int32_t op, IrVreg* a, IrVreg* result) {
  x64ForgetOwnDesc(idOf(result != nullptr ? result : a));
  PinScope pins;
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
      // The runtime's routines, as the other back ends: FIX of -0.0 is +0.0
      // there, and FRAC of it -0.0.
      case AST_OP_FIX:
      case AST_OP_FRAC: {
        const char* routine = op == AST_OP_FIX ? (single ? "zq_FIXSingle" : "zq_FIXDouble")
                                               : (single ? "zq_FRACf" : "zq_FRACd");
        toXmm("xmm0", "rax", a->dtype);
        x64EmitHelperCall(routine, nullptr, X64_RAX);
        fromXmm("rax", "xmm0", a->dtype);
        break;
      }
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
        insn("setb ah");
        insn("sub al, ah");
        insn("movsx rax, al");
        if (isFloat(dst->dtype)) {
          insn("xorps xmm0, xmm0");
          insn(std::string(isSingle(dst->dtype) ? "cvtsi2ss" : "cvtsi2sd") + " xmm0, rax");
          fromXmm("rax", "xmm0", dst->dtype);
        }
        break;
      default: x64EmitError("floating-point unary operation " + std::to_string(op)); return;
    }
    if (fn != nullptr) {
      toXmm("xmm0", "rax", a->dtype);
      x64EmitHelperCall(std::string(fn) + (single ? "f" : ""), nullptr, X64_RAX);
      fromXmm("rax", "xmm0", a->dtype);
    }
    x64StoreReg(dst, "rax");
    return;
  }
  switch (op) {
    case AST_OP_NEG: insn("neg rax"); break;
    case AST_OP_NOT: insn(isBool(a->dtype) ? "xor rax, 1" : "not rax"); break;
    case AST_OP_PLUS: break;
    case AST_OP_ABS: {
      X64Reg t = scratchReg();
      std::string tn = nameOf(t);
      insnParts({"mov ", tn, ", rax #NO"});
      insnParts({"neg ", tn});
      insnParts({"cmovs ", tn, ", rax"});
      insnParts({"mov rax, ", tn});
      break;
    }
    case AST_OP_SGN: {
      X64Reg t = scratchReg();
      std::string tn = nameOf(t);
      insn("xor " + std::string(x64RegNames32[t]) + ", " + x64RegNames32[t]);
      insn("test rax, rax");
      insn("setg " + std::string(x64RegNames8[t]));
      insn("sar rax, 63");
      insnParts({"or rax, ", tn});
      break;
    }
    default: x64EmitError("integer unary operation"); return;
  }
  x64StoreReg(dst, "rax");
}

void x64RetypeReg(IrVreg* v, Dtype dtype) {
  if (!inRegister(v) || isFloat(v->dtype) || isFloat(dtype) || isBool(v->dtype) || isBool(dtype) ||
      dtypeIsPtr(v->dtype) || dtypeIsPtr(dtype) || sizeOf(dtype) >= 8 || sizeOf(dtype) != sizeOf(v->dtype) ||
      isSignedType(dtype) == isSignedType(v->dtype))
    return;
  if (x64FindReg(idOf(v)) == X64_KREG_XXX && x64SlotOf(idOf(v)) == nullptr)
    return;
  PinScope pins;
  normalise(nameOf(regOf(v)), dtype);
}

namespace {

// xmm0 to a signed 64-bit integer in rax, rounded to nearest: with SSE4.1
// (probed at start-up) by roundsd/roundss and a truncating conversion,
// else by the conversion itself under a rounding mode set to nearest and
// restored after it.
void roundToInt(bool single) {
  const char* letter = single ? "s" : "d";
  std::string fallback = ".Lzqrnd" + std::to_string(++x64State.localLabels);
  std::string done = ".Lzqrnd" + std::to_string(++x64State.localLabels);
  x64State.sse41Used = true;
  insn("test DWORD PTR $sse41[rip], 0b10000000000000000000");
  insnParts({"je ", fallback});
  insnParts({std::string("rounds"), letter, " xmm0,xmm0,4"});
  insnParts({std::string("cvtts"), letter, "2si rax, xmm0"});
  insnParts({"jmp ", done});
  x64EmitLabelText(fallback);
  insn("stmxcsr $mxcsr[rip]");
  insn("push $mxcsr[rip]");
  insn("and dword ptr $mxcsr[rip], 0xFFFF9FFF");
  insn("ldmxcsr $mxcsr[rip]");
  insnParts({std::string("cvts"), letter, "2si rax, xmm0"});
  insn("pop $mxcsr[rip]");
  insn("ldmxcsr $mxcsr[rip]");
  x64EmitLabelText(done);
}

}  // namespace

void x64EmitConvert(IrVreg* dst, IrVreg* src) {
  x64ForgetOwnDesc(idOf(dst));
  PinScope pins;
  bool fromFloat = isFloat(src->dtype);
  bool toFloat = isFloat(dst->dtype);
  // Integer to integer into a register: extend by the source's type as it is
  // loaded, narrow by the destination's in place.
  if (!fromFloat && !toFloat && !isBool(src->dtype) && !isBool(dst->dtype) && inRegister(dst) &&
      !isStruct(src->dtype)) {
    X64Reg r;
    if (inRegister(src)) {
      r = regOf(src);
      if (idOf(dst) != idOf(src)) {
        x64DropVreg(idOf(dst));
        x64ReleaseSlot(idOf(src));
      }
      x64RegState[r] = idOf(dst);
    } else {
      std::string text;
      r = bindResult(dst);
      x64LoadReg(nameOf(r), src);
    }
    normalise(nameOf(r), dst->dtype);
    return;
  }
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
    bool single = isSingle(src->dtype);
    toXmm("xmm0", "rax", src->dtype);
    if (sizeOf(dst->dtype) == 8 && !isSignedType(dst->dtype) && !dtypeIsPtr(dst->dtype)) {
      // Unsigned 64-bit: from 2^63 on, convert the value less 2^63 and set
      // bit 63 again (2^63 and above are integral, so nothing rounds twice).
      std::string big = ".Lzqf2u" + std::to_string(++x64State.localLabels);
      std::string done = ".Lzqf2u" + std::to_string(++x64State.localLabels);
      X64Reg t = scratchReg();
      std::string tn = nameOf(t);
      insnParts({"mov ", tn, (single ? ", 0x5F000000" : ", 0x43E0000000000000")});
      toXmm("xmm1", tn.c_str(), src->dtype);
      insn(single ? "ucomiss xmm0, xmm1" : "ucomisd xmm0, xmm1");
      insnParts({"jae ", big});
      roundToInt(single);
      insnParts({"jmp ", done});
      x64EmitLabelText(big);
      insn(single ? "subss xmm0, xmm1" : "subsd xmm0, xmm1");
      roundToInt(single);
      insn("btc rax, 63");
      x64EmitLabelText(done);
    } else {
      roundToInt(single);
    }
  } else if (!fromFloat && toFloat) {
    if (isBool(src->dtype))
      insn("neg rax");
    const char* cvt = isSingle(dst->dtype) ? "cvtsi2ss xmm0, " : "cvtsi2sd xmm0, ";
    insn("xorps xmm0, xmm0");
    if (sizeOf(src->dtype) == 8 && !isSignedType(src->dtype) && !dtypeIsPtr(src->dtype)) {
      // Unsigned 64-bit: from 2^63 on, halve (keeping the low bit for the
      // rounding), convert and double.
      std::string big = ".Lzqu2f" + std::to_string(++x64State.localLabels);
      std::string done = ".Lzqu2f" + std::to_string(++x64State.localLabels);
      X64Reg t = scratchReg();
      std::string tn = nameOf(t);
      insn("test rax, rax");
      insnParts({"js ", big});
      insnParts({std::string(cvt), "rax"});
      insnParts({"jmp ", done});
      x64EmitLabelText(big);
      insnParts({"mov ", tn, ", rax #NO"});
      insnParts({"shr ", tn, ", 1"});
      insn("and eax, 1");
      insnParts({"or ", tn, ", rax"});
      insnParts({std::string(cvt), tn});
      insn(isSingle(dst->dtype) ? "addss xmm0, xmm0" : "addsd xmm0, xmm0");
      x64EmitLabelText(done);
    } else {
      insnParts({std::string(cvt), "rax"});
    }
    storeXmm(dst, "xmm0");
    return;
  } else if (fromFloat && toFloat && isSingle(src->dtype) != isSingle(dst->dtype)) {
    toXmm("xmm0", "rax", src->dtype);
    insn(isSingle(src->dtype) ? "cvtss2sd xmm0, xmm0" : "cvtsd2ss xmm0, xmm0");
    storeXmm(dst, "xmm0");
    return;
  }
  x64StoreReg(dst, "rax");
}

namespace {

// Lines of the block operations bypass the peephole optimiser: their loop
// labels are their own and no pair of them may be joined across one.
void blockLine(const std::string& text) { x64EmitLine(text, 3); }

std::string blockLabel() { return ".Lzqblk" + std::to_string(++x64State.localLabels); }

std::string at(int64_t offset, const char* base) {
  return (offset != 0 ? std::to_string(offset) : std::string()) + "[" + base + "]";
}

// The 4-, 2- and 1-byte tail of a block after its quadwords, through the
// narrow names of rax for a copy (src not null) or as zero stores.
void blockTail(const char* src, const char* dst, int64_t bytes) {
  static const struct {
    int64_t width;
    const char* word;
    const char* data;
  } parts[] = {{4, "dword", "eax"}, {2, "word", "ax"}, {1, "byte", "al"}};
  int64_t offset = 0;
  for (const auto& part : parts) {
    if (bytes < part.width)
      continue;
    std::string ptr = std::string(part.word) + " ptr ";
    if (src != nullptr) {
      blockLine(std::string("mov ") + part.data + ", " + ptr + at(offset, src));
      blockLine("mov " + ptr + at(offset, dst) + ", " + part.data);
    } else {
      blockLine("mov " + ptr + at(offset, dst) + ", 0");
    }
    offset += part.width;
    bytes -= part.width;
  }
}

// Zeroes or copies a block whose addresses are in registers: one store per
// quadword below eight of them, a counted loop from eight on (rax counts a
// clear, rcx a copy, whose data go through rax), then the tail. The address
// registers are advanced past the quadwords.
void blockOp(const char* src, const char* dst, int64_t bytes) {
  int64_t quads = bytes / 8;
  if (quads >= 8) {
    std::string loop = blockLabel();
    blockLine(std::string("mov ") + (src != nullptr ? "ecx, " : "eax, ") + std::to_string(quads));
    blockLine(loop + ":");
    if (src != nullptr) {
      blockLine(std::string("mov rax, QWORD PTR [") + src + "]");
      blockLine(std::string("mov QWORD PTR [") + dst + "], rax");
      blockLine(std::string("add ") + src + ", 8");
    } else {
      blockLine(std::string("mov QWORD PTR [") + dst + "], 0");
    }
    blockLine(std::string("add ") + dst + ", 8");
    blockLine(src != nullptr ? "dec rcx" : "dec rax");
    blockLine("jnz " + loop);
  } else if (quads > 0) {
    for (int64_t i = 0; i < quads; i++) {
      if (src != nullptr) {
        blockLine("mov rax, QWORD PTR " + at(8 * i, src));
        blockLine("mov QWORD PTR " + at(8 * i, dst) + ", rax");
      } else {
        blockLine("mov QWORD PTR " + at(8 * i, dst) + ", 0");
      }
    }
    if (bytes % 8 != 0) {
      if (src != nullptr)
        blockLine(std::string("add ") + src + ", " + std::to_string(8 * quads));
      blockLine(std::string("add ") + dst + ", " + std::to_string(8 * quads));
    }
  }
  blockTail(src, dst, bytes % 8);
}

// Copies bytes from one address to another; rdi, rsi and rcx are claimed.
void blockCopy(const std::string& srcAddr, const std::string& dstAddr, int64_t bytes) {
  insnParts({"lea rsi, ", srcAddr});
  insnParts({"lea rdi, ", dstAddr});
  blockOp("rsi", "rdi", bytes);
}

// rdi, rsi and rcx free and held for a string instruction.
void claimStringRegs() {
  for (X64Reg r : {X64_RDI, X64_RSI, X64_RCX}) {
    claim(r);
    pin(r);
  }
  // Callee-saved on Windows: the procedure saves them.
  x64State.usedRegs |= (1u << X64_RDI) | (1u << X64_RSI);
}

}  // namespace

void x64EmitStore(IrVreg* dst, IrVreg* src) {
  x64ForgetOwnDesc(idOf(dst));
  PinScope pins;
  if (isStruct(dst->dtype) && src->kind != IR_VREGTYPE_IMM && src->kind != IR_VREGTYPE_OFS) {
    claimStringRegs();
    std::string from = memOf(src);
    std::string to = memOf(dst);
    blockCopy(from, to, symCalcLen(dst->dtype, dst->subtype));
    return;
  }
  if (inRegister(dst)) {
    if (inRegister(src) && idOf(src) == idOf(dst)) {
      normalise(nameOf(regOf(src)), dst->dtype);
      return;
    }
    if (inRegister(src)) {
      X64Reg from = regOf(src);
      X64Reg to = bindResult(dst);
      insnParts({std::string("mov "), nameOf(to), ", ", nameOf(from)});
      normalise(nameOf(to), dst->dtype);
      return;
    }
    x64LoadReg("rax", src);
    x64StoreReg(dst, "rax");
    return;
  }
  if (dst->kind == IR_VREGTYPE_VAR || dst->kind == IR_VREGTYPE_IDX || dst->kind == IR_VREGTYPE_PTR) {
    int64_t size = isStruct(dst->dtype) ? 8 : sizeOf(dst->dtype);
    std::string value;
    if (inRegister(src))
      value = subReg(nameOf(regOf(src)), size);
    else if (src->kind == IR_VREGTYPE_IMM && fitsImm32(immBits(src)))
      value = std::to_string(size == 8 || size == 4 ? immBits(src) : immBits(src) & ((1 << (8 * size)) - 1));
    if (!value.empty()) {
      std::string mem = memOf(dst);
      insnParts({std::string("mov "), ptrWord(size), mem, ", ", value});
      return;
    }
  }
  bool narrowStore = (dst->kind == IR_VREGTYPE_VAR || dst->kind == IR_VREGTYPE_IDX || dst->kind == IR_VREGTYPE_PTR) &&
                     !isStruct(dst->dtype) && sizeOf(dst->dtype) <= 4;
  if (narrowStore)
    loadLow32("rax", src);
  else
    x64LoadReg("rax", src);
  x64StoreReg(dst, "rax");
}

void x64EmitSpillRegs() { x64SpillAll(); }

void x64EmitLoad(IrVreg*) {}

void x64EmitLoadRes(IrVreg* value, IrVreg*) {
  PinScope pins;
  if (int64_t pair = x64PairOf(value->dtype, value->subtype); pair != 0 && value->kind != IR_VREGTYPE_IMM) {
    pairMove(pair, memOf(value), false);
    if (x64State.resultSlot != 0)
      pairMove(pair, "[rbp" + offsetText(x64State.resultSlot) + "]", true);
    return;
  }
  // The result vreg is never read: the epilogue takes the value from the
  // result slot, or from rax when nothing follows this store in the body.
  // A 32-bit result leaves rax's upper half undefined, as the convention
  // allows.
  loadLow32("rax", value);
  if (x64State.resultSlot != 0) {
    std::string store = "mov QWORD PTR [rbp" + offsetText(x64State.resultSlot) + "], rax #NO";
    insn(store);
    if (x64State.buffer == X64_BUF_BODY) {
      x64State.resultStoreEnd = x64State.bodyText.size();
      x64State.resultStoreAt = x64State.resultStoreEnd - (static_cast<size_t>(x64State.indent * 3) + store.size() + 1);
    }
  }
}

namespace {

// REG vregs holding the address of a string descriptor in a variable's own
// storage (not one reached through a pointer or a parameter, which may be
// one of the runtime's pooled temporaries that only its routine releases).
// An id leaves the list once its vreg is written again, and the list is
// emptied where control merges.
std::vector<int32_t> ownDescs;

bool ownStorage(const IrVreg* a) {
  if ((a->kind != IR_VREGTYPE_VAR && a->kind != IR_VREGTYPE_IDX && a->kind != IR_VREGTYPE_OFS) || a->sym == nullptr)
    return false;
  const Symbol* sym = a->sym;
  return sym->symClass == SYM_VAR && sym->var.dimCount >= 0 &&
         !(sym->attrib & (SYM_ATTRIB_PARAMVAR_BYDESC | SYM_ATTRIB_PARAMVAR_BYVAL | SYM_ATTRIB_PARAMVAR_BYREF |
                          SYM_ATTRIB_REF | SYM_ATTRIB_IMPORT | SYM_ATTRIB_DYNAMIC));
}

// v: a call's argument, a module-level variable's address as a constant
// or a register that took one.
bool isOwnDesc(const IrVreg* v) {
  if (v->kind == IR_VREGTYPE_OFS)
    return ownStorage(v);
  return v->kind == IR_VREGTYPE_REG && std::find(ownDescs.begin(), ownDescs.end(), idOf(v)) != ownDescs.end();
}

}  // namespace

void x64ForgetOwnDesc(int32_t vreg) {
  if (!ownDescs.empty())
    std::erase(ownDescs, vreg);
}

void x64ForgetOwnDescs() { ownDescs.clear(); }

void x64EmitAddr(int32_t op, IrVreg* a, IrVreg* result) {
  PinScope pins;
  x64ForgetOwnDesc(idOf(result));
  if (op == AST_OP_ADDROF && a->kind != IR_VREGTYPE_IMM && a->kind != IR_VREGTYPE_OFS) {
    if ((a->kind == IR_VREGTYPE_VAR || a->kind == IR_VREGTYPE_IDX) && a->sym != nullptr)
      x64NoteAddressTaken(a->sym, a->kind == IR_VREGTYPE_IDX ? -1 : a->offset);
    if (a->kind == IR_VREGTYPE_VAR && a->sym != nullptr && a->sym->symClass != SYM_VAR)
      insn("lea rax, [" + symAddress(a->sym, 0) + "]");
    else
      insn("lea rax, " + memOf(a));
  } else {
    x64LoadReg("rax", a);
  }
  x64StoreReg(result, "rax");
  if (op == AST_OP_ADDROF && result->kind == IR_VREGTYPE_REG && a->kind != IR_VREGTYPE_OFS && ownStorage(a))
    ownDescs.push_back(idOf(result));
}

// ---- calls -----------------------------------------------------------------------

namespace {

// One eightbyte of an argument and where it travels.
struct ArgPart {
  IrVreg* vreg;
  int64_t offset;   // structures: byte offset of the eightbyte, else -1; -2 the address of a copy
  X64ArgWhere where;
  int64_t index;    // register number or stack slot
  bool moved = false;  // already in its argument register
  int64_t frame = 0;   // a structure read from its copy at this frame offset
};

// A call's lists: nearly every call fits the inline room, so writing one
// allocates nothing. Elements keep their addresses while the size stays
// within the capacity reserved.
template <typename T, size_t N>
class CallList {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
  CallList() = default;
  CallList(const CallList&) = delete;
  CallList& operator=(const CallList&) = delete;
  void reserve(size_t n) {
    if (n > N)
      spill(n);
  }
  void push_back(const T& value) {
    if (!heap_ && size_ < N) {
      new (room_ + size_ * sizeof(T)) T(value);
      size_++;
      return;
    }
    spill(size_ + 1);
    more_.push_back(value);
    size_++;
  }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T* begin() { return heap_ ? more_.data() : std::launder(reinterpret_cast<T*>(room_)); }
  T* end() { return begin() + size_; }
  T& operator[](size_t i) { return begin()[i]; }
  T& back() { return begin()[size_ - 1]; }

private:
  void spill(size_t n) {
    if (!heap_) {
      more_.reserve(std::max(n, 2 * N));
      more_.assign(begin(), begin() + size_);
      heap_ = true;
    }
  }
  // Left uninitialised: only the elements pushed are ever read.
  alignas(T) unsigned char room_[N * sizeof(T)];
  size_t size_ = 0;
  bool heap_ = false;
  std::vector<T> more_;
};

std::string withOffset(const std::string& mem, int64_t offset) {
  return offset == 0 ? mem : mem.substr(0, mem.size() - 1) + offsetText(offset) + "]";
}

// Loads the first size bytes (1 to 8) at mem into reg, zero-extended, and
// reads nothing past them: a size between two move widths takes two
// overlapping moves of the smaller width.
void loadRecordBytes(const char* reg, const std::string& mem, int64_t size) {
  auto load = [](const char* to, const std::string& at, int64_t width) {
    if (width == 8)
      insnParts({"mov ", to, ", QWORD PTR ", at});
    else if (width == 4)
      insnParts({"mov ", subReg(to, 4), ", DWORD PTR ", at});
    else
      insnParts({"movzx ", subReg(to, 4), ", ", ptrWord(width), at});
  };
  if (size >= 8 || size == 4 || size <= 2) {
    load(reg, mem, std::min<int64_t>(size, 8));
    return;
  }
  int64_t width = size < 4 ? 2 : 4;
  const char* high = nameOf(scratchReg());
  load(reg, mem, width);
  load(high, withOffset(mem, size - width), width);
  insnParts({"shl ", high, ", ", std::to_string(8 * (size - width))});
  insnParts({"or ", reg, ", ", high});
}

void loadPart(const char* reg, const ArgPart& part) {
  PinScope pins;
  if (part.offset == -2) {
    // The copy made for a structure passed by reference.
    insnParts({"lea ", reg, ", [rbp", offsetText(part.vreg->offset), "]"});
    return;
  }
  if (part.offset < 0 && part.offset != -3) {
    x64LoadReg(reg, part.vreg);
    return;
  }
  // A structure's eightbyte (on Windows the whole of a small one, which
  // travels as an integer of its size) holds only the bytes left of it.
  int64_t at = std::max<int64_t>(part.offset, 0);
  std::string mem = part.frame != 0 ? "[rbp" + offsetText(part.frame) + "]" : memOf(part.vreg);
  loadRecordBytes(reg, withOffset(mem, at), symCalcLen(part.vreg->dtype, part.vreg->subtype) - at);
}

// Copies a structure to a frame temporary of its size, at the offset returned.
int64_t copyToFrame(IrVreg* v) {
  int64_t length = symCalcLen(v->dtype, v->subtype);
  int64_t offset = x64FrameTemp(length);
  PinScope pins;
  claimStringRegs();
  std::string from = memOf(v);
  blockCopy(from, "[rbp" + offsetText(offset) + "]", length);
  for (X64Reg r : {X64_RDI, X64_RSI, X64_RCX})
    x64RegState[r] = X64_REG_FREE;
  return offset;
}

// The runtime's reads of one byte or the length of a string, which a
// variable's own descriptor answers in place: CharCode gives -1 and Asc 0
// outside the text, which the routine works out.
enum class ByteRead { None, CharCode, Asc, Len };

ByteRead byteReadOf(std::string_view name) {
  if (name == "zq_StrCharCode")
    return ByteRead::CharCode;
  if (name == "zq_ASC")
    return ByteRead::Asc;
  if (name == "zq_StrLen")
    return ByteRead::Len;
  return ByteRead::None;
}

// The fast path of a byte or length read before its call, leaving the
// result in rax and jumping to done; the call is the way out for positions
// outside 1..len, null data and a temporary's negative length.
void writeByteRead(ByteRead read, const char* desc, const char* pos, const std::string& slow,
                   const std::string& done) {
  std::string d(desc), p(pos);
  if (read == ByteRead::Len) {
    insn("mov rax, QWORD PTR [" + d + "+8]");
    insn("test rax, rax");
    insnParts({"js ", slow});
    insn("cmp QWORD PTR [" + d + "], 0");
    insnParts({"je ", slow});
  } else {
    insn("cmp " + p + ", 1");
    insnParts({"jl ", slow});
    insn("cmp " + p + ", QWORD PTR [" + d + "+8]");
    insnParts({"jg ", slow});
    insn("mov rax, QWORD PTR [" + d + "]");
    insn("test rax, rax");
    insnParts({"je ", slow});
    insn("movzx eax, BYTE PTR [rax+" + p + "-1]");
  }
  insnParts({"jmp ", done});
  x64EmitLabelText(slow);
}

// alUnread: the callee has a fixed parameter list and is a procedure of
// this module or of the runtime, so it never reads al's count of vector
// registers. read: a byte or length read that goes inline when its string
// is a variable's own descriptor.
void callWith(std::string_view target, IrVreg* pointer, IrVreg* result, int64_t level, bool alUnread,
              ByteRead read = ByteRead::None) {
  CallList<PendingArg*, 16> args;
  for (PendingArg* arg = irPendingTail(); arg != nullptr && arg->level == level; arg = irPendingPrev(arg))
    args.push_back(arg);
  if (read != ByteRead::None &&
      (result == nullptr || args.size() != 2 || !isOwnDesc(args[0]->vreg) ||
       (read == ByteRead::Len && (args[1]->vreg->kind != IR_VREGTYPE_IMM || args[1]->vreg->value != -1))))
    read = ByteRead::None;
  X64ArgCounts counts{};
  CallList<ArgPart, 16> parts;
  struct StackCopy {
    IrVreg* vreg;
    int64_t base;
  };
  CallList<StackCopy, 4> copies;  // structures copied to a stack slot
  CallList<IrVreg, 2> refCopies;                     // Windows: structures copied to the frame
  refCopies.reserve(args.size());
  bool variadic = false;
  for (PendingArg* arg : args) {
    IrVreg* v = arg->vreg;
    if (arg->param != nullptr && arg->param->param.paramMode == PARAM_VARARG)
      variadic = true;
    // A small record result goes on as the value its function returned it
    // as (a lone SINGLE or DOUBLE field comes back in xmm0); Windows passes
    // the record itself in an integer register.
    bool recordBits = !x64State.sysV && arg->param != nullptr && arg->param->param.paramMode == PARAM_BYVAL &&
                      dtypeBasePtr(arg->param->dtype) == DT_STRUCT && isFloat(v->dtype);
    X64ArgClass cls = x64ClassifyArg(recordBits ? Dtype(DT_LONGINT) : v->dtype, v->subtype, counts);
    if (cls.inMemory)
      copies.push_back({v, cls.stackBase});
    if (cls.byReference) {
      IrVreg copy = *v;
      // Copied now: the callee may change its copy.
      copy.offset = copyToFrame(v);
      refCopies.push_back(copy);
      parts.push_back({&refCopies.back(), -2, cls.where[0], cls.index[0]});
      continue;
    }
    bool small = !x64State.sysV && isStruct(v->dtype);
    // Two eightbytes read through a register: the first load frees it, so
    // both come from a copy.
    bool throughReg = (v->kind == IR_VREGTYPE_PTR || v->kind == IR_VREGTYPE_IDX) && v->indexVreg != nullptr &&
                      inRegister(v->indexVreg);
    int64_t frame = isStruct(v->dtype) && cls.count > 1 && throughReg ? copyToFrame(v) : 0;
    for (int64_t k = 0; k < cls.count; k++)
      parts.push_back({v, small ? -3 : isStruct(v->dtype) ? 8 * k : -1, cls.where[k], cls.index[k], false, frame});
  }
  // An integer argument whose value is in a register moves straight to its
  // argument register, which stays locked until the call; whatever else
  // that register holds goes to its slot first. Structures copied to the
  // stack area use the string registers, so then every argument waits.
  for (size_t i = 0; i < parts.size() && copies.empty(); i++) {
    ArgPart& part = parts[i];
    if (part.where != X64ArgWhere::Int || part.offset != -1 || !inRegister(part.vreg))
      continue;
    X64Reg from = x64FindReg(idOf(part.vreg));
    if (from == X64_KREG_XXX)
      continue;
    X64Reg to = static_cast<X64Reg>(regIndex(x64IntArgRegs()[part.index]));
    if (to == from) {
      x64ReleaseSlot(idOf(part.vreg));
    } else {
      if (x64RegState[to] == X64_REG_LOCKED)
        continue;
      x64SpillReg(to);
      insnParts({"mov ", nameOf(to), ", ", nameOf(from)});
    }
    x64RegState[to] = X64_REG_LOCKED;
    part.moved = true;
  }
  // Values in the registers that the call clobbers go to their slots first;
  // from then on the argument registers are locked while the arguments are
  // loaded, so no value is placed where an argument is about to go.
  x64SpillVolatiles();
  x64State.inCallSetup = true;
  x64LockArgRegs(0);
  // The outgoing area is made below whatever GOSUB has pushed, in 16-byte
  // steps so the callee finds the stack aligned.
  int64_t slots = x64State.sysV ? counts.stack : std::max<int64_t>(counts.ints, 4);
  int64_t area = (8 * slots + 15) / 16 * 16;
  if (area > 0)
    insnParts({"sub rsp, ", std::to_string(area)});
  for (auto [v, base] : copies) {
    PinScope pins;
    std::string from = memOf(v);
    blockCopy(from, "[rsp+" + std::to_string(8 * base) + "]", symCalcLen(v->dtype, v->subtype));
  }
  for (const ArgPart& part : parts)
    if (part.where == X64ArgWhere::Stack) {
      loadPart("rax", part);
      insnParts({"mov QWORD PTR [rsp+", std::to_string(8 * part.index), "], rax"});
    }
  for (const ArgPart& part : parts)
    if (part.where == X64ArgWhere::Sse) {
      std::string xmm = "xmm" + std::to_string(part.index);
      if (part.offset < 0) {
        PinScope pins;
        loadXmm(xmm.c_str(), part.vreg, part.vreg->dtype);
      } else {
        loadPart("rax", part);
        insnParts({"movq ", xmm, ", rax"});
      }
      // A variadic callee on Windows reads every argument from the
      // integer registers' home slots.
      if (!x64State.sysV && variadic)
        insn(std::string("movq ") + x64IntArgRegs()[part.index] + ", " + xmm);
    }
  for (size_t i = 0; i < parts.size(); i++)
    if (parts[i].where == X64ArgWhere::Int && !parts[i].moved)
      loadPart(x64IntArgRegs()[parts[i].index], parts[i]);
  for (PendingArg* arg : args)
    irPendingRemove(arg);
  std::string_view callee = target;
  if (pointer != nullptr) {
    claim(X64_R11);
    x64LoadReg("r11", pointer);
    callee = "r11";
  }
  std::string done;
  if (read != ByteRead::None) {
    std::string slow = ".Lzqbyt" + std::to_string(++x64State.localLabels);
    done = ".Lzqbyt" + std::to_string(++x64State.localLabels);
    writeByteRead(read, x64IntArgRegs()[0], x64IntArgRegs()[1], slow, done);
  }
  if (!alUnread)
    insnParts({"mov eax, ", std::to_string(counts.sse)});
  insnParts({"call ", callee});
  if (!done.empty())
    x64EmitLabelText(done);
  if (area > 0)
    insnParts({"add rsp, ", std::to_string(area)});
  x64LockArgRegs(1);
  x64State.inCallSetup = false;
  for (X64Reg r : x64Volatiles())
    x64RegState[r] = X64_REG_FREE;
  if (result == nullptr)
    return;
  PinScope pins;
  if (int64_t pair = x64PairOf(result->dtype, result->subtype); pair != 0) {
    pairMove(pair, memOf(result), true);
    return;
  }
  if (isFloat(result->dtype)) {
    storeXmm(result, "xmm0");
    return;
  }
  // A narrow result is extended straight into the register it gets.
  int64_t size = sizeOf(result->dtype);
  if (inRegister(result) && !dtypeIsPtr(result->dtype) && size < 8) {
    const char* to = nameOf(bindResult(result));
    if (!isSignedType(result->dtype))
      insn(std::string(size == 4 ? "mov " : "movzx ") + (size == 4 ? subReg(to, 4) : to) + ", " + subReg("rax", size));
    else
      insn(std::string(size == 4 ? "movsxd " : "movsx ") + to + ", " + subReg("rax", size));
    return;
  }
  x64StoreReg(result, "rax");
}

}  // namespace

void x64EmitCall(Symbol* proc, int64_t, IrVreg* result, int64_t level) {
  bool shared = x64State.sysV && cfgGetOption(CFG_OPT_OUTTYPE) == CFG_OUT_DYNAMICLIB;
  bool fixed = proc->proc.paramList.tail == nullptr || proc->proc.paramList.tail->param.paramMode != PARAM_VARARG;
  // The runtime's C routines take a variadic list only where their
  // declarations say so.
  bool ours = (proc->stats & SYM_STATS_RTLPROC) ||
              ((proc->stats & SYM_STATS_PROCDEFINED) && !(proc->pattrib & SYM_PATTRIB_NAKED));
  bool alUnread = x64State.sysV && fixed && ours;
  ByteRead read = byteReadOf(x64SymNameView(proc));
  if (!shared) {
    callWith(x64SymNameView(proc), nullptr, result, level, alUnread, read);
    return;
  }
  callWith(x64SymName(proc) + "@PLT", nullptr, result, level, alUnread, read);
}

void x64EmitCallPtr(Symbol*, IrVreg* pointer, IrVreg* result, int64_t, int64_t level) {
  callWith("", pointer, result, level, false);
}

// ---- labels and jumps --------------------------------------------------------------

void x64EmitLabelText(std::string_view name) {
  int64_t indent = x64State.indent;
  x64State.indent = 0;
  char room[128];
  if (name.size() < sizeof room) {
    x64CopyShort(room, name.data(), name.size());
    room[name.size()] = ':';
    x64EmitLine(std::string_view(room, name.size() + 1), 0);
  } else {
    x64EmitLine(std::string(name) + ':', 0);
  }
  x64State.indent = indent;
}

void x64EmitLabel(Symbol* label) {
  x64SpillAll();
  x64ForgetOwnDescs();
  comparedVreg = X64_REG_FREE;
  x64EmitLabelText(x64SymNameView(label));
}

void x64EmitJumpPtr(IrVreg* target) {
  PinScope pins;
  // Right after a compare of the same vreg its register still holds it.
  if (inRegister(target) && x64FindReg(idOf(target)) == X64_KREG_XXX && comparedVreg == idOf(target))
    insnParts({"mov rax, ", nameOf(comparedReg)});
  else
    x64LoadReg("rax", target);
  x64SpillAll();
  insn("jmp rax");
  x64NoteIndirectJump();
}

void x64EmitBranch(int32_t op, Symbol* label) {
  x64SpillAll();
  if (op == AST_OP_CALL) {
    // A GOSUB: its return point goes on the stack as PUSH puts it there.
    std::string back = ".Lzqret" + std::to_string(++x64State.localLabels);
    insnParts({"lea rax, [rip+", back, "]"});
    insn("push rax");
    insn("push rax");
    std::string_view name = x64SymNameView(label);
    insnParts({"jmp ", name});
    x64NoteLabelMention(name);
    x64EmitLabelText(back);
    return;
  }
  if (op != AST_OP_JMP) {
    x64EmitError("branch " + std::to_string(op));
    return;
  }
  std::string_view name = x64SymNameView(label);
  insnParts({"jmp ", name});
  x64NoteLabelMention(name);
}

void x64EmitJmpTb(IrVreg* selector, Symbol*, const int64_t* values, Symbol* const* labels, int64_t count,
                  Symbol* defLabel, int64_t bias, int64_t span) {
  std::string def = x64SymName(defLabel);
  if (count <= 0) {
    x64SpillAll();
    insnParts({"jmp ", def});
    x64NoteLabelMention(def);
    return;
  }
  std::string table = ".Lzqjt" + std::to_string(++x64State.localLabels);
  x64LoadReg("rax", selector);
  // The bounds test does not read the selector for the last time.
  x64RegState[X64_RAX] = X64_REG_LOCKED;
  x64SpillAll();
  if (bias != 0) {
    if (fitsImm32(bias)) {
      insnParts({"sub rax, ", std::to_string(bias)});
    } else {
      insnParts({"mov r11, ", std::to_string(bias)});
      insn("sub rax, r11");
    }
  }
  if (fitsImm32(span)) {
    insnParts({"cmp rax, ", std::to_string(span)});
  } else {
    insnParts({"mov r11, ", std::to_string(span)});
    insn("cmp rax, r11");
  }
  insnParts({"ja ", def});
  x64NoteLabelMention(def);
  insnParts({"lea r11, [rip+", table, "]"});
  insn("movsxd rax, DWORD PTR [r11+rax*4]");
  x64RegState[X64_RAX] = X64_REG_FREE;
  insn("add rax, r11");
  insn("jmp rax");
  x64NoteIndirectJump();
  // Entries relative to the table keep the text free of absolute relocations.
  int64_t saved = x64State.indent;
  x64State.indent = 0;
  x64EmitLine(".balign 4", 1);
  x64EmitLine(table + ":", 1);
  x64State.indent = saved;
  int64_t i = 0;
  for (int64_t slot = 0; slot <= span; slot++) {
    Symbol* target = defLabel;
    if (i < count && values[i] == slot)
      target = labels[i++];
    std::string_view name = x64SymNameView(target);
    x64EmitLine(".long " + std::string(name) + "-" + table, 1);
    x64NoteLabelMention(name);
  }
}

void x64EmitMem(int32_t op, IrVreg* dst, IrVreg* src, int64_t bytes) {
  PinScope pins;
  // A clear of one scalar's width is one store through the address.
  if (op == AST_OP_MEMCLEAR && src->kind == IR_VREGTYPE_IMM && inRegister(dst) &&
      (src->value == 1 || src->value == 2 || src->value == 4 || src->value == 8)) {
    const char* word = src->value == 8 ? "QWORD PTR " : src->value == 4 ? "dword ptr " : src->value == 2 ? "word ptr " : "byte ptr ";
    insn(std::string("mov ") + word + "[" + nameOf(regOf(dst)) + "], 0");
    return;
  }
  claimStringRegs();
  if (op == AST_OP_MEMCLEAR && src->kind == IR_VREGTYPE_IMM) {
    if (src->value > 0) {
      x64LoadReg("rdi", dst);
      blockOp(nullptr, "rdi", src->value);
    }
  } else if (op == AST_OP_MEMCLEAR) {
    // A count known only at run time: one byte at a time, none for zero.
    std::string loop = blockLabel();
    std::string done = blockLabel();
    x64LoadReg("rdi", dst);
    x64LoadReg("rcx", src);
    blockLine("test rcx, rcx");
    blockLine("jz " + done);
    blockLine(loop + ":");
    blockLine("mov BYTE PTR [rdi], 0");
    blockLine("inc rdi");
    blockLine("dec rcx");
    blockLine("jnz " + loop);
    blockLine(done + ":");
  } else if (op == AST_OP_MEMMOVE) {
    if (bytes > 0) {
      x64LoadReg("rdi", dst);
      x64LoadReg("rsi", src);
      blockOp("rsi", "rdi", bytes);
    }
  } else {
    x64EmitError("memory operation");
  }
}

// GOSUB return points live on the machine stack in 16-byte units (the value
// twice), which keeps the stack aligned for calls made inside the routine.
void x64EmitStack(int32_t op, IrVreg* v, int64_t) {
  PinScope pins;
  if (op == AST_OP_PUSH) {
    x64LoadReg("rax", v);
    insn("push rax");
    insn("push rax");
  } else if (op == AST_OP_POP && v->kind == IR_VREGTYPE_IMM) {
    insnParts({"add rsp, ", std::to_string(2 * v->value)});
  } else if (op == AST_OP_POP) {
    insn("pop rax");
    insn("add rsp, 8");
    x64StoreReg(v, "rax");
  } else {
    x64EmitError("stack operation");
  }
}

void x64EmitReturn(int64_t) {
  x64SpillAll();
  insn("pop rax");
  insn("add rsp, 8");
  insn("jmp rax");
  x64NoteIndirectJump();
}

// ---- variadic lists ------------------------------------------------------------------

namespace {

// A register holding the address of a memory operand.
X64Reg addressOf(IrVreg* v) {
  X64Reg t = scratchReg();
  if (inRegister(v) || v->kind == IR_VREGTYPE_IMM || v->kind == IR_VREGTYPE_OFS)
    x64LoadReg(nameOf(t), v);
  else
    insn(std::string("lea ") + nameOf(t) + ", " + memOf(v));
  return t;
}

std::string localLabel(const char* what) { return ".Lzq" + std::string(what) + std::to_string(++x64State.localLabels); }

}  // namespace

// System V lists are the ABI's record over the register save area that the
// prologue of a variadic procedure fills (176 bytes at rbp-216: six integer
// registers, then eight xmm registers 16 bytes apart), so a list can be
// handed to C and back. Other targets step a plain pointer over the stack.
void x64EmitVarArgOp(int32_t op, IrVreg* list, IrVreg* second, IrVreg* result) {
  PinScope pins;
  if (!x64State.sysV) {
    switch (op) {
      case AST_OP_VA_START: {
        insnParts({"lea rax, [rbp+", std::to_string(8 * x64State.paramIntRegs + 16), "]"});
        x64StoreReg(list, "rax");
        return;
      }
      case AST_OP_VA_COPY:
        x64LoadReg("rax", second);
        x64StoreReg(list, "rax");
        return;
      case AST_OP_VA_ARG: {
        X64Reg at = addressOf(list);
        std::string a = nameOf(at);
        insnParts({"mov rax, QWORD PTR [", a, "] #NO"});
        insnParts({"add QWORD PTR [", a, "], 8"});
        insn(std::string("mov ") + nameOf(bindResult(result)) + ", QWORD PTR [rax]");
        return;
      }
      default:
        return;
    }
  }
  switch (op) {
    case AST_OP_VA_START: {
      std::string r = nameOf(addressOf(list));
      insnParts({"mov DWORD PTR [", r, "], ", std::to_string(8 * x64State.paramIntRegs), " #NO"});
      insnParts({"mov DWORD PTR [", r, "+4], ", std::to_string(48 + 16 * x64State.paramSseRegs), " #NO"});
      insnParts({"lea rax, [rbp+", std::to_string(x64State.paramStackOffset), "]"});
      insnParts({"mov QWORD PTR [", r, "+8], rax #NO"});
      insn("lea rax, [rbp-216]");
      insnParts({"mov QWORD PTR [", r, "+16], rax #NO"});
      return;
    }
    case AST_OP_VA_COPY: {
      claimStringRegs();
      std::string from = memOf(second);
      std::string to = memOf(list);
      blockCopy(from, to, 24);
      return;
    }
    case AST_OP_VA_ARG: {
      X64Reg v = bindResult(result);
      std::string r = nameOf(addressOf(list));
      bool sse = isFloat(result->dtype);
      std::string field = sse ? "DWORD PTR [" + r + "+4]" : "DWORD PTR [" + r + "]";
      std::string onStack = localLabel("va");
      std::string done = localLabel("va");
      insnParts({"cmp ", field, ", ", (sse ? "160" : "40"), " #NO"});
      insnParts({"ja ", onStack});
      insnParts({"mov eax, ", field, " #NO"});
      insnParts({"add ", field, ", ", (sse ? "16" : "8")});
      insnParts({"add rax, QWORD PTR [", r, "+16] #NO"});
      insnParts({"jmp ", done});
      x64EmitLabelText(onStack);
      insnParts({"mov rax, QWORD PTR [", r, "+8] #NO"});
      insnParts({"add QWORD PTR [", r, "+8], 8"});
      x64EmitLabelText(done);
      insnParts({std::string("mov "), nameOf(v), ", QWORD PTR [rax]"});
      return;
    }
    default:
      return;
  }
}

// The assembly carries no source comments.
void x64EmitComment(const char*) {}

// A line of inline assembly with the program's names replaced by where
// they live. No value waits in a register across it, and it is written with
// the tracker and the optimiser off: its registers are the user's.
void x64EmitAsmLine(AstAsmItem* first) {
  x64SpillAll();
  x64NoteAddressTaken(nullptr, 0);
  // The user's text may name any label or jump anywhere.
  x64State.opaqueBody = true;
  std::string line;
  for (AstAsmItem* item = first; item != nullptr; item = item->next) {
    if (item->kind == 0) {
      if (item->text != nullptr)
        line += item->text;
      continue;
    }
    Symbol* sym = item->kind == 1 ? item->sym : nullptr;
    if (sym == nullptr) {
      x64EmitError("in emitasm token unknown");
      continue;
    }
    if (sym->symClass == SYM_VAR) {
      // A variable without a size keyword before it is used at its own size.
      std::string lower;
      for (char c : line.substr(line.size() >= 4 ? line.size() - 4 : 0))
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      int64_t size = symGetVarTotalSize(sym);
      if (lower != "ptr " && (size == 1 || size == 2 || size == 4 || size == 8))
        line += ptrWord(size);
      if (x64IsFrameVar(sym))
        line += std::to_string(x64VarHome(sym)) + "[rbp]";
      else
        line += x64SymName(sym) + "[rip]";
    }
    else
      line += x64SymName(sym);
  }
  x64EmitLine(line, 1);
}
