// Back-end selection: one active copy of the selected back end's table per
// module. The capability word is zero between modules and holds exactly the
// bits that the selected back end's irInit set while a module is compiled.
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ast/ast.h"
#include "backend/ir.h"
#include "backend/llvm/llvm.h"
#include "backend/x64/x64.h"
#include "backend/x86/x86.h"
#include "base/cfg.h"
#include "base/diag.h"

namespace {

// A copy, not a pointer to the const instance, because irInit has to set capability bits in it.
// The object itself never moves, so a reference from irActive stays valid while its contents
// change.
BackendTable active = {};
const IrProcSwitch* activeSwitch = nullptr;

}  // namespace

BackendTable& irActive() { return active; }

const IrProcSwitch* irActiveProcSwitch() { return activeSwitch; }

void irSetActiveProcSwitch(const IrProcSwitch* procSwitch) { activeSwitch = procSwitch; }

// Takes the id as it is: 7 gives null here, whereas irSelectBackend first turns 7 or -1 into the
// 32-bit back end.
const BackendTable* irBackendInstance(int64_t backendId) {
  switch (backendId) {
    case IR_BACKEND_GCC:
      return &cEmitBackendTable;
    case IR_BACKEND_LLVM:
      return &llvmEmitBackendTable;
    case IR_BACKEND_GAS64:
      return &x64BackendTable;
    case IR_BACKEND_GAS:
      return &x86BackendTable;
    default:
      return nullptr;  // not part of this build
  }
}

bool irSelectBackend() {
  int64_t id = cfgGetOption(CFG_OPT_BACKEND);
  if (id < IR_BACKEND_GAS || id > IR_BACKEND_GAS64)
    id = IR_BACKEND_GAS;
  const BackendTable* instance = irBackendInstance(id);
  active = instance != nullptr ? *instance : BackendTable{};
  // Must come before irInit, whose capability bits a later clear would wipe out.
  active.capFlags = 0;
  activeSwitch = nullptr;
  if (instance != nullptr && id == IR_BACKEND_GCC)
    activeSwitch = &cEmitProcSwitch;
  if (instance != nullptr && id == IR_BACKEND_LLVM)
    activeSwitch = cfgGetOption(CFG_OPT_DEBUGINFO) ? &llvmEmitProcSwitchKeeping : &llvmEmitProcSwitch;
  // Debug records of the 64-bit back end follow the procedures' order.
  if (instance != nullptr && id == IR_BACKEND_GAS64 && cfgGetOption(CFG_OPT_DEBUGINFO) == 0)
    activeSwitch = &x64ProcSwitch;
  cfgEnv.activeBackend = &active;
  if (instance == nullptr)
    return false;
  if (active.irInit != nullptr)
    active.irInit();
  return true;
}

void irReleaseBackend() {
  // Runs while the capability word and the switch still describe this back end.
  if (active.irEnd != nullptr)
    active.irEnd();
  active.capFlags = 0;
  activeSwitch = nullptr;
}

bool irWriteAll(int fd, std::string_view text) {
  size_t done = 0;
  // A write may take only part of the text: if 60 of 100 bytes go out, the next turn offers the 40
  // from offset 60. Empty text succeeds without a call.
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // Zero counts as failure too, since repeating a write that makes no progress could loop
    // forever.
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool irCopyFileTo(int from, int fd) {
  off_t at = 0;
  // In the kernel where it can; between file systems it may refuse, and
  // the copy goes through a buffer from where it stopped.
  for (;;) {
    // The kernel advances at, leaving from's own file position alone, while the null offset makes
    // fd write at its current position and move on.
    ssize_t n = ::copy_file_range(from, &at, fd, nullptr, size_t(1) << 30, 0);
    if (n > 0) continue;
    if (n == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) return false;
    break;
  }
  std::vector<char> buffer(size_t(1) << 20);
  for (;;) {
    // Reads at the same offset, so bytes the kernel already copied are not written twice.
    ssize_t n = ::pread(from, buffer.data(), buffer.size(), at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (!irWriteAll(fd, {buffer.data(), static_cast<size_t>(n)})) return false;
    at += n;
  }
}

int irOpenSpillFile() {
  const std::string& output = cfgEnv.backendOutputName;
  size_t slash = output.rfind('/');
  // "out/a.ll" gives "out", "a.ll" gives "." and "/a.ll" gives "/", where cutting at the slash
  // would leave an empty name.
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : output.substr(0, slash);
  return ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
}

void irCloseOutputFile(int* fd, bool ok) {
  if (*fd < 0) return;
  // Close can report a write error that was held back until now, so its result counts as well.
  if (::close(*fd) != 0) ok = false;
  *fd = -1;
  if (ok) return;
  ::unlink(cfgEnv.backendOutputName.c_str());
  diagErrorEx(ERR_FILE_ACCESS, cfgEnv.backendOutputName.c_str(), -1, DIAG_COMMA | DIAG_QUOTE, nullptr);
}

void irWriteOutputFile(int* fd, std::initializer_list<std::string_view> texts) {
  irWriteOutputFile(fd, std::vector<std::string_view>(texts));
}

void irWriteOutputFile(int* fd, const std::vector<std::string_view>& texts) {
  if (*fd < 0) return;
  bool ok = true;
  // After a failed write the remaining texts are skipped, but the file is still closed and removed
  // below.
  for (std::string_view text : texts)
    if (ok) ok = irWriteAll(*fd, text);
  irCloseOutputFile(fd, ok);
}

const char* irCondSuffix(int64_t op, bool sign) {
  switch (op) {
    case AST_OP_EQ: return "e";
    case AST_OP_NE: return "ne";
    // For 32-bit 0xFFFFFFFF against 1, "g" sees -1 and fails while "a" sees 4294967295 and holds;
    // equality needs no such split.
    case AST_OP_GT: return sign ? "g" : "a";
    case AST_OP_GE: return sign ? "ge" : "ae";
    case AST_OP_LT: return sign ? "l" : "b";
    case AST_OP_LE: return sign ? "le" : "be";
    default: return nullptr;
  }
}
