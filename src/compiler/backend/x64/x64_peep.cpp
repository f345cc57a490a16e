// 64-bit back end peephole optimiser: a text-level pass over the lines as
// they are written, holding one move, lea or jmp and rewriting the next line
// against it. Replaced lines stay in the output as comments, marked with the
// rule that replaced them. It relies on the register discipline: a register
// that receives a value in one line and is read in the next is not read
// again, so the intermediate register can be bypassed. Where that does not
// hold it asks the register state: a compare's copy goes only when the
// compare freed it, and a call's argument register keeps its load.
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include "backend/x64/x64.h"

namespace {

// An operand of the held line, copied out of the line: short ones (nearly
// all) in place, so holding a line costs no allocation.
class HeldText {
public:
  HeldText() = default;
  HeldText(const HeldText& o) { assign(o.view()); }
  HeldText& operator=(const HeldText& o) {
    if (this != &o)
      assign(o.view());
    return *this;
  }
  HeldText& operator=(std::string_view v) {
    assign(v);
    return *this;
  }
  operator std::string_view() const { return view(); }
  std::string_view view() const { return len_ <= kRoom ? std::string_view(room_, len_) : std::string_view(long_); }
  bool empty() const { return len_ == 0; }
  void clear() { len_ = 0; }

private:
  static constexpr uint32_t kRoom = 46;
  void assign(std::string_view v) {
    if (v.size() <= kRoom) {
      x64CopyShort(room_, v.data(), v.size());
      len_ = static_cast<uint32_t>(v.size());
    } else {
      long_.assign(v);
      len_ = kRoom + 1;
    }
  }
  uint32_t len_ = 0;
  char room_[kRoom];
  std::string long_;
};

struct Kept {
  HeldText dst;       // first operand of the held line (a held jmp: its target)
  HeldText src;       // second operand
  HeldText mnemonic;  // mnemonic of a held move
  int kind = 0;          // 0 a move (or nothing), 1 a lea, 2 a jmp, 3 a movsxd of a register onto
                         // itself, 4 a movsxd of a DWORD in memory
  size_t pos = std::string::npos;  // where the held line starts in bodyText
};

Kept kept;

void reset() {
  kept.dst.clear();
  kept.src.clear();
  kept.mnemonic.clear();
  kept.kind = 0;
}

// Every line passes through here: the line is read through views, and
// text is built only for the lines that are rewritten.
bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
bool startsWithChar(std::string_view s, char c) { return !s.empty() && s[0] == c; }
bool contains(std::string_view s, std::string_view p) { return s.find(p) != std::string_view::npos; }

// Whether s holds text followed by the character after.
bool containsFollowed(std::string_view s, std::string_view text, char after) {
  for (size_t at = s.find(text); at != std::string_view::npos; at = s.find(text, at + 1))
    if (at + text.size() < s.size() && s[at + text.size()] == after)
      return true;
  return false;
}

// Whether s holds "[" + reg + "]".
bool containsBracketed(std::string_view s, std::string_view reg) {
  for (size_t at = s.find(reg); at != std::string_view::npos; at = s.find(reg, at + 1))
    if (at > 0 && s[at - 1] == '[' && at + reg.size() < s.size() && s[at + reg.size()] == ']')
      return true;
  return false;
}

bool isBracketed(std::string_view s, std::string_view reg) {
  return s.size() == reg.size() + 2 && s.front() == '[' && s.back() == ']' && s.substr(1, reg.size()) == reg;
}

// Text built for a rewrite; the buffer lives on, so a rewrite allocates
// nothing once it has grown.
std::string& cat(std::initializer_list<std::string_view> parts) {
  static std::string out;
  out.clear();
  for (std::string_view p : parts)
    out += p;
  return out;
}

// The rewritten line the writer appends instead of the one it was given.
std::string rewritten;
bool replaced;

void prefixed(std::string_view marker, std::string_view line) {
  replaced = true;
  rewritten.assign(marker);
  rewritten += line;
}

// Whether the call whose arguments are being loaded reads the register:
// a value moved there is an argument even when the next line reads it too
// (Windows hands a variadic callee a floating argument in both files).
bool callReads(std::string_view reg) {
  if (!x64State.inCallSetup)
    return false;
  if (startsWith(reg, "xmm")) {
    int n = std::atoi(std::string(reg.substr(3)).c_str());
    return reg.size() > 3 && n < (x64State.sysV ? 8 : 4);
  }
  for (const char* arg : x64IntArgRegs()) {
    int r = 0;
    while (r < 16 && std::strcmp(x64RegNames64[r], arg) != 0)
      r++;
    for (const char* const* names : {x64RegNames64, x64RegNames32, x64RegNames16, x64RegNames8})
      if (r < 16 && reg == names[r])
        return true;
  }
  return false;
}

// Comments out the held line: its indentation becomes the rule's marker.
// A load of the coming call's argument register stays.
bool commentKept(const char* marker) {
  std::string& body = x64State.bodyText;
  if (kept.pos == std::string::npos || kept.pos + 3 > body.size() || (kept.kind != 2 && callReads(kept.dst)))
    return false;
  if (std::strlen(marker) == 3)
    std::memcpy(body.data() + kept.pos, marker, 3);  // in place: the line keeps its length
  else
    body.replace(kept.pos, 3, marker);
  return true;
}

// Where the new instruction line of a rewrite of line will start.
size_t rewriteAt(std::string_view line) {
  size_t indent = static_cast<size_t>(x64State.indent * 3);
  return x64State.bodyText.size() + indent + 3 + line.size() + 1;
}

// The line becomes its commented form followed by the new instruction
// (the parts); returns where the new instruction line will start.
size_t rewrite(std::string_view line, const char* marker, std::initializer_list<std::string_view> parts, int rule) {
  replaced = true;
  size_t at = rewriteAt(line);
  size_t indent = static_cast<size_t>(x64State.indent * 3);
  char digits[4];
  size_t n = 0;
  if (rule >= 10)
    digits[n++] = static_cast<char>('0' + rule / 10);
  digits[n++] = static_cast<char>('0' + rule % 10);
  std::string_view markerText = marker;
  constexpr std::string_view optim = " #Optim ";
  size_t size = markerText.size() + line.size() + 1 + indent + optim.size() + n;
  for (std::string_view p : parts)
    size += p.size();
  // Sized once and filled in place: most lines that pass are rewritten.
  std::string& out = rewritten;
  out.assign(size, ' ');
  char* to = out.data();
  auto put = [&to](std::string_view p) {
    x64CopyShort(to, p.data(), p.size());
    to += p.size();
  };
  put(markerText);
  put(line);
  *to++ = '\n';
  to += indent;
  for (std::string_view p : parts)
    put(p);
  put(optim);
  put(std::string_view(digits, n));
  return at;
}

void keep(std::string_view dst, std::string_view src, std::string_view mnemonic, size_t pos) {
  kept.dst = dst;
  kept.src = src;
  kept.mnemonic = mnemonic;
  kept.pos = pos;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isXmm(std::string_view op) { return startsWith(op, "xmm"); }

// Width in bytes of a general register's name, 0 for anything else.
int generalWidth(std::string_view op) {
  static constexpr std::string_view legacy[] = {"ax", "bx", "cx", "dx", "si", "di", "sp", "bp"};
  // Memory operands and immediates, nearly all that is asked, at once.
  if (op.size() < 2 || (op.size() > 3 && op[0] != 'r'))
    return 0;
  if (op.size() == 3 && op[0] == 'r' && !isDigit(op[1])) {
    for (std::string_view r : legacy)
      if (op.substr(1, 2) == r)
        return 8;
    return 0;
  }
  if (op.size() == 3 && op[0] == 'e') {
    for (std::string_view r : legacy)
      if (op.substr(1, 2) == r)
        return 4;
    return 0;
  }
  if (op.size() >= 2 && op[0] == 'r' && isDigit(op[1])) {
    size_t digits = op.find_first_not_of("0123456789", 1);
    if (digits == std::string_view::npos)
      return 8;
    if (digits + 1 != op.size())
      return 0;
    return op[digits] == 'd' ? 4 : op[digits] == 'w' ? 2 : op[digits] == 'b' ? 1 : 0;
  }
  for (std::string_view r : legacy)
    if (op == r)
      return 2;
  static constexpr std::string_view bytes[] = {"al", "bl", "cl", "dl", "ah", "bh", "ch", "dh", "sil", "dil", "spl", "bpl"};
  for (std::string_view r : bytes)
    if (op == r)
      return 1;
  return 0;
}

bool isGeneral(std::string_view op) { return generalWidth(op) != 0; }

// Whether s holds word, in either case.
bool containsUpper(std::string_view s, std::string_view word) {
  for (size_t at = 0; at + word.size() <= s.size(); at++) {
    size_t i = 0;
    while (i < word.size() && std::toupper(static_cast<unsigned char>(s[at + i])) == word[i])
      i++;
    if (i == word.size())
      return true;
  }
  return false;
}

// Width a memory operand's size word gives, 0 without one.
int memoryWidth(std::string_view op) {
  size_t bracket = op.find('[');
  if (bracket == std::string_view::npos)
    return 0;
  std::string_view head = op.substr(0, bracket);
  if (containsUpper(head, "QWORD"))
    return 8;
  if (containsUpper(head, "DWORD"))
    return 4;
  if (containsUpper(head, "WORD"))
    return 2;
  return containsUpper(head, "BYTE") ? 1 : 0;
}

// Bytes a move carries: the SSE moves say it themselves, a plain mov
// takes it from a register or a memory operand's size word.
int moveWidth(std::string_view mnemonic, std::string_view dst, std::string_view src) {
  if (mnemonic == "movss" || mnemonic == "movd")
    return 4;
  if (mnemonic == "movsd" || mnemonic == "movq")
    return 8;
  if (mnemonic != "mov")
    return 0;
  for (std::string_view op : {dst, src}) {
    if (int w = generalWidth(op))
      return w;
  }
  for (std::string_view op : {dst, src}) {
    if (int w = memoryWidth(op))
      return w;
  }
  return 0;
}

// The move that copies width bytes from the register src to dst, or ""
// where x86-64 has no such form.
std::string_view moveMnemonic(std::string_view dst, std::string_view src, int width) {
  bool xmmDst = isXmm(dst);
  bool xmmSrc = isXmm(src);
  int dstWidth = xmmDst ? width : isGeneral(dst) ? generalWidth(dst) : memoryWidth(dst);
  int srcWidth = xmmSrc ? width : generalWidth(src);
  if ((dstWidth != 0 && dstWidth != width) || srcWidth != width)
    return "";
  if (!xmmDst && !xmmSrc)
    return "mov";
  if (xmmDst && xmmSrc)
    return width == 4 ? "movss" : width == 8 ? "movsd" : "";
  if (isGeneral(dst) || isGeneral(src))
    return width == 4 ? "movd" : width == 8 ? "movq" : "";
  return width == 4 ? "movss" : width == 8 ? "movsd" : "";
}

bool startsUpper(std::string_view s, std::string_view word) {
  return s.size() >= word.size() && containsUpper(s.substr(0, word.size()), word);
}

// A decimal constant, perhaps negative.
bool isInteger(std::string_view s) {
  if (!s.empty() && s[0] == '-')
    s.remove_prefix(1);
  if (s.empty())
    return false;
  for (char c : s)
    if (!isDigit(c))
      return false;
  return true;
}

// The registers that hold only allocated values, by their 64-bit names:
// one of them that a line has read holds nothing afterwards.
bool allocatedOnly(std::string_view reg) {
  static constexpr std::string_view names[] = {"rbx", "r8", "r9", "r10", "r11", "r12", "r13", "r14", "r15"};
  for (std::string_view n : names)
    if (reg == n)
      return true;
  return false;
}

// A name of at most three bytes as one number, its length in the top byte.
uint32_t packName(std::string_view name) {
  uint32_t v = static_cast<uint32_t>(name.size()) << 24;
  for (size_t i = 0; i < name.size() && i < 3; i++)
    v |= static_cast<uint32_t>(static_cast<unsigned char>(name[i])) << (8 * i);
  return v;
}

bool regFree(std::string_view reg) {
  // The 64-bit names have two or three letters.
  static const auto names = [] {
    std::array<uint32_t, 16> n;
    for (int r = 0; r < 16; r++)
      n[r] = packName(x64RegNames64[r]);
    return n;
  }();
  if (reg.size() < 2 || reg.size() > 3)
    return false;
  uint32_t key = packName(reg);
  for (int r = 0; r < 16; r++)
    if (key == names[r])
      return x64RegState[r] == X64_REG_FREE;
  return false;
}

void errorLines(const std::string& text) {
  x64EmitLine("", 0);
  x64EmitLine("FOUND AN ERROR : " + text, 0);
  x64EmitLine("", 0);
  if (x64State.firstError.empty())
    x64State.firstError = text;
}

}  // namespace

void x64PeepholeReset() {
  reset();
  kept.pos = std::string::npos;
}

namespace {
Kept heldKept;
}  // namespace

// The held line of a procedure set aside goes with it: its position is in
// that procedure's body.
void x64PeepholeSetAside() {
  heldKept = kept;
  x64PeepholeReset();
}

// A position left from a line no longer held is set again before use.
size_t x64PeepholeHeldAt() { return kept.kind != 0 || !kept.dst.empty() ? kept.pos : std::string::npos; }

void x64PeepholeShift(size_t removed) {
  kept.pos = kept.pos != std::string::npos && kept.pos >= removed ? kept.pos - removed : std::string::npos;
}

void x64PeepholeTakeUp() {
  kept = heldKept;
  heldKept = Kept{};
}

bool x64PeepholeEnabled() {
  static const bool enabled = [] {
    const char* off = std::getenv("ZQC_X64_NO_PEEPHOLE");
    return off == nullptr || *off == 0;
  }();
  return enabled;
}

namespace {

// Three or four bytes of a text as one number, as mnemonics are compared.
constexpr uint32_t byteAt(std::string_view s, size_t i) { return static_cast<unsigned char>(s[i]); }
constexpr uint32_t word3(std::string_view s) { return byteAt(s, 0) | byteAt(s, 1) << 8 | byteAt(s, 2) << 16; }
constexpr uint32_t word4(std::string_view s) { return word3(s) | byteAt(s, 3) << 24; }

// Whether a rule reads the line: a move, lea, jmp or cmp, or scalar SSE
// arithmetic. Read as two numbers: every line passes here.
bool ruleReads(std::string_view line) {
  if (line.size() < 3)
    return false;
  uint32_t m3 = word3(line);
  if (m3 == word3("mov") || m3 == word3("lea") || m3 == word3("jmp") || m3 == word3("cmp"))
    return true;
  if (line.size() < 4)
    return false;
  uint32_t m4 = word4(line);
  return m4 == word4("adds") || m4 == word4("subs") || m4 == word4("muls") || m4 == word4("divs");
}

void optimise(std::string_view line, const X64LineFacts* facts) {
  std::string_view text = line;
  std::string_view m3 = text.substr(0, 3);
  std::string_view m4 = text.substr(0, 4);
  if (kept.kind == 2) {
    if (containsFollowed(text, kept.dst, ':') && commentKept("#O9"))
      x64NoteLabelMention(kept.dst, -1);
    reset();
    return;
  }

  // Views into text, taken before any line of an error report is written.
  const X64LineFacts& split = facts != nullptr ? *facts : x64LineFacts(text);
  std::string_view mn = text.substr(0, split.mnemonicLen);
  std::string_view o1 = text.substr(split.o1At, split.o1Len);
  std::string_view o2 = text.substr(split.o2At, split.o2Len);
  size_t here = x64State.bodyText.size();

  // A value extended to 64 bits and then stored as its low 32 bits alone
  // needed no extension, once the store has read it for the last time.
  // An extended value moved on to another register is extended there.
  if (kept.kind == 3) {
    if (mn == "mov" && o2 == kept.src && startsUpper(o1, "DWORD PTR ") && !contains(o1, kept.dst) &&
        regFree(kept.dst)) {
      commentKept("#17");
    } else if (mn == "mov" && o2 == kept.dst && generalWidth(o1) == 8 && o1 != "rsp" && o1 != "rbp" &&
               regFree(kept.dst)) {
      commentKept("#19");
      rewrite(line, "#19", {"movsxd ", o1, ", ", kept.src}, 19);
      reset();
      return;
    }
    reset();
  }
  // A DWORD loaded only to be compared with a constant is compared where
  // it lies: the signed and unsigned orders of the 32-bit values are those
  // of their sign extensions.
  if (kept.kind == 4) {
    if (mn == "cmp" && o1 == kept.dst && isInteger(o2) && regFree(kept.dst)) {
      commentKept("#18");
      rewrite(line, "#18", {"cmp ", kept.src, ", ", o2}, 18);
      reset();
      return;
    }
    reset();
  }

  if (m3 == "mov") {
    if (o1 == o2) {
      prefixed("#O0", line);
      reset();
      return;
    }
    if (mn == "movsxd" || mn == "movsx" || mn == "movzx") {
      reset();
      bool self = generalWidth(o2) == 4 && o2.substr(0, o2.size() - 1) == o1 && o2.back() == 'd';
      bool loaded = startsUpper(o2, "DWORD PTR ") && o2.back() == ']' && !contains(o2, o1);
      if (mn == "movsxd" && allocatedOnly(o1) && (self || loaded)) {
        kept.kind = self ? 3 : 4;
        kept.dst = o1;
        kept.src = o2;
        kept.pos = here;
      }
      return;
    }
    if (kept.kind == 1) {
      std::string_view r = kept.dst;
      std::string_view x = kept.src;
      if (containsBracketed(o1, r)) {
        if (startsWithChar(o2, 'r') || startsWithChar(o2, 'e') || (!o2.empty() && isDigit(o2.back()))) {
          commentKept("#O4");
          rewrite(line, "#O4", {mn, " ", o1.substr(0, o1.find('[')), x, ", ", o2}, 4);
        }
        reset();
        return;
      }
      if (startsWithChar(o1, 'r') && o2 == r) {
        // The new lea is held in turn; its address stays x.
        commentKept("#O5");
        kept.pos = rewrite(line, "#O5", {"lea ", o1, ", ", x}, 5);
        kept.dst = o1;
        return;
      }
      if (startsWithChar(o1, 'r') && isBracketed(o2, r)) {
        commentKept("#O7");
        rewrite(line, "#O7", {mn, " ", o1, ", ", x}, 7);
        reset();
        return;
      }
      kept.kind = 0;
      keep(o1, o2, mn, here);
      return;
    }
    std::string_view a = kept.dst;
    std::string_view b = kept.src;
    std::string_view k = kept.mnemonic;
    if (o2 != a) {
      keep(o1, o2, mn, here);
      return;
    }
    if (o1 == b) {
      keep(o1, o2, mn, here);
      prefixed("#O1 ", line);
      return;
    }
    if (b.empty()) {
      errorLines(cat({"prev/part empty part1=", o1, " part2=", o2, " prevpart1=", a, " prevpart2=", b}));
      return;
    }
    // The two moves must carry the same width, or the bypass would drop
    // or invent bytes (a 4-byte store of what an 8-byte move loaded).
    int width = moveWidth(k, a, b);
    if (width == 0 || width != moveWidth(mn, o1, o2)) {
      keep(o1, o2, mn, here);
      return;
    }
    bool memoryA = contains(a, "[");
    bool registerB = isGeneral(b) || isXmm(b);
    int rule = isXmm(b) ? 3 : startsWithChar(b, 'r') ? 2 : startsWithChar(b, 'e') ? 16 : 6;
    // A loaded value or a constant only moves on into a general register,
    // and movss/movsd of memory have no general-register form.
    if (!registerB && (!isGeneral(o1) || memoryA || k == "movss" || k == "movsd")) {
      keep(o1, o2, mn, here);
      return;
    }
    std::string_view newMn = registerB ? moveMnemonic(o1, b, width) : k;
    if (newMn.empty()) {
      keep(o1, o2, mn, here);
      return;
    }
    static const char* const markers[] = {"", "", "#O2", "#O3", "", "", "#O6"};
    const char* marker = rule == 16 ? "#16" : markers[rule];
    if (!memoryA)
      commentKept(marker);
    kept.pos = rewrite(line, marker, {newMn, " ", o1, ", ", b}, rule);
    // The held move becomes the new one; its source stays b.
    kept.kind = 0;
    kept.dst = o1;
    kept.mnemonic = newMn;
    return;
  }

  if (m3 == "lea") {
    if (contains(text, "   add ")) {
      kept.dst.clear();
      kept.src.clear();
      return;
    }
    kept.kind = 1;
    kept.dst = o1;
    kept.src = o2;
    kept.pos = here;
    return;
  }

  if (m3 == "jmp") {
    if (kept.kind == 0 && !kept.dst.empty() && o1 == kept.dst) {
      commentKept("#10");
      rewrite(line, "#10", {"jmp ", kept.src}, 10);
      x64NoteLabelMention(kept.src);
      reset();
      return;
    }
    kept.dst = o1;
    kept.kind = 2;
    kept.pos = here;
    return;
  }

  if (m3 == "cmp") {
    if (kept.dst.empty())
      return;
    if (kept.kind == 1 || !startsWithChar(o1, 'r')) {
      reset();
      return;
    }
    // The copy goes only where the compare read it for the last time, as
    // the tracker's state says: a register that holds a value read later,
    // or an argument's, stays.
    if (o1 == kept.dst && startsWithChar(kept.src, 'r') && regFree(kept.dst)) {
      commentKept("#13");
      rewrite(line, "#13", {"cmp ", kept.src, ", ", o2}, 13);
    } else if (o2 == kept.dst && contains(kept.src, "[")) {
      commentKept("#14");
      rewrite(line, "#14", {"cmp ", o1, ", ", kept.src}, 14);
    }
    reset();
    return;
  }

  if (m4 == "adds" || m4 == "subs" || m4 == "muls" || m4 == "divs") {
    if (kept.dst == o2 && contains(kept.src, "[r")) {
      commentKept("#15");
      rewrite(line, "#15", {mn, " ", o1, ", ", kept.src}, 15);
    }
    reset();
    return;
  }

  reset();
}

}  // namespace

std::string_view check_optim(std::string_view line, const X64LineFacts* facts) {
  replaced = false;
  // Only the body is edited; a line elsewhere breaks every chain. So does a
  // line no rule reads when the held line does not look at what follows it:
  // its operands are not needed.
  if (line.empty() || x64State.buffer != X64_BUF_BODY || (kept.kind < 2 && !ruleReads(line))) {
    reset();
    return line;
  }
  optimise(line, facts);
  return replaced ? std::string_view(rewritten) : line;
}
