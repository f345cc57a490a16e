// Constants and literal symbols. A named constant carries its value in the
// symbol; string and number literals that need storage become static
// read-only variables, one per distinct text, found again by a name made
// from the text. Distinct texts always get distinct names.
#include "symbols/sym.h"

#include <bit>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "base/diag.h"
#include "base/text.h"
#include "base/util.h"

namespace {

constexpr size_t ZSTR_NAME_LIMIT = 122;  // longer texts are not shared
// One unit can take six characters in the name, so 15 units give at most 90, or 96 with the {zqwc}
// prefix.
constexpr size_t WSTR_NAME_LIMIT = 15;

// A digits of 16 prints the whole value; anything else prints its low 32 bits in eight digits. 255
// gives 0x00000000000000FF or 0x000000FF. The fixed width gives one spelling per value and width,
// which symAllocNumLit needs to find a literal again.
std::string hexText(uint64_t value, int digits) {
    char buf[24];
    if (digits == 16)
        std::snprintf(buf, sizeof buf, "0x%016" PRIX64, value);
    else
        std::snprintf(buf, sizeof buf, "0x%08" PRIX32, uint32_t(value));
    return buf;
}

// An injective spelling of wide text for a symbol name: printable ASCII as
// itself, everything else (and the backslash) as \u and four hex digits.
std::string wideNameText(std::u16string_view text) {
    std::string out;
    for (char16_t c : text) {
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            out += char(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04X", unsigned(c));
            out += buf;
        }
    }
    return out;
}

// The case is kept in this search because the name holds the literal's text: "ab" and "AB" must
// stay two literals.
Symbol* findLiteral(const std::string& name) {
    return symLookupByNameAndClass(symGlobalNamespace(), name, SYM_VAR, true, false);
}

// length is the size recorded for the compiled program, bytes the size of the copy held here, and
// the two can differ. The text passed in must include its terminator, since symConstToStr reads
// the copy up to it. Returns null if the variable cannot be added, before any copy is made.
Symbol* newLiteral(const std::string& name, Dtype dtype, int64_t length, const void* text, size_t bytes) {
    std::string alias = symNewTempName(0);
    Symbol* lit = symAddVariable(name, alias.c_str(), dtype, nullptr, length, 0, nullptr,
                                 SYM_ATTRIB_SHARED | SYM_ATTRIB_LITERAL | SYM_ATTRIB_CONST,
                                 SYM_VAR_KEEPCASE | SYM_VAR_GLOBALNS | SYM_VAR_NOCHECK);
    if (!lit) return nullptr;
    void* copy = utilCheckedAlloc(int32_t(bytes));
    std::memcpy(copy, text, bytes);
    lit->var.litText = copy;
    return lit;
}

std::string toUtf8(const char16_t* text) {
    std::string out;
    for (; *text; text++) {
        uint32_t c = *text;
        // A surrogate pair is joined into one code point: D83D DE00 gives 0x10000 + (0x3D << 10) +
        // 0x200 = 0x1F600, written as F0 9F 98 80. Reading text[1] stays in bounds because *text
        // is not the terminator. An unpaired surrogate falls through to the three-byte form.
        if (c >= 0xd800 && c < 0xdc00 && text[1] >= 0xdc00 && text[1] < 0xe000) {
            c = 0x10000 + ((c - 0xd800) << 10) + (text[1] - 0xdc00);
            text++;
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xc0 | (c >> 6));
            out += char(0x80 | (c & 0x3f));
        } else if (c < 0x10000) {
            out += char(0xe0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3f));
            out += char(0x80 | (c & 0x3f));
        } else {
            out += char(0xf0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3f));
            out += char(0x80 | ((c >> 6) & 0x3f));
            out += char(0x80 | (c & 0x3f));
        }
    }
    return out;
}

std::string numberText(double value, int precision) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.*g", precision, value);
    size_t n = std::strlen(buf);
    if (n > 0 && buf[n - 1] == '.') buf[n - 1] = 0;
    return buf;
}

}  // namespace

// The value travels as 64 raw bits, whether it is an integer, a double or a pointer to a literal;
// symConstToStr picks the member to read by type. Returns null when symNew refuses the name.
Symbol* symAddConst(std::string_view name, Dtype dtype, Symbol* subtype, uint64_t value, uint64_t attrib) {
    Symbol* c = symNew(SYM_NEW_HASHED, nullptr, nullptr, nullptr, SYM_CONST, name, nullptr, dtype, subtype, attrib, 0);
    if (!c) return nullptr;
    c->con.value.u = value;
    // symNew leaves the length at zero, so it is set here.
    c->length = symCalcLen(dtype, subtype);
    return c;
}

// Tries a plain add first and looks at the existing constant only when the name is refused. Null
// means that the name is held by something else or by a different constant that may not be
// replaced.
Symbol* symAddConstChecked(std::string_view name, Dtype dtype, Symbol* subtype, uint64_t value, uint64_t attrib) {
    if (Symbol* c = symAddConst(name, dtype, subtype, value, attrib)) return c;
    Symbol* old = symLookupByNameAndClass(symCurrentNamespace(), name, SYM_CONST, false, false);
    if (!old) return nullptr;
    if (old->subtype == subtype && old->dtype == dtype && old->con.value.u == value) {
        // An identical redefinition returns the old symbol and pins it: a later definition with
        // another value is then refused instead of replacing it.
        old->stats &= ~uint64_t(SYM_STATS_REPLACEABLE);
        return old;
    }
    if (!(old->stats & SYM_STATS_REPLACEABLE)) return nullptr;
    std::string text(name);
    diagWarning(WARN_INTRINSIC_REDEFINED, text.c_str());
    // The old constant only loses its name. It stays in its list, so expressions that already
    // point to it remain valid.
    symHashRemove(old);
    return symAddConst(name, dtype, subtype, value, attrib);
}

void symDelConst(Symbol* sym) {
    if (sym) symFree(sym);
}

// The empty name makes symNew skip hashing, so the clone can never clash with the original.
Symbol* symCloneConst(Symbol* sym) {
    return symAddConst({}, dtypeBasePtr(sym->dtype), sym->subtype, sym->con.value.u, sym->attrib);
}

std::string symConstToStr(const Symbol* sym) {
    Dtype d = dtypeBasePtr(sym->dtype);
    switch (d) {
        case DT_ZSTRING:
        case DT_STRING:
        case DT_FIXSTR: {
            const Symbol* lit = sym->con.value.lit;
            return lit && lit->var.litText ? static_cast<const char*>(lit->var.litText) : "";
        }
        case DT_WSTRING: {
            const Symbol* lit = sym->con.value.lit;
            return lit && lit->var.litText ? toUtf8(static_cast<const char16_t*>(lit->var.litText)) : "";
        }
        case DT_DOUBLE: return numberText(sym->con.value.f, 16);
        // Narrowing to float and printing seven digits hides the rounding: 0.1 held as a float
        // prints as 0.1, where 16 digits would give 0.1000000014901161.
        case DT_SINGLE: return numberText(double(float(sym->con.value.f)), 7);
        default:
            // The same bits read differently by type: all ones print as -1 when signed and
            // 18446744073709551615 when unsigned.
            if (symTypeInfo(sym->dtype).isSigned) return std::to_string(sym->con.value.i);
            return std::to_string(sym->con.value.u);
    }
}

// A negative count means the length of the text. "abc" then gets the name {zqsc}abc and length 4,
// terminator included. A text over the limit gets a fresh temporary name, so two equal long texts
// become two variables.
Symbol* symAllocStrConst(std::string_view text, int64_t count) {
    if (count < 0) count = int64_t(text.size());
    std::string name;
    if (text.size() <= ZSTR_NAME_LIMIT) {
        name = "{zqsc}";
        name += text;
        if (Symbol* old = findLiteral(name)) return old;
    } else {
        name = symNewTempName(0);
    }
    std::string copy(text);
    return newLiteral(name, DT_ZSTRING, count + 1, copy.c_str(), copy.size() + 1);
}

Symbol* symAllocWstrConst(std::u16string_view text, int64_t count) {
    if (count < 0) count = int64_t(text.size());
    std::string name;
    if (text.size() <= WSTR_NAME_LIMIT) {
        name = "{zqwc}" + wideNameText(text);
        if (Symbol* old = findLiteral(name)) return old;
    } else {
        name = symNewTempName(0);
    }
    std::u16string copy(text);
    // The recorded length uses the target's wide character size, while the copy kept here is
    // always char16_t.
    return newLiteral(name, DT_WSTRING, (count + 1) * symWcharSize(), copy.c_str(),
                      (copy.size() + 1) * sizeof(char16_t));
}

Symbol* symAllocNumLit(std::string_view text, Dtype dtype) {
    std::string name = "{zqnc}";
    name += text;
    if (Symbol* old = findLiteral(name)) return old;
    std::string copy(text);
    return newLiteral(name, dtype, 0, copy.c_str(), copy.size() + 1);
}

Symbol* symAllocIntConstHex(uint64_t value, Dtype dtype) {
    return symAllocNumLit(hexText(value, symCalcLen(dtype, nullptr) == 8 ? 16 : 8), dtype);
}

// The name is made from the bit pattern, so 0.0 and -0.0 stay apart. 1.0 gives 0x3FF0000000000000
// as a double and 0x3F800000 otherwise.
Symbol* symAllocFloatConst(double value, Dtype dtype) {
    if (dtypeBasePtr(dtype) == DT_DOUBLE) return symAllocNumLit(hexText(std::bit_cast<uint64_t>(value), 16), dtype);
    return symAllocNumLit(hexText(std::bit_cast<uint32_t>(float(value)), 8), dtype);
}

namespace {

// A text holding a NUL or a double quote cannot be written in the plain
// dollar form and read back unchanged; those take the escaped form.
template <typename Unit>
bool plainWritable(const Unit* text, intptr_t length) {
    for (intptr_t i = 0; i < length; i++)
        if (text[i] == 0 || text[i] == '"') return false;
    return true;
}

template <typename Out, typename Unit>
void escaped(Out& out, const Unit* text, intptr_t length, bool wideDigits) {
    out += '!';
    out += '"';
    for (intptr_t i = 0; i < length; i++) {
        char buf[8];
        // Going through the unsigned type of the same width stops sign extension: a char holding
        // 0xE9 gives \xE9, not eight digits that overflow buf.
        unsigned v = sizeof(Unit) == 1 ? unsigned(uint8_t(text[i])) : unsigned(uint16_t(text[i]));
        if (wideDigits)
            std::snprintf(buf, sizeof buf, "\\u%04X", v);
        else
            std::snprintf(buf, sizeof buf, "\\x%02X", v);
        for (const char* p = buf; *p; p++) out += typename Out::value_type(*p);
    }
    out += '"';
}

}  // namespace

// A wide literal is always escaped here, since its units may not fit a char. Without a stored text
// the result is empty, not a pair of quotes.
std::string symStrLitToSource(const Symbol* lit) {
    std::string out;
    if (!lit->var.litText) return out;
    if (dtypeBasePtr(lit->dtype) == DT_WSTRING) {
        intptr_t n = 0;
        const char16_t* w = wstrUnescapeLiteral(static_cast<const char16_t*>(lit->var.litText), &n);
        escaped(out, w, n, true);
        return out;
    }
    intptr_t n = 0;
    const char* z = zstrUnescapeLiteral(static_cast<const char*>(lit->var.litText), &n);
    if (plainWritable(z, n)) {
        out = "$\"";
        out.append(z, size_t(n));
        out += '"';
    } else {
        escaped(out, z, n, false);
    }
    return out;
}

std::u16string symStrLitToSourceW(const Symbol* lit) {
    std::u16string out;
    if (!lit->var.litText) return out;
    if (dtypeBasePtr(lit->dtype) == DT_WSTRING) {
        intptr_t n = 0;
        const char16_t* w = wstrUnescapeLiteral(static_cast<const char16_t*>(lit->var.litText), &n);
        if (plainWritable(w, n)) {
            out = u"$\"";
            out.append(w, size_t(n));
            out += u'"';
        } else {
            escaped(out, w, n, true);
        }
        return out;
    }
    intptr_t n = 0;
    const char* z = zstrUnescapeLiteral(static_cast<const char*>(lit->var.litText), &n);
    escaped(out, z, n, true);
    return out;
}
