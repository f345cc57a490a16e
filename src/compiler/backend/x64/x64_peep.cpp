// 64-bit back end peephole optimiser: a text-level pass over the lines as
// they are written, holding one move, lea or jmp and rewriting the next line
// against it. Replaced lines stay in the output as comments, marked with the
// rule that replaced them. It relies on the register discipline: a register
// that receives a value in one line and is read in the next is not read
// again, so the intermediate register can be bypassed.
#include <cctype>
#include <cstdlib>
#include <string>

#include "backend/x64/x64.h"

namespace {

struct Kept {
  std::string dst;       // first operand of the held line (a held jmp: its target)
  std::string src;       // second operand
  std::string mnemonic;  // mnemonic of a held move
  int kind = 0;          // 0 a move (or nothing), 1 a lea, 2 a jmp
  size_t pos = std::string::npos;  // where the held line starts in bodyText
};

Kept kept;

void reset() {
  kept.dst.clear();
  kept.src.clear();
  kept.mnemonic.clear();
  kept.kind = 0;
}

std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos)
    return "";
  size_t e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

bool startsWith(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }
bool contains(const std::string& s, const std::string& p) { return s.find(p) != std::string::npos; }

// Comments out the held line: its indentation becomes the rule's marker.
void commentKept(const char* marker) {
  std::string& body = x64State.bodyText;
  if (kept.pos == std::string::npos || kept.pos + 3 > body.size())
    return;
  body.replace(kept.pos, 3, marker);
}

// The line becomes its commented form followed by the new instruction;
// returns where the new instruction line will start.
size_t rewrite(std::string& line, const char* marker, const std::string& text, int rule) {
  size_t indent = static_cast<size_t>(x64State.indent * 3);
  size_t at = x64State.bodyText.size() + indent + 3 + line.size() + 1;
  line = std::string(marker) + line + "\n" + std::string(indent, ' ') + text + " #Optim " + std::to_string(rule);
  return at;
}

void keep(const std::string& dst, const std::string& src, const std::string& mnemonic, size_t pos) {
  kept.dst = dst;
  kept.src = src;
  kept.mnemonic = mnemonic;
  kept.pos = pos;
}

bool isXmm(const std::string& op) { return startsWith(op, "xmm"); }

// Width in bytes of a general register's name, 0 for anything else.
int generalWidth(const std::string& op) {
  static const char* const legacy[] = {"ax", "bx", "cx", "dx", "si", "di", "sp", "bp"};
  if (op.size() == 3 && op[0] == 'r' && !std::isdigit(static_cast<unsigned char>(op[1]))) {
    for (const char* r : legacy)
      if (op.compare(1, 2, r) == 0)
        return 8;
    return 0;
  }
  if (op.size() == 3 && op[0] == 'e') {
    for (const char* r : legacy)
      if (op.compare(1, 2, r) == 0)
        return 4;
    return 0;
  }
  if (op.size() >= 2 && op[0] == 'r' && std::isdigit(static_cast<unsigned char>(op[1]))) {
    size_t digits = op.find_first_not_of("0123456789", 1);
    if (digits == std::string::npos)
      return 8;
    if (digits + 1 != op.size())
      return 0;
    return op[digits] == 'd' ? 4 : op[digits] == 'w' ? 2 : op[digits] == 'b' ? 1 : 0;
  }
  for (const char* r : legacy)
    if (op == r)
      return 2;
  static const char* const bytes[] = {"al", "bl", "cl", "dl", "ah", "bh", "ch", "dh", "sil", "dil", "spl", "bpl"};
  for (const char* r : bytes)
    if (op == r)
      return 1;
  return 0;
}

bool isGeneral(const std::string& op) { return generalWidth(op) != 0; }

// Width a memory operand's size word gives, 0 without one.
int memoryWidth(const std::string& op) {
  if (!contains(op, "["))
    return 0;
  std::string upper;
  for (char c : op.substr(0, op.find('[')))
    upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (contains(upper, "QWORD"))
    return 8;
  if (contains(upper, "DWORD"))
    return 4;
  if (contains(upper, "WORD"))
    return 2;
  return contains(upper, "BYTE") ? 1 : 0;
}

// Bytes a move carries: the SSE moves say it themselves, a plain mov
// takes it from a register or a memory operand's size word.
int moveWidth(const std::string& mnemonic, const std::string& dst, const std::string& src) {
  if (mnemonic == "movss" || mnemonic == "movd")
    return 4;
  if (mnemonic == "movsd" || mnemonic == "movq")
    return 8;
  if (mnemonic != "mov")
    return 0;
  for (const std::string* op : {&dst, &src}) {
    if (int w = generalWidth(*op))
      return w;
  }
  for (const std::string* op : {&dst, &src}) {
    if (int w = memoryWidth(*op))
      return w;
  }
  return 0;
}

// The move that copies width bytes from the register src to dst, or ""
// where x86-64 has no such form.
std::string moveMnemonic(const std::string& dst, const std::string& src, int width) {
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

bool x64PeepholeEnabled() {
  static const bool enabled = [] {
    const char* off = std::getenv("ZQC_X64_NO_PEEPHOLE");
    return off == nullptr || *off == 0;
  }();
  return enabled;
}

void check_optim(std::string& line) {
  // Only the body is edited; a line elsewhere breaks every chain.
  if (line.empty() || x64State.buffer != X64_BUF_BODY) {
    reset();
    return;
  }
  std::string m3 = line.substr(0, 3);
  std::string m4 = line.substr(0, 4);
  size_t blank = line.find(' ');
  std::string mn = line.substr(0, blank);
  size_t comma = line.find(',');
  size_t hash = line.find('#');
  size_t end = hash != std::string::npos ? (hash == 0 ? 0 : hash - 1) : line.size();
  std::string o1, o2;
  if (blank != std::string::npos) {
    if (comma != std::string::npos)
      o1 = trim(line.substr(blank + 1, comma - blank - 1));
    else
      o1 = trim(line.substr(blank + 1, end > blank ? end - blank - 1 : 0));
  }
  if (comma != std::string::npos)
    o2 = trim(line.substr(comma + 1, end > comma ? end - comma - 1 : std::string::npos));
  else
    o2 = trim(line.substr(0, end));
  size_t here = x64State.bodyText.size();

  if (kept.kind == 2) {
    if (contains(line, kept.dst + ":"))
      commentKept("#O9");
    reset();
    return;
  }

  if (m3 == "mov") {
    if (o1 == o2) {
      line = "#O0" + line;
      reset();
      return;
    }
    if (mn == "movsxd" || mn == "movsx" || mn == "movzx") {
      reset();
      return;
    }
    if (kept.kind == 1) {
      const std::string r = kept.dst;
      const std::string x = kept.src;
      if (contains(o1, "[" + r + "]")) {
        if (startsWith(o2, "r") || startsWith(o2, "e") || (!o2.empty() && std::isdigit(static_cast<unsigned char>(o2.back())))) {
          commentKept("#O4");
          rewrite(line, "#O4", mn + " " + o1.substr(0, o1.find('[')) + x + ", " + o2, 4);
        }
        reset();
        return;
      }
      if (startsWith(o1, "r") && o2 == r) {
        commentKept("#O5");
        rewrite(line, "#O5", "lea " + o1 + ", " + x, 5);
        reset();
        return;
      }
      if (startsWith(o1, "r") && o2 == "[" + r + "]") {
        commentKept("#O7");
        rewrite(line, "#O7", mn + " " + o1 + ", " + x, 7);
        reset();
        return;
      }
      kept.kind = 0;
      keep(o1, o2, mn, here);
      return;
    }
    const std::string a = kept.dst;
    const std::string b = kept.src;
    std::string k = kept.mnemonic;
    if (o2 != a) {
      keep(o1, o2, mn, here);
      return;
    }
    if (o1 == b) {
      line = "#O1 " + line;
      keep(o1, o2, mn, here);
      return;
    }
    if (b.empty()) {
      errorLines("prev/part empty part1=" + o1 + " part2=" + o2 + " prevpart1=" + a + " prevpart2=" + b);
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
    int rule = isXmm(b) ? 3 : startsWith(b, "r") ? 2 : startsWith(b, "e") ? 16 : 6;
    // A loaded value or a constant only moves on into a general register,
    // and movss/movsd of memory have no general-register form.
    if (!registerB && (!isGeneral(o1) || memoryA || k == "movss" || k == "movsd")) {
      keep(o1, o2, mn, here);
      return;
    }
    std::string newMn = registerB ? moveMnemonic(o1, b, width) : k;
    if (newMn.empty()) {
      keep(o1, o2, mn, here);
      return;
    }
    static const char* const markers[] = {"", "", "#O2", "#O3", "", "", "#O6"};
    const char* marker = rule == 16 ? "#16" : markers[rule];
    if (!memoryA)
      commentKept(marker);
    size_t at = rewrite(line, marker, newMn + " " + o1 + ", " + b, rule);
    kept.kind = 0;
    keep(o1, b, newMn, at);
    return;
  }

  if (m3 == "lea") {
    if (contains(line, "   add ")) {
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
      rewrite(line, "#10", "jmp " + kept.src, 10);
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
    if (kept.kind == 1 || !startsWith(o1, "r")) {
      reset();
      return;
    }
    if (o1 == kept.dst && startsWith(kept.src, "r")) {
      commentKept("#13");
      rewrite(line, "#13", "cmp " + kept.src + ", " + o2, 13);
    } else if (o2 == kept.dst && contains(kept.src, "[")) {
      commentKept("#14");
      rewrite(line, "#14", "cmp " + o1 + ", " + kept.src, 14);
    }
    reset();
    return;
  }

  if (m4 == "adds" || m4 == "subs" || m4 == "muls" || m4 == "divs") {
    if (kept.dst == o2 && contains(kept.src, "[r")) {
      commentKept("#15");
      rewrite(line, "#15", mn + " " + o1 + ", " + kept.src, 15);
    }
    reset();
    return;
  }

  reset();
}
