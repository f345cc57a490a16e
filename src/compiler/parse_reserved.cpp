// Names reserved for external use: a module-level variable or procedure
// named like one is warned about, since the assembler or the back end would
// read the name as its own. On x86 targets these are the register names;
// #pragma reserve adds names for the rest of the module.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "cfg.h"
#include "parse.h"

namespace {

constexpr std::array<const char*, 177> kRegisterNames = {
  "dl", "di", "si", "cl", "bl", "al", "bp", "sp", "dx", "cx", "bx", "ax", "edx", "edi", "esi", "ecx", "ebx", "eax",
  "ebp", "esp", "st", "cs", "ds", "es", "fs", "gs", "ss", "mm0", "mm1", "mm2", "mm3", "mm4", "mm5", "mm6", "mm7",
  "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", "xmm11", "xmm12",
  "xmm13", "xmm14", "xmm15", "word", "dword", "qword", "fword", "mmword", "oword", "r8", "r9", "r10", "r11", "r12",
  "r13", "r14", "r15", "r8w", "r9w", "r10w", "r11w", "r12w", "r13w", "r14w", "r15w", "rax", "rbp", "rbx", "rcx",
  "rdi", "rdx", "rsi", "rsp", "tbyte", "xmmword", "ymmword", "zmmword", "ah", "axl", "bh", "bpl", "bxl", "ch",
  "cxl", "dh", "dil", "dr0", "dr1", "dr2", "dr3", "dr4", "dr5", "dr6", "dr7", "dxl", "eip", "eq", "ge", "gt", "le",
  "lt", "ne", "r8b", "r9b", "r10b", "r11b", "r12b", "r13b", "r14b", "r15b", "r8d", "r9d", "r10d", "r11d", "r12d",
  "r13d", "r14d", "r15d", "rip", "sil", "spl", "ymm0", "ymm1", "ymm2", "ymm3", "ymm4", "ymm5", "ymm6", "ymm7",
  "ymm8", "ymm9", "ymm10", "ymm11", "ymm12", "ymm13", "ymm14", "ymm15", "zmm0", "zmm1", "zmm2", "zmm3", "zmm4",
  "zmm5", "zmm6", "zmm7", "zmm8", "zmm9", "zmm10", "zmm11", "zmm12", "zmm13", "zmm14", "zmm15", "zmm16", "zmm17",
  "zmm18", "zmm19", "zmm20", "zmm21", "zmm22", "zmm23", "zmm24", "zmm25", "zmm26", "zmm27", "zmm28", "zmm29",
  "zmm30", "zmm31",
};
static_assert(kRegisterNames.size() == 177);

struct ReservedState {
  std::vector<std::string> added;  // lower-cased names from #pragma reserve, this module only
};
ReservedState state;

std::string lowerAscii(std::string_view name) {
  std::string text(name);
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  return text;
}

bool x86Target() {
  int32_t family = cfgGetCpuFamily();
  return family == CFG_FAMILY_X86 || family == CFG_FAMILY_X86_64;
}

}  // namespace

void parseReservedNamesEnd() { state.added.clear(); }

int parseReserveExternName(std::string_view name) {
  if (parseIsReservedExternName(name)) return 0;
  state.added.push_back(lowerAscii(name));
  return -1;
}

int parseIsReservedExternName(std::string_view name) {
  std::string text = lowerAscii(name);
  if (std::find(state.added.begin(), state.added.end(), text) != state.added.end()) return -1;
  if (!x86Target()) return 0;
  for (const char* reg : kRegisterNames)
    if (text == reg) return -1;
  return 0;
}
