// From a module's back-end output to its object file: generated C through
// gcc (emcc for js), LLVM IR through llc, assembly through as; resource
// scripts through the resource compiler. Each step registers what it makes
// for deletion at exit unless a keep option holds it.
#include <cstdio>
#include <cstdlib>

#include "base/cfg.h"
#include "base/util.h"
#include "driver/drv.h"
#include "zq.h"

namespace {

bool isPowerFamily(int32_t family) {
  return family == CFG_FAMILY_POWERPC || family == CFG_FAMILY_POWERPC64 ||
         family == CFG_FAMILY_POWERPC64LE;
}

bool is64BitFamily(int32_t family) {
  return family == CFG_FAMILY_X86_64 || family == CFG_FAMILY_POWERPC64 ||
         family == CFG_FAMILY_POWERPC64LE;
}

bool isX86Family(int32_t family) { return family == CFG_FAMILY_X86 || family == CFG_FAMILY_X86_64; }

bool intelSyntax() { return cfgGetOption(CFG_OPT_ASMSYNTAX) == 0; }

void cArgs(DrvArgs& args, bool js) {
  int32_t family = cfgGetCpuFamily();
  if (family == CFG_FAMILY_X86 || family == CFG_FAMILY_POWERPC) args.emplace_back("-m32");
  else if (is64BitFamily(family)) args.emplace_back("-m64");
  if (!js) {
    const char* option = isPowerFamily(family) ? "-mcpu=" : "-march=";
    args.push_back(std::string(option) + (drvCtx.archNative ? "native" : cfgGetCpuMarchName()));
  }
  // The link never makes a position-independent executable, so an
  // executable's code needs no GOT register (which 32-bit x86 lacks to spare).
  if (cfgGetOption(CFG_OPT_PIC)) args.emplace_back("-fPIC");
  else if (!js && cfgGetOption(CFG_OPT_OUTTYPE) == CFG_OUT_EXE) args.emplace_back("-fno-pie");
  if (js) {
    args.insert(args.end(), {"-c", "-nostdlib", "-nostdinc", "-Wall", "-Wno-unused-label",
                             "-Wno-unused-function", "-Wno-unused-variable", "-Wno-warn-absolute-paths",
                             "-s", "ASYNCIFY=1", "-s", "RETAIN_COMPILER_SETTINGS=1"});
  } else {
    args.insert(args.end(), {"-S", "-nostdlib", "-nostdinc", "-Wall", "-Wno-unused"});
    // The misleading-indentation check re-reads source lines, which makes gcc
    // slow down on big modules; warnings on generated C are not the user's.
    args.emplace_back("-Wno-misleading-indentation");
  }
  args.insert(args.end(), {"-Wno-main", "-Werror-implicit-function-declaration"});
  if (!js) args.push_back("-O" + std::to_string(cfgGetOption(CFG_OPT_OPTLEVEL)));
  args.emplace_back("-fno-strict-aliasing");
  if (!js) args.emplace_back("-frounding-math");
  // The x87 keeps 64-bit mantissas: a conversion or an assignment must
  // still round to the type's own precision, as every other path does.
  if (family == CFG_FAMILY_X86 && cfgGetOption(CFG_OPT_FPU) != 1) args.emplace_back("-fexcess-precision=standard");
  args.insert(args.end(), {"-fno-math-errno", "-fwrapv", "-fno-exceptions",
                           "-fno-asynchronous-unwind-tables"});
  bool unwind = cfgGetOption(CFG_OPT_UNWINDINFO) || is64BitFamily(family);
  args.emplace_back(unwind ? "-funwind-tables" : "-fno-unwind-tables");
  args.emplace_back("-Wno-format");
  // Initialisers of records with unions leave the union's braces to C's
  // brace elision, which places each value where the record's layout has it.
  args.emplace_back("-Wno-missing-braces");
  // A program's own EXTERN "C" declaration of printf or strlen uses the
  // language's types, never the C headers' spelling: not the user's warning.
  if (!js) args.emplace_back("-Wno-builtin-declaration-mismatch");
  if (cfgGetOption(CFG_OPT_DEBUGINFO)) args.emplace_back("-g");
  // The profiler's mcount finds its caller's return address through the
  // frame pointer, which gcc leaves out from -O 1 on.
  if (cfgGetOption(CFG_OPT_PROFILE)) args.emplace_back("-fno-omit-frame-pointer");
  if (cfgGetOption(CFG_OPT_FPU) == 1) args.insert(args.end(), {"-mfpmath=sse", "-msse2"});
  if (isX86Family(family) && intelSyntax()) args.emplace_back("-masm=intel");
}

void llvmArgs(DrvArgs& args) {
  switch (cfgGetCpuFamily()) {
  case CFG_FAMILY_X86: args.emplace_back("-march=x86"); break;
  case CFG_FAMILY_X86_64: args.emplace_back("-march=x86-64"); break;
  case CFG_FAMILY_ARM: args.emplace_back("-march=arm"); break;
  case CFG_FAMILY_AARCH64: args.emplace_back("-march=armv8-a"); break;
  case CFG_FAMILY_POWERPC: args.emplace_back("-mcpu=powerpc"); break;
  case CFG_FAMILY_POWERPC64: args.emplace_back("-mcpu=powerpc64"); break;
  case CFG_FAMILY_POWERPC64LE: args.emplace_back("-mcpu=powerpc64le"); break;
  default: break;
  }
  if (cfgGetOption(CFG_OPT_PIC)) args.emplace_back("-relocation-model=pic");
  args.push_back("-O" + std::to_string(cfgGetOption(CFG_OPT_OPTLEVEL)));
  // The line table's files as one path each: as takes a separate directory
  // in .file only for DWARF 5, and the debug info is DWARF 4.
  if (cfgGetOption(CFG_OPT_DEBUGINFO)) args.emplace_back("--dwarf-directory=false");
  if (isX86Family(cfgGetCpuFamily()) && intelSyntax()) args.emplace_back("--x86-asm-syntax=intel");
}

std::string trimmed(const char* text) {
  std::string_view view = text ? text : "";
  while (!view.empty() && view.front() == ' ') view.remove_prefix(1);
  while (!view.empty() && view.back() == ' ') view.remove_suffix(1);
  return std::string(view);
}

void setEnviron(const std::string& text) { zq_SetEnviron(zq_StrAllocTempDescZ(text.c_str())); }

}  // namespace

DrvArgs drvCompileGeneratedArgs(const ModuleEntry& entry) {
  DrvArgs args;
  if (cfgGetOption(CFG_OPT_BACKEND) == CFG_BACKEND_LLVM) llvmArgs(args);
  else cArgs(args, cfgGetOption(CFG_OPT_TARGET) == CFG_SYS_JS);
  args.push_back(drvFileArg(drvGetModuleOutputName(entry, 1)));
  args.insert(args.end(), {"-o", drvFileArg(drvGetModuleOutputName(entry, 2))});
  drvAppendOptionWords(args, drvCtx.ccOptions);
  return args;
}

bool drvCompileGenerated(const ModuleEntry& entry) {
  const DriverContext& d = drvCtx;
  bool js = cfgGetOption(CFG_OPT_TARGET) == CFG_SYS_JS;
  std::string assembly = drvGetModuleOutputName(entry, 2);
  // Checked before it is registered: a file registered for deletion is
  // never one the user gave.
  if (!drvCheckNotInput(assembly)) return false;
  bool kept = d.keepFinalAsm || (js && d.keepObjects);
  int64_t backend = cfgGetOption(CFG_OPT_BACKEND);
  if (backend != CFG_BACKEND_GCC && backend != CFG_BACKEND_LLVM) return false;
  DrvArgs args = drvCompileGeneratedArgs(entry);
  if (backend == CFG_BACKEND_LLVM) {
    int64_t level = cfgGetOption(CFG_OPT_OPTLEVEL);
    if (level > 0) {
      // The IR keeps every variable in memory; LLVM's optimiser promotes them
      // before llc. Its output is a temporary of its own in the private
      // directory, so a kept .ll stays what the front end wrote.
      const std::string& dir = drvTempDir();
      if (dir.empty()) return false;
      static int serial = 0;
      std::string optimized = dir + "/opt" + std::to_string(++serial) + ".bc";
      drvAddTempFile(optimized);
      std::string ir = drvFileArg(drvGetModuleOutputName(entry, 1));
      DrvArgs optArgs = {"-O" + std::to_string(level), ir, "-o", optimized};
      if (!drvRunTool("optimizing LLVM IR", DRV_TOOL_OPT, optArgs)) return false;
      for (std::string& arg : args)
        if (arg == ir) {
          arg = optimized;
          break;
        }
    }
    return drvRunToolWriting("compiling LLVM IR", DRV_TOOL_LLC, args, assembly, kept);
  }
  return drvRunToolWriting("compiling C", js ? DRV_TOOL_EMCC_CC : DRV_TOOL_GCC, args, assembly, kept);
}

void drvCompileAllGenerated() {
  for (const ModuleEntry& entry : drvCtx.modules)
    if (!drvCompileGenerated(entry)) drvExit(1);
}

DrvArgs drvAssembleArgs(const ModuleEntry& entry) {
  DrvArgs args;
  bool darwin = cfgGetOption(CFG_OPT_TARGET) == CFG_SYS_DARWIN;
  int32_t family = cfgGetCpuFamily();
  if (family == CFG_FAMILY_X86) {
    if (darwin) args.insert(args.end(), {"-arch", "i386"});
    else args.emplace_back("--32");
  } else if (family == CFG_FAMILY_X86_64) {
    if (darwin) args.insert(args.end(), {"-arch", "x86_64"});
    else args.emplace_back("--64");
  }
  if (!cfgGetOption(CFG_OPT_DEBUGINFO) && !darwin) args.emplace_back("--strip-local-absolute");
  args.push_back(drvFileArg(drvGetModuleOutputName(entry, 2)));
  args.insert(args.end(), {"-o", drvFileArg(*entry.objectItem)});
  drvAppendOptionWords(args, drvCtx.asOptions);
  return args;
}

bool drvAssembleModule(const ModuleEntry& entry) {
  if (cfgGetOption(CFG_OPT_TARGET) == CFG_SYS_JS) return true;
  *entry.objectItem = drvGetModuleObjectName(entry);
  if (!drvCheckNotInput(*entry.objectItem)) return false;
  bool kept = drvCtx.keepObjects || entry.explicitObjectName || cfgGetOption(CFG_OPT_OUTTYPE) == CFG_OUT_OBJ;
  return drvRunToolWriting("assembling", DRV_TOOL_AS, drvAssembleArgs(entry), *entry.objectItem, kept);
}

void drvAssembleModules() {
  for (const ModuleEntry& entry : drvCtx.modules)
    if (!drvAssembleModule(entry)) drvExit(1);
}

namespace {

// windres writes the COFF object itself, under the name the run chose.
bool compileResourceWithWindres(ModuleEntry& entry) {
  const DriverContext& d = drvCtx;
  const std::string& object = *entry.objectItem;
  DrvArgs args = {"-I", d.incDir + "/win/rc", "-i", drvFileArg(entry.sourceName), "-O", "coff", "-F",
                  cfgGetCpuFamily() == CFG_FAMILY_X86_64 ? "pe-x86-64" : "pe-i386", "-o", drvFileArg(object)};
  return drvCheckNotInput(object) &&
         drvRunToolWriting("compiling rc", DRV_TOOL_WINDRES, args, object, d.keepObjects != 0);
}

}  // namespace

bool drvCompileResource(ModuleEntry& entry) {
  // The resource compiler of the tool rules is not packaged for this host:
  // windres, from the target's binutils, takes its place unless GORC names
  // a tool.
  const char* gorc = getenv("GORC");
  if (!gorc || !*gorc) return compileResourceWithWindres(entry);
  const DriverContext& d = drvCtx;
  std::string& object = *entry.objectItem;
  if (!entry.explicitObjectName) object = drvIntermediateName(object, d.keepObjects != 0, entry.sourceName);
  bool rename = std::string_view(utilGetExt(object)) != "obj";
  if (rename) object += ".obj";

  std::string saved = trimmed(getenv("INCLUDE"));
  setEnviron("INCLUDE=" + d.incDir + "/win/rc");
  DrvArgs args = {"/ni", "/nw", "/o"};
  if (cfgGetCpuFamily() == CFG_FAMILY_X86_64) args.insert(args.end(), {"/machine", "X64"});
  args.insert(args.end(), {"/fo", drvFileArg(object), drvFileArg(entry.sourceName)});
  if (!drvCheckNotInput(object) || !drvRunTool("compiling rc", DRV_TOOL_GORC, args)) return false;
  if (!saved.empty()) setEnviron("INCLUDE=" + saved);

  bool result = true;
  if (rename) {
    std::string produced = object;
    object = std::string(utilStripExt(object));
    result = drvCheckNotInput(object) && std::rename(produced.c_str(), object.c_str()) == 0;
  }
  if (!d.keepObjects) drvAddTempFile(object);
  return result;
}

void drvCompileResources() {
  for (ModuleEntry& entry : drvCtx.resources)
    if (!drvCompileResource(entry)) drvExit(1);
}
