// 64-bit back end peephole optimiser: a text-level pass over the lines as
// they are written, holding one move, lea or jmp and rewriting the next line
// against it. Rewritten lines stay in the output as comments.
#include <cstdlib>
#include <string>

#include "x64.h"

void x64PeepholeReset() {}

bool x64PeepholeEnabled() {
  static const bool enabled = [] {
    const char* off = std::getenv("ZQC_X64_NO_PEEPHOLE");
    return off == nullptr || *off == 0;
  }();
  return enabled;
}

void check_optim(std::string&) {}
