// The XPM icon: its quoted lines become a generated module that exports
// them as "zq_program_icon", compiled and assembled like any other module.
#include <fstream>

#include "base/cfg.h"
#include "base/util.h"
#include "driver/drv.h"

namespace {

// Without an object item the extension is appended, not replaced: "icon.xpm" gives "icon.xpm.bas".
std::string generatedModuleName(const ModuleEntry& entry) {
  if (entry.objectItem) return std::string(utilStripExt(*entry.objectItem)) + ".bas";
  return entry.sourceName + ".bas";
}

// Lines as the runtime's LINE INPUT gives them: without the line end.
bool readLine(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  // The stream is opened in binary mode, so a CRLF file leaves a '\r' that would make the header
  // comparison fail.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

}  // namespace

// On false, text may already hold the array's opening lines, so callers must discard it.
bool drvWriteXpmModule(const std::string& xpmFile, std::string& text) {
  text = "\ndim shared as zstring ptr zq_program_icon_data(0 to ...) = _\n{ _\n";
  std::ifstream in(xpmFile, std::ios::binary);
  if (!in) return false;
  std::string line;
  if (!readLine(in, line)) return false;
  for (char& c : line)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (line != "/* XPM */") return false;

  bool any = false;
  while (readLine(in, line)) {
    // Takes the first quoted run of each line, quotes included: `"16 16 2 1",` becomes `@"16 16 2
    // 1"`. Lines without two quotes are skipped.
    size_t open = line.find('"');
    if (open == std::string::npos) continue;
    size_t close = line.find('"', open + 1);
    if (close == std::string::npos) continue;
    if (any) text += ", _\n";
    text += "\t@" + line.substr(open, close - open + 1);
    any = true;
  }
  // With no strings the array would have no elements, so nothing is generated.
  if (!any) return false;
  text += " _ \n}\n\n";
  text += "extern as zstring ptr ptr zq_program_icon alias \"zq_program_icon\"\n";
  text += "dim shared as zstring ptr ptr zq_program_icon = @zq_program_icon_data(0)\n";
  return true;
}

bool drvCompileXpm() {
  DriverContext& d = drvCtx;
  ModuleEntry& entry = d.xpmEntry;
  if (entry.sourceName.empty()) return true;
  // Copied because entry.sourceName is overwritten below, while the XPM path is still needed for
  // reading.
  std::string xpmFile = entry.sourceName;
  std::string moduleName =
      drvIntermediateName(generatedModuleName(entry), d.keepIntermediates != 0, entry.sourceName);
  // The generated module must never replace a file the user gave.
  if (!drvCheckNotInput(moduleName)) return false;
  entry.sourceName = moduleName;
  if (d.verbose) drvPrintLine(drvPadToZone("parsing xpm: ") + xpmFile + " -o " + moduleName);

  std::string text;
  if (!drvWriteXpmModule(xpmFile, text)) return false;
  std::ofstream out(moduleName, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out << text;
  out.close();
  // Closing flushes buffered text, so this second test catches a write that failed late.
  if (!out) return false;
  if (!d.keepIntermediates) drvAddTempFile(moduleName);

  // The number passed follows the listed modules: with three of them it is 4.
  drvCompileModule(entry, false, false, static_cast<int32_t>(d.modules.size()) + 1);
  return true;
}

// Relies on drvCompileXpm having run first, as sourceName must by now name the generated module.
void drvBuildXpmModule() {
  const ModuleEntry& entry = drvCtx.xpmEntry;
  if (entry.sourceName.empty()) return;
  if (cfgGetOption(CFG_OPT_BACKEND) != CFG_BACKEND_GAS) (void)drvCompileGenerated(entry);
  if (!drvAssembleModule(entry)) drvExit(1);
}
