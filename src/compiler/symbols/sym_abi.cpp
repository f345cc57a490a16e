// What the back ends and the tree layer derive from a declaration: stack
// lengths, callee-popped bytes, the real result type, register parameters;
// the "{zqfp}" procedure-pointer prototypes; and the texts that name a
// procedure in messages. Prototypes of equal signatures are shared.
#include "symbols/sym.h"

#include <cstdio>

#include "ast/ast.h"
#include "base/cfg.h"
#include "base/hash.h"

namespace {

// Gives false for a null list head too, so callers can pass the first parameter of a procedure
// that has none.
bool isThis(const Symbol* p) { return p && (p->attrib & SYM_ATTRIB_INSTANCEPARAM); }

// Walks both parameter lists in step. The final test needs both to end together, so lists of
// different lengths are never equal, even when the shared part matches.
bool sameDefaults(const Symbol* a, const Symbol* b) {
    const Symbol* pa = a->proc.paramList.head;
    const Symbol* pb = b->proc.paramList.head;
    for (; pa && pb; pa = pa->next, pb = pb->next) {
        if (!astIsTreeEqual(pa->param.defaultExpr, pb->param.defaultExpr)) return false;
    }
    return !pa && !pb;
}

// Names the convention only where it differs from what a reader would assume. For ordinary
// procedures that is cfgEnv.defaultCallConv; constructors and destructors are treated as CDECL by
// default, so they spell out STDCALL and PASCAL and leave CDECL unsaid whatever the default is.
const char* callConvText(const Symbol* proc) {
    int cc = proc->proc.callConv;
    int def = cfgEnv.defaultCallConv;
    bool special = proc->pattrib & (SYM_PATTRIB_CONSTRUCTOR | SYM_PATTRIB_DESTRUCTOR | SYM_PATTRIB_DESTRUCTOR0);
    switch (cc) {
        case CALLCONV_STDCALL:
        case CALLCONV_STDCALL_MS:
            return special || (def != CALLCONV_STDCALL && def != CALLCONV_STDCALL_MS) ? " stdcall" : "";
        case CALLCONV_CDECL: return !special && def != CALLCONV_CDECL ? " cdecl" : "";
        case CALLCONV_PASCAL: return special || def != CALLCONV_PASCAL ? " pascal" : "";
        case CALLCONV_THISCALL: return " thiscall";
        case CALLCONV_FASTCALL: return " fastcall";
        default: return "";
    }
}

std::string paramsAndResult(const Symbol* proc) {
    std::string text = "(";
    const Symbol* p = proc->proc.paramList.head;
    // The instance parameter is left out only for methods; on a procedure without the METHOD bit
    // it is printed like the others.
    if ((proc->pattrib & SYM_PATTRIB_METHOD) && isThis(p)) p = p->next;
    bool showMode = cfgGetOption(CFG_OPT_LANG) == CFG_LANG_ZQ;
    // Both p and first advance in the loop header, so the continue after "..." still moves on and
    // keeps the commas right.
    for (bool first = true; p; p = p->next, first = false) {
        if (!first) text += ", ";
        int mode = p->param.paramMode;
        if (mode == PARAM_VARARG) {
            text += "...";
            continue;
        }
        if (mode == PARAM_BYDESC) {
            text += "(";
            // Two dimensions give "(any, any) "; a count of zero or less gives "() ".
            for (int64_t i = 0; i < p->param.descDims; i++) text += i ? ", any" : "any";
            text += ") ";
        } else if (showMode && mode != symDefaultParamMode(p->dtype)) {
            text += mode == PARAM_BYVAL ? "byval " : "byref ";
        }
        text += "as " + symTypeToStr(p->dtype, p->subtype, 0, false);
    }
    text += ")";
    if ((proc->dtype & DT_BASEPTR_MASK) != 0 && proc->dtype != DT_NOTYPE) {
        if (proc->pattrib & SYM_PATTRIB_RETURNS_BYREF) text += " byref";
        text += " as " + symTypeToStr(proc->dtype, proc->subtype, 0, false);
    }
    return text;
}

// 32-bit x86 Linux: FASTCALL and THISCALL are the conventions gcc gives
// its fastcall and thiscall attributes, so that they meet C code.
bool gccRegisterCalls() {
    return cfgGetCpuFamily() == CFG_FAMILY_X86 && cfgGetOption(CFG_OPT_TARGET) == CFG_SYS_LINUX;
}

bool isFunction(const Symbol* proc) { return (proc->dtype & DT_BASEPTR_MASK) != 0 && proc->dtype != DT_NOTYPE; }

}  // namespace

// Stack bytes one argument takes. References, descriptors and by-value arguments of non-plain
// types cost one pointer, and a type without a positive length still takes one slot.
int64_t symCalcParamLen(Dtype dtype, const Symbol* subtype, int mode) {
    int64_t p = symPointerSize();
    if (mode == PARAM_VARARG) return 0;
    if (mode == PARAM_BYREF || mode == PARAM_BYDESC || !symDtypeIsPlain(dtype, subtype)) return p;
    int64_t len = symCalcLen(dtype, subtype);
    if (len <= 0) return p;
    // Rounds up to whole slots: with 8-byte pointers, 12 bytes become (12 + 7) / 8 * 8 = 16; with
    // 4-byte pointers they stay 12.
    return (len + p - 1) / p * p;
}

// Differs from adding up symCalcParamLen: a non-plain by-value argument counts with the full,
// unrounded size of its type instead of the size of a pointer. Other parameters use their stored
// length.
int64_t symCalcProcParamsLen(const Symbol* proc) {
    int64_t total = 0;
    for (const Symbol* p = proc->proc.paramList.head; p; p = p->next) {
        if (p->param.paramMode == PARAM_BYVAL && !symDtypeIsPlain(p->dtype, p->subtype))
            total += symCalcLen(p->dtype, p->subtype);
        else
            total += p->length;
    }
    return total;
}

// THISCALL and FASTCALL depend on the target: the callee pops on 32-bit Win32 and on 32-bit x86
// Linux, and nowhere else. The remaining conventions are decided without looking at the target.
bool symCalleePopsArgs(int callConv) {
    if (callConv == CALLCONV_THISCALL || callConv == CALLCONV_FASTCALL)
        return !cfgIs64Bit() && (cfgGetOption(CFG_OPT_TARGET) == CFG_SYS_WIN32 || gccRegisterCalls());
    return callConv != CALLCONV_CDECL;
}

// Parameters with a register number are not on the stack and are skipped, so symAssignRegParams
// must have run first. The hidden result pointer is counted separately, as a target flag can make
// even a CDECL callee pop it. With 4-byte pointers, STDCALL with two 4-byte stack arguments and a
// hidden pointer gives 8 + 4 = 12; CDECL with that flag gives 4.
int64_t symCalcProcCalleePopLen(const Symbol* proc) {
    bool pops = symCalleePopsArgs(proc->proc.callConv);
    int64_t total = 0;
    if (pops)
        for (const Symbol* p = proc->proc.paramList.head; p; p = p->next)
            if (p->param.paramReg == 0) total += p->length;
    if (symProcReturnsViaHiddenPtr(proc) && (pops || (cfgEnv.targetFlags & CFG_TFLAG_CALLEEPOPHIDDEN)))
        total += symPointerSize();
    return total;
}

// Returns -1 for yes and 0 for no. It reads realDtype, so symProcCalcRealResult must have run.
// BYREF results are ruled out first because their real type is also a pointer to the record and
// would pass the last test.
int symProcReturnsViaHiddenPtr(const Symbol* proc) {
    if (proc->pattrib & SYM_PATTRIB_RETURNS_BYREF) return 0;
    if (dtypeBasePtr(proc->dtype) != DT_STRUCT || !proc->subtype) return 0;
    if (proc->subtype->udt.sysvPair != 0) return 0;
    return dtypeBasePtr(proc->proc.realDtype) == dtypeAddrOf(DT_STRUCT) ? -1 : 0;
}

// Derives the type the back end returns from the declared one, which stays unchanged. BYREF
// results and strings become pointers; a record takes the resultDtype stored in its type.
void symProcCalcRealResult(Symbol* proc) {
    Dtype d = proc->dtype;
    Symbol* sub = proc->subtype;
    if (d == DT_NOTYPE) {
        proc->proc.realDtype = d;
        proc->proc.realSubtype = sub;
        return;
    }
    if (proc->pattrib & SYM_PATTRIB_RETURNS_BYREF) {
        d = dtypeAddrOf(d);
    } else {
        switch (dtypeBasePtr(d)) {
            case DT_WSTRING:
            case DT_STRING: d = dtypeAddrOf(d); break;
            case DT_STRUCT:
                if (!sub) break;
                // On this path resultDtype is not consulted: the result stays a plain record and
                // the type is marked as used by value. With that real type,
                // symProcReturnsViaHiddenPtr answers 0.
                if (symIsInsideUdt(d, sub, nullptr)) {
                    sub->udt.udtFlags |= UDT_BYVALUSE;
                } else if (sub->udt.resultDtype != DT_NOTYPE) {
                    d = sub->udt.resultDtype;
                    // The subtype describes the record, so it is dropped once the result travels
                    // as another type, such as an integer.
                    if (dtypeBase(d) != DT_STRUCT) sub = nullptr;
                }
                break;
            default: break;
        }
    }
    proc->proc.realDtype = d;
    proc->proc.realSubtype = sub;
}

// Register numbers start at 1, and 0 means the stack, which symCalcProcCalleePopLen relies on. An
// instance parameter takes register 1 under both conventions. A parameter that does not qualify is
// passed over, and later ones may still get a register.
void symAssignRegParams(Symbol* proc) {
    int regs;
    switch (proc->proc.callConv) {
        case CALLCONV_THISCALL: regs = 1; break;
        case CALLCONV_FASTCALL: regs = 2; break;
        default: return;
    }
    int next = 1;
    Symbol* p = proc->proc.paramList.head;
    if (isThis(p)) {
        p->param.paramReg = next++;
        p = p->next;
    }
    bool gcc = gccRegisterCalls();
    for (; p && next <= regs; p = p->next) {
        bool takes = false;
        if (p->param.paramMode == PARAM_BYREF)
            takes = true;
        else if (p->param.paramMode == PARAM_BYVAL)
            takes = symTypeInfo(p->dtype).dclass == DATACLASS_INTEGER && p->length <= symPointerSize();
        if (takes) {
            // For FASTCALL with an 8-byte LONGINT followed by an INTEGER, the gcc rule below moves
            // next from 1 to 3, so the INTEGER goes on the stack; without that rule it gets
            // register 1.
            p->param.paramReg = next++;
        } else if (gcc && p->param.paramMode == PARAM_BYVAL && symTypeInfo(p->dtype).dclass != DATACLASS_FLOAT) {
            // gcc: a LONGINT or a record goes on the stack and still uses up
            // as many registers as it has dwords.
            next += static_cast<int>((p->length + 3) / 4);
        }
    }
}

void symParamGetRealTypeOf(const Symbol* param, Dtype* outDtype, Symbol** outSubtype) {
    symParamGetRealType(param->dtype, param->subtype, param->param.paramMode, param->param.descType, outDtype,
                        outSubtype);
}

// Pointer types fall to the default case, since dtypeBasePtr keeps the pointer level: a record
// goes by reference, a pointer to one by value.
int symDefaultParamMode(Dtype dtype) {
    switch (dtypeBasePtr(dtype)) {
        case DT_ZSTRING:
        case DT_WSTRING:
        case DT_STRING:
        case DT_FIXSTR:
        case DT_STRUCT:
        case DT_FWDREF: return PARAM_BYREF;
        default: return PARAM_BYVAL;
    }
}

// Takes over the header: it is either deleted in favour of an existing prototype or handed to
// symAddProcCore. Callers must go on with the returned symbol, which can be null, and not with the
// header.
Symbol* symAddProcPtrType(Symbol* header, Dtype dtype, Symbol* subtype, uint64_t attrib, uint64_t pattrib,
                          int callConv) {
    header->attrib |= attrib;
    header->pattrib |= pattrib;
    header->dtype = dtype;
    header->subtype = subtype;
    header->proc.callConv = callConv;

    // The header's type, attributes and convention must be filled in before this point, as the
    // mangler reads the signature from it. The convention is appended in hex, so signatures
    // differing only there get different names.
    std::string name = "{zqfp}";
    symMangleTypeInto(name, DT_FUNCTION, header, 0);
    symMangleResetSubst();
    char cc[8];
    std::snprintf(cc, sizeof cc, "$%X", unsigned(callConv));
    name += cc;

    Symbol* ns = symGlobalNamespace();
    SymbolList* list = symGlobalList();
    ScopeHashNode* hash = &ns->ns.hashNode;
    uint64_t where = SYM_ATTRIB_SHARED;
    // Inside a procedure body of a namespace: the prototype belongs to that
    // body. A namespace block's own declarations raise the scope level too,
    // but their prototypes are global ones.
    const SymContext& c = symCtx();
    const bool inBody = c.currentProc && c.currentProc != c.moduleProc;
    // Namespace, list, hash and attribute are switched together, so the lookup below searches the
    // same table a new prototype would be added to.
    if (symCurrentNamespace() != ns && c.scopeLevel > 0 && inBody) {
        ns = symCurrentNamespace();
        list = symCurrentList();
        hash = &ns->ns.hashNode;
        where = SYM_ATTRIB_LOCAL;
    }

    auto* head = static_cast<Symbol*>(hashFind(hash->table, name));
    // An equal name is not enough: default values are compared as well, because sharing a
    // prototype with other defaults would change what an omitted argument means. So several
    // prototypes may carry one name.
    for (Symbol* s = head; s; s = s->nextNamesake) {
        if (s->symClass != SYM_PROC || !(s->stats & SYM_STATS_PROCPTRPROTO) || !s->name || name != s->name) continue;
        if (s->proc.paramCount == header->proc.paramCount && sameDefaults(s, header)) {
            symDelete(header, false);
            return s;
        }
    }

    std::string alias = symNewTempName(0);
    Symbol* proto = symAddProcCore(header, ns, list, hash, name, alias.c_str(), dtype, subtype, attrib | where,
                                   pattrib, callConv, SYM_PROC_KEEPCASE | SYM_PROC_DEFINITION | SYM_PROC_NOCHECK);
    // The search above accepts only symbols with this flag; without it the prototype would never
    // be found again and shared.
    if (proto) proto->stats |= SYM_STATS_PROCPTRPROTO;
    return proto;
}

// Copies the signature into a fresh header, carrying over only the attributes that matter to a
// pointer type. Since symAddProcPtrType looks for an equal prototype, the result can be an
// existing symbol and need not be a private copy.
Symbol* symCloneProcPtrProto(Symbol* proc) {
    Symbol* h = symNewProcHeader({});
    for (const Symbol* p = proc->proc.paramList.head; p; p = p->next) {
        Symbol* q = symAddParameter(h, {}, p->dtype, p->subtype, p->param.descDims, p->param.paramMode, p->attrib);
        if (!q) continue;
        q->stats |= p->stats & SYM_STATS_PARAM_ANYINI;
        symParamSetDefault(h, q, p->param.defaultExpr);
    }
    // Must be set before the call below, which may delete the header.
    h->proc.returnMethod = proc->proc.returnMethod;
    return symAddProcPtrType(h, proc->dtype, proc->subtype, proc->attrib & SYM_ATTRIB_CONST,
                             proc->pattrib & (SYM_PATTRIB_SPECIAL | SYM_PATTRIB_RETURNS_BYREF), proc->proc.callConv);
}

// A null procedure is described as "sub()".
std::string symProcSignatureText(const Symbol* proc) {
    if (!proc) return "sub()";
    return std::string(isFunction(proc) ? "function" : "sub") + callConvText(proc) + paramsAndResult(proc);
}

// The text lives in one static buffer that the next call overwrites, so copy it before asking for
// a second name.
const char* symProcGetFullName(const Symbol* proc) {
    static std::string text;
    text.clear();
    std::string owners;
    const Symbol* g = symGlobalNamespace();
    // Walks from the innermost owner outwards and inserts at the front: for a procedure in B
    // inside A, "B." becomes "A.B.".
    for (const Symbol* o = symOwnerOf(proc); o && o != g; o = symOwnerOf(o))
        owners.insert(0, std::string(o->name ? o->name : "") + ".");
    text = owners;
    const char* name = proc->name ? proc->name : "";
    if (proc->pattrib & SYM_PATTRIB_CONSTRUCTOR) {
        text += "constructor";
    } else if (proc->pattrib & (SYM_PATTRIB_DESTRUCTOR | SYM_PATTRIB_DESTRUCTOR0)) {
        text += "destructor";
    } else if ((proc->pattrib & SYM_PATTRIB_OPERATOR) && proc->proc.procExt) {
        int64_t op = proc->proc.procExt->opIndex;
        // An index outside the operator table leaves just "operator." as the name.
        const char* opText = op >= 0 && op < AST_OP_COUNT ? AstOpTable[size_t(op)].text : nullptr;
        text += "operator.";
        text += opText ? opText : "";
    } else if (proc->pattrib & SYM_PATTRIB_PROPERTY) {
        text += name;
        // A property with a result is the getter, one without is the setter.
        text += isFunction(proc) ? ".property.get" : ".property.set";
    } else {
        text += name;
    }
    return text.c_str();
}

std::string symProcFullSignatureText(const Symbol* proc) {
    return std::string(symProcGetFullName(proc)) + callConvText(proc) + paramsAndResult(proc);
}
