// Procedures as far as the rest of the symbol table needs them: deletion of
// a procedure with its parameters and locals, parameter lengths, and the
// forward-reference test. Declaration, overloads and ABI facts build on this.
#include "sym.h"

#include <cstdlib>

int64_t symCalcParamLen(Dtype dtype, const Symbol* subtype, int mode) {
    int64_t p = symPointerSize();
    if (mode == PARAM_BYREF || mode == PARAM_BYDESC) return p;
    int64_t len = symCalcLen(dtype, subtype);
    if (len <= 0) return p;
    return (len + p - 1) / p * p;
}

void symProcCalcRealResult(Symbol* proc) {
    proc->proc.realDtype = proc->dtype;
    proc->proc.realSubtype = proc->subtype;
}

namespace {
bool typeUsesFwdRef(Dtype d, const Symbol* subtype, int depth) {
    if (dtypeBase(d) == DT_FWDREF) return true;
    // A prototype may mention itself through its own parameters.
    if (dtypeBase(d) == DT_FUNCTION && subtype && depth < 16) {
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
    SymbolList* params = &proc->proc.paramList;
    while (params->tail) symFree(params->tail);
    SymbolList* locals = &proc->proc.localList;
    while (locals->tail) symDelete(locals->tail, true);
    std::free(proc->proc.procExt);
    proc->proc.procExt = nullptr;
    symFree(proc);
}

// Overload comparison and signature texts come with overload resolution;
// until then prototypes never match and read as their name.
int symCompareOverride(const Symbol*, const Symbol*) { return 0; }

std::string symProcSignatureText(const Symbol* proto) {
    return proto && proto->name ? proto->name : "function";
}
