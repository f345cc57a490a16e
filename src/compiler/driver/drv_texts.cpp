// The texts zqc prints about itself: the usage text in its short and verbose
// forms, the version banner, and the "target:" and "backend:" lines. Every
// line is printed whole, exactly as it stands here.
#include <array>

#include "base/cfg.h"
#include "driver/drv.h"

namespace {

// Says in which help text a line appears: USAGE_BOTH in either, the other two in one only.
// USAGE_SHORT is for a summary that the verbose text replaces with detail: the single "-gen
// gas|gas64|gcc|llvm" line stands for four separate -gen lines there.
enum UsageForm : int32_t { USAGE_BOTH, USAGE_VERBOSE, USAGE_SHORT };

// The text carries its own indentation and column spacing but no line break. It points to a string
// literal, so nothing has to own or free it.
struct UsageLine {
  UsageForm form;
  const char* text;
};

// Row order is the order on screen; the form only leaves lines out, so a verbose line belongs
// beside the lines it adds to. The size has to follow the number of rows. One row too many does
// not compile, but a missing row is filled with zeros, which reads as USAGE_BOTH with a null text.
// If a USAGE_BOTH row is deleted and the size stays 100, that filler takes its place in the counts
// below and they still match, so lower the size together with the row.
constexpr std::array<UsageLine, 100> kUsage = {{
    {USAGE_BOTH, "usage: zqc [options] <input files>"},
    {USAGE_BOTH, "input files:"},
    {USAGE_BOTH, "  *.a = static library, *.o = object file, *.bas = source"},
    {USAGE_BOTH, "  *.rc = resource script, *.res = compiled resource (win32)"},
    {USAGE_BOTH, "  *.xpm = icon resource (*nix/*bsd)"},
    {USAGE_BOTH, "options:"},
    {USAGE_BOTH, "  @<file>          Read more command line arguments from a file"},
    {USAGE_BOTH, "  -a <file>        Treat file as .o/.a input file"},
    {USAGE_BOTH, "  -arch <type>     Set target architecture (default: 686)"},
    {USAGE_BOTH, "  -asm att|intel   Set asm format (-gen gcc|llvm, x86 or x86_64 only)"},
    {USAGE_BOTH, "  -b <file>        Treat file as .bas input file"},
    {USAGE_VERBOSE, "  -buildprefix <name>  specify prefix on tool names (as, ar, ld)"},
    {USAGE_BOTH, "  -c               Compile only, do not link"},
    {USAGE_BOTH, "  -C               Preserve temporary .o files"},
    {USAGE_BOTH, "  -d <name>[=<val>]  Add a global #define"},
    {USAGE_BOTH, "  -dll             Same as -dylib"},
    {USAGE_BOTH, "  -dylib           Create a DLL (win32) or shared library (*nix/*BSD)"},
    {USAGE_BOTH, "  -e               Enable runtime error checking"},
    {USAGE_VERBOSE, "  -earray          Enable array bounds checking"},
    {USAGE_VERBOSE, "  -eassert         Enable assert() and assertwarn() checking"},
    {USAGE_VERBOSE, "  -edebug          Enable __ZQ_DEBUG__"},
    {USAGE_VERBOSE, "  -edebuginfo      Add debug info"},
    {USAGE_VERBOSE, "  -elocation       Enable error location reporting"},
    {USAGE_VERBOSE, "  -enullptr        Enable null-pointer checking"},
    {USAGE_VERBOSE, "  -eunwind         Enable call stack unwind information"},
    {USAGE_VERBOSE, "  -entry           Change the entry point of the program from main()"},
    {USAGE_BOTH, "  -ex              -e plus RESUME support"},
    {USAGE_BOTH, "  -exx             -ex plus array bounds/null-pointer checking"},
    {USAGE_BOTH, "  -export          Export symbols for dynamic linkage"},
    {USAGE_BOTH, "  -forcelang <name>  Override #lang statements in source code"},
    {USAGE_VERBOSE, "  -fpmode fast|precise  Select floating-point math accuracy/speed"},
    {USAGE_VERBOSE, "  -fpu x87|sse     Set target FPU"},
    {USAGE_BOTH, "  -g               Add debug info, enable __ZQ_DEBUG__, and enable assert()"},
    {USAGE_VERBOSE, "  -gen gas         Select GNU gas 32-bit assembler backend"},
    {USAGE_VERBOSE, "  -gen gas64       Select GNU gas 64-bit assembler backend"},
    {USAGE_VERBOSE, "  -gen gcc         Select GNU gcc C backend"},
    {USAGE_VERBOSE, "  -gen llvm        Select LLVM backend"},
    {USAGE_SHORT, "  -gen gas|gas64|gcc|llvm  Select code generation backend"},
    {USAGE_BOTH, "  [-]-help         Show this help output; use '-help -v' to show verbose help"},
    {USAGE_BOTH, "  -i <path>        Add an include file search path"},
    {USAGE_BOTH, "  -include <file>  Pre-#include a file for each input .bas"},
    {USAGE_BOTH, "  -l <name>        Link in a library"},
    {USAGE_BOTH, "  -lang <name>     Select ZQ dialect: zq, deprecated, zqlite, qb"},
    {USAGE_BOTH, "  -lib             Create a static library"},
    {USAGE_BOTH, "  -m <name>        Specify main module (default if not -c: first input .bas)"},
    {USAGE_BOTH, "  -map <file>      Save linking map to file"},
    {USAGE_BOTH, "  -maxerr <n>      Only show <n> errors"},
    {USAGE_BOTH, "  -mt              Use thread-safe ZQ runtime"},
    {USAGE_BOTH, "  -nodeflibs       Do not include the default libraries when linking"},
    {USAGE_BOTH, "  -noerrline       Do not show source context in error messages"},
    {USAGE_BOTH, "  -nolib <a,b,c>   Do not include the specified libraries when linking"},
    {USAGE_BOTH, "  -noobjinfo       Do not read/write compile-time info from/to .o and .a files"},
    {USAGE_BOTH, "  -nostrip         Do not strip symbol information from the output file"},
    {USAGE_BOTH, "  -o <file>        Set .o (or -pp .bas) file name for prev/next input file"},
    {USAGE_BOTH, "  -O <value>       Optimization level (default: 0)"},
    {USAGE_BOTH, "  -p <path>        Add a library search path"},
    {USAGE_BOTH, "  -pic             Generate position-independent code (non-x86 Unix shared libs)"},
    {USAGE_BOTH, "  -pp              Write out preprocessed input file (.pp.bas) only"},
    {USAGE_BOTH, "  -prefix <path>   Set the compiler prefix path"},
    {USAGE_BOTH, "  -print host|target  Display host/target system name"},
    {USAGE_BOTH, "  -print zqlibdir  Display the compiler's lib/ path"},
    {USAGE_BOTH, "  -print x         Display output binary/library file name (if known)"},
    {USAGE_VERBOSE, "  -print sha-1     Display compiler's source code commit sha-1 (if known)"},
    {USAGE_BOTH, "  -profile         Enable function profiling"},
    {USAGE_BOTH, "  -r               Write out .asm/.c/.ll (-gen gas/gcc/llvm) only"},
    {USAGE_BOTH, "  -rr              Write out the final .asm only"},
    {USAGE_BOTH, "  -R               Preserve temporary .asm/.c/.ll/.def files"},
    {USAGE_BOTH, "  -RR              Preserve the final .asm file"},
    {USAGE_BOTH, "  -s console|gui   Select win32 subsystem"},
    {USAGE_BOTH, "  -showincludes    Display a tree of file names of #included files"},
    {USAGE_BOTH, "  -static          Prefer static libraries over dynamic ones when linking"},
    {USAGE_BOTH, "  -strip           Omit all symbol information from the output file"},
    {USAGE_BOTH, "  -t <value>       Set .exe stack size in kbytes, default: 1024 (win32/dos)"},
    {USAGE_BOTH, "  -target <name>   Set cross-compilation target"},
    {USAGE_BOTH, "  -title <name>    Set XBE display title (xbox)"},
    {USAGE_BOTH, "  -v               Be verbose"},
    {USAGE_BOTH, "  -vec <n>         Automatic vectorization level (default: 0)"},
    {USAGE_BOTH, "  [-]-version      Show compiler version"},
    {USAGE_BOTH, "  -w all|pedantic|<n>  Set min warning level: all, pedantic or a value"},
    {USAGE_VERBOSE, "  -w all           Enable all warnings"},
    {USAGE_VERBOSE, "  -w none          Disable all warnings"},
    {USAGE_VERBOSE, "  -w param         Enable parameter warnings"},
    {USAGE_VERBOSE, "  -w escape        Enable string escape sequence warnings"},
    {USAGE_VERBOSE, "  -w next          Enable next statement warnings"},
    {USAGE_VERBOSE, "  -w signedness    Enable type signedness warnings"},
    {USAGE_VERBOSE, "  -w constness     Enable const type warnings"},
    {USAGE_VERBOSE, "  -w suffix        Enable invalid suffix warnings"},
    {USAGE_VERBOSE, "  -w error         Report warnings as errors"},
    {USAGE_VERBOSE, "  -w upcast        Enable warning when up-casting discards initializers"},
    {USAGE_BOTH, "  -Wa <a,b,c>      Pass options to 'as'"},
    {USAGE_BOTH, "  -Wc <a,b,c>      Pass options to 'gcc' (-gen gcc) or 'llc' (-gen llvm)"},
    {USAGE_BOTH, "  -Wl <a,b,c>      Pass options to 'ld'"},
    {USAGE_BOTH, "  -x <file>        Set output executable/library file name"},
    {USAGE_VERBOSE, "  -z gosub-setjmp  Use setjmp/longjmp to implement GOSUB"},
    {USAGE_VERBOSE, "  -z valist-as-ptr Use pointer expressions to implement CVA_*() macros"},
    {USAGE_VERBOSE, "  -z no-thiscall   Don't use '__thiscall' calling convention"},
    {USAGE_VERBOSE, "  -z no-fastcall   Don't use '__fastcall' calling convention"},
    {USAGE_VERBOSE, "  -z zqrt          Link with 'zqrt' instead of 'zq' runtime library"},
    {USAGE_VERBOSE, "  -z nocmdline     Disable #cmdline source directives"},
    {USAGE_VERBOSE, "  -z retinflts     Enable returning some types in floating point registers"},
}};

// Evaluated only while compiling, so the check costs nothing at run time. The condition has to
// stay the same as the one in drvPrintUsage; otherwise the assertion would vouch for a different
// selection than the one printed.
consteval int32_t countLines(bool verbose) {
  int32_t n = 0;
  for (const UsageLine& line : kUsage)
    if (line.form == USAGE_BOTH || line.form == (verbose ? USAGE_VERBOSE : USAGE_SHORT)) ++n;
  return n;
}
// The table holds 66 lines for both forms, 33 verbose ones and 1 short one: 66 + 1 = 67 and 66 +
// 33 = 99. A new USAGE_BOTH row raises both numbers, a verbose row only the second and a short row
// only the first; the array size grows by one in each case.
static_assert(countLines(false) == 67 && countLines(true) == 99);

}  // namespace

// Prints the chosen form in one pass over the table, 67 lines or 99 when verbose, with no
// formatting of its own.
void drvPrintUsage(bool verbose) {
  // The one form accepted besides USAGE_BOTH. Since the opposite form is never accepted, the short
  // -gen summary and its four detailed lines cannot appear together.
  UsageForm other = verbose ? USAGE_VERBOSE : USAGE_SHORT;
  for (const UsageLine& line : kUsage)
    if (line.form == USAGE_BOTH || line.form == other) drvPrintLine(line.text);
}

// Extends the list in place. The separator goes in front of a word and only when the list already
// has text, so "a" and then "b" give "a, b" with no comma at either end. An empty word is not
// skipped: after "a" it would leave "a, ", so pass real words only.
void drvAppendFeatureWord(std::string& list, std::string_view word) {
  if (!list.empty()) list += ", ";
  list += word;
}

// The banner describes the compiler itself, with the system and bit width it was built for. The
// target it generates code for appears only in the verbose form, through drvPrintTargetInfo.
void drvPrintVersion(bool verbose) {
  // The first piece is made a std::string so that each + joins text; two plain character pointers
  // cannot be added.
  drvPrintLine(std::string("Zorquil Compiler - Version ") + CFG_VERSION_TEXT + " (" +
               CFG_BUILD_DATE_ISO + "), built for " + cfgGetHostTargetName() + " (" +
               std::to_string(cfgGetHostCpuBits()) + "bit)");
  drvPrintLine("Copyright (C) 2026 The Zorquil Project");
  std::string features;
  // A further feature needs only another call here, before the line is printed; the helper takes
  // care of the commas.
  drvAppendFeatureWord(features, "standalone");
  if (!features.empty()) drvPrintLine(features);
  if (verbose) drvPrintTargetInfo();
}

// Takes no arguments and shows the settings in force at the moment of the call. drvCheckOptions is
// what stores the processor choice and the back end, so a call made before it shows what the
// options held until then.
void drvPrintTargetInfo() {
  // The label is padded by the same helper that drvRunTool uses for its verbose command lines, and
  // the bit width here is the target's, not the host's as in the banner.
  drvPrintLine(drvPadToZone("target:") + cfgGetTargetName() + ", " + cfgGetCpuName() + ", " +
               std::to_string(cfgGetCpuBits()) + "bit");
  drvPrintLine(drvPadToZone("backend:") + cfgGetBackendName());
}
