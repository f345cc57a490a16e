// Generates one large Zorquil module of ordinary statements (declarations,
// arithmetic, IF, loops, SELECT CASE, PRINT and procedures), compiles it
// with zqc up to the written .c (-r), and prints zqc's time and its speed
// in source lines per second.
//
//   zqc_bench_bigmodule [path/to/zqc] [lines] [procs]
#include <spawn.h>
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

int run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
    return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status))
    return -1;
  return WEXITSTATUS(status);
}

}  // namespace

int main(int argc, char** argv) {
  std::string zqc = argc > 1 ? argv[1] : "./zqc";
  int64_t wanted = argc > 2 ? std::atoll(argv[2]) : 100000;
  bool withProcedures = argc > 3 && std::string(argv[3]) == "procs";
  std::string dir = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/zqc_bench_" +
                    std::to_string(getpid());
  std::string source = dir + ".bas";
  std::string text;
  int64_t lines = 0;
  for (int n = 0; lines < wanted; n++)
    block(text, n, withProcedures, lines);
  std::ofstream(source, std::ios::binary) << text;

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
