// What zqc writes against what the user gave it: no step may write over an
// input (a -o or -x naming a source would otherwise truncate it), and the
// temporary files zqc names itself live in a private directory made
// exclusively, so two runs cannot collide and no planted link is followed.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "diag.h"
#include "drv.h"

namespace {

std::string tempDir;  // the private directory, empty until made

bool sameFile(const struct stat& a, std::string_view path) {
  struct stat info;
  std::string copy(path);
  return stat(copy.c_str(), &info) == 0 && info.st_dev == a.st_dev && info.st_ino == a.st_ino;
}

// Every file the user named as an input: sources, resources, the icon,
// given objects and libraries. Objects made from the entries are outputs.
template <typename Visit>
bool anyInput(Visit visit) {
  const DriverContext& d = drvCtx;
  for (const ModuleEntry& entry : d.modules)
    if (visit(entry.sourceName)) return true;
  for (const ModuleEntry& entry : d.resources)
    if (visit(entry.sourceName)) return true;
  if (!d.xpmEntry.sourceName.empty() && visit(d.xpmEntry.sourceName)) return true;
  for (const std::string& object : d.objectFiles) {
    bool made = false;
    for (const ModuleEntry& entry : d.modules) made |= entry.objectItem == &object;
    for (const ModuleEntry& entry : d.resources) made |= entry.objectItem == &object;
    made |= d.xpmEntry.objectItem == &object;
    if (!made && visit(object)) return true;
  }
  for (const std::string& library : d.libraryFiles)
    if (visit(library)) return true;
  return false;
}

}  // namespace

bool drvCheckNotInput(std::string_view path) {
  std::string copy(path);
  struct stat info;
  if (stat(copy.c_str(), &info) != 0) return true;
  if (!anyInput([&](std::string_view input) { return sameFile(info, input); })) return true;
  std::string text = "output file is also an input file: " + copy;
  diagErrorEx(-1, text.c_str(), -1, 0, nullptr);
  return false;
}

const std::string& drvTempDir() {
  if (!tempDir.empty()) return tempDir;
  const char* base = getenv("TMPDIR");
  std::string pattern = std::string(base && *base == '/' ? base : "/tmp") + "/zqc-XXXXXX";
  if (mkdtemp(pattern.data())) tempDir = pattern;
  return tempDir;
}

void drvRemoveTempDir() {
  if (tempDir.empty()) return;
  rmdir(tempDir.c_str());
  tempDir.clear();
}
