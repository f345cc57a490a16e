// Data types: the table of the 26 base types, its per-target completion and
// the type arithmetic (result types, signed twins, sizes, texts, const checks
// and overload match scores). Everything here is pure apart from the table
// and the cost matrix, which symInitDataTypes rewrites at each module start.
#include "symbols/sym.h"

#include "base/cfg.h"
#include "base/diag.h"

// Describes the base types by table rows and computes with packed Dtype values, which combine a
// base type, a pointer depth, const bits and a remap mark. Rows are reached by DataType value, so
// their order is tied to the enum, and the sizes written here suit a 64-bit target until
// symInitDataTypesFor adjusts them. That function has to run before costs or match scores are
// asked for, since it also ranks the types with symTypeCloser into the cost matrix. Overload
// scoring then turns pointer depth, constness and that matrix into one number.
std::array<DataTypeInfo, DT_COUNT> symDataTypeTable = {{
    {5, 0, 0, 0, DT_ANY, -1, "any"},
    {0, 1, -1, 1, DT_BOOLEAN, 0, "boolean"},
    {0, 1, -1, 10, DT_BYTE, 1, "byte"},
    {0, 1, 0, 15, DT_UBYTE, 2, "ubyte"},
    {0, 1, 0, 0, DT_UBYTE, 2, "zstring"},
    {0, 2, -1, 20, DT_SHORT, 3, "short"},
    {0, 2, 0, 25, DT_USHORT, 4, "ushort"},
    {0, 4, 0, 0, DT_ULONG, -1, "wstring"},
    {0, 8, -1, 81, DT_INTEGER, 7, "integer"},
    {0, 8, 0, 86, DT_UINTEGER, 8, "uinteger"},
    {0, 8, -1, 0, DT_INTEGER, 7, "enum"},
    {0, 4, -1, 40, DT_LONG, 5, "long"},
    {0, 4, 0, 45, DT_ULONG, 6, "ulong"},
    {0, 8, -1, 80, DT_LONGINT, 7, "longint"},
    {0, 8, 0, 85, DT_ULONGINT, 8, "ulongint"},
    {1, 4, -1, 0, DT_SINGLE, 9, "single"},
    {1, 8, -1, 0, DT_DOUBLE, 10, "double"},
    {2, 24, 0, 0, DT_STRING, -1, "string"},
    {2, 1, 0, 0, DT_FIXSTR, -1, "string"},
    {5, -1, 0, 0, DT_VALIST, -1, "va_list"},
    {3, 0, 0, 0, DT_STRUCT, -1, "type"},
    {3, 0, 0, 0, DT_NAMESPACE, -1, "namepace"},
    {4, 0, 0, 0, DT_UINTEGER, -1, "function"},
    {5, 0, 0, 0, DT_ANY, -1, "fwdref"},
    {0, 8, 0, 0, DT_UINTEGER, 8, "pointer"},
    {0, 16, 0, 0, DT_XMMWORD, -1, "xmmword"},
}};

namespace {

struct TypeState {
    int64_t pointerSize = 8;                 // 8 or 4
    bool is64Bit = true;
    Dtype wcharType = DT_ULONG;              // target's wide character
    // Sized 17 so that the type values 1 to 16 index it directly; row and column 0 stay zero.
    int32_t cost[17][17] = {};               // TypeCostMatrix over 1..16
};
TypeState ts;

bool sameClassInt(DataType t) { return symDataTypeTable[t].dclass == DATACLASS_INTEGER; }

// Rules 1-3 of the closeness order: a type that is avoided loses to one that
// is not.
int avoid(bool avoidT, bool avoidK) {
    if (avoidK && !avoidT) return 1;  // T wins
    if (avoidT && !avoidK) return 2;  // K wins
    return 0;
}

}  // namespace

int64_t symPointerSize() { return ts.pointerSize; }
Dtype symWcharType() { return ts.wcharType; }
int64_t symWcharSize() { return symDataTypeTable[DT_WSTRING].size; }

// Tells which of t and k is closer to a. The rules run from strongest to weakest and a later one
// is asked just when the earlier ones left a tie; a complete tie goes to t.
DataType symTypeCloser(DataType a, DataType t, DataType k) {
    const auto& tab = symDataTypeTable;
    int r = avoid(t == DT_ENUM, k == DT_ENUM);
    if (!r) r = avoid(t == DT_ZSTRING, k == DT_ZSTRING);
    if (!r) r = avoid(t == DT_WSTRING, k == DT_WSTRING);
    if (!r && a != DT_BOOLEAN) r = avoid(t == DT_BOOLEAN, k == DT_BOOLEAN);
    if (r) return r == 1 ? t : k;

    auto pick = [&](bool forT, bool forK) -> int {
        if (forT && !forK) return 1;
        if (forK && !forT) return 2;
        return 0;
    };
    r = pick(tab[t].dclass == tab[a].dclass, tab[k].dclass == tab[a].dclass);
    // Widening beats narrowing: for LONG (4 bytes), LONGINT (8) wins over SHORT (2), although
    // SHORT is nearer in size. The distance counts when both candidates pass or both fail.
    if (!r) r = pick(tab[t].size >= tab[a].size, tab[k].size >= tab[a].size);
    if (!r) {
        int64_t dt = tab[t].size - tab[a].size, dk = tab[k].size - tab[a].size;
        if (dt < 0) dt = -dt;
        if (dk < 0) dk = -dk;
        if (dt != dk) r = dt < dk ? 1 : 2;
    }
    if (!r) r = pick(tab[t].isSigned == tab[a].isSigned, tab[k].isSigned == tab[a].isSigned);
    // Separates types of equal size and sign by their signed twin: for ULONGINT on a 64-bit
    // target, LONGINT wins over INTEGER.
    if (!r) {
        Dtype sa = symToSigned(a);
        r = pick(symToSigned(t) == sa, symToSigned(k) == sa);
    }
    if (!r) r = pick(symToSigned(t) == DT_INTEGER, symToSigned(k) == DT_INTEGER);
    return r == 2 ? k : t;
}

void symInitDataTypesFor(const SymTargetTypes& target) {
    auto& tab = symDataTypeTable;
    ts.is64Bit = target.is64Bit;
    ts.pointerSize = target.is64Bit ? 8 : 4;
    ts.wcharType = target.wcharType;
    const int64_t p = ts.pointerSize;
    tab[DT_INTEGER].size = tab[DT_UINTEGER].size = tab[DT_ENUM].size = tab[DT_POINTER].size = p;
    tab[DT_STRING].size = 3 * p;
    // The ranks place INTEGER just above the fixed type of its size and below that type's unsigned
    // twin: 81 lies between LONGINT (80) and ULONGINT (85), 41 between LONG (40) and ULONG (45).
    tab[DT_INTEGER].rank = target.is64Bit ? 81 : 41;
    tab[DT_UINTEGER].rank = target.is64Bit ? 86 : 46;
    tab[DT_INTEGER].valueKind = tab[DT_ENUM].valueKind = target.is64Bit ? VK_S64 : VK_S32;
    tab[DT_UINTEGER].valueKind = tab[DT_POINTER].valueKind = target.is64Bit ? VK_U64 : VK_U32;

    // WSTRING takes on the traits of the target's wide character. This and the sizes above must be
    // set before the cost loop, because symTypeCloser reads class, size and sign from the table.
    const DataTypeInfo& w = tab[dtypeBase(target.wcharType)];
    tab[DT_WSTRING].dclass = w.dclass;
    tab[DT_WSTRING].size = w.size;
    tab[DT_WSTRING].isSigned = w.isSigned;
    tab[DT_WSTRING].remap = w.remap;

    for (int t = 1; t <= 16; t++) {
        DataType order[16];
        for (int i = 0; i < 16; i++) order[i] = DataType(i + 1);
        for (int s = 0; s < 15; s++)
            for (int q = s + 1; q < 16; q++)
                if (symTypeCloser(DataType(t), order[s], order[q]) == order[q] && order[s] != order[q]) {
                    DataType tmp = order[s];
                    order[s] = order[q];
                    order[q] = tmp;
                }
        // After the exchange sort the closest type stands first, so costs run from 0 to 150. For
        // INTEGER on a 64-bit target, INTEGER costs 0, LONGINT 10 and UINTEGER 20.
        for (int s = 0; s < 16; s++) ts.cost[t][order[s]] = 10 * s;
    }
}

void symInitDataTypes() {
    symInitDataTypesFor({cfgIs64Bit() != 0, cfgEnv.wcharType});
    cfgEnv.pointerSize = int32_t(ts.pointerSize);
}

int symTypeCost(DataType t, DataType u) {
    // The 0 for a type outside the matrix equals the cost of the closest type, so callers have to
    // check the range themselves if it matters.
    if (t < 1 || t > 16 || u < 1 || u > 16) return 0;
    return ts.cost[t][u];
}

void symMaxType(Dtype d1, Symbol* s1, Dtype d2, Symbol* s2, Dtype* outDtype, Symbol** outSubtype) {
    if (s1 == s2 && dtypeBasePtr(d1) == dtypeBasePtr(d2)) {
        *outDtype = d1;
        *outSubtype = s1;
        return;
    }
    // Remapping lets ENUM compete as INTEGER and a pointer as UINTEGER. Two different pointer
    // types therefore meet as equal and give a plain UINTEGER without subtype.
    DataType r1 = symDataTypeTable[dtypeRowType(d1)].remap;
    DataType r2 = symDataTypeTable[dtypeRowType(d2)].remap;
    if (r1 == r2) {
        *outDtype = r1;
        *outSubtype = nullptr;
        return;
    }
    bool first;
    // With a non-integer involved the higher type value wins, so INTEGER and DOUBLE give DOUBLE.
    // Two integers go by rank, so LONG and UINTEGER give UINTEGER.
    if (!sameClassInt(r1) || !sameClassInt(r2))
        first = !(r2 >= r1);
    else
        first = symDataTypeTable[r1].rank > symDataTypeTable[r2].rank;
    *outDtype = first ? d1 : d2;
    *outSubtype = first ? s1 : s2;
}

Dtype symToSigned(Dtype d) {
    DataType row = dtypeRowType(d);
    if (symDataTypeTable[row].dclass != DATACLASS_INTEGER) return d;
    DataType to;
    switch (row) {
        case DT_UBYTE:
        case DT_ZSTRING: to = DT_BYTE; break;
        case DT_USHORT: to = DT_SHORT; break;
        case DT_UINTEGER: to = DT_INTEGER; break;
        case DT_ULONG: to = DT_LONG; break;
        case DT_ULONGINT: to = DT_LONGINT; break;
        case DT_POINTER: to = ts.is64Bit ? DT_LONGINT : DT_LONG; break;
        // The answer is built from the target's wide type, so const bits of d are not carried over
        // as they are for the other types.
        case DT_WSTRING: return symToSigned(ts.wcharType);
        default: return d;
    }
    return (d & ~DT_BASEPTR_MASK) | to;
}

Dtype symToUnsigned(Dtype d) {
    DataType row = dtypeRowType(d);
    if (symDataTypeTable[row].dclass != DATACLASS_INTEGER) return d;
    DataType to;
    switch (row) {
        case DT_BYTE: to = DT_UBYTE; break;
        case DT_SHORT: to = DT_USHORT; break;
        case DT_INTEGER:
        // This is one way: symToSigned turns the UINTEGER into INTEGER, not back into ENUM.
        case DT_ENUM: to = DT_UINTEGER; break;
        case DT_LONG: to = DT_ULONG; break;
        case DT_LONGINT: to = DT_ULONGINT; break;
        case DT_POINTER: to = ts.is64Bit ? DT_ULONGINT : DT_ULONG; break;
        default: return d;
    }
    return (d & ~DT_BASEPTR_MASK) | to;
}

int64_t symCalcLen(Dtype d, const Symbol* subtype) {
    switch (dtypeRowType(d)) {
        case DT_FIXSTR: return 0;
        case DT_STRUCT: return subtype ? subtype->length : 0;
        default: return symDataTypeTable[dtypeRowType(d)].size;
    }
}

int64_t symCalcDerefLen(Dtype d, const Symbol* subtype) {
    // ANY has size 0 in the table, and a step of that size would not move the pointer.
    if (d == DT_PTR_STEP) return 1;  // any ptr
    return symCalcLen(dtypeDeref(d), subtype);
}

Dtype symAddPtrLevels(Dtype outer, Dtype inner) {
    int n = dtypePtrDepth(outer), m = dtypePtrDepth(inner);
    if (n + m > DT_MAX_PTR_DEPTH) {
        diagError(ERR_TOO_MANY_PTR_LEVELS);
        // After the error the work goes on with as many outer levels as still fit, so the depth
        // field cannot overflow.
        n = DT_MAX_PTR_DEPTH - m;
    }
    // The inner levels now lie n deeper, so their const bits move up by n: const INTEGER with one
    // pointer added has its bit at level 1 instead of 0.
    Dtype consts = ((inner & DT_CONST_MASK) << n) & DT_CONST_MASK;
    return (inner & DT_BASE_MASK) | (Dtype(m + n) << 5) | consts | (inner & DT_REMAP_MASK) | (outer & DT_CONST_MASK);
}

int symIsStrType(Dtype d) {
    return (d == DT_ZSTRING || d == DT_WSTRING || d == DT_STRING || d == DT_FIXSTR) ? -1 : 0;
}

int symGetVaListKind(Dtype d, const Symbol* subtype) {
    if (dtypeRemappedFrom(d) != DT_VALIST) return VALIST_NONE;
    DataType base = dtypeBase(d);
    if (base == DT_ANY && dtypeIsPtr(d)) return VALIST_ANY_PTR;
    if (base == DT_STRUCT) return subtype ? int((subtype->udt.udtFlags & UDT_VALIST_MASK) >> 20) : 0;
    if (symDataTypeTable[base].dclass == DATACLASS_INTEGER && dtypeIsPtr(d)) return VALIST_TYPED_PTR;
    return VALIST_NONE;
}

int symDtypeHasCtor(Dtype d, const Symbol* subtype) {
    return dtypeBasePtr(d) == DT_STRUCT && subtype ? symUdtHasCtor(subtype) : 0;
}
int symDtypeHasDefaultCtor(Dtype d, const Symbol* subtype) {
    return dtypeBasePtr(d) == DT_STRUCT && subtype ? symUdtHasDefaultCtor(subtype) : 0;
}
int symDtypeHasDtor(Dtype d, const Symbol* subtype) {
    return dtypeBasePtr(d) == DT_STRUCT && subtype ? symUdtHasDtor(subtype) : 0;
}
int symDtypeNeedsDtor(Dtype d, const Symbol* subtype) {
    if (d == DT_STRING) return -1;
    return symDtypeHasDtor(d, subtype);
}
// Pointers count as plain whatever they point at, since dtypeBasePtr keeps the pointer levels. A
// struct without a subtype counts as plain too.
int symDtypeIsPlain(Dtype d, const Symbol* subtype) {
    if (dtypeBasePtr(d) == DT_STRING) return 0;
    if (dtypeBasePtr(d) == DT_STRUCT) return subtype ? symUdtIsPlain(subtype) : -1;
    return -1;
}
int symDtypeUsesFwdRef(Dtype d, const Symbol* subtype) {
    if (dtypeBase(d) == DT_FWDREF) return -1;
    if (dtypeBase(d) == DT_FUNCTION) return subtype ? symProcUsesFwdRef(subtype) : 0;
    return 0;
}

std::string symTypeToStr(Dtype d, const Symbol* subtype, int64_t length, bool showLength) {
    if (d == DT_NOTYPE) return "";
    if (length < 1) length = symCalcLen(d, subtype);
    int depth = dtypePtrDepth(d);
    DataType base = dtypeBase(d);
    std::string text;
    if (dtypeIsConstAt(d, depth)) text = "const ";
    switch (base) {
        case DT_ENUM:
        case DT_STRUCT:
        case DT_FWDREF:
            if (subtype) {
                text += symGetNamespacePrefix(subtype);
                if (subtype->name) text += subtype->name;
            }
            break;
        case DT_ZSTRING:
        case DT_WSTRING:
        case DT_FIXSTR: {
            const DataTypeInfo& row = symDataTypeTable[base];
            text += row.name;
            // A pointer's own length says nothing of the string it points at.
            if (depth == 0 && (length != row.size || showLength)) {
                // Lengths are in bytes and the text shows characters: a FIXSTR of 11 gives 10, as
                // one is taken off, and a WSTRING of 40 with 4-byte characters also gives 10.
                int64_t count = length;
                if (base == DT_FIXSTR)
                    count = length - 1;
                else if (base == DT_WSTRING && row.size > 0)
                    count = length / row.size;
                text += " * " + std::to_string(count);
            }
            break;
        }
        case DT_FUNCTION:
            // The signature text already stands for one pointer level: depth 1 prints the bare
            // signature, depth 2 prints typeof(...) ptr.
            depth--;
            if (depth >= 1)
                text += "typeof(" + symProcSignatureText(subtype) + ")";
            else
                text += symProcSignatureText(subtype);
            break;
        default: text += symDataTypeTable[base].name; break;
    }
    for (int i = depth - 1; i >= 0; i--) {
        if (dtypeIsConstAt(d, i)) text += " const";
        text += " ptr";
    }
    return text;
}

int symCheckConstCompat(Dtype a, Dtype b, const Symbol*, const Symbol*, int mode, int* outLevel) {
    int level = 0;
    if (outLevel) *outLevel = 0;
    if (((a | b) & DT_CONST_MASK) == 0 || mode == PARAM_VARARG) return -1;
    int count = dtypePtrDepth(b);
    int j, i;
    // The value itself is copied, so its constness cannot make a BYVAL argument fail and the loop
    // starts at level 1. It still shows in the level: INTEGER given to const INTEGER gets 2.
    if (mode == PARAM_BYVAL) {
        level = dtypeIsConstAt(a, 0) ? count + 2 : count + 1;
        j = count;
        i = 1;
    } else {
        j = count + (mode != 0 ? 1 : 0);
        i = mode == 0 ? 1 : 0;
    }
    int depthA = dtypePtrDepth(a);
    for (; i <= depthA && i <= count; i++) {
        // Since j falls with every step, the outermost level on which both sides agree counts
        // most.
        if (dtypeIsConstAt(a, i) == dtypeIsConstAt(b, i) && level < j) level = j;
        j--;
        if (dtypeIsConstAt(b, i) && !dtypeIsConstAt(a, i)) {
            if (outLevel) *outLevel = level;
            return 0;
        }
    }
    if (outLevel) *outLevel = level;
    return -1;
}

int symCheckConstCompatDeep(Dtype a, Dtype b, const Symbol* as, const Symbol* bs, int mode, int* outLevel,
                            int* outWarning) {
    if (outWarning) *outWarning = 0;
    if (!symCheckConstCompat(a, b, as, bs, mode, outLevel)) return 0;
    if (dtypeBase(a) != DT_FUNCTION || dtypeBase(b) != DT_FUNCTION || !as || !bs) return -1;
    auto fail = [&](int warning) {
        if (outWarning) *outWarning = warning;
        return 0;
    };
    if (!symTypeMatchScore(as->dtype, as->subtype, 0, bs->dtype, bs->subtype)) return fail(WARN_RESULT_TYPE_MISMATCH);
    if ((as->pattrib & SYM_PATTRIB_RETURNS_BYREF) != (bs->pattrib & SYM_PATTRIB_RETURNS_BYREF))
        return fail(WARN_RETURN_METHOD_MISMATCH);
    int ca = as->proc.callConv, cb = bs->proc.callConv;
    bool stdA = ca == CALLCONV_STDCALL || ca == CALLCONV_STDCALL_MS;
    bool stdB = cb == CALLCONV_STDCALL || cb == CALLCONV_STDCALL_MS;
    if (ca != cb && !(stdA && stdB)) return fail(WARN_CONV_MISMATCH);
    if (as->proc.paramCount != bs->proc.paramCount) return fail(WARN_ARG_COUNT_MISMATCH);
    const Symbol* pa = as->proc.paramList.head;
    const Symbol* pb = bs->proc.paramList.head;
    for (; pa && pb; pa = pa->next, pb = pb->next) {
        int level = 0, warning = 0;
        // The sides are swapped for parameters, because a caller using signature a passes a's
        // arguments into b's parameters. A nested failure hands its warning up, which is 0 if
        // constness was the cause.
        if (!symCheckConstCompatDeep(pb->dtype, pa->dtype, pb->subtype, pa->subtype, pb->param.paramMode, &level,
                                     &warning))
            return fail(warning);
    }
    return -1;
}

// Rates an argument type against a parameter type: 1300 for identical, from 1040 for a difference
// in constness, at most 780 for related structs and integers, 0 for no match. Procedure types take
// their score from symCompareOverride.
int symTypeMatchScore(Dtype pd, const Symbol* ps, int mode, Dtype ad, const Symbol* as) {
    if (ps == as && pd == ad) return 1300;
    int level = 0;
    if (dtypePtrDepth(pd) != dtypePtrDepth(ad) || !symCheckConstCompat(pd, ad, ps, as, mode, &level)) return 0;
    // A BYVAL const INTEGER parameter given a plain INTEGER has level 2 and scores 1060.
    if (ps == as && dtypeBasePtr(pd) == dtypeBasePtr(ad)) return 1040 + 10 * level;
    DataType pb = dtypeBase(pd), ab = dtypeBase(ad);
    if (pb == ab) {
        if (pb == DT_STRUCT)
            return (dtypeIsPtr(pd) || mode == PARAM_BYREF) && symUdtBaseDistance(as, ps) > 0 ? 780 : 0;
        if (pb == DT_FUNCTION) return symCompareOverride(ps, as);
        return 0;
    }
    // Pointers (of equal depth here) relate through what they point at: an
    // INTEGER PTR is no DOUBLE PTR although both rows are pointer-sized.
    const DataTypeInfo& pr = symTypeInfo(dtypeIsPtr(pd) ? Dtype(pb) : pd);
    const DataTypeInfo& ar = symTypeInfo(dtypeIsPtr(ad) ? Dtype(ab) : ad);
    // Integers match just at equal size, so LONG against LONGINT gives 0. An INTEGER parameter
    // with a LONGINT argument on a 64-bit target scores 780 - 10 = 770.
    if (pr.dclass == DATACLASS_INTEGER && ar.dclass == DATACLASS_INTEGER && pr.size == ar.size) {
        if (pb < 1 || pb > 16 || ab < 1 || ab > 16) return 0;
        return 780 - ts.cost[pb][ab];
    }
    return 0;
}
