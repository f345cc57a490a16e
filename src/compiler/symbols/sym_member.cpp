// Special members of types (constructors, destructors, LET), the global and
// member operator tables, the context stack through which namespaces, types
// and procedures are entered, implicit members, virtual tables and RTTI.
// Context frames are pushed and popped in pairs; a frame restores exactly
// the list, name table and namespace that were current before it.
#include "symbols/sym.h"

#include <array>
#include <cstring>
#include <vector>

#include "base/cfg.h"
#include "base/diag.h"
#include "base/util.h"

namespace {

// Keeps the special members of struct types, the operator overload chains and the stack of
// contexts that make a namespace, type or procedure current. Constructors, destructors and LET are
// noted in an extension of the type; symUdtAddImplicitMembers reads those notes to decide what has
// to be generated, and symUdtBuildImplicitBodies later has hooks fill in the bodies. Both work
// with the type entered through symPushContext, and the matching symPopContext must get the same
// withParents value. The file-wide state is reset by symOpTablesInit, after which
// symDefineRttiAndObject supplies the two types that the virtual table code depends on.
struct Frame {
    Symbol* sym;
    SymbolList* prevList;
    ScopeHashNode* prevHash;
    Symbol* prevNs;
    std::vector<Symbol*> parents;  // enclosing ones activated on entry, inside out
    // Nodes that were already in the scope chain (an enclosing namespace or
    // the global one named as an owner): moved for the context, each put
    // back inside the node that was outside it, in reverse order.
    std::vector<std::pair<ScopeHashNode*, ScopeHashNode*>> moved;
};

struct MemberState {
    // Only numbers from SYM_MEMBER_OPS up are used here; lower ones are kept per type in its
    // extension.
    std::array<Symbol*, SYM_GLOBAL_OPS> globalOps;  // chain head per operator number
    std::vector<Frame> frames;                       // the context stack
    Symbol* rttiType;
    Symbol* objectType;
};
MemberState ms;

bool isType(const Symbol* s) { return s && s->symClass == SYM_STRUCT; }
bool isScopeOwner(const Symbol* s) { return s && (s->symClass == SYM_NAMESPACE || s->symClass == SYM_STRUCT); }

// The last parameter is BYREF of this very type (or a forward reference to
// its name) with the wanted const bits.
bool isSelfRefParam(const Symbol* proc, Dtype wanted, const Symbol* udt) {
    // The callers have checked that there is exactly one parameter besides THIS, so the tail is
    // that one.
    const Symbol* p = proc->proc.paramList.tail;
    if (!p || p->param.paramMode != PARAM_BYREF) return false;
    if (p->dtype == wanted && p->subtype == udt) return true;
    // A parameter may still point to a forward reference instead of the type, so the names are
    // compared, hash first. The const bits must agree too, or T and CONST T would land in the same
    // slot.
    if (dtypeBasePtr(p->dtype) == DT_FWDREF && (p->dtype & DT_CONST_MASK) == (wanted & DT_CONST_MASK) && p->subtype &&
        p->subtype->name && udt->name)
        return p->subtype->nameHash == udt->nameHash && std::strcmp(p->subtype->name, udt->name) == 0;
    return false;
}

constexpr Dtype CONST_UDT = DT_STRUCT | (Dtype(1) << DT_CONST_SHIFT);

// Activations nest and are counted. If the namespace is already active, its members stand entered
// as imports; they are taken out while its own node is in the scope chain, and deactivate enters
// them again.
void activate(Symbol* ns) {
    NamespaceExtension* x = symNsGetExt(ns);
    if (x->activeCount > 0) symImportRemoveMembers(ns);
    x->activeCount++;
}

void deactivate(Symbol* ns) {
    NamespaceExtension* x = symNsGetExt(ns);
    // Lowered before the test below, which asks for the activations that remain: from 2 to 1 the
    // members return as imports, from 1 to 0 they do not.
    x->activeCount--;
    symHashUnlink(&ns->ns.hashNode);
    if (x->activeCount > 0) symImportAddMembers(ns, ns->ns.memberList.head);
}

void forEachImport(Symbol* ns, void (*fn)(Symbol*)) {
    NamespaceExtension* x = ns->ns.ext;
    if (!x) return;
    for (Symbol* r = x->importsHead; r; r = r->imp.nextImport)
        if (r->imp.importedNs) fn(r->imp.importedNs);
}

// A base without constructors does not count as lacking one. Only a base that has constructors,
// none of them usable without arguments, stops a derived type from getting implicit ones.
bool baseLacksDefaultCtor(const Symbol* udt) {
    const Symbol* base = udt->udt.baseField ? udt->udt.baseField->subtype : nullptr;
    return isType(base) && symUdtGetCtorHead(base) && !symUdtGetDefaultCtor(base);
}

Symbol* makeImplicitVar(Symbol* udt, Dtype dtype, Symbol* subtype, int64_t dimCount, const ArrayDimension* dims,
                        uint64_t stats) {
    symPushContext(udt, true);
    // The name comes in the shared buffer of automatic names, so it is copied before another call
    // can overwrite it.
    std::string name = symNewTempName(0);
    Symbol* v = symAddVariable(name, nullptr, dtype, subtype, 0, dimCount, dims,
                               SYM_ATTRIB_IMPLICIT | SYM_ATTRIB_CONST | SYM_ATTRIB_STATIC | SYM_ATTRIB_SHARED,
                               SYM_VAR_KEEPCASE | SYM_VAR_NOCHECK);
    symPopContext(true);
    // varName derives the TS or TV form from these flags and symGetBackendName caches the result,
    // so they must be set before the back-end name is first asked for.
    if (v) v->stats |= stats;
    return v;
}

}  // namespace

void symOpTablesInit() {
    ms.globalOps.fill(nullptr);
    ms.frames.clear();
    ms.frames.reserve(16);
    ms.rttiType = ms.objectType = nullptr;
}

void symOpTablesEnd() { ms = MemberState{}; }

Symbol* symRttiType() { return ms.rttiType; }
Symbol* symObjectType() { return ms.objectType; }

// Allocates on first use, zeroed, so that unset members read as null and counts as 0. Code that
// only asks goes through extOf or tests udtExt, and so leaves plain types without an extension.
UdtExtension* symUdtGetExtension(Symbol* udt) {
    if (!udt->udt.udtExt)
        udt->udt.udtExt = static_cast<UdtExtension*>(utilCheckedAllocZeroed(int32_t(sizeof(UdtExtension))));
    return udt->udt.udtExt;
}

namespace {
const UdtExtension* extOf(const Symbol* udt) { return isType(udt) ? udt->udt.udtExt : nullptr; }
}  // namespace

Symbol* symUdtGetCtorHead(const Symbol* udt) { return extOf(udt) ? extOf(udt)->ctorHead : nullptr; }
Symbol* symUdtGetDefaultCtor(const Symbol* udt) { return extOf(udt) ? extOf(udt)->defaultCtor : nullptr; }
Symbol* symUdtGetDtor(const Symbol* udt) { return extOf(udt) ? extOf(udt)->dtorComplete : nullptr; }
Symbol* symUdtGetDtorDeleting(const Symbol* udt) { return extOf(udt) ? extOf(udt)->dtorDeleting : nullptr; }
Symbol* symUdtGetCopyCtor(const Symbol* udt) { return extOf(udt) ? extOf(udt)->copyCtor : nullptr; }

int64_t symUdtGetAbstractCount(const Symbol* udt) {
    return isType(udt) && udt->udt.udtExt ? udt->udt.udtExt->abstractCount : 0;
}

// True is -1, so compare the result with zero, not with 1.
int symUdtHasLetOp(const Symbol* udt) {
    const UdtExtension* x = isType(udt) ? udt->udt.udtExt : nullptr;
    return x && (x->letFromT || x->letFromConstT) ? -1 : 0;
}

// The first constructor recorded stays the head; later calls change nothing.
void symUdtSetCtorHead(Symbol* udt, Symbol* ctor) {
    if (!isType(udt)) return;
    UdtExtension* x = symUdtGetExtension(udt);
    if (!x->ctorHead) x->ctorHead = ctor;
}

void symUdtSetDtor(Symbol* udt, Symbol* dtor) {
    if (!isType(udt)) return;
    UdtExtension* x = symUdtGetExtension(udt);
    if (!x->dtorComplete) x->dtorComplete = dtor;
}

void symUdtSetDtorDeleting(Symbol* udt, Symbol* dtor) {
    if (!isType(udt)) return;
    UdtExtension* x = symUdtGetExtension(udt);
    if (!x->dtorDeleting) x->dtorDeleting = dtor;
}

void symUdtRecordCtor(Symbol* udt, Symbol* ctor) {
    if (!isType(udt)) return;
    UdtExtension* x = symUdtGetExtension(udt);
    int n = symProcParamCountNoThis(ctor);
    // No early return here: a constructor whose single parameter is the type itself and has a
    // default value is a copy constructor and may become the default constructor below as well.
    if (n == 1) {
        if (!x->copyCtor && isSelfRefParam(ctor, DT_STRUCT, udt)) x->copyCtor = ctor;
        if (!x->copyCtorConst && isSelfRefParam(ctor, CONST_UDT, udt)) x->copyCtorConst = ctor;
    }
    if (n == 0) {
        // A constructor without parameters replaces whatever was recorded. If one with only
        // optional parameters came first, it loses the slot; if it comes second, the test below
        // turns it away.
        x->defaultCtor = ctor;
        return;
    }
    if (x->defaultCtor) return;
    // One parameter without a default value is enough to disqualify the constructor.
    for (const Symbol* p = symProcFirstParamNoThis(ctor); p; p = p->next)
        if (!p->param.defaultExpr) return;
    x->defaultCtor = ctor;
}

// The const and non-const forms are recorded apart, because symUdtAddImplicitMembers generates a
// const LET even when a non-const one exists. The first match keeps its slot.
void symUdtRecordLet(Symbol* udt, Symbol* let) {
    if (!isType(udt) || symProcParamCountNoThis(let) != 1) return;
    UdtExtension* x = symUdtGetExtension(udt);
    if (!x->letFromT && isSelfRefParam(let, DT_STRUCT, udt)) x->letFromT = let;
    if (!x->letFromConstT && isSelfRefParam(let, CONST_UDT, udt)) x->letFromConstT = let;
}

int64_t symUdtNewVtableSlot(Symbol* udt) {
    UdtExtension* x = symUdtGetExtension(udt);
    // Slots 0 and 1 are held back, so the first call returns 2 and leaves the count at 3, the next
    // returns 3. The field is thus the table's size, not the last index.
    if (x->vtableSlots == 0) x->vtableSlots = 2;
    return x->vtableSlots++;
}

Symbol* symGetOpOverloads(Symbol* owner, int opIndex) {
    if (opIndex < 0 || opIndex >= SYM_GLOBAL_OPS) return nullptr;
    // Member operators need an owner that is a type with an extension, otherwise the result is
    // null. For global operators the owner is ignored.
    if (opIndex < SYM_MEMBER_OPS) return isType(owner) && owner->udt.udtExt ? owner->udt.udtExt->memberOps[opIndex] : nullptr;
    return ms.globalOps[size_t(opIndex)];
}

void symSetOpOverloads(Symbol* owner, Symbol* proc) {
    int op = proc->proc.procExt ? int(proc->proc.procExt->opIndex) : -1;
    if (op < 0 || op >= SYM_GLOBAL_OPS) return;
    if (op < SYM_MEMBER_OPS) {
        if (!isType(owner)) return;
        // Overwrites the head without linking the previous one to it, so proc has to be the symbol
        // from which the overloads are reached.
        symUdtGetExtension(owner)->memberOps[op] = proc;
        if (op == SYM_OP_LET) symUdtRecordLet(owner, proc);
        return;
    }
    ms.globalOps[size_t(op)] = proc;
}

void symPushContext(Symbol* sym, bool withParents) {
    // The current list, hash node and namespace are saved before symSetCurrent replaces them;
    // symPopContext restores them from here.
    Frame f{sym, symCurrentList(), symCurrentHashNode(), symCurrentNamespace(), {}, {}};
    // A procedure changes only the list that receives new symbols. Names are still looked up
    // through the same node and namespace, so nothing is activated and the pop has nothing to undo
    // in the chain.
    if (sym->symClass == SYM_PROC) {
        symSetCurrent(f.prevNs, &sym->proc.localList, f.prevHash);
        ms.frames.push_back(std::move(f));
        return;
    }
    // Types are entered through the ns fields as well, so a type must keep its member list and
    // hash node where a namespace keeps them.
    symSetCurrent(sym, &sym->ns.memberList, &sym->ns.hashNode);
    activate(sym);
    // Linking a node that is already in the chain a second time would make
    // the chain a cycle.
    auto detach = [&f](ScopeHashNode* node) {
        if (!symHashIsLinked(node)) return;
        // The outer neighbour must be read before the unlink, since it is the place to which
        // symPopContext returns the node.
        f.moved.emplace_back(node, node->outer);
        symHashUnlink(node);
    };
    if (sym->ns.hashNode.table) {
        detach(&sym->ns.hashNode);
        symHashPush(&sym->ns.hashNode);
    }
    if (withParents) {
        ScopeHashNode* inside = &sym->ns.hashNode;
        const Symbol* g = symGlobalNamespace();
        // Walks outwards and stops at the global namespace or the one that was current, as these
        // are in the chain already. Entering C, owned by B in A, from the global level gives C, B,
        // A; entering it from A adds only C and B.
        for (Symbol* o = symOwnerOf(sym); isScopeOwner(o) && o != g && o != f.prevNs; o = symOwnerOf(o)) {
            if (!o->ns.hashNode.table) continue;
            activate(o);
            detach(&o->ns.hashNode);
            symHashInsertOutside(inside, &o->ns.hashNode);
            inside = &o->ns.hashNode;
            f.parents.push_back(o);
        }
    }
    forEachImport(sym, symNsActivate);
    ms.frames.push_back(std::move(f));
}

void symPopContext(bool withParents) {
    if (ms.frames.empty()) return;
    Frame f = std::move(ms.frames.back());
    ms.frames.pop_back();
    Symbol* sym = f.sym;
    if (sym->symClass != SYM_PROC) {
        forEachImport(sym, symNsDeactivate);
        // The parents were linked only if the push was given withParents; a pop without it would
        // leave them active and in the chain.
        if (withParents)
            for (Symbol* o : f.parents) deactivate(o);
        NamespaceExtension* x = symNsGetExt(sym);
        // The steps of deactivate are spelled out here because the moved nodes have to be back in
        // the chain before the members are entered as imports again.
        x->activeCount--;
        if (sym->ns.hashNode.table) symHashUnlink(&sym->ns.hashNode);
        // Last moved, first returned. If A was taken from inside B and then B from inside G, B
        // must go back inside G before A can go back inside B.
        for (auto it = f.moved.rbegin(); it != f.moved.rend(); ++it) symHashInsertInside(it->second, it->first);
        if (x->activeCount > 0) symImportAddMembers(sym, sym->ns.memberList.head);
    }
    symSetCurrent(f.prevNs, f.prevList, f.prevHash);
}

int64_t symContextDepth() { return int64_t(ms.frames.size()); }

// A negative opIndex makes a constructor or destructor, chosen by pattrib; otherwise the operator
// of that number is declared. The type is entered for the duration, so the new procedure becomes
// its member.
Symbol* symUdtAddImplicitMember(Symbol* udt, int opIndex, Dtype rhsDtype, bool withRhs, uint64_t attrib,
                                uint64_t pattrib, int callConv) {
    symPushContext(udt, true);
    Symbol* h = symNewProcHeader({});
    symAddThisParam(udt, h);
    // This is the shape that isSelfRefParam accepts: BYREF, with the type itself as subtype, and
    // const or not as rhsDtype says.
    if (withRhs) symAddParameter(h, "__ZQ_RHS__", rhsDtype, udt, 0, PARAM_BYREF, 0);
    attrib |= SYM_ATTRIB_PRIVATE;
    pattrib |= SYM_PATTRIB_METHOD;
    Symbol* proc = opIndex >= 0
                       ? symAddOperatorDecl(h, opIndex, nullptr, 0, nullptr, attrib, pattrib, callConv, SYM_PROC_DEFINITION)
                       : symAddSpecialProc(h, nullptr, attrib, pattrib, callConv, SYM_PROC_DEFINITION);
    // When the declaration fails the header still belongs to this function and has to be freed
    // here.
    if (!proc) symDelete(h, false);
    symPopContext(true);
    return proc;
}

void symUdtAddImplicitMembers(ImplicitMembers* record, Symbol* udt, int callConv) {
    *record = ImplicitMembers{};
    uint32_t flags = udt->udt.udtFlags;
    bool lacks = baseLacksDefaultCtor(udt);
    constexpr uint64_t A = SYM_ATTRIB_IMPLICIT;
    constexpr uint64_t CTOR = SYM_PATTRIB_OVERLOADED | SYM_PATTRIB_CONSTRUCTOR;
    // Any written constructor suppresses the implicit default one, even if it needs arguments.
    if (!symUdtGetCtorHead(udt) && (flags & (UDT_HASCTORFIELD | UDT_HASINITEDFIELD))) {
        if (lacks)
            diagError(ERR_MISSING_DEFAULT_CTOR);
        else
            record->defaultCtor = symUdtAddImplicitMember(udt, -1, 0, false, A, CTOR, callConv);
    }
    if (flags & UDT_HASCTORFIELD) {
        const UdtExtension* x = symUdtGetExtension(udt);
        // An assignment constructs no base, so unlike the constructors below LET is generated even
        // when the base lacks a default constructor.
        if (!x->letFromConstT) {
            record->let = symUdtAddImplicitMember(udt, SYM_OP_LET, CONST_UDT, true, A,
                                                  SYM_PATTRIB_OVERLOADED | SYM_PATTRIB_OPERATOR, callConv);
            if (record->let) symCheckOverride(record->let, true);
        }
        if (!x->copyCtorConst) {
            if (lacks)
                diagError(ERR_MISSING_CONST_COPY_CTOR);
            else
                record->copyCtorConst = symUdtAddImplicitMember(udt, -1, CONST_UDT, true, A, CTOR, callConv);
        }
        // The copy constructor from a non-const source is added only for a type that can also be
        // assigned from one.
        if (!x->copyCtor && x->letFromT) {
            if (lacks)
                diagError(ERR_MISSING_COPY_CTOR);
            else
                record->copyCtor = symUdtAddImplicitMember(udt, -1, DT_STRUCT, true, A, CTOR, callConv);
        }
    }
    if ((flags & UDT_HASDTORFIELD) && !symUdtGetDtor(udt)) {
        record->dtor = symUdtAddImplicitMember(udt, -1, 0, false, A, SYM_PATTRIB_DESTRUCTOR, callConv);
        if (udt->mangling == 4)
            record->dtorDeleting = symUdtAddImplicitMember(udt, -1, 0, false, A, SYM_PATTRIB_DESTRUCTOR0, callConv);
        if (record->dtor) symCheckOverride(record->dtor, true);
    }
}

// Runs after symUdtAddImplicitMembers, with the record which that call filled.
void symUdtBuildImplicitBodies(ImplicitMembers* record, Symbol* udt) {
    if (udt->stats & SYM_STATS_HASVTABLE) {
        UdtExtension* x = symUdtGetExtension(udt);
        if (x->vtableSlots < 2) x->vtableSlots = 2;
        // The object type is left out: symDefineRttiAndObject gives it an external RTTI variable
        // instead of a generated one.
        if (udt != ms.objectType && ms.rttiType) {
            x->rttiVar = makeImplicitVar(udt, DT_STRUCT, ms.rttiType, 0, nullptr, SYM_STATS_RTTIVAR);
            if (x->rttiVar && symHooks.buildRttiInit) symHooks.buildRttiInit(udt, x->rttiVar);
            // Both bounds are inclusive, so 3 slots give 0 to 2. The size is taken from the count
            // as it stands now; slots handed out later would not fit.
            ArrayDimension dim{0, x->vtableSlots - 1};
            x->vtableVar = makeImplicitVar(udt, DT_ANY + DT_PTR_STEP, nullptr, 1, &dim, SYM_STATS_VTABLEVAR);
            if (x->vtableVar && symHooks.buildVtableInit) symHooks.buildVtableInit(udt, x->vtableVar);
        }
    }
    if (!symHooks.buildImplicitBody) return;
    const std::pair<Symbol*, int> bodies[] = {
        {record->defaultCtor, SYM_IMPL_DEFCTOR},     {record->let, SYM_IMPL_LET},
        {record->copyCtorConst, SYM_IMPL_COPYCTORCONST}, {record->copyCtor, SYM_IMPL_COPYCTOR},
        {record->dtor, SYM_IMPL_DTOR},               {record->dtorDeleting, SYM_IMPL_DTORDELETING},
    };
    for (const auto& [proc, kind] : bodies) {
        // Null means that the member was not generated, because the type did not need it or an
        // error was reported.
        if (!proc) continue;
        symPushContext(udt, true);
        symHooks.buildImplicitBody(udt, proc, kind);
        symPopContext(true);
    }
    udt->stats |= SYM_STATS_IMPLBODIESDONE;
}

void symDefineRttiAndObject() {
    constexpr Dtype PTR = DT_PTR_STEP;
    Symbol* rtti = symUdtBegin(nullptr, nullptr, nullptr, "zq_RTTI$", "zq_RTTI$", false, 0, false, 0, SYM_NEW_KEEPCASE);
    if (!rtti) return;
    symUdtAddField(rtti, "stdlibvtable", 0, nullptr, DT_ANY + PTR, nullptr, 0, 0, 0);
    symUdtAddField(rtti, "id", 0, nullptr, DT_ZSTRING + PTR, nullptr, 0, 0, 0);
    // The field points to the type being defined, which works before symUdtEnd because a pointer's
    // size does not depend on its target.
    symUdtAddField(rtti, "rttibase", 0, nullptr, DT_STRUCT + PTR, rtti, 0, 0, 0);
    symUdtEnd(rtti, false);
    ms.rttiType = rtti;

    const char* name = cfgGetOption(CFG_OPT_LANG) == CFG_LANG_QB ? "__OBJECT" : "OBJECT";
    Symbol* obj = symUdtBegin(nullptr, nullptr, nullptr, name, "zq_Object$", false, 0, true, 0, 0);
    if (!obj) return;
    ms.objectType = obj;
    obj->stats |= SYM_STATS_HASVTABLE;
    symUdtAddField(obj, "vptr$", 0, nullptr, DT_ANY + PTR, nullptr, 0, 0, 0);
    constexpr uint64_t CTOR = SYM_PATTRIB_OVERLOADED | SYM_PATTRIB_METHOD | SYM_PATTRIB_CONSTRUCTOR;
    // The first round declares the constructor without parameters, the second the copy constructor
    // from a const object. Neither gets SYM_PROC_DEFINITION, so they are declarations only.
    for (int copy = 0; copy < 2; copy++) {
        Symbol* h = symNewProcHeader({});
        symAddThisParam(obj, h);
        if (copy) symAddParameter(h, "__ZQ_RHS__", CONST_UDT, obj, 0, PARAM_BYREF, 0);
        if (!symAddSpecialProc(h, nullptr, 0, CTOR, CALLCONV_CDECL, 0)) symDelete(h, false);
    }
    symUdtEnd(obj, true);

    // A fixed name: module start must not use up automatic names.
    Symbol* var = symAddVariable("__zq_ZTS6Object", "__zq_ZTS6Object", DT_STRUCT, rtti, 0, 0, nullptr,
                                 SYM_ATTRIB_SHARED | SYM_ATTRIB_EXTERN, SYM_VAR_KEEPCASE | SYM_VAR_NOCHECK);
    if (var) {
        // Makes varName use the alias in place of the name with "$" appended.
        var->stats |= SYM_STATS_ALIASGIVEN;
        symUdtGetExtension(obj)->rttiVar = var;
    }
}
