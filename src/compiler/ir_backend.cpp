// Back-end selection: one active copy of the selected back end's table per
// module. The capability word is zero between modules and holds exactly the
// bits that the selected back end's irInit set while a module is compiled.
#include "cfg.h"
#include "ir.h"
#include "llvm.h"

namespace {

BackendTable active = {};

}  // namespace

BackendTable& irActive() { return active; }

const BackendTable* irBackendInstance(int64_t backendId) {
  switch (backendId) {
    case IR_BACKEND_GCC:
      return &cEmitBackendTable;
    case IR_BACKEND_LLVM:
      return &llvmEmitBackendTable;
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
  active.capFlags = 0;
  cfgEnv.activeBackend = &active;
  if (instance == nullptr)
    return false;
  if (active.irInit != nullptr)
    active.irInit();
  return true;
}

void irReleaseBackend() {
  if (active.irEnd != nullptr)
    active.irEnd();
  active.capFlags = 0;
}
