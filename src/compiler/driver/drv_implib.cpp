// Import libraries of Windows DLLs: the module-definition file the linker
// wrote is cleaned into the form dlltool reads, and dlltool makes
// lib<base>.dll.a beside the DLL.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string_view>

#include "base/util.h"
#include "driver/drv.h"

namespace {

// dlltool leaves scratch files of its assembler runs in TMPDIR: it runs with
// a directory of the run's own as TMPDIR, emptied and removed afterwards.
bool runDlltool(DrvArgs& args) {
  const std::string& base = drvTempDir();
  std::string scratch = base.empty() ? std::string() : base + "/dlltool";
  if (scratch.empty() || mkdir(scratch.c_str(), 0700) != 0)
    return drvRunTool("creating import library", DRV_TOOL_DLLTOOL, args);
  const char* previous = getenv("TMPDIR");
  std::string saved = previous ? previous : "";
  setenv("TMPDIR", scratch.c_str(), 1);
  bool done = drvRunTool("creating import library", DRV_TOOL_DLLTOOL, args);
  if (previous) setenv("TMPDIR", saved.c_str(), 1);
  else unsetenv("TMPDIR");
  if (DIR* dir = opendir(scratch.c_str())) {
    while (dirent* entry = readdir(dir))
      if (std::string_view name = entry->d_name; name != "." && name != "..")
        unlink((scratch + "/" + std::string(name)).c_str());
    closedir(dir);
  }
  rmdir(scratch.c_str());
  return done;
}

}  // namespace

bool drvCleanDefFile(const std::string& defFile) {
  std::ifstream in(defFile, std::ios::binary);
  if (!in) return false;
  // Always renamed over defFile at the end, so never kept.
  std::string cleanFile =
      drvIntermediateName(std::string(utilStripExt(defFile)) + ".clean.def", false, "module definition");
  std::ofstream out(cleanFile, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  for (std::string line; std::getline(in, line);) {
    if (line.size() >= 4 && line.compare(line.size() - 4, 4, "DATA") == 0) line.resize(line.size() - 4);
    out << line << '\n';
  }
  in.close();
  out.close();
  if (!out) return false;
  std::remove(defFile.c_str());
  if (std::rename(cleanFile.c_str(), defFile.c_str()) == 0) return true;
  // From the private directory to another file system: copied instead.
  std::ifstream cleaned(cleanFile, std::ios::binary);
  std::ofstream back(defFile, std::ios::binary | std::ios::trunc);
  if (cleaned.peek() != std::ifstream::traits_type::eof()) back << cleaned.rdbuf();
  back.close();
  std::remove(cleanFile.c_str());
  return static_cast<bool>(back);
}

bool drvMakeImportLib(const std::string& base, const std::string& defFile) {
  DriverContext& d = drvCtx;
  if (!drvCleanDefFile(defFile)) return false;
  struct stat info;
  if (stat(defFile.c_str(), &info) == 0 && info.st_size == 0) {
    // dlltool wants at least the section header, even for a DLL that
    // exports nothing.
    std::ofstream out(defFile, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << "EXPORTS\n";
    out.close();
    if (!out) return false;
  }
  DrvArgs args = {"--def",        defFile,
                  "--dllname",    std::string(utilStripPath(d.outputName)),
                  "--output-lib", std::string(utilGetPath(d.outputName)) + "lib" + base + ".dll.a"};
  if (!runDlltool(args)) return false;
  if (!d.keepIntermediates) drvAddTempFile(defFile);
  return true;
}
