// User-defined types: creation, field layout (natural alignment, FIELD
// packing, bitfields, unions, dynamic-array fields) and the end of a type.
// The offset word of an open type is its running offset; its length word is
// its size so far.
#include "symbols/sym.h"

#include <cstring>

#include "base/cfg.h"
#include "base/diag.h"

namespace {

// Returns the bytes to add to offset so that it reaches the next multiple of the type's alignment.
// The masks below only work when that alignment is a power of two.
int64_t padFor(int64_t offset, int64_t packing, Dtype dtype, const Symbol* subtype) {
    int64_t a = symCalcTypeAlign(dtype, subtype);
    // Packing can only lower an alignment, never raise it, and a packing of 0 means no cap.
    if (packing != 0 && a >= packing) a = packing;
    if (a <= 1) return 0;
    // With offset 5 and alignment 4 this is 3 & (4 - 1) = 3, so the field lands on 8. With offset
    // 8 it is 3 & 4 = 0, so the outer mask turns a full step of padding into none.
    return (a - 1) & (a - (offset & (a - 1)));
}

// The padded end must stay below 2 GB. On failure the error is already reported, so callers only
// have to leave the running offset or length as it was.
bool checkSize(int64_t offset, int64_t length, int64_t padding) {
    if (offset + length + padding < 0x80000000LL) return true;
    diagError(ERR_UDT_TOO_BIG);
    return false;
}

// Anonymous nested types have no hash table of their own, so their field names go into the table
// of the type found here.
Symbol* outermostNamed(Symbol* udt) {
    while ((udt->udt.udtFlags & UDT_ANON) && udt->udt.anonParent) udt = udt->udt.anonParent;
    return udt;
}

// Goes backwards from the tail and steps over members that are not fields, because the member list
// can hold other symbols as well.
Symbol* lastField(const Symbol* udt) {
    for (Symbol* s = udt->udt.memberList.tail; s; s = s->prev)
        if (s->symClass == SYM_FIELD) return s;
    return nullptr;
}

// The type of a bitfield that joins a unit of another length: the unit's,
// except that a BOOLEAN stays BOOLEAN (it reads as true or false, not as
// its bits), and a number in a BOOLEAN's unit takes the integer of the
// unit's length with its own signedness.
Dtype unitFieldType(const Symbol* unit, Dtype dtype) {
    if (dtypeBase(dtype) == DT_BOOLEAN) return dtype;
    if (dtypeBase(unit->dtype) != DT_BOOLEAN) return unit->dtype;
    bool isSigned = symTypeInfo(dtype).isSigned;
    // An unsigned 4-byte field that joins a 1-byte BOOLEAN unit becomes DT_UBYTE here, so the
    // access never reads past the unit.
    switch (unit->length) {
        case 1: return isSigned ? DT_BYTE : DT_UBYTE;
        case 2: return isSigned ? DT_SHORT : DT_USHORT;
        case 4: return isSigned ? DT_LONG : DT_ULONG;
        default: return isSigned ? DT_LONGINT : DT_ULONGINT;
    }
}

}  // namespace

int64_t symCalcTypeAlign(Dtype dtype, const Symbol* subtype) {
    int64_t a;
    switch (dtypeRowType(dtype)) {
        case DT_STRING: a = symPointerSize(); break;
        // A record aligns as its most demanding field does. symUdtAddField keeps naturalAlign up
        // to date, so the value is final only once all the fields are in.
        case DT_STRUCT: a = subtype ? subtype->udt.naturalAlign : 1; break;
        default: a = symTypeInfo(dtype).size; break;
    }
    // Types without a size count as byte-aligned, which makes padFor return 0 for them.
    if (a < 1) a = 1;
    // 8-byte types sit on 4-byte boundaries on 32-bit x86, except on Windows, where they keep 8.
    if (a == 8 && cfgGetCpuFamily() == CFG_FAMILY_X86 && cfgGetOption(CFG_OPT_TARGET) != CFG_SYS_WIN32) a = 4;
    return a;
}

// Starts an empty type. Fields follow through symUdtAddField, and symUdtEnd must close the type
// before its length, result class or implicit members can be relied on. Returns null when symNew
// yields no symbol.
Symbol* symUdtBegin(SymbolList* list, ScopeHashNode* hash, Symbol* anonParent, std::string_view name,
                    const char* alias, bool isUnion, int packing, bool openContext, uint64_t attrib, int options) {
    std::string aliasText;
    if (!alias && symCtx().externMode != 0 && !name.empty()) {
        // aliasText is declared outside this block because alias points into it until symNew has
        // run.
        aliasText = std::string(name);  // as written: EXTERN names link case-sensitively
        alias = aliasText.c_str();
    }
    Symbol* t = symNew(options | SYM_NEW_HASHED, nullptr, list, hash, SYM_STRUCT, name, alias, DT_STRUCT, nullptr,
                       attrib, 0);
    if (!t) return nullptr;
    // Everything not set below relies on starting as zero or null, including bitPos, baseField and
    // udtExt.
    std::memset(&t->udt, 0, sizeof t->udt);
    t->udt.memberList.owner = t;
    t->udt.udtFlags = isUnion ? uint32_t(UDT_UNION) : 0u;
    if (anonParent) {
        // An anonymous type gets no memberHash. symDelUdt tests the same UDT_ANON flag before it
        // ends the table, so the two must stay in step.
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
    // In the QB dialect fields follow each other without gaps unless a packing was given; the JS
    // target keeps natural alignment.
    if (packing == 0 && cfgGetOption(CFG_OPT_LANG) == CFG_LANG_QB && cfgGetOption(CFG_OPT_TARGET) != CFG_SYS_JS)
        packing = 1;
    t->udt.packing = uint8_t(packing);
    if (openContext) {
        t->stats |= SYM_STATS_UDTOPEN;
        symPushContext(t, false);
    }
    return t;
}

// Adds one field and advances the layout of udt. The field enters udt's own member list, but its
// name is hashed in the outermost named type. Returns null if no symbol could be made; by then the
// layout may already have changed its alignment or bit position.
Symbol* symUdtAddField(Symbol* udt, std::string_view name, int64_t dimCount, const ArrayDimension* dims,
                       Dtype dtype, Symbol* subtype, int64_t length, int64_t bits, int options) {
    if (length <= 0) length = symCalcLen(dtype, subtype);
    Symbol* outer = outermostNamed(udt);
    bool isUnion = udt->udt.udtFlags & UDT_UNION;
    // Stays true only while the field takes new room. It is cleared for a bitfield that joins an
    // open unit, for a dynamic array whose descriptor already took the room, and when the type
    // would grow too big.
    bool laidOut = true;
    int64_t offset = udt->offset;
    Symbol* descField = nullptr;

    if (options & SYM_ATTRIB_DYNAMIC) {
        Symbol* descType = symGetDescType(dimCount, dtype, subtype);
        // The record really stores the array's descriptor. This recursive call lays it out as an
        // internal field and moves the running offset, then the array field itself is placed on
        // the same offset without taking more room.
        descField = symUdtAddField(udt, name, 0, nullptr, DT_STRUCT, descType, 0, 0, SYM_UDT_INTERNALFIELD);
        offset = descField ? descField->offset : udt->offset;
        laidOut = false;
    } else if (bits <= 0) {
        // An ordinary field closes the open bitfield unit, so a later bitfield starts a new one.
        udt->udt.bitPos = 0;
    } else {
        udt->udt.udtFlags |= UDT_HASBITFIELD;
        Symbol* unit = udt->udt.bitPos ? lastField(udt) : nullptr;
        if (unit) {
            // With a 4-byte unit and 30 bits used, a 2-bit field still fits (32 < 32 is false),
            // while a 4-bit field gives 32 < 34 and starts a new unit.
            if (unit->length * 8 < bits + udt->udt.bitPos) {
                udt->udt.bitPos = 0;
            } else {
                offset = unit->offset;
                if (unit->length != length) dtype = unitFieldType(unit, dtype);
                length = unit->length;
                laidOut = false;
            }
        } else {
            udt->udt.bitPos = 0;
        }
    }

    if (laidOut) {
        int64_t p = padFor(offset, udt->udt.packing, dtype, subtype);
        // Unless MS bitfields are asked for, a bitfield that fits into the padding takes the
        // padding as its unit. A 5-bit LONG at offset 2 has p = 2 and 5 <= 16, so it becomes a
        // 2-byte SHORT at offset 2 instead of moving to offset 4.
        if (p > 0 && bits > 0 && !cfgGetOption(CFG_OPT_MSBITFIELDS) && bits <= p * 8) {
            length = p;
            bool isSigned = symTypeInfo(dtype).isSigned;
            if (p == 1) dtype = isSigned ? DT_BYTE : DT_UBYTE;
            if (p == 2) dtype = isSigned ? DT_SHORT : DT_USHORT;
            p = 0;
        }
        if (checkSize(offset, length, p))
            offset += p;
        else
            laidOut = false;
        // naturalAlign is kept without the packing cap. padFor applies the packing of whichever
        // type is being laid out at that moment.
        int64_t a = symCalcTypeAlign(dtype, subtype);
        if (a > udt->udt.naturalAlign) udt->udt.naturalAlign = a;
    }

    // The descriptor field carries the same name as its array. Leaving it out of the hash table
    // makes a lookup find the array.
    bool hashed = !(options & SYM_UDT_INTERNALFIELD);
    uint64_t attrib = uint64_t(options & ~SYM_UDT_INTERNALFIELD) | (udt->attrib & SYM_ATTRIB_LOCAL);
    Symbol* f = symNew(hashed ? SYM_NEW_HASHED : 0, nullptr, &udt->udt.memberList, &outer->udt.memberHash, SYM_FIELD,
                       name, nullptr, dtype, subtype, attrib, 0);
    if (!f) return nullptr;
    std::memset(&f->var, 0, sizeof f->var);
    f->var.elements = 1;
    // The length must be set before symVarSetDims, which multiplies by it to work out the array's
    // diff.
    f->length = length;
    f->offset = offset;
    if (dimCount != 0) symVarSetDims(f, dimCount, dims);
    if (descField) {
        f->var.descVar = descField;
        descField->var.describes = f;
    }
    // Records the first bit of this field, so it has to happen before bitPos is advanced at the
    // end.
    f->var.bitPos = udt->udt.bitPos;
    f->var.bits = bits > 0 ? bits : 0;

    // Members of unions and anonymous types may not need construction or destruction. When nested
    // is false, udt is not anonymous, so outer and udt are the same symbol and the flags below
    // reach the same type either way.
    bool nested = isUnion || (udt->udt.udtFlags & UDT_ANON);
    if (options & SYM_ATTRIB_DYNAMIC) {
        if (nested)
            diagError(ERR_NESTED_DYNAMIC_ARRAY);
        else
            outer->udt.udtFlags |= UDT_HASPTRFIELD | UDT_HASCTORFIELD | UDT_HASDTORFIELD;
    } else if (dtypeBasePtr(dtype) == DT_STRING) {
        if (nested)
            diagError(ERR_NESTED_VARLEN_STRING);
        else
            outer->udt.udtFlags |= UDT_HASPTRFIELD | UDT_HASCTORFIELD | UDT_HASDTORFIELD;
    } else if (dtypeBasePtr(dtype) == DT_STRUCT && subtype) {
        // The pointer flag passes on to the outermost type even from inside a union, unlike the
        // constructor and destructor flags.
        outer->udt.udtFlags |= subtype->udt.udtFlags & UDT_HASPTRFIELD;
        if (symUdtHasCtor(subtype)) {
            if (nested)
                diagError(ERR_NESTED_CTOR_FIELD);
            else
                udt->udt.udtFlags |= UDT_HASCTORFIELD;
        }
        if (symUdtHasDtor(subtype)) {
            if (nested)
                diagError(ERR_NESTED_DTOR_FIELD);
            else
                udt->udt.udtFlags |= UDT_HASDTORFIELD;
        }
    } else if (dtypeIsPtr(dtype)) {
        outer->udt.udtFlags |= UDT_HASPTRFIELD;
    }

    int64_t total = f->length * f->var.elements;
    // Union members all start at offset 0, so neither the running offset nor bitPos moves; the
    // length only grows to that of the largest member.
    if (isUnion) {
        f->stats |= SYM_STATS_INUNION;
        if (laidOut && total > udt->length) udt->length = total;
    } else if (laidOut) {
        // An array field takes length times elements, and the first bitfield of a unit takes the
        // whole unit at once.
        udt->offset = offset + total;
        udt->length = udt->offset;
        udt->udt.bitPos = uint8_t(udt->udt.bitPos + (bits > 0 ? bits : 0));
    } else if (bits > 0 && !(options & SYM_ATTRIB_DYNAMIC)) {
        // A joining bitfield only moves the bit position. After 3 and 5 bits in a 1-byte unit
        // bitPos is 8, and the next bitfield fails the fit test and opens a new unit.
        udt->udt.bitPos = uint8_t(udt->udt.bitPos + bits);
    }
    f->parent = udt;
    return f;
}

void symUdtEnd(Symbol* udt, bool closeContext) {
    // UDTOPEN stays: it records that the type has members in its own
    // namespace, which qualified names and name sharing read later.
    if (closeContext) symPopContext(false);
    // The size before tail padding is kept because symUdtCalcResultClass switches on it.
    udt->udt.unpaddedSize = udt->length;
    // Tail padding keeps every element of an array of this type aligned. A LONG followed by a BYTE
    // has length 5 and alignment 4, so the length becomes 8 while unpaddedSize stays 5.
    int64_t p = padFor(udt->length, udt->udt.packing, DT_STRUCT, udt);
    if (checkSize(udt->length, 0, p)) udt->length += p;

    bool anon = udt->udt.udtFlags & UDT_ANON;
    ImplicitMembers record{};
    if (!anon) {
        int cc = CALLCONV_CDECL;
        if (udt->mangling == 4 && cfgGetOption(CFG_OPT_TARGET) == CFG_SYS_WIN32 && !cfgIs64Bit() &&
            !cfgGetOption(CFG_OPT_NOTHISCALL))
            cc = CALLCONV_THISCALL;
        // Implicit members are declared before the result class is worked out, since a copy
        // constructor or destructor makes the type non-plain. Their bodies are built only after
        // resultDtype is set.
        symUdtAddImplicitMembers(&record, udt, cc);
    }
    udt->udt.sysvPair = 0;
    udt->udt.resultDtype = symUdtCalcResultClass(udt);
    if (!anon) symUdtBuildImplicitBodies(&record, udt);
    // Forward references are resolved last, when the length and result class are final.
    if (symFwdRefPendingCount() > 0 && udt->name) symFwdRefResolveByName(udt);
}

void symUdtAddBase(Symbol* udt, Symbol* base) {
    // The base is stored as an ordinary field. It must be added before the type's own fields if it
    // is to lie at offset 0.
    Symbol* f = symUdtAddField(udt, "base$", 0, nullptr, DT_STRUCT, base, 0, 0, 0);
    if (!f) return;
    udt->udt.baseField = f;
    symNamespaceImport(base, udt);
    if (base->stats & SYM_STATS_HASVTABLE) {
        udt->stats |= SYM_STATS_HASVTABLE;
        UdtExtension* x = symUdtGetExtension(udt);
        const UdtExtension* bx = base->udt.udtExt;
        // The counts continue from those of the base; a base without an extension contributes
        // zero.
        x->vtableSlots = bx ? bx->vtableSlots : 0;
        x->abstractCount = bx ? bx->abstractCount : 0;
    }
}

// Moves the members of an anonymous type into the parent's list and rebases their offsets. The
// nested type must be closed already, because its padded length and alignment are used here.
void symUdtInsertNested(Symbol* parent, Symbol* nested) {
    bool isUnion = parent->udt.udtFlags & UDT_UNION;
    if (!isUnion) {
        int64_t p = padFor(parent->offset, parent->udt.packing, DT_STRUCT, nested);
        if (checkSize(parent->offset, 0, p)) parent->offset += p;
    }
    SymbolList* list = &parent->udt.memberList;
    for (Symbol* s = nested->udt.memberList.head; s;) {
        // The successor is read first because relinking overwrites s->next.
        Symbol* next = s->next;
        s->prev = list->tail;
        s->next = nullptr;
        if (list->tail)
            list->tail->next = s;
        else
            list->head = s;
        list->tail = s;
        // Only the list changes, not s->parent. unionBranch depends on that to tell which nested
        // type a moved field came from.
        s->list = list;
        if (isUnion)
            s->stats |= SYM_STATS_INUNION;
        else
            s->offset += parent->offset;
        s = next;
    }
    if (isUnion) {
        parent->offset = 0;
        if (nested->length > parent->length) parent->length = nested->length;
    } else {
        parent->offset += nested->length;
        parent->length = parent->offset;
    }
    if (nested->udt.naturalAlign > parent->udt.naturalAlign) parent->udt.naturalAlign = nested->udt.naturalAlign;
    // Closes the bitfield unit. Otherwise the next bitfield of the parent could join a unit that
    // came from the nested type.
    parent->udt.bitPos = 0;
    // The moved members now belong to the parent; with the list emptied, deleting the nested type
    // does not delete them.
    nested->udt.memberList.head = nested->udt.memberList.tail = nullptr;
    nested->parent = parent;
    parent->udt.udtFlags |= nested->udt.udtFlags & UDT_HASBITFIELD;
}

namespace {

// The member of union u that holds field (the field itself or the nested
// type around it), null when the field lies outside u.
const Symbol* unionBranch(const Symbol* field, const Symbol* u) {
    const Symbol* node = field;
    // Climbs from the field through the enclosing anonymous types. For a field of a TYPE inside u
    // the result is that TYPE, so all its fields count as one member of the union.
    for (const Symbol* owner = field->parent; owner; owner = owner->udt.anonParent) {
        if (owner == u) return node;
        node = owner;
    }
    return nullptr;
}

// Whether f belongs to another member of a union holding field.
bool inOtherUnionMember(const Symbol* f, const Symbol* field) {
    for (const Symbol* u = field->parent; u; u = u->udt.anonParent) {
        if (!(u->udt.udtFlags & UDT_UNION)) continue;
        // A null branch means f lies outside u and does not overlap field there. Equal branches
        // mean both sit in the same member and follow each other.
        const Symbol* branch = unionBranch(f, u);
        if (branch && branch != unionBranch(field, u)) return true;
    }
    return false;
}

}  // namespace

Symbol* symUdtNextLayoutField(const Symbol* field) {
    Symbol* f = symUdtNextField(field);
    // A field outside any union has no alternatives to skip, so the plain successor is right even
    // when it opens a union.
    if (!(field->stats & SYM_STATS_INUNION)) return f;
    // Only the first member of a union is laid out; skip the others, nested
    // types included.
    while (f && (f->stats & SYM_STATS_INUNION) && inOtherUnionMember(f, field)) f = symUdtNextField(f);
    return f;
}

int symBitfieldFits(const Symbol*, Dtype dtype, int64_t length, int64_t bits) {
    // The width must be at least 1 and at most the bits of the declared type; pointers cannot be
    // bitfields.
    if (bits < 1 || bits > length * 8 || dtypeIsPtr(dtype)) return 0;
    switch (dtypeBase(dtype)) {
        case DT_BOOLEAN:
        case DT_BYTE:
        case DT_UBYTE:
        case DT_SHORT:
        case DT_USHORT:
        case DT_INTEGER:
        case DT_UINTEGER:
        case DT_LONG:
        case DT_ULONG: return -1;
        case DT_LONGINT:
        case DT_ULONGINT: return cfgIs64Bit() ? -1 : 0;
        default: return 0;
    }
}

namespace {

// The two codes are chosen so that their sum names the pair: 1 or 2 for the first half, 4 or 8 for
// the second. So 5 is integer and integer, 9 integer and SSE, 6 SSE and integer, 10 SSE and SSE.
struct RegClass {
    int64_t first = 2;   // SSE until an integer field is seen
    int64_t second = 0;  // none until a field lies beyond 8 bytes
    bool inSecond = false;
};

void classify(const Symbol* udt, RegClass& c, int64_t base) {
    for (const Symbol* f = symUdtFirstField(udt); f; f = symUdtNextField(f)) {
        // The switch to the second half is made once and stays. It goes by where a field starts,
        // and base adds the position of the enclosing record.
        if (!c.inSecond && base + f->offset > 7) {
            c.inSecond = true;
            c.second = 8;
        }
        if (dtypeBasePtr(f->dtype) == DT_STRUCT && f->subtype) {
            classify(f->subtype, c, base + f->offset);
        } else if (symTypeInfo(f->dtype).dclass == DATACLASS_INTEGER) {
            if (c.inSecond)
                c.second = 4;
            else
                c.first = 1;
        }
    }
    if (udt->length > 8) {
        // A single field can cover both halves without any field starting beyond byte 7. Three
        // SINGLEs in one array have length 12 and a sum of 2, which becomes 10: both halves are
        // SSE.
        if (c.first + c.second == 1) c.first = 5;
        if (c.first + c.second == 2) c.first = 10;
    }
}

// A type whose only field is of the wanted type, looking into lone UDT fields.
bool loneFieldOf(const Symbol* udt, DataType wanted) {
    const Symbol* f = symUdtFirstField(udt);
    if (!f || symUdtNextField(f)) return false;
    if (dtypeBasePtr(f->dtype) == DT_STRUCT && f->subtype) return loneFieldOf(f->subtype, wanted);
    return dtypeBasePtr(f->dtype) == wanted && f->var.elements <= 1;
}

// Marks the eightbytes that [from, from + len) covers as cls; INTEGER wins.
void markSysv(int* classes, int64_t from, int64_t len, int cls) {
    // A range from byte 4 with length 8 touches eightbytes 0 and 1, as 11 / 8 is 1. The bound of 2
    // keeps the index inside the array.
    for (int64_t at = from / 8; at <= (from + len - 1) / 8 && at < 2; at++)
        if (classes[at] != SYSV_INTEGER) classes[at] = cls;
}

bool classifySysv(const Symbol* udt, int* classes, int64_t base) {
    for (const Symbol* f = symUdtFirstField(udt); f; f = symUdtNextField(f)) {
        int64_t count = f->var.elements > 0 ? f->var.elements : 1;
        int64_t at = base + f->offset;
        // A reference field holds a pointer, so it counts as 8 integer bytes whatever type it
        // refers to.
        if (f->attrib & SYM_ATTRIB_REF) {
            if (at % 8) return false;
            markSysv(classes, at, 8, SYSV_INTEGER);
            continue;
        }
        if (dtypeBasePtr(f->dtype) == DT_STRUCT && f->subtype) {
            // Each array element is classified at its own offset, because elements of one array
            // can fall into different eightbytes.
            for (int64_t i = 0; i < count; i++)
                if (!classifySysv(f->subtype, classes, at + i * f->length)) return false;
            continue;
        }
        Dtype bp = dtypeBasePtr(f->dtype);
        // Character buffers are runs of small units whose total length says nothing about
        // alignment, so they skip the check below and count as integer.
        bool bytes = bp == DT_FIXSTR || bp == DT_ZSTRING || bp == DT_WSTRING;
        // A scalar off its natural alignment puts the whole record in memory.
        if (!bytes && f->length > 0 && f->var.bits == 0 && at % f->length) return false;
        int cls = symTypeInfo(f->dtype).dclass == DATACLASS_FLOAT && !bytes ? SYSV_SSE : SYSV_INTEGER;
        markSysv(classes, at, f->length * count, cls);
    }
    return true;
}

}  // namespace

int64_t symUdtClassifyRegs(const Symbol* udt) {
    RegClass c;
    classify(udt, c, 0);
    return c.first + c.second;
}

bool symUdtSysvClassify(const Symbol* udt, int classes[2]) {
    classes[0] = classes[1] = SYSV_NONE;
    // When this returns false, classes may be partly filled and must not be used.
    if (udt->length <= 0 || udt->length > 16 || !classifySysv(udt, classes, 0)) return false;
    // Padding alone travels as an integer.
    for (int64_t i = 0; i * 8 < udt->length; i++)
        if (classes[i] == SYSV_NONE) classes[i] = SYSV_INTEGER;
    return true;
}

bool symTargetIsSysv64() {
    if (cfgGetCpuFamily() != CFG_FAMILY_X86_64) return false;
    switch (cfgGetOption(CFG_OPT_TARGET)) {
        case CFG_SYS_WIN32:
        case CFG_SYS_CYGWIN:
        case CFG_SYS_XBOX:
        case CFG_SYS_DOS:
        case CFG_SYS_JS: return false;
        default: return true;
    }
}

Dtype symUdtCalcResultClass(Symbol* udt) {
    // Pointer to the record: the result travels through memory rather than registers.
    constexpr Dtype HIDDEN = DT_STRUCT + DT_PTR_STEP;
    // This holds for each back end: a type with a vtable, copy constructor or destructor is never
    // returned in registers.
    if (!symUdtIsPlain(udt)) return HIDDEN;
    int backend = int(cfgGetOption(CFG_OPT_BACKEND));
    if (backend == CFG_BACKEND_GCC) return DT_STRUCT;
    int64_t target = cfgGetOption(CFG_OPT_TARGET);
    if (cfgIs64Bit() && backend == CFG_BACKEND_GAS64 && (target == CFG_SYS_LINUX || target == CFG_SYS_FREEBSD)) {
        // A field off its natural alignment sends the record to memory, as C does.
        int classes[2];
        if (!symUdtSysvClassify(udt, classes)) return HIDDEN;
        // The sums are those of RegClass. One register becomes a plain scalar result; two
        // registers keep DT_STRUCT and record the combination in sysvPair.
        switch (symUdtClassifyRegs(udt)) {
            case 1: return DT_LONGINT;
            case 2: return DT_DOUBLE;
            case 5: udt->udt.sysvPair = 2; return DT_STRUCT;
            case 9: udt->udt.sysvPair = 3; return DT_STRUCT;
            case 6: udt->udt.sysvPair = 5; return DT_STRUCT;
            case 10: udt->udt.sysvPair = 6; return DT_STRUCT;
            default: udt->udt.sysvPair = 0; return DT_STRUCT;
        }
    }
    // The LLVM back end returns the record itself and gives the IR the C
    // convention's register form.
    if (backend == CFG_BACKEND_LLVM && symTargetIsSysv64()) {
        int classes[2];
        return symUdtSysvClassify(udt, classes) ? Dtype(DT_STRUCT) : HIDDEN;
    }
    // Windows x64: a record of 1, 2, 4 or 8 bytes comes back in rax, whatever
    // its fields.
    if (backend == CFG_BACKEND_LLVM && cfgGetCpuFamily() == CFG_FAMILY_X86_64) {
        int64_t len = udt->length;
        return len == 1 || len == 2 || len == 4 || len == 8 ? Dtype(DT_STRUCT) : HIDDEN;
    }
    // What remains depends on whether the target returns small records in registers at all.
    if (!(cfgEnv.targetFlags & CFG_TFLAG_UDTINREGS)) return HIDDEN;
    const Symbol* first = symUdtFirstField(udt);
    int64_t firstLen = first ? first->length : 0;
    switch (udt->udt.unpaddedSize) {
        case 1: return DT_BYTE;
        case 2: return DT_SHORT;
        // A SHORT and a BYTE padded to 4 bytes come back as a LONG. Packed to a length of 3 they
        // go through memory, since reading 4 bytes would run past the record.
        case 3: return firstLen == 2 && udt->length > 3 ? Dtype(DT_LONG) : HIDDEN;
        case 4: return loneFieldOf(udt, DT_SINGLE) ? Dtype(DT_SINGLE) : Dtype(DT_LONG);
        case 5:
        case 6:
        // A LONG and a BYTE have unpadded size 5 and length 8, so they fit a LONGINT; without
        // padding to 8 the record goes through memory.
        case 7: return firstLen <= 4 && udt->length > 7 ? Dtype(DT_LONGINT) : HIDDEN;
        case 8: return loneFieldOf(udt, DT_DOUBLE) ? Dtype(DT_DOUBLE) : Dtype(DT_LONGINT);
        default: return HIDDEN;
    }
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

// Counts the steps up the chain of baseField: 1 for the direct base, 2 for its base. The result 0
// covers an unrelated type, a null argument and udt itself.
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
// Ordinary constructors do not matter here; only a vtable, a copy constructor or a complete
// destructor makes a type non-plain.
int symUdtIsPlain(const Symbol* udt) {
    const UdtExtension* x = udt->udt.udtExt;
    if (udt->stats & SYM_STATS_HASVTABLE) return 0;
    if (x && (x->copyCtor || x->dtorComplete)) return 0;
    return -1;
}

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
    // The clone gets a generated name, while the alias, union flag, packing and attributes come
    // from the source type.
    std::string name = symNewLabelName();
    Symbol* t = symUdtBegin(nullptr, nullptr, nullptr, name, udt->alias, udt->udt.udtFlags & UDT_UNION,
                            udt->udt.packing, false, udt->attrib, SYM_NEW_KEEPCASE);
    if (!t) return nullptr;
    for (Symbol* f = symUdtFirstField(udt); f; f = symUdtNextField(f)) {
        std::string fname = f->name ? f->name : "";
        symUdtAddField(t, fname, 0, nullptr, f->dtype, f->subtype, 0, 0, 0);
    }
    symUdtEnd(t, false);
    return t;
}
