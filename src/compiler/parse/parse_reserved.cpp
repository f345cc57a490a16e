// Names reserved for external use: a module-level variable or procedure
// named like one is warned about, since the assembler or the back end would
// read the name as its own. On x86 targets these are the register names;
// #pragma reserve adds names for the rest of the module. Beside them, the
// inline assembler's keywords (mnemonics, operand words and registers),
// which #pragma reserve (asm) extends the same way.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "base/cfg.h"
#include "base/diag.h"
#include "parse/parse.h"
#include "symbols/sym.h"

namespace {


constexpr std::array<std::string_view, 556> kAsmKeywords = {
    "byte", "ptr", "offset", "aaa", "aad", "aam", "aas", "adc", "add", "addpd", "addps", "addsd", "addss",
    "and", "andpd", "andps", "andnpd", "andnps", "arpl", "bound", "bsf", "bsr", "bswap", "bt", "btc", "btr",
    "bts", "call", "cbw", "cwde", "cdq", "clc", "cld", "clflush", "cli", "clts", "cmc", "cmova", "cmovae",
    "cmovb", "cmovbe", "cmovc", "cmove", "cmovg", "cmovge", "cmovl", "cmovle", "cmovna", "cmovnae", "cmovnb",
    "cmovnbe", "cmovnc", "cmovne", "cmovng", "cmovnge", "cmovnl", "cmovnle", "cmovno", "cmovnp", "cmovns",
    "cmovnz", "cmovo", "cmovp", "cmovpe", "cmovpe", "cmovpo", "cmovs", "cmovz", "cmp", "cmppd", "cmpps",
    "cmps", "cmpsb", "cmpsw", "cmpsd", "cmpss", "cmpxchg", "cmpxchg8b", "comisd", "comiss", "cpuid",
    "cvtdq2pd", "cvtdq2ps", "cvtpd2dq", "cvtpd2pi", "cvtpd2ps", "cvtpi2pd", "cvtpi2ps", "cvtps2dq",
    "cvtps2pd", "cvtps2pi", "cvtsd2si", "cvtsd2ss", "cvtsi2sd", "cvtsi2ss", "cvtss2sd", "cvtss2si",
    "cvttpd2pi", "cvttpd2dq", "cvttps2dq", "cvttps2pi", "cvttsd2si", "cvttss2si", "cwd", "daa", "das", "dec",
    "div", "divpd", "divps", "divss", "emms", "enter", "f2xm1", "fabs", "fadd", "faddp", "fiadd", "fbld",
    "fbstp", "fchs", "fclex", "fnclex", "fcmovb", "fcmove", "fcmovbe", "fcmovu", "fcmovnb", "fcmovne",
    "fcmovnbe", "fcmovnu", "fcom", "fcomp", "fcompp", "fcomi", "fcomip", "fucomi", "fucomip", "fcos",
    "fdecstp", "fdiv", "fdivp", "fidiv", "fdivr", "fdivrp", "fidivr", "ffree", "ficom", "ficomp", "fild",
    "fincstp", "finit", "fninit", "fist", "fistp", "fld", "fld1", "fldl2t", "fldl2e", "fldpi", "fldlg2",
    "fldln2", "fldz", "fldcw", "fldenv", "fmul", "fmulp", "fimul", "fnop", "fpatan", "fprem", "fprem1",
    "fptan", "frndint", "frstor", "fsave", "fnsave", "fscale", "fsin", "fsincos", "fsqrt", "fst", "fstp",
    "fstcw", "fnstcw", "fstenv", "fnstenv", "fstsw", "fnstsw", "fsub", "fsubp", "fisub", "fsubr", "fsubrp",
    "fisubr", "ftst", "fucom", "fucomp", "fucompp", "fwait", "fxam", "fxch", "fxrstor", "fxsave", "fxtract",
    "fyl2x", "fyl2xp1", "hlt", "idiv", "imul", "in", "inc", "ins", "insb", "insw", "insd", "int", "into",
    "invd", "invlpg", "iret", "iretd", "ja", "jae", "jb", "jbe", "jc", "jcxz", "jecxz", "je", "jg", "jge",
    "jl", "jle", "jna", "jnae", "jnb", "jnbe", "jnc", "jne", "jng", "jnge", "jnl", "jnle", "jno", "jnp",
    "jns", "jnz", "jo", "jp", "jpe", "jpo", "js", "jz", "jmp", "lahf", "lar", "ldmxcsr", "lds", "les", "lfs",
    "lgs", "lss", "lea", "leave", "lfence", "lgdt", "lidt", "lldt", "lmsw", "lock", "lods", "lodsb", "lodsw",
    "lodsd", "loop", "loope", "loopz", "loopne", "loopnz", "lsl", "ltr", "maskmovdqu", "maskmovq", "maxpd",
    "maxps", "maxsd", "maxss", "mfence", "minpd", "minps", "minsd", "minss", "mov", "movapd", "movaps",
    "movd", "movdqa", "movdqu", "movdq2q", "movhlps", "movhpd", "movhps", "movlhps", "movlpd", "movlps",
    "movmskpd", "movmskps", "movntdq", "movnti", "movntpd", "movntps", "movntq", "movq", "movq2dq", "movs",
    "movsb", "movsw", "movsd", "movss", "movsx", "movupd", "movups", "movzx", "mul", "mulpd", "mulps",
    "mulsd", "mulss", "neg", "nop", "not", "or", "orpd", "orps", "out", "outs", "outsb", "outsw", "outsd",
    "packsswb", "packssdw", "packuswb", "paddb", "paddw", "paddd", "paddq", "paddsb", "paddsw", "paddusb",
    "paddusw", "pand", "pandn", "pause", "pavgb", "pavgw", "pcmpeqb", "pcmpeqw", "pcmpeqd", "pcmpgtb",
    "pcmpgtw", "pcmpgtd", "pextrw", "pinsrw", "pmaddwd", "pmaxsw", "pmaxub", "pminsw", "pminub", "pmovmskb",
    "pmulhuv", "pmulhw", "pmullw", "pmuludq", "pop", "popa", "popad", "popf", "popfd", "por", "prefetcht0",
    "prefetcht1", "prefetcht2", "prefetchnta", "psadbw", "pshufd", "pshufhw", "pshuflw", "pshufw", "psllw",
    "pslld", "psllq", "psraw", "psrad", "psrldq", "psrlw", "psrld", "psrlq", "psubb", "psubw", "psubd",
    "psubq", "psubsb", "psubsw", "psubusb", "psubusw", "punpckhbw", "punpckhwd", "punpckhdq", "punpckhqdq",
    "punpcklbw", "punpcklwd", "punpckldq", "punpcklqdq", "push", "pusha", "pushad", "pushf", "pushfd", "pxor",
    "rcl", "rcr", "rol", "ror", "rcpps", "rcpss", "rdmsr", "rdpmc", "rdtsc", "rep", "repe", "repz", "repne",
    "repnz", "ret", "rsm", "rsqrtps", "rsqrtss", "sahf", "sal", "sar", "shl", "shr", "sbb", "scas", "scasb",
    "scasw", "scasd", "seta", "setae", "setb", "setbe", "setc", "sete", "setg", "setge", "setl", "setle",
    "setna", "setnae", "setnb", "setnbe", "setnc", "setne", "setng", "setnge", "setnl", "setnle", "setno",
    "setnp", "setns", "setnz", "seto", "setp", "setpe", "setpo", "sets", "setz", "sfence", "sgdt", "sidt",
    "shld", "shrd", "shufpd", "shufps", "sldt", "smsw", "sqrtpd", "sqrtps", "sqrtsd", "sqrtss", "stc", "std",
    "sti", "stmxcsr", "stos", "stosb", "stosw", "stosd", "str", "sub", "subpd", "subps", "subsd", "subss",
    "sysenter", "sysexit", "test", "ucomisd", "ucomiss", "ud2", "unpckhpd", "unpckhps", "unpcklpd",
    "unpcklps", "verr", "verw", "wait", "wbinvd", "wrmsr", "xadd", "xchg", "xlat", "xlatb", "xor", "xorpd",
    "xorps", "pavgusb", "pfadd", "pfsub", "pfsubr", "pfacc", "pfcmpge", "pfcmpgt", "pfcmpeq", "pfmin",
    "pfmax", "pi2fw", "pi2fd", "pf2iw", "pf2id", "pfrcp", "pfrsqrt", "pfmul", "pfrcpit1", "pfrsqit1",
    "pfrcpit2", "pmulhrw", "pswapw", "femms", "prefetch", "prefetchw", "pfnacc", "pfpnacc", "pswapd",
    "pmulhuw",
};

struct ReservedState {
  // Entries are lower-cased before they are stored, because the lookups are exact string
  // comparisons; an entry with a capital would not be found by parseIsReservedExternName.
  std::vector<std::string> added;     // lower-cased names from #pragma reserve, this module only
  std::vector<std::string> asmAdded;  // lower-cased names from #pragma reserve (asm), this module only
};
ReservedState state;

std::string lowerAscii(std::string_view name) {
  std::string text(name);
  // Folds just the ASCII capitals, with no regard to locale: 'M' is 77 and becomes 109, 'm'.
  // Digits, underscores and bytes above 127 pass through unchanged.
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  return text;
}

bool x86Target() {
  int32_t family = cfgGetCpuFamily();
  return family == CFG_FAMILY_X86 || family == CFG_FAMILY_X86_64;
}

}  // namespace

void parseReservedNamesEnd() {
  // Both lists go together, since the fixed words need no reset. Call this between modules; a name
  // added in one would otherwise still count as reserved in the next.
  state.added.clear();
  state.asmAdded.clear();
}

int parseReserveExternName(std::string_view name) {
  if (parseIsReservedExternName(name)) return 0;
  state.added.push_back(lowerAscii(name));
  return -1;
}

void parseCheckExternLinkName(std::string_view name) {
  int64_t mode = parser.mangleMode;
  // The clash matters just under these three mangling modes, and an empty name is passed over. The
  // check only reports; it neither changes the name nor tells the caller the outcome.
  if ((mode == MANGLE_C || mode == MANGLE_WINDOWS || mode == MANGLE_WINDOWS_MS) && !name.empty() &&
      symNameClashesWithAsmWord(name))
    diagError(ERR_ALIAS_ASM_WORD);
}

void parseCheckAliasText(std::string_view text) {
  // Empty text is left to the caller: aliasClause in parse_type.cpp reports it with an error of
  // its own, so a second message here would double it.
  if (text.empty()) return;
  auto isAlpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$'; };
  // The first character must be a letter, '_' or '$', and digits are allowed after it. So "_f$1"
  // passes, "1f" fails on its first character and "a.b" fails on the dot. This test must follow
  // the empty check, as it reads text[0].
  bool plain = isAlpha(text[0]) && std::all_of(text.begin(), text.end(), [&](char c) {
    return isAlpha(c) || (c >= '0' && c <= '9');
  });
  if (!plain) diagError(ERR_ALIAS_NOT_NAME);
}

int parseIsReservedExternName(std::string_view name) {
  std::string text = lowerAscii(name);
  if (std::find(state.added.begin(), state.added.end(), text) != state.added.end()) return -1;
  return x86Target() && symIsAsmRegisterWord(text) ? -1 : 0;
}

int parseIsAsmKeyword(std::string_view name) {
  // The word is compared as it was passed, with no folding, and both lists hold lower-case text:
  // "mov" is found in the table, "MOV" is not. Callers wanting a match regardless of case must
  // lower the name first, as parseAsmReserveKeyword does.
  std::string text(name);
  if (std::find(state.asmAdded.begin(), state.asmAdded.end(), text) != state.asmAdded.end()) return -1;
  for (std::string_view word : kAsmKeywords)
    if (text == word) return -1;
  // Register words count as keywords here with no look at the target family, unlike in
  // parseIsReservedExternName, where they are reserved on x86 alone.
  return symIsAsmRegisterWord(text) ? -1 : 0;
}

int parseAsmReserveKeyword(std::string_view name) {
  std::string text = lowerAscii(name);
  // The lowered text is used for both the query and the entry, so "Foo" and "foo" become one
  // keyword. A built-in mnemonic or register gives 0 and leaves the list as it was; -1 means a new
  // word.
  if (parseIsAsmKeyword(text)) return 0;
  state.asmAdded.push_back(text);
  return -1;
}
