// Procedures and parameters: headers, the creator behind every kind of
// procedure (overload chains, constructors, destructors, operators, virtual
// slots), parameter and result variables, and the module constructor and
// destructor lists. A header record becomes the procedure when it is added.
#include "symbols/sym.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/cfg.h"
#include "base/hash.h"
#include "base/list.h"
#include "base/util.h"

namespace {

// Builds procedure symbols in two steps: a caller fills a header record with parameters, then
// symAddProcCore checks it against the overload chain its owner already has, files it through
// symNew and links it in. Chains run through nextOverload from their first procedure, whose
// minParams and maxParams cover the whole chain. Parameters have to be attached before the header
// is added, because counts and signatures are read at that moment. The signature searches, the
// parameter and result variables and the deletion work on the finished record. The two queues here
// are shared state and last until the module is reset.
struct ProcState {
    std::vector<Symbol*> ctors;  // module constructors, queue order
    std::vector<Symbol*> dtors;  // module destructors, queue order
};
ProcState ps;

bool isThis(const Symbol* p) { return p && (p->attrib & SYM_ATTRIB_INSTANCEPARAM); }

// Two parameters of two overloads read as the same signature.
bool sameParam(const Symbol* a, const Symbol* b, bool exactDtype) {
    bool descA = a->param.paramMode == PARAM_BYDESC, descB = b->param.paramMode == PARAM_BYDESC;
    if (descA != descB) return false;
    // A dimension count of zero or less is open and fits whatever the other side has: 2 against -1
    // goes on to the type tests, 2 against 3 differs.
    if (descA && a->param.descDims > 0 && b->param.descDims > 0 && a->param.descDims != b->param.descDims)
        return false;
    if (a->subtype != b->subtype) return false;
    if (exactDtype) return a->dtype == b->dtype;
    Dtype da = a->dtype, db = b->dtype;
    // Behind a reference the constness concerns the caller's object, so const INTEGER and INTEGER
    // stay two signatures here, while the masked comparison below treats them as one.
    if (a->param.paramMode == PARAM_BYREF && b->param.paramMode == PARAM_BYREF) return da == db;
    // BYVAL: the object's own constness makes no difference to a caller.
    Dtype top = Dtype(1) << DT_CONST_SHIFT;
    return (da & ~top) == (db & ~top);
}

Symbol* lastParam(const Symbol* proc) { return proc->proc.paramList.tail; }

// Compare the parameter lists from the last to the first (THIS excluded).
bool sameParams(const Symbol* a, const Symbol* b, bool exactDtype) {
    const Symbol* pa = lastParam(a);
    const Symbol* pb = lastParam(b);
    // Both callers match the parameter counts first, so the loop may stop at whichever list ends
    // without looking for leftovers. THIS sits at the head, so a walk from the tail meets it last.
    while (pa && pb && !isThis(pa) && !isThis(pb)) {
        if (!sameParam(pa, pb, exactDtype)) return false;
        pa = pa->prev;
        pb = pb->prev;
    }
    return true;
}

bool hasAnyOrVararg(const Symbol* proc) {
    const Symbol* last = lastParam(proc);
    if (last && last->param.paramMode == PARAM_VARARG) return true;
    for (const Symbol* p = proc->proc.paramList.head; p; p = p->next)
        if (dtypeBase(p->dtype) == DT_ANY && !dtypeIsPtr(p->dtype) && p->param.paramMode != PARAM_VARARG) return true;
    return false;
}

// Lets a property's getter and setter share one chain even with equal parameter counts. Testing a
// alone is enough, because mayJoin has already refused a pair in which just one is a property.
bool sameKind(const Symbol* a, const Symbol* b) {
    if (!(a->pattrib & SYM_PATTRIB_PROPERTY)) return true;
    return symProcIsGetter(a) == symProcIsGetter(b);
}

// A chain member with the same signature as the header, or null.
Symbol* findDuplicate(Symbol* chain, const Symbol* header, bool castByResult) {
    int n = symProcParamCountNoThis(header);
    for (Symbol* p = chain; p; p = p->proc.nextOverload) {
        // Conversions differ by what they return, so result type and subtype decide and the
        // parameters are not looked at.
        if (castByResult) {
            if (p->dtype == header->dtype && p->subtype == header->subtype) return p;
            continue;
        }
        if (symProcParamCountNoThis(p) != n || !sameKind(p, header)) continue;
        // The loose comparison makes BYVAL const INTEGER a duplicate of BYVAL INTEGER, as a call
        // could not choose between them. With no parameters there is nothing left to compare.
        if (n == 0 || sameParams(p, header, false)) return p;
    }
    return nullptr;
}

// Checks for adding a header to a chain; false when it may not join.
bool mayJoin(Symbol* chain, const Symbol* header, bool rtl, bool castByResult) {
    if ((chain->pattrib & SYM_PATTRIB_PROPERTY) != (header->pattrib & SYM_PATTRIB_PROPERTY)) return false;
    if (!rtl && symProcParamCountNoThis(header) > 0 && hasAnyOrVararg(header)) return false;
    return !findDuplicate(chain, header, castByResult);
}

// The new procedure follows the chain's first procedure in the namesake
// chain and shares its hash entry, so lookups keep finding the first.
void linkNamesake(Symbol* first, Symbol* sym) {
    if (!sym->name || !first->hashItem) return;
    sym->hashItem = first->hashItem;
    sym->nameHash = first->nameHash;
    sym->prevNamesake = first;
    // Insertion right behind the first procedure means later additions come earlier: after A,
    // adding B and then C gives A, C, B.
    sym->nextNamesake = first->nextNamesake;
    if (first->nextNamesake) first->nextNamesake->prevNamesake = sym;
    first->nextNamesake = sym;
}

// The chain's parameter range lives in its first procedure and is widened here, with THIS left
// out: a first procedure with 2 parameters that gains one with none and one with 3 ends up with 0
// to 3. The head recorded by the owner stays the head.
void linkOverload(Symbol* first, Symbol* sym) {
    int16_t n = int16_t(symProcParamCountNoThis(sym));
    sym->proc.nextOverload = first->proc.nextOverload;
    first->proc.nextOverload = sym;
    if (n < first->proc.minParams) first->proc.minParams = n;
    if (n > first->proc.maxParams) first->proc.maxParams = n;
    sym->pattrib |= SYM_PATTRIB_OVERLOADED;
}

void startChain(Symbol* sym) {
    sym->proc.nextOverload = nullptr;
    sym->proc.minParams = sym->proc.maxParams = int16_t(symProcParamCountNoThis(sym));
}

Symbol* existingProc(Symbol* owner, std::string_view name, bool keepCase) {
    HashTable* table = owner->ns.hashNode.table;
    if (!table) return nullptr;
    std::string key = keepCase ? std::string(name) : symUcase(name);
    auto* head = static_cast<Symbol*>(hashFind(table, key));
    // Symbols of another class or scope may share the entry, hence both tests. The first hit is
    // the head of the overload chain, because linkNamesake puts later overloads behind it.
    for (Symbol* s = head; s; s = s->nextNamesake)
        if (s->symClass == SYM_PROC && s->hashNode && s->hashNode->owner == owner) return s;
    return nullptr;
}

Symbol* create(Symbol* header, SymbolList* list, ScopeHashNode* hash, std::string_view name, const char* alias,
               Dtype dtype, Symbol* subtype, uint64_t attrib, uint64_t pattrib, int options, bool hashed) {
    if (header->name) symRename(header, "");
    // A name cached for messages about the header no longer fits the procedure.
    std::free(header->backendName);
    header->backendName = nullptr;
    int o = (options & SYM_PROC_KEEPCASE ? SYM_NEW_KEEPCASE : 0) | (options & SYM_PROC_NOCHECK ? SYM_NEW_NOCHECK : 0);
    // Set for the first procedure of a name. Nameless ones are reached through their type or
    // operator table, and later overloads borrow the hash entry in linkNamesake.
    if (hashed) o |= SYM_NEW_HASHED;
    return symNew(o, header, list, hash, SYM_PROC, name, alias, dtype, subtype, attrib, pattrib);
}

Symbol* baseOf(const Symbol* udt) {
    Symbol* base = udt->udt.baseField ? udt->udt.baseField->subtype : nullptr;
    return base && base->symClass == SYM_STRUCT ? base : nullptr;
}

// The nearest base that declares the method is the one it overrides: a type
// between them that adds only fields still carries the virtual table.
void findOverridden(Symbol* proc, Symbol* udt) {
    Symbol* found = nullptr;
    // The walk ends at the nearest match, virtual or not, so a plain method hides a virtual one
    // farther up; the test after the loop then drops it.
    for (Symbol* base = baseOf(udt); base && !found; base = baseOf(base)) {
        if (proc->pattrib & SYM_PATTRIB_DESTRUCTOR)
            found = symUdtGetDtor(base);
        else if (proc->pattrib & SYM_PATTRIB_DESTRUCTOR0)
            found = symUdtGetDtorDeleting(base);
        else if (proc->pattrib & SYM_PATTRIB_OPERATOR) {
            int op = int(symProcGetExtension(proc)->opIndex);
            found = symFindOpOverloadBySig(op, symGetOpOverloads(base, op), proc);
        } else if (proc->name) {
            Symbol* named = symLookupByNameAndClass(base, proc->name, SYM_PROC, true, false);
            if (named) found = symFindOverloadBySig(named, proc, symProcIsGetter(proc));
        }
    }
    if (found && !(found->pattrib & SYM_PATTRIB_VIRTUAL)) found = nullptr;
    if (found) {
        // An override is virtual itself: calls through its own type dispatch,
        // and the types below it may override it again.
        proc->pattrib |= SYM_PATTRIB_VIRTUAL;
        // One abstract method fewer is left open in this type. symAddProcCore raises the count
        // beforehand if the new method is abstract itself, so an abstract override of an abstract
        // method changes nothing.
        if (found->pattrib & SYM_PATTRIB_ABSTRACT) symUdtGetExtension(udt)->abstractCount--;
        ProcExtension* x = symProcGetExtension(proc);
        // The override takes over the slot of the method it replaces, so a call through the base
        // finds it at the same index. A new slot is handed out when nothing is overridden.
        x->vtableIndex = symProcGetVtableIndex(found);
        x->overridden = found;
    } else if (proc->pattrib & SYM_PATTRIB_VIRTUAL) {
        symProcGetExtension(proc)->vtableIndex = symUdtNewVtableSlot(udt);
    }
}

}  // namespace

void symProcModuleInit() { ps = ProcState{}; }
void symProcModuleEnd() { ps = ProcState{}; }

Symbol* symNewProcHeader(std::string_view name) {
    Symbol* h = symAllocRecord();
    h->symClass = SYM_PROC;
    if (!name.empty()) symRename(h, name);
    h->dtype = DT_NOTYPE;
    h->proc.realDtype = DT_NOTYPE;
    h->proc.paramList.owner = h;
    h->proc.localList.owner = h;
    // This convention is provisional, as symAddProcCore overwrites it with the one it is given.
    h->proc.callConv = cfgEnv.defaultCallConv ? cfgEnv.defaultCallConv : CALLCONV_CDECL;
    h->hashNode = symCurrentHashNode();
    return h;
}

Symbol* symAddParameter(Symbol* proc, std::string_view name, Dtype dtype, Symbol* subtype, int64_t descDims, int mode,
                        uint64_t attrib) {
    Symbol* p = symNew(0, nullptr, &proc->proc.paramList, nullptr, SYM_PARAM, name, nullptr, dtype, subtype, attrib, 0);
    if (!p) return nullptr;
    std::memset(&p->param, 0, sizeof p->param);
    proc->proc.paramCount++;
    p->param.paramMode = mode;
    p->param.descDims = descDims;
    p->length = mode == PARAM_VARARG ? 0 : symCalcParamLen(dtype, subtype, mode);
    // An open count is normalised to -1 for the descriptor type: descDims 0 asks for -1, descDims
    // 2 for 2. The parameter keeps the value it was given.
    if (mode == PARAM_BYDESC) p->param.descType = symGetDescType(descDims > 0 ? descDims : -1, dtype, subtype);
    if (mode == PARAM_BYVAL && subtype && symIsInsideUdt(dtype, subtype, nullptr))
        subtype->udt.udtFlags |= UDT_BYVALPARAM;
    p->parent = proc;
    return p;
}

// Without an expression the parameter stays mandatory. A second default for the same parameter
// would be counted again, so set it once.
void symParamSetDefault(Symbol* proc, Symbol* param, AstNode* expr) {
    if (!expr) return;
    param->param.defaultExpr = expr;
    proc->proc.optParamCount++;
}

Symbol* symAddThisParam(Symbol* udt, Symbol* proc) {
    Dtype d = DT_STRUCT;
    if (proc->attrib & SYM_ATTRIB_CONST) d |= Dtype(1) << DT_CONST_SHIFT;
    Symbol* p = symAddParameter(proc, "THIS", d, udt, 0, PARAM_BYREF, SYM_ATTRIB_INSTANCEPARAM);
    if (!p) return nullptr;
    // THIS always comes first, whenever it is added.
    SymbolList* list = &proc->proc.paramList;
    if (list->head != p) {
        // A different head means that at least one other parameter exists, so the list is not
        // empty after the removal and list->head->prev can be written.
        symListRemove(p);
        p->next = list->head;
        p->prev = nullptr;
        list->head->prev = p;
        list->head = p;
        p->list = list;
    }
    return p;
}

// Resolves type and alias, merges attributes into the header, takes one of three routes
// (constructor or destructor, operator, named procedure) and then does the chain, virtual slot and
// register work they share. Null means the declaration was refused or symNew failed; the header's
// attributes and result type have been overwritten by then. The refusals come before create, when
// nothing is linked yet.
Symbol* symAddProcCore(Symbol* header, Symbol* owner, SymbolList* list, ScopeHashNode* hash, std::string_view name,
                       const char* alias, Dtype dtype, Symbol* subtype, uint64_t attrib, uint64_t pattrib,
                       int callConv, int options) {
    if (dtype == DT_NOTYPE) {
        dtype = name.empty() ? DT_NOTYPE : symGetDefType(name);
        subtype = nullptr;
    }
    // Noted before the extern fallback fills in alias, so the flag marks explicit aliases and not
    // copied names.
    bool aliasGiven = alias != nullptr;
    // Declared outside the branch because alias points into its buffer until create has run.
    std::string aliasText;
    if (!alias && symCtx().externMode != 0 && !name.empty()) {
        aliasText = std::string(name);
        alias = aliasText.c_str();
    }
    bool rtl = options & SYM_PROC_RTL;
    // Flags set earlier on the header and flags passed in both count, so they are merged and read
    // back. Type and subtype are stored before the chain checks, which compare the header's result
    // for conversions and getters.
    header->pattrib |= pattrib;
    header->dtype = dtype;
    header->subtype = subtype;
    pattrib = header->pattrib;
    bool isUdt = owner && owner->symClass == SYM_STRUCT;

    Symbol* proc = nullptr;
    Symbol* chainFirst = nullptr;
    if (pattrib & (SYM_PATTRIB_CONSTRUCTOR | SYM_PATTRIB_DESTRUCTOR | SYM_PATTRIB_DESTRUCTOR0)) {
        pattrib |= SYM_PATTRIB_SPECIAL;
        header->pattrib = pattrib;
        if (pattrib & SYM_PATTRIB_CONSTRUCTOR) {
            Symbol* head = isUdt ? symUdtGetCtorHead(owner) : nullptr;
            if (head) {
                if (!mayJoin(head, header, rtl, false)) return nullptr;
                chainFirst = head;
            }
        } else {
            Symbol* old = !isUdt ? nullptr
                          : (pattrib & SYM_PATTRIB_DESTRUCTOR) ? symUdtGetDtor(owner)
                                                                : symUdtGetDtorDeleting(owner);
            // A type holds at most one destructor of either kind, so a second one is refused
            // instead of starting a chain.
            if (old) return nullptr;
        }
        proc = create(header, list, hash, {}, alias, dtype, subtype, attrib, pattrib, options, false);
        if (!proc) return nullptr;
        if (isUdt && !chainFirst) {
            if (pattrib & SYM_PATTRIB_CONSTRUCTOR)
                symUdtSetCtorHead(owner, proc);
            else if (pattrib & SYM_PATTRIB_DESTRUCTOR)
                symUdtSetDtor(owner, proc);
            else
                symUdtSetDtorDeleting(owner, proc);
        }
    } else if ((pattrib & SYM_PATTRIB_OPERATOR) && header->proc.procExt) {
        // The operator index travels in the header's extension, which symAddOperatorDecl fills
        // before it calls down here.
        int op = int(header->proc.procExt->opIndex);
        Symbol* head = symGetOpOverloads(owner, op);
        if (head) {
            if (!mayJoin(head, header, rtl, op == SYM_OP_CAST)) return nullptr;
            chainFirst = head;
        }
        proc = create(header, list, hash, {}, alias, dtype, subtype, attrib, pattrib, options, false);
        if (!proc) return nullptr;
        if (!chainFirst) symSetOpOverloads(owner, proc);
    } else {
        Symbol* old = (options & SYM_PROC_NOCHECK) ? nullptr : existingProc(owner, name, options & SYM_PROC_KEEPCASE);
        if (!old) {
            // The first procedure of an overloadable name must itself be fit for a chain, because
            // mayJoin tests just the newcomers for ANY and variable parameters.
            if (!rtl && (pattrib & SYM_PATTRIB_OVERLOADED) && !symProcCanOverload(header)) return nullptr;
            proc = create(header, list, hash, name, alias, dtype, subtype, attrib, pattrib, options, true);
            if (!proc) return nullptr;
        } else {
            // The earlier procedure has to be marked as overloaded; the new one need not be, as
            // linkOverload sets the flag on it.
            if (!(old->pattrib & SYM_PATTRIB_OVERLOADED)) return nullptr;
            if (!mayJoin(old, header, rtl, false)) return nullptr;
            chainFirst = old;
            proc = create(header, list, hash, name, alias, dtype, subtype, attrib, pattrib, options, false);
            if (!proc) return nullptr;
            linkNamesake(old, proc);
        }
    }

    proc->proc.callConv = callConv;
    if (aliasGiven) proc->stats |= SYM_STATS_ALIASGIVEN;
    if (rtl) proc->stats |= SYM_STATS_RTLPROC;
    int16_t ext = symCtx().externMode;
    if (ext != 0 && ext != 4 && ext != 6) proc->stats |= SYM_STATS_INEXTERN;
    if (options & SYM_PROC_DEFINITION) proc->stats |= SYM_STATS_PROCDEFINED;
    symProcCalcRealResult(proc);
    proc->proc.rtlCallback = nullptr;
    proc->parent = owner;

    if (chainFirst) {
        linkOverload(chainFirst, proc);
        // A new LET joins the bookkeeping even when a chain exists.
        if ((proc->pattrib & SYM_PATTRIB_OPERATOR) && proc->proc.procExt && proc->proc.procExt->opIndex == SYM_OP_LET && isUdt)
            symUdtRecordLet(owner, proc);
    } else {
        startChain(proc);
    }
    if ((proc->pattrib & SYM_PATTRIB_CONSTRUCTOR) && isUdt) symUdtRecordCtor(owner, proc);

    if ((proc->pattrib & SYM_PATTRIB_METHOD) && isUdt) {
        if (proc->pattrib & SYM_PATTRIB_ABSTRACT) symUdtGetExtension(owner)->abstractCount++;
        findOverridden(proc, owner);
    }
    symAssignRegParams(proc);
    return proc;
}

Symbol* symAddProcDecl(Symbol* header, std::string_view name, const char* alias, Dtype dtype, Symbol* subtype,
                       uint64_t attrib, uint64_t pattrib, int callConv, int options) {
    Symbol* owner = symCurrentNamespace();
    return symAddProcCore(header, owner, &owner->ns.memberList, &owner->ns.hashNode, name, alias, dtype, subtype,
                          attrib | SYM_ATTRIB_SHARED, pattrib, callConv, options);
}

Symbol* symAddOperatorDecl(Symbol* header, int opIndex, const char* alias, Dtype dtype, Symbol* subtype,
                           uint64_t attrib, uint64_t pattrib, int callConv, int options) {
    bool hadExt = header->proc.procExt != nullptr;
    symProcGetExtension(header)->opIndex = opIndex;
    Symbol* proc = symAddProcDecl(header, {}, alias, dtype, subtype, attrib, pattrib, callConv, options);
    // After a failure the extension goes again if this call created it; one that the caller had
    // attached stays in place.
    if (!proc && !hadExt) {
        std::free(header->proc.procExt);
        header->proc.procExt = nullptr;
    }
    return proc;
}

Symbol* symAddSpecialProc(Symbol* header, const char* alias, uint64_t attrib, uint64_t pattrib, int callConv,
                          int options) {
    // Type 0 instead of DT_NOTYPE skips the default type lookup. The kind of special procedure
    // comes from pattrib alone, since there is no name to tell it.
    return symAddProcDecl(header, {}, alias, 0, nullptr, attrib, pattrib, callConv, options);
}

void symQueueModuleCtor(Symbol* proc) {
    proc->stats |= SYM_STATS_MODCTOR | SYM_STATS_QUEUED;
    ps.ctors.push_back(proc);
}

void symQueueModuleDtor(Symbol* proc) {
    proc->stats |= SYM_STATS_MODDTOR | SYM_STATS_QUEUED;
    ps.dtors.push_back(proc);
}

// The span views the vector directly and goes stale when another constructor is queued or the
// module is reset.
std::span<Symbol* const> symModuleCtors() { return ps.ctors; }
std::span<Symbol* const> symModuleDtors() { return ps.dtors; }

Symbol* symAddParamVar(Symbol* param) {
    uint64_t attrib;
    switch (param->param.paramMode) {
        case PARAM_BYVAL:
            // A value that is not plain, such as a STRING, is reached through a reference although
            // it is passed BYVAL, so its variable is marked as by reference.
            attrib = symDtypeIsPlain(param->dtype, param->subtype) ? SYM_ATTRIB_PARAMVAR_BYVAL
                                                                   : SYM_ATTRIB_PARAMVAR_BYREF;
            break;
        case PARAM_BYREF: attrib = SYM_ATTRIB_PARAMVAR_BYREF; break;
        case PARAM_BYDESC: attrib = SYM_ATTRIB_PARAMVAR_BYDESC; break;
        default: return nullptr;
    }
    attrib |= param->attrib & SYM_ATTRIB_SUFFIXED;
    std::string name = param->name ? param->name : "";
    Symbol* v = symAddVariable(name, nullptr, param->dtype, param->subtype, 0, 0, nullptr, attrib, SYM_VAR_KEEPCASE);
    if (!v) return nullptr;
    if (param->param.paramMode == PARAM_BYDESC) {
        v->var.dimCount = param->param.descDims > 0 ? param->param.descDims : -1;
        v->var.descType = param->param.descType;
    }
    v->stats |= SYM_STATS_PARAMORRESULTVAR | (param->stats & (SYM_STATS_PARAM_ANYINI | SYM_STATS_ARGV));
    param->param.paramVar = v;
    return v;
}

// The result is modelled as a by-reference parameter variable of struct type, since its storage is
// reached through a hidden pointer. It is kept in the extension, where symAddResultVar finds it.
Symbol* symAddHiddenResultParamVar(Symbol* proc) {
    if (!symProcReturnsViaHiddenPtr(proc)) return nullptr;
    std::string name = symNewTempName(0);
    Symbol* v = symAddVariable(name, nullptr, DT_STRUCT, proc->subtype, 0, 0, nullptr, SYM_ATTRIB_PARAMVAR_BYREF,
                               SYM_VAR_KEEPCASE | SYM_VAR_NOCHECK);
    if (!v) return nullptr;
    v->stats |= SYM_STATS_PARAMORRESULTVAR | SYM_STATS_AUTOVAR;
    symProcGetExtension(proc)->resultVar = v;
    return v;
}

Symbol* symAddResultVar(Symbol* proc) {
    if (symProcReturnsViaHiddenPtr(proc)) {
        // If symAddHiddenResultParamVar has already run, its variable is reused instead of adding
        // a second one.
        Symbol* r = symProcGetResultVar(proc);
        return r ? r : symAddHiddenResultParamVar(proc);
    }
    Dtype d = proc->dtype;
    // A result returned by reference is held as an address, so the variable gets one more pointer
    // level: INTEGER becomes INTEGER PTR.
    if (proc->pattrib & SYM_PATTRIB_RETURNS_BYREF) d = dtypeAddrOf(d);
    Symbol* v = symAddVariable("zq$result", nullptr, d, proc->subtype, 0, 0, nullptr, SYM_ATTRIB_FUNCRESULT,
                               SYM_VAR_KEEPCASE | SYM_VAR_NOCHECK);
    if (!v) return nullptr;
    v->stats |= SYM_STATS_PARAMORRESULTVAR | SYM_STATS_AUTOVAR;
    symProcGetExtension(proc)->resultVar = v;
    if (symHooks.addResultDecl) symHooks.addResultDecl(proc, v);
    return v;
}

// Allocates on first use, so a procedure without such data carries none. The zeroed block belongs
// to the procedure until symDelProc frees it. The getters below answer null or 0 instead of
// allocating.
ProcExtension* symProcGetExtension(Symbol* proc) {
    if (!proc->proc.procExt)
        proc->proc.procExt = static_cast<ProcExtension*>(utilCheckedAllocZeroed(int32_t(sizeof(ProcExtension))));
    return proc->proc.procExt;
}

Symbol* symProcGetResultVar(const Symbol* proc) { return proc->proc.procExt ? proc->proc.procExt->resultVar : nullptr; }
int64_t symProcGetVtableIndex(const Symbol* proc) {
    return proc->proc.procExt ? proc->proc.procExt->vtableIndex : 0;
}
void symProcSetVtableIndex(Symbol* proc, int64_t index) { symProcGetExtension(proc)->vtableIndex = index; }
Symbol* symProcGetOverridden(const Symbol* proc) {
    return proc->proc.procExt ? proc->proc.procExt->overridden : nullptr;
}

// Walks forward from proc, so the answer covers the whole chain when proc is its first procedure;
// started from a later member it misses those in front.
int symIsOverloadOf(const Symbol* p, const Symbol* proc) {
    if (!proc) return 0;
    if (p == proc) return -1;
    if (!(proc->pattrib & SYM_PATTRIB_OVERLOADED)) return 0;
    for (const Symbol* s = proc->proc.nextOverload; s; s = s->proc.nextOverload)
        if (s == p) return -1;
    return 0;
}

int symProcCanOverload(const Symbol* proc) {
    if (!proc->proc.paramList.head) return -1;
    return hasAnyOrVararg(proc) ? 0 : -1;
}

int symProcParamCountNoThis(const Symbol* proc) {
    int n = proc->proc.paramCount;
    if (isThis(proc->proc.paramList.head)) n--;
    return n;
}

Symbol* symProcFirstParamNoThis(const Symbol* proc) {
    Symbol* p = proc->proc.paramList.head;
    return isThis(p) ? p->next : p;
}

// Tells a getter by its result: INTEGER gives -1, while type 0 (no result) and DT_NOTYPE give 0.
// The header needs its final type before this is asked.
int symProcIsGetter(const Symbol* proc) { return dtypeBasePtr(proc->dtype) != 0 && proc->dtype != DT_NOTYPE ? -1 : 0; }

Symbol* symFindOverloadBySig(Symbol* chain, const Symbol* header, bool getterWanted) {
    if (!chain || chain->symClass != SYM_PROC || header->symClass != SYM_PROC) return nullptr;
    int n = symProcParamCountNoThis(header);
    for (Symbol* p = chain; p; p = p->proc.nextOverload) {
        if ((p->pattrib & SYM_PATTRIB_PROPERTY) && (symProcIsGetter(p) != 0) != getterWanted) continue;
        if (symProcParamCountNoThis(p) != n) continue;
        // Unlike the duplicate check, this compares types exactly: BYVAL const INTEGER does not
        // find BYVAL INTEGER here, although the two could not be declared side by side.
        if (n == 0 || sameParams(p, header, true)) return p;
    }
    return nullptr;
}

Symbol* symFindOpOverloadBySig(int opIndex, Symbol* chain, const Symbol* header) {
    if (opIndex != SYM_OP_CAST) return symFindOverloadBySig(chain, header, false);
    for (Symbol* p = chain; p; p = p->proc.nextOverload)
        if (p->dtype == header->dtype && p->subtype == header->subtype) return p;
    return nullptr;
}

Symbol* symFindDeclaredOverload(Symbol* proc, const Symbol* header) {
    // Destructors form no chains, so there is nothing to choose from and the signature is not
    // compared.
    if (proc->pattrib & (SYM_PATTRIB_DESTRUCTOR | SYM_PATTRIB_DESTRUCTOR0)) return proc;
    return symFindOverloadBySig(proc, header, false);
}

CallArg* symArgListAdd(LinkedList* pool, CallArgList* list, bool atHead) {
    auto* a = static_cast<CallArg*>(listNewNode(pool));
    a->expr = nullptr;
    a->mode = -1;
    if (atHead) {
        a->next = list->head;
        list->head = a;
        // The first node is both ends of the list. With the tail left null, a later append would
        // overwrite head and lose the nodes.
        if (!list->tail) list->tail = a;
    } else {
        a->next = nullptr;
        if (list->tail)
            list->tail->next = a;
        else
            list->head = a;
        list->tail = a;
    }
    list->count++;
    return a;
}

void symArgListFree(LinkedList* pool, CallArgList* list) {
    for (CallArg* a = list->head; a;) {
        // The next link is read before the node goes back to the pool. The expressions of the
        // arguments are not freed.
        CallArg* next = a->next;
        listDeleteNode(pool, a);
        a = next;
    }
    *list = CallArgList{};
}

namespace {
bool typeUsesFwdRef(Dtype d, const Symbol* subtype, int depth) {
    if (dtypeBase(d) == DT_FWDREF) return true;
    // A prototype may mention itself through its own parameters.
    if (dtypeBase(d) == DT_FUNCTION && subtype && depth < 16) {
        // Result and parameters are searched one level deeper, so a prototype that contains itself
        // stops at depth 16 and counts as free of forward references from there on.
        if (typeUsesFwdRef(subtype->dtype, subtype->subtype, depth + 1)) return true;
        for (const Symbol* p = subtype->proc.paramList.head; p; p = p->next)
            if (typeUsesFwdRef(p->dtype, p->subtype, depth + 1)) return true;
    }
    return false;
}
}  // namespace

int symProcUsesFwdRef(const Symbol* proc) {
    if (typeUsesFwdRef(proc->dtype, proc->subtype, 0)) return -1;
    for (const Symbol* p = proc->proc.paramList.head; p; p = p->next)
        if (typeUsesFwdRef(p->dtype, p->subtype, 0)) return -1;
    return 0;
}

void symDelProc(Symbol* proc) {
    // Parameters and locals go first, from the tail, and both loops depend on the callee unlinking
    // the symbol it removes. The extension has to be freed before symFree takes the record that
    // points to it.
    SymbolList* params = &proc->proc.paramList;
    while (params->tail) symFree(params->tail);
    SymbolList* locals = &proc->proc.localList;
    while (locals->tail) symDelete(locals->tail, true);
    std::free(proc->proc.procExt);
    proc->proc.procExt = nullptr;
    symFree(proc);
}
