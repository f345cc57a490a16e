// -g under LLVM: line information as debug metadata. The statements' line
// comments ("; #line N") mark where each source line's code begins; when a
// procedure ends, its instructions get the location of the line above them
// in place of the comments, and the procedure its subprogram. The nodes are
// written after the code.
#include <unistd.h>

#include <map>
#include <tuple>
#include <vector>

#include "backend/llvm/llvm.h"
#include "base/cfg.h"

namespace {

std::vector<std::string> nodes;  // text of node !N
std::map<std::string, int> files;
std::map<std::pair<int, int>, int> blockFiles;       // (subprogram, file) -> its lexical block file
std::map<std::tuple<int64_t, int>, int> locations;  // (line, scope) -> location
int unit = -1;
int subroutineType = -1;
int procNode = -1;  // subprogram of the open procedure, -1 without -g

bool enabled() { return cfgGetOption(CFG_OPT_DEBUGINFO) != 0; }

int newNode(std::string text) {
  nodes.push_back(std::move(text));
  return static_cast<int>(nodes.size()) - 1;
}

std::string ref(int node) { return "!" + std::to_string(node); }

std::string quoted(const std::string& text) {
  std::string out = "\"";
  llvmEmitZStringLiteral(out, static_cast<int64_t>(text.size()), text.c_str(), static_cast<int64_t>(text.size()));
  return out + "\"";
}

int fileNode(const std::string& name) {
  auto known = files.find(name);
  if (known != files.end())
    return known->second;
  std::string dir;
  if (name.empty() || name[0] != '/') {
    char buf[4096];
    if (::getcwd(buf, sizeof buf) != nullptr)
      dir = buf;
  }
  int node = newNode("!DIFile(filename: " + quoted(name) + ", directory: " + quoted(dir) + ")");
  files[name] = node;
  return node;
}

void ensureUnit() {
  if (unit >= 0)
    return;
  int file = fileNode(cfgEnv.sourceName);
  unit = newNode("distinct !DICompileUnit(language: DW_LANG_C99, file: " + ref(file) +
                 ", producer: \"zqc\", isOptimized: false, runtimeVersion: 0, emissionKind: FullDebug)");
  subroutineType = newNode("!DISubroutineType(types: !{null})");
}

// A "; #line N "file"" comment as llvmEmitDbg writes it.
bool parseLineComment(std::string_view text, int64_t* line, std::string* file) {
  constexpr std::string_view head = "; #line ";
  if (text.substr(0, head.size()) != head)
    return false;
  size_t at = head.size();
  int64_t n = 0;
  bool digits = false;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
    n = n * 10 + (text[at++] - '0');
    digits = true;
  }
  if (!digits)
    return false;
  *line = n;
  size_t open = text.find('"', at);
  size_t close = text.rfind('"');
  if (open != std::string_view::npos && close > open) {
    file->clear();
    std::string_view doubled = text.substr(open + 1, close - open - 1);
    for (size_t i = 0; i < doubled.size(); i++) {
      *file += doubled[i];
      if (doubled[i] == '\\' && i + 1 < doubled.size() && doubled[i + 1] == '\\')
        i++;
    }
  }
  return true;
}

int scopeFor(int sp, int spFile, const std::string& file) {
  int f = fileNode(file);
  if (f == spFile)
    return sp;
  auto key = std::make_pair(sp, f);
  auto known = blockFiles.find(key);
  if (known != blockFiles.end())
    return known->second;
  int node = newNode("!DILexicalBlockFile(scope: " + ref(sp) + ", file: " + ref(f) + ", discriminator: 0)");
  blockFiles[key] = node;
  return node;
}

int locationFor(int64_t line, int scope) {
  auto key = std::make_tuple(line, scope);
  auto known = locations.find(key);
  if (known != locations.end())
    return known->second;
  int node = newNode("!DILocation(line: " + std::to_string(line) + ", column: 1, scope: " + ref(scope) + ")");
  locations[key] = node;
  return node;
}

}  // namespace

void llvmDebugReset() {
  nodes.clear();
  files.clear();
  blockFiles.clear();
  locations.clear();
  unit = subroutineType = procNode = -1;
}

std::string llvmDebugProcBegin() {
  procNode = -1;
  if (!enabled())
    return "";
  ensureUnit();
  procNode = newNode("");  // filled in when the procedure ends
  return " !dbg " + ref(procNode);
}

void llvmDebugProcEnd(Symbol* proc, std::string& body, size_t from) {
  if (procNode < 0)
    return;
  int sp = procNode;
  procNode = -1;
  // The procedure's own line and file: its first line comment, else its header's.
  int64_t line = proc->proc.procExt != nullptr ? proc->proc.procExt->startMark : 0;
  std::string file = cfgEnv.sourceName;
  {
    int64_t first = 0;
    std::string firstFile = file;
    for (size_t at = body.find("; #line ", from); at != std::string::npos; at = body.find("; #line ", at + 1))
      if (parseLineComment(std::string_view(body).substr(at, body.find('\n', at) - at), &first, &firstFile) &&
          first > 0)
        break;
    if (line <= 0)
      line = first;
    file = firstFile;
  }
  if (line <= 0)
    line = 1;
  int spFile = fileNode(file);
  std::string name = llvmEmitSymbolText(proc);
  std::string linkage = llvmEmitBackendName(proc);
  if (!linkage.empty() && linkage[0] == '@')
    linkage.erase(0, 1);
  if (proc->stats & SYM_STATS_MAINPROC)
    name = linkage;
  std::string text = "distinct !DISubprogram(name: " + quoted(name);
  if (linkage != name)
    text += ", linkageName: " + quoted(linkage);
  text += ", scope: " + ref(spFile) + ", file: " + ref(spFile) + ", line: " + std::to_string(line) +
          ", type: " + ref(subroutineType) + ", scopeLine: " + std::to_string(line) +
          ", spFlags: DISPFlagDefinition, unit: " + ref(unit) + ")";
  nodes[static_cast<size_t>(sp)] = text;

  // Every instruction carries the location of the line comment above it.
  std::string out;
  out.reserve(body.size() - from + body.size() / 8);
  int64_t curLine = line;
  std::string curFile = file;
  bool inSwitch = false;
  size_t at = from;
  while (at < body.size()) {
    size_t end = body.find('\n', at);
    if (end == std::string::npos)
      end = body.size();
    std::string_view whole(body.data() + at, end - at);
    size_t tabs = whole.find_first_not_of('\t');
    std::string_view code = tabs == std::string_view::npos ? std::string_view() : whole.substr(tabs);
    bool annotate = false;
    if (tabs != 0 && !code.empty() && code[0] != ';' && code != "{" && code != "}") {
      if (inSwitch) {
        annotate = code == "]";
        inSwitch = !annotate;
      } else if (code.substr(0, 7) == "switch ") {
        inSwitch = true;
      } else {
        annotate = code.find(" = alloca ") == std::string_view::npos;
      }
    } else if (!code.empty() && code[0] == ';') {
      int64_t n;
      if (parseLineComment(code, &n, &curFile)) {
        // The metadata takes the line comment's place.
        if (n > 0)
          curLine = n;
        at = end + 1;
        continue;
      }
    }
    out.append(whole);
    if (annotate)
      out += ", !dbg " + ref(locationFor(curLine, scopeFor(sp, spFile, curFile)));
    if (end < body.size())
      out += '\n';
    at = end + 1;
  }
  body.resize(from);
  body += out;
}

void llvmDebugFileEnd(std::string& out) {
  if (!enabled())
    return;
  ensureUnit();
  int version = newNode("!{i32 7, !\"Dwarf Version\", i32 5}");
  int info = newNode("!{i32 2, !\"Debug Info Version\", i32 3}");
  out += "\n!llvm.dbg.cu = !{" + ref(unit) + "}\n";
  out += "!llvm.module.flags = !{" + ref(version) + ", " + ref(info) + "}\n";
  for (size_t i = 0; i < nodes.size(); i++)
    out += ref(static_cast<int>(i)) + " = " + nodes[i] + "\n";
}
