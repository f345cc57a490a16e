// 64-bit back end state and the one line writer every part of the back end
// writes through: a line is indented and appended to the buffer that the
// state selects; the file is written only when the module ends.
#include <algorithm>
#include <bit>
#include <cinttypes>
#include <cstdio>

#include "backend/x64/x64.h"

X64State x64State;

void x64StateInit() {
  x64State = X64State{};
  x64State.fileFd = -1;
}

void x64StateDestroy() { x64StateInit(); }

namespace {

std::string& selectedBuffer() {
  switch (x64State.buffer) {
    case X64_BUF_DATA: return x64State.dataText;
    case X64_BUF_PROLOGUE: return x64State.prologueText;
    case X64_BUF_BODY: return x64State.bodyText;
    case X64_BUF_EPILOGUE: return x64State.epilogueText;
    default: return x64State.headerText;
  }
}

// The indented line and its newline, grown once and filled in place.
void appendLine(std::string& out, std::string_view line) {
  size_t indent = static_cast<size_t>(x64State.indent * 3);
  size_t at = out.size();
  out.append(indent + line.size() + 1, ' ');
  char* to = out.data() + at + indent;
  x64CopyShort(to, line.data(), line.size());
  to[line.size()] = '\n';
}

// Read once, at start-up: every line asks, and a static of a function
// would check its guard at each.
const bool peepholeOn = x64PeepholeEnabled();

// The writer itself, inline in both entries: every instruction passes.
[[gnu::always_inline]] inline void emitLine(std::string_view text, int mode) {
  if (x64Debug.pendingLine >= 0 && mode != 1 && !text.empty() && x64State.buffer == X64_BUF_BODY)
    x64StabLineBefore();
  if (x64State.cmpCountdown != 0 && --x64State.cmpCountdown == 0)
    x64State.cmpVreg = X64_REG_FREE;
  const X64LineFacts* facts = nullptr;
  if (mode != 1 && mode != 2) {
    facts = &x64LineFacts(text);
    x64TrackLine(*facts);
  }
  if (mode == 1 || mode == 3 || !peepholeOn) {
    check_optim({});
    appendLine(selectedBuffer(), text);
    return;
  }
  // The peephole may rewrite the line, or report an error in lines of its
  // own first: the buffer is selected after it.
  std::string_view line = check_optim(text, facts);
  appendLine(selectedBuffer(), line);
}

}  // namespace

void x64EmitLine(std::string_view text, int mode) { emitLine(text, mode); }

void x64EmitInsn(std::string_view line) {
  bool keep = line.size() >= 3 && line.substr(line.size() - 3) == "#NO";
  emitLine(line, keep ? 3 : 0);
}

void x64SetSection(std::string_view name) {
  if (x64State.section == name)
    return;
  x64EmitLine(std::string(".section ") + std::string(name), 0);
  x64State.section = name;
}

void x64NoteLabelMentionSlow(std::string_view name, int32_t delta) {
  const char* text = name.data();
  if (name.size() <= 4 || text[0] != '.' || text[1] != 'L' || text[2] != 'z' || text[3] != 'q')
    return;
  size_t number = 0;
  for (size_t i = 4; i < name.size(); i++) {
    if (text[i] < '0' || text[i] > '9')
      return;
    number = number * 10 + static_cast<size_t>(text[i] - '0');
  }
  std::vector<int32_t>& mentions = x64State.labelMentions;
  if (number >= mentions.size())
    mentions.resize(std::max(number + 1, mentions.size() * 2), 0);
  mentions[number] += delta;
}

int64_t x64NextPow2(int64_t n) {
  if (n <= 0)
    return 0;
  int64_t p = 1;
  while (p < n)
    p <<= 1;
  return p;
}

std::string x64FloatText(double value, Dtype dtype, bool withDirective) {
  char digits[64];
  char decimal[64];
  std::snprintf(decimal, sizeof decimal, "%.16g", value);
  if (dtypeBasePtr(dtype) == DT_DOUBLE) {
    std::snprintf(digits, sizeof digits, "0x%016" PRIX64, std::bit_cast<uint64_t>(value));
    return std::string(withDirective ? ".quad " : "") + digits + " # DBL=" + decimal;
  }
  std::snprintf(digits, sizeof digits, "0x%08" PRIX32, std::bit_cast<uint32_t>(static_cast<float>(value)));
  return std::string(withDirective ? ".long " : "") + digits + " # SNG=" + decimal;
}

void x64EmitError(std::string_view what) {
  x64EmitLine("", 1);
  x64EmitLine(std::string("FOUND AN ERROR : ") + std::string(what), 1);
  x64EmitLine("", 1);
  if (x64State.firstError.empty())
    x64State.firstError = what;
}
