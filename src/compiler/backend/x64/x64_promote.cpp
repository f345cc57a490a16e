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
#include <algorithm>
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
  static const char* const plain[] = {
      "mov",  "movzx", "movsx", "movsxd", "add",  "sub",  "and",  "or",   "xor",  "cmp",   "adc",    "sbb",
      "test", "imul",  "idiv",  "div",    "mul",  "inc",  "dec",  "neg",  "not",  "shl",   "shr",    "sar",
      "sal",  "rol",   "ror",   "push",   "pop",  "xchg", "movq", "movd", "cvtsi2sd", "cvtsi2ss"};
  for (const char* p : plain)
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

// One memory operand on rbp in a line of the body.
struct Access {
  size_t line;      // index into the lines
  size_t from, to;  // the text replaced: size keyword to closing bracket, within the line
  int64_t offset;
  int width;
};

struct Line {
  std::string_view text;
  bool paramStore;  // in the prologue's parameter stores, not the body
};

struct Slot {
  int64_t offset;
  int width;
  int64_t uses = 0;
  bool keep = false;  // some access stays in memory
};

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
  bool choose(uint32_t usable) {
    for (const Access& a : accesses_)
      slotAt(a.offset, a.width).uses++;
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
      if (overlaps || s->keep || s->uses < 2 || s->offset >= 0 || !insideObject(s->offset, s->width) ||
          isTainted(s->offset, s->width))
        continue;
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
    return taken_ != 0;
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
      for (; next < accesses_.size() && accesses_[next].line == i; next++) {
        const Access& a = accesses_[next];
        auto it = assigned_.find(key(a.offset, a.width));
        if (it == assigned_.end())
          continue;
        out.append(text.substr(copied, a.from - copied));
        out += regName(it->second, a.width);
        copied = a.to;
      }
      out.append(text.substr(copied));
      out += '\n';
    }
    body.swap(newBody);
    paramStores.swap(newStores);
  }

 private:
  static int64_t key(int64_t offset, int width) { return offset * 16 + width; }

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

  void noteRegisters(std::string_view code) {
    size_t i = 0;
    while (i < code.size()) {
      if (!wordChar(code[i])) {
        i++;
        continue;
      }
      size_t start = i;
      while (i < code.size() && wordChar(code[i]))
        i++;
      std::string_view w = code.substr(start, i - start);
      for (int r = 0; r < 16; r++)
        if (w == x64RegNames64[r] || w == x64RegNames32[r] || w == x64RegNames16[r] || w == x64RegNames8[r])
          mentioned_ |= 1u << r;
    }
  }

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
      if (!takesRegister(mnemonic) || found > 1 || lineHighByte) {
        slotAt(offset, width).keep = true;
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
  uint32_t mentioned_ = 0;
  uint32_t taken_ = 0;
};

}  // namespace

uint32_t x64PromoteSlots(std::string& body, std::string& paramStores, uint32_t usable,
                         const std::vector<std::pair<int64_t, int64_t>>& objects,
                         const std::vector<std::pair<int64_t, int64_t>>& tainted) {
  Promoter p(objects, tainted);
  if (!p.scan(paramStores, true) || !p.scan(body, false))
    return 0;
  if (!p.choose(usable))
    return 0;
  p.rewrite(body, paramStores);
  return p.taken();
}
