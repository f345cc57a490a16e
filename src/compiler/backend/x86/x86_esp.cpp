// Frame slots through esp. The body names locals and temporaries by ebp,
// but a load from [ebp-N] right after a store there waits for the store to
// go through the store queue, while the same access through esp is renamed
// to a register on current processors: loops that keep their counters in
// memory run up to twice as fast. Once a procedure is written, this pass
// follows esp through every push, pop, adjustment and call of its text and
// rewrites the frame operands to esp, which addresses the same bytes.
//
// The entry procedure aligns esp below ebp by an amount known only at run
// time: there the locals move as a whole to the aligned frame, addressed
// only through esp, and the parameters stay with ebp. The pass gives up,
// leaving the text as it was, wherever it cannot follow esp for certain:
// inline assembly, a label whose address is taken or that is called
// (GOSUB, error handlers, RESUME), an indirect jump, paths meeting with
// different depths, or an instruction writing esp otherwise.
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "backend/x86/x86.h"

namespace {

// A line written after a call whose callee removes N bytes of arguments:
// kCalleePops, N, newline. The pass removes it.
constexpr char kCalleePops = '\x03';

enum class Kind { Insn, Label, Pops, Other };

struct Line {
  Kind kind;
  std::string text;  // without the newline
  std::string mnemonic, operands;
  int64_t pops = 0;
  std::optional<int64_t> depth;  // bytes below the frame base before the line
  bool epilogue = false;         // from "mov esp, ebp" to its ret
};

bool isIdentChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '.' || c == '$' || c == '@' || c == '?';
}

std::string trim(std::string_view s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos)
    return "";
  size_t e = s.find_last_not_of(" \t");
  return std::string(s.substr(b, e - b + 1));
}

// The identifiers of a text (outside brackets too).
std::vector<std::string> identifiers(std::string_view s) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < s.size()) {
    if (isIdentChar(s[i]) && std::isdigit(static_cast<unsigned char>(s[i])) == 0) {
      size_t j = i;
      while (j < s.size() && isIdentChar(s[j]))
        j++;
      out.emplace_back(s.substr(i, j - i));
      i = j;
    } else if (std::isdigit(static_cast<unsigned char>(s[i])) != 0) {
      while (i < s.size() && isIdentChar(s[i]))
        i++;
    } else {
      i++;
    }
  }
  return out;
}


struct Rewriter {
  int64_t frame;     // bytes between the frame base (esp after the prologue) and ebp
  bool realigned;    // the entry procedure: esp aligned below ebp
  int64_t paramEnd;  // the parameters lie at [ebp+8, ebp+paramEnd)
  bool failed = false;

  // Rewrites the ebp operands of one instruction for esp at depth bytes
  // below the frame base.
  std::string rewrite(const std::string& text, int64_t depth) {
    std::string out;
    size_t at = 0;
    while (true) {
      size_t open = text.find('[', at);
      if (open == std::string::npos) {
        out.append(text, at, std::string::npos);
        break;
      }
      size_t close = text.find(']', open);
      if (close == std::string::npos) {
        failed = true;
        return text;
      }
      out.append(text, at, open - at);
      out += bracket(text.substr(open + 1, close - open - 1), depth);
      at = close + 1;
    }
    return out;
  }

  // "[inner]" with ebp replaced; other addresses as they are.
  std::string bracket(const std::string& inner, int64_t depth) {
    std::vector<std::string> terms;
    std::vector<bool> negative;
    size_t i = 0;
    bool neg = false;
    std::string cur;
    auto flush = [&] {
      std::string t = trim(cur);
      if (!t.empty()) {
        terms.push_back(t);
        negative.push_back(neg);
      }
      cur.clear();
    };
    for (; i < inner.size(); i++) {
      char c = inner[i];
      if (c == '+' || c == '-') {
        flush();
        neg = c == '-';
      } else {
        cur += c;
      }
    }
    flush();
    bool hasEbp = false;
    int64_t constant = 0;
    std::string rest;
    for (size_t k = 0; k < terms.size(); k++) {
      const std::string& t = terms[k];
      int64_t n = 0;
      if (t == "ebp" && !negative[k] && !hasEbp) {
        hasEbp = true;
      } else if (x86ParseDecimal(t, &n)) {
        constant += negative[k] ? -n : n;
      } else if (!negative[k]) {
        rest += "+" + t;
      } else {
        rest += "-" + t;
      }
    }
    if (!hasEbp)
      return "[" + inner + "]";
    for (const std::string& id : identifiers(rest))
      if (id.find("ebp") != std::string::npos || id.find("esp") != std::string::npos)
        failed = true;
    if (realigned && rest.empty() && constant >= 0) {
      // A parameter of the entry procedure.
      if (constant < 8 || constant >= paramEnd)
        failed = true;
      return "[" + inner + "]";
    }
    int64_t k = frame + constant + depth;
    if (k < 0 && rest.empty())
      failed = true;  // below esp
    return "[esp" + rest + (k >= 0 ? "+" : "") + std::to_string(k) + "]";
  }
};

bool isJump(const std::string& m) { return m.size() >= 2 && m[0] == 'j'; }
bool isLoop(const std::string& m) { return m == "loop" || m == "loope" || m == "loopne" || m == "loopz" || m == "loopnz"; }

std::string strip(const std::string& text) {
  if (text.find(kCalleePops) == std::string::npos)
    return text;
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    size_t next = end == std::string::npos ? text.size() : end + 1;
    if (text[at] != kCalleePops)
      out.append(text, at, next - at);
    at = next;
  }
  return out;
}

}  // namespace

bool x86ParseDecimal(std::string_view s, int64_t* out) {
  if (s.empty() || s.size() > 18)
    return false;
  int64_t v = 0;
  for (char c : s) {
    if (std::isdigit(static_cast<unsigned char>(c)) == 0)
      return false;
    v = v * 10 + (c - '0');
  }
  *out = v;
  return true;
}

void x86NoteCalleePops(int64_t bytes) {
  if (bytes > 0)
    x86WriteText(std::string(1, kCalleePops) + std::to_string(bytes) + "\n");
}

std::string x86FrameThroughEsp(const std::string& text, int64_t frame, bool realigned, int64_t paramEnd, bool allowed) {
  if (!allowed || frame <= 0)
    return strip(text);
  std::vector<Line> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos)
      end = text.size();
    Line line;
    line.text = text.substr(at, end - at);
    at = end + 1;
    std::string t = trim(line.text);
    if (!line.text.empty() && line.text[0] == kCalleePops) {
      line.kind = Kind::Pops;
      if (!x86ParseDecimal(line.text.substr(1), &line.pops))
        return strip(text);
    } else if (t.empty() || t[0] == '.' || t[0] == '#') {
      line.kind = t.size() > 1 && t[0] == '.' && t.back() == ':' ? Kind::Label : Kind::Other;
    } else if (t.back() == ':') {
      line.kind = Kind::Label;
    } else {
      line.kind = Kind::Insn;
      size_t sp = t.find_first_of(" \t");
      line.mnemonic = t.substr(0, sp);
      line.operands = sp == std::string::npos ? "" : trim(t.substr(sp));
    }
    if (line.kind == Kind::Label)
      line.mnemonic = t.substr(0, t.size() - 1);
    lines.push_back(std::move(line));
  }
  // The body starts after the prologue's frame allocation.
  size_t first = 0;
  const std::string alloc = "sub esp, " + std::to_string(frame);
  while (first < lines.size() && !(lines[first].kind == Kind::Insn && trim(lines[first].text) == alloc))
    first++;
  if (first == lines.size())
    return strip(text);
  first++;
  std::unordered_set<std::string> labels;
  for (size_t i = first; i < lines.size(); i++)
    if (lines[i].kind == Kind::Label)
      labels.insert(lines[i].mnemonic);

  // Depths, to a fixed point: a label takes the depth of the jumps to it.
  std::unordered_map<std::string, int64_t> at_label;
  bool changed = true;
  for (int round = 0; round < 8 && changed; round++) {
    changed = false;
    std::optional<int64_t> depth = 0;
    for (size_t i = first; i < lines.size(); i++) {
      Line& l = lines[i];
      if (l.kind == Kind::Other)
        continue;
      if (l.kind == Kind::Label) {
        auto found = at_label.find(l.mnemonic);
        if (found != at_label.end()) {
          if (depth && *depth != found->second)
            return strip(text);
          depth = found->second;
        } else if (depth) {
          at_label.emplace(l.mnemonic, *depth);
          changed = true;
        }
        continue;
      }
      if (l.kind == Kind::Pops) {
        if (depth)
          *depth -= l.pops;
        continue;
      }
      const std::string& m = l.mnemonic;
      std::string dst = trim(l.operands.substr(0, l.operands.find(',')));
      if (m == "mov" && l.operands == "esp, ebp") {
        l.depth = depth;
        // The epilogue runs to its ret; what follows it is reached by
        // jumps only (calls moved out of a loop's way).
        for (; i < lines.size(); i++) {
          lines[i].epilogue = true;
          if (lines[i].kind == Kind::Insn && lines[i].mnemonic == "ret")
            break;
        }
        depth.reset();
        continue;
      }
      if (m == "pop")
        l.depth = depth ? std::optional<int64_t>(*depth - 4) : std::nullopt;
      else
        l.depth = depth;
      if (isJump(m) || isLoop(m)) {
        if (labels.count(l.operands) == 0)
          return strip(text);
        if (depth) {
          auto [it, inserted] = at_label.emplace(l.operands, *depth);
          if (!inserted && it->second != *depth)
            return strip(text);
          changed |= inserted;
        }
        if (m == "jmp")
          depth.reset();
        continue;
      }
      for (const std::string& id : identifiers(l.operands))
        if (labels.count(id) != 0)
          return strip(text);  // a label's address, or a call to one
      if (m == "ret") {
        depth.reset();
        continue;
      }
      if (!depth)
        continue;
      if (m == "push" || m == "pop") {
        if (l.operands.find("word ptr") != std::string::npos && l.operands.find("dword ptr") == std::string::npos)
          return strip(text);
        static const std::unordered_set<std::string> kWordRegs = {"ax", "bx", "cx", "dx", "si", "di", "bp", "sp"};
        if (kWordRegs.count(l.operands) != 0 || l.operands.find("byte ptr") != std::string::npos)
          return strip(text);
        *depth += m == "push" ? 4 : -4;
        continue;
      }
      if (m.rfind("push", 0) == 0 || m.rfind("pop", 0) == 0 || m == "enter" || m == "leave")
        return strip(text);
      if (dst == "esp") {
        int64_t n = 0;
        std::string src = trim(l.operands.substr(l.operands.find(',') + 1));
        if (m == "sub" && x86ParseDecimal(src, &n)) {
          *depth += n;
        } else if (m == "add" && x86ParseDecimal(src, &n)) {
          *depth -= n;
        } else if (m == "lea" && src.rfind("[esp+", 0) == 0 && x86ParseDecimal(src.substr(5, src.size() - 6), &n)) {
          *depth -= n;
        } else if (m == "lea" && src.rfind("[esp-", 0) == 0 && x86ParseDecimal(src.substr(5, src.size() - 6), &n)) {
          *depth += n;
        } else {
          return strip(text);
        }
      }
    }
  }
  if (changed)
    return strip(text);

  Rewriter rw{frame, realigned, paramEnd};
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < lines.size(); i++) {
    const Line& l = lines[i];
    if (l.kind == Kind::Pops)
      continue;
    std::string line = l.text;
    if (i >= first && !l.epilogue && l.kind == Kind::Insn) {
      if (l.text.find("ebp") != std::string::npos) {
        // Every path into the procedure is followed: a line without a
        // depth is never reached.
        line = rw.rewrite(l.text, l.depth.value_or(0));
        // Whatever names ebp still is no frame operand the pass knows.
        size_t open = line.find("ebp");
        if (open != std::string::npos && !(realigned && line.find("[ebp+") != std::string::npos))
          return strip(text);
        if (rw.failed)
          return strip(text);
      }
    }
    if (l.epilogue && l.kind == Kind::Insn && l.text.find("ebp") != std::string::npos && trim(l.text) != "pop ebp" &&
        trim(l.text) != "mov esp, ebp")
      return strip(text);
    // Where esp's depth is known the frame goes by an addition: a move from
    // ebp makes the pop and the return wait for ebp, which costs a call
    // about a third of its time.
    if (l.epilogue && l.depth && !realigned && trim(l.text) == "mov esp, ebp") {
      int64_t bytes = frame + *l.depth;
      if (bytes > 0)
        out += "add esp, " + std::to_string(bytes) + "\n";
      continue;
    }
    out += line;
    out += '\n';
  }
  if (!text.empty() && text.back() != '\n')
    out.pop_back();
  return out;
}
