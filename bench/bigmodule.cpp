// Compile speed on one large Zorquil module of ordinary statements
// (declarations, arithmetic, IF, loops, SELECT CASE, PRINT and procedures).
// For 10k, 50k and 100k lines it reports zqc's front end alone (-r, up to the
// written .c) in lines per second, and the full build (to an executable)
// beside gcc -O0 on a hand-written C file of the same number of lines.
//
//   zqc_bench_bigmodule [path/to/zqc] [lines] [procs]   one size, front end only
//   zqc_bench_bigmodule path/to/zqc all [runs]           the report
//   zqc_bench_bigmodule path/to/zqc emit lines file.bas [modlevel]  writes
//     the report's module only (with modlevel: the statements at module level)
//   zqc_bench_bigmodule path/to/zqc peak [--gen BACKEND] [MB...]   memory: the
//     front end's peak resident size per source byte on module-level code of
//     5 and 50 MB (or the sizes given), with the lines per second of the same
//     run; under the C back end unless another is given
//   zqc_bench_bigmodule path/to/zqc gotos [runs]         jumps: the front end on
//     10k, 20k and 40k forward and backward GOTOs, in microseconds per jump
//     (the same figure at every size when the checks of jumps stay linear)
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Appends one block of statements (about 35 lines) numbered n. Procedures
// come in with withProcedures; without it the same statements stand at
// module level under names of their own.
void block(std::string& out, int n, bool withProcedures, int64_t& lines) {
  size_t start = out.size();
  std::string s = std::to_string(n);
  std::string t = withProcedures ? "\t" : "";
  std::string v = withProcedures ? "" : s;  // suffix that keeps module-level names apart
  if (withProcedures) {
    out += "SUB proc" + s + "( BYVAL a AS INTEGER, BYVAL b AS DOUBLE )\n";
    out += "\tDIM i AS INTEGER, total AS INTEGER = a\n";
    out += "\tDIM f AS DOUBLE = b * 1.5\n";
  } else {
    out += "DIM i" + v + " AS INTEGER, total" + v + " AS INTEGER = " + s + " + 1\n";
    out += "DIM f" + v + " AS DOUBLE = " + s + ".25 * 1.5\n";
  }
  out += t + "FOR i" + v + " = 1 TO 10\n";
  out += t + "\ttotal" + v + " += i" + v + " * " + s + " MOD 7\n";
  out += t + "\tIF total" + v + " > 100 THEN\n";
  out += t + "\t\ttotal" + v + " -= 50\n";
  out += t + "\tELSEIF total" + v + " < -100 THEN\n";
  out += t + "\t\ttotal" + v + " += 50\n";
  out += t + "\tELSE\n";
  out += t + "\t\tf" + v + " = f" + v + " / 2 + total" + v + "\n";
  out += t + "\tEND IF\n";
  out += t + "NEXT\n";
  out += t + "SELECT CASE total" + v + "\n";
  out += t + "CASE 0\n";
  out += t + "\tPRINT \"zero\"\n";
  out += t + "CASE 1 TO 9\n";
  out += t + "\tPRINT \"small\"; total" + v + "\n";
  out += t + "CASE ELSE\n";
  out += t + "\tPRINT \"other\", total" + v + ", f" + v + "\n";
  out += t + "END SELECT\n";
  if (withProcedures) out += "END SUB\n";
  out += "\n";
  out += "DIM shared" + s + " AS LONG = " + s + "\n";
  out += "DIM text" + s + " AS STRING = \"item " + s + "\"\n";
  out += "DO WHILE shared" + s + " > 0\n";
  out += "\tshared" + s + " = shared" + s + " \\ 2\n";
  out += "LOOP\n";
  if (withProcedures)
    out += "IF shared" + s + " = 0 AND LEN( text" + s + " ) > 3 THEN\n";
  else
    out += "IF shared" + s + " = 0 AND text" + s + " <> \"\" THEN\n";
  out += "\ttext" + s + " = text" + s + " + \"!\"\n";
  out += "END IF\n";
  if (withProcedures)
    out += "proc" + s + "( shared" + s + " + 1, " + s + ".25 )\n";
  else
    out += "total" + s + " = shared" + s + " + 1\n";
  out += "PRINT text" + s + "; shared" + s + "\n";
  out += "WHILE shared" + s + " < 3\n";
  out += "\tshared" + s + " += 1\n";
  out += "WEND\n";
  out += "PRINT shared" + s + " SHL 2, shared" + s + " XOR 5\n\n";
  lines += std::count(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(), '\n');
}

// The same kind of statements written by hand in C, about as many lines.
void cBlock(std::string& out, int n, int64_t& lines) {
  size_t start = out.size();
  std::string s = std::to_string(n);
  out += "static void proc" + s + "(int a, double b) {\n";
  out += "\tint i, total = a;\n";
  out += "\tdouble f = b * 1.5;\n";
  out += "\tfor (i = 1; i <= 10; i++) {\n";
  out += "\t\ttotal += i * " + s + " % 7;\n";
  out += "\t\tif (total > 100) {\n";
  out += "\t\t\ttotal -= 50;\n";
  out += "\t\t} else if (total < -100) {\n";
  out += "\t\t\ttotal += 50;\n";
  out += "\t\t} else {\n";
  out += "\t\t\tf = f / 2 + total;\n";
  out += "\t\t}\n";
  out += "\t}\n";
  out += "\tswitch (total) {\n";
  out += "\tcase 0:\n";
  out += "\t\tputs(\"zero\");\n";
  out += "\t\tbreak;\n";
  out += "\tcase 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 9:\n";
  out += "\t\tprintf(\"small %d\\n\", total);\n";
  out += "\t\tbreak;\n";
  out += "\tdefault:\n";
  out += "\t\tprintf(\"other %d %g\\n\", total, f);\n";
  out += "\t}\n";
  out += "}\n\n";
  out += "static long shared" + s + " = " + s + ";\n";
  out += "static char text" + s + "[64] = \"item " + s + "\";\n";
  out += "static void run" + s + "(void) {\n";
  out += "\twhile (shared" + s + " > 0) shared" + s + " /= 2;\n";
  out += "\tif (shared" + s + " == 0 && strlen(text" + s + ") > 3) strcat(text" + s + ", \"!\");\n";
  out += "\tproc" + s + "(shared" + s + " + 1, " + s + ".25);\n";
  out += "\tprintf(\"%s %ld\\n\", text" + s + ", shared" + s + ");\n";
  out += "\twhile (shared" + s + " < 3) shared" + s + "++;\n";
  out += "\tprintf(\"%ld %ld\\n\", shared" + s + " << 2, shared" + s + " ^ 5);\n";
  out += "}\n\n";
  lines += std::count(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(), '\n');
}

// Runs the command; usage, when given, receives the child's resource use.
int run(const std::vector<std::string>& args, struct rusage* usage = nullptr) {
  std::vector<char*> argv;
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
    return -1;
  int status = 0;
  struct rusage own = {};
  if (wait4(pid, &status, 0, usage ? usage : &own) < 0 || !WIFEXITED(status))
    return -1;
  return WEXITSTATUS(status);
}


std::string moduleText(int64_t wanted, bool withProcedures, int64_t& lines) {
  std::string text;
  lines = 0;
  for (int n = 0; lines < wanted; n++)
    block(text, n, withProcedures, lines);
  return text;
}

// Seconds of the fastest of runs runs; negative when one fails.
double timed(const std::vector<std::string>& args, int runs) {
  double best = -1;
  for (int i = 0; i < runs; i++) {
    auto start = std::chrono::steady_clock::now();
    if (run(args) != 0) return -1;
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (best < 0 || seconds < best) best = seconds;
  }
  return best;
}

std::string scratchBase() {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/zqc_bench_" + std::to_string(getpid());
}

int report(const std::string& zqc, int runs) {
  std::string base = scratchBase();
  std::printf("%8s %10s %12s %10s %10s %8s\n", "lines", "front end", "lines/s", "full build", "gcc -O0", "ratio");
  int rc = 0;
  for (int64_t wanted : {10000, 50000, 100000}) {
    int64_t lines = 0, cLines = 0;
    std::string text = moduleText(wanted, true, lines);
    std::ofstream(base + ".bas", std::ios::binary) << text;
    std::string c = "#include <stdio.h>\n#include <string.h>\n";
    for (int n = 0; cLines < lines; n++)
      cBlock(c, n, cLines);
    std::ofstream(base + "_twin.c", std::ios::binary) << c;
    double front = timed({zqc, "-r", base + ".bas"}, runs);
    double full = timed({zqc, base + ".bas", "-x", base + ".exe"}, 1);
    double gcc = timed({"gcc", "-O0", "-c", base + "_twin.c", "-o", base + "_twin.o"}, 1);
    for (const char* ext : {".bas", ".c", ".exe", "_twin.c", "_twin.o"})
      std::remove((base + ext).c_str());
    if (front < 0 || full < 0 || gcc < 0) {
      std::printf("%8lld a build failed\n", static_cast<long long>(lines));
      rc = 1;
      continue;
    }
    std::printf("%8lld %9.3fs %12.0f %9.2fs %9.2fs %7.2fx\n", static_cast<long long>(lines), front,
                static_cast<double>(lines) / front, full, gcc, full / gcc);
    std::fflush(stdout);
  }
  return rc;
}

// count labels each jumped to once: forward (GOTO before its label) or
// backward (a conditional GOTO after it).
std::string gotoText(int count, bool forward) {
  std::string text = "DIM a AS INTEGER\n";
  for (int n = 0; n < count; n++) {
    std::string s = std::to_string(n);
    if (forward)
      text += "GOTO l" + s + "\nl" + s + ":\n";
    else
      text += "l" + s + ":\nIF a THEN GOTO l" + s + "\n";
  }
  return text;
}

int gotoReport(const std::string& zqc, int runs) {
  std::string base = scratchBase();
  std::printf("%8s %14s %14s\n", "jumps", "forward us/jmp", "backward us/jmp");
  int rc = 0;
  for (int count : {10000, 20000, 40000}) {
    double perJump[2] = {0, 0};
    for (int forward = 1; forward >= 0; forward--) {
      std::ofstream(base + ".bas", std::ios::binary) << gotoText(count, forward != 0);
      double seconds = timed({zqc, "-r", base + ".bas"}, runs);
      perJump[1 - forward] = seconds < 0 ? -1 : seconds * 1e6 / count;
    }
    for (const char* ext : {".bas", ".c"}) std::remove((base + ext).c_str());
    if (perJump[0] < 0 || perJump[1] < 0) rc = 1;
    std::printf("%8d %14.2f %14.2f\n", count, perJump[0], perJump[1]);
    std::fflush(stdout);
  }
  return rc;
}

// Module-level code of each size in MB (the statements of the one-size run);
// the child's peak resident size comes from wait4.
int peakReport(const std::string& zqc, const std::vector<double>& sizes, const std::string& gen) {
  std::string base = scratchBase();
  std::printf("%10s %10s %12s %12s %12s\n", "source", "lines", "peak RSS", "bytes/byte", "lines/s");
  int rc = 0;
  for (double megabytes : sizes) {
    std::string text;
    int64_t lines = 0;
    for (int n = 0; static_cast<double>(text.size()) < megabytes * 1e6; n++)
      block(text, n, false, lines);
    std::ofstream(base + ".bas", std::ios::binary) << text;
    struct rusage usage = {};
    std::vector<std::string> argv = {zqc, "-r", base + ".bas"};
    if (!gen.empty()) argv.insert(argv.begin() + 1, {"-gen", gen});
    int status = run(argv, &usage);
    for (const char* ext : {".bas", ".c", ".asm", ".ll"}) std::remove((base + ext).c_str());
    if (status != 0) {
      std::printf("%9.0fMB a build failed\n", megabytes);
      rc = 1;
      continue;
    }
    double peak = static_cast<double>(usage.ru_maxrss) * 1024.0;  // KB on Linux
    double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::printf("%9.1fMB %10lld %10.1fMB %12.1f %12.0f\n", static_cast<double>(text.size()) / 1e6,
                static_cast<long long>(lines), peak / 1e6, peak / static_cast<double>(text.size()),
                cpu > 0 ? static_cast<double>(lines) / cpu : 0.0);
    std::fflush(stdout);
  }
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  std::string zqc = argc > 1 ? argv[1] : "./zqc";
  std::string mode = argc > 2 ? argv[2] : "";
  if (mode == "all") return report(zqc, argc > 3 ? std::atoi(argv[3]) : 3);
  if (mode == "gotos") return gotoReport(zqc, argc > 3 ? std::atoi(argv[3]) : 3);
  if (mode == "peak") {
    std::vector<double> sizes;
    std::string gen;
    for (int i = 3; i < argc; i++) {
      if (std::string(argv[i]) == "--gen" && i + 1 < argc)
        gen = argv[++i];
      else
        sizes.push_back(std::atof(argv[i]));
    }
    if (sizes.empty()) sizes = {5, 50};
    return peakReport(zqc, sizes, gen);
  }
  if (mode == "emit" && argc > 4) {
    int64_t lines = 0;
    bool withProcedures = !(argc > 5 && std::string(argv[5]) == "modlevel");
    std::ofstream(argv[4], std::ios::binary) << moduleText(std::atoll(argv[3]), withProcedures, lines);
    return 0;
  }
  int64_t wanted = argc > 2 ? std::atoll(argv[2]) : 100000;
  bool withProcedures = argc > 3 && std::string(argv[3]) == "procs";
  std::string dir = scratchBase();
  std::string source = dir + ".bas";
  int64_t lines = 0;
  std::ofstream(source, std::ios::binary) << moduleText(wanted, withProcedures, lines);

  auto start = std::chrono::steady_clock::now();
  int rc = run({zqc, "-r", source});
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::remove(source.c_str());
  std::remove((dir + ".c").c_str());
  if (rc != 0) {
    std::printf("zqc failed (exit code %d) on %lld lines\n", rc, static_cast<long long>(lines));
    return 1;
  }
  std::printf("%lld lines in %.3f s: %.0f lines/s\n", static_cast<long long>(lines), seconds,
              seconds > 0 ? static_cast<double>(lines) / seconds : 0.0);
  return 0;
}
