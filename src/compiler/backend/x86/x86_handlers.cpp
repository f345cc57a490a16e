// The operation table of the 32-bit back end: the handlers the queue flush
// calls for every node, and the operand texts they write from the operand
// copies. A handler sees its operands as they stood when the node was
// queued (registers, x87 positions, frame slots); it writes lines and keeps
// no state.
#include <bit>
#include <string>

#include "ast/ast.h"
#include "backend/x86/x86.h"
#include "backend/x86/x86_queue.h"
#include "backend/x86/x86_regs.h"
#include "base/cfg.h"

namespace {

const char* const kRegNames[8] = {"edx", "edi", "esi", "ecx", "ebx", "eax", "ebp", "esp"};
const char* const kByteNames[8] = {"dl", "di", "si", "cl", "bl", "al", "bp", "sp"};
const char* const kWordNames[8] = {"dx", "di", "si", "cx", "bx", "ax", "bp", "sp"};

constexpr char kAdd[] = "add", kSub[] = "sub", kAnd[] = "and", kOr[] = "or", kXor[] = "xor", kAdc[] = "adc",
               kSbb[] = "sbb";

// The last four are float compares' conditions with the parity test that
// keeps a NaN operand out (x86JumpOn).
constexpr std::string_view kConds[] = {"e", "ne", "g", "ge", "l", "le", "a",  "ae", "b", "be",
                                       "z", "nz", "p", "np", "s", "ns", "c", "nc", "o", "no",
                                       "e&np", "ne|p", "b&np", "be&np", "ae|p", "a|p"};

bool x87Mode() { return cfgGetOption(CFG_OPT_FPU) != 1; }

bool isFloat(const IqOperand* v) { return !dtypeIsPtr(v->dtype) && symTypeInfo(v->dtype).dclass == DATACLASS_FLOAT; }

bool isSigned(const IqOperand* v) { return !dtypeIsPtr(v->dtype) && symTypeInfo(v->dtype).isSigned != 0; }

bool inReg(const IqOperand* v) { return v != nullptr && v->kind == IR_VREGTYPE_REG && v->reg != -1; }

bool isBool(const IqOperand* v) { return !dtypeIsPtr(v->dtype) && dtypeBase(v->dtype) == DT_BOOLEAN; }

// A byte, a word or a boolean: held extended to 32 bits in a register and
// in a frame slot, sized in any other memory.
bool isSmall(const IqOperand* v) {
  if (dtypeIsPtr(v->dtype) || v->vectorWidth != 0)
    return false;
  const auto& info = symTypeInfo(v->dtype);
  int64_t base = dtypeBase(v->dtype);
  return info.dclass == DATACLASS_INTEGER && base != DT_STRUCT && (base == DT_BOOLEAN || info.size == 1 || info.size == 2);
}

int64_t smallSize(const IqOperand* v) { return isBool(v) ? 1 : symTypeInfo(v->dtype).size; }

bool isMemory(const IqOperand* v) {
  return v->kind != IR_VREGTYPE_IMM && v->kind != IR_VREGTYPE_OFS && v->kind != IR_VREGTYPE_REG;
}

// The bytes a memory destination takes: a small value's own size, else 4.
int64_t storeSize(const IqOperand* v) { return isSmall(v) && isMemory(v) ? smallSize(v) : 4; }

const char* sizedReg(int64_t r, int64_t size) {
  return size == 1 ? kByteNames[r] : size == 2 ? kWordNames[r] : kRegNames[r];
}

std::string disp(int64_t n) {
  if (n == 0)
    return "";
  return (n > 0 ? "+" : "") + std::to_string(n);
}

std::string nameOf(Symbol* sym) {
  const char* name = sym != nullptr ? symGetBackendName(sym) : nullptr;
  return name != nullptr ? name : "";
}

std::string regName(const IqOperand* v) {
  if (isFloat(v))
    return (x87Mode() ? "st(" : "xmm") + std::to_string(v->reg) + (x87Mode() ? ")" : "");
  return kRegNames[v->reg];
}

std::string st(int64_t pos) { return "st(" + std::to_string(pos) + ")"; }

const char* floatWord(const IqOperand* v) { return symTypeInfo(v->dtype).size == 4 ? "dword ptr " : "qword ptr "; }

// The memory text of a float operand that is not on the stack.
std::string floatMem(const IqOperand* v) {
  if (v->kind == IR_VREGTYPE_IMM)
    return floatWord(v) + ("[" + x86FloatConstText(std::bit_cast<double>(v->value), v->dtype) + "]");
  return floatWord(v) + x86AddressText(v);
}

// A float operand: its stack register or its memory.
std::string floatText(const IqOperand* v) { return inReg(v) ? st(v->reg) : floatMem(v); }

void insn(const std::string& text) { x86WriteInsn(text); }

// A scratch register for a sequence on the operand, saved around it when
// it holds another value; its dword name, or empty when none is left.
struct Scratch {
  std::string name;
  bool saved = false;
};

Scratch takeScratch(const IqOperand* v) {
  Scratch s;
  int64_t r = x86FindScratchIntReg(v, false);
  if (r == -1)
    return s;
  s.name = kRegNames[r];
  s.saved = !x86ClaimReg(0, r);
  if (s.saved)
    insn("push " + s.name);
  return s;
}

void dropScratch(const Scratch& s) {
  if (s.saved)
    insn("pop " + s.name);
}

// ---- the memory forms: values loaded from their homes ------------------------------

bool isStructType(const IqOperand* v) { return !dtypeIsPtr(v->dtype) && dtypeBase(v->dtype) == DT_STRUCT; }
bool isInt64(const IqOperand* v) {
  return !dtypeIsPtr(v->dtype) && (dtypeBase(v->dtype) == DT_LONGINT || dtypeBase(v->dtype) == DT_ULONGINT);
}
// Values moved as two dwords: 64-bit integers and doubles.
bool isWide(const IqOperand* v) { return isInt64(v) || (!dtypeIsPtr(v->dtype) && dtypeBase(v->dtype) == DT_DOUBLE); }

int64_t homeSize(const IqOperand* v) {
  if (dtypeIsPtr(v->dtype) || isStructType(v))
    return 4;
  int64_t size = symTypeInfo(v->dtype).size;
  return size <= 0 ? 4 : size;
}

const char* ptrWord(int64_t size) { return x86PtrWord(size); }

void homeLoad32(const std::string& reg, const IqOperand* v);

// The memory of a value in its home, extra bytes above its address; an
// index or pointer is loaded into addrReg.
std::string homeText(const IqOperand* v, const std::string& addrReg, int64_t extra = 0) {
  switch (v->kind) {
    case IR_VREGTYPE_REG: return "[ebp" + x86TempSlot(iqHomeSlot(v) - extra) + "]";
    case IR_VREGTYPE_VAR:
      if (v->sym == nullptr)
        return "[" + std::to_string(v->ofs + extra) + "]";
      if (x86IsFrameVar(v->sym))
        return "[ebp" + disp(v->ofs + extra) + "]";
      return "[" + nameOf(v->sym) + disp(v->ofs + extra) + "]";
    case IR_VREGTYPE_IDX: {
      homeLoad32(addrReg, v->indexVreg);
      int64_t m = v->mult;
      std::string index = addrReg;
      if (m == 2 || m == 4 || m == 8)
        index += "*" + std::to_string(m);
      else if (m == 3 || m == 5 || m == 9)
        index += "+" + addrReg + "*" + std::to_string(m - 1);
      if (v->sym == nullptr)
        return "[" + index + disp(v->ofs + extra) + "]";
      if (x86IsFrameVar(v->sym))
        return "[ebp+" + index + disp(v->ofs + extra) + "]";
      return "[" + nameOf(v->sym) + disp(v->ofs + extra) + "+" + index + "]";
    }
    case IR_VREGTYPE_PTR:
      homeLoad32(addrReg, v->indexVreg);
      return "[" + addrReg + disp(v->ofs + extra) + "]";
    default:
      x86Unsupported("a memory operand of a constant");
      return "[0]";
  }
}

void homeLoadAddress(const std::string& reg, const IqOperand* v) {
  if (v->kind == IR_VREGTYPE_OFS || (v->kind == IR_VREGTYPE_VAR && v->sym != nullptr && !x86IsFrameVar(v->sym))) {
    if (v->sym != nullptr && x86IsFrameVar(v->sym)) {
      insn("lea " + reg + ", [ebp" + disp(v->ofs) + "]");
      return;
    }
    std::string text = v->sym != nullptr ? nameOf(v->sym) + disp(v->ofs) : std::to_string(v->ofs);
    insn("mov " + reg + ", offset " + text);
    return;
  }
  insn("lea " + reg + ", " + homeText(v, reg));
}

// The value (the low dword of a 64-bit one) extended to 32 bits.
void homeLoad32(const std::string& reg, const IqOperand* v) {
  switch (v->kind) {
    case IR_VREGTYPE_IMM: {
      int64_t value = v->value;
      if (isBool(v))
        value = value != 0 ? 1 : 0;
      insn("mov " + reg + ", " + std::to_string(static_cast<int32_t>(value)));
      return;
    }
    case IR_VREGTYPE_OFS: homeLoadAddress(reg, v); return;
    case IR_VREGTYPE_REG: insn("mov " + reg + ", dword ptr " + homeText(v, reg)); return;
    default: break;
  }
  int64_t size = homeSize(v);
  std::string m = homeText(v, reg);
  if (size == 1 || size == 2)
    insn(std::string(isSigned(v) ? "movsx " : "movzx ") + reg + ", " + ptrWord(size) + m);
  else
    insn("mov " + reg + ", dword ptr " + m);
}

// The value as 64 bits in lo:hi, extended by its own type.
void homeLoad64(const std::string& lo, const std::string& hi, const IqOperand* v) {
  if (!isWide(v)) {
    homeLoad32(lo, v);
    if (isSigned(v) || isBool(v)) {
      insn("mov " + hi + ", " + lo);
      insn("sar " + hi + ", 31");
    } else {
      insn("xor " + hi + ", " + hi);
    }
    return;
  }
  if (v->kind == IR_VREGTYPE_IMM) {
    insn("mov " + lo + ", " + std::to_string(static_cast<int32_t>(v->value)));
    insn("mov " + hi + ", " + std::to_string(static_cast<int32_t>(v->value >> 32)));
    return;
  }
  std::string base = homeText(v, hi);
  std::string high = v->kind == IR_VREGTYPE_REG ? homeText(v, hi, 4) : base.substr(0, base.size() - 1) + "+4]";
  insn("mov " + lo + ", dword ptr " + base);
  insn("mov " + hi + ", dword ptr " + high);
}

// A register's dword into a home of at most 4 bytes; an index or pointer
// is loaded into ecx. A frame slot holds a narrow value extended by its type.
void homeStore32(const IqOperand* v, int64_t reg) {
  std::string r = kRegNames[reg];
  if (v->kind == IR_VREGTYPE_REG) {
    if (!dtypeIsPtr(v->dtype) && !isStructType(v)) {
      int64_t size = symTypeInfo(v->dtype).size;
      if (isBool(v))
        insn("movzx " + r + ", " + kByteNames[reg]);
      else if (size == 1 || size == 2)
        insn(std::string(isSigned(v) ? "movsx " : "movzx ") + r + ", " + sizedReg(reg, size));
    }
    insn("mov dword ptr " + homeText(v, "ecx") + ", " + r);
    return;
  }
  int64_t size = homeSize(v);
  std::string m = homeText(v, "ecx");
  insn("mov " + std::string(ptrWord(size == 1 || size == 2 ? size : 4)) + m + ", " + sizedReg(reg, size));
}

// Copies bytes from the address in ecx to the address in edx through eax;
// a long block by dwords with rep movsd and the word and byte left over,
// esi and edi saved around it.
void copyBlock(int64_t bytes) {
  if (bytes > 64) {
    insn("push esi");
    insn("push edi");
    insn("mov esi, ecx");
    insn("mov edi, edx");
    insn("mov ecx, " + std::to_string(bytes / 4));
    insn("rep movsd");
    if ((bytes & 2) != 0) {
      insn("mov cx, word ptr [esi]");
      insn("mov word ptr [edi], cx");
      if ((bytes & 1) != 0) {
        insn("add esi, 2");
        insn("add edi, 2");
      }
    }
    if ((bytes & 1) != 0) {
      insn("mov cl, byte ptr [esi]");
      insn("mov byte ptr [edi], cl");
    }
    insn("pop edi");
    insn("pop esi");
    return;
  }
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

// The block operations take their operands from their homes: a short
// move copies between the operands themselves, a longer one between the
// addresses they hold.
void memMove(IqOperand* dst, IqOperand* src, int64_t bytes, int64_t) {
  if (bytes <= 16) {
    homeLoadAddress("ecx", src);
    insn("push ecx");
    homeLoadAddress("edx", dst);
  } else {
    homeLoad32("ecx", src);
    insn("push ecx");
    homeLoad32("edx", dst);
  }
  insn("pop ecx");
  copyBlock(bytes);
}

void memClear(IqOperand* dst, IqOperand* size, int64_t, int64_t) {
  if (size->kind == IR_VREGTYPE_IMM && size->value <= 16) {
    // A variable's own bytes are cleared where they are, with no address
    // in a register.
    std::string base = "edx";
    int64_t at = 0;
    if ((dst->kind == IR_VREGTYPE_VAR || dst->kind == IR_VREGTYPE_OFS) && dst->sym != nullptr) {
      base = x86IsFrameVar(dst->sym) ? "ebp" : nameOf(dst->sym);
      at = dst->ofs;
    } else {
      homeLoadAddress("edx", dst);
    }
    int64_t n = size->value;
    int64_t k = 0;
    for (; k + 4 <= n; k += 4)
      insn("mov dword ptr [" + base + disp(at + k) + "], 0");
    if (n - k >= 2) {
      insn("mov word ptr [" + base + disp(at + k) + "], 0");
      k += 2;
    }
    if (k < n)
      insn("mov byte ptr [" + base + disp(at + k) + "], 0");
    return;
  }
  // By dwords, then the word and byte left over: a constant size knows
  // them, any other size clears its last bytes with rep stosb.
  bool constant = size->kind == IR_VREGTYPE_IMM;
  if (!constant) {
    homeLoad32("ecx", size);
    insn("push ecx");
  }
  homeLoad32("edx", dst);
  if (!constant)
    insn("pop ecx");
  insn("push edi");
  insn("mov edi, edx");
  insn("xor eax, eax");
  if (constant) {
    int64_t n = size->value;
    insn("mov ecx, " + std::to_string(static_cast<uint32_t>(n) / 4));
    insn("rep stosd");
    if ((n & 2) != 0) {
      insn("mov word ptr [edi], ax");
      if ((n & 1) != 0)
        insn("add edi, 2");
    }
    if ((n & 1) != 0)
      insn("mov byte ptr [edi], al");
  } else {
    insn("push ecx");
    insn("shr ecx, 2");
    insn("rep stosd");
    insn("pop ecx");
    insn("and ecx, 3");
    insn("rep stosb");
  }
  insn("pop edi");
}

// A record argument copied onto the stack, its size rounded up to dwords.
void pushRecord(IqOperand* v, int64_t length) {
  homeLoadAddress("ecx", v);
  insn("sub esp, " + std::to_string((length + 3) & ~int64_t{3}));
  insn("mov edx, esp");
  copyBlock(length);
}

// ---- loads, stores, moves ----------------------------------------------------------

void movInt(IqOperand* dst, IqOperand* src, int64_t) {
  insn("mov " + x86OperandText(dst) + ", " + x86OperandText(src));
}

// A register loaded with a value extended to 32 bits; the extend variant
// brings a small register value back into its range.
void loadInt(IqOperand* dst, IqOperand* src, int64_t variant) {
  if (variant == IQ_VARIANT_MEMORY) {
    homeLoad32(kRegNames[dst->reg], src);
    return;
  }
  if (variant == IQ_VARIANT_ADDRESS) {
    homeLoadAddress(kRegNames[dst->reg], src);
    return;
  }
  if (variant == IQ_VARIANT_TRUTH) {
    insn("test " + x86OperandText(src) + ", " + x86OperandText(src));
    insn(std::string("setne ") + kByteNames[dst->reg]);
    insn("movzx " + x86OperandText(dst) + ", " + kByteNames[dst->reg]);
    return;
  }
  if (variant == IQ_VARIANT_EXTEND) {
    bool sign = isSigned(src) && !isBool(src);
    insn(std::string(sign ? "movsx " : "movzx ") + x86OperandText(dst) + ", " + sizedReg(src->reg, smallSize(src)));
    return;
  }
  if (isSmall(src) && isMemory(src)) {
    insn(std::string(isSigned(src) ? "movsx " : "movzx ") + x86OperandText(dst) + ", " + x86OperandText(src));
    return;
  }
  movInt(dst, src, variant);
}

// A store of a register or constant in the size of the destination.
void storeInt(IqOperand* dst, IqOperand* src, int64_t variant) {
  if (variant == IQ_VARIANT_MEMORY) {
    homeStore32(dst, src->reg);
    return;
  }
  int64_t size = storeSize(dst);
  std::string value;
  if (inReg(src)) {
    value = sizedReg(src->reg, size);
  } else if (src->kind == IR_VREGTYPE_IMM) {
    int64_t v = isBool(src) ? (src->value != 0 ? 1 : 0) : src->value;
    value = std::to_string(size == 1 ? int64_t{static_cast<int8_t>(v)}
                           : size == 2 ? int64_t{static_cast<int16_t>(v)}
                                       : int64_t{static_cast<int32_t>(v)});
  } else {
    value = x86OperandText(src);
  }
  insn("mov " + x86OperandText(dst) + ", " + value);
}

// A float from an integer of at most 4 bytes in a register or a dword of
// memory (a smaller value held extended): a boolean as -1 or 0, a 4-byte
// unsigned value through a 64-bit integer. A SINGLE has fewer digits than a
// 4-byte integer: the store through its own size rounds the value, which
// the stack would keep whole.
void loadFloatFromInt(IqOperand* dst, IqOperand* src, int64_t) {
  std::string x = x86OperandText(src);
  bool wide = dtypeIsPtr(src->dtype) || symTypeInfo(src->dtype).size == 4;
  bool unsigned4 = !isSigned(src) && !isBool(src) && wide;
  bool round = dtypeBase(dst->dtype) == DT_SINGLE && wide && !isBool(src);
  auto roundAtEsp = [&] {
    if (round) {
      insn("fstp dword ptr [esp]");
      insn("fld dword ptr [esp]");
    }
  };
  // Through the machine stack; lea leaves the flags alone.
  if (unsigned4) {
    insn("push 0");
    insn("push " + x);
    insn("fild qword ptr [esp]");
    roundAtEsp();
    insn("lea esp, [esp+8]");
    return;
  }
  if (inReg(src) || isBool(src)) {
    insn("push " + x);
    if (isBool(src))
      insn("neg dword ptr [esp]");
    insn("fild dword ptr [esp]");
    roundAtEsp();
    insn("lea esp, [esp+4]");
    return;
  }
  insn("fild " + x);
  if (round) {
    insn("lea esp, [esp-4]");
    roundAtEsp();
    insn("lea esp, [esp+4]");
  }
}

void loadFloat(IqOperand*, IqOperand* src, int64_t) { insn("fld " + floatText(src)); }

// The value to convert on top, to be popped: loaded from memory, or a
// stack value rounded to its type's precision through 8 bytes of the
// machine stack, which stay reserved (the bytes reserved are returned).
int64_t convertedTop(IqOperand* src, int64_t variant) {
  if (!inReg(src)) {
    insn("fld " + floatMem(src));
    return 0;
  }
  std::string word = floatWord(src);
  insn("sub esp, 8");
  insn((variant == IQ_VARIANT_POP ? "fstp " : "fst ") + word + "[esp]");
  insn("fld " + word + "[esp]");
  return 8;
}

// A float from a 64-bit integer in a pair or in memory; an unsigned value
// with its top bit set reads 2^64 too small as a signed one. The stack keeps
// all 64 bits: the store through the type's size rounds the value to it.
void loadFloatFromPair(IqOperand* dst, IqOperand* src, int64_t) {
  if (inReg(src)) {
    insn("push " + x86HalfText(src, true));
    insn("push " + x86HalfText(src, false));
    insn("fild qword ptr [esp]");
    insn("lea esp, [esp+8]");
  } else {
    insn("fild qword ptr " + x86AddressText(src));
  }
  if (!isSigned(src)) {
    std::string done = x86NewLabel();
    insn("cmp " + x86HalfText(src, true) + ", 0");
    insn("jge " + done);
    insn("fadd qword ptr [" + x86FloatConstText(18446744073709551616.0, DT_DOUBLE) + "]");
    x86WriteLabel(done);
  }
  std::string word = dtypeBase(dst->dtype) == DT_SINGLE ? "dword ptr [esp]" : "qword ptr [esp]";
  insn("lea esp, [esp-8]");
  insn("fstp " + word);
  insn("fld " + word);
  insn("lea esp, [esp+8]");
}

// A signed 64-bit pair from a float on the stack top (popped by the pop
// variant) or in memory.
void loadPairFromFloat(IqOperand* dst, IqOperand* src, int64_t variant) {
  if (convertedTop(src, variant) == 0)
    insn("sub esp, 8");
  insn("fistp qword ptr [esp]");
  insn("pop " + x86HalfText(dst, false));
  insn("pop " + x86HalfText(dst, true));
}

// A register of at most 4 bytes from a float on the stack top (popped by
// the pop variant) or in memory (loaded first), rounded by the rounding
// mode in force; a 4-byte unsigned destination through a 64-bit integer,
// whose low dword it takes.
void loadIntFromFloat(IqOperand* dst, IqOperand* src, int64_t variant) {
  int64_t room = convertedTop(src, variant);
  std::string d = kRegNames[dst->reg];
  if (!isSigned(dst) && (dtypeIsPtr(dst->dtype) || symTypeInfo(dst->dtype).size == 4)) {
    if (room == 0)
      insn("sub esp, 8");
    insn("fistp qword ptr [esp]");
    insn("pop " + d);
    insn("add esp, 4");
    return;
  }
  if (room == 0)
    insn("sub esp, 4");
  insn("fistp dword ptr [esp]");
  insn("pop " + d);
  if (room == 8)
    insn("add esp, 4");
}

void storeFloat(IqOperand* dst, IqOperand*, int64_t variant) {
  insn((variant == IQ_VARIANT_POP ? "fstp " : "fst ") + floatMem(dst));
}

std::string lo(const IqOperand* v);
std::string hi(const IqOperand* v);

// Stores into a float in memory from an integer of at most 4 bytes, a
// boolean or a 64-bit integer: the conversion onto the stack, popped there.
void storeFloatFromInt(IqOperand* dst, IqOperand* src, int64_t variant) {
  loadFloatFromInt(dst, src, variant);
  insn("fstp " + floatMem(dst));
}

void storeFloatFromPair(IqOperand* dst, IqOperand* src, int64_t variant) {
  loadFloatFromPair(dst, src, variant);
  insn("fstp " + floatMem(dst));
}

// An integer home of at most 4 bytes from a float, converted as the
// register load converts it: a signed dword straight, a 4-byte unsigned
// value as the low dword of a 64-bit integer, a word or a byte as the low
// end of a dword (through a byte register: the scratch one, or one lent by
// the exchange with the slot and given back by the pop).
void storeIntFromFloat(IqOperand* dst, IqOperand* src, int64_t variant) {
  int64_t room = convertedTop(src, variant);
  std::string d = x86OperandText(dst);
  int64_t size = storeSize(dst);
  if (size == 4 && isSigned(dst)) {
    insn("fistp " + d);
  } else if (size == 4) {
    if (room == 0)
      insn("sub esp, 8");
    insn("fistp qword ptr [esp]");
    insn("pop " + d);
    room = 4;
  } else {
    if (room == 0) {
      insn("sub esp, 4");
      room = 4;
    }
    insn("fistp dword ptr [esp]");
    if (size == 2) {
      insn("pop " + d);
      room -= 4;
      insn("add esp, " + std::to_string(room + 2));
      return;
    }
    int64_t r = x86FindScratchIntReg(dst, true);
    if (x86ClaimReg(0, r)) {
      insn(std::string("mov ") + kByteNames[r] + ", byte ptr [esp]");
      insn("mov " + d + ", " + kByteNames[r]);
    } else {
      insn(std::string("xchg ") + kRegNames[r] + ", dword ptr [esp]");
      insn("mov " + d + ", " + kByteNames[r]);
      insn(std::string("pop ") + kRegNames[r]);
      room -= 4;
    }
  }
  if (room != 0)
    insn("add esp, " + std::to_string(room));
}

// A signed 64-bit integer in memory from a float; the flush gives an
// unsigned destination the memory form.
void storePairFromFloat(IqOperand* dst, IqOperand* src, int64_t variant) {
  int64_t room = convertedTop(src, variant);
  insn("fistp qword ptr " + x86AddressText(dst));
  if (room != 0)
    insn("add esp, " + std::to_string(room));
}

// A 64-bit integer in memory from a narrower one in a register (held
// extended to a dword) or a constant: the high dword by the source's sign.
void storePairFromInt(IqOperand* dst, IqOperand* src, int64_t) {
  bool sign = isSigned(src) && !isBool(src);
  if (src->kind == IR_VREGTYPE_IMM) {
    insn("mov " + lo(dst) + ", " + std::to_string(static_cast<int32_t>(src->value)));
    insn("mov " + hi(dst) + ", " + (sign && static_cast<int32_t>(src->value) < 0 ? "-1" : "0"));
    return;
  }
  std::string r = kRegNames[src->reg];
  insn("mov " + lo(dst) + ", " + r);
  if (!sign) {
    insn("mov " + hi(dst) + ", 0");
    return;
  }
  insn("push " + r);
  insn("sar " + r + ", 31");
  insn("mov " + hi(dst) + ", " + r);
  insn("pop " + r);
}

// A boolean's value as an integer, -1 or 0: a constant, a register holding
// 1 or 0 as a dword, or a byte of memory.
std::string truthText(const IqOperand* src) {
  if (src->kind == IR_VREGTYPE_IMM)
    return src->value != 0 ? "-1" : "0";
  return inReg(src) ? kRegNames[src->reg] : x86OperandText(src);
}

void negatedTruth(const std::string& reg, const IqOperand* src) {
  if (src->kind == IR_VREGTYPE_IMM) {
    insn("mov " + reg + ", " + truthText(src));
    return;
  }
  insn((inReg(src) ? "mov " : "movzx ") + reg + ", " + truthText(src));
  insn("neg " + reg);
}

// A 64-bit integer from a boolean: -1 or 0 in both dwords.
void loadPairFromBool(IqOperand* dst, IqOperand* src, int64_t) {
  negatedTruth(lo(dst), src);
  insn("mov " + hi(dst) + ", " + lo(dst));
}

void storePairFromBool(IqOperand* dst, IqOperand* src, int64_t) {
  if (src->kind == IR_VREGTYPE_IMM) {
    insn("mov " + lo(dst) + ", " + truthText(src));
    insn("mov " + hi(dst) + ", " + truthText(src));
    return;
  }
  Scratch s = takeScratch(dst);
  negatedTruth(s.name, src);
  insn("mov " + lo(dst) + ", " + s.name);
  insn("mov " + hi(dst) + ", " + s.name);
  dropScratch(s);
}

// Register r := 1 when the 64-bit source is not 0, else 0 (a constant's
// dword, else its byte set).
void truthOfPair(int64_t r, const IqOperand* src) {
  std::string d = kRegNames[r];
  if (src->kind == IR_VREGTYPE_IMM) {
    insn("mov " + d + ", " + (src->value != 0 ? "1" : "0"));
    return;
  }
  if (inReg(src) && src->highVreg->reg == r) {
    insn("or " + d + ", " + lo(src));
  } else {
    if (!inReg(src) || src->reg != r)
      insn("mov " + d + ", " + lo(src));
    insn("or " + d + ", " + hi(src));
  }
  insn(std::string("setne ") + kByteNames[r]);
}

void loadBoolFromPair(IqOperand* dst, IqOperand* src, int64_t) {
  truthOfPair(dst->reg, src);
  if (src->kind != IR_VREGTYPE_IMM)
    insn(std::string("movzx ") + kRegNames[dst->reg] + ", " + kByteNames[dst->reg]);
}

void storeBoolFromPair(IqOperand* dst, IqOperand* src, int64_t) {
  int64_t r = x86FindScratchIntReg(dst, true);
  bool saved = !x86ClaimReg(0, r);
  if (saved)
    insn(std::string("push ") + kRegNames[r]);
  truthOfPair(r, src);
  insn("mov " + x86OperandText(dst) + ", " + kByteNames[r]);
  if (saved)
    insn(std::string("pop ") + kRegNames[r]);
}

// The stack top against zero in the flags, as an unsigned compare reads
// them (a NaN sets all three); ax carries the status word, eax is saved
// around it when taken.
void ftstToFlags() {
  bool saved = !x86ClaimReg(0, 5);
  if (saved)
    insn("push eax");
  insn("ftst");
  insn("fnstsw ax");
  insn("sahf");
  if (saved)
    insn("pop eax");
}

// Byte register r := 1 when the float on the stack top (popped by the pop
// variant) or in memory is not 0 or is a NaN, else 0.
void truthOfFloat(int64_t r, IqOperand* src, int64_t variant) {
  bool pop = !inReg(src) || variant == IQ_VARIANT_POP;
  if (!inReg(src))
    insn("fld " + floatMem(src));
  if (cfgGetOption(CFG_OPT_CPU) >= 3) {
    insn("fldz");
    insn("fcomip st, st(1)");
  } else {
    ftstToFlags();
  }
  if (pop)
    insn("fstp st(0)");
  std::string done = x86NewLabel();
  insn(std::string("setne ") + kByteNames[r]);
  insn("jnp " + done);
  insn(std::string("mov ") + kByteNames[r] + ", 1");
  x86WriteLabel(done);
}

void loadBoolFromFloat(IqOperand* dst, IqOperand* src, int64_t variant) {
  truthOfFloat(dst->reg, src, variant);
  insn(std::string("movzx ") + kRegNames[dst->reg] + ", " + kByteNames[dst->reg]);
}

void storeBoolFromFloat(IqOperand* dst, IqOperand* src, int64_t variant) {
  int64_t r = x86FindScratchIntReg(dst, true);
  bool saved = !x86ClaimReg(0, r);
  if (saved)
    insn(std::string("push ") + kRegNames[r]);
  truthOfFloat(r, src, variant);
  insn("mov " + x86OperandText(dst) + ", " + kByteNames[r]);
  if (saved)
    insn(std::string("pop ") + kRegNames[r]);
}

// The dword a pointer's target holds.
void deref(IqOperand* dst, IqOperand* src, int64_t) {
  insn("mov " + x86OperandText(dst) + ", dword ptr " + x86AddressText(src));
}

void addrOf(IqOperand* dst, IqOperand* src, int64_t) {
  if (src->kind == IR_VREGTYPE_OFS ||
      (src->kind == IR_VREGTYPE_VAR && src->sym != nullptr && !x86IsFrameVar(src->sym)))
    insn("mov " + x86OperandText(dst) + ", offset " + nameOf(src->sym) + disp(src->ofs));
  else
    insn("lea " + x86OperandText(dst) + ", " + x86AddressText(src));
}

// ---- integer arithmetic and logic -------------------------------------------------

template <const char* mnemonic>
void intOp(IqOperand* dst, IqOperand* src, int64_t) {
  insn(std::string(mnemonic) + " " + x86OperandText(dst) + ", " + x86OperandText(src));
}


void mulInt(IqOperand* dst, IqOperand* src, int64_t) {
  std::string d = x86OperandText(dst);
  if (src->kind == IR_VREGTYPE_IMM)
    insn("imul " + d + ", " + d + ", " + x86OperandText(src));
  else
    insn("imul " + d + ", " + x86OperandText(src));
}

// The multiplier and shift that divide a signed dword by the constant d
// (2 or more) through the high dword of a product.
struct Reciprocal {
  int32_t multiplier;
  int64_t shift;
};

Reciprocal reciprocalOf(uint32_t d) {
  const uint32_t two31 = 0x80000000u;
  uint32_t anc = two31 - 1 - two31 % d;
  int64_t p = 31;
  uint32_t q1 = two31 / anc, r1 = two31 - q1 * anc, q2 = two31 / d, r2 = two31 - q2 * d, delta = 0;
  do {
    p++;
    q1 *= 2;
    r1 *= 2;
    if (r1 >= anc) {
      q1++;
      r1 -= anc;
    }
    q2 *= 2;
    r2 *= 2;
    if (r2 >= d) {
      q2++;
      r2 -= d;
    }
    delta = d - r2;
  } while (q1 < delta || (q1 == delta && r1 == 0));
  return {static_cast<int32_t>(q2 + 1), p - 32};
}

// A signed dividend in register n (not eax or edx) by a constant of 2 or
// more: the quotient from the product's high dword, rounded toward zero;
// the quotient or the remainder ends in eax, n keeps its value.
void divByConstant(const IqOperand* dividend, int64_t d, bool remainder) {
  std::string n = kRegNames[dividend->reg];
  Reciprocal r = reciprocalOf(static_cast<uint32_t>(d));
  insn("mov eax, " + std::to_string(r.multiplier));
  insn("imul " + n);
  if (r.multiplier < 0)
    insn("add edx, " + n);
  if (r.shift > 0)
    insn("sar edx, " + std::to_string(r.shift));
  insn("mov eax, " + n);
  insn("sar eax, 31");
  insn("sub edx, eax");
  if (remainder) {
    insn("imul edx, edx, " + std::to_string(d));
    insn("mov eax, " + n);
    insn("sub eax, edx");
  } else {
    insn("mov eax, edx");
  }
}

// The dividend in eax, extended by its type into edx; the divisor in
// another register or a dword of memory. The quotient stays in eax, a
// remainder is brought there from edx. A constant divisor goes through
// its reciprocal, the dividend in another register.
void divInt(IqOperand* dst, IqOperand* src, int64_t) {
  if (src->kind == IR_VREGTYPE_IMM) {
    divByConstant(dst, src->value, iqContext.current->op == X86_OP_MOD_INT32);
    return;
  }
  if (isSigned(dst)) {
    x86SignedDivide(x86OperandText(src), iqContext.current->op == X86_OP_MOD_INT32);
  } else {
    insn("xor edx, edx");
    insn("div " + x86OperandText(src));
  }
}

void modInt(IqOperand* dst, IqOperand* src, int64_t variant) {
  divInt(dst, src, variant);
  if (src->kind != IR_VREGTYPE_IMM)
    insn("mov eax, edx");
}

// A shift count: a constant, else the count the flush put in ecx.
std::string shiftCount(const IqOperand* count) {
  return count->kind == IR_VREGTYPE_IMM ? std::to_string(count->value) : "cl";
}

void shlInt(IqOperand* dst, IqOperand* src, int64_t) { insn("shl " + x86OperandText(dst) + ", " + shiftCount(src)); }

void shrInt(IqOperand* dst, IqOperand* src, int64_t) {
  insn((isSigned(dst) ? "sar " : "shr ") + x86OperandText(dst) + ", " + shiftCount(src));
}

// EQV is the complement of XOR, IMP (NOT d) OR s; a boolean, held as 1 or
// 0, is complemented by an exclusive or with 1.
void complement(const IqOperand* dst) {
  insn((isBool(dst) ? "xor " : "not ") + x86OperandText(dst) + (isBool(dst) ? ", 1" : ""));
}

void eqvInt(IqOperand* dst, IqOperand* src, int64_t) {
  insn("xor " + x86OperandText(dst) + ", " + x86OperandText(src));
  complement(dst);
}

void impInt(IqOperand* dst, IqOperand* src, int64_t) {
  complement(dst);
  insn("or " + x86OperandText(dst) + ", " + x86OperandText(src));
}

// ---- 64-bit integers: register pairs and dword halves ------------------------------

std::string lo(const IqOperand* v) { return x86HalfText(v, false); }
std::string hi(const IqOperand* v) { return x86HalfText(v, true); }

void movPair(IqOperand* dst, IqOperand* src, int64_t variant) {
  if (variant == IQ_VARIANT_MEMORY) {
    homeLoad64(kRegNames[dst->reg], kRegNames[dst->highVreg->reg], src);
    return;
  }
  if (inReg(dst) && inReg(src) && dst->highVreg != nullptr && src->highVreg != nullptr &&
      dst->reg == src->highVreg->reg && dst->highVreg->reg == src->reg) {
    insn("xchg " + lo(dst) + ", " + hi(dst));
    return;
  }
  insn("mov " + lo(dst) + ", " + lo(src));
  insn("mov " + hi(dst) + ", " + hi(src));
}

// The pair's high dword from its low one, by the narrow source's sign.
void extendPair(IqOperand* dst, IqOperand* src, int64_t) {
  if (isSigned(src)) {
    insn("mov " + hi(dst) + ", " + lo(dst));
    insn("sar " + hi(dst) + ", 31");
  } else {
    insn("xor " + hi(dst) + ", " + hi(dst));
  }
}

template <const char* low, const char* high>
void pairOp(IqOperand* dst, IqOperand* src, int64_t) {
  insn(std::string(low) + " " + lo(dst) + ", " + lo(src));
  insn(std::string(high) + " " + hi(dst) + ", " + hi(src));
}

// The four dwords go onto the machine stack and the product is formed
// there with eax and edx, saved around it where they hold other values;
// the low 64 bits of the product are popped into the destination.
void mulPair(IqOperand* dst, IqOperand* src, int64_t) {
  constexpr int64_t eax = 5, edx = 0;
  bool eaxFree = x86ClaimReg(0, eax);
  bool edxFree = x86ClaimReg(0, edx);
  bool usesEax = x86OperandUsesReg(dst, eax);
  bool usesEdx = x86OperandUsesReg(dst, edx);
  // A register destination with eax or edx receives the result anyway; a
  // memory one addressed through them keeps its address.
  bool saveEdx = usesEdx ? !inReg(dst) : !edxFree;
  bool saveEax = usesEax ? !inReg(dst) : !eaxFree;
  insn("push " + hi(src));
  insn("push " + lo(src));
  insn("push " + hi(dst));
  insn("push " + lo(dst));
  int64_t n = (saveEdx ? 4 : 0) + (saveEax ? 4 : 0);
  if (saveEdx)
    insn("push edx");
  if (saveEax)
    insn("push eax");
  auto at = [n](int64_t k) { return "[esp+" + std::to_string(n + k) + "]"; };
  insn("mov eax, " + at(0));
  insn("mul dword ptr " + at(8));
  insn("xchg eax, " + at(0));
  insn("imul eax, " + at(12));
  insn("add eax, edx");
  insn("mov edx, " + at(4));
  insn("imul edx, " + at(8));
  insn("add edx, eax");
  insn("mov " + at(4) + ", edx");
  if (saveEax)
    insn("pop eax");
  if (saveEdx)
    insn("pop edx");
  insn("pop " + lo(dst));
  insn("pop " + hi(dst));
  insn("add esp, 8");
}

void shiftPairBy(IqOperand* dst, IqOperand* count, bool left);

void shlPair(IqOperand* dst, IqOperand* src, int64_t) {
  if (src->kind != IR_VREGTYPE_IMM) {
    shiftPairBy(dst, src, true);
    return;
  }
  int64_t n = src->value;
  if (n < 32) {
    insn("shld " + hi(dst) + ", " + lo(dst) + ", " + std::to_string(n));
    insn("shl " + lo(dst) + ", " + std::to_string(n));
    return;
  }
  insn("mov " + hi(dst) + ", " + lo(dst));
  if (n > 32)
    insn("shl " + hi(dst) + ", " + std::to_string(n - 32));
  insn("xor " + lo(dst) + ", " + lo(dst));
}

void shrPair(IqOperand* dst, IqOperand* src, int64_t) {
  if (src->kind != IR_VREGTYPE_IMM) {
    shiftPairBy(dst, src, false);
    return;
  }
  int64_t n = src->value;
  std::string shift = isSigned(dst) ? "sar " : "shr ";
  if (n < 32) {
    insn("shrd " + lo(dst) + ", " + hi(dst) + ", " + std::to_string(n));
    insn(shift + hi(dst) + ", " + std::to_string(n));
    return;
  }
  insn("mov " + lo(dst) + ", " + hi(dst));
  if (n > 32)
    insn(shift + lo(dst) + ", " + std::to_string(n - 32));
  insn(isSigned(dst) ? "sar " + hi(dst) + ", 31" : "xor " + hi(dst) + ", " + hi(dst));
}

void eqvPair(IqOperand* dst, IqOperand* src, int64_t) {
  insn("xor " + lo(dst) + ", " + lo(src));
  insn("xor " + hi(dst) + ", " + hi(src));
  insn("not " + lo(dst));
  insn("not " + hi(dst));
}

void impPair(IqOperand* dst, IqOperand* src, int64_t) {
  insn("not " + lo(dst));
  insn("not " + hi(dst));
  insn("or " + lo(dst) + ", " + lo(src));
  insn("or " + hi(dst) + ", " + hi(src));
}

// A shift of a 64-bit value by a count that is not a constant: a copy of
// the value on the machine stack, shifted in edx:eax by cl with the fix-up
// for counts from 32 on (x86 shifts count modulo 32); eax, ecx and edx are
// saved where they hold other values, then the copy is popped back.
void shiftPairBy(IqOperand* dst, IqOperand* count, bool left) {
  constexpr int64_t eax = 5, edx = 0, ecx = 3;
  std::string done = x86NewLabel();
  insn("push " + hi(dst));
  insn("push " + lo(dst));
  bool eaxFree = x86ClaimReg(0, eax);
  bool edxFree = x86ClaimReg(0, edx);
  bool ecxFree = x86ClaimReg(0, ecx);
  bool dstReg = inReg(dst);
  int64_t k = 0;
  bool ecxSaved = false;
  if (!(inReg(count) && count->reg == ecx)) {
    std::string text = inReg(count) ? kRegNames[count->reg] : x86OperandText(count);
    if (ecxFree || (x86OperandUsesReg(dst, ecx) && dstReg)) {
      insn("mov ecx, " + text);
    } else {
      insn("push " + text);
      insn("xchg ecx, [esp]");
      k = 4;
      ecxSaved = true;
    }
  }
  // A register of the destination gets the result anyway; a memory
  // destination addressed through it needs it back.
  bool eaxMov = x86OperandUsesReg(dst, eax) ? dstReg : eaxFree;
  bool edxMov = x86OperandUsesReg(dst, edx) ? dstReg : edxFree;
  insn(std::string(eaxMov ? "mov eax, " : "xchg eax, ") + "[esp+" + std::to_string(k) + "]");
  insn(std::string(edxMov ? "mov edx, " : "xchg edx, ") + "[esp+" + std::to_string(k + 4) + "]");
  bool sign = isSigned(dst);
  if (left) {
    insn("shld edx, eax, cl");
    insn("shl eax, cl");
  } else {
    insn("shrd eax, edx, cl");
    insn(sign ? "sar edx, cl" : "shr edx, cl");
  }
  insn("test cl, 32");
  insn("jz " + done);
  if (left) {
    insn("mov edx, eax");
    insn("xor eax, eax");
  } else {
    insn("mov eax, edx");
    insn(sign ? "sar edx, 31" : "xor edx, edx");
  }
  x86WriteLabel(done);
  if (ecxSaved)
    insn("pop ecx");
  insn(edxMov ? "mov [esp+4], edx" : "xchg edx, [esp+4]");
  insn(eaxMov ? "mov [esp+0], eax" : "xchg eax, [esp+0]");
  insn("pop " + lo(dst));
  insn("pop " + hi(dst));
}

void absPair(IqOperand* v) {
  Scratch s = takeScratch(v);
  insn("mov " + s.name + ", " + hi(v));
  insn("sar " + s.name + ", 31");
  insn("xor " + lo(v) + ", " + s.name);
  insn("xor " + hi(v) + ", " + s.name);
  insn("sub " + lo(v) + ", " + s.name);
  insn("sbb " + hi(v) + ", " + s.name);
  dropScratch(s);
}

// The high dword decides the sign; a zero high dword leaves 1 or 0 by the
// low one, kept in the scratch register.
void sgnPair(IqOperand* v) {
  std::string done = x86NewLabel();
  Scratch s = takeScratch(v);
  insn("mov " + s.name + ", " + lo(v));
  insn("cmp " + hi(v) + ", 0");
  insn("mov " + lo(v) + ", -1");
  insn("mov " + hi(v) + ", -1");
  insn("jl " + done);
  insn("mov " + lo(v) + ", 1");
  insn("mov " + hi(v) + ", 0");
  insn("jg " + done);
  insn("cmp " + s.name + ", 0");
  insn("jne " + done);
  insn("mov " + lo(v) + ", 0");
  x86WriteLabel(done);
  dropScratch(s);
}

void negPair(IqOperand* v) {
  insn("neg " + lo(v));
  insn("adc " + hi(v) + ", 0");
  insn("neg " + hi(v));
}

void notPair(IqOperand* v) {
  insn("not " + lo(v));
  insn("not " + hi(v));
}

void pushPair(IqOperand* v, int64_t) {
  insn("push " + hi(v));
  insn("push " + lo(v));
}

// Branch-free: the sign spread through a scratch register, then
// (d xor sign) - sign. The flush hands over the value extended to a dword.
void absInt(IqOperand* v) {
  Scratch s = takeScratch(v);
  std::string d = x86OperandText(v);
  insn("mov " + s.name + ", " + d);
  insn("sar " + s.name + ", 31");
  insn("xor " + d + ", " + s.name);
  insn("sub " + d + ", " + s.name);
  dropScratch(s);
}

// 1, 0 or -1 by the signed value: the moves keep the compare's flags.
void sgnInt(IqOperand* v) {
  std::string done = x86NewLabel();
  std::string d = x86OperandText(v);
  insn("cmp " + d + ", 0");
  insn("je " + done);
  insn("mov " + d + ", 1");
  insn("jg " + done);
  insn("mov " + d + ", -1");
  x86WriteLabel(done);
}

void negInt(IqOperand* v) { insn("neg " + x86OperandText(v)); }
void notInt(IqOperand* v) { insn("not " + x86OperandText(v)); }

// ---- x87 arithmetic ------------------------------------------------------------------

// The destination is the stack top; the source another stack register (the
// top itself for a value used twice) or memory.
void floatOp(const char* mnemonic, const char* reversed, IqOperand* src, int64_t variant) {
  std::string second = inReg(src) ? "st(0), " + st(src->reg) : floatMem(src);
  insn(std::string(variant == IQ_VARIANT_REVERSED ? reversed : mnemonic) + " " + second);
}

void addFloat(IqOperand*, IqOperand* src, int64_t variant) { floatOp("fadd", "fadd", src, variant); }
void subFloat(IqOperand*, IqOperand* src, int64_t variant) { floatOp("fsub", "fsubr", src, variant); }
void mulFloat(IqOperand*, IqOperand* src, int64_t variant) { floatOp("fmul", "fmul", src, variant); }
void divFloat(IqOperand*, IqOperand* src, int64_t variant) { floatOp("fdiv", "fdivr", src, variant); }
// The stack top rounded to the precision of v's type, as a store and a
// reload leave it: the x87 computes with more digits, and the functions
// read and give values of their types.
void roundTop(const IqOperand* v) {
  std::string word = floatWord(v);
  insn("sub esp, 8");
  insn("fstp " + word + "[esp]");
  insn("fld " + word + "[esp]");
  insn("add esp, 8");
}

// The functions the x87 computes replace st(0) by their value.
void x87Function(IqOperand* v) {
  roundTop(v);
  x86WriteX87Function(iqContext.current->op);
  roundTop(v);
}

void sqrtFloat(IqOperand* v) {
  roundTop(v);
  insn("fsqrt");
  roundTop(v);
}

// The destination on top, the source's value pushed over it.
void atan2Float(IqOperand* dst, IqOperand* src, int64_t) {
  roundTop(dst);
  insn("fld " + floatText(src));
  if (inReg(src))
    roundTop(src);
  insn("fpatan");
  roundTop(dst);
}

// Rounded to single precision through the machine stack, from the double
// the value is.
void convToSingle(IqOperand*) {
  insn("sub esp, 8");
  insn("fstp qword ptr [esp]");
  insn("fld qword ptr [esp]");
  insn("fstp dword ptr [esp]");
  insn("fld dword ptr [esp]");
  insn("add esp, 8");
}

void negFloat(IqOperand*) { insn("fchs"); }
void absFloat(IqOperand*) { insn("fabs"); }

// FLOOR, FIX and FRAC of the stack top read in its type's precision, as
// the memory forms read it; the control word goes through a free register,
// or eax saved around it.
void roundFloat(IqOperand* v) {
  roundTop(v);
  int64_t op = iqContext.current->op;
  int64_t r = x86X87RoundingNeedsReg(op) ? x86FindFreeReg(0) : 5;
  bool saved = r == -1;
  if (saved) {
    r = 5;
    insn("push eax");
  }
  x86WriteX87Rounding(op, kRegNames[r]);
  if (saved)
    insn("pop eax");
}

// 1.0 above zero, -1.0 below and for a NaN (an unordered compare sets CF),
// +0.0 for either zero, as the runtime's SGN. The loads leave the flags alone.
void sgnFloat(IqOperand*) {
  std::string done = x86NewLabel();
  if (cfgGetOption(CFG_OPT_CPU) >= 3) {
    insn("fldz");
    insn("fxch st(1)");
    insn("fcomip st, st(1)");
    insn("fstp st(0)");
    insn("fld1");
    insn("ja " + done);
    insn("fchs");
    insn("jb " + done);
  } else {
    ftstToFlags();
    insn("fstp st(0)");
    insn("fld1");
    insn("ja " + done);
    insn("fchs");
    insn("jb " + done);
  }
  insn("fstp st(0)");
  insn("fldz");
  x86WriteLabel(done);
}
void swapFloatTop(IqOperand* v) { insn("fxch " + st(v->reg)); }

void dropFloat(IqOperand* v, int64_t) { insn("fstp " + st(v != nullptr ? v->reg : 0)); }

// ---- compares ---------------------------------------------------------------------------

// The truth as the result's type has it: -1 or 0, a boolean 1 or 0.
void writeTruth(const IqOperand* result, const std::string& cc) {
  std::string d = kRegNames[result->reg];
  if (cfgGetOption(CFG_OPT_CPU) < 1 || x86CondTestsParity(cc)) {
    // The 386 form: no set-byte instruction; also the form of two flags.
    std::string done = x86NewLabel();
    insn("mov " + d + (isBool(result) ? ", 1" : ", -1"));
    x86JumpOn(cc, done, x86CondTestsParity(cc) ? x86NewLabel() : "");
    insn("xor " + d + ", " + d);
    x86WriteLabel(done);
    return;
  }
  std::string b = kByteNames[result->reg];
  insn("set" + cc + " " + b);
  insn("movzx " + d + ", " + b);
  if (!isBool(result))
    insn("neg " + d);
}

int32_t relOp(X86Op op) {
  switch (op) {
    case X86_OP_GT_INT32: return AST_OP_GT;
    case X86_OP_LT_INT32: return AST_OP_LT;
    case X86_OP_NE_INT32: return AST_OP_NE;
    case X86_OP_GE_INT32: return AST_OP_GE;
    case X86_OP_LE_INT32: return AST_OP_LE;
    default: return AST_OP_EQ;
  }
}

// Without a right operand the value is tested against zero. Without result
// and label only the flags are set, for a branch node that follows.
void compareInt(IqOperand* result, Symbol* label, IqOperand* left, IqOperand* right) {
  if (right == nullptr) {
    if (inReg(left))
      insn("test " + x86OperandText(left) + ", " + x86OperandText(left));
    else
      insn("cmp " + x86OperandText(left) + ", 0");
  } else {
    insn("cmp " + x86OperandText(left) + ", " + x86OperandText(right));
  }
  if (result == nullptr && label == nullptr)
    return;
  bool sign = right == nullptr || (isSigned(left) && (isSigned(right) || right->kind == IR_VREGTYPE_IMM));
  std::string cc = irCondSuffix(relOp(X86Op(iqContext.current->op)), sign);
  if (label != nullptr) {
    if (iqContext.current->a5 == 0)
      insn("j" + cc + " " + nameOf(label));
    return;
  }
  writeTruth(result, cc);
}

// High dwords first: the high condition decides unless they are equal,
// then the low dwords, compared unsigned; the truth into the result. The
// jump form comes as two nodes, as the stores of the registers go between
// them: the first, without label, compares the high dwords; the second
// jumps to the label.
void compareInt64(IqOperand* result, Symbol* label, IqOperand* left, IqOperand* right) {
  struct Form {
    X86Op op;
    const char* high[2];  // unsigned, signed
    const char* highFalse[2];
    const char* low;
  };
  static const Form forms[] = {
      {X86_OP_GT_INT64, {"a", "g"}, {"b", "l"}, "a"},  {X86_OP_LT_INT64, {"b", "l"}, {"a", "g"}, "b"},
      {X86_OP_EQ_INT64, {"ne", "ne"}, {"", ""}, "e"},  {X86_OP_NE_INT64, {"ne", "ne"}, {"", ""}, "ne"},
      {X86_OP_GE_INT64, {"a", "g"}, {"b", "l"}, "ae"}, {X86_OP_LE_INT64, {"b", "l"}, {"a", "g"}, "be"},
  };
  const Form* form = &forms[2];
  for (const Form& f : forms)
    if (f.op == iqContext.current->op)
      form = &f;
  int sign = isSigned(left) ? 1 : 0;
  if (result == nullptr) {
    if (label == nullptr) {
      insn("cmp " + hi(left) + ", " + hi(right));
      return;
    }
    std::string target = nameOf(label);
    std::string no = x86NewLabel();
    insn(std::string("j") + form->high[sign] + " " + (form->op == X86_OP_EQ_INT64 ? no : target));
    if (*form->highFalse[sign] != 0)
      insn(std::string("j") + form->highFalse[sign] + " " + no);
    insn("cmp " + lo(left) + ", " + lo(right));
    if (iqContext.current->a5 == 0)
      insn(std::string("j") + form->low + " " + target);
    x86WriteLabel(no);
    return;
  }
  std::string d = kRegNames[result->reg];
  std::string yes = x86NewLabel();
  std::string no = x86NewLabel();
  insn("cmp " + hi(left) + ", " + hi(right));
  insn("mov " + d + (isBool(result) ? ", 1" : ", -1"));
  insn(std::string("j") + form->high[sign] + " " + (form->op == X86_OP_EQ_INT64 ? no : yes));
  if (*form->highFalse[sign] != 0)
    insn(std::string("j") + form->highFalse[sign] + " " + no);
  insn("cmp " + lo(left) + ", " + lo(right));
  insn(std::string("j") + form->low + " " + yes);
  x86WriteLabel(no);
  insn("xor " + d + ", " + d);
  x86WriteLabel(yes);
}

// ---- stack, control flow, literals ----------------------------------------------------

// The x87 compare of the register stack: st(0) against the right operand
// (a stack register or memory), popping as many values as the node's a6
// says; only the flags are set, for the branch or truth node that follows.
void compareFloat(IqOperand*, Symbol*, IqOperand*, IqOperand* right) {
  static constexpr int32_t kOps[] = {AST_OP_GT, AST_OP_LT, AST_OP_EQ, AST_OP_NE, AST_OP_GE, AST_OP_LE};
  const IqNode* node = iqContext.current;
  x86X87CompareFlags(kOps[(node->op - X86_OP_GT_INT32) / 3], floatText(right), node->a6);
}

void pushInt(IqOperand* v, int64_t) { insn("push " + x86OperandText(v)); }
void popPair(IqOperand* v, int64_t) {
  insn("pop " + x86HalfText(v, false));
  insn("pop " + x86HalfText(v, true));
}

// A float argument: from the stack top (popped when the word says so), or
// its bits from memory or a constant, high dword first.
void pushFloat(IqOperand* v, int64_t pop) {
  int64_t size = symTypeInfo(v->dtype).size;
  if (inReg(v)) {
    insn("sub esp, " + std::to_string(size));
    insn((pop != 0 ? "fstp " : "fst ") + std::string(floatWord(v)) + "[esp]");
    return;
  }
  if (v->kind == IR_VREGTYPE_IMM) {
    double value = std::bit_cast<double>(v->value);
    if (size == 4) {
      insn("push " + std::to_string(std::bit_cast<int32_t>(static_cast<float>(value))));
      return;
    }
    auto bits = std::bit_cast<uint64_t>(value);
    insn("push " + std::to_string(static_cast<int32_t>(bits >> 32)));
    insn("push " + std::to_string(static_cast<int32_t>(bits)));
    return;
  }
  std::string at = x86AddressText(v);
  if (size == 8)
    insn("push dword ptr " + at.substr(0, at.size() - 1) + "+4]");
  insn("push dword ptr " + at);
}
void popInt(IqOperand* v, int64_t) { insn("pop " + x86OperandText(v)); }

// A float from the machine stack: onto the x87 stack, or into memory by
// dwords, the low one first.
void popFloat(IqOperand* v, int64_t) {
  int64_t size = symTypeInfo(v->dtype).size;
  if (inReg(v) && x87Mode()) {
    insn("fld " + std::string(floatWord(v)) + "[esp]");
    insn("add esp, " + std::to_string(size));
    return;
  }
  insn("pop dword ptr " + x86AddressText(v));
  if (size == 8) {
    IqOperand upper = *v;
    upper.ofs += 4;
    insn("pop dword ptr " + x86AddressText(&upper));
  }
}

void stackAdjust(IqOperand* bytes, int64_t) {
  if (bytes->value > 0)
    insn("sub esp, " + std::to_string(bytes->value));
}

void call(IqOperand*, Symbol* proc, int64_t bytes) {
  insn("call " + nameOf(proc));
  x86NoteCalleePops(proc != nullptr && proc->symClass == SYM_PROC ? symCalcProcCalleePopLen(proc) : 0);
  if (bytes > 0)
    insn("add esp, " + std::to_string(bytes));
}

// The procedure is the pointer's prototype.
void callPtr(IqOperand* v, Symbol* proto, int64_t bytes) {
  insn("call " + x86OperandText(v));
  x86NoteCalleePops(proto != nullptr && proto->symClass == SYM_PROC ? symCalcProcCalleePopLen(proto) : 0);
  if (bytes > 0)
    insn("add esp, " + std::to_string(bytes));
}

// Without a target the branch node sets its operand to the condition's truth.
void branch(IqOperand* result, Symbol* label, int64_t cond) {
  std::string cc(x86CondSuffix(cond));
  if (label == nullptr) {
    writeTruth(result, cc);
    return;
  }
  x86JumpOn(cc, nameOf(label), x86CondTestsParity(cc) ? x86NewLabel() : "");
}

void jump(IqOperand*, Symbol* label, int64_t) { insn("jmp " + nameOf(label)); }
void jumpPtr(IqOperand* v, Symbol*, int64_t) { insn("jmp " + x86OperandText(v)); }
void ret(IqOperand* bytes) { insn("ret " + std::to_string(bytes->value)); }
void label(Symbol* sym) { x86WriteLabel(nameOf(sym)); }
void publicSym(Symbol* sym) { x86WriteGlobl(nameOf(sym)); }
void literal(const char* text) { x86WriteText(std::string(text) + "\n"); }

void jumpTable(Symbol* table, const int64_t* values, Symbol* const* labels, int64_t count, Symbol* defLabel, int64_t,
               int64_t span) {
  x86WriteLabel(nameOf(table));
  int64_t i = 0;
  for (int64_t j = 0; j <= span; j++) {
    Symbol* target = defLabel;
    if (i < count && values[i] == j)
      target = labels[i++];
    insn(std::string(x86DataDirective(DT_UINTEGER)) + " " + nameOf(target));
  }
}

void stackClear(IqOperand*, IqOperand*, int64_t bytes, int64_t base) { x86ClearFrame(bytes, base); }

void lineBegin(IqWord proc, IqWord line, int64_t, int64_t file) {
  x86StabsLineBegin(reinterpret_cast<Symbol*>(proc), line, reinterpret_cast<const char*>(file));
}
void lineEnd(IqWord proc, IqWord, int64_t, int64_t) { x86StabsLineEnd(reinterpret_cast<Symbol*>(proc)); }
void scopeBegin(IqWord scope, IqWord, int64_t, int64_t) {
  x86StabsScopeLabel(reinterpret_cast<Symbol*>(scope)->scp.beginLabel);
}
void scopeEnd(IqWord scope, IqWord, int64_t, int64_t) {
  x86StabsScopeLabel(reinterpret_cast<Symbol*>(scope)->scp.endLabel);
}

consteval X86OpTable makeTable() {
  X86OpTable t{};
  t[X86_OP_NOP].unary = [](IqOperand*) {};
  for (X86Op op : {X86_OP_LOAD_INT32_FROM_INT32, X86_OP_LOAD_INT32_FROM_INT64, X86_OP_LOAD_INT32_FROM_BOOL,
                   X86_OP_LOAD_BOOL_FROM_INT32, X86_OP_LOAD_BOOL_FROM_BOOL})
    t[op].binary = loadInt;
  // A float copy on the x87 stack is the value already there.
  t[X86_OP_MOV_FLOAT].binary = [](IqOperand*, IqOperand*, int64_t) {};
  t[X86_OP_DEREF].binary = deref;
  t[X86_OP_LOAD_FLOAT_FROM_INT32].binary = loadFloatFromInt;
  t[X86_OP_LOAD_FLOAT_FROM_BOOL].binary = loadFloatFromInt;
  t[X86_OP_LOAD_FLOAT_FROM_FLOAT].binary = loadFloat;
  t[X86_OP_LOAD_INT32_FROM_FLOAT].binary = loadIntFromFloat;
  t[X86_OP_LOAD_FLOAT_FROM_INT64].binary = loadFloatFromPair;
  t[X86_OP_LOAD_INT64_FROM_FLOAT].binary = loadPairFromFloat;
  for (X86Op op : {X86_OP_STORE_INT32_FROM_INT32, X86_OP_STORE_INT32_FROM_INT64, X86_OP_STORE_INT32_FROM_BOOL,
                   X86_OP_STORE_BOOL_FROM_INT32, X86_OP_STORE_BOOL_FROM_BOOL})
    t[op].binary = storeInt;
  t[X86_OP_STORE_FLOAT_FROM_FLOAT].binary = storeFloat;
  t[X86_OP_STORE_FLOAT_FROM_INT32].binary = storeFloatFromInt;
  t[X86_OP_STORE_FLOAT_FROM_BOOL].binary = storeFloatFromInt;
  t[X86_OP_STORE_FLOAT_FROM_INT64].binary = storeFloatFromPair;
  t[X86_OP_STORE_INT32_FROM_FLOAT].binary = storeIntFromFloat;
  t[X86_OP_STORE_INT64_FROM_FLOAT].binary = storePairFromFloat;
  t[X86_OP_STORE_INT64_FROM_INT32].binary = storePairFromInt;
  t[X86_OP_LOAD_INT64_FROM_BOOL].binary = loadPairFromBool;
  t[X86_OP_STORE_INT64_FROM_BOOL].binary = storePairFromBool;
  t[X86_OP_LOAD_BOOL_FROM_INT64].binary = loadBoolFromPair;
  t[X86_OP_STORE_BOOL_FROM_INT64].binary = storeBoolFromPair;
  t[X86_OP_LOAD_BOOL_FROM_FLOAT].binary = loadBoolFromFloat;
  t[X86_OP_STORE_BOOL_FROM_FLOAT].binary = storeBoolFromFloat;
  t[X86_OP_MOV_INT32].binary = movInt;
  t[X86_OP_ADD_INT32].binary = intOp<kAdd>;
  t[X86_OP_ADD_FLOAT].binary = addFloat;
  t[X86_OP_SUB_INT32].binary = intOp<kSub>;
  t[X86_OP_SUB_FLOAT].binary = subFloat;
  t[X86_OP_MUL_INT32].binary = mulInt;
  t[X86_OP_MUL_FLOAT].binary = mulFloat;
  t[X86_OP_DIV_INT32].binary = divInt;
  t[X86_OP_DIV_FLOAT].binary = divFloat;
  t[X86_OP_MOD_INT32].binary = modInt;
  t[X86_OP_SHL_INT32].binary = shlInt;
  t[X86_OP_SHR_INT32].binary = shrInt;
  t[X86_OP_AND_INT32].binary = intOp<kAnd>;
  t[X86_OP_OR_INT32].binary = intOp<kOr>;
  t[X86_OP_XOR_INT32].binary = intOp<kXor>;
  t[X86_OP_EQV_INT32].binary = eqvInt;
  t[X86_OP_IMP_INT32].binary = impInt;
  t[X86_OP_EQV_INT64].binary = eqvPair;
  t[X86_OP_IMP_INT64].binary = impPair;
  t[X86_OP_ADDROF].binary = addrOf;
  t[X86_OP_LOAD_INT64_FROM_INT32].binary = extendPair;
  t[X86_OP_LOAD_INT64_FROM_INT64].binary = movPair;
  t[X86_OP_STORE_INT64_FROM_INT64].binary = movPair;
  t[X86_OP_MOV_INT64].binary = movPair;
  t[X86_OP_ADD_INT64].binary = pairOp<kAdd, kAdc>;
  t[X86_OP_SUB_INT64].binary = pairOp<kSub, kSbb>;
  t[X86_OP_MUL_INT64].binary = mulPair;
  t[X86_OP_AND_INT64].binary = pairOp<kAnd, kAnd>;
  t[X86_OP_OR_INT64].binary = pairOp<kOr, kOr>;
  t[X86_OP_XOR_INT64].binary = pairOp<kXor, kXor>;
  t[X86_OP_SHL_INT64].binary = shlPair;
  t[X86_OP_SHR_INT64].binary = shrPair;
  t[X86_OP_NEG_INT64].unary = negPair;
  t[X86_OP_ABS_INT32].unary = absInt;
  t[X86_OP_SGN_INT32].unary = sgnInt;
  t[X86_OP_ABS_INT64].unary = absPair;
  t[X86_OP_SGN_INT64].unary = sgnPair;
  t[X86_OP_NOT_INT64].unary = notPair;
  t[X86_OP_PUSH_INT64].stack = pushPair;
  for (X86Op op : {X86_OP_GT_INT32, X86_OP_LT_INT32, X86_OP_EQ_INT32, X86_OP_NE_INT32, X86_OP_GE_INT32,
                   X86_OP_LE_INT32})
    t[op].compare = compareInt;
  for (X86Op op : {X86_OP_GT_INT64, X86_OP_LT_INT64, X86_OP_EQ_INT64, X86_OP_NE_INT64, X86_OP_GE_INT64,
                   X86_OP_LE_INT64})
    t[op].compare = compareInt64;
  for (X86Op op : {X86_OP_GT_FLOAT, X86_OP_LT_FLOAT, X86_OP_EQ_FLOAT, X86_OP_NE_FLOAT, X86_OP_GE_FLOAT,
                   X86_OP_LE_FLOAT})
    t[op].compare = compareFloat;
  t[X86_OP_NEG_INT32].unary = negInt;
  t[X86_OP_NEG_FLOAT].unary = negFloat;
  t[X86_OP_NOT_INT32].unary = notInt;
  t[X86_OP_ABS_FLOAT].unary = absFloat;
  t[X86_OP_SGN_FLOAT].unary = sgnFloat;
  for (X86Op op : {X86_OP_FLOOR, X86_OP_FIX, X86_OP_FRAC})
    t[op].unary = roundFloat;
  for (X86Op op : {X86_OP_SIN, X86_OP_ASIN, X86_OP_COS, X86_OP_ACOS, X86_OP_TAN, X86_OP_ATAN, X86_OP_LOG,
                   X86_OP_EXP})
    t[op].unary = x87Function;
  t[X86_OP_SQRT].unary = sqrtFloat;
  t[X86_OP_ATAN2].binary = atan2Float;
  t[X86_OP_CONVFD2FS].unary = convToSingle;
  t[X86_OP_FXCH].unary = swapFloatTop;
  t[X86_OP_STACKADJ].stack = stackAdjust;
  t[X86_OP_PUSH_INT32].stack = pushInt;
  t[X86_OP_PUSH_FLOAT].stack = pushFloat;
  t[X86_OP_POP_INT32].stack = popInt;
  t[X86_OP_POP_FLOAT].stack = popFloat;
  t[X86_OP_POP_INT64].stack = popPair;
  t[X86_OP_FPOP].stack = dropFloat;
  t[X86_OP_CALL].branch = call;
  t[X86_OP_CALLPTR].branch = callPtr;
  t[X86_OP_BRANCH].branch = branch;
  t[X86_OP_JUMP].branch = jump;
  t[X86_OP_JUMPPTR].branch = jumpPtr;
  t[X86_OP_RET].unary = ret;
  t[X86_OP_LABEL].symbol = label;
  t[X86_OP_PUBLIC].symbol = publicSym;
  t[X86_OP_LIT].literal = literal;
  t[X86_OP_JMPTB].jumpTable = jumpTable;
  t[X86_OP_STKCLEAR].memory = stackClear;
  t[X86_OP_MEMMOVE].memory = memMove;
  t[X86_OP_MEMCLEAR].memory = memClear;
  t[X86_OP_PUSHUDT].stack = pushRecord;
  t[X86_OP_DBG_LINEINI].debug = lineBegin;
  t[X86_OP_DBG_LINEEND].debug = lineEnd;
  t[X86_OP_DBG_SCOPEINI].debug = scopeBegin;
  t[X86_OP_DBG_SCOPEEND].debug = scopeEnd;
  // The memory forms.
  for (int64_t op = X86_OP_ADD_INT32; op <= X86_OP_POW; op++)
    t[static_cast<size_t>(op)].form = x86FormBop;
  for (X86Op op : {X86_OP_DIV_INT64, X86_OP_MOD_FLOAT, X86_OP_MOD_INT64})
    t[op].form = nullptr;
  for (int64_t op = X86_OP_GT_INT32; op <= X86_OP_LE_INT64; op++)
    t[static_cast<size_t>(op)].form = x86FormBop;
  for (int64_t op = X86_OP_NEG_INT32; op <= X86_OP_FLOOR; op++)
    t[static_cast<size_t>(op)].form = x86FormUop;
  for (X86Op op : {X86_OP_HADD, X86_OP_SWZREP, X86_OP_RSQRT, X86_OP_RCP})
    t[op].form = nullptr;
  for (int64_t op = X86_OP_MOV_INT32; op <= X86_OP_MOV_INT64; op++)
    t[static_cast<size_t>(op)].form = x86FormUop;
  for (int64_t op = X86_OP_STORE_INT32_FROM_INT32; op <= X86_OP_STORE_BOOL_FROM_BOOL; op++)
    t[static_cast<size_t>(op)].form = x86FormMove;
  t[X86_OP_LOAD_FLOAT_FROM_FLOAT].form = x86FormLoad;
  t[X86_OP_LOAD_INT64_FROM_INT64].form = x86FormLoad;
  for (int64_t op = X86_OP_POP_INT32; op <= X86_OP_POP_INT64; op++)
    t[static_cast<size_t>(op)].form = x86FormPopStore;
  t[X86_OP_ADDROF].form = x86FormAddrStore;
  t[X86_OP_PUSH_FLOAT].form = x86FormPushFloat;
  t[X86_OP_CALL].form = x86FormCallResult;
  t[X86_OP_BRANCH].form = x86FormTest;
  return t;
}

}  // namespace

// The memory forms share these with the handlers: made from a copy of the
// vreg taken when they run, they write the same lines.
std::string x86HomeText(const IqOperand* v, const std::string& addrReg, int64_t extra) {
  return homeText(v, addrReg, extra);
}
void x86HomeLoadAddress(const std::string& reg, const IqOperand* v) { homeLoadAddress(reg, v); }
void x86HomeLoad32(const std::string& reg, const IqOperand* v) { homeLoad32(reg, v); }
void x86HomeLoad64(const std::string& lo, const std::string& hi, const IqOperand* v) { homeLoad64(lo, hi, v); }

const X86OpTable x86OpTable = makeTable();

// The signed dividend in eax by the divisor: the quotient in eax, the
// remainder in edx. The smallest value divided by -1 traps, so a divisor of
// -1 negates instead (the smallest value wraps to itself), remainder 0.
void x86SignedDivide(const std::string& divisor, bool remainder) {
  std::string minusOne = iqFormLabel();
  std::string done = iqFormLabel();
  insn("cmp " + divisor + ", -1");
  insn("je " + minusOne);
  insn("cdq");
  insn("idiv " + divisor);
  insn("jmp " + done);
  x86WriteLabel(minusOne);
  insn(remainder ? "xor edx, edx" : "neg eax");
  x86WriteLabel(done);
}

namespace {

constexpr int64_t kIntRegs = 6;  // edx, edi, esi, ecx, ebx, eax

bool preserved(int64_t reg) { return reg == 1 || reg == 2 || reg == 4; }

IqOperand* nodeOperand(IqWord word) { return reinterpret_cast<IqOperand*>(word); }

// Whether an integer operand of the node being flushed reads register r.
bool nodeUsesReg(const IqNode* node, int64_t reg) {
  IqWord words[3] = {};
  switch (node->cls) {
    case IQ_NODE_BINARY:
    case IQ_NODE_MEMORY: words[0] = node->a1, words[1] = node->a2; break;
    case IQ_NODE_COMPARE: words[0] = node->a1, words[1] = node->a3, words[2] = node->a4; break;
    case IQ_NODE_FORM: words[0] = node->a1, words[1] = node->a2, words[2] = node->a3; break;
    case IQ_NODE_UNARY:
    case IQ_NODE_STACK:
    case IQ_NODE_BRANCH: words[0] = node->a1; break;
    default: break;
  }
  for (IqWord w : words) {
    const IqOperand* v = nodeOperand(w);
    if (v != nullptr && x86OperandUsesReg(v, reg))
      return true;
  }
  return false;
}

}  // namespace

bool x86OperandUsesReg(const IqOperand* v, int64_t reg) {
  auto regOf = [](const IqOperand* o) {
    return o != nullptr && o->kind == IR_VREGTYPE_REG && !isFloat(o) ? o->reg : int64_t{-1};
  };
  if (v == nullptr || reg < 0)
    return false;
  if (v->kind == IR_VREGTYPE_REG && regOf(v) == reg)
    return true;
  if ((v->kind == IR_VREGTYPE_IDX || v->kind == IR_VREGTYPE_PTR) && regOf(v->indexVreg) == reg)
    return true;
  return regOf(v->highVreg) == reg;
}

bool x86ClaimReg(int64_t regClass, int64_t reg) {
  const IqNode* node = iqContext.current;
  if (node == nullptr || regClass < 0 || regClass > 1 || reg < 0 || reg >= 64)
    return false;
  uint64_t bit = uint64_t{1} << reg;
  if (regClass == 0 && preserved(reg) && (iqContext.usedRegs[0] & bit) == 0)
    return false;
  iqContext.usedRegs[regClass] |= bit;
  if ((node->freeRegs[regClass] & bit) == 0)
    return false;
  return regClass != 0 || !nodeUsesReg(node, reg);
}

int64_t x86FindScratchIntReg(const IqOperand* v, bool byteForm) {
  auto regOf = [](const IqOperand* o) { return o != nullptr && o->kind == IR_VREGTYPE_REG ? o->reg : int64_t{-1}; };
  int64_t base = -1;
  if (v != nullptr)
    base = v->kind == IR_VREGTYPE_REG ? v->reg
           : v->kind == IR_VREGTYPE_IDX || v->kind == IR_VREGTYPE_PTR ? regOf(v->indexVreg)
                                                                       : -1;
  int64_t high = v != nullptr ? regOf(v->highVreg) : -1;
  int64_t result = -1;
  for (int64_t r = kIntRegs - 1; r >= 0; r--) {
    if (r == base || r == high || (byteForm && (r == 1 || r == 2)))
      continue;
    result = r;
    if (x86ClaimReg(0, r))
      break;
  }
  return result;
}

int64_t x86FindFreeReg(int64_t regClass) {
  const RegClass* c = iqGetRegClass(regClass);
  int64_t count = regClass == 0 ? kIntRegs : c != nullptr ? c->count : 0;
  for (int64_t r = count - 1; r >= 0; r--)
    if (x86ClaimReg(regClass, r))
      return r;
  return -1;
}

int64_t x86CondIndex(std::string_view suffix) {
  for (size_t i = 0; i < std::size(kConds); i++)
    if (kConds[i] == suffix)
      return static_cast<int64_t>(i);
  return 0;
}

std::string_view x86CondSuffix(int64_t index) {
  return index >= 0 && static_cast<size_t>(index) < std::size(kConds) ? kConds[index] : kConds[0];
}

bool x86CondTestsParity(std::string_view cc) { return cc.find_first_of("&|") != std::string_view::npos; }

void x86JumpOn(std::string_view cc, const std::string& target, const std::string& skip) {
  size_t split = cc.find_first_of("&|");
  if (split == std::string_view::npos) {
    insn("j" + std::string(cc) + " " + target);
    return;
  }
  std::string base(cc.substr(0, split));
  if (cc[split] == '|') {
    insn("jp " + target);
    insn("j" + base + " " + target);
    return;
  }
  insn("jp " + skip);
  insn("j" + base + " " + target);
  x86WriteLabel(skip);
}

std::string x86AddressText(const IqOperand* v) {
  auto indexName = [](const IqOperand* index) -> std::string {
    return index != nullptr && index->reg >= 0 ? kRegNames[index->reg] : "0";
  };
  switch (v->kind) {
    case IR_VREGTYPE_VAR:
      if (v->sym == nullptr)
        return "[" + std::to_string(v->ofs) + "]";
      if (x86IsFrameVar(v->sym))
        return "[ebp" + disp(v->ofs) + "]";
      return "[" + nameOf(v->sym) + disp(v->ofs) + "]";
    case IR_VREGTYPE_IDX: {
      std::string index;
      if (v->indexVreg != nullptr) {
        std::string reg = indexName(v->indexVreg);
        int64_t m = v->mult;
        index = reg;
        if (m == 2 || m == 4 || m == 8)
          index += "*" + std::to_string(m);
        else if (m == 3 || m == 5 || m == 9)
          index += "+" + reg + "*" + std::to_string(m - 1);
      }
      if (v->sym == nullptr)
        return "[" + (index.empty() ? std::to_string(v->ofs) : index + disp(v->ofs)) + "]";
      std::string base = x86IsFrameVar(v->sym) ? "ebp" : nameOf(v->sym);
      return "[" + base + (index.empty() ? "" : "+" + index) + disp(v->ofs) + "]";
    }
    case IR_VREGTYPE_PTR: return "[" + indexName(v->indexVreg) + disp(v->ofs) + "]";
    case IR_VREGTYPE_REG: return "[ebp" + x86TempSlot(v->slot) + "]";
    default: return "[0]";
  }
}

std::string x86HalfText(const IqOperand* v, bool high) {
  if (iqValueClass(v->dtype) != X86_VC_INT64) {
    if (!high)
      return x86OperandText(v);
    if (v->kind == IR_VREGTYPE_IMM)
      return isSigned(v) && static_cast<int32_t>(v->value) < 0 ? "-1" : "0";
    return "";
  }
  switch (v->kind) {
    case IR_VREGTYPE_IMM: return std::to_string(static_cast<int32_t>(high ? v->value >> 32 : v->value));
    case IR_VREGTYPE_REG:
      if (v->reg != -1)
        return kRegNames[high ? v->highVreg->reg : v->reg];
      return "dword ptr [ebp" + x86TempSlot(v->slot - (high ? 4 : 0)) + "]";
    default: {
      IqOperand upper = *v;
      if (high)
        upper.ofs += 4;
      return "dword ptr " + x86AddressText(&upper);
    }
  }
}

std::string x86OperandText(const IqOperand* v) {
  if (v == nullptr)
    return "";
  switch (v->kind) {
    case IR_VREGTYPE_IMM:
      if (isBool(v))
        return v->value != 0 ? "1" : "0";
      return std::to_string(static_cast<int32_t>(v->value));
    case IR_VREGTYPE_OFS:
      return "offset " + (v->sym != nullptr ? nameOf(v->sym) + disp(v->ofs) : std::to_string(v->ofs));
    case IR_VREGTYPE_REG:
      if (v->reg != -1)
        return regName(v);
      [[fallthrough]];
    default: {
      int64_t size = storeSize(v);
      return (size == 1 ? "byte ptr " : size == 2 ? "word ptr " : "dword ptr ") + x86AddressText(v);
    }
  }
}

const char* x86PtrWord(int64_t size) {
  switch (size) {
    case 1: return "byte ptr ";
    case 2: return "word ptr ";
    case 8: return "qword ptr ";
    default: return "dword ptr ";
  }
}
