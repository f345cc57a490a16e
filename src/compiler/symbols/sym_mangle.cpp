// Mangled link names of overloaded, namespaced and member procedures, their
// parameter types, operators, constructors, destructors and types, with the
// substitution list that makes a repeated type a back reference. Every name
// starts from an empty list; callers reset it after each name.
#include "symbols/sym.h"

#include <vector>

#include "base/cfg.h"

namespace {

// A type already written in the current name. Both members must match exactly for a back
// reference, so a pointer to a struct and the struct itself are separate entries.
struct Subst {
    Dtype dtype;
    const Symbol* subtype;
};

struct MangleState {
    std::vector<Subst> list;  // id = index
};
MangleState mg;

// The flags tell symMangleTypeInto where the type stands. FLAG_CONST means a const at this level
// is significant and must be written; without it the const is dropped.
constexpr int FLAG_CONST = 0x1;
constexpr int FLAG_PTR = 0x2;
constexpr int FLAG_REF = 0x4;
// Set while an owner is written inside an open N...E, so that the inner levels add no N and E of
// their own.
constexpr int FLAG_OWNER = 0x8;

void reg(Dtype dtype, const Symbol* subtype) { mg.list.push_back({dtype, subtype}); }

// Appends a back reference and returns true if the type is listed, else leaves the text alone. The
// first entry has no number and later ones count from zero in base 36: id 0 gives S_, id 1 gives
// S0_, id 11 gives SA_ and id 37 gives S10_.
bool findSubst(std::string& text, Dtype dtype, const Symbol* subtype) {
    for (size_t id = 0; id < mg.list.size(); id++) {
        if (mg.list[id].dtype != dtype || mg.list[id].subtype != subtype) continue;
        text += 'S';
        if (id > 0) {
            std::string digits;
            // The exit test comes after the digit is stored, so a value of 0 still yields one
            // digit.
            for (size_t n = id - 1;; n /= 36) {
                digits.insert(digits.begin(), "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[n % 36]);
                if (n < 36) break;
            }
            text += digits;
        }
        text += '_';
        return true;
    }
    return false;
}

bool isGlobal(const Symbol* owner) { return !owner || owner == symGlobalNamespace(); }

Dtype ownerDtype(const Symbol* owner) {
    switch (owner->symClass) {
        case SYM_NAMESPACE: return DT_NAMESPACE;
        case SYM_ENUM: return DT_ENUM;
        default: return DT_STRUCT;
    }
}

// The vendor forms of INTEGER and UINTEGER are used off Unix on 64 bits.
bool integerIsVendor(Dtype whole) {
    if ((cfgEnv.targetFlags & CFG_TFLAG_UNIX) || !cfgIs64Bit()) return false;
    // A type remapped from INTEGER or UINTEGER keeps the plain code; the others take the vendor
    // form.
    DataType r = dtypeRemappedFrom(whole);
    return r != DT_INTEGER && r != DT_UINTEGER;
}

// Longer codes carry their own length: in 8ZQSTRING the 8 counts the letters that follow, and in
// u7INTEGER the u marks a vendor type before a name of 7. These numbers must change with the text.
const char* builtinCode(DataType t, Dtype whole) {
    switch (t) {
        case DT_ANY: return "v";
        case DT_BOOLEAN: return "b";
        case DT_BYTE: return "a";
        case DT_UBYTE: return "h";
        case DT_ZSTRING: return "c";
        case DT_SHORT: return "s";
        case DT_USHORT: return "t";
        case DT_WSTRING: return "w";
        case DT_INTEGER: return integerIsVendor(whole) ? "u7INTEGER" : "l";
        case DT_UINTEGER: return integerIsVendor(whole) ? "u8UINTEGER" : "m";
        case DT_LONG: return "i";
        case DT_ULONG: return "j";
        case DT_LONGINT: return "x";
        case DT_ULONGINT: return "y";
        case DT_SINGLE: return "f";
        case DT_DOUBLE: return "d";
        case DT_STRING: return "8ZQSTRING";
        case DT_VALIST: return "c";
        default: return "";
    }
}

// A by-value parameter passes no flags, so its outermost const leaves no trace in the name. A
// BYREF one goes through the reference branch, where const counts: a const LONG is i by value but
// RKi by reference.
void mangleParam(std::string& text, const Symbol* p) {
    switch (p->param.paramMode) {
        case PARAM_BYREF: symMangleTypeInto(text, p->dtype | DT_REFERENCE, p->subtype, 0); break;
        case PARAM_BYDESC: symMangleTypeInto(text, DT_STRUCT | DT_REFERENCE, p->param.descType, FLAG_CONST); break;
        case PARAM_VARARG: text += 'z'; break;
        default: symMangleTypeInto(text, p->dtype, p->subtype, 0); break;
    }
}

// Operators without a standard code use v, a digit for the operand count, then a length and a
// name: v28selfidiv has 2 operands and an 8-letter name. Rows with a null code depend on the
// parameter count and are settled in symMangleOperatorName.
struct OpCode {
    int op;
    const char* code;
};
constexpr OpCode opCodes[] = {
    {0, "aS"},         {1, "pL"},          {2, "mI"},          {3, "mL"},          {4, "dV"},
    {5, "v28selfidiv"}, {6, "rM"},         {7, "aN"},          {8, "oR"},          {9, "aA"},
    {10, "oO"},        {11, "eO"},         {12, "v27selfeqv"}, {13, "v27selfimp"}, {14, "lS"},
    {15, "rS"},        {16, "v27selfpow"}, {17, "v27selfcat"}, {18, "nw"},         {19, "na"},
    {20, "dl"},        {21, "da"},         {22, "ad"},         {23, "ix"},         {24, nullptr},
    {25, nullptr},     {26, nullptr},      {28, "pl"},         {29, "mi"},         {30, "ml"},
    {31, "dv"},        {32, "v24idiv"},    {33, "rm"},         {34, "an"},         {35, "or"},
    {36, "aa"},        {37, "oo"},         {38, "eo"},         {39, "v23eqv"},     {40, "v23imp"},
    {41, "ls"},        {42, "rs"},         {43, "v23pow"},     {44, "v23cat"},     {45, "eq"},
    {46, "gt"},        {47, "lt"},         {48, "ne"},         {49, "ge"},         {50, "le"},
    {52, "co"},        {53, "ps"},         {54, "ng"},         {56, "v13abs"},     {57, "v13sgn"},
    {58, "v13sin"},    {59, "v14asin"},    {60, "v13cos"},     {61, "v14acos"},    {62, "v13tan"},
    {63, "v13atn"},    {65, "v13sqr"},     {68, "v13log"},     {69, "v13exp"},     {70, "v13int"},
    {71, "v13fix"},    {72, "v14frac"},    {73, "v13len"},     {76, "de"},         {77, "pt"},
    {78, "nw"},        {79, "na"},         {80, "dl"},         {81, "da"},
};

}  // namespace

void symMangleModuleInit() { mg.list.clear(); }
void symMangleModuleEnd() { mg = MangleState{}; }
void symMangleResetSubst() { mg.list.clear(); }

// Sets the current list aside, so the text holds no back reference to the outer name, and the
// outer ids are unchanged afterwards.
void symMangleTypeIsolated(std::string& text, Dtype dtype, const Symbol* subtype) {
    std::vector<Subst> outer;
    outer.swap(mg.list);
    symMangleTypeInto(text, dtype, subtype, 0);
    mg.list.swap(outer);
}

Symbol* symOwnerOf(const Symbol* sym) {
    if (!sym) return nullptr;
    // An anonymous struct is owned by the type that encloses it, not by the owner of its hash
    // table.
    if (sym->symClass == SYM_STRUCT && (sym->udt.udtFlags & UDT_ANON)) return sym->udt.anonParent;
    return sym->hashNode ? sym->hashNode->owner : nullptr;
}

// Returns -1 for yes and 0 for no. The order matters: a mangling of 4 wins over the runtime and
// extern flags, and these win over the owner and overload tests. A global procedure is mangled
// only when overloaded.
int symIsMangled(const Symbol* sym) {
    if (sym->mangling == 4) return -1;
    if (sym->stats & (SYM_STATS_RTLPROC | SYM_STATS_INEXTERN)) return 0;
    if (sym->mangling == 6 && !(sym->attrib & SYM_ATTRIB_IMPLICIT)) return 0;
    if (!isGlobal(symOwnerOf(sym))) return -1;
    return sym->symClass == SYM_PROC && (sym->pattrib & SYM_PATTRIB_OVERLOADED) ? -1 : 0;
}

void symMangleSourceName(std::string& text, const Symbol* sym) {
    std::string_view name = sym->alias ? sym->alias : sym->name ? sym->name : "";
    text += std::to_string(name.size());
    text += name;
    if (sym->symClass == SYM_STRUCT && (sym->attrib & SYM_ATTRIB_DESCRIPTOR)) {
        Dtype d;
        Symbol* sub;
        symDescTypeGetElement(sym, &d, &sub);
        text += 'I';
        symMangleTypeInto(text, d, sub, FLAG_CONST);
        text += 'E';
    }
}

// Opens the nested name but does not write the closing E. Owners run from outermost to innermost:
// B inside A gives N1A1B, or NK1A1B for a const method. A global owner writes nothing.
void symMangleNestedPrefix(std::string& text, const Symbol* owner, bool registerSubst, bool constMethod) {
    if (isGlobal(owner)) return;
    if (registerSubst) {
        // The scratch text is thrown away; the call is made for its side effect of registering the
        // owner and its own owners, so later parameters can refer back to them.
        std::string scratch;
        symMangleTypeInto(scratch, ownerDtype(owner), owner, 0);
    }
    text += 'N';
    if (constMethod) text += 'K';
    std::vector<const Symbol*> chain;
    for (const Symbol* o = owner; !isGlobal(o); o = symOwnerOf(o)) chain.push_back(o);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) symMangleSourceName(text, *it);
}

// An empty list is written as v, also when the skipped instance parameter was the only one.
void symMangleParamList(std::string& text, const Symbol* proc, bool skipThis) {
    const Symbol* p = proc->proc.paramList.head;
    if (skipThis && p && (p->attrib & SYM_ATTRIB_INSTANCEPARAM)) p = p->next;
    if (!p) {
        text += 'v';
        return;
    }
    for (; p; p = p->next) mangleParam(text, p);
}

const char* symMangleOperatorName(const Symbol* proc) {
    if (!proc->proc.procExt) return "";
    int op = int(proc->proc.procExt->opIndex);
    // The instance counts as a parameter for methods. A FOR method with one explicit parameter
    // thus has n = 2 and gives v13for, while one with none gives v03for.
    int n = symProcParamCountNoThis(proc) + ((proc->pattrib & SYM_PATTRIB_METHOD) ? 1 : 0);
    switch (op) {
        case 24: return n == 2 ? "v13for" : "v03for";
        case 25: return n == 2 ? "v14step" : "v04step";
        case 26: return n == 3 ? "v24next" : "v14next";
        default: break;
    }
    for (const OpCode& c : opCodes)
        if (c.op == op) return c.code ? c.code : "";
    return "";
}

// Looks the type up first, then peels one outer layer per call. Each layer is registered after its
// recursion, so inner types get lower ids. A BYREF Foo gives R3Foo, with Foo as id 0 and the
// reference as id 1; a second one is then S0_. Changing the order of registration changes the link
// names.
void symMangleTypeInto(std::string& text, Dtype dtype, const Symbol* subtype, int flags) {
    if (findSubst(text, dtype, subtype)) return;
    if (dtypeBasePtr(dtype) == DT_FWDREF || (dtypeBase(dtype) == DT_FWDREF)) dtype = (dtype & ~DT_BASE_MASK) | DT_STRUCT;
    if (dtype & DT_REFERENCE) {
        text += 'R';
        symMangleTypeInto(text, dtype & ~DT_REFERENCE, subtype, flags | FLAG_CONST | FLAG_REF);
        reg(dtype, subtype);
        return;
    }
    constexpr Dtype TOPCONST = Dtype(1) << DT_CONST_SHIFT;
    if (dtype & TOPCONST) {
        if (flags & FLAG_CONST) {
            text += 'K';
            symMangleTypeInto(text, dtype & ~TOPCONST, subtype, flags);
            reg(dtype, subtype);
        } else {
            // A dropped const registers nothing here, so the type shares the entry of its
            // non-const form.
            symMangleTypeInto(text, dtype & ~TOPCONST, subtype, flags);
        }
        return;
    }
    if (dtypeIsPtr(dtype)) {
        text += 'P';
        symMangleTypeInto(text, dtypeDeref(dtype), subtype, flags | FLAG_CONST | FLAG_PTR);
        reg(dtype, subtype);
        return;
    }
    DataType base = dtypeBase(dtype);
    switch (base) {
        case DT_STRUCT:
        case DT_ENUM: {
            if (!subtype) return;
            // A va_list record gets a prefix before its name. On x86-64 it depends on the
            // position: A1_ below a pointer or reference, P when passed by value.
            if (base == DT_STRUCT && dtypeRemappedFrom(dtype) == DT_VALIST) {
                int kind = symGetVaListKind(dtype, subtype);
                if (kind == VALIST_X86_64_SYSV)
                    text += (flags & (FLAG_PTR | FLAG_REF)) ? "A1_" : "P";
                else if (kind == VALIST_AARCH64 || kind == VALIST_ARM)
                    text += "St";
            }
            const Symbol* owner = symOwnerOf(subtype);
            if (isGlobal(owner)) {
                symMangleSourceName(text, subtype);
            } else if (flags & FLAG_OWNER) {
                symMangleTypeInto(text, ownerDtype(owner), owner, FLAG_OWNER);
                symMangleSourceName(text, subtype);
            } else {
                // Only the outermost level writes N and E. Struct B in namespace A gives N1A1BE
                // and registers A as id 0 and B as id 1; a struct C in A is then NS_1CE.
                text += 'N';
                symMangleTypeInto(text, ownerDtype(owner), owner, FLAG_OWNER);
                symMangleSourceName(text, subtype);
                text += 'E';
            }
            reg(dtype, subtype);
            return;
        }
        case DT_NAMESPACE: {
            if (isGlobal(subtype)) return;
            const Symbol* owner = symOwnerOf(subtype);
            if (!isGlobal(owner)) symMangleTypeInto(text, ownerDtype(owner), owner, FLAG_OWNER);
            symMangleSourceName(text, subtype);
            reg(dtype, subtype);
            return;
        }
        case DT_FUNCTION: {
            if (!subtype) return;
            text += 'F';
            if (subtype->pattrib & SYM_PATTRIB_RETURNS_BYREF) text += 'R';
            Dtype result = subtype->dtype == DT_NOTYPE ? Dtype(0) : subtype->dtype;
            // The const of the result is written by hand, because the call below passes no flags
            // and would drop it.
            if (result & TOPCONST) text += 'K';
            symMangleTypeInto(text, result, subtype->subtype, 0);
            // The instance parameter is kept, as it is part of the procedure's type.
            symMangleParamList(text, subtype, false);
            text += 'E';
            reg(dtype, subtype);
            return;
        }
        default: break;
    }
    DataType remapped = dtypeRemappedFrom(dtype);
    // The type it was remapped from decides the code, except for INTEGER, UINTEGER and DT_VALIST,
    // where the base stays and builtinCode looks at the whole type.
    if (remapped != 0 && remapped != DT_INTEGER && remapped != DT_UINTEGER && remapped != DT_VALIST) base = remapped;
    text += builtinCode(base, dtype);
    // Plain one-letter types are not registered, so they are repeated in full and use up no id.
    // Two by-value STRING parameters give 8ZQSTRINGS_, but two LONG ones give ii.
    if (base == DT_STRING || ((base == DT_INTEGER || base == DT_UINTEGER) && integerIsVendor(dtype)))
        reg(dtype, subtype);
}
