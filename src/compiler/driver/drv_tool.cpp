// Outside tools: one table names every program zqc starts; a row's path is
// worked out once (environment override, the installation's bin dir, then
// PATH) and kept. Tools run from argument vectors, never through a shell, so
// no file name or library name can turn into options or commands.
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>

#include "base/cfg.h"
#include "base/diag.h"
#include "base/util.h"
#include "driver/drv.h"
#include "zq.h"

namespace {

std::array<ToolEntry, DRV_TOOLS> toolTable = {{
    {"as", DRV_TOOL_ENVOVERRIDE, {}},
    {"ar", DRV_TOOL_ENVOVERRIDE, {}},
    {"ld", DRV_TOOL_ENVOVERRIDE, {}},
    {"gcc", DRV_TOOL_ENVOVERRIDE, {}},
    {"llc", DRV_TOOL_ENVOVERRIDE, {}},
    {"dlltool", DRV_TOOL_ENVOVERRIDE, {}},
    {"GoRC", DRV_TOOL_ENVOVERRIDE, {}},
    {"cxbe", DRV_TOOL_ENVOVERRIDE, {}},
    {"dxe3gen", DRV_TOOL_ENVOVERRIDE, {}},
    {"emcc", DRV_TOOL_ENVOVERRIDE, {}},
    {"emcc", DRV_TOOL_ENVOVERRIDE, {}},
    // OPT is too often set for other purposes in build environments.
    {"opt", DRV_TOOL_ENVOVERRIDE, {}, "LLVM_OPT"},
    {"windres", DRV_TOOL_ENVOVERRIDE, {}},
}};

bool isExecutableFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The first PATH directory holding an executable file of that name; the name
// itself when none does (starting it then fails with its own name).
std::string searchPath(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = getenv("PATH");
  std::string_view dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    size_t colon = dirs.find(':');
    std::string dir(dirs.substr(0, colon));
    if (dir.empty()) dir = ".";
    std::string candidate = dir + "/" + name;
    if (isExecutableFile(candidate)) return candidate;
    if (colon == std::string_view::npos) break;
    dirs.remove_prefix(colon + 1);
  }
  return name;
}

std::vector<char*> makeArgv(const std::string& path, DrvArgs& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  return argv;
}

}  // namespace

ToolEntry& drvToolEntry(int32_t row) { return toolTable.at(static_cast<size_t>(row)); }

void drvResetToolPaths() {
  for (ToolEntry& entry : toolTable) {
    entry.flags &= ~DRV_TOOL_PATHRESOLVED;
    entry.path.clear();
  }
}

const std::string& drvGetToolPath(int32_t row) {
  ToolEntry& entry = drvToolEntry(row);
  if (entry.flags & DRV_TOOL_PATHRESOLVED) return entry.path;
  std::string path;
  if (entry.flags & DRV_TOOL_ENVOVERRIDE) {
    std::string variable = entry.envName ? entry.envName : entry.name;
    for (char& c : variable) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    const char* value = getenv(variable.c_str());
    if (value && *value) path = value;
  }
  if (path.empty()) {
    std::string file = drvCtx.buildPrefix + entry.name;
    std::string installed = drvCtx.binDir + file;
    path = isExecutableFile(installed) ? installed : searchPath(file);
  }
  entry.path = path;
  entry.flags |= DRV_TOOL_PATHRESOLVED;
  return entry.path;
}

std::string drvFileArg(const std::string& name) {
  return !name.empty() && name[0] == '-' ? "./" + name : name;
}

std::string drvJoinArgs(const DrvArgs& args) {
  std::string line;
  for (const std::string& arg : args) {
    if (!line.empty()) line += ' ';
    line += arg;
  }
  return line;
}

void drvAppendOptionWords(DrvArgs& args, std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    if (i > start) args.emplace_back(text.substr(start, i - start));
  }
}

int32_t drvSpawnWait(const std::string& path, const DrvArgs& args, bool quiet, int errFd) {
  DrvArgs copies = args;
  std::vector<char*> argv = makeArgv(path, copies);
  fflush(stdout);
  fflush(stderr);
  return drvStopSpawnWait(path.c_str(), argv.data(), quiet, errFd);
}

bool drvRunTool(std::string_view label, int32_t row, const DrvArgs& args, int errFd) {
  const std::string& path = drvGetToolPath(row);
  std::string labelText(label);
  if (drvCtx.verbose) drvPrintLine(drvPadToZone(labelText + ": ") + path + " " + drvJoinArgs(args));
  int32_t code = path.empty() ? -1 : drvSpawnWait(path, args, false, errFd);
  if (code == 0) return true;
  if (code < 0) {
    diagErrorEx(ERR_EXECUTABLE_NOT_FOUND, path.c_str(), -1, DIAG_COLON | DIAG_QUOTE, nullptr);
    return false;
  }
  if (drvCtx.verbose)
    drvPrintLine(labelText + " failed: '" + path + "' terminated with exit code " + std::to_string(code));
  return false;
}

bool drvRunToolWriting(std::string_view label, int32_t row, const DrvArgs& args, const std::string& output,
                       bool kept) {
  std::string made = output;
  DrvArgs toolArgs = args;
  if (kept) {
    // The tool writes a private file, which then replaces whatever the
    // name held (a planted link included) at once.
    made = drvIntermediateName(output, false, "kept " + output);
    for (size_t i = 1; i < toolArgs.size(); i++)
      if (toolArgs[i - 1] == "-o" && toolArgs[i] == drvFileArg(output)) toolArgs[i] = made;
  }
  drvAddTempFile(made);
  if (!drvRunTool(label, row, toolArgs)) return false;
  if (!kept) return true;
  drvRemoveTempFile(made);
  return drvPlaceKept(made, output);
}

bool drvLinkerIsGold() {
  if (cfgGetOption(CFG_OPT_TARGET) == CFG_SYS_SOLARIS) return false;
  std::string item = drvReadFirstInputItem({drvGetToolPath(DRV_TOOL_LD), "--version"});
  return item.find("GNU gold") != std::string::npos;
}

bool drvUseGold() { return cfgTargetIsElf() && drvLinkerIsGold(); }
