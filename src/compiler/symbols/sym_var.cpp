// Variables, arrays, array descriptors and temporaries. Every static array
// with known bounds and every dynamic array gets a descriptor variable whose
// type is a ZQARRAY record made once per dimension count and element type.
#include "symbols/sym.h"

#include <cstdlib>
#include <cstring>

#include "base/cfg.h"
#include "base/diag.h"
#include "base/util.h"

namespace {

// State of the current module. symArrayModuleInit fills it and must run before the first
// descriptor type is made, since symGetDescType takes the row type from here.
struct VarState {
    SymArrayLayout layout;  // descriptor offsets and the dimension-row type
};
VarState vs;

constexpr uint64_t PARAMVAR_MASK =
    SYM_ATTRIB_PARAMVAR_BYDESC | SYM_ATTRIB_PARAMVAR_BYVAL | SYM_ATTRIB_PARAMVAR_BYREF;

// Bounds are inclusive, so 1 to 10 gives 10 and 0 to -1 gives 0. A bound still to be filled in
// counts as one element until symSetArrayDimElements sets it.
int64_t dimCountOf(const ArrayDimension& d) {
    return d.ubound == SYM_ELLIPSIS_BOUND ? 1 : d.ubound - d.lbound + 1;
}

void initVarPart(Symbol* v) {
    std::memset(&v->var, 0, sizeof v->var);
    // A scalar counts as one element, so length times elements is right for scalars and arrays
    // alike.
    v->var.elements = 1;
    v->var.blockSerial = symCtx().blockSerial;
}

// Outside a procedure there is no local list, and the current list is used instead.
SymbolList* procLocalList() {
    Symbol* proc = symCtx().currentProc;
    return proc ? &proc->proc.localList : symCurrentList();
}

// Derives diff and elements from the bounds and the element length, so it has to run again
// whenever the bounds change.
void recompute(Symbol* var) {
    int64_t count = var->var.dimCount;
    const ArrayDimension* d = var->var.dims;
    // Without known bounds, as for a dynamic array, neutral values are stored.
    if (count <= 0 || !d) {
        var->var.diff = 0;
        var->var.elements = 1;
        return;
    }
    int64_t a = 0;
    // Folds the lower bounds in row-major order. diff is then the byte distance from the first
    // element to the one with all indexes zero. For (1 to 3, 1 to 4) with 4-byte elements a is 4
    // and diff is -(4 * (1 + 4)) = -20; element (1, 1) lies at 4 * (1 * 4 + 1) - 20 = 0.
    for (int64_t i = 0; i + 1 < count; i++) a = dimCountOf(d[i + 1]) * (d[i].lbound + a);
    var->var.diff = -(var->length * (d[count - 1].lbound + a));
    var->var.elements = symCalcArrayElements(var, 0);
}

}  // namespace

const SymArrayLayout& symArrayLayout() { return vs.layout; }

void symArrayModuleInit() {
    vs = VarState{};
    int64_t p = symPointerSize();
    SymArrayLayout& l = vs.layout;
    // These offsets must match the order in which symGetDescType adds its fields. With 8-byte
    // pointers the rows start at 48 and each takes 24 bytes, which holds only while DT_INTEGER is
    // as wide as a pointer.
    l.dataOffset = 0;
    l.ptrOffset = p;
    l.sizeOffset = 2 * p;
    l.elementLenOffset = 3 * p;
    l.dimensionsOffset = 4 * p;
    l.flagsOffset = 5 * p;
    l.dimTbOffset = 6 * p;
    l.rowElementsOffset = 0;
    l.rowLboundOffset = p;
    l.rowUboundOffset = 2 * p;
    l.rowSize = 3 * p;
    Symbol* g = symGlobalNamespace();
    Symbol* row = symUdtBegin(symGlobalList(), &g->ns.hashNode, nullptr, "__ZQ_ARRAYDIMTB$", nullptr, false, 0,
                              false, SYM_ATTRIB_SHARED, 0);
    if (row) {
        // The order of the names fixes the row layout and has to agree with rowElementsOffset,
        // rowLboundOffset and rowUboundOffset.
        for (const char* f : {"elements", "lbound", "ubound"})
            symUdtAddField(row, f, 0, nullptr, DT_INTEGER, nullptr, 0, 0, 0);
        symUdtEnd(row, false);
    }
    l.dimRowType = row;
}

// Only drops the pointer to the row type; the symbol itself was put in the global list.
void symArrayModuleEnd() { vs = VarState{}; }

// Creates the symbol, then its variable part, then its dimensions, which may in turn create a
// descriptor variable. Returns null when symNew yields no symbol.
Symbol* symAddVariable(std::string_view name, const char* alias, Dtype dtype, Symbol* subtype, int64_t length,
                       int64_t dimCount, const ArrayDimension* dims, uint64_t attrib, int options) {
    SymContext& c = symCtx();
    if (length <= 0) length = symCalcLen(dtype, subtype);
    // Remembered before the EXTERN rule below fills in alias, so that SYM_STATS_ALIASGIVEN marks
    // only an alias the caller passed.
    bool aliasGiven = alias != nullptr;
    std::string aliasText;
    if (!alias && c.externMode != 0 && !name.empty()) {
        aliasText = std::string(name);  // as written: EXTERN names link case-sensitively
        alias = aliasText.c_str();
    }
    SymbolList* list;
    ScopeHashNode* node;
    // Variables with one of these attributes belong to a namespace: the current one, or the global
    // one when SYM_VAR_GLOBALNS asks for it. All others are local to a scope.
    if (attrib & (SYM_ATTRIB_SHARED | SYM_ATTRIB_COMMON | SYM_ATTRIB_EXTERN | SYM_ATTRIB_PUBLIC)) {
        Symbol* ns = symCurrentNamespace();
        if (ns != symGlobalNamespace() && !(options & SYM_VAR_GLOBALNS)) {
            list = &ns->ns.memberList;
            node = &ns->ns.hashNode;
        } else {
            list = symGlobalList();
            node = &symGlobalNamespace()->ns.hashNode;
        }
    } else {
        // A procedure-level variable goes into the procedure's list, yet its name is still hashed
        // in the current scope.
        list = (options & SYM_VAR_PROCLEVEL) ? procLocalList() : symCurrentList();
        node = symCurrentHashNode();
        attrib |= SYM_ATTRIB_LOCAL;
    }
    int symOptions = (options & (SYM_VAR_KEEPCASE | SYM_VAR_PROCLEVEL | SYM_VAR_NOCHECK)) | SYM_NEW_HASHED;
    Symbol* v = symNew(symOptions, nullptr, list, node, SYM_VAR, name, alias, dtype, subtype, attrib, 0);
    if (!v) return nullptr;
    if (aliasGiven) v->stats |= SYM_STATS_ALIASGIVEN;
    // The length comes first because setting the dimensions multiplies by it, and initVarPart must
    // come before them because it would wipe them.
    v->length = length;
    v->offset = 0;
    initVarPart(v);
    symVarSetDims(v, dimCount, dims);
    if (options & SYM_VAR_PROCLEVEL) {
        const Symbol* proc = c.currentProc;
        // Replaces the serial of the current block with one derived from the procedure, matching
        // the list the variable was put in.
        v->var.blockSerial = (proc && proc->proc.procExt ? proc->proc.procExt->blockSerial : 0) + 1;
    } else if (options & SYM_VAR_GLOBALNS) {
        v->scope = 0;
    }
    if (subtype && symIsInsideUdt(dtype, subtype, nullptr)) subtype->udt.udtFlags |= UDT_BYVALUSE;
    return v;
}

void symVarSetDims(Symbol* var, int64_t count, const ArrayDimension* dims) {
    if (count == 0) return;
    // For these arrays the bounds are not known here, so only the number of dimensions is kept and
    // any dims passed are ignored.
    if (var->attrib & (SYM_ATTRIB_DYNAMIC | SYM_ATTRIB_PARAMVAR_BYDESC)) {
        var->var.dimCount = count;
    } else {
        symSetArrayDims(var, count, dims);
    }
    // A BYDESC parameter is handed its descriptor by the caller, and the descriptor of a dynamic
    // field is made by symUdtAddField.
    if (!(var->attrib & SYM_ATTRIB_PARAMVAR_BYDESC) && var->symClass != SYM_FIELD) symVarAddDescriptor(var);
}

// Stores its own copy of the bounds, so the caller keeps its array. The old bounds are freed
// first, so dims must not point at those of var itself.
void symSetArrayDims(Symbol* var, int64_t count, const ArrayDimension* dims) {
    std::free(var->var.dims);
    var->var.dims = nullptr;
    var->var.dimCount = count;
    if (count > 0 && dims) {
        var->var.dims = static_cast<ArrayDimension*>(utilCheckedAlloc(int32_t(count * sizeof(ArrayDimension))));
        std::memcpy(var->var.dims, dims, size_t(count) * sizeof(ArrayDimension));
    }
    recompute(var);
}

void symSetArrayDimElements(Symbol* var, int64_t index, int64_t elements) {
    if (!var->var.dims || index < 0 || index >= var->var.dimCount) return;
    ArrayDimension& d = var->var.dims[index];
    // With a lower bound of 1 and 5 elements the upper bound becomes 5. This does not create a
    // descriptor that was held back while a bound was unknown; symVarAddDescriptor has to be
    // called again for that.
    d.ubound = d.lbound + elements - 1;
    recompute(var);
}

void symCheckDimCount(Symbol* var, int64_t count) {
    // A count of -1 stands for any number of dimensions, on either side, and matches everything.
    if (count == -1 || var->var.dimCount == -1) return;
    if (count != var->var.dimCount) diagErrorEx(ERR_WRONG_DIMENSION_COUNT, var->name, 0, DIAG_COMMA, nullptr);
}

int symArrayHasUnknownBound(const Symbol* var) {
    // Such arrays have no bounds at compile time, so none of them can be waiting for one.
    if (var->attrib & (SYM_ATTRIB_DYNAMIC | SYM_ATTRIB_PARAMVAR_BYDESC)) return 0;
    for (int64_t i = 0; var->var.dims && i < var->var.dimCount; i++)
        if (var->var.dims[i].ubound == SYM_ELLIPSIS_BOUND) return -1;
    return 0;
}

void symVarAddDescriptor(Symbol* var) {
    // Can be called repeatedly: a second call finds descVar set and does nothing. While a bound is
    // unknown no descriptor is made, since its contents would depend on that bound.
    if (var->var.dimCount == 0 || symArrayHasUnknownBound(var) || var->var.descVar) return;
    Symbol* desc = symAddArrayDescVar(var);
    var->var.descVar = desc;
    var->var.descType = desc->subtype;
    // The initial value is built last, when desc already points back to var.
    if (symHooks.arrayDescTypeIni) desc->var.initTree = symHooks.arrayDescTypeIni(desc, var);
}

Symbol* symAddArrayDescVar(Symbol* var) {
    std::string name;
    std::string alias;
    bool hasAlias = false;
    uint64_t stats = 0;
    uint64_t attrib = 0;
    SymbolList* list;
    // A descriptor for a field is a local variable with a generated name, placed in the current
    // scope or, at scope level 0, in the procedure's list.
    if (var->symClass == SYM_FIELD) {
        name = symNewTempName(0);
        if (var->mangling != 0) alias = name, hasAlias = true;
        attrib = SYM_ATTRIB_LOCAL;
        stats = SYM_STATS_AUTOVAR;
        list = symCtx().scopeLevel != 0 ? symCurrentList() : procLocalList();
    } else {
        // A dynamic or COMMON array is reached through its descriptor, so the descriptor takes
        // over the array's name and alias. The descriptor of a fixed array gets a generated name
        // instead.
        if (var->attrib & (SYM_ATTRIB_DYNAMIC | SYM_ATTRIB_COMMON)) {
            name = var->name ? var->name : "";
            if (var->alias) alias = var->alias, hasAlias = true;
            stats = var->stats & SYM_STATS_ALIASGIVEN;
            if (var->attrib & SYM_ATTRIB_SUFFIXED) {
                // The type code is appended so that arrays that differ only in their type suffix
                // get different descriptor names.
                symMangleTypeInto(name, dtypeBase(var->dtype), nullptr, 0);
                if (cfgGetOption(CFG_OPT_BACKEND) == CFG_BACKEND_GCC) name += '$';
            }
        } else {
            name = symNewTempName(0);
            if (var->mangling != 0) alias = name, hasAlias = true;
            stats = SYM_STATS_AUTOVAR;
        }
        attrib = var->attrib & (SYM_ATTRIB_SHARED | SYM_ATTRIB_STATIC | SYM_ATTRIB_COMMON | SYM_ATTRIB_EXTERN |
                                SYM_ATTRIB_PUBLIC | SYM_ATTRIB_LOCAL);
        // The descriptor of a fixed array stays private to the module even when the array itself
        // is EXTERN or PUBLIC.
        if (!(var->attrib & SYM_ATTRIB_DYNAMIC)) attrib &= ~uint64_t(SYM_ATTRIB_EXTERN | SYM_ATTRIB_PUBLIC);
        list = var->list;
    }
    attrib |= SYM_ATTRIB_DESCRIPTOR;
    Symbol* type = symGetDescType(var->var.dimCount, var->dtype, var->subtype);
    // Without SYM_NEW_HASHED the descriptor cannot be found by name, so a lookup of a shared name
    // yields the array.
    Symbol* desc = symNew(SYM_NEW_KEEPCASE, nullptr, list, symCurrentHashNode(), SYM_VAR, name,
                          hasAlias ? alias.c_str() : nullptr, DT_STRUCT, type, attrib, 0);
    desc->length = type ? type->length : 0;
    desc->offset = 0;
    desc->stats = (var->stats & SYM_STATS_QUEUED) | stats;
    initVarPart(desc);
    desc->var.describes = var;
    return desc;
}

Symbol* symGetDescType(int64_t dimCount, Dtype dtype, Symbol* subtype) {
    // Done before the name is built, so fixed-length strings and ZSTRINGs share one descriptor
    // type.
    if (dtypeBasePtr(dtype) == DT_FIXSTR) dtype = (dtype & ~DT_BASEPTR_MASK) | DT_ZSTRING;
    std::string alias = "ZQARRAY";
    // Two dimensions give the alias ZQARRAY2. For an unknown count the alias has no number, which
    // is how symDescTypeGetDimCount recognises that case.
    if (dimCount != -1) alias += std::to_string(dimCount);
    std::string name = "$" + alias + "<";
    // Looked up by name: the name may not depend on what was mangled before.
    symMangleTypeIsolated(name, dtype, subtype);
    name += ">";

    const SymContext& c = symCtx();
    Symbol* ns = symGlobalNamespace();
    uint64_t attrib = SYM_ATTRIB_SHARED;
    // Inside a scope of another namespace the type is made local to that namespace, and the lookup
    // below searches the same place it would be added to.
    if (symCurrentNamespace() != ns && c.scopeLevel != 0) {
        ns = symCurrentNamespace();
        attrib = SYM_ATTRIB_LOCAL;
    }
    if (Symbol* t = symLookupByNameAndClass(ns, name, SYM_STRUCT, true, false)) return t;

    Symbol* t = symUdtBegin(&ns->ns.memberList, &ns->ns.hashNode, nullptr, name, alias.c_str(), false, 0, false,
                            attrib | SYM_ATTRIB_DESCRIPTOR, SYM_NEW_KEEPCASE);
    if (!t) return nullptr;
    Dtype elementPtr = dtypeAddrOf(dtype);
    // The data field must stay first: symDescTypeGetElement reads the element type from it.
    symUdtAddField(t, "data", 0, nullptr, elementPtr, subtype, 0, 0, 0);
    symUdtAddField(t, "ptr", 0, nullptr, elementPtr, subtype, 0, 0, 0);
    for (const char* f : {"size", "element_len", "dimensions", "flags"})
        symUdtAddField(t, f, 0, nullptr, DT_INTEGER, nullptr, 0, 0, 0);
    // An unknown dimension count reserves room for 8 rows. Bounds are inclusive, so 2 dimensions
    // give 0 to 1.
    ArrayDimension rows{0, (dimCount == -1 ? 8 : dimCount) - 1};
    symUdtAddField(t, "dimTB", 1, &rows, DT_STRUCT, vs.layout.dimRowType, 0, 0, 0);
    symUdtEnd(t, false);
    return t;
}

void symDescTypeGetElement(const Symbol* descType, Dtype* dtype, Symbol** subtype) {
    Symbol* first = symUdtFirstField(descType);
    *dtype = first ? dtypeDeref(first->dtype) : DT_NOTYPE;
    *subtype = first ? first->subtype : nullptr;
}

int64_t symDescTypeGetDimCount(const Symbol* descType) {
    if (descType->alias && std::strcmp(descType->alias, "ZQARRAY") == 0) return -1;
    int64_t p = symPointerSize();
    // Reverses the layout: with 8-byte pointers two dimensions give a length of 96, and (96 - 48)
    // / 24 is 2. An unknown count would come out as 8, which is why the alias is tested first.
    return (descType->length - 6 * p) / (3 * p);
}

// Multiplies the dimensions from fromDim onwards: for 3 by 4 elements, 0 gives 12 and 1 gives 4.
// An array without stored bounds gives 1.
int64_t symCalcArrayElements(const Symbol* var, int64_t fromDim) {
    int64_t n = 1;
    for (int64_t i = fromDim; var->var.dims && i < var->var.dimCount; i++) n *= dimCountOf(var->var.dims[i]);
    return n;
}

int symCheckArraySize(int64_t count, const ArrayDimension* dims, int64_t elementLength, bool warnOnStack) {
    uint64_t product = 1;
    for (int64_t i = 0; i < count; i++) {
        // An upper bound far enough below the lower one gives a negative count, which turns into a
        // huge unsigned number and is refused below. A count of 0 passes.
        uint64_t n = dims[i].ubound == SYM_ELLIPSIS_BOUND ? 1 : uint64_t(dims[i].ubound - dims[i].lbound + 1);
        if (n > 0x7FFFFFFF) return 0;
        product *= n;
        // Checking after each step keeps both factors below 2^31, so the 64-bit product cannot
        // wrap.
        if (product > 0x7FFFFFFF) return 0;
    }
    uint64_t bytes = uint64_t(elementLength) * product;
    if (bytes > 0x7FFFFFFF) return 0;
    // Only a warning: the array is still accepted.
    if (warnOnStack && int64_t(bytes) > cfgGetOption(CFG_OPT_STACKSIZE)) diagWarning(WARN_ARRAY_TOO_LARGE_FOR_STACK);
    return -1;
}

int64_t symGetVarTotalSize(const Symbol* var) {
    // A reference takes up a pointer, whatever the size of the type it refers to.
    int64_t length = (var->attrib & SYM_ATTRIB_REF) ? symPointerSize() : var->length;
    return length * var->var.elements;
}

void symParamGetRealType(Dtype dtype, Symbol* subtype, int mode, Symbol* descType, Dtype* outDtype,
                         Symbol** outSubtype) {
    switch (mode) {
        case PARAM_BYREF:
            *outDtype = dtypeAddrOf(dtype);
            *outSubtype = subtype;
            return;
        case PARAM_BYDESC:
            *outDtype = dtypeAddrOf(DT_STRUCT);
            *outSubtype = descType;
            return;
        case PARAM_BYVAL:
            // What is not plain data travels by reference even when BYVAL.
            *outDtype = symDtypeIsPlain(dtype, subtype) ? dtype : dtypeAddrOf(dtype);
            *outSubtype = subtype;
            return;
        default:
            *outDtype = dtype;
            *outSubtype = subtype;
    }
}

void symGetStorageType(const Symbol* var, Dtype* dtype, Symbol** subtype) {
    uint64_t a = var->attrib;
    // The passing mode alone decides the type of a parameter variable; IMPORT and REF matter only
    // for the others.
    if (a & PARAMVAR_MASK) {
        int mode = (a & SYM_ATTRIB_PARAMVAR_BYREF) ? PARAM_BYREF : (a & SYM_ATTRIB_PARAMVAR_BYDESC) ? PARAM_BYDESC
                                                                                                 : PARAM_BYVAL;
        symParamGetRealType(var->dtype, var->subtype, mode, var->var.descType, dtype, subtype);
        return;
    }
    *dtype = (a & (SYM_ATTRIB_IMPORT | SYM_ATTRIB_REF)) ? dtypeAddrOf(var->dtype) : var->dtype;
    *subtype = var->subtype;
}

namespace {
// Variables with one of these attributes are left alone by both symVarNeedsCleanup and
// symVarNeedsDtor.
bool skipsCleanup(const Symbol* var) {
    return var->attrib & (SYM_ATTRIB_SHARED | SYM_ATTRIB_STATIC | SYM_ATTRIB_COMMON | SYM_ATTRIB_TEMP | PARAMVAR_MASK |
                          SYM_ATTRIB_FUNCRESULT | SYM_ATTRIB_REF);
}
bool isDynWstr(const Symbol* var) {
    // Being a pointer to WSTRING is not enough: only a variable marked SYM_STATS_WSTRALLOC counts
    // as owning its buffer.
    return dtypeBasePtr(var->dtype) == DT_WSTRING + DT_PTR_STEP && (var->stats & SYM_STATS_WSTRALLOC);
}
}  // namespace

// Broader than symVarNeedsDtor: each array counts, and so does a type that merely has a
// constructor.
int symVarNeedsCleanup(const Symbol* var) {
    if (skipsCleanup(var)) return 0;
    if (dtypeBasePtr(var->dtype) == DT_STRING || isDynWstr(var) || var->var.dimCount != 0) return -1;
    return symHasCtor(var);
}

int symVarNeedsDtor(const Symbol* var) {
    if (skipsCleanup(var)) return 0;
    if (dtypeBasePtr(var->dtype) == DT_STRING || isDynWstr(var)) return -1;
    // A fixed array of objects still destroys each element.
    if (var->var.dimCount != 0) return (var->attrib & SYM_ATTRIB_DYNAMIC) ? -1 : symHasDtor(var);
    return symHasDtor(var);
}

int symIsArray(const Symbol* sym) {
    return (sym->symClass == SYM_VAR || sym->symClass == SYM_FIELD) && sym->var.dimCount != 0 ? -1 : 0;
}
int symHasCtor(const Symbol* sym) { return symDtypeHasCtor(sym->dtype, sym->subtype); }
int symHasDefaultCtor(const Symbol* sym) { return symDtypeHasDefaultCtor(sym->dtype, sym->subtype); }
int symHasDtor(const Symbol* sym) { return symDtypeHasDtor(sym->dtype, sym->subtype); }
int symIsDataDescType(const Symbol* sym) {
    const Symbol* d = symCtx().dataDescType;
    return d && sym->dtype == DT_STRUCT && sym->subtype == d ? -1 : 0;
}

void symDelVar(Symbol* var, bool keepDescriptor) {
    std::free(var->var.dims);
    var->var.dims = nullptr;
    if (!keepDescriptor && var->var.descVar) {
        Symbol* desc = var->var.descVar;
        // The link is cleared before the descriptor is deleted, so var holds no pointer to a
        // symbol that is gone.
        var->var.descVar = nullptr;
        symDelete(desc, false);
    }
    // Literal text belongs to the variable and is freed with it; without this attribute litText is
    // left untouched.
    if (var->attrib & SYM_ATTRIB_LITERAL) {
        std::free(const_cast<void*>(var->var.litText));
        var->var.litText = nullptr;
    }
    symFree(var);
}

Symbol* symCloneVar(Symbol* var) {
    // A descriptor is not copied field by field; a new one is made for the same array.
    if ((var->attrib & SYM_ATTRIB_DESCRIPTOR) && var->var.describes) return symAddArrayDescVar(var->var.describes);
    if (var->attrib & SYM_ATTRIB_TEMP) return symAddTempVar(dtypeBasePtr(var->dtype), var->subtype);
    // A dynamic array has only its dimension count to pass on, so no bounds are given.
    const ArrayDimension* dims = (var->attrib & SYM_ATTRIB_DYNAMIC) ? nullptr : var->var.dims;
    std::string name = var->name ? var->name : "";
    return symAddVariable(name, nullptr, dtypeBasePtr(var->dtype), var->subtype, 0, var->var.dimCount, dims,
                          var->attrib, 0);
}

Symbol* symAddTempVar(Dtype dtype, Symbol* subtype) {
    // In dialects without block scopes a temporary lives at procedure level instead of in the
    // current block.
    int options = cfgDialectHas(DIALECT_BLOCK_SCOPES) ? 0 : SYM_VAR_PROCLEVEL;
    std::string name = symNewTempName(0);
    Symbol* v = symAddVariable(name, nullptr, dtype, subtype, 0, 0, nullptr, SYM_ATTRIB_TEMP, options);
    if (v) v->stats |= SYM_STATS_AUTOVAR;
    return v;
}

// Unlike symAddTempVar this sets no SYM_ATTRIB_TEMP, so the variable is not exempt from the
// cleanup tests, and the caller chooses the level through options.
Symbol* symAddAutoVar(Dtype dtype, Symbol* subtype, int options) {
    std::string name = symNewTempName(0);
    Symbol* v = symAddVariable(name, nullptr, dtype, subtype, 0, 0, nullptr, 0, options);
    if (v) v->stats |= SYM_STATS_AUTOVAR;
    return v;
}

Symbol* symAddProcTempVar(Dtype dtype) {
    Symbol* v = symAddTempVar(dtype, nullptr);
    // The hook gives the procedure its chance to allocate the new local; without a hook the
    // variable is returned as it is.
    if (v && symHooks.procAllocLocal) symHooks.procAllocLocal(symCtx().currentProc, v);
    return v;
}
