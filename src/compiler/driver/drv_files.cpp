// What zqc writes against what the user gave it: no step may write over an
// input (a -o or -x naming a source would otherwise truncate it), and the
// temporary files zqc names itself live in a private directory made
// exclusively, so two runs cannot collide and no planted link is followed.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

#include "base/diag.h"
#include "base/util.h"
#include "driver/drv.h"

namespace {

std::string tempDir;  // the private directory, empty until made

// Intermediate names beside the sources that this run has taken, with the
// module (or step) that took each; where each name that was not free went;
// the names used inside the private directory and the folders made there.
std::map<std::string, std::string> takenBeside;
std::map<std::pair<std::string, std::string>, std::string> placedInTemp;
std::set<std::string> usedInTemp;
std::vector<std::string> tempSubdirs;

// A free name for file in the private directory: the directory itself, or
// a numbered folder in it when another intermediate already has the name.
std::string freeTempName(const std::string& file) {
  const std::string& dir = drvTempDir();
  if (dir.empty()) return {};
  std::string place = dir + "/" + file;
  for (int n = 2; usedInTemp.count(place) != 0; n++) {
    std::string folder = dir + "/" + std::to_string(n);
    if (std::find(tempSubdirs.begin(), tempSubdirs.end(), folder) == tempSubdirs.end()) {
      if (mkdir(folder.c_str(), 0700) != 0) return {};
      tempSubdirs.push_back(folder);
    }
    place = folder + "/" + file;
  }
  usedInTemp.insert(place);
  return place;
}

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
  DrvStopBlock block;
  if (mkdtemp(pattern.data())) {
    tempDir = pattern;
    drvStopTrackDir(tempDir);
  }
  return tempDir;
}

std::string drvIntermediateName(const std::string& beside, bool kept, const std::string& owner) {
  if (kept) return beside;
  auto placed = placedInTemp.find({beside, owner});
  if (placed != placedInTemp.end()) return placed->second;
  auto taken = takenBeside.find(beside);
  if (taken != takenBeside.end() && taken->second == owner) return beside;
  struct stat info;
  if (taken == takenBeside.end() && lstat(beside.c_str(), &info) != 0 && errno == ENOENT) {
    takenBeside.emplace(beside, owner);
    return beside;
  }
  // The name belongs to a file this run did not make, or to another module's
  // intermediate: this one goes to the private directory under its own name.
  std::string place = freeTempName(std::string(utilStripPath(beside)));
  if (place.empty()) {
    std::string text = "cannot create a temporary directory for " + beside;
    diagErrorEx(-1, text.c_str(), -1, 0, nullptr);
    drvExit(1);
  }
  placedInTemp.emplace(std::make_pair(beside, owner), place);
  return place;
}

void drvResetIntermediates() {
  takenBeside.clear();
  placedInTemp.clear();
  usedInTemp.clear();
}

void drvRemoveTempDir() {
  if (tempDir.empty()) return;
  for (auto it = tempSubdirs.rbegin(); it != tempSubdirs.rend(); ++it) rmdir(it->c_str());
  tempSubdirs.clear();
  rmdir(tempDir.c_str());
  tempDir.clear();
  drvStopTrackDir(tempDir);
}
