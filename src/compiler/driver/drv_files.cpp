// What zqc writes against what the user gave it: no step may write over an
// input (a -o or -x naming a source would otherwise truncate it), and the
// temporary files zqc names itself live in a private directory made
// exclusively, so two runs cannot collide and no planted link is followed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

#include "base/cfg.h"
#include "base/diag.h"
#include "base/util.h"
#include "driver/drv.h"

namespace {

std::string tempDir;  // the private directory, empty until made

// Where each intermediate (by its name beside the source and the module or
// step that owns it) went in the private directory; the names used there
// and the folders made there.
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

bool drvCheckOutputNotIntermediate() {
  DriverContext& d = drvCtx;
  if (d.stopAfterModules || d.stopAfterFinalAsm || cfgGetOption(CFG_OPT_OUTTYPE) == CFG_OUT_OBJ) return true;
  std::string saved = d.outputName;
  drvFinishOutputName();
  std::string output = d.outputName;
  d.outputName = saved;
  auto plain = [](std::string_view name) {
    while (name.size() > 2 && name.substr(0, 2) == "./") name.remove_prefix(2);
    return std::string(name);
  };
  std::string wanted = plain(output);
  for (const ModuleEntry& entry : d.modules) {
    std::string base(utilStripExt(*entry.objectItem));
    for (const std::string& name : {base + ".c", base + ".ll", base + ".asm", *entry.objectItem}) {
      if (plain(name) != wanted) continue;
      std::string text = "output file is also an intermediate file: " + output;
      diagErrorEx(-1, text.c_str(), -1, 0, nullptr);
      return false;
    }
  }
  return true;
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
  // Never beside the source: a folder others can write to could hold a link
  // planted there meanwhile, a read-only folder could not take it, and two
  // builds of one source would share it.
  auto placed = placedInTemp.find({beside, owner});
  if (placed != placedInTemp.end()) return placed->second;
  std::string place = freeTempName(std::string(utilStripPath(beside)));
  if (place.empty()) {
    std::string text = "cannot create a temporary directory for " + beside;
    diagErrorEx(-1, text.c_str(), -1, 0, nullptr);
    drvExit(1);
  }
  placedInTemp.emplace(std::make_pair(beside, owner), place);
  return place;
}

bool drvPlaceKept(const std::string& made, const std::string& kept) {
  if (std::rename(made.c_str(), kept.c_str()) == 0) return true;
  bool placed = false;
  if (errno == EXDEV) {
    std::string fresh = std::string(utilGetPath(kept)) + "." + std::string(utilStripPath(kept)) + ".XXXXXX";
    DrvStopBlock block;
    int out = mkstemp(fresh.data());
    if (out >= 0) {
      drvAddTempFile(fresh);
      int in = open(made.c_str(), O_RDONLY | O_CLOEXEC);
      bool copied = in >= 0;
      char buffer[65536];
      for (ssize_t n; copied && (n = read(in, buffer, sizeof buffer)) != 0;) {
        copied = n > 0;
        for (ssize_t done = 0; copied && done < n;) {
          ssize_t w = write(out, buffer + done, static_cast<size_t>(n - done));
          copied = w > 0;
          done += w;
        }
      }
      struct stat info;
      copied = copied && fstat(in, &info) == 0 && fchmod(out, info.st_mode & 07777) == 0;
      if (in >= 0) close(in);
      copied = close(out) == 0 && copied;
      placed = copied && std::rename(fresh.c_str(), kept.c_str()) == 0;
      if (!placed) unlink(fresh.c_str());
      drvRemoveTempFile(fresh);
      unlink(made.c_str());
    }
  }
  if (!placed) {
    std::string text = "cannot write " + kept;
    diagErrorEx(-1, text.c_str(), -1, 0, nullptr);
  }
  return placed;
}

void drvResetIntermediates() {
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
