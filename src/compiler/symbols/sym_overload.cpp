// Overload resolution: the score of one argument against one parameter, the
// sum over a candidate, the choice among candidates (ties are ambiguous,
// ERR_AMBIGUOUS_CALL), the operator, conversion and constructor lookups built on it,
// and the comparison of an override with the method it overrides. Scoring
// itself never reports; only a chosen winner is rescored aloud.
#include "symbols/sym.h"

#include "ast/ast.h"
#include "base/cfg.h"
#include "base/diag.h"

namespace {

// The bands lie 260 apart. Zero means no match throughout, and the small offsets used below (1299,
// 777, 776) only order candidates within or just under a band.
constexpr int EXACT = 1300;
constexpr int CONST_BAND = 1040;
constexpr int NUMERIC = 780;

bool isThis(const Symbol* p) { return p && (p->attrib & SYM_ATTRIB_INSTANCEPARAM); }
int dclass(Dtype d) { return symTypeInfo(d).dclass; }
// Compares the base type together with the pointer depth and ignores the const bits, so a pointer
// to a struct is not a struct here.
bool lowIs(Dtype d, Dtype t) { return (d & DT_BASEPTR_MASK) == t; }

// An enum reads as its remap type in numeric comparisons.
DataType numericBase(Dtype d) {
    DataType b = dtypeBase(d);
    if (b == DT_ENUM) b = symDataTypeTable[DT_ENUM].remap;
    return b;
}

// The cost is taken from argument to parameter and subtracted from 780: a cost of 3 gives 777.
int numeric(Dtype p, Dtype a) { return NUMERIC - symTypeCost(numericBase(a), numericBase(p)); }

// Ranks a match reached through a cast below the same match made directly: an exact cast result
// falls from 1300 to 780, one at 1040 falls to 520.
int castScore(int c) {
    if (c >= CONST_BAND) return c - 520;
    if (c >= NUMERIC) return c - NUMERIC;
    return 60;
}

int castResultScore(const Symbol* cast, Dtype p, const Symbol* psub) {
    return symScalarScore(p, psub, cast->dtype, cast->subtype, nullptr, PARAM_BYVAL);
}

// A property accessor of the wrong kind yields -1, which is below any argument count, so the count
// test in candidateScore rejects it.
int candidateParams(const Symbol* proc, int flags) {
    int n = symProcParamCountNoThis(proc);
    if (proc->pattrib & SYM_PATTRIB_PROPERTY) {
        bool getter = symProcIsGetter(proc);
        if (getter != bool(flags & SYM_OVL_GETTER)) return -1;
    }
    return n;
}

// The sum of argument scores, 0 when not acceptable; *exact counts the
// arguments that scored in the const band or above.
int candidateScore(const Symbol* proc, int n, const CallArgList* args, int flags, int* exact) {
    *exact = 0;
    int c = candidateParams(proc, flags);
    if (c < n) return 0;
    int sum = 0;
    const Symbol* p = symProcFirstParamNoThis(proc);
    // With no list, or one shorter than n, the remaining positions are scored with a null
    // expression, which symArgScore accepts only for parameters that have a default.
    const CallArg* a = args ? args->head : nullptr;
    for (int i = 0; i < n && p; i++, p = p->next, a = a ? a->next : nullptr) {
        int s = symArgScore(p, a ? a->expr : nullptr, a ? a->mode : -1, flags);
        if (s == 0) return 0;
        if (s >= CONST_BAND) (*exact)++;
        sum += s;
    }
    // Parameters past the n arguments must be optional, or the call would leave them without a
    // value.
    for (; p; p = p->next)
        if (!p->param.defaultExpr && p->param.paramMode != PARAM_VARARG) return 0;
    if (sum <= 0 && n != 0) return 0;
    // A call without arguments has no sum, so 1 stands for "acceptable". Two such candidates both
    // score 1 and are therefore ambiguous.
    return n == 0 ? 1 : sum;
}

void reportMember(int err, const Symbol* proc, int flags) {
    if (flags & SYM_OVL_SILENT) return;
    if (err == ERR_ILLEGAL_MEMBER_ACCESS)
        diagErrorEx(ERR_ILLEGAL_MEMBER_ACCESS, symProcGetFullName(proc), 0, DIAG_COMMA, nullptr);
    else if (err)
        diagError(err);
}

// The access check comes after the choice, so an inaccessible candidate can win and then fail the
// lookup; the next best is not tried. *err is set even under SYM_OVL_SILENT, which only mutes the
// message.
Symbol* withAccess(Symbol* winner, int* err, int flags) {
    if (winner && !symCheckAccess(winner)) {
        *err = ERR_ILLEGAL_MEMBER_ACCESS;
        reportMember(ERR_ILLEGAL_MEMBER_ACCESS, winner, flags);
        return nullptr;
    }
    return winner;
}

bool udtOrEnum(const AstNode* n) {
    if (!n) return false;
    Dtype low = n->dtype & DT_BASEPTR_MASK;
    return low == DT_STRUCT || low == DT_ENUM;
}

Symbol* udtOf(const AstNode* n) { return n && lowIs(n->dtype, DT_STRUCT) ? n->subtype : nullptr; }

// Argument list without allocation, with room for two operands. The links point into items, so the
// pool must stay in place while the list is used, and must not be copied.
struct ArgPool {
    CallArg items[2];
    CallArgList list{};
    void add(const AstNode* e) {
        CallArg& a = items[list.count];
        // Mode -1 means that no passing mode was written at the call.
        a = CallArg{const_cast<AstNode*>(e), -1, nullptr};
        if (list.tail)
            list.tail->next = &a;
        else
            list.head = &a;
        list.tail = &a;
        list.count++;
    }
};

}  // namespace

// Scores by data class, with p as the receiving type and a as the given one. arg may be null when
// only types are known, as for a cast result; the cases that need to look at the expression then
// fail.
int symScalarScore(Dtype p, const Symbol* psub, Dtype a, const Symbol* asub, const AstNode* arg, int mode) {
    int pc = dclass(p), ac = dclass(a);
    if (pc > DATACLASS_STRING) return 0;
    Dtype pl = p & DT_BASEPTR_MASK, al = a & DT_BASEPTR_MASK;
    const Dtype ZPTR = DT_ZSTRING + DT_PTR_STEP, WPTR = DT_WSTRING + DT_PTR_STEP;
    if (pc == DATACLASS_INTEGER && ac == DATACLASS_INTEGER) {
        if (pl == DT_ZSTRING) return al == DT_ZSTRING ? EXACT : al == DT_WSTRING ? 777 : 0;
        if (pl == DT_WSTRING) return al == DT_ZSTRING ? 777 : al == DT_WSTRING ? EXACT : 0;
        // One point under the direct match, so for a ZSTRING argument a ZSTRING parameter (1300)
        // beats a ZSTRING PTR one (1299).
        if (pl == ZPTR && al == DT_ZSTRING) return 1299;
        if (pl == ZPTR && al == DT_WSTRING) return 776;
        if (pl == WPTR && al == DT_ZSTRING) return 776;
        if (pl == WPTR && al == DT_WSTRING) return 1299;
        // Text is not a number: a ZSTRING or WSTRING argument reaches the other integer-class
        // parameters only when it is a dereference.
        if ((al == DT_ZSTRING || al == DT_WSTRING) && pl != ZPTR && pl != WPTR &&
            !(arg && arg->cls == AST_NODECLASS_DEREF))
            return 0;
        bool pp = dtypeIsPtr(p), ap = dtypeIsPtr(a);
        if (!pp) return ap ? 0 : numeric(p, a);
        // A plain integer for a pointer parameter is left to the hook, which has to see the
        // expression. Its score of 1 loses to every other match.
        if (!ap) {
            if (!arg) return 0;
            return symHooks.intAsPointerOk && symHooks.intAsPointerOk(p, psub, arg) ? 1 : 0;
        }
        // An ANY PTR on either side fits any pointer, but at 780 it stays behind an exactly typed
        // one.
        if (lowIs(p, Dtype(DT_ANY + DT_PTR_STEP)) || lowIs(a, Dtype(DT_ANY + DT_PTR_STEP))) return NUMERIC;
        return symTypeMatchScore(p, psub, mode, a, asub);
    }
    if (pc == DATACLASS_INTEGER && ac == DATACLASS_FLOAT) return dtypeIsPtr(p) ? 0 : numeric(p, a);
    // A string argument prefers the narrow forms: ZSTRING 1299, ZSTRING PTR 1298, WSTRING 777,
    // WSTRING PTR 776. Other integer-class parameters refuse it.
    if (pc == DATACLASS_INTEGER && ac == DATACLASS_STRING) {
        if (pl == DT_ZSTRING) return 1299;
        if (pl == ZPTR) return 1298;
        if (pl == DT_WSTRING) return 777;
        if (pl == WPTR) return 776;
        return 0;
    }
    if (pc == DATACLASS_FLOAT && ac == DATACLASS_INTEGER) return dtypeIsPtr(a) ? 0 : numeric(p, a);
    if (pc == DATACLASS_FLOAT && ac == DATACLASS_FLOAT) return numeric(p, a);
    if (pc == DATACLASS_STRING && ac == DATACLASS_STRING) return EXACT;
    if (pc == DATACLASS_STRING && ac == DATACLASS_INTEGER) return al == DT_ZSTRING ? 1298 : al == DT_WSTRING ? 778 : 0;
    return 0;
}

// Tries the cheap structural matches first, then user-defined constructors and casts. The
// constructor path re-enters this function through symFindBestOverload, and flags records which
// conversions are already in use.
int symArgScore(const Symbol* param, const AstNode* arg, int mode, int flags) {
    if (!arg) return param->param.defaultExpr ? EXACT : 0;
    int pmode = param->param.paramMode;
    if (pmode == PARAM_VARARG) return NUMERIC;
    Dtype p = param->dtype, a = arg->dtype;
    const Symbol* psub = param->subtype;
    const Symbol* asub = arg->subtype;
    // An array descriptor cannot be converted, so both sides must be BYDESC and the element types
    // must match at 1040 or better. Dimensions are compared only when both counts are known, that
    // is, above zero.
    if (pmode == PARAM_BYDESC) {
        if (mode != PARAM_BYDESC) return 0;
        int s = symTypeMatchScore(p, psub, pmode, a, asub);
        if (s < CONST_BAND) return 0;
        const Symbol* array = arg->sym;
        if (param->param.descDims > 0 && array && array->var.dimCount > 0 && array->var.dimCount != param->param.descDims)
            return 0;
        return s;
    }
    // BYVAL given to a BYREF parameter means the argument is itself the address. It must be an
    // integer-class value of pointer size, and it is matched against a pointer to the parameter's
    // type.
    if (pmode == PARAM_BYREF && mode == PARAM_BYVAL && dclass(a) != DATACLASS_UDT) {
        if (dclass(a) != DATACLASS_INTEGER || symTypeInfo(a).size != symPointerSize()) return 0;
        p = dtypeAddrOf(p);
    }
    if ((p & DT_BASEPTR_MASK) == (a & DT_BASEPTR_MASK)) {
        int base = 0;
        if (psub == asub)
            base = EXACT;
        else if (dtypeBase(p) == DT_STRUCT) {
            // Each step up the inheritance chain costs 10, so a direct base scores 1290 and its
            // parent 1280, and the nearest base wins.
            int n = symUdtBaseDistance(asub, psub);
            base = n > 0 ? EXACT - 10 * n : 0;
        } else if (dtypeBase(p) == DT_FUNCTION) {
            // Procedure pointers are compatible under the same rules as an override, with the
            // parameter's signature in the role of the overridden one.
            base = symCompareOverride(psub, asub);
        }
        if (base <= 0) return 0;
        if ((p & DT_CONST_MASK) == (a & DT_CONST_MASK)) return base;
        int level = 0;
        if (!symCheckConstCompat(p, a, psub, asub, pmode, &level)) return 0;
        // A const difference moves an exact match from 1300 to 1040, plus 10 per level: level 1
        // gives 1050, still high enough for candidateScore to count it as exact.
        return (base > CONST_BAND ? base - 260 : base) + 10 * level;
    }
    if (lowIs(p, DT_STRUCT)) {
        int err = 0;
        // SYM_OVL_NOCTOR stops the constructor's own parameter from looking for another
        // constructor, which would allow chains of conversions or endless recursion. The flat 580
        // ignores how well the constructor fits.
        if (!(flags & SYM_OVL_NOCTOR) &&
            symFindCtorForArg(const_cast<Symbol*>(psub), arg, mode, &err, (flags | SYM_OVL_NOCTOR | SYM_OVL_SILENT)))
            return 580;
        if (!(flags & SYM_OVL_NOCAST)) {
            Symbol* cast = symFindCastOverload(DT_STRUCT, const_cast<Symbol*>(psub), arg, &err,
                                               flags | SYM_OVL_NOCAST | SYM_OVL_SILENT);
            if (cast) return castScore(castResultScore(cast, p, psub));
        }
        return 0;
    }
    // An enum parameter accepts nothing by conversion: whatever failed the same-type test above
    // falls through to 0. An enum argument for a numeric parameter is fine and is scored here by
    // its remap type.
    if (!lowIs(p, DT_ENUM) && !lowIs(a, DT_STRUCT)) return symScalarScore(p, psub, a, asub, arg, pmode);
    if (!lowIs(p, DT_ENUM) && !(flags & SYM_OVL_NOCAST)) {
        int err = 0;
        Symbol* cast = symFindCastOverload(p, const_cast<Symbol*>(psub), arg, &err, flags | SYM_OVL_NOCAST | SYM_OVL_SILENT);
        if (cast) return castScore(castResultScore(cast, p, psub));
    }
    return 0;
}

// A null result with *err at 0 means that no candidate fits; with ERR_AMBIGUOUS_CALL, several fit
// equally well. The ambiguity is not reported here, so callers do that or pass *err on.
Symbol* symFindBestOverload(Symbol* chain, int n, const CallArgList* args, int* err, int flags) {
    *err = 0;
    Symbol* best = nullptr;
    int bestScore = 0, ties = 0;
    for (Symbol* c = chain; c; c = c->proc.nextOverload) {
        int exact = 0;
        int s = candidateScore(c, n, args, flags | SYM_OVL_SILENT, &exact);
        if (s <= 0) continue;
        // Ties count only at the current best score and restart at 1 when it is beaten: scores of
        // 777, 777 and 1300 select the third without ambiguity.
        if (best && s <= bestScore) {
            if (s == bestScore) ties++;
            continue;
        }
        // An operator needs at least one operand in the const band or above; otherwise it could be
        // chosen through conversions on both sides.
        if ((flags & SYM_OVL_OPERATOR) && exact == 0) continue;
        best = c;
        bestScore = s;
        ties = 1;
    }
    if (!best) return nullptr;
    if (ties > 1) {
        *err = ERR_AMBIGUOUS_CALL;
        return nullptr;
    }
    int exact = 0;
    return candidateScore(best, n, args, flags & ~SYM_OVL_SILENT, &exact) > 0 ? best : nullptr;
}

Symbol* symFindBinaryOpOverload(int opIndex, const AstNode* left, const AstNode* right, int* err) {
    *err = 0;
    // With neither operand a UDT or an enum the global operator chain is not consulted, so
    // overloads cannot take over operations on built-in types.
    if (!udtOrEnum(left) && !udtOrEnum(right)) return nullptr;
    Symbol* chain = symGetOpOverloads(nullptr, opIndex);
    if (!chain) return nullptr;
    ArgPool a;
    a.add(left);
    a.add(right);
    Symbol* s = symFindBestOverload(chain, 2, &a.list, err, SYM_OVL_OPERATOR);
    if (*err) diagError(*err);
    return s;
}

Symbol* symFindUnaryOpOverload(int opIndex, const AstNode* operand, int* err) {
    *err = 0;
    if (!udtOrEnum(operand)) return nullptr;
    Symbol* chain = symGetOpOverloads(nullptr, opIndex);
    if (!chain) return nullptr;
    ArgPool a;
    a.add(operand);
    Symbol* s = symFindBestOverload(chain, 1, &a.list, err, SYM_OVL_OPERATOR);
    if (*err) diagError(*err);
    return s;
}

// The chain comes from the left operand's type, so that operand is the instance and only the right
// one is scored. Member operators are also subject to the access check, unlike the global ones
// above.
Symbol* symFindSelfOpOverload(int opIndex, const AstNode* left, const AstNode* right, int* err) {
    *err = 0;
    Symbol* udt = udtOf(left);
    if (!udt || !udt->udt.udtExt) return nullptr;
    Symbol* chain = symGetOpOverloads(udt, opIndex);
    if (!chain) return nullptr;
    ArgPool a;
    a.add(right);
    Symbol* s = symFindBestOverload(chain, 1, &a.list, err, 0);
    if (*err) {
        diagError(*err);
        return nullptr;
    }
    return withAccess(s, err, 0);
}

Symbol* symFindUdtUnaryMemberOp(int opIndex, const AstNode* operand, int* err) {
    *err = 0;
    Symbol* udt = udtOf(operand);
    if (!udt) return nullptr;
    Symbol* chain = symGetOpOverloads(udt, opIndex);
    if (!chain) return nullptr;
    // The operand is the instance, so no arguments are left: every candidate whose parameters are
    // all optional scores 1, and two of them are ambiguous.
    Symbol* s = symFindBestOverload(chain, 0, nullptr, err, 0);
    if (*err) {
        diagError(*err);
        return nullptr;
    }
    return withAccess(s, err, 0);
}

Symbol* symFindCastOverload(Dtype wantedDtype, Symbol* wantedSubtype, const AstNode* expr, int* err, int flags) {
    *err = 0;
    Symbol* udt = udtOf(expr);
    if (!udt) return nullptr;
    Symbol* chain = symGetOpOverloads(udt, SYM_OP_CAST);
    if (!chain) return nullptr;
    Symbol* best = nullptr;
    int bestScore = 0, ties = 0;
    // A wanted type of 0 asks for any numeric value: the cast returning the highest base type up
    // to DT_DOUBLE is taken, leaving out pointers and results with a subtype. The first of equals
    // stays, so this path cannot be ambiguous.
    if ((wantedDtype & DT_BASEPTR_MASK) == 0) {
        for (Symbol* c = chain; c; c = c->proc.nextOverload) {
            if (c->subtype) continue;
            DataType b = dtypeBase(c->dtype);
            if (dtypeIsPtr(c->dtype) || b > DT_DOUBLE) continue;
            if (!best || b > dtypeBase(best->dtype)) best = c;
        }
        return withAccess(best, err, flags);
    }
    for (Symbol* c = chain; c; c = c->proc.nextOverload) {
        int s;
        Dtype r = c->dtype;
        // The same type and subtype scores 1300, or 1040 when only bits outside the mask, such as
        // const, differ. A pointer of the same type with another subtype is refused, and
        // SYM_OVL_EXACT ends the search for looser matches there. Struct and enum results do not
        // convert further.
        if ((r & DT_BASEPTR_MASK) == (wantedDtype & DT_BASEPTR_MASK) && c->subtype == wantedSubtype)
            s = r == wantedDtype ? EXACT : CONST_BAND;
        else if ((r & DT_BASEPTR_MASK) == (wantedDtype & DT_BASEPTR_MASK) && dtypeIsPtr(r))
            s = 0;
        else if (flags & SYM_OVL_EXACT)
            s = 0;
        else if (dtypeBase(r) == DT_STRUCT || dtypeBase(r) == DT_ENUM || lowIs(wantedDtype, DT_STRUCT))
            s = 0;
        else
            s = symScalarScore(r, c->subtype, wantedDtype, wantedSubtype, nullptr, PARAM_BYVAL);
        if (s <= 0) continue;
        if (s > bestScore) {
            best = c;
            bestScore = s;
            ties = 1;
        } else if (s == bestScore) {
            ties++;
        }
    }
    // As in symFindBestOverload, only a tie at the top matters. The error is set in any case, but
    // printed only when not silent, since symArgScore uses this lookup as a probe.
    if (ties > 1) {
        *err = ERR_AMBIGUOUS_CALL;
        if (!(flags & SYM_OVL_SILENT)) diagError(ERR_AMBIGUOUS_CALL);
        return nullptr;
    }
    return withAccess(best, err, flags);
}

Symbol* symFindCtorForArg(Symbol* udt, const AstNode* expr, int mode, int* err, int flags) {
    *err = 0;
    Symbol* chain = symUdtGetCtorHead(udt);
    if (!chain) return nullptr;
    // A one-node list on the stack, serving as both head and tail; it is needed only during the
    // call below.
    CallArg a{const_cast<AstNode*>(expr), mode, nullptr};
    CallArgList list{&a, &a, 1};
    return symFindBestOverload(chain, 1, &list, err, flags);
}

// Gives the weakest score among result and parameters, or 0 with the reason in *err. proc1 is the
// overridden side and proc2 the overrider. err may be null for callers that want only the score.
int symCompareOverride(const Symbol* proc1, const Symbol* proc2, int* err) {
    int dummy = 0;
    if (!err) err = &dummy;
    *err = 0;
    if (!proc1 || !proc2) {
        *err = ERR_OVERRIDE_PARAMS_MISMATCH;
        return 0;
    }
    bool ref1 = proc1->pattrib & SYM_PATTRIB_RETURNS_BYREF, ref2 = proc2->pattrib & SYM_PATTRIB_RETURNS_BYREF;
    // A procedure without a result type is compared as type 0, so that two of them match each
    // other.
    Dtype r1 = proc1->dtype == DT_NOTYPE ? 0 : proc1->dtype;
    Dtype r2 = proc2->dtype == DT_NOTYPE ? 0 : proc2->dtype;
    // The overrider's result must be usable where the overridden one's is expected, hence proc1 as
    // the receiving side. A BYREF result pairs only with another BYREF result.
    int s = symTypeMatchScore(r1, proc1->subtype, ref1 ? PARAM_BYREF : PARAM_BYVAL, r2, proc2->subtype);
    if (s == 0 || ref1 != ref2) {
        *err = ERR_OVERRIDE_RESULT_MISMATCH;
        return 0;
    }
    int c1 = proc1->proc.callConv, c2 = proc2->proc.callConv;
    auto isStd = [](int c) { return c == CALLCONV_STDCALL || c == CALLCONV_STDCALL_MS; };
    // The two stdcall variants are interchangeable here; any other difference in convention is a
    // mismatch.
    if (c1 != c2 && !(isStd(c1) && isStd(c2))) {
        *err = ERR_OVERRIDE_CONV_MISMATCH;
        return 0;
    }
    bool k1 = proc1->attrib & SYM_ATTRIB_CONST, k2 = proc2->attrib & SYM_ATTRIB_CONST;
    if (k1 != k2) {
        *err = k1 ? ERR_OVERRIDE_NOT_CONST : ERR_OVERRIDE_IS_CONST;
        return 0;
    }
    if (proc1->proc.paramCount != proc2->proc.paramCount) {
        *err = ERR_OVERRIDE_PARAMS_MISMATCH;
        return 0;
    }
    const Symbol* a = proc1->proc.paramList.head;
    const Symbol* b = proc2->proc.paramList.head;
    // The instance parameters are skipped because their types naturally differ between base and
    // derived class. They were still included in the count comparison above.
    if ((proc1->pattrib & SYM_PATTRIB_VIRTUAL) && (proc2->pattrib & SYM_PATTRIB_METHOD) && isThis(a) && isThis(b)) {
        a = a->next;
        b = b->next;
    }
    // A result at 1300 with parameters at 1300 and 1290 gives 1290 overall.
    int lowest = s;
    for (; a && b; a = a->next, b = b->next) {
        if (a->param.paramMode != b->param.paramMode ||
            (a->param.paramMode == PARAM_BYDESC && a->param.descDims != b->param.descDims)) {
            *err = ERR_OVERRIDE_PARAMS_MISMATCH;
            return 0;
        }
        // The roles are the reverse of the result's: a caller going through the overridden
        // signature supplies proc1's parameter types, and proc2's parameters have to accept them.
        int ps = symTypeMatchScore(b->dtype, b->subtype, b->param.paramMode, a->dtype, a->subtype);
        if (ps <= 0) {
            *err = ERR_OVERRIDE_PARAMS_MISMATCH;
            return 0;
        }
        if (ps < lowest) lowest = ps;
    }
    return lowest;
}

// Returns -1 when nothing is overridden or the signatures agree, and 0 after reporting the
// mismatch.
int symCheckOverride(Symbol* method, bool isImplicit) {
    Symbol* over = symProcGetOverridden(method);
    if (!over) return -1;
    int err = 0;
    if (symCompareOverride(over, method, &err) > 0) return -1;
    // For an implicit method there is no declaration in the source to point to, so a convention
    // mismatch gets its own message, one for destructors and one for LET.
    if (err == ERR_OVERRIDE_CONV_MISMATCH && isImplicit)
        err = (method->pattrib & (SYM_PATTRIB_DESTRUCTOR | SYM_PATTRIB_DESTRUCTOR0)) ? ERR_IMPLICIT_DTOR_OVERRIDE_CONV
                                                                                     : ERR_IMPLICIT_LET_OVERRIDE_CONV;
    diagError(err);
    return 0;
}
