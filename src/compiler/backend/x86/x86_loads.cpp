// Loads the registers already answer. The body keeps variables and
// temporaries in frame slots and loads them for every operation, also
// right after storing them or after the compare that reads them. This pass
// runs on a written procedure (frame operands still through ebp), follows
// what each general register is known to hold from straight-line code
// (the dword of a slot, or a byte of one zero-extended), deletes a load of
// what the register already holds, takes a slot's value from the register
// holding it instead of memory, and reads compares and sources from there.
// Then a jump to a jump, or to a compare of a slot whose number is known
// at the jump, goes where that leads; a store to a slot that nothing in
// the procedure reads goes; and a slot updated through a register that
// dies at once is updated in place.
//
// What is known ends at a call, an unconditional jump, a label that a
// later jump reaches or whose address is taken, and any instruction the
// pass does not know; a label only earlier jumps reach keeps what all of
// them and the line before agree on. A register dies with any write to it, a slot with
// any write that may reach it: its own bytes, a write through a pointer
// when the slot lies in the part of the frame whose address is taken, and
// any write the pass cannot place.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "backend/x86/x86.h"

namespace {

constexpr int kRegs = 6;
constexpr std::array<const char*, kRegs> kDword = {"eax", "ebx", "ecx", "edx", "esi", "edi"};
constexpr std::array<const char*, kRegs> kByte = {"al", "bl", "cl", "dl", "", ""};
constexpr int64_t kAllEscaped = INT64_MIN;
constexpr int64_t kNoneEscaped = INT64_MAX;

std::string_view trimView(std::string_view s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos)
    return {};
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// The general register a register name belongs to, -1 for none.
int regOf(std::string_view name) {
  static constexpr std::array<std::array<const char*, 4>, kRegs> names = {{
      {"eax", "ax", "al", "ah"},
      {"ebx", "bx", "bl", "bh"},
      {"ecx", "cx", "cl", "ch"},
      {"edx", "dx", "dl", "dh"},
      {"esi", "si", "", ""},
      {"edi", "di", "", ""},
  }};
  for (int r = 0; r < kRegs; r++)
    for (const char* n : names[r])
      if (*n != '\0' && name == n)
        return r;
  return -1;
}

int dwordReg(std::string_view name) {
  for (int r = 0; r < kRegs; r++)
    if (name == kDword[r])
      return r;
  return -1;
}

bool isRegisterName(std::string_view s) {
  if (regOf(s) >= 0 || s == "ebp" || s == "esp" || s == "bp" || s == "sp")
    return true;
  return s.size() >= 3 && (s.substr(0, 3) == "xmm" || (s.substr(0, 2) == "st" && s.size() <= 5) ||
                           (s.substr(0, 2) == "mm" && s.size() == 3));
}

bool isNumber(std::string_view s) {
  if (!s.empty() && (s[0] == '-' || s[0] == '+'))
    s.remove_prefix(1);
  if (s.empty())
    return false;
  for (char c : s)
    if (std::isxdigit(static_cast<unsigned char>(c)) == 0 && c != 'x' && c != 'X')
      return false;
  return std::isdigit(static_cast<unsigned char>(s[0])) != 0;
}

// The lines of a procedure's text, without their line ends.
std::vector<std::string_view> linesOf(const std::string& text) {
  std::vector<std::string_view> lines;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos)
      end = text.size();
    lines.emplace_back(text.data() + at, end - at);
    at = end + 1;
  }
  return lines;
}

// A decimal number, signed.
bool parseNumber(std::string_view s, int64_t* out) {
  bool negative = !s.empty() && s[0] == '-';
  if (negative)
    s.remove_prefix(1);
  int64_t v = 0;
  if (!x86ParseDecimal(s, &v))
    return false;
  *out = negative ? -v : v;
  return true;
}

// Whether "cmp a, b" followed by jump mnemonic jcc jumps; false in *known
// for a condition the pass does not read.
bool jumpTaken(std::string_view jcc, int64_t a, int64_t b, bool* known) {
  auto sa = static_cast<int32_t>(a), sb = static_cast<int32_t>(b);
  auto ua = static_cast<uint32_t>(a), ub = static_cast<uint32_t>(b);
  *known = true;
  if (jcc == "je" || jcc == "jz")
    return ua == ub;
  if (jcc == "jne" || jcc == "jnz")
    return ua != ub;
  if (jcc == "jl" || jcc == "jnge")
    return sa < sb;
  if (jcc == "jle" || jcc == "jng")
    return sa <= sb;
  if (jcc == "jg" || jcc == "jnle")
    return sa > sb;
  if (jcc == "jge" || jcc == "jnl")
    return sa >= sb;
  if (jcc == "jb" || jcc == "jnae" || jcc == "jc")
    return ua < ub;
  if (jcc == "jbe" || jcc == "jna")
    return ua <= ub;
  if (jcc == "ja" || jcc == "jnbe")
    return ua > ub;
  if (jcc == "jae" || jcc == "jnb" || jcc == "jnc")
    return ua >= ub;
  *known = false;
  return false;
}

// An operand that names memory: its size (0 unknown) and what it
// addresses.
enum class Where { None, Frame, Stack, FrameIndexed, Other };

struct Mem {
  Where where = Where::None;
  int64_t size = 0;
  int64_t offset = 0;  // Frame: the displacement from ebp
};

Mem memOf(std::string_view op) {
  Mem m;
  size_t open = op.find('[');
  if (open == std::string_view::npos) {
    if (op.empty() || isRegisterName(op) || isNumber(op) || op.substr(0, 7) == "offset ")
      return m;
    m.where = Where::Other;  // a bare symbol names its memory
  }
  std::string_view head = op.substr(0, open == std::string_view::npos ? op.size() : open);
  if (head.find("byte ptr") == 0)
    m.size = 1;
  else if (head.find("word ptr") == 0)
    m.size = 2;
  else if (head.find("dword ptr") == 0)
    m.size = 4;
  else if (head.find("qword ptr") == 0)
    m.size = 8;
  if (m.where == Where::Other)
    return m;
  size_t close = op.find(']', open);
  if (close == std::string_view::npos) {
    m.where = Where::Other;
    return m;
  }
  std::string_view inner = trimView(op.substr(open + 1, close - open - 1));
  if (inner.find("esp") != std::string_view::npos) {
    m.where = Where::Stack;
    return m;
  }
  if (inner.find("ebp") == std::string_view::npos) {
    m.where = Where::Other;
    return m;
  }
  m.where = Where::FrameIndexed;
  if (inner == "ebp") {
    m.where = Where::Frame;
    return m;
  }
  if (inner.size() > 4 && inner.substr(0, 3) == "ebp" && (inner[3] == '+' || inner[3] == '-')) {
    int64_t n = 0;
    if (x86ParseDecimal(inner.substr(4), &n)) {
      m.where = Where::Frame;
      m.offset = inner[3] == '-' ? -n : n;
    }
  }
  return m;
}

// Splits "a, b, c" at the commas outside brackets.
std::vector<std::string_view> splitOperands(std::string_view s) {
  std::vector<std::string_view> out;
  int depth = 0;
  size_t start = 0;
  for (size_t i = 0; i < s.size(); i++) {
    if (s[i] == '[')
      depth++;
    else if (s[i] == ']')
      depth--;
    else if (s[i] == ',' && depth == 0) {
      out.push_back(trimView(s.substr(start, i - start)));
      start = i + 1;
    }
  }
  std::string_view last = trimView(s.substr(start));
  if (!last.empty())
    out.push_back(last);
  return out;
}

bool oneOf(std::string_view m, std::initializer_list<const char*> set) {
  for (const char* s : set)
    if (m == s)
      return true;
  return false;
}

// Instructions whose first operand is written and whose others are read.
bool writesFirst(std::string_view m) {
  if (m.substr(0, 4) == "cmov" || (m.substr(0, 3) == "set" && m.size() <= 6))
    return true;
  return oneOf(m, {"mov", "movzx", "movsx", "lea", "add", "sub", "adc", "sbb", "and", "or", "xor", "not",
                   "neg", "inc", "dec", "shl", "shr", "sar", "sal", "rol", "ror", "rcl", "rcr", "shld", "shrd",
                   "bswap", "bsf", "bsr", "pop", "movd", "cvttss2si", "cvttsd2si", "cvtss2si", "cvtsd2si",
                   "movss", "movaps", "movups", "movapd", "movupd", "movdqa", "movdqu", "movq", "movlps",
                   "movhps", "addss", "addsd", "subss", "subsd", "mulss", "mulsd", "divss", "divsd", "sqrtss",
                   "sqrtsd", "minss", "maxss", "minsd", "maxsd", "andps", "andpd", "andnps", "andnpd", "orps",
                   "orpd", "xorps", "xorpd", "cvtsi2ss", "cvtsi2sd", "cvtss2sd", "cvtsd2ss", "addps", "subps",
                   "mulps", "divps", "addpd", "subpd", "mulpd", "divpd", "unpcklps", "unpcklpd", "shufps",
                   "shufpd", "rsqrtss", "rcpss", "rsqrtps", "rcpps", "sqrtps", "haddps", "haddpd", "pxor",
                   "movhlps", "movlhps", "cvtdq2ps", "cvtps2pd", "cvtpd2ps", "cvttps2dq"});
}

// Instructions that write nothing but flags.
bool readsOnly(std::string_view m) {
  return oneOf(m, {"cmp", "test", "push", "bt", "nop", "ucomiss", "ucomisd", "comiss", "comisd"});
}

// x87 instructions that store to their memory operand.
bool x87Stores(std::string_view m) {
  return oneOf(m, {"fst", "fstp", "fist", "fistp", "fisttp", "fnstcw", "fstcw", "fnstsw", "fstsw", "fnsave",
                   "fsave", "fnstenv", "fstenv", "fbstp"});
}

struct Fact {
  int64_t offset;
  int64_t size;  // 4: the register holds the dword; 1: the byte, zero-extended
};

struct Tracker {
  std::array<std::vector<Fact>, kRegs> facts;
  std::array<bool, kRegs> zeroExtended{};  // the register holds a byte, zero-extended
  int64_t escaped = kNoneEscaped;  // frame slots from this displacement up may be reached by pointers

  std::vector<std::pair<int64_t, int64_t>> constants;  // dword slots holding a known number

  void clear() {
    for (int r = 0; r < kRegs; r++) {
      facts[r].clear();
      zeroExtended[r] = false;
    }
    constants.clear();
  }
  void killReg(int r) {
    if (r < 0)
      return;
    facts[r].clear();
    zeroExtended[r] = false;
  }
  void killWhere(int64_t offset, int64_t size) {
    for (auto& list : facts)
      std::erase_if(list, [&](const Fact& f) { return f.offset < offset + size && offset < f.offset + f.size; });
    std::erase_if(constants, [&](const auto& c) { return c.first < offset + size && offset < c.first + 4; });
  }
  void killEscaped() {
    for (auto& list : facts)
      std::erase_if(list, [&](const Fact& f) { return f.offset + f.size > escaped; });
    std::erase_if(constants, [&](const auto& c) { return c.first + 4 > escaped; });
  }
  void killMemory() {
    for (auto& list : facts)
      list.clear();
    constants.clear();
  }
  const int64_t* constantAt(int64_t offset) const {
    for (const auto& c : constants)
      if (c.first == offset)
        return &c.second;
    return nullptr;
  }
  // A write to memory operand m.
  void write(const Mem& m) {
    switch (m.where) {
      case Where::None:
        return;
      case Where::Frame:
        if (m.size > 0)
          killWhere(m.offset, m.size);
        else
          killMemory();
        return;
      case Where::Other:
        killEscaped();
        return;
      case Where::Stack:
      case Where::FrameIndexed:
        killMemory();
        return;
    }
  }
  int holder(int64_t offset, int64_t size) const {
    for (int r = 0; r < kRegs; r++)
      for (const Fact& f : facts[r])
        if (f.offset == offset && f.size == size)
          return r;
    return -1;
  }
  bool holds(int r, int64_t offset, int64_t size) const {
    for (const Fact& f : facts[r])
      if (f.offset == offset && f.size == size)
        return true;
    return false;
  }
  // Keeps what other knows too: the state where two paths meet.
  void meet(const Tracker& other) {
    for (int r = 0; r < kRegs; r++) {
      std::erase_if(facts[r], [&](const Fact& f) { return !other.holds(r, f.offset, f.size); });
      zeroExtended[r] = zeroExtended[r] && other.zeroExtended[r];
    }
    std::erase_if(constants, [&](const auto& c) {
      const int64_t* v = other.constantAt(c.first);
      return v == nullptr || *v != c.second;
    });
  }
  void add(int r, int64_t offset, int64_t size) {
    if (!holds(r, offset, size))
      facts[r].push_back({offset, size});
  }
};

bool isLabelLine(std::string_view t) { return !t.empty() && t.back() == ':' && t.find(' ') == std::string_view::npos; }

// The lowest frame displacement whose address the text takes: kAllEscaped
// when the frame is indexed or esp's value is taken, kNoneEscaped for
// none. Sets *usable false when the text uses ebp in a way the pass does
// not follow.
int64_t escapedFrom(const std::vector<std::string_view>& lines, bool* usable) {
  int64_t lowest = kNoneEscaped;
  for (std::string_view line : lines) {
    std::string_view t = trimView(line);
    if (t.empty() || t[0] == '.' || t[0] == '#')
      continue;
    if (t.find("esp") != std::string_view::npos) {
      // esp's own value taken: a pointer into the frame the pass cannot place.
      size_t sp = t.find(' ');
      std::string_view mnemonic = t.substr(0, sp);
      for (std::string_view op : splitOperands(sp == std::string_view::npos ? "" : t.substr(sp + 1))) {
        if (op.find("esp") == std::string_view::npos)
          continue;
        bool adjusts = op == "esp" && (mnemonic == "add" || mnemonic == "sub") && op.data() == t.data() + sp + 1;
        if (mnemonic == "lea" || (op == "esp" && !adjusts && t != "mov ebp, esp" && t != "mov esp, ebp"))
          lowest = kAllEscaped;
      }
    }
    if (t.find("ebp") == std::string_view::npos)
      continue;
    if (t == "push ebp" || t == "mov ebp, esp" || t == "mov esp, ebp" || t == "pop ebp" || t == "leave")
      continue;
    size_t sp = t.find(' ');
    std::string_view mnemonic = t.substr(0, sp);
    std::vector<std::string_view> ops = splitOperands(sp == std::string_view::npos ? "" : t.substr(sp + 1));
    for (std::string_view op : ops) {
      if (op.find("ebp") == std::string_view::npos)
        continue;
      Mem m = memOf(op);
      if (m.where == Where::Frame) {
        if (mnemonic == "lea")
          lowest = std::min(lowest, m.offset);
        continue;
      }
      if (m.where == Where::FrameIndexed) {
        lowest = kAllEscaped;
        continue;
      }
      *usable = false;  // ebp itself as an operand
      return kAllEscaped;
    }
  }
  return lowest;
}

bool isIdentChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '.' || c == '$' || c == '@' || c == '?';
}

// How often each name is used as a jump's target and otherwise.
struct LabelUses {
  int64_t jumps = 0;
  int64_t other = 0;
  int64_t seen = 0;  // jumps to it met so far in the walk
};

void countUses(std::string_view t, std::unordered_map<std::string, LabelUses>& uses) {
  size_t sp = t.find(' ');
  bool jump = t[0] == 'j' && sp != std::string_view::npos;
  std::string_view ops = sp == std::string_view::npos ? std::string_view() : t.substr(sp + 1);
  if (jump && !ops.empty() && ops.find_first_of(" [,") == std::string_view::npos) {
    uses[std::string(ops)].jumps++;
    return;
  }
  std::string_view rest = isLabelLine(t) ? std::string_view() : t;
  for (size_t i = 0; i < rest.size();) {
    if (isIdentChar(rest[i]) && std::isdigit(static_cast<unsigned char>(rest[i])) == 0) {
      size_t j = i;
      while (j < rest.size() && isIdentChar(rest[j]))
        j++;
      auto found = uses.find(std::string(rest.substr(i, j - i)));
      if (found != uses.end())
        found->second.other++;
      i = j;
    } else {
      while (i < rest.size() && isIdentChar(rest[i]))
        i++;
      if (i < rest.size() && !isIdentChar(rest[i]))
        i++;
    }
  }
}

// Whether any name of register r appears in an operand.
bool mentions(const std::vector<std::string_view>& ops, int r) {
  for (std::string_view op : ops)
    for (size_t i = 0; i < op.size();) {
      if (std::isalpha(static_cast<unsigned char>(op[i])) == 0) {
        i++;
        continue;
      }
      size_t j = i;
      while (j < op.size() && std::isalnum(static_cast<unsigned char>(op[j])) != 0)
        j++;
      if (regOf(op.substr(i, j - i)) == r)
        return true;
      i = j;
    }
  return false;
}

struct Insn {
  std::string_view mnemonic;
  std::vector<std::string_view> ops;
};

Insn parseInsn(std::string_view t) {
  size_t sp = t.find(' ');
  return {t.substr(0, sp), splitOperands(sp == std::string_view::npos ? "" : t.substr(sp + 1))};
}

// Whether register r is overwritten before anything reads it in the lines
// from 'from' on; a label, jump, call or instruction whose operands do not
// say all it reads ends the search with the register taken as read.
bool deadAfter(const std::vector<std::string_view>& lines, size_t from, int r) {
  for (size_t i = from; i < lines.size(); i++) {
    std::string_view t = trimView(lines[i]);
    if (t.empty() || t[0] == '#')
      continue;
    if (t[0] == '.' || isLabelLine(t) || (lines[i][0] != '\t' && static_cast<unsigned char>(lines[i][0]) < ' '))
      return false;
    Insn in = parseInsn(t);
    bool plainWrite = oneOf(in.mnemonic, {"mov", "movzx", "movsx", "lea"});
    if (plainWrite && in.ops.size() == 2 && dwordReg(in.ops[0]) == r && !mentions({in.ops[1]}, r))
      return true;
    bool explicitOnly = plainWrite || readsOnly(in.mnemonic) ||
                        oneOf(in.mnemonic, {"add", "sub", "and", "or", "xor", "adc", "sbb", "inc", "dec", "neg",
                                            "not", "shl", "shr", "sar"}) ||
                        (in.mnemonic == "imul" && in.ops.size() >= 2);
    if (!explicitOnly || in.mnemonic == "bt" || mentions(in.ops, r))
      return false;
  }
  return false;
}

// A slot updated through a register that dies right after: the operation
// on the slot itself ("mov eax, [s]; add eax, 1; mov [s], eax" becomes
// "add dword ptr [s], 1"), which sets the same flags.
std::string updatesInPlace(const std::string& text) {
  std::vector<std::string_view> lines = linesOf(text);
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < lines.size(); i++) {
    if (i + 2 < lines.size()) {
      Insn load = parseInsn(trimView(lines[i]));
      Insn op = parseInsn(trimView(lines[i + 1]));
      Insn store = parseInsn(trimView(lines[i + 2]));
      int r = load.ops.size() == 2 ? dwordReg(load.ops[0]) : -1;
      Mem m = r >= 0 && load.mnemonic == "mov" ? memOf(load.ops[1]) : Mem{};
      if (m.where == Where::Frame && m.size == 4 && oneOf(op.mnemonic, {"add", "sub", "and", "or", "xor"}) &&
          op.ops.size() == 2 && dwordReg(op.ops[0]) == r &&
          (isNumber(op.ops[1]) || (regOf(op.ops[1]) >= 0 && regOf(op.ops[1]) != r)) && store.mnemonic == "mov" &&
          store.ops.size() == 2 && store.ops[0] == load.ops[1] && dwordReg(store.ops[1]) == r &&
          deadAfter(lines, i + 3, r)) {
        std::string_view indent = lines[i].substr(0, lines[i].find_first_not_of(" \t"));
        out.append(indent);
        out.append(op.mnemonic);
        out += ' ';
        out.append(load.ops[1]);
        out += ", ";
        out.append(op.ops[1]);
        out += '\n';
        i += 2;
        continue;
      }
    }
    out.append(lines[i]);
    if (i + 1 < lines.size() || (!text.empty() && text.back() == '\n'))
      out += '\n';
  }
  return out;
}

// "cmp r, 0; jl X; cmp r, n; jge X" with n a positive dword: one unsigned compare,
// "cmp r, n; jae X", where the code at X sets the flags before it reads
// any (through labels, moves and jumps).
std::string fusedRangeChecks(const std::string& text) {
  if (text.find("cmp ") == std::string::npos)
    return text;
  std::vector<std::string_view> lines = linesOf(text);
  std::unordered_map<std::string_view, size_t> defined;
  for (size_t i = 0; i < lines.size(); i++) {
    std::string_view t = trimView(lines[i]);
    if (isLabelLine(t))
      defined.emplace(t.substr(0, t.size() - 1), i);
  }
  auto setsFlagsFirst = [&](std::string_view label) {
    auto at = defined.find(label);
    if (at == defined.end())
      return false;
    size_t i = at->second + 1;
    for (int step = 0; step < 16 && i < lines.size(); step++, i++) {
      std::string_view t = trimView(lines[i]);
      if (t.empty() || t[0] == '#' || isLabelLine(t))
        continue;
      Insn in = parseInsn(t);
      if (oneOf(in.mnemonic, {"cmp", "test", "add", "sub", "and", "or", "xor", "call"}))
        return true;
      if (in.mnemonic == "jmp" && in.ops.size() == 1) {
        auto to = defined.find(in.ops[0]);
        if (to == defined.end())
          return false;
        i = to->second;
        continue;
      }
      if (!oneOf(in.mnemonic, {"mov", "movzx", "movsx", "lea", "push", "pop"}))
        return false;
    }
    return false;
  };
  std::string out;
  out.reserve(text.size());
  bool changed = false;
  for (size_t i = 0; i < lines.size(); i++) {
    if (i + 3 < lines.size()) {
      Insn low = parseInsn(trimView(lines[i]));
      Insn below = parseInsn(trimView(lines[i + 1]));
      Insn high = parseInsn(trimView(lines[i + 2]));
      Insn above = parseInsn(trimView(lines[i + 3]));
      int64_t n = 0;
      if (low.mnemonic == "cmp" && low.ops.size() == 2 && dwordReg(low.ops[0]) >= 0 && low.ops[1] == "0" &&
          below.mnemonic == "jl" && below.ops.size() == 1 && high.mnemonic == "cmp" && high.ops.size() == 2 &&
          high.ops[0] == low.ops[0] && parseNumber(high.ops[1], &n) && n > 0 && n <= INT32_MAX && above.mnemonic == "jge" &&
          above.ops.size() == 1 && above.ops[0] == below.ops[0] && setsFlagsFirst(below.ops[0])) {
        out.append(lines[i + 2]);
        out += '\n';
        out.append("jae ");
        out.append(above.ops[0]);
        out += '\n';
        i += 3;
        changed = true;
        continue;
      }
    }
    out.append(lines[i]);
    if (i + 1 < lines.size() || (!text.empty() && text.back() == '\n'))
      out += '\n';
  }
  return changed ? out : text;
}

// Stores to a frame slot below the part whose address is taken that
// nothing reads anywhere in the procedure: the slot is never looked at.
std::string withoutDeadStores(const std::string& text, int64_t escaped) {
  if (escaped == kAllEscaped)
    return text;
  std::vector<std::string_view> lines = linesOf(text);
  struct Range {
    int64_t from, to;
  };
  std::vector<Range> reads;
  std::vector<bool> store(lines.size(), false);
  for (size_t i = 0; i < lines.size(); i++) {
    std::string_view t = trimView(lines[i]);
    if (t.empty() || t[0] == '.' || t[0] == '#' || isLabelLine(t))
      continue;
    Insn in = parseInsn(t);
    for (size_t j = 0; j < in.ops.size(); j++) {
      Mem m = memOf(in.ops[j]);
      if (m.where == Where::Stack && in.ops[j].find("[esp]") == std::string_view::npos)
        return text;  // esp may name a slot
      if (m.where != Where::Frame)
        continue;
      int64_t size = m.size > 0 ? m.size : 16;
      if (j == 0 && in.mnemonic == "mov" && in.ops.size() == 2 && m.size > 0 && m.offset < 0 &&
          m.offset + size <= escaped && memOf(in.ops[1]).where == Where::None)
        store[i] = true;
      else
        reads.push_back({m.offset, m.offset + size});
    }
  }
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < lines.size(); i++) {
    if (store[i]) {
      Mem m = memOf(parseInsn(trimView(lines[i])).ops[0]);
      bool read = false;
      for (const Range& r : reads)
        read = read || (r.from < m.offset + m.size && m.offset < r.to);
      if (!read)
        continue;
    }
    out.append(lines[i]);
    if (i + 1 < lines.size() || (!text.empty() && text.back() == '\n'))
      out += '\n';
  }
  return out;
}

// Whether what eax holds after line 'from' is read on some path: followed
// through labels and jumps to labels of the text; a ret, an instruction
// whose operands do not say all it reads, or a long search takes it as read.
bool eaxReadAfter(const std::vector<std::string_view>& lines, size_t from,
                  const std::unordered_map<std::string, size_t>& defined) {
  constexpr int eax = 0;
  std::vector<size_t> work{from};
  std::vector<bool> seen(lines.size() + 1, false);
  int steps = 0;
  while (!work.empty()) {
    size_t i = work.back();
    work.pop_back();
    for (; i < lines.size(); i++) {
      if (seen[i])
        break;
      seen[i] = true;
      if (++steps > 400)
        return true;
      std::string_view t = trimView(lines[i]);
      if (t.empty() || t[0] == '#' || isLabelLine(t) || static_cast<unsigned char>(lines[i][0]) < ' ')
        continue;
      if (t[0] == '.')
        return true;
      Insn in = parseInsn(t);
      bool plainWrite = oneOf(in.mnemonic, {"mov", "movzx", "movsx", "lea"});
      if (plainWrite && in.ops.size() == 2 && dwordReg(in.ops[0]) == eax && !mentions({in.ops[1]}, eax))
        break;
      if (mentions(in.ops, eax) || in.mnemonic == "ret")
        return true;
      if (in.mnemonic == "call")
        break;
      if (in.mnemonic[0] == 'j' && in.ops.size() == 1) {
        auto at = defined.find(std::string(in.ops[0]));
        if (at == defined.end())
          return true;
        work.push_back(at->second);
        if (in.mnemonic == "jmp")
          break;
        continue;
      }
      bool explicitOnly = plainWrite || (readsOnly(in.mnemonic) && in.mnemonic != "bt") ||
                          oneOf(in.mnemonic, {"add", "sub", "and", "or", "xor", "adc", "sbb", "inc", "dec", "neg",
                                              "not", "shl", "shr", "sar"}) ||
                          (in.mnemonic == "imul" && in.ops.size() >= 2);
      if (!explicitOnly)
        return true;
    }
  }
  return false;
}

// One argument of a call as its push wrote it: a value, or the address of
// a memory operand ("lea r, [m]" then "push r").
struct PushedArg {
  bool address = false;
  std::string_view operand;
  int64_t plus = 0;  // a value computed as "mov r, v; add r, n" before its push
};

// The fields of a string descriptor an argument points to: through the
// frame directly when it is a frame slot's address, else through reg
// after loading the pointer.
struct DescAt {
  std::string base;
  int64_t disp = 0;
  std::string field(int64_t index, const char* size = "dword ptr ") const {
    int64_t d = disp + 4 * index;
    std::string at = std::string(size) + "[" + base;
    if (d != 0)
      at += (d < 0 ? "-" : "+") + std::to_string(d < 0 ? -d : d);
    return at + "]";
  }
};

struct ByteCallWriter {
  std::string out;
  void line(std::string_view a) {
    out.append(a);
    out += '\n';
  }
  void line(std::string_view a, std::string_view b) {
    out.append(a);
    out.append(b);
    out += '\n';
  }
  void load(const char* reg, const PushedArg& arg) {
    line(std::string(arg.address ? "lea " : "mov ") + reg + ", ", arg.operand);
    if (arg.plus != 0)
      line(std::string("add ") + reg + ", " + std::to_string(arg.plus));
  }
  DescAt desc(const char* reg, const PushedArg& arg) {
    Mem m = arg.address ? memOf(arg.operand) : Mem{};
    if (m.where == Where::Frame && arg.operand.find('[') == 0)
      return {"ebp", m.offset};
    load(reg, arg);
    return {reg, 0};
  }
};

// CharCode and Asc read one byte of a variable (a MID of one byte compared,
// ASC), giving -1 and 0 out of range; Len reads its length.
enum class ByteCall { None, AppendMid, AssignMid, AppendVar, CharCode, Asc, Len };

ByteCall byteCallOf(std::string_view t) {
  if (t.substr(0, 5) != "call ")
    return ByteCall::None;
  std::string_view name = t.substr(5);
  if (!name.empty() && name[0] == '_')
    name.remove_prefix(1);
  if (name == "zq_StrConcatAssignMid1")
    return ByteCall::AppendMid;
  if (name == "zq_StrAssignMid1")
    return ByteCall::AssignMid;
  if (name == "zq_StrConcatAssignVar")
    return ByteCall::AppendVar;
  if (name == "zq_StrCharCode")
    return ByteCall::CharCode;
  if (name == "zq_ASC")
    return ByteCall::Asc;
  if (name == "zq_StrLen")
    return ByteCall::Len;
  return ByteCall::None;
}

bool readsByte(ByteCall kind) { return kind == ByteCall::CharCode || kind == ByteCall::Asc; }
bool readsOnly(ByteCall kind) { return readsByte(kind) || kind == ByteCall::Len; }

// A read only goes inline on a variable: the address of one in the frame or
// a shared one. The descriptor a pointer names could be one of the
// runtime's pooled temporaries, which the call has to release.
bool variableAddress(const PushedArg& arg) {
  return (arg.address && arg.plus == 0) || (!arg.address && arg.operand.substr(0, 7) == "offset ");
}

// The pushes of the call at line 'call', first argument first, and the
// line the set-up starts at; false when they are not plain pushes of
// values that eax, ecx and edx do not carry, or when the stack is not
// left as it was.
bool pushedArgs(const std::vector<std::string_view>& lines, size_t call, size_t count, PushedArg* args,
                size_t* start) {
  if (call + 1 >= lines.size())
    return false;
  Insn after = parseInsn(trimView(lines[call + 1]));
  int64_t popped = 0;
  if (after.mnemonic != "add" || after.ops.size() != 2 || after.ops[0] != "esp" || !parseNumber(after.ops[1], &popped))
    return false;
  size_t at = call;
  auto scratch = [](std::string_view op) { return mentions({op}, 0) || mentions({op}, 2) || mentions({op}, 3); };
  for (size_t a = 0; a < count; a++) {
    if (at == 0)
      return false;
    Insn push = parseInsn(trimView(lines[--at]));
    if (push.mnemonic != "push" || push.ops.size() != 1 || push.ops[0].find("esp") != std::string_view::npos)
      return false;
    int r = dwordReg(push.ops[0]);
    if (r == 0 || r == 2 || r == 3) {
      if (at == 0)
        return false;
      Insn set = parseInsn(trimView(lines[--at]));
      // A value plus a number: "mov r, v" then "add r, n" (or sub).
      int64_t n = 0;
      if ((set.mnemonic == "add" || set.mnemonic == "sub") && set.ops.size() == 2 && set.ops[0] == push.ops[0] &&
          parseNumber(set.ops[1], &n) && n > -(int64_t{1} << 30) && n < (int64_t{1} << 30) && at > 0) {
        Insn load = parseInsn(trimView(lines[--at]));
        if (load.mnemonic != "mov" || load.ops.size() != 2 || load.ops[0] != push.ops[0] || scratch(load.ops[1]) ||
            load.ops[1].find("esp") != std::string_view::npos)
          return false;
        args[a] = {false, load.ops[1], set.mnemonic == "add" ? n : -n};
        continue;
      }
      if (set.mnemonic != "lea" || set.ops.size() != 2 || dwordReg(set.ops[0]) != r || scratch(set.ops[1]) ||
          set.ops[1].find("esp") != std::string_view::npos)
        return false;
      args[a] = {true, set.ops[1]};
    } else {
      if (scratch(push.ops[0]))
        return false;
      args[a] = {false, push.ops[0]};
    }
  }
  int64_t pad = 0;
  if (at > 0) {
    Insn sub = parseInsn(trimView(lines[at - 1]));
    if (sub.mnemonic == "sub" && sub.ops.size() == 2 && sub.ops[0] == "esp" && parseNumber(sub.ops[1], &pad))
      at--;
    else
      pad = 0;
  }
  *start = at;
  return pad + 4 * static_cast<int64_t>(count) == popped;
}

void writeAppendTail(ByteCallWriter& w, const DescAt& d, const PushedArg& dst, const std::string& slow, bool result);

// The inline form of one call, jumping to slow when the runtime has to
// do it; eax is left holding the destination when the result is read.
void writeByteCall(ByteCallWriter& w, ByteCall kind, const PushedArg* args, const std::string& slow, bool result) {
  if (kind == ByteCall::Len) {
    // A temporary's length reads as negative and takes the call.
    DescAt s = w.desc("edx", args[0]);
    w.line("mov eax, ", s.field(1));
    w.line("test eax, eax");
    w.line("js ", slow);
    return;
  }
  // The byte at a position inside the text into reg; a temporary's length
  // reads as negative and takes the call.
  auto byteAt = [&](const char* reg, const PushedArg& text, const PushedArg& position) {
    w.load("ecx", position);
    w.line("cmp ecx, 1");
    w.line("jl ", slow);
    DescAt s = w.desc("edx", text);
    w.line("cmp ecx, ", s.field(1));
    w.line("jg ", slow);
    w.line("mov edx, ", s.field(0));
    w.line(std::string("movzx ") + reg + ", byte ptr [edx+ecx-1]");
  };
  if (readsByte(kind)) {
    byteAt("eax", args[0], args[1]);
    return;
  }
  if (kind == ByteCall::AppendMid || kind == ByteCall::AssignMid) {
    byteAt("edx", args[1], args[2]);
  } else {
    DescAt s = w.desc("edx", args[1]);
    w.line("cmp ", s.field(1) + ", 1");
    w.line("jne ", slow);
    w.line("mov edx, ", s.field(0));
    w.line("movzx edx, byte ptr [edx]");
  }
  DescAt d = w.desc("eax", args[0]);
  if (kind == ByteCall::AssignMid) {
    // A buffer the runtime keeps for one byte.
    w.line("mov ecx, ", d.field(2));
    w.line("sub ecx, 1");
    w.line("cmp ecx, " + std::to_string(x86KeptForOneByte - 1));
    w.line("ja ", slow);
    w.line("mov ecx, ", d.field(0));
    w.line("test ecx, ecx");
    w.line("jz ", slow);
    w.line("mov byte ptr [ecx], dl");
    w.line("mov byte ptr [ecx+1], 0");
    w.line(d.field(1).insert(0, "mov ") + ", 1");
    return;
  }
  writeAppendTail(w, d, args[0], slow, result);
}

// The append of the byte in dl to the destination d points to.
void writeAppendTail(ByteCallWriter& w, const DescAt& d, const PushedArg& dst, const std::string& slow, bool result) {
  // Room for one more byte: the length below the buffer's size.
  w.line("mov ecx, ", d.field(1));
  w.line("cmp ecx, ", d.field(2));
  w.line("jae ", slow);
  w.line("add ecx, ", d.field(0));
  w.line("mov byte ptr [ecx], dl");
  w.line("mov byte ptr [ecx+1], 0");
  w.line(d.field(1).insert(0, "add ") + ", 1");
  if (result && d.base == "ebp")
    w.load("eax", dst);
}

// A read whose arguments other code computed (an array element's address,
// a position from an earlier call): the address of a variable pushed last,
// "lea r, [m]" then "push r" or "push offset v", and the arguments popped
// at the call into edx (the descriptor) and ecx. Gives the bytes of padding
// the caller pops besides the two arguments.
bool poppedReadArgs(const std::vector<std::string_view>& lines, size_t call, int64_t* pad) {
  if (call < 2 || call + 1 >= lines.size())
    return false;
  Insn after = parseInsn(trimView(lines[call + 1]));
  int64_t popped = 0;
  if (after.mnemonic != "add" || after.ops.size() != 2 || after.ops[0] != "esp" || !parseNumber(after.ops[1], &popped) ||
      popped < 8 || popped % 4 != 0)
    return false;
  Insn push = parseInsn(trimView(lines[call - 1]));
  if (push.mnemonic != "push" || push.ops.size() != 1)
    return false;
  if (push.ops[0].substr(0, 7) != "offset ") {
    Insn set = parseInsn(trimView(lines[call - 2]));
    if (dwordReg(push.ops[0]) < 0 || set.mnemonic != "lea" || set.ops.size() != 2 || set.ops[0] != push.ops[0])
      return false;
  }
  *pad = popped - 8;
  return true;
}

// The pop form's fast path; the way out pushes the two arguments again.
// inEdx: the descriptor's push was left out, edx holds it.
void writePoppedRead(ByteCallWriter& w, ByteCallWriter& calls, ByteCall kind, std::string_view call, int64_t pad,
                     bool inEdx, const std::string& slow, const std::string& done, bool outOfLine) {
  if (!inEdx)
    w.line("pop edx");
  w.line("pop ecx");
  if (pad > 0)
    w.line("add esp, " + std::to_string(pad));
  if (kind == ByteCall::Len) {
    w.line("cmp ecx, -1");
    w.line("jne ", slow);
    w.line("mov eax, dword ptr [edx+4]");
    w.line("test eax, eax");
    w.line("js ", slow);
  } else {
    w.line("cmp ecx, 1");
    w.line("jl ", slow);
    w.line("cmp ecx, dword ptr [edx+4]");
    w.line("jg ", slow);
    w.line("mov edx, dword ptr [edx]");
    w.line("movzx eax, byte ptr [edx+ecx-1]");
  }
  if (!outOfLine)
    w.line("jmp ", done);
  calls.line(slow + ":");
  if (pad > 0)
    calls.line("sub esp, " + std::to_string(pad));
  calls.line("push ecx");
  calls.line("push edx");
  calls.line(call);
  calls.line("add esp, " + std::to_string(pad + 8));
  if (outOfLine)
    calls.line("jmp ", done);
  w.line(done + ":");
}

}  // namespace

std::string x86InlineByteCalls(const std::string& text) {
  if (text.find("call ") == std::string::npos ||
      (text.find("zq_Str") == std::string::npos && text.find("zq_ASC") == std::string::npos))
    return text;
  std::vector<std::string_view> lines = linesOf(text);
  std::unordered_map<std::string, size_t> defined;
  for (size_t i = 0; i < lines.size(); i++) {
    std::string_view t = trimView(lines[i]);
    if (isLabelLine(t))
      defined.emplace(std::string(t.substr(0, t.size() - 1)), i);
  }
  // The calls go after the procedure's ret where the text ends with it
  // (and the function's size), so that the inline forms fall through.
  size_t tail = lines.size();  // the lines from here on follow the calls
  while (tail > 0 && trimView(lines[tail - 1]).empty())
    tail--;
  if (tail > 0 && trimView(lines[tail - 1]).substr(0, 6) == ".size ")
    tail--;
  bool outOfLine = tail > 0 && text.find(".cfi") == std::string::npos &&
                   parseInsn(trimView(lines[tail - 1])).mnemonic == "ret";
  ByteCallWriter w, away;
  ByteCallWriter& calls = outOfLine ? away : w;
  w.out.reserve(text.size() + text.size() / 4);
  size_t copied = 0;  // lines before this one are in w.out
  for (size_t i = 0; i < lines.size(); i++) {
    ByteCall kind = byteCallOf(trimView(lines[i]));
    if (kind == ByteCall::None)
      continue;
    PushedArg args[3];
    size_t start = 0;
    size_t count = kind == ByteCall::AppendVar || readsOnly(kind) ? 2 : 3;
    bool direct = pushedArgs(lines, i, count, args, &start) && start >= copied &&
                  (!readsOnly(kind) || variableAddress(args[0])) &&
                  (kind != ByteCall::Len || (!args[1].address && args[1].plus == 0 && args[1].operand == "-1"));
    int64_t pad = 0;
    if (!direct && readsOnly(kind) && i > copied && poppedReadArgs(lines, i, &pad)) {
      bool inEdx = trimView(lines[i - 1]) == "push edx";
      for (; copied < i - (inEdx ? 1 : 0); copied++)
        w.line(lines[copied]);
      std::string slow = x86NewLabel();
      std::string done = x86NewLabel();
      writePoppedRead(w, calls, kind, lines[i], pad, inEdx, slow, done, outOfLine);
      copied = i + 2;
      i++;
      continue;
    }
    if (!direct)
      continue;
    for (; copied < start; copied++)
      w.line(lines[copied]);
    // A copy of one byte that the next call appends elsewhere: the byte
    // goes on from dl.
    PushedArg then[2];
    size_t next = 0, thenCall = i + 2;
    for (; thenCall < lines.size() && thenCall < i + 9; thenCall++)
      if (byteCallOf(trimView(lines[thenCall])) != ByteCall::None)
        break;
    if (kind == ByteCall::AssignMid && thenCall < lines.size() &&
        byteCallOf(trimView(lines[thenCall])) == ByteCall::AppendVar &&
        pushedArgs(lines, thenCall, 2, then, &next) && next == i + 2 && args[0].address && then[1].address &&
        then[1].operand == args[0].operand) {
      std::string copySlow = x86NewLabel(), slow = x86NewLabel(), done = x86NewLabel();
      bool result = eaxReadAfter(lines, thenCall + 2, defined);
      writeByteCall(w, kind, args, copySlow, false);
      writeAppendTail(w, w.desc("eax", then[0]), then[0], slow, result);
      if (!outOfLine)
        w.line("jmp ", done);
      calls.line(copySlow + ":");
      for (; copied <= i + 1; copied++)
        calls.line(lines[copied]);
      writeByteCall(calls, ByteCall::AppendVar, then, slow, result);
      calls.line("jmp ", done);
      calls.line(slow + ":");
      for (; copied <= thenCall + 1; copied++)
        calls.line(lines[copied]);
      if (outOfLine)
        calls.line("jmp ", done);
      w.line(done + ":");
      i = thenCall + 1;
      continue;
    }
    std::string slow = x86NewLabel(), done = x86NewLabel();
    writeByteCall(w, kind, args, slow,
                  kind != ByteCall::AssignMid && !readsOnly(kind) && eaxReadAfter(lines, i + 2, defined));
    if (!outOfLine)
      w.line("jmp ", done);
    calls.line(slow + ":");
    for (; copied <= i + 1; copied++)
      calls.line(lines[copied]);
    if (outOfLine)
      calls.line("jmp ", done);
    w.line(done + ":");
  }
  if (copied == 0)
    return text;
  for (; copied < lines.size(); copied++) {
    if (copied == tail)
      w.out += away.out;
    w.line(lines[copied]);
  }
  if (tail == lines.size())
    w.out += away.out;
  if (!text.empty() && text.back() != '\n')
    w.out.pop_back();
  return w.out;
}

bool x86TextPassesOn() {
  const char* off = std::getenv("ZQC_X86_NO_PEEPHOLE");
  return off == nullptr || *off == 0;
}

std::string x86ReuseLoads(const std::string& text) {
  std::vector<std::string_view> lines = linesOf(text);
  bool usable = true;
  Tracker k;
  k.escaped = escapedFrom(lines, &usable);
  if (!usable)
    return text;
  // A local label that only jumps placed before it reach starts with what
  // holds at all of them; any other label with nothing known.
  std::unordered_map<std::string, LabelUses> uses;
  for (std::string_view line : lines) {
    std::string_view t = trimView(line);
    if (isLabelLine(t))
      uses.try_emplace(std::string(t.substr(0, t.size() - 1)));
  }
  for (std::string_view line : lines) {
    std::string_view t = trimView(line);
    if (!t.empty() && t[0] != '#')
      countUses(t, uses);
  }
  std::unordered_map<std::string, size_t> defined;  // a label's line
  for (size_t i = 0; i < lines.size(); i++) {
    std::string_view t = trimView(lines[i]);
    if (isLabelLine(t))
      defined.emplace(std::string(t.substr(0, t.size() - 1)), i);
  }
  // The first instruction from line i on, across labels and directives.
  auto firstInsn = [&](size_t i, bool acrossLabels) -> std::string_view {
    for (; i < lines.size(); i++) {
      std::string_view t = trimView(lines[i]);
      if (t.empty() || t[0] == '#' || (lines[i][0] != '\t' && static_cast<unsigned char>(lines[i][0]) < ' '))
        continue;
      if (isLabelLine(t)) {
        if (!acrossLabels)
          return {};
        continue;
      }
      if (t[0] == '.')
        continue;
      return t;
    }
    return {};
  };
  // Whether the code from line i on sets all the flags before it reads
  // any, before a label or a jump.
  auto setsFlagsFirst = [&](size_t i) {
    for (int step = 0; step < 8; step++) {
      while (i < lines.size() && isLabelLine(trimView(lines[i])))
        i++;
      std::string_view t = firstInsn(i, false);
      if (t.empty())
        return false;
      Insn in = parseInsn(t);
      if (oneOf(in.mnemonic, {"cmp", "test", "add", "sub", "and", "or", "xor", "call"}))
        return true;
      if (!oneOf(in.mnemonic, {"mov", "movzx", "movsx", "lea", "push", "pop"}))
        return false;
      while (trimView(lines[i]).data() != t.data())
        i++;
      i++;
    }
    return false;
  };
  // Where a jump from here to target ends up: through jumps to jumps, and
  // through a compare of a slot whose number is known here with the jump
  // after it, when what the jump reaches sets the flags before reading any.
  // A label met already took what its jumps brought then: none is added.
  std::unordered_map<std::string, bool> passed;
  auto threaded = [&](std::string target) {
    std::string best = target;
    for (int step = 0; step < 4; step++) {
      if (passed.count(target) == 0)
        best = target;
      auto at = defined.find(target);
      if (at == defined.end() || target.substr(0, 2) != ".L" || uses[target].other != 0)
        break;
      size_t line = at->second + 1;
      Insn first = parseInsn(firstInsn(line, true));
      if (first.mnemonic == "jmp" && first.ops.size() == 1 && defined.count(std::string(first.ops[0])) != 0) {
        target = std::string(first.ops[0]);
        continue;
      }
      if (first.mnemonic != "cmp" || first.ops.size() != 2)
        break;
      Mem m = memOf(first.ops[0]);
      int64_t b = 0;
      const int64_t* a = m.where == Where::Frame && m.size == 4 ? k.constantAt(m.offset) : nullptr;
      if (a == nullptr || !parseNumber(first.ops[1], &b))
        break;
      size_t next = line;
      while (trimView(lines[next]).data() != first.mnemonic.data())
        next++;
      Insn jcc = parseInsn(firstInsn(next + 1, false));
      bool known = false;
      if (jcc.mnemonic.empty() || jcc.mnemonic[0] != 'j' || jcc.ops.size() != 1 || !jumpTaken(jcc.mnemonic, *a, b, &known) ||
          !known)
        break;
      auto to = defined.find(std::string(jcc.ops[0]));
      if (to == defined.end())
        break;
      if (!setsFlagsFirst(to->second + 1))
        break;
      target = to->first;
    }
    if (passed.count(target) == 0)
      best = target;
    return best;
  };
  std::unordered_map<std::string, Tracker> pending;
  bool reachable = true;  // the line before falls through
  auto atLabel = [&](std::string_view t) {
    std::string name(t.substr(0, t.size() - 1));
    passed.emplace(name, true);
    const LabelUses& u = uses[name];
    auto found = pending.find(name);
    if (name.substr(0, 2) != ".L" || u.other != 0 || u.seen != u.jumps) {
      k.clear();
    } else if (found == pending.end()) {
      if (!reachable)
        k.clear();
    } else {
      if (reachable)
        k.meet(found->second);
      else
        k = found->second;
    }
    if (found != pending.end())
      pending.erase(found);
    reachable = true;
  };
  auto atJump = [&](std::string_view target) {
    auto found = uses.find(std::string(target));
    if (found == uses.end())
      return;
    found->second.seen++;
    auto [at, inserted] = pending.try_emplace(found->first, k);
    if (!inserted)
      at->second.meet(k);
  };
  std::string out;
  out.reserve(text.size());
  for (std::string_view line : lines) {
    std::string_view t = trimView(line);
    std::string_view indent = line.substr(0, line.find_first_not_of(" \t"));
    if (t.empty() || t[0] == '.' || t[0] == '#' || (line[0] != '\t' && static_cast<unsigned char>(line[0]) < ' ')) {
      if (isLabelLine(t))
        atLabel(t);
      out.append(line);
      out += '\n';
      continue;
    }
    if (isLabelLine(t)) {
      atLabel(t);
      out.append(line);
      out += '\n';
      continue;
    }
    size_t sp = t.find(' ');
    std::string_view mnemonic = t.substr(0, sp);
    std::vector<std::string_view> ops = splitOperands(sp == std::string_view::npos ? "" : t.substr(sp + 1));
    std::string rewritten;  // the line as it is written, when it changes
    auto emit = [&](std::string_view body) {
      out.append(indent);
      out.append(body);
      out += '\n';
    };

    // A load of a slot.
    if ((mnemonic == "mov" || mnemonic == "movzx") && ops.size() == 2) {
      int r = dwordReg(ops[0]);
      Mem m = memOf(ops[1]);
      int64_t size = mnemonic == "mov" ? 4 : 1;
      if (r >= 0 && m.where == Where::Frame && m.size == size) {
        if (k.holds(r, m.offset, size))
          continue;  // already there
        int from = k.holder(m.offset, size);
        if (from >= 0) {
          emit(std::string("mov ") + kDword[r] + ", " + kDword[from]);
          k.facts[r] = k.facts[from];
          k.zeroExtended[r] = k.zeroExtended[from];
          continue;
        }
        emit(t);
        k.killReg(r);
        k.add(r, m.offset, size);
        k.zeroExtended[r] = size == 1;
        continue;
      }
    }
    // A store to a slot: the register then holds it.
    if (mnemonic == "mov" && ops.size() == 2) {
      Mem m = memOf(ops[0]);
      if (m.where == Where::Frame && (m.size == 4 || m.size == 1)) {
        emit(t);
        k.write(m);
        int r = m.size == 4 ? dwordReg(ops[1]) : -1;
        int64_t value = 0;
        if (m.size == 4 && parseNumber(ops[1], &value))
          k.constants.emplace_back(m.offset, value);
        if (m.size == 1)
          for (int b = 0; b < kRegs; b++)
            if (*kByte[b] != '\0' && ops[1] == kByte[b] && k.zeroExtended[b])
              r = b;
        if (r >= 0)
          k.add(r, m.offset, m.size);
        continue;
      }
    }
    // A jump goes where it ends up.
    std::string jumpTarget;
    if (mnemonic[0] == 'j' && ops.size() == 1 && (mnemonic == "jmp" || mnemonic.size() <= 4) &&
        ops[0].find_first_of(" [") == std::string_view::npos) {
      jumpTarget = threaded(std::string(ops[0]));
      if (jumpTarget != ops[0]) {
        uses[std::string(ops[0])].jumps--;
        uses[jumpTarget].jumps++;
        rewritten = std::string(mnemonic) + " " + jumpTarget;
      }
    }
    // Reads of a slot a register holds come from the register.
    auto fromReg = [&](size_t i) {
      Mem m = memOf(ops[i]);
      if (m.where != Where::Frame || m.size != 4)
        return;
      int from = k.holder(m.offset, 4);
      if (from < 0)
        return;
      std::string body(mnemonic);
      for (size_t j = 0; j < ops.size(); j++) {
        body += j == 0 ? " " : ", ";
        body += j == i ? std::string_view(kDword[from]) : ops[j];
      }
      rewritten = std::move(body);
    };
    if ((mnemonic == "cmp" || mnemonic == "test") && ops.size() == 2) {
      if (memOf(ops[0]).where == Where::Frame && memOf(ops[1]).where == Where::None)
        fromReg(0);
      else if (regOf(ops[0]) >= 0 || memOf(ops[0]).where == Where::None)
        fromReg(1);
    } else if (mnemonic == "push" && ops.size() == 1) {
      fromReg(0);
    } else if (oneOf(mnemonic, {"add", "sub", "and", "or", "xor", "adc", "sbb", "imul"}) && ops.size() >= 2 &&
               dwordReg(ops[0]) >= 0) {
      fromReg(1);
    }
    emit(rewritten.empty() ? t : std::string_view(rewritten));

    // What the instruction changes.
    if (mnemonic[0] == 'j') {
      bool conditional = mnemonic != "jmp" && (mnemonic == "jecxz" || mnemonic == "jcxz" || mnemonic.size() <= 4);
      if (!jumpTarget.empty())
        atJump(jumpTarget);
      if (!conditional) {
        k.clear();  // the path that falls through keeps everything
        reachable = mnemonic != "jmp";
      }
      continue;
    }
    if (mnemonic == "ret")
      reachable = false;
    if (readsOnly(mnemonic))
      continue;
    if (mnemonic[0] == 'f') {
      for (std::string_view op : ops)
        if (regOf(op) >= 0)
          k.killReg(regOf(op));
      if (!ops.empty() && x87Stores(mnemonic))
        k.write(memOf(ops[0]));
      continue;
    }
    if ((mnemonic == "imul" && ops.size() == 1) || oneOf(mnemonic, {"mul", "div", "idiv"})) {
      k.killReg(0);
      k.killReg(3);
      continue;
    }
    if (mnemonic == "cdq" || mnemonic == "cwd") {
      k.killReg(3);
      continue;
    }
    if (mnemonic == "cwde" || mnemonic == "cbw") {
      k.killReg(0);
      continue;
    }
    if (mnemonic == "xchg" && ops.size() == 2) {
      for (std::string_view op : ops) {
        k.killReg(regOf(op));
        k.write(memOf(op));
      }
      continue;
    }
    if (writesFirst(mnemonic) && !ops.empty()) {
      int r = regOf(ops[0]);
      k.killReg(r);
      k.write(memOf(ops[0]));
      if (r >= 0 && mnemonic == "movzx" && ops.size() == 2 &&
          (ops[1].substr(0, 8) == "byte ptr" || (regOf(ops[1]) >= 0 && ops[1].size() == 2 && ops[1][1] == 'l')))
        k.zeroExtended[r] = true;
      if (mnemonic == "pop")
        k.killMemory();  // a pop may reload what the frame holds
      continue;
    }
    k.clear();  // call, ret, string operations and whatever else
  }
  if (!text.empty() && text.back() != '\n')
    out.pop_back();
  return fusedRangeChecks(updatesInPlace(withoutDeadStores(out, k.escaped)));
}

// A function whose every way into its exit stores the result right before
// it hands the result over in eax: the stores become moves into eax, and
// the slot, the exit's load of it and its clear on entry go. Any other use
// of the slot (a read, a narrower access, its address) keeps the body as
// it is.
std::string x86ResultInEax(const std::string& text, int64_t slot, std::string_view exitLabel) {
  std::vector<std::string_view> lines = linesOf(text);
  const std::string home = "[ebp" + std::string(slot < 0 ? "" : "+") + std::to_string(slot) + "]";
  const std::string store = "mov dword ptr " + home + ", ";
  const std::string load = "mov eax, dword ptr " + home;
  const std::string labelLine = std::string(exitLabel) + ":";
  // Where the exit's label and its load are.
  size_t exitAt = lines.size();
  for (size_t i = 0; i + 1 < lines.size(); i++)
    if (trimView(lines[i]) == labelLine && trimView(lines[i + 1]) == load) {
      exitAt = i;
      break;
    }
  if (exitAt == lines.size())
    return text;
  auto isStore = [&](std::string_view t) { return t.substr(0, store.size()) == store; };
  auto storedValue = [&](std::string_view t) { return trimView(t.substr(store.size())); };
  // The source of a store handed over: a general register or a number.
  auto handsOver = [&](size_t at) {
    if (at >= lines.size())
      return false;
    std::string_view t = trimView(lines[at]);
    if (!isStore(t))
      return false;
    std::string_view value = storedValue(t);
    return dwordReg(value) >= 0 || isNumber(value);
  };
  std::vector<bool> handed(lines.size(), false);
  // The line before the label falls through into it unless it leaves.
  if (exitAt > 0) {
    std::string_view before = trimView(lines[exitAt - 1]);
    bool leaves = before.substr(0, 4) == "jmp " || before == "ret" || before.substr(0, 4) == "ret ";
    if (!leaves) {
      if (!handsOver(exitAt - 1))
        return text;
      handed[exitAt - 1] = true;
    }
  }
  const std::string jump = "jmp " + std::string(exitLabel);
  auto namesExit = [&](std::string_view t) {
    size_t at = t.find(exitLabel);
    while (at != std::string_view::npos) {
      size_t end = at + exitLabel.size();
      bool whole = (at == 0 || !(std::isalnum(static_cast<unsigned char>(t[at - 1])) || t[at - 1] == '_' ||
                                 t[at - 1] == '.' || t[at - 1] == '$')) &&
                   (end == t.size() || !(std::isalnum(static_cast<unsigned char>(t[end])) || t[end] == '_' ||
                                         t[end] == '.' || t[end] == '$'));
      if (whole)
        return true;
      at = t.find(exitLabel, end);
    }
    return false;
  };
  for (size_t i = 0; i < lines.size(); i++) {
    if (i == exitAt || i == exitAt + 1)
      continue;
    std::string_view t = trimView(lines[i]);
    if (namesExit(t)) {
      // Only plain jumps right after a store reach the exit.
      if (t != jump || i == 0 || !handsOver(i - 1))
        return text;
      handed[i - 1] = true;
      continue;
    }
  }
  // Every other mention of the slot's bytes must be a store, which no one
  // reads once the exit takes eax.
  std::vector<bool> dead(lines.size(), false);
  for (size_t i = 0; i < lines.size(); i++) {
    if (i == exitAt + 1)
      continue;
    std::string_view t = trimView(lines[i]);
    // Memory through esp, or ebp as a value, may be the slot.
    if (t.find("[esp") != std::string_view::npos)
      return text;
    bool frame = t == "push ebp" || t == "pop ebp" || t == "mov ebp, esp" || t == "mov esp, ebp";
    bool inMemory = false;
    for (size_t at = t.find("ebp"); at != std::string_view::npos && !frame; at = t.find("ebp", at + 3)) {
      if (at == 0 || t[at - 1] != '[')
        return text;
      inMemory = true;
    }
    if (!inMemory)
      continue;
    if (t.substr(0, 4) == "lea " || t.find("[ebp+e") != std::string_view::npos)
      return text;  // an address of the frame, or an index into it, may reach the slot
    if (isStore(t)) {
      dead[i] = true;
      continue;
    }
    for (int64_t k = -3; k <= 3; k++) {
      int64_t at = slot + k;
      std::string other = "[ebp" + std::string(at < 0 ? "" : "+") + std::to_string(at);
      size_t found = t.find(other);
      if (found != std::string_view::npos && found + other.size() < t.size() &&
          (t[found + other.size()] == ']' || t[found + other.size()] == '+' || t[found + other.size()] == '-'))
        return text;
    }
  }
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < lines.size(); i++) {
    if (i == exitAt + 1)
      continue;
    if (handed[i]) {
      std::string_view value = storedValue(trimView(lines[i]));
      if (value != "eax")
        out += "mov eax, " + std::string(value) + "\n";
      continue;
    }
    if (dead[i])
      continue;
    out += lines[i];
    out += '\n';
  }
  if (!text.empty() && text.back() != '\n')
    out.pop_back();
  return out;
}
