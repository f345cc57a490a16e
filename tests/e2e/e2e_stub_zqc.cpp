// A stand-in compiler for the fixture runner's own tests. It reads directives
// from comment lines of NAME.bas:
//   'say: TEXT    the program prints TEXT and a line end
//   'crlf: TEXT   the same with a CR LF line end
//   'exit: N      the program exits with N
//   'cat          the program copies its standard input
//   'argv         the program prints each of its arguments on a line
//   'diag: TEXT   the compiler prints TEXT and fails
//   'warn: TEXT   the compiler prints TEXT on standard error and succeeds
//   'needarg: A   the compiler fails unless argument A was given
// With -x OUT it writes OUT as a shell script; with -pp it writes
// NAME.pp.bas holding the lines that are not directives.
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string source, output;
  bool pp = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "-x" && i + 1 < args.size()) output = args[++i];
    else if (args[i] == "-pp") pp = true;
    else if (args[i].ends_with(".bas")) source = args[i];
  }
  std::ifstream in(source);
  if (!in) {
    std::printf("cannot open %s\n", source.c_str());
    return 1;
  }
  std::string script = "#!/bin/sh\n", ppText;
  int failed = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("'say: ")) script += "printf '%s\\n' " + quoted(line.substr(6)) + "\n";
    else if (line.starts_with("'crlf: ")) script += "printf '%s\\r\\n' " + quoted(line.substr(7)) + "\n";
    else if (line.starts_with("'exit: ")) script += "exit " + line.substr(7) + "\n";
    else if (line == "'cat") script += "cat\n";
    else if (line == "'argv") script += "for a in \"$@\"; do printf '%s\\n' \"$a\"; done\n";
    else if (line.starts_with("'diag: ")) {
      std::printf("%s\n", line.substr(7).c_str());
      failed = 1;
    } else if (line.starts_with("'warn: ")) {
      std::fprintf(stderr, "%s\n", line.substr(7).c_str());
    } else if (line.starts_with("'needarg: ")) {
      bool found = false;
      for (const auto& a : args) found |= a == line.substr(10);
      if (!found) {
        std::printf("missing argument %s\n", line.substr(10).c_str());
        failed = 1;
      }
    } else {
      ppText += line + "\n";
    }
  }
  if (failed) return 1;
  if (pp) {
    std::string name = source.substr(0, source.size() - 4) + ".pp.bas";
    std::ofstream(name) << ppText;
  }
  if (!output.empty()) {
    std::ofstream(output) << script;
    chmod(output.c_str(), 0755);
  }
  return 0;
}
