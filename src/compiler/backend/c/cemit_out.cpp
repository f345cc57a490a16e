// C back end output model: a stack of text sections with indentation, and
// the line writer that puts #line directives in front of statement lines.
// A closed section is appended to the one below it; a section that never
// received a line leaves no trace. A section's text may begin in its
// unnamed file: that part always comes before the text held in memory.
// Declarations that may still become register are kept by section and
// offset, moved along as their section joins the one below.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <utility>

#include "backend/c/cemit.h"
#include "base/cfg.h"

CEmitContext cEmitCtx = {{}, -1, 0, {}, false, -1, 0, 0, {}, {}, 0, {}, {}, {}, {}, {}, int64_t(1) << 20, false, false,
                          false, {}, {}, false, false};

namespace {

// A closed section keeps a small buffer for the next block at its level;
// a large one goes, or every level of a deep nest would keep a buffer the
// size of all the text inside it.
void releaseRoom(std::string& text) {
  constexpr size_t kKeptRoom = 16384;
  if (text.capacity() > kKeptRoom)
    std::string().swap(text);
  else
    text.clear();
}

// An unnamed file in the output's folder: nothing is left of it whatever
// way the compiler ends, and the copy at the end stays on one file system.
int openSpill() {
  if (cEmitCtx.spillUnavailable) return -1;
  const std::string& output = cfgEnv.backendOutputName;
  size_t slash = output.rfind('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : output.substr(0, slash);
  int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) cEmitCtx.spillUnavailable = true;
  return fd;
}

// The closed section's file follows what the section below holds, which
// goes to its own file first: then the closed file is copied after it.
void joinSpill(CEmitSection& below, CEmitSection& closed) {
  if (below.spillFd < 0) below.spillFd = openSpill();
  bool ok = below.spillFd >= 0 && irWriteAll(below.spillFd, below.text) &&
            irCopyFileTo(closed.spillFd, below.spillFd);
  if (!ok) cEmitCtx.spillFailed = true;
  below.text.clear();
  cEmitSectionDropSpill(closed);
}

// The candidates of section `from` now lie in section `to`, shifted by
// `shift` bytes; with `to` negative their text is gone.
void moveCandidates(int from, int to, size_t shift) {
  std::vector<CRegisterCandidate>& list = cEmitCtx.registerCandidates;
  if (list.empty()) return;
  if (to < 0) {
    std::erase_if(list, [from](const CRegisterCandidate& c) { return c.level == from; });
    return;
  }
  for (CRegisterCandidate& c : list)
    if (c.level == from) {
      c.level = to;
      c.offset += shift;
    }
}

}  // namespace

void cEmitSectionSpill(CEmitSection& section) {
  if (section.fresh || static_cast<int64_t>(section.text.size()) < cEmitCtx.spillAt) return;
  if (!cEmitCtx.registerCandidates.empty()) cEmitRegistersDrop();
  if (section.spillFd < 0) section.spillFd = openSpill();
  if (section.spillFd < 0) return;
  if (!irWriteAll(section.spillFd, section.text)) cEmitCtx.spillFailed = true;
  section.text.clear();
}

void cEmitSectionDropSpill(CEmitSection& section) {
  if (section.spillFd >= 0) ::close(section.spillFd);
  section.spillFd = -1;
}

bool cEmitSectionWrite(int fd, int n) {
  if (n < 0 || n >= static_cast<int>(cEmitCtx.sections.size())) return true;
  const CEmitSection& section = cEmitCtx.sections[n];
  if (section.fresh) return true;
  if (section.spillFd >= 0 && !irCopyFileTo(section.spillFd, fd)) return false;
  return irWriteAll(fd, section.text);
}

void cEmitSectionsReset() {
  cEmitCtx.current = -1;
  cEmitCtx.lineNum = 0;
}

void cEmitSectionPush() {
  int next = cEmitCtx.current + 1;
  if (next >= static_cast<int>(cEmitCtx.sections.size()))
    cEmitCtx.sections.emplace_back();
  CEmitSection& section = cEmitCtx.sections[next];
  cEmitSectionDropSpill(section);
  section.fresh = true;
  section.openedAt = -1;
  section.indent = next > 0 ? cEmitCtx.sections[next - 1].indent : 0;
  cEmitCtx.current = next;
}

void cEmitSectionPop() {
  int top = cEmitCtx.current;
  if (top < 0)
    return;
  CEmitSection& closed = cEmitCtx.sections[top];
  if (top > 0 && !closed.fresh) {
    CEmitSection& below = cEmitCtx.sections[top - 1];
    if (below.fresh) {
      below.text.swap(closed.text);
      std::swap(below.spillFd, closed.spillFd);
      below.fresh = false;
      moveCandidates(top, top - 1, 0);
    } else {
      if (closed.spillFd >= 0 || below.spillFd >= 0) cEmitRegistersDrop();
      if (closed.spillFd >= 0) joinSpill(below, closed);
      moveCandidates(top, top - 1, below.text.size());
      below.text += closed.text;
    }
    closed.fresh = true;
    releaseRoom(closed.text);
    // The procedures are finished text once they reach the body.
    if (top - 1 == CEMIT_SECTION_BODY) cEmitSectionSpill(below);
  } else {
    moveCandidates(top, -1, 0);
  }
  cEmitSectionDropSpill(closed);
  cEmitCtx.current = top - 1;
}

void cEmitSectionDiscard() {
  int top = cEmitCtx.current;
  if (top < 0)
    return;
  CEmitSection& closed = cEmitCtx.sections[top];
  closed.fresh = true;
  releaseRoom(closed.text);
  cEmitSectionDropSpill(closed);
  moveCandidates(top, -1, 0);
  cEmitCtx.current = top - 1;
}

int cEmitSectionSelect(int n) {
  int previous = cEmitCtx.current;
  cEmitCtx.current = n;
  return previous;
}

void cEmitSectionRestore(int previous) { cEmitCtx.current = previous; }

void cEmitIndentInc() { cEmitCtx.sections[cEmitCtx.current].indent += 1; }

void cEmitIndentDec() { cEmitCtx.sections[cEmitCtx.current].indent -= 1; }

bool cEmitInProcedure() { return cEmitCtx.current > CEMIT_SECTION_BODY; }

namespace {

void writeLine(std::string_view text) {
  CEmitSection& section = cEmitCtx.sections[cEmitCtx.current];
  if (section.fresh) {
    section.text.clear();
    section.fresh = false;
  }
  // Indentation stops deepening past a bound, so the text of deeply nested
  // blocks grows with their count, not with its square.
  constexpr int kMaxIndent = 32;
  static constexpr char kTabs[kMaxIndent + 1] = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
  static_assert(kTabs[kMaxIndent - 1] == '\t');
  int indent = section.indent > 0 ? (section.indent < kMaxIndent ? section.indent : kMaxIndent) : 0;
  // One room check for the whole line: the tabs, the text and the newline
  // are then plain copies.
  std::string& out = section.text;
  size_t need = out.size() + static_cast<size_t>(indent) + text.size() + 1;
  if (need > out.capacity())
    out.reserve(std::max(need, 2 * out.capacity()));
  out.append(kTabs, static_cast<size_t>(indent));
  out.append(text);
  out.push_back('\n');
}

}  // namespace

namespace {

// Buffers by nesting depth, each in place while the list grows; the first
// few need no lookup beyond an index.
constexpr size_t kFixedScratch = 8;
std::string fixedScratch[kFixedScratch];
std::deque<std::string> moreScratch;
size_t scratchDepth = 0;

std::string& takeScratch() {
  size_t depth = scratchDepth++;
  if (depth < kFixedScratch) {
    fixedScratch[depth].clear();
    return fixedScratch[depth];
  }
  if (depth - kFixedScratch == moreScratch.size())
    moreScratch.emplace_back();
  std::string& text = moreScratch[depth - kFixedScratch];
  text.clear();
  return text;
}

}  // namespace

CEmitScratch::CEmitScratch() : text(takeScratch()) {}

CEmitScratch::~CEmitScratch() { --scratchDepth; }

void cEmitLine(std::string_view text, bool noLineInfo) {
  if (cEmitCtx.current < 0)
    return;
  if (!noLineInfo && cEmitCtx.lineInfo) {
    std::string directive = "#line " + std::to_string(cEmitCtx.lineNum) + " \"";
    directive += cEmitCtx.fileName;
    directive += '"';
    writeLine(directive);
  }
  writeLine(text);
}

void cEmitRegisterCandidate(const Symbol* sym, size_t lineLength) {
  const std::string& text = cEmitCtx.sections[cEmitCtx.current].text;
  cEmitCtx.registerCandidates.push_back({sym, cEmitCtx.current, text.size() - lineLength - 1});
}

void cEmitNoteAddressOf(const CExprNode* operand) {
  if (cEmitCtx.registerCandidates.empty()) return;
  if (operand->cls == CEXPR_VAR && operand->sym != nullptr)
    cEmitCtx.addressTaken[operand->sym]++;
  else if (operand->cls == CEXPR_TEXT && operand->text != nullptr && std::string_view(operand->text).starts_with("vr$"))
    cEmitCtx.regNameAddressed = true;
}

void cEmitForgetAddressOf(const Symbol* sym) {
  auto it = cEmitCtx.addressTaken.find(sym);
  if (it != cEmitCtx.addressTaken.end() && --it->second == 0)
    cEmitCtx.addressTaken.erase(it);
}

void cEmitRegistersResolve() {
  std::vector<CRegisterCandidate>& list = cEmitCtx.registerCandidates;
  if (!list.empty() && !cEmitCtx.returnsTwice) {
    CEmitSection& section = cEmitCtx.sections[cEmitCtx.current];
    std::vector<size_t> at;
    for (const CRegisterCandidate& c : list) {
      bool taken = c.sym != nullptr ? cEmitCtx.addressTaken.contains(c.sym) : cEmitCtx.regNameAddressed;
      if (!taken && c.level == cEmitCtx.current && c.offset < section.text.size()) at.push_back(c.offset);
    }
    std::sort(at.begin(), at.end());
    // In place from the end: each stretch moves once, the text before the
    // first declaration not at all.
    static constexpr std::string_view kWord = "register ";
    std::string& text = section.text;
    size_t end = text.size();
    text.resize(end + at.size() * kWord.size());
    size_t to = text.size();
    for (size_t i = at.size(); i-- > 0;) {
      size_t length = end - at[i];
      to -= length;
      std::memmove(text.data() + to, text.data() + at[i], length);
      to -= kWord.size();
      std::memcpy(text.data() + to, kWord.data(), kWord.size());
      end = at[i];
    }
  }
  cEmitRegistersDrop();
  cEmitCtx.returnsTwice = false;
}

void cEmitRegistersDrop() {
  cEmitCtx.registerCandidates.clear();
  cEmitCtx.addressTaken.clear();
  cEmitCtx.regNameAddressed = false;
}

std::string cEmitEscapeCText(std::string_view text) {
  std::string out;
  for (char c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '\\' || c == '"') {
      out += '\\';
      out += c;
    } else if (u < 32 || u == 127) {
      char octal[5] = {'\\', static_cast<char>('0' + (u >> 6)), static_cast<char>('0' + ((u >> 3) & 7)),
                       static_cast<char>('0' + (u & 7)), 0};
      out += octal;
    } else {
      out += c;
    }
  }
  return out;
}

// The name goes into a string literal of the directive: a backslash or a
// double quote in it must not end or break the literal.
void cEmitSetLineFile(std::string_view name) { cEmitCtx.fileName = cEmitEscapeCText(name); }

const std::string& cEmitSectionText(int n) {
  static const std::string empty;
  if (n < 0 || n >= static_cast<int>(cEmitCtx.sections.size()) || cEmitCtx.sections[n].fresh)
    return empty;
  return cEmitCtx.sections[n].text;
}
