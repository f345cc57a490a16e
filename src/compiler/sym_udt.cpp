// User-defined types: creation, field layout (natural alignment, FIELD
// packing, bitfields, unions, dynamic-array fields) and the end of a type.
// The offset word of an open type is its running offset; its length word is
// its size so far.
#include "sym.h"

#include <cstring>

#include "cfg.h"
#include "diag.h"

namespace {

// Lays out structures and unions one field at a time and manages their life from symUdtBegin to
// symDelUdt. symUdtBegin makes an empty type, each symUdtAddField places a field at the running
// offset, and symUdtEnd adds the tail padding, so the final size is known only after that call. An
// anonymous part keeps its own member list and offsets but enters its names in the hash of the
// outermost named type. Alignment comes from symCalcTypeAlign, capped by the FIELD packing, and
// sizes are held below 2 GB.
int64_t padFor(int64_t offset, int64_t packing, Dtype dtype, const Symbol* subtype) {
    int64_t a = symCalcTypeAlign(dtype, subtype);
    if (packing != 0 && a >= packing) a = packing;
    if (a <= 1) return 0;
    // Needs a power of two. With alignment 4, offset 5 gives 3 & (4 - 1) = 3, and offset 8 gives 3
    // & 4 = 0.
    return (a - 1) & (a - (offset & (a - 1)));
}

bool checkSize(int64_t offset, int64_t length, int64_t padding) {
    if (offset + length + padding < 0x80000000LL) return true;
    diagError(51);
    return false;
}

Symbol* outermostNamed(Symbol* udt) {
    while ((udt->udt.udtFlags & UDT_ANON) && udt->udt.anonParent) udt = udt->udt.anonParent;
    return udt;
}

// Walks back over members that are not fields, since the member list can hold other symbols too.
Symbol* lastField(const Symbol* udt) {
    for (Symbol* s = udt->udt.memberList.tail; s; s = s->prev)
        if (s->symClass == SYM_FIELD) return s;
    return nullptr;
}

}  // namespace

int64_t symCalcTypeAlign(Dtype dtype, const Symbol* subtype) {
    int64_t a;
    switch (dtypeRowType(dtype)) {
        case DT_STRING: a = symPointerSize(); break;
        case DT_STRUCT: a = subtype ? subtype->udt.naturalAlign : 1; break;
        default: a = symTypeInfo(dtype).size; break;
    }
    if (a < 1) a = 1;
    // On 32-bit x86 outside Win32, 8-byte values are aligned to 4 within structures, as the System
    // V ABI does.
    if (a == 8 && cfgGetCpuFamily() == CFG_FAMILY_X86 && cfgGetOption(CFG_OPT_TARGET) != CFG_SYS_WIN32) a = 4;
    return a;
}

Symbol* symUdtBegin(SymbolList* list, ScopeHashNode* hash, Symbol* anonParent, std::string_view name,
                    const char* alias, bool isUnion, int packing, bool openContext, uint64_t attrib, int options) {
    std::string aliasText;
    if (!alias && symCtx().externMode != 0 && !name.empty()) {
        aliasText = std::string(name);  // as written: EXTERN names link case-sensitively
        alias = aliasText.c_str();
    }
    Symbol* t = symNew(options | SYM_NEW_HASHED, nullptr, list, hash, SYM_STRUCT, name, alias, DT_STRUCT, nullptr,
                       attrib, 0);
    if (!t) return nullptr;
    std::memset(&t->udt, 0, sizeof t->udt);
    t->udt.memberList.owner = t;
    t->udt.udtFlags = isUnion ? uint32_t(UDT_UNION) : 0u;
    // An anonymous part gets no hash node of its own, which is why symDelUdt must not end one for
    // it.
    if (anonParent) {
        t->udt.anonParent = anonParent;
        t->udt.udtFlags |= UDT_ANON;
    } else {
        symHashNodeInit(&t->udt.memberHash, t, 16);
    }
    t->offset = 0;
    t->length = 0;
    t->udt.naturalAlign = 1;
    t->udt.resultDtype = DT_NOTYPE;
    t->udt.debugTypeNo = -1;
    // The QB dialect packs fields tightly unless FIELD says otherwise, except on the JS target.
    if (packing == 0 && cfgGetOption(CFG_OPT_LANG) == CFG_LANG_QB && cfgGetOption(CFG_OPT_TARGET) != CFG_SYS_JS)
        packing = 1;
    t->udt.packing = uint8_t(packing);
    // A context opened here must be closed by symUdtEnd with closeContext set.
    if (openContext) {
        t->stats |= SYM_STATS_UDTOPEN;
        if (symHooks.pushContext) symHooks.pushContext(t);
    }
    return t;
}

// Adds one field. `laidOut` tells whether it claims new space: it is false for a bitfield that
// joins an open unit, for a dynamic array, whose descriptor holds the space, and after a size
// overflow.
Symbol* symUdtAddField(Symbol* udt, std::string_view name, int64_t dimCount, const ArrayDimension* dims,
                       Dtype dtype, Symbol* subtype, int64_t length, int64_t bits, int options) {
    if (length <= 0) length = symCalcLen(dtype, subtype);
    Symbol* outer = outermostNamed(udt);
    bool isUnion = udt->udt.udtFlags & UDT_UNION;
    bool laidOut = true;
    int64_t offset = udt->offset;
    Symbol* descField = nullptr;

    if (options & SYM_ATTRIB_DYNAMIC) {
        Symbol* descType = symGetDescType(dimCount, dtype, subtype);
        // The hidden descriptor field is added first under the same name and takes the space; the
        // visible field then shares its offset. The descriptor stays out of the hash, so a lookup
        // finds the visible field.
        descField = symUdtAddField(udt, name, 0, nullptr, DT_STRUCT, descType, 0, 0, SYM_UDT_INTERNALFIELD);
        offset = descField ? descField->offset : udt->offset;
        laidOut = false;
    } else if (bits <= 0) {
        // An ordinary field closes the open bitfield unit, so the next bitfield starts a new one.
        udt->udt.bitPos = 0;
    } else {
        udt->udt.udtFlags |= UDT_HASBITFIELD;
        Symbol* unit = udt->udt.bitPos ? lastField(udt) : nullptr;
        if (unit) {
            // In a 4-byte unit with 30 bits used, 2 more bits fit exactly, but 3 make 33 and start
            // a new unit.
            if (unit->length * 8 < bits + udt->udt.bitPos) {
                udt->udt.bitPos = 0;
            } else {
                offset = unit->offset;
                // Fields that share a unit must be accessed at its width, so a differing size
                // takes over the unit's type.
                if (unit->length != length) dtype = unit->dtype;
                length = unit->length;
                laidOut = false;
            }
        } else {
            udt->udt.bitPos = 0;
        }
    }

    if (laidOut) {
        int64_t p = padFor(offset, udt->udt.packing, dtype, subtype);
        // A bitfield may move into the alignment gap instead of being padded past it. After a
        // SHORT at offset 0, a LONG field of 10 bits finds a gap of 2 bytes, becomes a SHORT at
        // offset 2, and the structure stays at 4 bytes.
        if (p > 0 && bits > 0 && !cfgGetOption(CFG_OPT_MSBITFIELDS) && bits <= p * 8) {
            length = p;
            bool isSigned = symTypeInfo(dtype).isSigned;
            if (p == 1) dtype = isSigned ? DT_BYTE : DT_UBYTE;
            if (p == 2) dtype = isSigned ? DT_SHORT : DT_USHORT;
            p = 0;
        }
        // On overflow the error is reported and the field is still created, but the type does not
        // grow.
        if (checkSize(offset, length, p))
            offset += p;
        else
            laidOut = false;
        int64_t a = symCalcTypeAlign(dtype, subtype);
        if (a > udt->udt.naturalAlign) udt->udt.naturalAlign = a;
    }

    bool hashed = !(options & SYM_UDT_INTERNALFIELD);
    uint64_t attrib = uint64_t(options & ~SYM_UDT_INTERNALFIELD) | (udt->attrib & SYM_ATTRIB_LOCAL);
    Symbol* f = symNew(hashed ? SYM_NEW_HASHED : 0, nullptr, &udt->udt.memberList, &outer->udt.memberHash, SYM_FIELD,
                       name, nullptr, dtype, subtype, attrib, 0);
    if (!f) return nullptr;
    std::memset(&f->var, 0, sizeof f->var);
    f->var.elements = 1;
    f->length = length;
    f->offset = offset;
    if (dimCount != 0) symVarSetDims(f, dimCount, dims);
    if (descField) {
        f->var.descVar = descField;
        descField->var.describes = f;
    }
    // Recorded before the type's position moves on: after a 3-bit field, the next one gets
    // position 3.
    f->var.bitPos = udt->udt.bitPos;
    f->var.bits = bits > 0 ? bits : 0;

    // Fields that need construction or destruction are errors in unions and anonymous parts. Where
    // `nested` is false, `udt` and `outer` are the same type.
    bool nested = isUnion || (udt->udt.udtFlags & UDT_ANON);
    if (options & SYM_ATTRIB_DYNAMIC) {
        if (nested)
            diagError(162);
        else
            outer->udt.udtFlags |= UDT_HASPTRFIELD | UDT_HASCTORFIELD | UDT_HASDTORFIELD;
    } else if (dtypeBasePtr(dtype) == DT_STRING) {
        if (nested)
            diagError(161);
        else
            outer->udt.udtFlags |= UDT_HASPTRFIELD | UDT_HASCTORFIELD | UDT_HASDTORFIELD;
    } else if (dtypeBasePtr(dtype) == DT_STRUCT && subtype) {
        outer->udt.udtFlags |= subtype->udt.udtFlags & UDT_HASPTRFIELD;
        if (symUdtHasCtor(subtype)) {
            if (nested)
                diagError(163);
            else
                udt->udt.udtFlags |= UDT_HASCTORFIELD;
        }
        if (symUdtHasDtor(subtype)) {
            if (nested)
                diagError(164);
            else
                udt->udt.udtFlags |= UDT_HASDTORFIELD;
        }
    } else if (dtypeIsPtr(dtype)) {
        outer->udt.udtFlags |= UDT_HASPTRFIELD;
    }

    int64_t total = f->length * f->var.elements;
    // A union's offset and bit position stay at 0, so its members overlap, and its length is that
    // of the largest one.
    if (isUnion) {
        f->stats |= SYM_STATS_INUNION;
        if (laidOut && total > udt->length) udt->length = total;
    } else if (laidOut) {
        udt->offset = offset + total;
        udt->length = udt->offset;
        udt->udt.bitPos = uint8_t(udt->udt.bitPos + (bits > 0 ? bits : 0));
    } else if (bits > 0 && !(options & SYM_ATTRIB_DYNAMIC)) {
        udt->udt.bitPos = uint8_t(udt->udt.bitPos + bits);
    }
    // The parent is the immediate type, even where the name is hashed in the outermost one.
    f->parent = udt;
    return f;
}

void symUdtEnd(Symbol* udt, bool closeContext) {
    if (closeContext) {
        udt->stats &= ~uint64_t(SYM_STATS_UDTOPEN);
        if (symHooks.popContext) symHooks.popContext();
    }
    udt->udt.unpaddedSize = udt->length;
    // Pads the end so that array elements stay aligned: a LONG and a BYTE make 5 bytes, padded to
    // 8, or left at 5 with packing 1.
    int64_t p = padFor(udt->length, udt->udt.packing, DT_STRUCT, udt);
    if (checkSize(udt->length, 0, p)) udt->length += p;
    udt->udt.sysvPair = 0;
    // Comes last, so that waiting references see the final size.
    if (symFwdRefPendingCount() > 0 && udt->name) symFwdRefResolveByName(udt);
}

Symbol* symUdtFirstField(const Symbol* udt) {
    for (Symbol* s = udt->udt.memberList.head; s; s = s->next)
        if (s->symClass == SYM_FIELD) return s;
    return nullptr;
}

Symbol* symUdtNextField(const Symbol* member) {
    for (Symbol* s = member->next; s; s = s->next)
        if (s->symClass == SYM_FIELD) return s;
    return nullptr;
}

// Counts steps up the base chain: 1 for the direct base, 2 for its base. 0 means not a base, which
// includes a null argument and the type itself.
int symUdtBaseDistance(const Symbol* udt, const Symbol* base) {
    if (!udt || !base) return 0;
    int n = 0;
    for (const Symbol* t = udt; t && t->symClass == SYM_STRUCT && t->udt.baseField; ) {
        t = t->udt.baseField->subtype;
        n++;
        if (t == base) return n;
    }
    return 0;
}

int symUdtHasCtor(const Symbol* udt) { return udt->udt.udtExt && udt->udt.udtExt->ctorHead ? -1 : 0; }
int symUdtHasDefaultCtor(const Symbol* udt) { return udt->udt.udtExt && udt->udt.udtExt->defaultCtor ? -1 : 0; }
int symUdtHasDtor(const Symbol* udt) { return udt->udt.udtExt && udt->udt.udtExt->dtorComplete ? -1 : 0; }
// A constructor other than a copy constructor leaves a type plain; a vtable, a copy constructor or
// a destructor does not.
int symUdtIsPlain(const Symbol* udt) {
    const UdtExtension* x = udt->udt.udtExt;
    if (udt->stats & SYM_STATS_HASVTABLE) return 0;
    if (x && (x->copyCtor || x->copyCtorConst || x->dtorComplete)) return 0;
    return -1;
}

// Members go first, while the hash they were entered in still exists, and the symbol itself goes
// last.
void symDelUdt(Symbol* udt) {
    if (udt->udt.ext) {
        symDelNamespaceContents(udt, false);
    } else {
        SymbolList* list = &udt->udt.memberList;
        while (list->tail) symDelete(list->tail, true);
    }
    if (!(udt->udt.udtFlags & UDT_ANON)) symHashNodeEnd(&udt->udt.memberHash);
    std::free(udt->udt.udtExt);
    udt->udt.udtExt = nullptr;
    symFree(udt);
}

Symbol* symCloneUdt(Symbol* udt) {
    // The copy into a string is needed because the returned name lives in a buffer that the next
    // automatic name overwrites.
    std::string name = symNewLabelName();
    Symbol* t = symUdtBegin(nullptr, nullptr, nullptr, name, udt->alias, udt->udt.udtFlags & UDT_UNION,
                            udt->udt.packing, false, udt->attrib, SYM_NEW_KEEPCASE);
    if (!t) return nullptr;
    for (Symbol* f = symUdtFirstField(udt); f; f = symUdtNextField(f)) {
        std::string fname = f->name ? f->name : "";
        symUdtAddField(t, fname, 0, nullptr, f->dtype, f->subtype, 0, 0, 0);
    }
    // No context is closed, matching the false passed to symUdtBegin.
    symUdtEnd(t, false);
    return t;
}
