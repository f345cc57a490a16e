// Static libraries: the run's objects archived with ar. For win32 the first
// member is an object made from an empty module, which carries the run's
// compile-time information for the programs that later link the library.
#include <cstdio>
#include <fstream>

#include "base/cfg.h"
#include "driver/drv.h"

namespace {

constexpr const char* ctInfoSource = "__zq_ct.inf.bas";
constexpr const char* ctInfoObject = "__zq_ct.inf";

}  // namespace

std::string drvMakeCtInfoObject() {
  DriverContext& d = drvCtx;
  std::string object = drvIntermediateName(ctInfoObject, false, ctInfoSource);
  std::string source = drvIntermediateName(ctInfoSource, d.keepIntermediates != 0, ctInfoSource);
  ModuleEntry entry{source, &object, -1};
  if (d.verbose) drvPrintLine(drvPadToZone("creating: ") + source);
  if (!drvCheckNotInput(source)) return {};
  {
    std::ofstream out(source, std::ios::binary | std::ios::trunc);
    if (!out) return {};
  }
  if (!d.keepIntermediates) drvAddTempFile(source);
  drvAddTempFile(object);
  drvCompileModule(entry, false, true, static_cast<int32_t>(d.modules.size()) + 1);
  if (cfgGetOption(CFG_OPT_BACKEND) != CFG_BACKEND_GAS) (void)drvCompileGenerated(entry);
  return drvAssembleModule(entry) ? object : std::string();
}

bool drvArchive() {
  DriverContext& d = drvCtx;
  drvFinishOutputName();
  // Made afresh, so members of an earlier build do not survive; but never
  // at the cost of a file the user gave as an input.
  if (!drvCheckNotInput(d.outputName)) return false;
  std::remove(d.outputName.c_str());
  DrvArgs args = {"-rsc", drvFileArg(d.outputName)};
  if (cfgGetOption(CFG_OPT_OBJINFO) && cfgGetOption(CFG_OPT_TARGET) == CFG_SYS_WIN32) {
    std::string member = drvMakeCtInfoObject();
    if (!member.empty()) args.push_back(drvFileArg(member));
  }
  for (const std::string& object : d.objectFiles) args.push_back(drvFileArg(object));
  return drvRunTool("archiving", DRV_TOOL_AR, args);
}
