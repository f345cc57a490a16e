// 64-bit back end peephole optimiser: a text-level pass over the lines as
// they are written, holding one move, lea or jmp and rewriting the next line
// against it. Replaced lines stay in the output as comments, marked with the
// rule that replaced them. It relies on the register discipline: a register
// that receives a value in one line and is read in the next is not read
// again, so the intermediate register can be bypassed.
#include <cctype>
#include <cstdlib>
#include <string>

#include "x64.h"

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
    bool memoryA = contains(a, "[");
    size_t at = 0;
    std::string newMn;
    if (startsWith(b, "r") && !(o1.size() > 3 && o1[3] == 'd') && !startsWith(o1, "e")) {
      if (memoryA) {
        if (startsWith(o1, "x"))
          k = mn == "movss" ? "movd" : "movq";
      } else {
        commentKept("#O2");
        if (mn == "movq" || mn == "movd")
          k = mn;
      }
      newMn = k;
      at = rewrite(line, "#O2", k + " " + o1 + ", " + b, 2);
    } else if (startsWith(b, "x")) {
      if (memoryA) {
        mn = k == "movss" ? "movd" : "movq";
      } else {
        commentKept("#O3");
        if (k == "movq") {
          mn = contains(o2, "[") ? "movsd" : "movq";
        } else if (k == "movd") {
          mn = startsWith(o1, "r") || startsWith(o1, "e") ? "movd" : "movss";
        } else {
          errorLines("in check_optim 3-2 instruc unknown=" + mn);
        }
      }
      newMn = mn;
      at = rewrite(line, "#O3", mn + " " + o1 + ", " + b, 3);
    } else if ((startsWith(o1, "r") || startsWith(o1, "e")) && !memoryA && k != "movss" && k != "movsd") {
      // movss/movsd of memory have no general-register form.
      commentKept("#O6");
      newMn = k;
      at = rewrite(line, "#O6", k + " " + o1 + ", " + b, 6);
    } else if (startsWith(b, "r") || startsWith(b, "e")) {
      if (!memoryA)
        commentKept("#16");
      if (startsWith(o1, "x"))
        mn = startsWith(b, "e") ? "movd" : "movq";
      newMn = mn;
      at = rewrite(line, "#16", mn + " " + o1 + ", " + b, 16);
    } else {
      keep(o1, o2, mn, here);
      return;
    }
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
