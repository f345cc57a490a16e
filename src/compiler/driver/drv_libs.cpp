// Default libraries and library paths of a link: the installation's lib
// dir and ".", the runtime library in the variant the run needs, graphics
// and the target's system libraries. Defaults carry the value -1; a name the
// user or a module gave first keeps its place and its value.
#include "base/cfg.h"
#include "driver/drv.h"

namespace {

// One hit is enough: callers pass the static and the shared or import file name of the same
// library.
bool inLibDir(std::string_view a, std::string_view b) {
  return !drvFindInLibDir(a).empty() || !drvFindInLibDir(b).empty();
}

void addAll(std::initializer_list<const char*> names) {
  for (const char* name : names) drvAddDefaultLib(name);
}

}  // namespace

void drvAddDefaultLibPaths() {
  drvAddLibPath(drvCtx.libDir);
  drvAddLibPath(".");
}

void drvAddDefaultLib(std::string_view name) { nameSetAdd(&drvCtx.finalLibraries, name, -1); }

// The order of the parts is fixed: with both options on, "zq" becomes "zqmtpic" and "zqgfx"
// becomes "zqgfxmtpic".
std::string drvRuntimeLibSuffix() {
  std::string suffix;
  if (cfgGetOption(CFG_OPT_MULTITHREADED)) suffix += "mt";
  if (cfgGetOption(CFG_OPT_PIC)) suffix += "pic";
  return suffix;
}

void drvAddDefaultLibs() {
  std::string suffix = drvRuntimeLibSuffix();
  int64_t system = cfgGetOption(CFG_OPT_TARGET);
  drvAddDefaultLib((cfgGetOption(CFG_OPT_ZQRT) ? "zqrt" : "zq") + suffix);

  if (cfgGetOption(CFG_OPT_GFX)) {
    drvAddDefaultLib("zqgfx" + suffix);
    switch (system) {
    case CFG_SYS_WIN32:
    case CFG_SYS_CYGWIN: addAll({"gdi32", "winmm"}); break;
    case CFG_SYS_DOS:
    case CFG_SYS_XBOX:
    case CFG_SYS_JS: break;
    default: addAll({"X11", "Xext", "Xpm", "Xrandr", "Xrender"}); break;
    }
  }

  bool profile = cfgGetOption(CFG_OPT_PROFILE) != 0;
  switch (system) {
  case CFG_SYS_WIN32:
    addAll({"gcc", "msvcrt", "kernel32", "user32", "mingw32", "mingwex", "moldname"});
    // Added only when the file exists, because ld stops on a -l name it cannot find and not every
    // GCC installation has this library.
    if (inLibDir("libgcc_eh.a", "libgcc_eh.dll.a")) drvAddDefaultLib("gcc_eh");
    if (profile) drvAddDefaultLib("gmon");
    break;
  case CFG_SYS_CYGWIN:
    addAll({"gcc", "cygwin", "kernel32", "user32"});
    if (profile) drvAddDefaultLib("gmon");
    break;
  case CFG_SYS_LINUX:
    // Some systems ship the terminal functions as a separate tinfo library; where neither form of
    // it is found, ncurses is named without a further check.
    drvAddDefaultLib(inLibDir("libtinfo.a", "libtinfo.so") ? "tinfo" : "ncurses");
    addAll({"m", "dl", "pthread", "gcc"});
    if (inLibDir("libgcc_eh.a", "libgcc_eh.so")) drvAddDefaultLib("gcc_eh");
    drvAddDefaultLib("c");
    break;
  case CFG_SYS_DOS:
    addAll({"gcc", "c", "m"});
    if (cfgGetOption(CFG_OPT_MULTITHREADED)) addAll({"pthread", "socket"});
    break;
  case CFG_SYS_XBOX:
    addAll({"gcc", "zqgfx", "openxdk", "hal", "c", "usb", "xboxkrnl", "m"});
    if (profile) drvAddDefaultLib("gmon");
    break;
  case CFG_SYS_DARWIN: addAll({"gcc", "System", "pthread", "ncurses"}); break;
  // Adds no system library; drvLinkArgs ends the JS library list with -lzq itself.
  case CFG_SYS_JS: break;
  default: addAll({"gcc", "pthread", "c", "m", "ncurses"}); break;
  }
}

// Has to run after the names have been added: it removes what is in finalLibraries at that moment,
// and a default added later would come back in.
void drvApplyNoLib() {
  for (NameSetItem* item = nameSetFirst(&drvCtx.excludedLibraries); item; item = nameSetNext(item))
    nameSetRemove(&drvCtx.finalLibraries, std::string_view(item->text.data, item->text.len));
}
