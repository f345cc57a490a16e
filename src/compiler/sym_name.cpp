// Automatic names of temporaries, labels and profiling counters, and the
// mangled spelling of types. Automatic names live in one shared buffer that
// the next call overwrites; callers copy them at once.
#include "sym.h"

#include <cstdio>

#include "cfg.h"
#include "util.h"

namespace {

// Makes unique names by joining a prefix to a running counter, and spells types as codes in the
// style of the Itanium C++ ABI. Temporaries and assembly labels draw on one counter, so a number
// used for one is not used for the other. The counters start over in symNameModuleInit.
// symMangleTypeInto peels off reference, const and pointer layers by recursion until a base type
// or a named type is left; it appends to the caller's string and leaves the name buffer alone.
struct NameState {
    int64_t tempCounter;   // temporaries, and labels of the assembly back ends
    int64_t labelCounter;  // labels of the C back end
    int64_t lpCounter;     // profiling counters
    char buffer[17];       // the last automatic name
};
NameState ns;

bool isC() { return cfgGetOption(CFG_OPT_BACKEND) == CFG_BACKEND_GCC; }

const char* named(const char* prefix, const char* number) {
    std::snprintf(ns.buffer, sizeof ns.buffer, "%s%s", prefix, number);
    return ns.buffer;
}

// `whole` matters for INTEGER and UINTEGER only. C's long has their size on Unix and 32-bit
// targets, but on 64-bit Windows it stays at 32 bits, so there they get a vendor type name unless
// the type was remapped from one of them.
const char* builtinCode(DataType t, Dtype whole) {
    switch (t) {
        case DT_ANY: return "v";
        case DT_BOOLEAN: return "b";
        case DT_BYTE: return "a";
        case DT_UBYTE: return "h";
        case DT_ZSTRING: return "c";
        case DT_SHORT: return "s";
        case DT_USHORT: return "t";
        case DT_WSTRING: return "w";
        case DT_INTEGER:
        case DT_UINTEGER: {
            bool plain = (cfgEnv.targetFlags & CFG_TFLAG_UNIX) || !cfgIs64Bit() ||
                         dtypeRemappedFrom(whole) == DT_INTEGER || dtypeRemappedFrom(whole) == DT_UINTEGER;
            if (t == DT_INTEGER) return plain ? "l" : "u7INTEGER";
            return plain ? "m" : "u8UINTEGER";
        }
        case DT_LONG: return "i";
        case DT_ULONG: return "j";
        case DT_LONGINT: return "x";
        case DT_ULONGINT: return "y";
        case DT_SINGLE: return "f";
        case DT_DOUBLE: return "d";
        case DT_STRING: return "8ZQSTRING";
        case DT_VALIST: return "c";
        default: return "";
    }
}

// Length first, then the name: "Point" becomes "5Point", and a symbol without a name gives "0".
void sourceName(std::string& text, const Symbol* sym) {
    std::string_view name = sym->name ? sym->name : "";
    text += std::to_string(name.size());
    text += name;
}

// Recurses before writing, so the outermost owner comes first: B inside A gives "1A1B".
void ownerChain(std::string& text, const Symbol* sym) {
    const Symbol* owner = sym->hashNode ? sym->hashNode->owner : nullptr;
    if (owner && owner != symGlobalNamespace()) ownerChain(text, owner);
    sourceName(text, sym);
}

}  // namespace

void symNameModuleInit() {
    ns.tempCounter = ns.labelCounter = ns.lpCounter = 0;
    ns.buffer[0] = 0;
}

void symNameModuleEnd() {}

const char* symNewTempName(int forceHex) {
    const char* text;
    // Only the low byte of forceHex is tested. Both spellings use the same counter.
    if ((forceHex & 0xff) || !isC())
        text = named("Lt_", utilHexPadded(uint64_t(ns.tempCounter)));
    else
        text = named("tmp$", std::to_string(ns.tempCounter).c_str());
    ns.tempCounter++;
    return text;
}

const char* symNewLabelName() {
    if (isC()) return named("label$", std::to_string(ns.labelCounter++).c_str());
    // Mach-O assemblers treat labels starting with L as local, ELF ones those starting with .L.
    const char* prefix = cfgGetOption(CFG_OPT_TARGET) == CFG_SYS_DARWIN ? "L_" : ".L_";
    return named(prefix, utilHexPadded(uint64_t(ns.tempCounter++)));
}

const char* symNewLPName() { return named("LP_", utilHexPadded(uint64_t(ns.lpCounter++))); }

void symMangleTypeInto(std::string& text, Dtype dtype, const Symbol* subtype, int flags) {
    // A forward reference is spelled like a structure, so the text matches that of the finished
    // type.
    if (dtypeBasePtr(dtype) == DT_FWDREF) dtype = (dtype & ~DT_BASEPTR_MASK) | DT_STRUCT;
    if (dtype & DT_REFERENCE) {
        text += 'R';
        symMangleTypeInto(text, dtype & ~DT_REFERENCE, subtype, flags | 0x5);
        return;
    }
    // A const at the top level is dropped, and 'K' appears only below a pointer or reference,
    // which set flag 0x1. A pointer to const ZSTRING gives "PKc", while a by-value const LONG
    // gives just "i".
    if (dtypeIsConstAt(dtype, 0)) {
        if (flags & 0x1) text += 'K';
        symMangleTypeInto(text, dtype & ~(Dtype(1) << DT_CONST_SHIFT), subtype, flags);
        return;
    }
    if (dtypeIsPtr(dtype)) {
        text += 'P';
        symMangleTypeInto(text, dtypeDeref(dtype), subtype, flags | 0x3);
        return;
    }
    DataType base = dtypeBase(dtype);
    if ((base == DT_ENUM || base == DT_STRUCT) && subtype) {
        const Symbol* owner = subtype->hashNode ? subtype->hashNode->owner : nullptr;
        // A nested type is wrapped as "N1A1BE"; flag 0x8 asks for the bare chain "1A1B".
        if (!owner || owner == symGlobalNamespace()) {
            sourceName(text, subtype);
        } else if (flags & 0x8) {
            ownerChain(text, subtype);
        } else {
            text += 'N';
            ownerChain(text, subtype);
            text += 'E';
        }
        return;
    }
    DataType remapped = dtypeRemappedFrom(dtype);
    // INTEGER and UINTEGER are left out because builtinCode looks at their remapping itself,
    // through `whole`.
    if (remapped != 0 && remapped != DT_INTEGER && remapped != DT_UINTEGER && remapped != DT_VALIST) base = remapped;
    text += builtinCode(base, dtype);
}
