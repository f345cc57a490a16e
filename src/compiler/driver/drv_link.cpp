// The link: one argument vector for the target's linker from the objects,
// libraries and paths the run collected, the target's start-up objects and
// the run's options, in the order the linker needs them; then the target's
// follow-up step (import library, DOS stack size, Xbox image). A library
// name is always one argument, so it can never add options.
#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "base/cfg.h"
#include "base/diag.h"
#include "base/util.h"
#include "driver/drv.h"
#include "zq.h"

namespace {

// Darwin counts as Unix-like here, so startObjects and endObjects, where it differs from the
// others, test for it separately.
bool isUnixLike(int64_t system) {
  switch (system) {
  case CFG_SYS_LINUX:
  case CFG_SYS_FREEBSD:
  case CFG_SYS_DRAGONFLY:
  case CFG_SYS_SOLARIS:
  case CFG_SYS_OPENBSD:
  case CFG_SYS_DARWIN:
  case CFG_SYS_NETBSD: return true;
  default: return false;
  }
}

std::string withoutExt(std::string_view name) { return std::string(utilStripExt(name)); }

// On Linux "out/libfoo.so" gives "foo", the name a -l option would use; on Windows "libfoo.dll"
// keeps its prefix and gives "libfoo". drvLinkArgs compares the result with the library names, and
// drvMakeImportLib builds the import library's name from it.
std::string dllBaseName() {
  std::string base(utilStripPath(utilStripExt(drvCtx.outputName)));
  if (isUnixLike(cfgGetOption(CFG_OPT_TARGET)) && base.compare(0, 3, "lib") == 0) base.erase(0, 3);
  return base;
}

// The linker writes it and dlltool reads it; a kept one sits beside the DLL.
std::string moduleDefinitionName() {
  // Repeated calls must give the same path, since drvLinkArgs tells the linker where to write and
  // drvLink later hands the file to dlltool. drvIntermediateName remembers the place by name and
  // owner, so this holds as long as the output name stays the same and the intermediates are not
  // reset in between.
  return drvIntermediateName(withoutExt(drvCtx.outputName) + ".def", drvCtx.keepIntermediates != 0,
                             "module definition");
}

// Null means that no -m is passed and the linker uses the emulation it was built with.
const char* emulation(int64_t system, int32_t family) {
  switch (system) {
  case CFG_SYS_WIN32:
    if (family == CFG_FAMILY_X86) return "i386pe";
    if (family == CFG_FAMILY_X86_64) return "i386pep";
    return nullptr;
  case CFG_SYS_LINUX:
    if (family == CFG_FAMILY_X86) return "elf_i386";
    if (family == CFG_FAMILY_X86_64) return "elf_x86_64";
    if (family == CFG_FAMILY_ARM) return "armelf_linux_eabi";
    return nullptr;
  default: return nullptr;
  }
}

const char* darwinArch(int32_t family) {
  switch (family) {
  case CFG_FAMILY_X86: return "i386";
  case CFG_FAMILY_X86_64: return "x86_64";
  case CFG_FAMILY_ARM: return "armv6";
  default: return nullptr;
  }
}

// The path is recorded in the program for the system that runs it, so it need not exist on the
// machine that links. Only Linux distinguishes CPU families here; a null result leaves the option
// out.
const char* dynamicLinker(int64_t system, int32_t family) {
  switch (system) {
  case CFG_SYS_LINUX:
    switch (family) {
    case CFG_FAMILY_X86: return "/lib/ld-linux.so.2";
    case CFG_FAMILY_X86_64: return "/lib64/ld-linux-x86-64.so.2";
    case CFG_FAMILY_ARM: return "/lib/ld-linux-armhf.so.3";
    case CFG_FAMILY_AARCH64: return "/lib/ld-linux-aarch64.so.1";
    default: return nullptr;
    }
  case CFG_SYS_FREEBSD: return "/libexec/ld-elf.so.1";
  case CFG_SYS_DRAGONFLY: return "/libexec/ld-elf.so.2";
  case CFG_SYS_SOLARIS: return "/lib/64/ld.so.1";
  case CFG_SYS_OPENBSD: return "/usr/libexec/ld.so";
  case CFG_SYS_NETBSD: return "/usr/libexec/ld.elf_so";
  default: return nullptr;
  }
}

void targetFragment(DrvArgs& args, int64_t system, int32_t family, bool dll) {
  DriverContext& d = drvCtx;
  // The default and the "gui" alias are written back into the driver context, not just into the
  // arguments, so whoever reads the subsystem after this sees "console" or "windows".
  if (system == CFG_SYS_WIN32 || system == CFG_SYS_CYGWIN) {
    if (d.subsystem.empty()) d.subsystem = "console";
    else if (d.subsystem == "gui") d.subsystem = "windows";
    args.insert(args.end(), {"-subsystem", d.subsystem});
    if (dll) {
      // On 32-bit x86 the entry point is a stdcall function, whose symbol has a leading underscore
      // and the size of its arguments: three of 4 bytes, hence @12. Other families use the plain
      // name.
      args.insert(args.end(), {"--dll", "--enable-stdcall-fixup", "-e"});
      args.emplace_back(family == CFG_FAMILY_X86 ? "_DllMainCRTStartup@12" : "DllMainCRTStartup");
    }
    return;
  }
  if (isUnixLike(system)) {
    if (dll) {
      args.emplace_back("-shared");
      // The name recorded in the library is the file name alone: "out/libfoo.so" gives
      // "-hlibfoo.so". With the folder in it, programs linked against the library would look for
      // it at the build path.
      args.push_back("-h" + std::string(utilStripPath(d.outputName)));
    } else if (const char* linker = dynamicLinker(system, family)) {
      args.emplace_back(system == CFG_SYS_SOLARIS ? "--dynamic-linker" : "-dynamic-linker");
      args.emplace_back(linker);
    }
    // Puts a program's global symbols in its dynamic symbol table, so that libraries it loads at
    // run time can refer back to them.
    if ((dll || cfgGetOption(CFG_OPT_EXPORT)) && system != CFG_SYS_SOLARIS)
      args.emplace_back("--export-dynamic");
    return;
  }
  if (system == CFG_SYS_XBOX) {
    args.insert(args.end(), {"-nostdlib", "--file-alignment", "0x20", "--section-alignment", "0x20",
                             "-shared"});
  } else if (system == CFG_SYS_JS) {
    args.push_back("-O" + std::to_string(cfgGetOption(CFG_OPT_OPTLEVEL)));
    args.emplace_back("-Wno-warn-absolute-paths");
    // Each setting becomes a pair of arguments, "-s" and "NAME=value". The memory figure is 64 *
    // 1024 * 1024 bytes, and with growth allowed it is a starting size, not a limit.
    for (const char* setting : {"CASE_INSENSITIVE_FS=1", "TOTAL_MEMORY=67108864",
                                "ALLOW_MEMORY_GROWTH=1", "RETAIN_COMPILER_SETTINGS=1"})
      args.insert(args.end(), {"-s", setting});
    args.insert(args.end(), {"--shell-file", drvLibFileArg("zq_shell.html")});
    args.insert(args.end(), {"--post-js", drvLibFileArg("zq_rtlib.js")});
    // The "console" default above is applied only for Windows and Cygwin, so an empty subsystem
    // still means here that none was chosen.
    if (d.subsystem.empty()) args.insert(args.end(), {"--post-js", drvLibFileArg("termlib_min.js")});
  }
}

// These files go ahead of the run's own objects because the linker joins sections in argument
// order. A plain Linux program gets crt1.o, crti.o, crtbegin.o; endObjects closes the bracket with
// crtend.o, crtn.o.
void startObjects(DrvArgs& args, int64_t system, bool dll) {
  bool profile = cfgGetOption(CFG_OPT_PROFILE) != 0;
  bool pic = cfgGetOption(CFG_OPT_PIC) != 0;
  auto add = [&](const char* file) { args.push_back(drvLibFileArg(file)); };
  switch (system) {
  case CFG_SYS_WIN32:
    if (dll) add("dllcrt2.o");
    else {
      add("crt2.o");
      if (profile) add("gcrt2.o");
    }
    add("crtbegin.o");
    break;
  case CFG_SYS_CYGWIN:
    add("crt0.o");
    if (!dll && profile) add("gcrt0.o");
    break;
  case CFG_SYS_DOS: add(profile ? "gcrt0.o" : "crt0.o"); break;
  case CFG_SYS_XBOX: add("crt0.o"); break;
  default:
    if (!isUnixLike(system)) break;
    // A shared library has no main to call, so it goes without the program start-up object but
    // still needs crti.o and crtbegin where the target uses them.
    if (!dll) {
      bool bsd0 = system == CFG_SYS_OPENBSD || system == CFG_SYS_NETBSD;
      if (profile) add(bsd0 ? "gcrt0.o" : "gcrt1.o");
      else add(bsd0 ? "crt0.o" : "crt1.o");
    }
    if (system == CFG_SYS_DARWIN) break;
    if (system != CFG_SYS_OPENBSD) add("crti.o");
    // The PIC option decides the variant, not the output type; endObjects tests the same option,
    // so the begin and end files match.
    add(pic ? "crtbeginS.o" : "crtbegin.o");
    break;
  }
}

void endObjects(DrvArgs& args, int64_t system) {
  auto add = [&](const char* file) { args.push_back(drvLibFileArg(file)); };
  if (system == CFG_SYS_WIN32) add("crtend.o");
  if (!isUnixLike(system) || system == CFG_SYS_DARWIN) return;
  // crtend must come before crtn.o: crti.o opens the .init and .fini functions and crtn.o holds
  // their endings, so code placed after it would never be reached.
  add(cfgGetOption(CFG_OPT_PIC) ? "crtendS.o" : "crtend.o");
  if (system != CFG_SYS_OPENBSD) add("crtn.o");
}

// GNU ld's response-file form: every argument quoted, with backslashes and
// quotes escaped.
std::string responseLine(const DrvArgs& args) {
  // An argument a"b\c is written as "a\"b\\c". An empty argument still yields a pair of quotes, so
  // it is not lost when the file is read back.
  std::string line;
  for (const std::string& arg : args) {
    if (!line.empty()) line += ' ';
    line += '"';
    for (char c : arg) {
      if (c == '\\' || c == '"') line += '\\';
      line += c;
    }
    line += '"';
  }
  return line;
}

// A separate route for DOS: dxe3gen makes the library, so neither drvLinkArgs nor the stack-size
// step takes part. The -I option names the import library to make beside the output: "out/foo.dxe"
// gives "out/libfoo_il.a".
bool linkDosDll() {
  DriverContext& d = drvCtx;
  std::string dir(utilGetPath(d.outputName));
  std::string file(utilStripPath(utilStripExt(d.outputName)));
  DrvArgs args = {"-o", d.outputName, "-I", dir + "lib" + file + "_il.a", "-U"};
  for (const std::string& object : d.objectFiles) args.push_back(drvFileArg(object));
  if (!d.libraryFiles.empty()) {
    args.emplace_back("-lc");
    for (const std::string& library : d.libraryFiles) args.push_back(drvFileArg(library));
  }
  // A non-empty value from the user's environment wins; only an unset or empty variable is pointed
  // at the installation's lib directory.
  const char* current = getenv("DXE_LD_LIBRARY_PATH");
  if (!current || !*current) {
    std::string setting = "DXE_LD_LIBRARY_PATH=" + d.libDir + "/";
    zq_SetEnviron(zq_StrAllocTempDescZ(setting.c_str()));
    if (d.verbose) drvPrintLine(setting);
  }
  return drvRunTool("making DXE", DRV_TOOL_DXE3GEN, args);
}

// DOS: the linker reads its arguments from a response file.
bool useResponseFile(DrvArgs& args) {
  // The arguments must be complete before this call, as the whole vector is replaced by the single
  // word "@name". When it returns false, args has not been changed.
  DriverContext& d = drvCtx;
  std::string name;
  if (d.keepIntermediates) {
    name = std::string(utilGetPath(d.outputName)) + "ldopt.tmp";
  } else {
    const std::string& dir = drvTempDir();
    if (dir.empty()) return false;
    name = dir + "/ldopt.tmp";
    drvAddTempFile(name);
  }
  FILE* file = fopen(name.c_str(), "w");
  if (!file) return false;
  std::string line = responseLine(args);
  bool written = fprintf(file, "%s\n", line.c_str()) >= 0;
  // The text may sit in the stream's buffer until the close, so a full disk can show up only here.
  // The &= form closes the file even when the write has failed.
  written &= fclose(file) == 0;
  if (!written) return false;
  // Printed before args is replaced, otherwise only the "@name" word would be left to show.
  if (d.verbose) drvPrintLine(drvPadToZone("ld options in '" + name + "': ") + drvJoinArgs(args));
  args = {"@" + name};
  return true;
}

bool writeDosStackSize() {
  // Mode "r+b" patches the linked program in place; a "w" mode would empty it first.
  FILE* file = fopen(drvCtx.outputName.c_str(), "r+b");
  if (!file) return false;
  uint32_t size = static_cast<uint32_t>(cfgGetOption(CFG_OPT_STACKSIZE));
  // The bytes are split by shifts to give little-endian order on any host: a stack size of 1048576
  // (0x00100000) is written as 00 00 10 00.
  unsigned char bytes[4] = {static_cast<unsigned char>(size), static_cast<unsigned char>(size >> 8),
                            static_cast<unsigned char>(size >> 16), static_cast<unsigned char>(size >> 24)};
  bool written = fseek(file, 532, SEEK_SET) == 0 && fwrite(bytes, 1, 4, file) == 4;
  written &= fclose(file) == 0;
  return written;
}

// The Xbox image tool runs from an argument vector like every other tool;
// outside verbose mode its output is discarded.
bool makeXbeImage() {
  // Works on the file the linker has just written: for "game.exe" the image is "game.xbe", and a
  // debug build also gets "game.cxbe". Without a title of its own the image takes the output name
  // less its extension, any folder included.
  DriverContext& d = drvCtx;
  std::string base = withoutExt(d.outputName);
  DrvArgs args = {"-TITLE:" + (d.xbeTitle.empty() ? base : d.xbeTitle)};
  if (cfgGetOption(CFG_OPT_DEBUGINFO)) args.push_back("-DUMPINFO:" + base + ".cxbe");
  args.push_back("-OUT:" + base + ".xbe");
  args.push_back(d.outputName);
  const std::string& path = drvGetToolPath(DRV_TOOL_CXBE);
  if (d.verbose) drvPrintLine(drvPadToZone("cxbe: ") + drvJoinArgs(args));
  int32_t code = drvSpawnWait(path, args, !d.verbose);
  if (code != 0) {
    if (d.verbose) drvPrintLine("cxbe failed: exit code " + std::to_string(code));
    return false;
  }
  // Reached only after exit code 0; when the tool fails, the linked file stays in place.
  remove(d.outputName.c_str());
  return true;
}

}  // namespace

std::string drvLibFileArg(std::string_view file) { return drvLibDirPath(file); }

// The sequence is part of the result: start objects, the run's objects, libraries, then end
// objects. The output name must be final before the call. The call also has side effects on the
// driver context: the Windows targets settle the subsystem, and a DLL may register its
// module-definition file as temporary.
DrvArgs drvLinkArgs() {
  DriverContext& d = drvCtx;
  int64_t system = cfgGetOption(CFG_OPT_TARGET);
  int32_t family = cfgGetCpuFamily();
  bool dll = cfgGetOption(CFG_OPT_OUTTYPE) == CFG_OUT_DYNAMICLIB;
  bool darwinOrJs = system == CFG_SYS_DARWIN || system == CFG_SYS_JS;
  DrvArgs args;

  if (const char* name = emulation(system, family)) args.insert(args.end(), {"-m", name});
  if (system == CFG_SYS_DARWIN)
    if (const char* arch = darwinArch(family)) args.insert(args.end(), {"-arch", arch});
  args.insert(args.end(), {"-o", drvFileArg(d.outputName)});
  targetFragment(args, system, family, dll);

  if (system == CFG_SYS_DOS) {
    // At most one linker script is passed. DOS takes its own whether or not object info is on; the
    // other targets get zqextra.x only with object info on and when gold is not the linker.
    args.insert(args.end(), {"-T", drvLibDirPath("i386go32.x")});
  } else if (cfgGetOption(CFG_OPT_OBJINFO) && system != CFG_SYS_DARWIN && system != CFG_SYS_SOLARIS &&
             system != CFG_SYS_JS && !drvUseGold()) {
    args.insert(args.end(), {"-T", drvLibDirPath("zqextra.x")});
  }
  if (system == CFG_SYS_WIN32 || system == CFG_SYS_CYGWIN) {
    std::string size = std::to_string(cfgGetOption(CFG_OPT_STACKSIZE));
    // The two numbers are the reserved and the committed size. Both are the same, so 1048576 gives
    // "1048576,1048576" and the whole stack is committed at the start.
    args.insert(args.end(), {"--stack", size + "," + size});
    if (dll) {
      // Deleted even when a later step fails, unless kept.
      if (!drvCtx.keepIntermediates) drvAddTempFile(moduleDefinitionName());
      args.insert(args.end(), {"--output-def", moduleDefinitionName()});
    }
  } else if (system == CFG_SYS_XBOX) {
    args.insert(args.end(), {"-e", "_WinMainCRTStartup"});
  }
  // This option affects only the -l names that follow it, so it has to stand ahead of the
  // libraries.
  if (d.preferStatic) args.emplace_back("-Bstatic");
  if (!d.mapFile.empty()) args.insert(args.end(), {"-Map", drvFileArg(d.mapFile)});
  // Debug info and profiling both need the symbols, so either one overrides the strip setting.
  if (!cfgGetOption(CFG_OPT_DEBUGINFO) && !cfgGetOption(CFG_OPT_PROFILE) && !darwinOrJs && d.strip)
    args.emplace_back("-s");
  // Emscripten gets "-L" and the path joined in one argument, the other linkers get two.
  for (NameSetItem* item = nameSetFirst(&d.finalLibraryPaths); item; item = nameSetNext(item)) {
    std::string path(item->text.data, static_cast<size_t>(item->text.len));
    if (system == CFG_SYS_JS) args.push_back("-L" + path);
    else args.insert(args.end(), {"-L", path});
  }
  startObjects(args, system, dll);
  if (!d.noDefaultLibs && system != CFG_SYS_JS)
    args.push_back(drvLibDirPath(cfgGetOption(CFG_OPT_PIC) ? "zqrt0pic.o" : "zqrt0.o"));
  for (const std::string& object : d.objectFiles) args.push_back(drvFileArg(object));
  // The linker searches the archives in this group again and again until no new reference is
  // resolved, so libraries that need each other can stand in any order. The closing "-)" below
  // depends on the same condition and must stay paired with this.
  if (!darwinOrJs) args.emplace_back("-(");
  for (const std::string& library : d.libraryFiles) args.push_back(drvFileArg(library));
  // A DLL must not be linked against an earlier build of itself: when making libfoo.so on Linux, a
  // library named "foo" in the list is left out. Programs skip this test.
  std::string ownName = dll ? dllBaseName() : std::string();
  for (NameSetItem* item = nameSetFirst(&d.finalLibraries); item; item = nameSetNext(item)) {
    std::string name(item->text.data, static_cast<size_t>(item->text.len));
    if (dll && name == ownName) continue;
    args.push_back("-l" + name);
  }
  if (!darwinOrJs) args.emplace_back("-)");
  else if (system == CFG_SYS_JS) args.emplace_back("-lzq");
  endObjects(args, system);
  if (system == CFG_SYS_DARWIN) args.insert(args.end(), {"-macosx_version_min", "10.4"});
  bool wideFamily = family == CFG_FAMILY_X86_64 || family == CFG_FAMILY_AARCH64 ||
                    family == CFG_FAMILY_POWERPC64 || family == CFG_FAMILY_POWERPC64LE;
  // Adds a sorted index of the unwind tables, which the unwinder uses to find a frame quickly at
  // run time.
  if (isUnixLike(system) && wideFamily) args.emplace_back("--eh-frame-hdr");
  // Placed after all of the driver's own options, so where the linker lets a later setting replace
  // an earlier one, the user's setting wins.
  drvAppendOptionWords(args, d.ldOptions);
  return args;
}

namespace {

std::string baseName(std::string_view path) {
  size_t slash = path.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// A linker symbol as the source names it: C++-style names demangled, the
// stdcall decoration (_NAME@bytes) taken off.
std::string sourceName(const std::string& symbol, bool stdcallNames) {
  // The decoration goes first because it would hide the "_Z" prefix and spoil the demangling. With
  // stdcallNames, "_FOO@8" gives "FOO", and "__Z3FOOi@4" becomes "_Z3FOOi" and then "FOO(int)".
  std::string name = symbol;
  if (stdcallNames) {
    // Only a last '@' followed by nothing but digits, at least one, counts as the byte count;
    // "foo@bar" keeps its ending.
    size_t at = name.rfind('@');
    if (at != std::string::npos && at + 1 < name.size() &&
        name.find_first_not_of("0123456789", at + 1) == std::string::npos)
      name.resize(at);
    if (!name.empty() && name[0] == '_') name.erase(0, 1);
  }
  if (name.rfind("_Z", 0) == 0) {
    int status = 0;
    // The returned buffer comes from malloc and belongs to the caller. On failure it is null,
    // which free accepts, and the name stays as it was.
    char* plain = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
    if (status == 0 && plain) name = plain;
    std::free(plain);
  }
  return name;
}

// Whether the line names an object of ours: "OBJ: in function `F':" or
// "OBJ:(.text+0x10): ..." (a path, an archive member "lib.a(m.o)" is not ours).
const std::string* moduleOf(std::string_view line, const std::vector<std::pair<std::string, std::string>>& objects) {
  // The first match in list order wins, and the result points into objects, so that vector must
  // outlive its use. The character before the match keeps "b.o" from matching inside "ab.o:", and
  // the required colon rules out "lib.a(m.o):", where a parenthesis follows the name.
  for (const auto& [object, module] : objects) {
    for (const std::string& spelled : {object, baseName(object)}) {
      size_t at = line.find(spelled + ":");
      if (at != std::string_view::npos && (at == 0 || line[at - 1] == ' ' || line[at - 1] == '/')) return &module;
    }
  }
  return nullptr;
}

}  // namespace

std::string drvTranslateLinkerLog(std::string_view log, const std::vector<std::pair<std::string, std::string>>& objects,
                                  bool stdcallNames) {
  // Goes through the log line by line. A function line of one of our objects is held back: an
  // undefined reference after it replaces it with a single error naming symbol and module, while
  // any other line releases it unchanged. All other text passes through in its order.
  std::string out;
  const std::string* module = nullptr;  // the module of the last "in function" line
  std::string held;                     // that line, until it is known to lead to a reference of ours
  std::vector<std::string> said;
  size_t start = 0;
  while (start < log.size()) {
    size_t end = log.find('\n', start);
    // A last line without a newline is handled like the others and gains one in the output.
    if (end == std::string_view::npos) end = log.size();
    std::string line(log.substr(start, end - start));
    start = end + 1;
    if (line.find(": in function `") != std::string::npos || line.find(": in function '") != std::string::npos) {
      if (!held.empty()) out += held + "\n";
      // A function line of a foreign object sets this to null, so references that follow it are
      // not blamed on the module before.
      module = moduleOf(line, objects);
      held = module ? line : std::string();
      if (!module) out += line + "\n";
      continue;
    }
    size_t ref = line.find("undefined reference to ");
    // The object named in the line itself comes first, then the module of the last function line.
    // With neither, the reference comes from foreign code and the line is passed on as it is.
    const std::string* caller = ref == std::string::npos ? nullptr : moduleOf(line, objects);
    if (!caller) caller = ref == std::string::npos ? nullptr : module;
    // The generated file's own name stands in the line when debug lines are on.
    if (ref != std::string::npos && !caller && module) caller = module;
    if (ref == std::string::npos || !caller) {
      // The held line gives this message its context, so it is put out first. The module stays
      // set, and a later reference under the same function line still finds its caller.
      if (!held.empty()) out += held + "\n";
      held.clear();
      out += line + "\n";
      continue;
    }
    held.clear();
    // The searched phrase has 23 characters, so open is the position of the opening quote. For a
    // line starting with the phrase and `FOO' the quotes stand at 23 and 27, which leaves 3
    // characters. Without a closing quote the symbol runs to the end of the line.
    size_t open = ref + 23, close = line.find_last_of("'`\"");
    if (close == std::string::npos || close <= open) close = line.size();
    std::string symbol = line.substr(open + 1, close - open - 1);
    std::string text = sourceName(symbol, stdcallNames) + ", called in " + *caller +
                       ": it is declared, but no module or library defines its body";
    // The linker reports each place that uses the symbol; the same symbol missing from the same
    // module is said once.
    bool seen = false;
    for (const std::string& s : said) seen = seen || s == text;
    if (seen) continue;
    said.push_back(text);
    out += "error " + std::to_string(ERR_UNDEFINED_SYMBOL) + ": " + diagErrorText(ERR_UNDEFINED_SYMBOL) + ", " +
           text + "\n";
  }
  // A log that ends with a held function line would otherwise lose it.
  if (!held.empty()) out += held + "\n";
  return out;
}

bool drvLink() {
  DriverContext& d = drvCtx;
  // Comes first because the input check, the arguments and the temporary-file entry below all use
  // the finished name.
  drvFinishOutputName();
  if (!drvCheckNotInput(d.outputName)) return false;
  int64_t system = cfgGetOption(CFG_OPT_TARGET);
  bool dll = cfgGetOption(CFG_OPT_OUTTYPE) == CFG_OUT_DYNAMICLIB;
  if (system == CFG_SYS_DOS && dll) return linkDosDll();

  DrvArgs args = drvLinkArgs();
  if (system == CFG_SYS_DOS && !useResponseFile(args)) return false;
  // A stopped or failed link leaves no half-written program.
  drvAddTempFile(d.outputName);
  // The linker's messages come back through an unnamed file, so that an
  // undefined procedure of ours can be said by its BASIC name.
  std::FILE* log = system == CFG_SYS_JS ? nullptr : std::tmpfile();
  bool linked = drvRunTool("linking", system == CFG_SYS_JS ? DRV_TOOL_EMCC_LINK : DRV_TOOL_LD, args,
                           log ? fileno(log) : -1);
  // Done before the result is looked at, so the messages of a failed link are shown too. The
  // rewind is needed because the file position is shared with the descriptor the tool was given.
  // Without a log nothing is translated.
  if (log) {
    std::string text;
    std::rewind(log);
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, log)) > 0;) text.append(buffer, n);
    std::fclose(log);
    std::vector<std::pair<std::string, std::string>> objects;
    // Pairs each object with its source, so that the translated message can name the file the user
    // wrote.
    for (const ModuleEntry& module : d.modules)
      if (module.objectItem) objects.emplace_back(*module.objectItem, module.sourceName);
    // Only 32-bit Windows symbols have the stdcall decoration to take off.
    std::string shown = drvTranslateLinkerLog(text, objects, system == CFG_SYS_WIN32 && !cfgIs64Bit());
    // Brings out the driver's own buffered lines before the messages on stderr, which would
    // otherwise overtake them.
    std::fflush(stdout);
    std::fputs(shown.c_str(), stderr);
  }
  if (!linked) return false;
  // From here on the output is no longer temporary: when one of the steps below fails, the linked
  // file is kept.
  drvRemoveTempFile(d.outputName);

  if ((system == CFG_SYS_WIN32 || system == CFG_SYS_CYGWIN) && dll) {
    // Uses the definition file that --output-def had the linker write during this link, so it can
    // only follow a successful one. Libraries for other targets have no such step.
    return drvMakeImportLib(dllBaseName(), moduleDefinitionName());
  }
  if (system == CFG_SYS_DOS) return writeDosStackSize();
  if (system == CFG_SYS_XBOX) return makeXbeImage();
  return true;
}
