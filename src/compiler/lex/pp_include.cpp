// Include files: the search (the including file's directory, the name as
// written, then each -i directory), one canonical absolute path per file
// for the once rules, nesting up to 16 levels, and the -showincludes tree.
// A candidate must be a regular file; file identity is case-sensitive and
// paths are never cut.
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "base/cfg.h"
#include "base/diag.h"
#include "base/util.h"
#include "lex/lex.h"
#include "lex/pp.h"
#include "zq.h"

namespace {

struct IncludeState {
  std::set<std::string> names;     // interned canonical paths
  std::set<std::string> included;  // files read in this module
  std::set<std::string> once;      // files that are read at most once
  std::vector<CfgSourceState> saved;  // including files, by level
};

IncludeState inc;

std::string slashes(std::string_view path) {
  std::string out(path);
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

bool isRegularFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string currentDir() {
  std::string dir(256, '\0');
  while (!getcwd(dir.data(), dir.size())) {
    if (dir.size() > (1u << 20)) return "/";
    dir.resize(dir.size() * 2);
  }
  dir.resize(dir.find('\0'));
  return dir;
}

// "." and ".." resolved lexically, doubled separators dropped.
std::string normalize(const std::string& path) {
  std::vector<std::string> parts;
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t next = path.find('/', pos);
    if (next == std::string::npos) next = path.size();
    std::string part = path.substr(pos, next - pos);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    pos = next + 1;
  }
  std::string out;
  for (const std::string& part : parts) out += "/" + part;
  return out.empty() ? "/" : out;
}

std::string absolute(const std::string& path) {
  return normalize(!path.empty() && path[0] == '/' ? path : currentDir() + "/" + path);
}

// The path relative to the current directory when it lies below it.
std::string relativeToCwd(const std::string& path) {
  std::string cwd = currentDir();
  if (cwd != "/" && path.size() > cwd.size() && path.compare(0, cwd.size(), cwd) == 0 && path[cwd.size()] == '/')
    return path.substr(cwd.size() + 1);
  return path;
}

const char* intern(const std::string& path) { return inc.names.insert(path).first->c_str(); }

std::string findFile(const std::string& name) {
  const std::string& source = cfgEnv.sourceName;
  size_t slash = slashes(source).find_last_of('/');
  std::string dir = slash == std::string::npos ? "" : slashes(source).substr(0, slash + 1);
  if (isRegularFile(dir + name)) return dir + name;
  if (isRegularFile(name)) return name;
  for (const std::string& incDir : cfgEnv.includeDirs) {
    std::string candidate = slashes(incDir) + "/" + name;
    if (isRegularFile(candidate)) return candidate;
  }
  return "";
}

bool showIncludes() { return cfgGetOption(CFG_OPT_SHOWINCLUDES) != 0; }

}  // namespace

void ppShowIncludeLine(int32_t level, std::string_view text) {
  std::string line;
  for (int32_t i = 0; i < level; ++i) line += " |  ";
  line += text;
  line += '\n';
  fputs(line.c_str(), stdout);
  fflush(stdout);
}

std::string ppSourceDir() {
  std::string path = absolute(slashes(cfgEnv.sourceName));
  size_t slash = path.find_last_of('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

void ppAddCurrentFileOnce() {
  if (cfgEnv.sourceName.empty()) return;
  inc.once.insert(intern(absolute(slashes(cfgEnv.sourceName))));
}

void ppSetSourceName(std::string_view name) {
  cfgEnv.sourceName = std::string(name);
  cfgEnv.sourceNameInterned = intern(cfgEnv.sourceName);
}

void ppIncludeReset() {
  inc.included.clear();
  inc.once.clear();
  inc.saved.clear();
}

void ppIncludeFile(std::string_view nameText, bool once) {
  // After a pass was abandoned (includes nested too deep, a file not found)
  // no further file is opened: the other includes of every level would
  // otherwise each go down to the limit again.
  if (diagIsAborted()) return;
  if (cfgEnv.includeLevel >= CFG_INCLUDE_LEVELS) {
    diagError(ERR_RECURSION_TOO_DEEP);
    diagAbort();
    return;
  }
  std::string name = slashes(nameText);
  std::string found = findFile(name);
  if (found.empty()) {
    if (showIncludes()) ppShowIncludeLine(cfgEnv.includeLevel + 1, name + " (not found in include dirs)");
    diagErrorEx(ERR_FILE_NOT_FOUND, std::string(nameText).c_str(), 0, DIAG_COMMA | DIAG_QUOTE, nullptr);
    diagAbort();
    return;
  }
  std::string path = absolute(found);
  if ((once && inc.included.count(path)) || inc.once.count(path)) {
    if (showIncludes()) ppShowIncludeLine(cfgEnv.includeLevel + 1, "(" + relativeToCwd(path) + ")");
    return;
  }
  const char* interned = intern(path);
  inc.included.insert(path);

  int32_t fileNumber = zq_FileFree();
  if (fileNumber <= 0 || zq_FileOpen(zq_StrAllocTempDescZ(path.c_str()), ZQ_FILE_MODE_BINARY,
                                     ZQ_FILE_ACCESS_READ, 0, fileNumber, 0) != 0) {
    diagErrorEx(ERR_FILE_NOT_FOUND, std::string(nameText).c_str(), 0, DIAG_COMMA | DIAG_QUOTE, nullptr);
    diagAbort();
    return;
  }
  if (!lexPushContext()) {
    zq_FileClose(fileNumber);
    diagError(ERR_RECURSION_TOO_DEEP);
    diagAbort();
    return;
  }
  inc.saved.push_back(CfgSourceState{cfgEnv.sourceFileNumber, cfgEnv.sourceName, cfgEnv.sourceNameInterned,
                                     cfgEnv.sourceIsMain, cfgEnv.sourceEncoding});
  ++cfgEnv.includeLevel;
  cfgEnv.sourceName = path;
  cfgEnv.sourceNameInterned = interned;
  cfgEnv.sourceIsMain = 0;
  cfgEnv.sourceFileNumber = fileNumber;
  if (showIncludes()) ppShowIncludeLine(cfgEnv.includeLevel, relativeToCwd(path));
  cfgEnv.sourceEncoding = utilDetectBom(fileNumber);

  lexInitContext(-1, 0);
  if (cfgModuleHooks.parseSourceFile) cfgModuleHooks.parseSourceFile();
  lexPopContext();

  zq_FileClose(fileNumber);
  --cfgEnv.includeLevel;
  CfgSourceState state = inc.saved.back();
  inc.saved.pop_back();
  cfgEnv.sourceFileNumber = state.sourceFileNumber;
  cfgEnv.sourceName = state.sourceName;
  cfgEnv.sourceNameInterned = state.sourceNameInterned;
  cfgEnv.sourceIsMain = state.sourceIsMain;
  cfgEnv.sourceEncoding = state.sourceEncoding;
}
