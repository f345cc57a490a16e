// Frame slots into registers, for optimised builds. Every value the body
// keeps between operations lives in a frame slot; a slot that the body only
// ever reads and writes whole, at one width, through instructions that take
// a register in the place of the memory operand, and whose address never
// leaves as a pointer, can live in a callee-saved register that the
// procedure leaves unused. The most used slots get the free registers; the
// prologue saves them like any other callee-saved register.
//
// The pass reads the finished body, so it sees every access however it was
// written. Anything it cannot account for (an address computed from rbp that
// falls in no known frame object, an index register on rbp, rbp as a value)
// leaves the procedure as it is.
//
// At -O 1 and up, the same reading of the finished body lets parameters be
// read from the registers they came in and a short common exit be written
// at each jump to it; what the writer noted as it wrote the body (label
// mentions, indirect jumps) spares them searching the whole text.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "backend/x64/x64.h"

namespace {

bool wordChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$' || c == '.';
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); i++)
    if (lower(a[i]) != lower(b[i]))
      return false;
  return true;
}

// Instructions whose memory operand may be a general register of the same
// width instead.
bool takesRegister(std::string_view m) {
  static constexpr std::string_view plain[] = {
      "mov",  "movzx", "movsx", "movsxd", "add",  "sub",  "and",  "or",   "xor",  "cmp",   "adc",    "sbb",
      "test", "imul",  "idiv",  "div",    "mul",  "inc",  "dec",  "neg",  "not",  "shl",   "shr",    "sar",
      "sal",  "rol",   "ror",   "push",   "pop",  "xchg", "movq", "movd", "cvtsi2sd", "cvtsi2ss"};
  for (std::string_view p : plain)
    if (m == p)
      return true;
  // setcc and cmovcc
  return (m.size() >= 4 && m.substr(0, 3) == "set") || (m.size() >= 5 && m.substr(0, 4) == "cmov");
}

int widthOf(std::string_view word) {
  if (sameWord(word, "qword"))
    return 8;
  if (sameWord(word, "dword"))
    return 4;
  if (sameWord(word, "word"))
    return 2;
  if (sameWord(word, "byte"))
    return 1;
  return 0;
}

const char* regName(X64Reg r, int width) {
  return width == 8 ? x64RegNames64[r] : width == 4 ? x64RegNames32[r] : width == 2 ? x64RegNames16[r] : x64RegNames8[r];
}

// The general register a word names and its width, -1 when none; read
// from the word itself, since every operand of every line comes here.
int decodeReg(std::string_view w, int* width) {
  static constexpr std::string_view legacy = "axbxcxdxsidibpsp";  // rax..rsp in register order
  auto legacyIndex = [](char a, char b) {
    for (int i = 0; i < 8; i++)
      if (legacy[2 * i] == a && legacy[2 * i + 1] == b)
        return i;
    return -1;
  };
  size_t n = w.size();
  if (n < 2 || n > 4)
    return -1;
  if (w[0] == 'r' && w[1] >= '1' && w[1] <= '9') {
    int number = w[1] - '0';
    size_t at = 2;
    if (at < n && w[at] >= '0' && w[at] <= '9')
      number = number * 10 + (w[at++] - '0');
    if (number < 8 || number > 15)
      return -1;
    if (at == n)
      *width = 8;
    else if (at + 1 == n && (w[at] == 'd' || w[at] == 'w' || w[at] == 'b'))
      *width = w[at] == 'd' ? 4 : w[at] == 'w' ? 2 : 1;
    else
      return -1;
    return number;
  }
  if (n == 3 && (w[0] == 'r' || w[0] == 'e')) {
    int r = legacyIndex(w[1], w[2]);
    if (r >= 0)
      *width = w[0] == 'r' ? 8 : 4;
    return r;
  }
  if (n == 2) {
    int r = legacyIndex(w[0], w[1]);
    if (r >= 0) {
      *width = 2;
      return r;
    }
    if (w[1] == 'l' && w[0] >= 'a' && w[0] <= 'd') {
      *width = 1;
      return w[0] == 'a' ? X64_RAX : w[0] == 'b' ? X64_RBX : w[0] == 'c' ? X64_RCX : X64_RDX;
    }
    return -1;
  }
  if (n == 3 && w[2] == 'l') {
    int r = legacyIndex(w[0], w[1]);
    if (r >= X64_RSI) {
      *width = 1;
      return r;
    }
  }
  return -1;
}

// One memory operand on rbp in a line of the body.
struct Access {
  size_t line;      // index into the lines
  size_t from, to;  // the text replaced: size keyword to closing bracket, within the line
  int64_t offset;
  int width;
  // A parameter saved whole from its register ("mov qword ptr [..], rdi"):
  // the source register, which narrows with the slot when the body reads
  // only the low part.
  int source = -1;
  bool store = false;  // a mov into the slot
};

struct Line {
  std::string_view text;
  bool paramStore;  // in the prologue's parameter stores, not the body
};

struct Slot {
  int64_t offset;
  int width;
  int64_t uses = 0;
  int64_t reads = 0;  // accesses other than a mov into the slot
  bool keep = false;  // some access stays in memory
};

// The general registers that an operand's text names.
uint32_t regMask(std::string_view text) {
  uint32_t mask = 0;
  size_t i = 0;
  while (i < text.size()) {
    if (!wordChar(text[i])) {
      i++;
      continue;
    }
    size_t start = i;
    while (i < text.size() && wordChar(text[i]))
      i++;
    int width = 0;
    int r = decodeReg(text.substr(start, i - start), &width);
    if (r >= 0)
      mask |= 1u << r;
  }
  return mask;
}

class Promoter {
 public:
  Promoter(std::vector<std::pair<int64_t, int64_t>> objects, std::vector<std::pair<int64_t, int64_t>> tainted)
      : objects_(std::move(objects)), tainted_(std::move(tainted)) {
    std::sort(objects_.begin(), objects_.end());
  }

  bool scan(std::string_view text, bool paramStore) {
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find('\n', at);
      if (end == std::string_view::npos)
        end = text.size();
      lines_.push_back({text.substr(at, end - at), paramStore});
      if (!scanLine(lines_.size() - 1))
        return false;
      at = end + 1;
    }
    return true;
  }

  // Chooses the slots and the registers; false when nothing is promoted.
  bool choose(uint32_t usable, int64_t worth) {
    narrowParameters();
    std::vector<bool> looped = loopLines();
    for (const Access& a : accesses_) {
      Slot& s = slotAt(a.offset, a.width);
      s.uses += looped[a.line] ? kLoopWeight : 1;
      s.reads += a.store ? 0 : 1;
    }
    std::vector<Slot*> byOffset;
    byOffset.reserve(slots_.size());
    for (auto& entry : slots_)
      byOffset.push_back(&entry.second);
    std::sort(byOffset.begin(), byOffset.end(), [](const Slot* a, const Slot* b) {
      return a->offset != b->offset ? a->offset < b->offset : a->width < b->width;
    });
    std::vector<Slot*> candidates;
    int64_t reach = INT64_MIN;  // the end of the slots before this one
    for (size_t i = 0; i < byOffset.size(); i++) {
      Slot* s = byOffset[i];
      bool overlaps = s->offset < reach ||
                      (i + 1 < byOffset.size() && byOffset[i + 1]->offset < s->offset + s->width);
      reach = std::max(reach, s->offset + s->width);
      if (overlaps || s->keep || s->offset >= 0 || !insideObject(s->offset, s->width) || isTainted(s->offset, s->width))
        continue;
      // A slot that nothing reads needs no stores either.
      if (s->reads == 0)
        unread_.push_back(key(s->offset, s->width));
      else if (s->uses >= std::max<int64_t>(worth, 2))
        candidates.push_back(s);
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Slot* a, const Slot* b) { return a->uses > b->uses; });
    uint32_t free = usable & ~mentioned_;
    for (Slot* s : candidates) {
      if (free == 0)
        break;
      X64Reg r = static_cast<X64Reg>(__builtin_ctz(free));
      free &= free - 1;
      assigned_[key(s->offset, s->width)] = r;
      taken_ |= 1u << r;
    }
    return taken_ != 0 || !unread_.empty();
  }

  uint32_t taken() const { return taken_; }

  // The body and the parameter stores with the promoted slots replaced.
  void rewrite(std::string& body, std::string& paramStores) const {
    std::string newBody, newStores;
    newBody.reserve(body.size() + body.size() / 8);
    size_t next = 0;
    for (size_t i = 0; i < lines_.size(); i++) {
      std::string& out = lines_[i].paramStore ? newStores : newBody;
      std::string_view text = lines_[i].text;
      size_t copied = 0;
      bool unread = false;
      for (; next < accesses_.size() && accesses_[next].line == i; next++) {
        const Access& a = accesses_[next];
        unread = unread || std::find(unread_.begin(), unread_.end(), key(a.offset, a.width)) != unread_.end();
        auto it = assigned_.find(key(a.offset, a.width));
        if (it == assigned_.end())
          continue;
        out.append(text.substr(copied, a.from - copied));
        out += regName(it->second, a.width);
        copied = a.to;
        if (a.source >= 0 && a.width != 8) {
          out += ", ";
          out += regName(static_cast<X64Reg>(a.source), a.width);
          copied = text.size();
        }
      }
      if (unread)
        continue;
      out.append(text.substr(copied));
      out += '\n';
    }
    body.swap(newBody);
    paramStores.swap(newStores);
  }

 private:
  static int64_t key(int64_t offset, int width) { return offset * 16 + width; }

  // An access in a loop runs many times for each save and restore.
  static constexpr int64_t kLoopWeight = 16;

  // The lines between a label and a later jump back to it.
  std::vector<bool> loopLines() const;

  // A parameter saved as a quadword that the body reads and writes only as
  // a narrower value at the same place is saved at that width.
  void narrowParameters() {
    std::unordered_map<int64_t, int> bodyWidth;  // offset: the one width the body uses, 0 when several
    for (const Access& a : accesses_) {
      if (lines_[a.line].paramStore)
        continue;
      auto [it, fresh] = bodyWidth.try_emplace(a.offset, a.width);
      if (!fresh && it->second != a.width)
        it->second = 0;
    }
    for (Access& a : accesses_) {
      if (a.source < 0)
        continue;
      auto it = bodyWidth.find(a.offset);
      if (it == bodyWidth.end() || it->second == 0 || it->second == 8)
        continue;
      // Nothing else may touch the other bytes of the quadword.
      bool alone = true;
      for (const auto& [k, s] : slots_)
        if (s.offset < a.offset + 8 && a.offset < s.offset + s.width && !(s.offset == a.offset && s.width == it->second))
          alone = false;
      for (const Access& b : accesses_)
        if (&b != &a && b.offset != a.offset && b.offset < a.offset + 8 && a.offset < b.offset + b.width)
          alone = false;
      if (alone)
        a.width = it->second;
    }
  }

  Slot& slotAt(int64_t offset, int width) {
    auto [it, fresh] = slots_.try_emplace(key(offset, width));
    if (fresh) {
      it->second.offset = offset;
      it->second.width = width;
    }
    return it->second;
  }

  // The object (sorted, apart from one another) that holds an offset.
  const std::pair<int64_t, int64_t>* objectAt(int64_t offset) const {
    auto it = std::upper_bound(objects_.begin(), objects_.end(), std::make_pair(offset, INT64_MAX));
    if (it == objects_.begin())
      return nullptr;
    --it;
    return offset < it->first + it->second ? &*it : nullptr;
  }

  bool insideObject(int64_t offset, int64_t width) const {
    const auto* o = objectAt(offset);
    return o != nullptr && offset + width <= o->first + o->second;
  }

  bool isTainted(int64_t offset, int64_t width) const {
    for (auto [start, size] : tainted_)
      if (offset < start + size && start < offset + width)
        return true;
    return false;
  }

  // The whole object that holds an address taken from the frame is kept
  // in memory; false when no known object holds it.
  bool taint(int64_t offset) {
    if (offset >= 0)
      return true;  // parameters on the stack are never promoted
    if (const auto* o = objectAt(offset)) {
      tainted_.push_back(*o);
      return true;
    }
    return false;
  }

  void noteRegisters(std::string_view code) { mentioned_ |= regMask(code); }

  bool scanLine(size_t index) {
    std::string_view text = lines_[index].text;
    size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos || text[first] == '#')
      return true;
    std::string_view code = text.substr(0, text.find('#'));
    while (!code.empty() && code.back() == ' ')
      code.remove_suffix(1);
    if (code.size() <= first)
      return true;
    noteRegisters(code);
    std::string_view rest = code.substr(first);
    if (rest.back() == ':')
      return true;
    std::string_view mnemonic = rest.substr(0, rest.find(' '));
    if (mnemonic.find("setjmp") != std::string_view::npos || rest.find("setjmp") != std::string_view::npos)
      return false;
    // A high-byte register cannot stand beside one that needs a REX prefix.
    bool lineHighByte = false;
    for (std::string_view h : {"ah", "bh", "ch", "dh"})
      for (size_t p = code.find(h); p != std::string_view::npos; p = code.find(h, p + 1))
        if ((p == 0 || !wordChar(code[p - 1])) && (p + 2 >= code.size() || !wordChar(code[p + 2])))
          lineHighByte = true;
    size_t found = 0;
    for (size_t open = code.find('['); open != std::string_view::npos; open = code.find('[', open + 1)) {
      size_t close = code.find(']', open);
      if (close == std::string_view::npos)
        return false;
      std::string_view inner = code.substr(open + 1, close - open - 1);
      // The terms of the address: rbp, numbers, anything else.
      bool onRbp = false, other = false;
      int64_t offset = 0;
      size_t i = 0;
      while (i < inner.size()) {
        char c = inner[i];
        if (c == ' ' || c == '+') {
          i++;
          continue;
        }
        bool negative = false;
        if (c == '-') {
          negative = true;
          i++;
        }
        size_t start = i;
        while (i < inner.size() && (wordChar(inner[i]) || inner[i] == '*'))
          i++;
        std::string_view term = inner.substr(start, i - start);
        if (term.empty()) {
          other = true;
          i++;
          continue;
        }
        if (term == "rbp" && !negative) {
          onRbp = true;
        } else if (term[0] >= '0' && term[0] <= '9' && term.find_first_not_of("0123456789") == std::string_view::npos) {
          int64_t v = std::strtoll(std::string(term).c_str(), nullptr, 10);
          offset += negative ? -v : v;
        } else {
          other = true;
        }
      }
      if (!onRbp)
        continue;
      // A displacement written before the bracket: -88[rbp].
      size_t dispStart = open;
      while (dispStart > 0 && ((code[dispStart - 1] >= '0' && code[dispStart - 1] <= '9') || code[dispStart - 1] == '-' ||
                               code[dispStart - 1] == '+'))
        dispStart--;
      if (dispStart < open)
        offset += std::strtoll(std::string(code.substr(dispStart, open - dispStart)).c_str(), nullptr, 10);
      if (other)
        return false;  // an index on the frame: any slot may be its target
      // The size keyword before the operand.
      size_t p = dispStart;
      while (p > 0 && code[p - 1] == ' ')
        p--;
      int width = 0;
      size_t from = dispStart;
      if (p >= 3 && sameWord(code.substr(p - 3, 3), "ptr")) {
        size_t wEnd = p - 3;
        while (wEnd > 0 && code[wEnd - 1] == ' ')
          wEnd--;
        size_t wStart = wEnd;
        while (wStart > 0 && wordChar(code[wStart - 1]))
          wStart--;
        width = widthOf(code.substr(wStart, wEnd - wStart));
        from = wStart;
      }
      found++;
      if (mnemonic == "lea" || width == 0) {
        if (!taint(offset))
          return false;
        continue;
      }
      Access a{index, from, close + 1, offset, width};
      a.store = mnemonic == "mov" && code.find(',') > close;
      if (lines_[index].paramStore && mnemonic == "mov" && width == 8) {
        std::string_view src = code.substr(close + 1);
        size_t comma = src.find(',');
        if (comma != std::string_view::npos) {
          src = src.substr(comma + 1);
          while (!src.empty() && src.front() == ' ')
            src.remove_prefix(1);
          int width = 0;
          int r = decodeReg(src, &width);
          if (r >= 0 && width == 8)
            a.source = r;
        }
      }
      if (!takesRegister(mnemonic) || found > 1 || lineHighByte) {
        slotAt(offset, width).keep = true;
        // The line does more than store into the first: it stays.
        if (!accesses_.empty() && accesses_.back().line == index)
          accesses_.back().store = false;
        continue;
      }
      accesses_.push_back(a);
    }
    // rbp as a value of its own, outside an address.
    std::string_view outside = rest;
    for (size_t p = outside.find("rbp"); p != std::string_view::npos; p = outside.find("rbp", p + 1)) {
      bool inBracket = false;
      size_t open = outside.rfind('[', p);
      if (open != std::string_view::npos) {
        size_t close = outside.find(']', open);
        inBracket = close != std::string_view::npos && close > p;
      }
      bool word = (p == 0 || !wordChar(outside[p - 1])) && (p + 3 >= outside.size() || !wordChar(outside[p + 3]));
      if (word && !inBracket)
        return false;
    }
    return true;
  }

  std::vector<std::pair<int64_t, int64_t>> objects_;
  std::vector<std::pair<int64_t, int64_t>> tainted_;
  std::vector<Line> lines_;
  std::vector<Access> accesses_;
  std::unordered_map<int64_t, Slot> slots_;
  std::unordered_map<int64_t, X64Reg> assigned_;
  std::vector<int64_t> unread_;  // slots whose stores go
  uint32_t mentioned_ = 0;
  uint32_t taken_ = 0;
};

}  // namespace

namespace {

// ---- copies through a scratch register, once slots are registers --------
//
// Every operation computes through rax or a register of its own that the
// next operation no longer reads, and at every label of the procedure's own
// and every jump to one no value waits in a register. A copy into such a
// register that one line then reads can go: "mov T, R / OP T, Y / mov R, T"
// is "OP R, Y", and "mov T, R" before a line that only reads T is that line
// reading R.

struct Insn {
  std::string_view mnemonic;
  std::string_view first, second;  // operands, trimmed; second empty when none
  bool keep = false;               // marked to be left as written
  bool code = false;               // an instruction, not a label, comment or blank
  std::string_view label;          // the name when the line is a label
  bool inFirst(int reg) const { return (masks().first >> reg) & 1u; }
  bool inSecond(int reg) const { return (masks().second >> reg) & 1u; }
  bool names(int reg) const { return ((masks().first | masks().second) >> reg) & 1u; }

 private:
  // The general registers each operand names, read when first asked for:
  // most lines are never asked.
  mutable bool masked_ = false;
  mutable std::pair<uint32_t, uint32_t> masks_;
  const std::pair<uint32_t, uint32_t>& masks() const;
};

std::string_view trimmed(std::string_view t) {
  while (!t.empty() && t.front() == ' ')
    t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ')
    t.remove_suffix(1);
  return t;
}

const std::pair<uint32_t, uint32_t>& Insn::masks() const {
  if (!masked_) {
    masks_ = {regMask(first), regMask(second)};
    masked_ = true;
  }
  return masks_;
}

Insn parse(std::string_view line) {
  Insn in;
  size_t hash = line.find('#');
  if (hash != std::string_view::npos)
    in.keep = line.find("#NO", hash) != std::string_view::npos;
  std::string_view code = trimmed(line.substr(0, hash));
  if (code.empty())
    return in;
  if (code.back() == ':') {
    in.label = code.substr(0, code.size() - 1);
    return in;
  }
  in.code = true;
  size_t blank = code.find(' ');
  in.mnemonic = code.substr(0, blank);
  if (blank == std::string_view::npos)
    return in;
  std::string_view ops = code.substr(blank + 1);
  size_t comma = ops.find(',');
  in.first = trimmed(ops.substr(0, comma));
  if (comma != std::string_view::npos)
    in.second = trimmed(ops.substr(comma + 1));
  return in;
}

// The register a whole operand names and its width, -1 when none.
int regOperand(std::string_view op, int* width) { return decodeReg(op, width); }

bool mentions(std::string_view text, int reg) { return reg >= 0 && (regMask(text) >> reg & 1u) != 0; }

bool ownLabel(std::string_view name) {
  if (name.size() <= 4 || name.substr(0, 4) != ".Lzq")
    return false;
  return name.substr(4).find_first_not_of("0123456789") == std::string_view::npos;
}

bool isMove(std::string_view m) { return m == "mov" || m == "movzx" || m == "movsx" || m == "movsxd" || m == "lea"; }

// Whether reg's value is read after line `from`, by the first line after it
// that names it, or by the convention at the procedure's own labels and
// jumps; anything else counts as a read.
bool deadAfter(const std::vector<Insn>& ins, size_t from, int reg) {
  for (size_t i = from + 1; i < ins.size(); i++) {
    const Insn& in = ins[i];
    if (!in.label.empty())
      return ownLabel(in.label);
    if (!in.code)
      continue;
    if (in.mnemonic == "call")
      return reg == X64_RAX || reg == X64_R10 || reg == X64_R11;
    if (in.mnemonic == "jrcxz" || in.mnemonic == "jecxz")
      return false;
    if (in.mnemonic[0] == 'j') {
      // A jump to a label of the procedure's own: nothing is read there;
      // a conditional one goes on to the next line as well.
      if (in.first.find('[') != std::string_view::npos || !ownLabel(in.first))
        return false;
      if (in.mnemonic == "jmp")
        return true;
      continue;
    }
    bool inFirst = in.inFirst(reg), inSecond = in.inSecond(reg);
    if (!inFirst && !inSecond) {
      // Instructions that read registers they do not name.
      std::string_view m = in.mnemonic;
      if (m == "cqo" || m == "cdq" || m == "idiv" || m == "div" || m == "mul" || m == "leave" || m == "ret" ||
          m.substr(0, 3) == "rep" || m.substr(0, 3) == "sto" || m.substr(0, 4) == "movs" || m == "xlat" ||
          m == "cdqe" || m == "cwde" || m == "cbw" || m == "cwd" || m == "cmpxchg" || m == "cpuid" ||
          m == "lahf" || m == "sahf" || m == "loop" || m.substr(0, 4) == "lods" || m.substr(0, 4) == "scas" ||
          ((m == "shl" || m == "shr" || m == "sar") && in.second == "cl") || (m == "imul" && in.second.empty()))
        return false;
      continue;
    }
    int width = 0;
    return !inSecond && isMove(in.mnemonic) && regOperand(in.first, &width) == reg && width >= 4;
  }
  return false;
}

bool readsFlags(std::string_view m) {
  return (m[0] == 'j' && m != "jmp") || m.substr(0, 3) == "set" || m.substr(0, 4) == "cmov" || m == "adc" ||
         m == "sbb";
}

// The next instruction after line `from`, or null.
const Insn* nextCode(const std::vector<Insn>& ins, size_t from) {
  for (size_t i = from + 1; i < ins.size(); i++) {
    if (!ins[i].label.empty())
      return nullptr;
    if (ins[i].code)
      return &ins[i];
  }
  return nullptr;
}

// Rewrites the text of an operand with every name of reg `from` replaced by
// the name of `to` of the same width.
std::string renamed(std::string_view text, int from, int to) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    if (!wordChar(text[i])) {
      out += text[i++];
      continue;
    }
    size_t start = i;
    while (i < text.size() && wordChar(text[i]))
      i++;
    std::string_view w = text.substr(start, i - start);
    int width = 0;
    if (decodeReg(w, &width) == from)
      out += regName(static_cast<X64Reg>(to), width);
    else
      out += w;
  }
  return out;
}

bool arithmetic(std::string_view m) { return m == "add" || m == "sub" || m == "and" || m == "or" || m == "xor" || m == "imul"; }

// Lines that read their first operand without writing it, or write it from
// the second alone.
bool readsOnly(std::string_view m) { return m == "cmp" || m == "test" || m == "push"; }

bool usable(int r) { return r >= 0 && r != X64_RSP && r != X64_RBP; }

// The folds of a few common shapes, over lines the copy folds left alone.
// Each reads the parsed lines and records its rewrite; a line takes part
// in one rewrite per round.
class ShapeFolds {
 public:
  ShapeFolds(const std::vector<std::string_view>& lines, const std::vector<Insn>& ins, uint32_t homes,
             std::vector<std::string>& replaced, std::vector<bool>& dropped, std::vector<bool>& changed)
      : lines_(lines), ins_(ins), homes_(homes), replaced_(replaced), dropped_(dropped), changed_(changed) {}

  void at(size_t i) {
    if (!free(i))
      return;
    sinkCopy(i) || updateInPlace(i) || compareInPlace(i) || compareNarrow(i) || renameIntoCopy(i) || rangeCheck(i) || indexInAddress(i);
  }

 private:
  static constexpr size_t kWindow = 8;
  const std::vector<std::string_view>& lines_;
  const std::vector<Insn>& ins_;
  uint32_t homes_;
  std::vector<std::string>& replaced_;
  std::vector<bool>& dropped_;
  std::vector<bool>& changed_;

  bool free(size_t i) const { return ins_[i].code && !ins_[i].keep && !dropped_[i] && !changed_[i]; }
  // A scratch register: one that holds no frame slot.
  bool scratch(int r) const { return usable(r) && !(homes_ & (1u << r)); }
  static bool immediate(std::string_view op) {
    return !op.empty() && (std::isdigit(static_cast<unsigned char>(op[0])) || op[0] == '-');
  }
  static bool memory(std::string_view op) { return op.find('[') != std::string_view::npos; }
  // A memory operand that says its size, as one with an immediate must.
  static bool sized(std::string_view op) {
    return memory(op) && (op.find("PTR") != std::string_view::npos || op.find("ptr") != std::string_view::npos);
  }
  // The next instruction after `from` with nothing but comments between,
  // or npos.
  size_t next(size_t from) const {
    for (size_t j = from + 1; j < ins_.size(); j++) {
      if (!ins_[j].label.empty())
        return std::string_view::npos;
      if (ins_[j].code)
        return free(j) ? j : std::string_view::npos;
    }
    return std::string_view::npos;
  }
  void set(size_t i, std::string text) {
    replaced_[i] = "   " + std::move(text);
    changed_[i] = true;
  }
  // The flags of a compare are read only as an order of its operands
  // (equality, signed or unsigned), which a compare of the 32-bit values
  // that were sign-extended gives alike.
  bool flagsReadAsOrder(size_t from) const {
    static const char* const orders[] = {"e", "ne", "z", "nz", "l", "le", "g", "ge", "nl", "nle", "ng", "nge",
                                         "b", "be", "a", "ae", "nb", "nbe", "na", "nae", "c", "nc"};
    for (size_t j = from + 1; j < ins_.size(); j++) {
      const Insn& in = ins_[j];
      if (!in.label.empty())
        return true;
      if (!in.code)
        continue;
      std::string_view m = in.mnemonic;
      std::string_view cond;
      if (m[0] == 'j' && m != "jmp")
        cond = m.substr(1);
      else if (m.substr(0, 3) == "set")
        cond = m.substr(3);
      else if (m.substr(0, 4) == "cmov")
        cond = m.substr(4);
      else if (m == "cmp" || m == "test" || m == "call" || m == "jmp" || m == "ret" || m == "leave")
        return true;
      else if (isMove(m))
        continue;
      else
        return false;
      bool known = false;
      for (const char* o : orders)
        known = known || cond == o;
      if (!known)
        return false;
    }
    return true;
  }

  // op T, X / moves of other registers / mov R, T  ->  op R, X / the moves:
  // the value is made where it is wanted (a call's argument).
  bool sinkCopy(size_t i) {
    const Insn& a = ins_[i];
    if (!isMove(a.mnemonic))
      return false;
    int wt = 0;
    int t = regOperand(a.first, &wt);
    if (wt != 8 || !scratch(t))
      return false;
    size_t steps = 0;
    for (size_t j = next(i); j != std::string_view::npos && steps < kWindow; j = next(j), steps++) {
      const Insn& b = ins_[j];
      int wb = 0;
      int w = regOperand(b.first, &wb);
      if (b.names(t)) {
        int wr = 0, ws = 0;
        int r = regOperand(b.first, &wr);
        if (b.mnemonic != "mov" || wr != 8 || !usable(r) || r == t || regOperand(b.second, &ws) != t || ws != 8)
          return false;
        for (size_t k = i + 1; k < j; k++)
          if (ins_[k].code && ins_[k].names(r))
            return false;
        if (!deadAfter(ins_, j, t))
          return false;
        set(i, std::string(a.mnemonic) + " " + x64RegNames64[r] + ", " + std::string(a.second));
        dropped_[j] = true;
        return true;
      }
      // Between: writes of other registers that the value does not read.
      if (!isMove(b.mnemonic) || w < 0 || a.inSecond(w))
        return false;
    }
    return false;
  }

  // mov T, [m] / add T, imm / mov [m], T  ->  add [m], imm (and the same
  // through a sign extension of a DWORD)
  bool updateInPlace(size_t i) {
    const Insn& a = ins_[i];
    bool extend = a.mnemonic == "movsxd";
    if ((a.mnemonic != "mov" && !extend) || !sized(a.second))
      return false;
    int wt = 0;
    int t = regOperand(a.first, &wt);
    size_t j = next(i);
    size_t k = j == std::string_view::npos ? j : next(j);
    if (wt != 8 || !scratch(t) || k == std::string_view::npos || a.inSecond(t))
      return false;
    const Insn& b = ins_[j];
    const Insn& c = ins_[k];
    int wb = 0, wc = 0;
    if ((b.mnemonic != "add" && b.mnemonic != "sub") || regOperand(b.first, &wb) != t || wb != 8 ||
        !immediate(b.second) || c.mnemonic != "mov" || c.first != a.second || regOperand(c.second, &wc) != t ||
        wc != (extend ? 4 : 8) || !deadAfter(ins_, k, t) || !flagsDeadAfter(k))
      return false;
    set(k, std::string(b.mnemonic) + " " + std::string(a.second) + ", " + std::string(b.second));
    dropped_[i] = true;
    dropped_[j] = true;
    return true;
  }

  // mov T, [m] / cmp T, Y  ->  cmp [m], Y
  bool compareInPlace(size_t i) {
    const Insn& a = ins_[i];
    bool extend = a.mnemonic == "movsxd";
    if ((a.mnemonic != "mov" && !extend) || !memory(a.second))
      return false;
    int wt = 0;
    int t = regOperand(a.first, &wt);
    size_t j = next(i);
    if (wt != 8 || !scratch(t) || j == std::string_view::npos)
      return false;
    const Insn& b = ins_[j];
    int wf = 0, ws = 0;
    int y = regOperand(b.second, &ws);
    bool operandFits = (immediate(b.second) && sized(a.second)) || (!extend && ws == 8 && y != t);
    if (b.mnemonic != "cmp" || regOperand(b.first, &wf) != t || wf != 8 || !operandFits || !deadAfter(ins_, j, t))
      return false;
    if (extend && !flagsReadAsOrder(j))
      return false;
    set(j, "cmp " + std::string(a.second) + ", " + std::string(b.second));
    dropped_[i] = true;
    return true;
  }

  // movsxd A, X / [movsxd B, Y /] cmp A, B|imm  ->  cmp X, Y|imm: the
  // compare of two sign-extended values, made on the values.
  bool compareNarrow(size_t i) {
    const Insn& a = ins_[i];
    if (a.mnemonic != "movsxd")
      return false;
    int wa = 0, wx = 0;
    int A = regOperand(a.first, &wa);
    bool xInMemory = memory(a.second);
    if (wa != 8 || !scratch(A) || (!xInMemory && (regOperand(a.second, &wx) < 0 || wx != 4)))
      return false;
    size_t j = next(i);
    if (j == std::string_view::npos)
      return false;
    const Insn* b = &ins_[j];
    std::string_view y;
    size_t cmpAt = j;
    if (b->mnemonic == "movsxd") {
      int wb = 0, wy = 0;
      int B = regOperand(b->first, &wb);
      bool yFits = memory(b->second) ? b->second.find("DWORD") != std::string_view::npos || b->second.find("dword") != std::string_view::npos
                                     : regOperand(b->second, &wy) >= 0 && wy == 4;
      if (wb != 8 || !scratch(B) || B == A || !yFits || b->inSecond(A))
        return false;
      cmpAt = next(j);
      if (cmpAt == std::string_view::npos)
        return false;
      const Insn& c = ins_[cmpAt];
      int w1 = 0, w2 = 0;
      if (c.mnemonic != "cmp" || regOperand(c.first, &w1) != A || regOperand(c.second, &w2) != B || w1 != 8 ||
          w2 != 8 || !deadAfter(ins_, cmpAt, B))
        return false;
      y = b->second;
    } else {
      // A value in memory against a constant is the other fold's.
      int w1 = 0;
      if (xInMemory || b->mnemonic != "cmp" || regOperand(b->first, &w1) != A || w1 != 8 || !immediate(b->second))
        return false;
      y = b->second;
    }
    if (!deadAfter(ins_, cmpAt, A) || !flagsReadAsOrder(cmpAt))
      return false;
    // Two values in memory: one of them through the low half of A.
    if (xInMemory && memory(y)) {
      set(i, std::string("mov ") + x64RegNames32[A] + ", " + std::string(a.second));
      set(cmpAt, std::string("cmp ") + x64RegNames32[A] + ", " + std::string(y));
      if (cmpAt != j)
        dropped_[j] = true;
      return true;
    }
    set(cmpAt, "cmp " + std::string(a.second) + ", " + std::string(y));
    dropped_[i] = true;
    if (cmpAt != j)
      dropped_[j] = true;
    return true;
  }

  // T computed, copied to R and then only read  ->  computed in R: at line
  // k "mov R, T" ends a chain that starts where T is written whole.
  bool renameIntoCopy(size_t k) {
    const Insn& c = ins_[k];
    int wr = 0, wt = 0;
    int r = regOperand(c.first, &wr);
    int t = regOperand(c.second, &wt);
    if (c.mnemonic != "mov" || wr != 8 || wt != 8 || !usable(r) || !scratch(t) || r == t)
      return false;
    // Back to the line that writes T whole; every line between names T
    // only as the destination of arithmetic or not at all, and R never.
    std::vector<size_t> chain;
    size_t start = std::string_view::npos;
    for (size_t j = k, steps = 0; j > 0 && steps < kWindow; steps++) {
      j--;
      const Insn& b = ins_[j];
      if (!b.label.empty() || (b.code && !free(j)))
        return false;
      if (!b.code)
        continue;
      if (b.names(r))
        return false;
      bool inFirst = b.inFirst(t), inSecond = b.inSecond(t);
      int wb = 0;
      int dst = regOperand(b.first, &wb);
      if (!inFirst && !inSecond) {
        static const char* const plain[] = {"mov", "lea", "movzx", "movsxd", "add", "sub", "and", "or", "xor", "cmp", "test"};
        bool ok = false;
        for (const char* m : plain)
          ok = ok || b.mnemonic == m;
        if (!ok)
          return false;
        continue;
      }
      chain.push_back(j);
      if (dst == t && !inSecond && isMove(b.mnemonic) && wb >= 4) {
        start = j;
        break;
      }
      if (dst != t || inSecond || !(arithmetic(b.mnemonic) && b.mnemonic != "imul"))
        return false;
    }
    if (start == std::string_view::npos)
      return false;
    // Forward: lines that read T and write neither T nor R, until T is dead.
    std::vector<size_t> reads;
    size_t last = k;
    for (size_t j = next(k), steps = 0; j != std::string_view::npos && steps < kWindow; j = next(j), steps++) {
      const Insn& b = ins_[j];
      if (!b.names(t))
        break;
      int wb = 0;
      int dst = regOperand(b.first, &wb);
      bool reader = readsOnly(b.mnemonic) && b.mnemonic != "push";
      if (!reader && !(isMove(b.mnemonic) && dst >= 0 && dst != t && dst != r && !b.inFirst(t)))
        return false;
      reads.push_back(j);
      last = j;
    }
    if (!deadAfter(ins_, last, t))
      return false;
    for (size_t j : chain)
      set(j, renamed(code(j), t, r));
    for (size_t j : reads)
      set(j, renamed(code(j), t, r));
    dropped_[k] = true;
    return true;
  }

  // cmp X, 0 / jl L / cmp X, N / jge L  ->  cmp X, N / jae L: a value
  // outside 0..N-1 is an unsigned value of N or more.
  bool rangeCheck(size_t i) {
    const Insn& a = ins_[i];
    size_t j = next(i);
    size_t k = j == std::string_view::npos ? j : next(j);
    size_t l = k == std::string_view::npos ? k : next(k);
    if (a.mnemonic != "cmp" || a.second != "0" || l == std::string_view::npos)
      return false;
    const Insn& b = ins_[j];
    const Insn& c = ins_[k];
    const Insn& d = ins_[l];
    int w = 0;
    if (regOperand(a.first, &w) < 0 || b.mnemonic != "jl" || c.mnemonic != "cmp" || c.first != a.first ||
        !immediate(c.second) || c.second[0] == '-' || d.first != b.first || !ownLabel(b.first))
      return false;
    const char* jump = d.mnemonic == "jge" ? "jae " : d.mnemonic == "jg" ? "ja " : nullptr;
    if (jump == nullptr)
      return false;
    dropped_[i] = true;
    dropped_[j] = true;
    set(l, std::string(jump) + std::string(d.first));
    changed_[k] = true;
    replaced_[k] = "   cmp " + std::string(c.first) + ", " + std::string(c.second);
    return true;
  }

  // Whether the flags are set again before anything reads them.
  bool flagsDeadAfter(size_t from) const {
    for (size_t j = from + 1; j < ins_.size(); j++) {
      const Insn& in = ins_[j];
      if (!in.label.empty())
        return ownLabel(in.label);
      if (!in.code)
        continue;
      std::string_view m = in.mnemonic;
      if (readsFlags(m))
        return false;
      if (m == "jmp")
        return ownLabel(in.first);
      if (m == "cmp" || m == "test" || m == "add" || m == "sub" || m == "and" || m == "or" || m == "xor" ||
          m == "call")
        return true;
      if (!isMove(m))
        return false;
    }
    return false;
  }

  // add T, X / op D, [T]  ->  op D, [T+X]
  bool indexInAddress(size_t i) {
    const Insn& a = ins_[i];
    int wt = 0, wx = 0;
    int t = regOperand(a.first, &wt);
    int x = regOperand(a.second, &wx);
    if (a.mnemonic != "add" || wt != 8 || !scratch(t) || wx != 8 || x < 0 || x == X64_RSP)
      return false;
    size_t j = next(i);
    if (j == std::string_view::npos)
      return false;
    const Insn& b = ins_[j];
    int wd = 0;
    int d = regOperand(b.first, &wd);
    std::string_view src = b.second;
    std::string bracketed = std::string("[") + x64RegNames64[t] + "]";
    size_t at = src.find(bracketed);
    if (!isMove(b.mnemonic) || b.mnemonic == "lea" || d < 0 || at == std::string_view::npos ||
        src.find(bracketed, at + 1) != std::string_view::npos || src.find('[') != at || !flagsDeadAfter(j))
      return false;
    std::string_view before = src.substr(0, at);
    if (mentions(before, t) || (d != t && !deadAfter(ins_, j, t)))
      return false;
    set(j, std::string(b.mnemonic) + " " + std::string(b.first) + ", " + std::string(before) + "[" +
               x64RegNames64[t] + "+" + x64RegNames64[x] + "]" + std::string(src.substr(at + bracketed.size())));
    dropped_[i] = true;
    return true;
  }

  // A line's instruction without its comment.
  std::string_view code(size_t j) const { return trimmed(lines_[j].substr(0, lines_[j].find('#'))); }
};

}  // namespace

static bool foldCopiesOnce(std::string& body, uint32_t homes) {
  std::vector<std::string_view> lines;
  for (size_t at = 0; at < body.size();) {
    size_t end = body.find('\n', at);
    if (end == std::string::npos)
      end = body.size();
    lines.push_back(std::string_view(body).substr(at, end - at));
    at = end + 1;
  }
  std::vector<Insn> ins;
  ins.reserve(lines.size());
  for (std::string_view l : lines)
    ins.push_back(parse(l));
  std::vector<std::string> replaced(lines.size());
  std::vector<bool> dropped(lines.size(), false), changed(lines.size(), false);
  const std::string indent = "   ";
  for (size_t i = 0; i < ins.size(); i++) {
    const Insn& a = ins[i];
    if (!a.code || a.keep || dropped[i] || changed[i])
      continue;
    int wt = 0, wr = 0;
    int t = -1, r = -1;
    bool signExtend = false;
    if (a.mnemonic == "mov") {
      t = regOperand(a.first, &wt);
      r = regOperand(a.second, &wr);
      if (wt != 8 || wr != 8)
        continue;
    } else if (a.mnemonic == "movsxd") {
      t = regOperand(a.first, &wt);
      r = regOperand(a.second, &wr);
      if (wt != 8 || wr != 4)
        continue;
      signExtend = true;
    } else {
      continue;
    }
    // A register that holds a frame slot lives on past every label.
    if (!usable(t) || !usable(r) || t == r || (homes & (1u << t)))
      continue;
    // The next instruction, with nothing between but comments.
    size_t j = i + 1;
    while (j < ins.size() && !ins[j].code && ins[j].label.empty())
      j++;
    if (j >= ins.size() || !ins[j].code || ins[j].keep || changed[j])
      continue;
    const Insn& b = ins[j];
    int wb = 0;
    bool bFirstIsT = regOperand(b.first, &wb) == t;
    // mov T, R / OP T, Y / mov R, T  ->  OP R, Y
    if (bFirstIsT && arithmetic(b.mnemonic) && !b.second.empty() && !b.inSecond(t) && wb == 8) {
      size_t k = j + 1;
      while (k < ins.size() && !ins[k].code && ins[k].label.empty())
        k++;
      if (k < ins.size() && ins[k].code && !ins[k].keep && ins[k].mnemonic == "mov") {
        const Insn& c = ins[k];
        int wc1 = 0, wc2 = 0;
        bool back = regOperand(c.first, &wc1) == r && regOperand(c.second, &wc2) == t && wc1 == wc2 &&
                    (signExtend ? wc1 == 4 : wc1 == 8);
        // A 32-bit result sets other flags than the 64-bit one it replaces.
        const Insn* after = nextCode(ins, k);
        bool flagsFine = !signExtend || after == nullptr || !readsFlags(after->mnemonic);
        bool immediate = !b.second.empty() && (std::isdigit(static_cast<unsigned char>(b.second[0])) || b.second[0] == '-');
        if (back && flagsFine && (!signExtend || immediate) && (!signExtend || b.mnemonic != "imul") &&
            deadAfter(ins, k, t)) {
          std::string dst = signExtend ? x64RegNames32[r] : x64RegNames64[r];
          replaced[j] = indent + std::string(b.mnemonic) + " " + dst + ", " + std::string(b.second);
          changed[j] = true;
          dropped[i] = true;
          dropped[k] = true;
          continue;
        }
      }
    }
    if (signExtend)
      continue;
    // mov T, R / a line that only reads T  ->  that line reading R
    static const char* const readers[] = {"mov", "movzx", "movsx", "movsxd", "lea", "add", "sub", "and", "or", "xor",
                                          "cmp", "test", "imul", "push", "movq", "movd", "cvtsi2sd", "cvtsi2ss"};
    bool reader = false;
    for (const char* m : readers)
      reader = reader || b.mnemonic == m;
    if (!reader || (b.mnemonic == "imul" && b.second.empty()))
      continue;
    bool firstWritten = !readsOnly(b.mnemonic);
    int wf = 0;
    int firstReg = regOperand(b.first, &wf);
    if (firstWritten && (firstReg == t || firstReg == r))
      continue;
    if (!b.names(t))
      continue;
    // R written by the line itself is read before it changes; R must not
    // be the first operand's register in a memory form that the line
    // writes through (nothing changes there).
    if (!deadAfter(ins, j, t))
      continue;
    std::string_view bl = lines[j];
    size_t hash = bl.find('#');
    std::string_view bcode = trimmed(bl.substr(0, hash));
    replaced[j] = indent + renamed(bcode, t, r);
    changed[j] = true;
    dropped[i] = true;
  }
  ShapeFolds shapes(lines, ins, homes, replaced, dropped, changed);
  for (size_t i = 0; i < ins.size(); i++)
    shapes.at(i);
  if (std::find(dropped.begin(), dropped.end(), true) == dropped.end())
    return false;
  std::string out;
  out.reserve(body.size());
  for (size_t i = 0; i < lines.size(); i++) {
    if (dropped[i])
      continue;
    out += changed[i] ? std::string_view(replaced[i]) : lines[i];
    out += '\n';
  }
  body.swap(out);
  return true;
}

std::vector<bool> Promoter::loopLines() const {
  std::unordered_map<std::string_view, size_t> labels;
  std::vector<int64_t> opened(lines_.size() + 1, 0);  // loops starting minus loops ending at each line
  for (size_t i = 0; i < lines_.size(); i++) {
    // Only labels and jumps matter: the rest is not read.
    std::string_view text = lines_[i].text;
    size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos || (text.back() != ':' && text[start] != 'j'))
      continue;
    Insn in = parse(text);
    if (!in.label.empty()) {
      labels.emplace(in.label, i);
      continue;
    }
    if (!in.code || in.mnemonic.front() != 'j')
      continue;
    auto it = labels.find(in.first);
    if (it != labels.end()) {
      opened[it->second]++;
      opened[i + 1]--;
    }
  }
  std::vector<bool> looped(lines_.size(), false);
  int64_t depth = 0;
  for (size_t i = 0; i < lines_.size(); i++) {
    depth += opened[i];
    looped[i] = depth > 0;
  }
  return looped;
}

// A fold can make the line before it the next fold's copy.
void x64FoldCopies(std::string& body, uint32_t homes, int rounds) {
  for (int round = 0; round < rounds && foldCopiesOnce(body, homes); round++) {
  }
}

void x64DropUnreadStores(std::string& body, std::string_view paramStores,
                         const std::vector<std::pair<int64_t, int64_t>>& objects,
                         const std::vector<std::pair<int64_t, int64_t>>& tainted) {
  Promoter p(objects, tainted);
  std::string stores(paramStores);
  if (p.scan(stores, true) && p.scan(body, false) && p.choose(0, INT64_MAX))
    p.rewrite(body, stores);
}

uint32_t x64PromoteSlots(std::string& body, std::string& paramStores, uint32_t usable,
                         const std::vector<std::pair<int64_t, int64_t>>& objects,
                         const std::vector<std::pair<int64_t, int64_t>>& tainted, int64_t worth) {
  Promoter p(objects, tainted);
  if (!p.scan(paramStores, true) || !p.scan(body, false))
    return 0;
  if (p.choose(usable, worth))
    p.rewrite(body, paramStores);
  x64FoldCopies(body, p.taken(), 4);
  return p.taken();
}

// ---- parameters read from their registers ---------------------------------
//
// The prologue stores each register parameter into its frame home, and the
// body reads it back from there: a load that waits on the store just made
// (the descent of a recursion does little else). Until something may
// change the register or the home, a read of the home's low part is the
// register. The scan follows the code from the body's start, into a label
// only when every way there is known (the jumps to it seen before it, no
// other mention of its name), and ends at the first call.

namespace {

struct Home {
  int64_t offset;
  int reg;
};

struct MemOperand {
  bool memory = false;
  bool onFrame = false;  // [rbp+K] alone
  bool onRip = false;
  int64_t offset = 0;
  int width = 0;  // from the size keyword, 0 when none
};

// A signed decimal number that is the whole text, false when it is not.
bool readNumber(std::string_view text, int64_t* value) {
  bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '-' || text.front() == '+'))
    text.remove_prefix(1);
  if (text.empty() || text.size() > 18)
    return false;
  int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9')
      return false;
    v = v * 10 + (c - '0');
  }
  *value = negative ? -v : v;
  return true;
}

// An operand (trimmed) as a memory reference: [rbp+K] or K[rbp] alone
// with its size keyword, or anything else in brackets.
MemOperand readOperand(std::string_view op) {
  MemOperand m;
  size_t open = op.find('[');
  if (open == std::string_view::npos)
    return m;
  m.memory = true;
  size_t close = op.find(']', open);
  if (close == std::string_view::npos || close + 1 != op.size())
    return m;
  std::string_view inner = op.substr(open + 1, close - open - 1);
  auto startsWith3 = [&](const char* word) {
    return inner.size() >= 3 && inner[0] == word[0] && inner[1] == word[1] && inner[2] == word[2];
  };
  if (startsWith3("rip")) {
    m.onRip = true;
    return m;
  }
  if (!startsWith3("rbp"))
    return m;
  int64_t displacement = 0;
  if (inner.size() > 3) {
    if ((inner[3] != '+' && inner[3] != '-') || !readNumber(inner.substr(3), &displacement))
      return m;
  }
  // A displacement before the bracket: -88[rbp].
  size_t digits = open;
  while (digits > 0 && ((op[digits - 1] >= '0' && op[digits - 1] <= '9') || op[digits - 1] == '-' || op[digits - 1] == '+'))
    digits--;
  if (digits < open) {
    int64_t before = 0;
    if (!readNumber(op.substr(digits, open - digits), &before))
      return m;
    displacement += before;
  }
  size_t end = digits;
  while (end > 0 && op[end - 1] == ' ')
    end--;
  if (end > 0) {
    if (end < 3 || lower(op[end - 3]) != 'p' || lower(op[end - 2]) != 't' || lower(op[end - 1]) != 'r')
      return m;
    m.width = widthOf(trimmed(op.substr(0, end - 3)));
    if (m.width == 0)
      return m;
  }
  m.onFrame = true;
  m.offset = displacement;
  return m;
}

// What the forwarding needs to know of a mnemonic: whether it changes
// nothing but its named operands (and the flags), and whether its memory
// operand may be a register instead.
enum : uint32_t { kPlain = 1, kTakesRegister = 2, kPlainWithOperands = 4 };

// A mnemonic of at most 8 bytes as one number, so that a row is found by
// comparing numbers: every line of the scan asks.
constexpr uint64_t packMnemonic(std::string_view m) {
  uint64_t packed = 0;
  for (size_t i = 0; i < m.size() && i < 8; i++)
    packed |= uint64_t{static_cast<unsigned char>(m[i])} << (8 * i);
  return packed;
}

uint32_t insnClass(std::string_view m) {
  struct Row {
    uint64_t name;
    uint32_t flags;
  };
  static constexpr Row rows[] = {
#define ROW(name, flags) {packMnemonic(name), flags}
      ROW("adc", 3),  ROW("add", 3),  ROW("and", 3),   ROW("cmp", 3),    ROW("cvtsi2sd", 2), ROW("cvtsi2ss", 2),
      ROW("dec", 3),  ROW("div", 2),  ROW("idiv", 2),  ROW("imul", 6),   ROW("inc", 3),      ROW("lea", 1),
      ROW("mov", 3),  ROW("movd", 3), ROW("movq", 3),  ROW("movsx", 3),  ROW("movsxd", 3),   ROW("movzx", 3),
      ROW("mul", 2),  ROW("neg", 3),  ROW("nop", 1),   ROW("not", 3),    ROW("or", 3),       ROW("pop", 3),
      ROW("push", 3), ROW("rol", 3),  ROW("ror", 3),   ROW("sal", 3),    ROW("sar", 3),      ROW("sbb", 3),
      ROW("shl", 3),  ROW("shr", 3),  ROW("sub", 3),   ROW("test", 3),   ROW("xchg", 2),     ROW("xor", 3),
#undef ROW
  };
  if (m.size() <= 8) {
    uint64_t packed = packMnemonic(m);
    for (const Row& r : rows)
      if (r.name == packed)
        return r.flags;
  }
  if ((m.size() >= 4 && m.substr(0, 3) == "set") || (m.size() >= 5 && m.substr(0, 4) == "cmov"))
    return kPlain | kTakesRegister;
  return 0;
}

bool plainInsn(size_t operands, std::string_view code, uint32_t flags) {
  if (flags & kPlainWithOperands)
    return operands >= 2;
  if (flags & kPlain)
    return true;
  // SSE operations write an xmm register or their memory operand alone.
  return operands >= 2 && code.find("xmm") != std::string_view::npos;
}

// Whether a line may name an argument register in any width: a word
// that merely holds the letters counts too.
bool mayName(std::string_view code, int reg) {
  auto has = [&](std::string_view part) { return code.find(part) != std::string_view::npos; };
  switch (reg) {
    case X64_RDI: return has("di");
    case X64_RSI: return has("si");
    case X64_RDX: return has("dx") || has("dl") || has("dh");
    case X64_RCX: return has("cx") || has("cl") || has("ch");
    case X64_R8: return has("r8");
    case X64_R9: return has("r9");
    default: return (regMask(code) >> reg) & 1u;
  }
}

bool readOnlyFirst(std::string_view m) { return m == "cmp" || m == "test" || m == "push"; }

// How often name occurs in the text as a word of its own, outside its
// definition and comments.
size_t mentionsOf(std::string_view text, std::string_view name) {
  size_t count = 0;
  for (size_t at = text.find(name); at != std::string_view::npos; at = text.find(name, at + 1)) {
    size_t end = at + name.size();
    if ((at > 0 && wordChar(text[at - 1])) || (end < text.size() && (wordChar(text[end]) || text[end] == ':')))
      continue;
    size_t lineStart = text.rfind('\n', at);
    lineStart = lineStart == std::string_view::npos ? 0 : lineStart + 1;
    if (text.substr(lineStart, at - lineStart).find('#') == std::string_view::npos)
      count++;
  }
  return count;
}

// Whether the body jumps through a register or memory anywhere.
bool jumpsIndirectly(std::string_view body) {
  for (size_t at = body.find("jmp "); at != std::string_view::npos; at = body.find("jmp ", at + 4)) {
    size_t target = at + 4;
    while (target < body.size() && body[target] == ' ')
      target++;
    if (target >= body.size() || body[target] == '.')
      continue;
    size_t end = body.find_first_of(" \n#", target);
    std::string_view word = body.substr(target, end == std::string_view::npos ? std::string_view::npos : end - target);
    int width = 0;
    if (word.find('[') != std::string_view::npos || sameWord(word, "qword") || decodeReg(word, &width) >= 0)
      return true;
  }
  return false;
}

// How often an own label is mentioned, from the writer's notes when there
// are some.
size_t mentionsOf(std::string_view text, std::string_view label, const X64BodyFacts* facts) {
  if (facts == nullptr)
    return mentionsOf(text, label);
  size_t number = 0;
  for (char c : label.substr(4))
    number = number * 10 + static_cast<size_t>(c - '0');
  const std::vector<int32_t>& mentions = *facts->labelMentions;
  return number < mentions.size() ? static_cast<size_t>(mentions[number]) : 0;
}

// The homes known at one point: at most one per argument register.
struct Homes {
  Home at[8];
  size_t n = 0;
  bool empty() const { return n == 0; }
  void clear() { n = 0; }
  void push_back(Home h) {
    if (n < std::size(at))
      at[n++] = h;
  }
  const Home* begin() const { return at; }
  const Home* end() const { return at + n; }
  template <class Test>
  void removeIf(Test test) {
    size_t kept = 0;
    for (size_t i = 0; i < n; i++)
      if (!test(at[i]))
        at[kept++] = at[i];
    n = kept;
  }
};

Homes meet(const Homes& a, const Homes& b) {
  Homes out;
  for (const Home& h : a)
    for (const Home& k : b)
      if (h.offset == k.offset && h.reg == k.reg)
        out.push_back(h);
  return out;
}

}  // namespace

void x64ForwardParams(std::string& body, std::string_view paramStores, const X64BodyFacts* facts) {
  Homes state;
  for (size_t at = 0; at < paramStores.size();) {
    size_t end = paramStores.find('\n', at);
    if (end == std::string_view::npos)
      end = paramStores.size();
    Insn in = parse(paramStores.substr(at, end - at));
    at = end + 1;
    int width = 0;
    int reg = regOperand(in.second, &width);
    MemOperand home = readOperand(in.first);
    // The stores also copy records through scratch registers: only an
    // argument register still holds what was stored.
    bool argument = false;
    for (const char* name : x64IntArgRegs())
      argument = argument || (reg >= 0 && std::string_view(name) == x64RegNames64[reg]);
    if (in.mnemonic == "mov" && argument && width == 8 && home.onFrame && home.width == 8)
      state.push_back({home.offset, reg});
  }
  if (state.empty())
    return;
  struct Edit {
    size_t from, to;
    const char* reg;
  };
  std::vector<Edit> edits;
  std::vector<std::pair<std::string_view, Homes>> pending;  // states at jumps to labels ahead
  bool reachable = true;
  int indirect = -1;  // whether the body jumps indirectly, -1 not yet known
  int labelsCrossed = 0;
  // The start of the body is what a short procedure runs; the scan is kept
  // short, so that long bodies cost nothing much.
  constexpr size_t kLines = 64;
  size_t lines = 0;
  for (size_t at = 0; at < body.size() && lines++ < kLines;) {
    size_t end = body.find('\n', at);
    if (end == std::string::npos)
      end = body.size();
    std::string_view line(body.data() + at, end - at);
    at = end + 1;
    if (state.empty() && pending.empty())
      break;
    // With nothing known only a label can bring something back.
    if (line.empty() || (state.empty() && line.back() != ':'))
      continue;
    size_t start = line.find_first_not_of(' ');
    if (start == std::string_view::npos || line[start] == '#')
      continue;
    Insn in = parse(line);
    if (!in.label.empty()) {
      Homes joined;
      size_t seen = 0;
      bool first = true;
      if (reachable) {
        joined = state;
        first = false;
      }
      for (auto it = pending.begin(); it != pending.end();) {
        if (it->first != in.label) {
          ++it;
          continue;
        }
        joined = first ? it->second : meet(joined, it->second);
        first = false;
        seen++;
        it = pending.erase(it);
      }
      bool known = !joined.empty() && ownLabel(in.label) && ++labelsCrossed <= 4;
      if (known && indirect < 0)
        indirect = (facts != nullptr ? facts->jumpsIndirectly : jumpsIndirectly(body)) ? 1 : 0;
      known = known && indirect == 0 && mentionsOf(body, in.label, facts) == seen;
      state = known ? joined : Homes{};
      reachable = true;
      continue;
    }
    if (!in.code)
      continue;
    // A directive in the body may be code of the user's own.
    if (in.mnemonic.front() == '.') {
      state.clear();
      continue;
    }
    std::string_view code = trimmed(line.substr(0, line.find('#')));
    if (in.mnemonic.front() == 'j') {
      if (ownLabel(in.first) && !state.empty())
        pending.emplace_back(in.first, state);
      if (in.mnemonic == "jmp") {
        state.clear();
        reachable = false;
      }
      continue;
    }
    // Up to three operands, as views into the line.
    std::string_view ops[3];
    size_t count = 0;
    if (!in.first.empty()) {
      std::string_view rest = code.substr(in.mnemonic.size());
      while (count < 3 && !rest.empty()) {
        size_t comma = rest.find(',');
        ops[count++] = trimmed(rest.substr(0, comma));
        if (comma == std::string_view::npos)
          break;
        rest = rest.substr(comma + 1);
      }
    }
    uint32_t flags = insnClass(in.mnemonic);
    if (!plainInsn(count, code, flags)) {
      state.clear();
      if (in.mnemonic == "ret")
        reachable = false;
      continue;
    }
    bool readsMemory = (flags & kTakesRegister) && in.mnemonic != "push" && in.mnemonic != "pop";
    for (size_t k = 0; k < count; k++) {
      if (ops[k].find('[') == std::string_view::npos)
        continue;
      MemOperand m;
      if (ops[k].find("rbp") != std::string_view::npos) {
        m = readOperand(ops[k]);
      } else {
        m.memory = true;
        m.onRip = ops[k].find("rip") != std::string_view::npos;
      }
      bool written = k == 0 && !readOnlyFirst(in.mnemonic);
      if (!m.onFrame) {
        // A store through a pointer may reach any home.
        if (written && !m.onRip)
          state.clear();
        continue;
      }
      if (written || in.mnemonic == "lea" || m.width == 0) {
        int64_t reach = m.width == 0 ? 1 : m.width;
        state.removeIf([&](const Home& h) { return h.offset < m.offset + reach && m.offset < h.offset + 8; });
        continue;
      }
      // A byte register of rsi or rdi cannot stand beside ah to dh.
      if (!readsMemory || m.width == 1)
        continue;
      for (const Home& h : state)
        if (h.offset == m.offset)
          edits.push_back({static_cast<size_t>(ops[k].data() - body.data()),
                           static_cast<size_t>(ops[k].data() - body.data()) + ops[k].size(),
                           regName(static_cast<X64Reg>(h.reg), m.width)});
    }
    state.removeIf([&](const Home& h) { return mayName(code, h.reg); });
  }
  if (edits.empty())
    return;
  std::string out;
  out.reserve(body.size());
  size_t copied = 0;
  for (const Edit& e : edits) {
    out.append(body, copied, e.from - copied);
    out += e.reg;
    copied = e.to;
  }
  out.append(body, copied);
  body.swap(out);
}

// ---- the common exit written at each jump to it ---------------------------
//
// A RETURN stores the result and jumps to the common exit, which loads it
// and tears the frame down. A short exit is written in place of each jump
// to it instead: the load then reads what the line before it stored, and
// the store, the frame going away, is read by no one.

namespace {

struct TextLine {
  size_t from, to;  // the line within its text, without the line break
};

TextLine lineAround(std::string_view text, size_t at) {
  size_t from = text.rfind('\n', at == 0 ? 0 : at - 1);
  from = (from == std::string_view::npos || at == 0) ? 0 : from + 1;
  size_t to = text.find('\n', at);
  return {from, to == std::string_view::npos ? text.size() : to};
}

// The last instruction line that ends before at, within the block; npos
// past a label or the text's start.
size_t codeBefore(std::string_view text, size_t at, TextLine* found) {
  while (at > 0) {
    TextLine line = lineAround(text, at - 1);
    Insn in = parse(text.substr(line.from, line.to - line.from));
    if (!in.label.empty())
      return std::string_view::npos;
    if (in.code) {
      *found = line;
      return line.from;
    }
    at = line.from;
  }
  return std::string_view::npos;
}

// A store of a register into a slot of the frame: its slot and register.
bool frameStore(const Insn& in, MemOperand* slot, int* reg, int* width) {
  if (in.mnemonic != "mov")
    return false;
  *slot = readOperand(in.first);
  *reg = regOperand(in.second, width);
  return slot->onFrame && slot->offset < 0 && slot->width != 0 && *reg >= 0 && *width == slot->width;
}

// Whether a line may read the bytes [offset, offset + width) of the frame.
bool mayRead(const Insn& in, int64_t offset, int width) {
  if (!in.code)
    return false;
  if (in.mnemonic == "call" || in.mnemonic.front() == 'j')
    return true;
  std::string_view ops[2] = {in.first, in.second};
  for (std::string_view op : ops) {
    MemOperand m = readOperand(op);
    if (!m.memory || m.onRip)
      continue;
    if (!m.onFrame)
      return true;
    int64_t reach = m.width == 0 ? 1 : m.width;
    if (m.offset < offset + width && offset < m.offset + reach)
      return true;
  }
  return false;
}

// The exit's lines for the place after `before` (the line ahead of the
// jump or the label): a load of what that line stores becomes a move, and
// the store goes when nothing after it reads the slot. *dropStore tells
// the caller to leave the store out; *loadGone is set when the load went.
std::string exitAfter(std::string_view body, size_t jumpAt, const std::vector<std::string_view>& exit,
                      bool* dropStore, TextLine* store, bool* loadGone) {
  std::string out;
  *dropStore = false;
  std::vector<std::string> lines(exit.begin(), exit.end());
  if (codeBefore(body, jumpAt, store) != std::string_view::npos && !lines.empty()) {
    Insn stored = parse(body.substr(store->from, store->to - store->from));
    MemOperand slot;
    int reg = -1, width = 0;
    if (frameStore(stored, &slot, &reg, &width)) {
      Insn load = parse(lines[0]);
      MemOperand from = readOperand(load.second);
      int dstWidth = 0;
      int dst = regOperand(load.first, &dstWidth);
      if (load.mnemonic == "mov" && from.onFrame && from.offset == slot.offset && from.width == width && dst >= 0 &&
          dstWidth == width) {
        const char* src = regName(static_cast<X64Reg>(reg), width);
        lines[0] = "   mov " + std::string(load.first) + ", " + src;
        *loadGone = true;
        if (dst == reg) {
          // A 32-bit move that made the value cleared the upper half the
          // load would clear.
          TextLine made;
          bool cleared = width == 8;
          if (!cleared && codeBefore(body, store->from, &made) != std::string_view::npos) {
            Insn m = parse(body.substr(made.from, made.to - made.from));
            int w = 0;
            cleared = m.mnemonic == "mov" && regOperand(m.first, &w) == dst && w == 4;
          }
          if (cleared)
            lines.erase(lines.begin());
        }
      }
      bool read = false;
      for (const std::string& line : lines)
        read = read || mayRead(parse(line), slot.offset, width);
      *dropStore = !read;
    }
  }
  for (const std::string& line : lines) {
    out += line;
    out += '\n';
  }
  return out;
}

// Where the line break before the exit label's definition ("NAME:" alone,
// after a line break) is, searched from the end: npos as soon as the lines
// after it could not be a short exit (a label, a directive, a third
// instruction), when the exit would not be written at the jumps anyway.
size_t exitDefinition(std::string_view body, std::string_view exitLabel) {
  size_t end = body.size();
  if (end == 0 || body[end - 1] != '\n')
    return std::string_view::npos;
  size_t instructions = 0;
  while (end > 0) {
    size_t from = body.rfind('\n', end - 1 == 0 ? 0 : end - 2);
    from = from == std::string_view::npos || end < 2 ? 0 : from + 1;
    std::string_view line = body.substr(from, end - 1 - from);
    if (line.size() == exitLabel.size() + 1 && line.back() == ':' && line.substr(0, exitLabel.size()) == exitLabel)
      return from > 0 ? from - 1 : std::string_view::npos;
    Insn in = parse(line);
    if (!in.label.empty() || (in.code && (in.mnemonic.front() == '.' || ++instructions > 2)))
      return std::string_view::npos;
    end = from;
  }
  return std::string_view::npos;
}

}  // namespace

bool x64DuplicateExit(std::string& body, std::string_view exitLabel, std::string_view epilogue,
                      const X64BodyFacts* facts) {
  size_t labelAt = exitDefinition(body, exitLabel);
  if (labelAt == std::string::npos)
    return false;
  size_t tailAt = labelAt + exitLabel.size() + 3;
  std::vector<std::string_view> exit;
  size_t tailCode = 0;
  for (std::string_view part : {std::string_view(body).substr(tailAt), epilogue}) {
    for (size_t at = 0; at < part.size();) {
      size_t end = part.find('\n', at);
      if (end == std::string_view::npos)
        end = part.size();
      std::string_view line = part.substr(at, end - at);
      at = end + 1;
      Insn in = parse(line);
      if (!in.label.empty() || (in.code && in.mnemonic.front() == '.'))
        return false;
      if (!in.code)
        continue;
      bool tail = part.data() != epilogue.data();
      if (tail && (++tailCode > 2 || !plainInsn(in.second.empty() ? 1 : 2, line, insnClass(in.mnemonic))))
        return false;
      exit.push_back(line);
    }
  }
  if (exit.empty() || parse(exit.back()).mnemonic != "ret")
    return false;
  // The jumps to the exit, each a line of its own.
  std::vector<TextLine> jumps;
  std::string_view text = body;
  size_t mentioned = mentionsOf(text, exitLabel, facts);
  for (size_t at = mentioned == 0 ? std::string_view::npos : text.find(exitLabel); at != std::string_view::npos && at < labelAt;
       at = text.find(exitLabel, at + 1)) {
    TextLine line = lineAround(text, at);
    Insn in = parse(text.substr(line.from, line.to - line.from));
    if (in.code && in.mnemonic == "jmp" && in.first == exitLabel && (jumps.empty() || jumps.back().from != line.from))
      jumps.push_back(line);
  }
  bool allJumps = jumps.size() == mentioned;
  if (jumps.empty() && !(allJumps && tailCode > 0))
    return false;
  bool loadGone = false;
  std::string out;
  out.reserve(body.size() + jumps.size() * 64);
  size_t copied = 0;
  for (const TextLine& jump : jumps) {
    bool dropStore = false;
    TextLine store{};
    std::string lines = exitAfter(text, jump.from, exit, &dropStore, &store, &loadGone);
    if (dropStore && store.from >= copied) {
      out.append(text.substr(copied, store.from - copied));
      copied = store.to + 1;
    }
    out.append(text.substr(copied, jump.from - copied));
    out += lines;
    copied = jump.to + 1;
  }
  // With no jump left the label is only fallen into: the store before it
  // and the load after it meet as at a jump.
  if (allJumps && tailCode > 0) {
    bool dropStore = false;
    TextLine store{};
    std::string_view before = text.substr(0, labelAt + 1);
    std::string lines = exitAfter(before, before.size(), exit, &dropStore, &store, &loadGone);
    if (dropStore && store.from >= copied) {
      out.append(text.substr(copied, store.from - copied));
      copied = store.to + 1;
    }
    out.append(text.substr(copied, tailAt - copied));
    // The epilogue's lines are the last of them and follow as before.
    size_t epilogueLines = exit.size() - tailCode;
    size_t cut = lines.size();
    for (size_t n = 0; n <= epilogueLines && cut > 0; cut--)
      if (lines[cut - 1] == '\n' && ++n > epilogueLines)
        break;
    out.append(lines, 0, cut);
    copied = text.size();
  }
  out.append(text.substr(copied));
  body.swap(out);
  return loadGone;
}
