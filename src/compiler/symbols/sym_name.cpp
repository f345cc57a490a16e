// Automatic names of temporaries, labels and profiling counters, and the
// back-end name of every symbol (cached in the symbol once computed).
// Automatic names live in one shared buffer that the next call overwrites;
// callers copy them at once.
#include "symbols/sym.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "backend/ir.h"
#include "base/cfg.h"
#include "base/text.h"
#include "base/util.h"

namespace {

struct NameState {
    int64_t tempCounter;   // temporaries, and labels of the assembly back ends
    int64_t labelCounter;  // labels of the C back end
    int64_t lpCounter;     // profiling counters
    char buffer[17];       // the last automatic name
};
NameState ns;
// Local names of the LLVM and 64-bit back ends count across every module
// of a run, so that no two modules of one program share a local name.
int64_t localCounter = 0;

int backend() { return int(cfgGetOption(CFG_OPT_BACKEND)); }
bool isC() { return backend() == CFG_BACKEND_GCC; }
bool isLlvm() { return backend() == CFG_BACKEND_LLVM; }
bool isGas64() { return backend() == CFG_BACKEND_GAS64; }

// Whether the target's object files name symbols with a leading "_" (the C
// compiler adds it itself).
bool objectNamesUnderscored() {
    switch (cfgGetOption(CFG_OPT_TARGET)) {
        case CFG_SYS_WIN32:
        case CFG_SYS_CYGWIN: return !cfgIs64Bit();
        case CFG_SYS_DOS:
        case CFG_SYS_XBOX:
        case CFG_SYS_DARWIN: return true;
        default: return false;
    }
}

// The x86 assembler's register names and operand words, in lower case.
constexpr std::array<std::string_view, 177> kRegisterNames = {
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

// Words that the assembler's Intel syntax reads as operators in an operand,
// beside the registers (the others of them are keywords of the language).
constexpr std::array<std::string_view, 4> kOperandWords = {"offset", "flat", "near", "far"};

// What every one of those words has, so that most names are turned away
// without a search: its length's bounds and the letters it starts with.
struct AsmWordFilter {
    size_t shortest = SIZE_MAX;
    size_t longest = 0;
    uint32_t firstLetters = 0;  // bit c - 'a'
    constexpr void add(std::string_view w) {
        shortest = w.size() < shortest ? w.size() : shortest;
        longest = w.size() > longest ? w.size() : longest;
        firstLetters |= uint32_t{1} << (w[0] - 'a');
    }
};
constexpr AsmWordFilter kAsmWordFilter = [] {
    AsmWordFilter f;
    for (std::string_view w : kRegisterNames) f.add(w);
    for (std::string_view w : kOperandWords) f.add(w);
    return f;
}();

// Whether name, in lower case, may be one of the words.
bool mayBeAsmWord(std::string_view name) {
    if (name.size() < kAsmWordFilter.shortest || name.size() > kAsmWordFilter.longest) return false;
    char c = name[0];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return c >= 'a' && c <= 'z' && (kAsmWordFilter.firstLetters >> (c - 'a') & 1);
}

}  // namespace

// A plain name that the x86 assembler reads as one of its own words cannot
// name a symbol in Intel syntax (there is no quoting for it): it takes a "$",
// as every global variable has one. Code
// outside the program cannot use the name either way (warning 47).
bool symNameClashesWithAsmWord(std::string_view name) {
    int32_t family = cfgGetCpuFamily();
    // The assembly back ends write Intel syntax whatever -asm asked for.
    bool intel = cfgGetOption(CFG_OPT_ASMSYNTAX) == 0 || backend() == CFG_BACKEND_GAS || isGas64();
    if ((family != CFG_FAMILY_X86 && family != CFG_FAMILY_X86_64) || !intel || objectNamesUnderscored())
        return false;
    if (!mayBeAsmWord(name)) return false;
    char text[kAsmWordFilter.longest];
    for (size_t i = 0; i < name.size(); i++) {
        char c = name[i];
        text[i] = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    }
    std::string_view lower(text, name.size());
    return symIsAsmRegisterWord(lower) ||
           std::find(kOperandWords.begin(), kOperandWords.end(), lower) != kOperandWords.end();
}

namespace {

// A label or temporary is named for every branch of the program: plain
// copies, no format interpreter.
const char* named(const char* prefix, const char* number) {
    size_t room = sizeof ns.buffer - 1;
    size_t a = std::min(std::strlen(prefix), room);
    size_t b = std::min(std::strlen(number), room - a);
    std::memcpy(ns.buffer, prefix, a);
    std::memcpy(ns.buffer + a, number, b);
    ns.buffer[a + b] = 0;
    return ns.buffer;
}

// The prefix and the number in decimal, as named() writes them.
const char* namedDecimal(std::string_view prefix, int64_t number) {
    char digits[24];
    size_t b = size_t(std::to_chars(digits, digits + sizeof digits, number).ptr - digits);
    size_t room = sizeof ns.buffer - 1;
    size_t a = std::min(prefix.size(), room);
    b = std::min(b, room - a);
    std::memcpy(ns.buffer, prefix.data(), a);
    std::memcpy(ns.buffer + a, digits, b);
    ns.buffer[a + b] = 0;
    return ns.buffer;
}

bool targetIsWinLike() {
    int64_t t = cfgGetOption(CFG_OPT_TARGET);
    return t == CFG_SYS_WIN32 || t == CFG_SYS_CYGWIN || t == CFG_SYS_XBOX;
}

bool isGlobalNs(const Symbol* owner) { return !owner || owner == symGlobalNamespace(); }

void withLength(std::string& text, std::string_view part) {
    text += std::to_string(part.size());
    text += part;
}

// Type code of a suffixed variable: the built-in code of its base type.
std::string suffixCode(const Symbol* var) {
    std::string code;
    symMangleTypeInto(code, dtypeBase(var->dtype), nullptr, 0);
    return code;
}

std::string typeName(Symbol* sym) {
    std::string text;
    Symbol* owner = symOwnerOf(sym);
    symMangleNestedPrefix(text, owner, true, false);
    symMangleSourceName(text, sym);
    if (!isGlobalNs(owner)) text += 'E';
    return text;
}

std::string varName(Symbol* v) {
    constexpr uint64_t GLOBAL = SYM_ATTRIB_SHARED | SYM_ATTRIB_STATIC | SYM_ATTRIB_COMMON | SYM_ATTRIB_EXTERN |
                                SYM_ATTRIB_PUBLIC;
    constexpr uint64_t NOT_STATIC_ONLY = GLOBAL & ~uint64_t(SYM_ATTRIB_STATIC);
    bool m = v->scope == 0 && symIsMangled(v);
    bool special = v->stats & (SYM_STATS_RTTIVAR | SYM_STATS_VTABLEVAR);
    bool inExtern = v->mangling != 0;
    const char* alias = v->alias ? v->alias : "";
    std::string name = v->name ? v->name : "";
    bool suffixed = v->attrib & SYM_ATTRIB_SUFFIXED;
    std::string text;
    // As for procedures: the name is the object file's own, which llc must
    // not prefix again.
    bool quoted = isLlvm() && (v->attrib & GLOBAL) && targetIsWinLike();
    if (v->attrib & GLOBAL) {
        if (isLlvm()) text += quoted ? "@\"\x01" : "@";
        if (symUsesUnderscorePrefix()) text += '_';
        if (targetIsWinLike() && cfgGetOption(CFG_OPT_TARGET) != CFG_SYS_XBOX && (v->attrib & SYM_ATTRIB_IMPORT))
            text += "_imp__";
        if (m) {
            text += "_Z";
            if (v->stats & SYM_STATS_RTTIVAR) text += "TS";
            if (v->stats & SYM_STATS_VTABLEVAR) text += "TV";
        }
    } else if (isLlvm()) {
        text += '%';
    }
    Symbol* owner = symOwnerOf(v);
    if (m) symMangleNestedPrefix(text, owner, false, false);

    std::string part;
    if (special) {
    } else if (v->stats & SYM_STATS_ALIASGIVEN) {
        part = alias;
    } else if ((v->attrib & NOT_STATIC_ONLY) || m) {
        if (inExtern) {
            part = alias;
        } else {
            // One link name under every back end, so that modules built by
            // different back ends, and C or assembly naming the variable,
            // share it.
            part = name + "$";
            if (suffixed) part += suffixCode(v) + "$";
        }
    } else if (isC()) {
        if ((v->attrib & SYM_ATTRIB_STATIC) && symHasDtor(v))
            part = symNewTempName(0);
        else if (inExtern)
            part = alias;
        else {
            part = name + "$";
            if (suffixed) part += suffixCode(v) + "$";
            part += std::to_string(v->scope);
        }
    } else if (isLlvm()) {
        if (inExtern)
            part = alias;
        else
            part = name + (suffixed ? suffixCode(v) : "") + "." + std::to_string(localCounter++);
    } else if (isGas64()) {
        if (inExtern)
            part = (v->attrib & SYM_ATTRIB_STATIC) ? symNewTempName(1) : alias;
        else
            part = name + (suffixed ? suffixCode(v) : "") + "." + std::to_string(localCounter++);
    } else {
        if (v->attrib & SYM_ATTRIB_STATIC) {
            part = symNewTempName(0);
        } else {
            const BackendTable* b = cfgEnv.activeBackend;
            const char* frame = b && b->irProcGetFrameRegName ? b->irProcGetFrameRegName() : nullptr;
            part = frame ? frame : name;
        }
    }
    if (m && !part.empty())
        withLength(text, part);
    else
        text += part;
    if (m && !isGlobalNs(owner)) text += 'E';
    if (quoted) text += '"';
    return text;
}

std::string procName(Symbol* p) {
    bool m = symIsMangled(p);
    int cc = p->proc.callConv;
    // The byte-count decoration only where the object format takes an '@'
    // inside a name; ELF and Mach-O assemblers read it as a suffix.
    bool decorate = (cc == CALLCONV_STDCALL || (cc == CALLCONV_FASTCALL && targetIsWinLike())) &&
                    cfgGetCpuFamily() == CFG_FAMILY_X86 && !isC() && !cfgTargetIsElf() && !cfgTargetIsMachO();
    bool quoted = false;
    std::string text;
    if (isLlvm()) {
        text += '@';
        if (decorate) {
            text += '"';
            quoted = true;
        }
        if (targetIsWinLike()) {
            if (!quoted) text += '"';
            quoted = true;
            text += '\x01';
        }
    }
    if (symUsesUnderscorePrefix()) text += (cc == CALLCONV_FASTCALL && targetIsWinLike()) ? '@' : '_';
    bool isOp = p->pattrib & SYM_PATTRIB_OPERATOR;
    if (m || isOp) text += "_Z";
    Symbol* owner = symOwnerOf(p);
    if (m) symMangleNestedPrefix(text, owner, true, p->attrib & SYM_ATTRIB_CONST);

    if (p->stats & SYM_STATS_ALIASGIVEN) {
        if (m)
            withLength(text, p->alias ? p->alias : "");
        else
            text += p->alias ? p->alias : "";
    } else if (isOp && p->proc.procExt && p->proc.procExt->opIndex == SYM_OP_CAST) {
        text += "cv";
        symMangleTypeInto(text, p->dtype, p->subtype, 0);
    } else if (isOp) {
        text += symMangleOperatorName(p);
    } else if (p->pattrib & SYM_PATTRIB_CONSTRUCTOR) {
        text += "C1";
    } else if (p->pattrib & SYM_PATTRIB_DESTRUCTOR0) {
        text += "D0";
    } else if (p->pattrib & SYM_PATTRIB_DESTRUCTOR) {
        text += "D1";
    } else {
        bool fromAlias = p->mangling != 0 && p->alias;
        std::string name = fromAlias ? p->alias : p->name ? p->name : "";
        bool prop = p->pattrib & SYM_PATTRIB_PROPERTY;
        if (m) text += std::to_string(name.size() + (prop ? 7 : 0));
        text += name;
        if (!m && !prop && !fromAlias && symNameClashesWithAsmWord(name)) text += '$';
        if (prop) text += symProcIsGetter(p) ? "__get__" : "__set__";
    }
    if (m) {
        if (!isGlobalNs(owner)) text += 'E';
        symMangleParamList(text, p, true);
    }
    if (decorate) text += "@" + std::to_string(symCalcProcParamsLen(p));
    if (quoted) text += '"';
    return text;
}

}  // namespace

bool symIsAsmRegisterWord(std::string_view lowerName) {
    return mayBeAsmWord(lowerName) && std::find(kRegisterNames.begin(), kRegisterNames.end(), lowerName) != kRegisterNames.end();
}

void symNameModuleInit() {
    ns.tempCounter = ns.labelCounter = ns.lpCounter = 0;
    ns.buffer[0] = 0;
    symMangleModuleInit();
}

void symNameModuleEnd() { symMangleModuleEnd(); }

const char* symNewTempName(int forceHex) {
    const char* text;
    if ((forceHex & 0xff) || !isC())
        text = named("Lt_", utilHexPadded(uint64_t(ns.tempCounter)));
    else
        text = named("tmp$", std::to_string(ns.tempCounter).c_str());
    ns.tempCounter++;
    return text;
}

const char* symNewLabelName() {
    if (isC()) return namedDecimal("label$", ns.labelCounter++);
    const char* prefix = cfgGetOption(CFG_OPT_TARGET) == CFG_SYS_DARWIN ? "L_" : ".L_";
    return named(prefix, utilHexPadded(uint64_t(ns.tempCounter++)));
}

const char* symNewLPName() { return named("LP_", utilHexPadded(uint64_t(ns.lpCounter++))); }

int symUsesUnderscorePrefix() { return !isC() && objectNamesUnderscored() ? -1 : 0; }

const char* symGetBackendName(Symbol* sym) {
    if (sym->backendName) return sym->backendName;
    std::string text;
    switch (sym->symClass) {
        case SYM_VAR: text = varName(sym); break;
        case SYM_PROC: text = procName(sym); break;
        case SYM_NAMESPACE:
        case SYM_ENUM:
        case SYM_STRUCT:
        case SYM_CLASS:
        case SYM_FWDREF: text = typeName(sym); break;
        default: return sym->alias;
    }
    symMangleResetSubst();
    if (isC() && cfgDialectHas(DIALECT_PERIOD_NAMES))
        for (char& c : text)
            if (c == '.') c = '$';
    sym->backendName = static_cast<char*>(utilCheckedAlloc(int32_t(text.size() + 1)));
    std::memcpy(sym->backendName, text.c_str(), text.size() + 1);
    return sym->backendName;
}

std::string symGetDebugInfoName(Symbol* sym) {
    bool typeLike = sym->symClass == SYM_NAMESPACE || sym->symClass == SYM_ENUM || sym->symClass == SYM_STRUCT ||
                    sym->symClass == SYM_CLASS;
    if (symIsMangled(sym)) {
        if (typeLike && sym->alias) return sym->alias;
        const char* b = symGetBackendName(sym);
        return b ? b : "";
    }
    if (sym->symClass == SYM_STRUCT && (sym->attrib & SYM_ATTRIB_DESCRIPTOR) && sym->alias) return sym->alias;
    return sym->name ? sym->name : "";
}
