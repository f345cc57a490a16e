// Arguments: the argument vector, argument files named with "@" and #cmdline
// texts all become single arguments that pass through drvParseArgument, so a
// pending option takes its value from wherever the next argument comes from.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "base/cfg.h"
#include "base/diag.h"
#include "base/util.h"
#include "driver/drv.h"
#include "zq.h"

// Sorts argument text into driver state: options end in drvHandleOption, file names in the drvCtx
// entry that suits their extension. drvParseArgument is the centre, and an "@" name leads from it
// through drvReadArgsFile and drvSplitArgumentLine back into it. What must outlast a single call
// sits in drvCtx: pendingOption, the option still owed a value or -1, and argFileDepth, the
// current nesting. drvReadFirstInputItem stands apart: it runs a command and returns the first
// item of its output.
extern char** environ;

namespace {

// Argument files open at once before the next "@" is refused.
constexpr int32_t kMaxArgFileDepth = 128;

void addInputFile(std::string_view name, bool fromSource) {
  std::string ext = utilGetExt(name);
  if (ext == "bas") {
    drvAddModule(name);
  } else if (ext == "o") {
    drvAddObjectFile(name);
  } else if (ext == "a") {
    drvCtx.libraryFiles.emplace_back(name);
  } else if (ext == "rc" || ext == "res") {
    drvCtx.resources.emplace_back();
    drvInitModuleEntry(&drvCtx.resources.back(), name, true);
  } else if (ext == "xpm" && drvCtx.xpmEntry.sourceName.empty()) {
    // Holds one icon only: once xpmEntry has a source name, a second xpm fails the condition above
    // and ends in the bad-argument branch.
    drvInitModuleEntry(&drvCtx.xpmEntry, name, true);
  } else {
    drvBadArgument(name, fromSource);
  }
}

std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// The first item as INPUT reads it: blanks skipped, then a quoted text up
// to its closing quote, or the text up to a comma or the line end.
std::string firstInputItem(std::string_view text) {
  constexpr size_t kMaxItem = 4096;
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  size_t end;
  if (i < text.size() && text[i] == '"') {
    ++i;
    end = text.find('"', i);
  } else {
    // Blanks before the comma stay in the item: "  12 ,x" starts at 2, ends at 5 and gives "12 ".
    end = text.find_first_of(",\r\n", i);
  }
  // A missing closing quote, comma or line end means the item runs to the end of the text.
  if (end == std::string_view::npos) end = text.size();
  return std::string(text.substr(i, std::min(end - i, kMaxItem)));
}

}  // namespace

void drvParseArgs(int argc, char** argv) {
  drvCtx.pendingOption = -1;
  for (int i = 1; i < argc; ++i) drvParseArgument(argv[i], false);
  // An option left without its value at the end names itself, not what came before.
  if (drvCtx.pendingOption != -1)
    drvBadArgument("-" + std::string(drvOptionWord(static_cast<int32_t>(drvCtx.pendingOption))), false,
                   "the value after it is missing");
}

void drvParseArgument(std::string_view argument, bool fromSource) {
  DriverContext& d = drvCtx;
  if (d.pendingOption != -1) {
    // Empty text is refused as a value, while an empty argument with no option waiting is skipped
    // below.
    if (argument.empty()) drvBadArgument(argument, fromSource);
    int32_t id = static_cast<int32_t>(d.pendingOption);
    // Cleared before the handler runs, so the next argument is read afresh. This branch comes
    // before the tests for "-" and "@", so a value may begin with either.
    d.pendingOption = -1;
    drvHandleOption(id, argument, fromSource);
    return;
  }
  if (argument.empty()) return;

  if (argument[0] == '-') {
    std::string_view word = argument.substr(1);
    int32_t id = drvLookupOption(word);
    if (id < 0) drvBadArgument(argument, fromSource);
    const DrvOptionAttributes& attr = drvOptionAttributes(id);
    if (fromSource && !attr.allowedInSource) drvBadArgument(argument, fromSource);
    // With a value still to come, only the id is stored; the handler runs on the next call.
    if (attr.takesValue) d.pendingOption = id;
    else drvHandleOption(id, argument, fromSource);
    if (fromSource) {
      // Requested at the option word even when its value is still pending, because the call that
      // brings the value returns early and never gets here.
      if (attr.restartsModule) cfgRequestRestart(CFG_RESTART_MODULE);
      if (attr.restartsRun) cfgRequestRestart(CFG_RESTART_RUN);
    }
    return;
  }

  if (argument[0] == '@') {
    if (d.argFileDepth > kMaxArgFileDepth) {
      std::string arg(argument);
      diagErrorEx(ERR_RECURSION_TOO_DEEP, arg.c_str(), -1, 0, nullptr);
      drvExit(1);
    }
    std::string_view name = argument.substr(1);
    if (name.empty()) drvBadArgument(argument, fromSource);
    // Counts nesting, not files in total: it drops again after the read, so many files in sequence
    // are fine while one that names itself runs into the limit.
    d.argFileDepth += 1;
    drvReadArgsFile(name, fromSource);
    d.argFileDepth -= 1;
    return;
  }

  addInputFile(argument, fromSource);
}

void drvReadArgsFile(std::string_view name, bool fromSource) {
  std::string path(name);
  int32_t fnum = zq_FileFree();
  // File number 0 means none is free and is reported like a failed open. The file stays open while
  // its lines are parsed, so each nested file holds a number of its own.
  if (fnum == 0 || zq_FileOpen(zq_StrAllocTempDescZ(path.c_str()), 2, 1, 0, fnum, 0) != 0) {
    diagErrorEx(ERR_FILE_ACCESS, path.c_str(), -1, 0, nullptr);
    drvExit(1);
  }
  ZQSTRING line{};
  while (!zq_FileEof(fnum)) {
    zq_FileLineInput(fnum, &line, -1, 0);
    std::string_view text(line.data ? line.data : "", static_cast<size_t>(zq_StrLen(&line, -1)));
    // A pending option outlives the line and the file, so its value may stand on the next line or
    // follow the "@" argument.
    drvSplitArgumentLine(trimBlanks(text), fromSource);
  }
  zq_StrDelete(&line);
  zq_FileClose(fnum);
}

void drvSplitArgumentLine(std::string_view text, bool fromSource) {
  std::string rest(text);
  while (!rest.empty()) {
    char quote = 0;
    size_t end = 0;
    for (; end < rest.size(); ++end) {
      char c = rest[end];
      // Only a blank outside quotes ends an argument. The other kind of quote inside a quoted text
      // is plain text, and an unclosed quote runs to the line's end.
      if (quote == 0 && c == ' ') break;
      if (c == '"' || c == '\'') {
        if (quote == 0) quote = c;
        else if (quote == c) quote = 0;
      }
    }
    // A blank at the front is dropped and the scan restarts: with "a b" in quotes followed by c,
    // the first pass ends at 5, the next drops the blank, the third takes c.
    if (end == 0) {
      rest.erase(0, 1);
      continue;
    }
    std::string argument(utilUnquote(trimBlanks(std::string_view(rest).substr(0, end))));
    rest.erase(0, end);
    drvParseArgument(argument, fromSource);
  }
}

std::string drvReadFirstInputItem(const std::vector<std::string>& command) {
  if (command.empty() || command[0].empty()) return {};
  std::vector<char*> argv;
  // The spawn call wants writable char pointers, so they point into this copy, which must not be
  // resized while argv is in use.
  std::vector<std::string> args = command;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int fds[2];
  if (pipe(fds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  pid_t pid = 0;
  int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end has to be closed before reading, or read would never report the end of
  // the output.
  close(fds[1]);

  std::string output;
  if (failed == 0) {
    char buffer[4096];
    ssize_t n;
    // Read to the end so that the child never blocks on a full pipe.
    while ((n = read(fds[0], buffer, sizeof buffer)) != 0) {
      if (n < 0) {
        if (errno == EINTR) continue;
        break;
      }
      // Past 65536 bytes the output is still read but thrown away.
      if (output.size() < 65536) output.append(buffer, static_cast<size_t>(n));
    }
    int status = 0;
    // Reaps the child, retrying when a signal interrupts the wait. The status is not examined, so
    // output of a command that exits with an error still counts.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  close(fds[0]);
  return failed == 0 ? firstInputItem(output) : std::string();
}
