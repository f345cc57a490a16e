// The built-in function-like macros (RGB, ASSERT, OFFSETOF, LOWORD, BIT and
// the rest): source-text bodies put into the preprocessor's table for every
// module, from the qb table in the qb dialect (names and keywords with the
// "__" prefix that dialect knows the language's own words by), else from the
// normal table.
#include <cstdlib>
#include <cstring>

#include "base/cfg.h"
#include "lex/pp.h"
#include "rtl/rtl.h"
#include "symbols/sym.h"

namespace {

// Enters the built-in macros into the preprocessor from static rows made of text pieces and
// parameter references. rtlMacroModInit picks the table by dialect, declareMacroTable passes over
// rows meant for the other target width, and declareMacro rebuilds a row as the preprocessor's own
// linked parameters and tokens. The assertion, back end and target options are read during that
// pass, so they must be settled before it runs. Depending on its flags, a row is left out,
// declared without a body, or marked as refused.
enum MacroFlags : int64_t {
  MACRO_ASSERTIONS = 0x10,  // a body only when assertions are on
  MACRO_NOTGCC = 0x2000,    // no body with the C back end, refused when used there
  MACRO_32BIT = 0x8000,     // declared for 32-bit targets only
  MACRO_64BIT = 0x10000,    // declared for 64-bit targets only
};

constexpr int kMaxParams = 4;
// The count includes END. The version test uses all twelve: six texts, five parameters and the end
// mark.
constexpr int kMaxTokens = 12;

struct RtlMacroToken {
  int64_t kind;      // MT_PARAM, MT_STRINGIZE, MT_TEXT; -1 ends the body
  int64_t param;     // parameter index of MT_PARAM and MT_STRINGIZE
  const char* text;  // MT_TEXT
};

// Two rows may share a name when one is flagged 32-bit and the other 64-bit, since a target
// declares only one of them.
struct RtlMacroDef {
  const char* name;
  int64_t flags;
  int64_t paramCount;
  const char* params[kMaxParams];
  RtlMacroToken body[kMaxTokens];
};

// These short constructors let a row read like its expansion. VA_ARG is written as peek( then
// parameter 1, a comma, parameter 0 and a closing bracket, so VA_ARG(ap, long) becomes
// peek(long,ap).
constexpr RtlMacroToken T(const char* text) { return {MT_TEXT, 0, text}; }
constexpr RtlMacroToken P(int64_t index) { return {MT_PARAM, index, nullptr}; }
constexpr RtlMacroToken S(int64_t index) { return {MT_STRINGIZE, index, nullptr}; }
// Every body needs this mark. Unused array elements are zero-filled, and a kind of 0 does not stop
// the loop in declareMacro.
constexpr RtlMacroToken END = {-1, 0, nullptr};

// The version test is the same in both tables.
#define ZQ_MIN_VERSION_BODY                                                                                   \
  {T("((__ZQ_VER_MAJOR__ > ("), P(0), T(")) or ((__ZQ_VER_MAJOR__ = ("), P(0),                              \
   T(")) and ((__ZQ_VER_MINOR__ > ("), P(1), T(")) or (__ZQ_VER_MINOR__ = ("), P(1),                        \
   T(") and __ZQ_VER_PATCH__ >= ("), P(2), T(")))))"), END}

// RGB(1, 2, 3) yields &hFF010203, the top byte being set. VA_NEXT rounds the argument size up to
// whole pointers: for 5 bytes and 8-byte pointers, 5 + 8 - 1 = 12, and 12 and -8 is 8. The 64-bit
// HIWORD masks before shifting, so &h100020003 gives 2; the shift alone would give &h10002. The
// BIT family casts its 1 to the operand's own type, so that bits beyond the width of a plain
// integer can be reached. A null name ends the table.
constexpr RtlMacroDef kNormalTable[] = {
    {"RGB", 0, 3, {"R", "G", "B"},
     {T("culng((culng(cubyte("), P(0), T(")) shl 16) or (culng(cubyte("), P(1), T(")) shl 8) or culng(cubyte("),
      P(2), T(")) or (&hFF000000ul))"), END}},
    {"RGBA", 0, 4, {"R", "G", "B", "A"},
     {T("culng((culng(cubyte("), P(0), T(")) shl 16) or (culng(cubyte("), P(1), T(")) shl 8) or culng(cubyte("),
      P(2), T(")) or (culng(cubyte("), P(3), T(")) shl 24))"), END}},
    {"VA_ARG", MACRO_NOTGCC, 2, {"A", "T"}, {T("peek("), P(1), T(","), P(0), T(")"), END}},
    {"VA_NEXT", MACRO_NOTGCC, 2, {"A", "T"},
     {T("(cptr("), P(1), T(" ptr, cptr(byte ptr, "), P(0), T(") + (sizeof("), P(1),
      T(") + sizeof(any ptr)-1 and -sizeof(any ptr)) ) )"), END}},
    {"ASSERT", MACRO_ASSERTIONS, 1, {"E"},
     {T("if ("), P(0), T(") = 0 then zq_Assert(__FILE__, __LINE__, __FUNCTION__, "), S(0), T(") end if"), END}},
    {"ASSERTWARN", MACRO_ASSERTIONS, 1, {"E"},
     {T("if ("), P(0), T(") = 0 then zq_AssertWarn(__FILE__, __LINE__, __FUNCTION__, "), S(0), T(") end if"),
      END}},
    {"OFFSETOF", 0, 2, {"T", "F"}, {T("cint( @cast( "), P(0), T(" ptr, 0 )->"), P(1), T(" )"), END}},
    {"__ZQ_MIN_VERSION__", 0, 3, {"MAJOR", "MINOR", "PATCH_LEVEL"}, ZQ_MIN_VERSION_BODY},
    {"LOWORD", 0, 1, {"X"}, {T("(cuint("), P(0), T(") and &h0000FFFF)"), END}},
    {"HIWORD", MACRO_32BIT, 1, {"X"}, {T("(cuint("), P(0), T(") shr 16)"), END}},
    {"HIWORD", MACRO_64BIT, 1, {"X"}, {T("((cuint("), P(0), T(") and &hFFFF0000u) shr 16)"), END}},
    {"LOBYTE", 0, 1, {"X"}, {T("(cuint("), P(0), T(") and &h000000FF)"), END}},
    {"HIBYTE", 0, 1, {"X"}, {T("((cuint("), P(0), T(") and &h0000FF00) shr 8)"), END}},
    {"BIT", 0, 2, {"X", "Y"},
     {T("((("), P(0), T(") and (cast(typeof("), P(0), T("), 1) shl ("), P(1), T("))) <> 0)"), END}},
    {"BITSET", 0, 2, {"X", "Y"},
     {T("(("), P(0), T(") or (cast(typeof("), P(0), T("), 1) shl ("), P(1), T(")))"), END}},
    {"BITRESET", 0, 2, {"X", "Y"},
     {T("(("), P(0), T(") and not (cast(typeof("), P(0), T("), 1) shl ("), P(1), T(")))"), END}},
    {nullptr, 0, 0, {}, {END}},
};

// Changes to a body usually have to be made in both tables. OFFSETOF needs two rows here because
// its result type is named outright: clng holds 32 bits, __clngint 64. The '&' on the masks
// matters: with a mask of -1, __LOWORD(&h12345678) would return the whole value instead of &h5678.
constexpr RtlMacroDef kQbTable[] = {
    {"__RGB", 0, 3, {"R", "G", "B"},
     {T("__culng((__culng(__cubyte("), P(0), T(")) __shl 16) or (__culng(__cubyte("), P(1),
      T(")) __shl 8) or __culng(__cubyte("), P(2), T(")) or &hFF000000ul)"), END}},
    {"__RGBA", 0, 4, {"R", "G", "B", "A"},
     {T("__culng((__culng(__cubyte("), P(0), T(")) __shl 16) or (__culng(__cubyte("), P(1),
      T(")) __shl 8) or __culng(__cubyte("), P(2), T(")) or (__culng(__cubyte("), P(3), T(")) __shl 24))"), END}},
    {"__VA_ARG", MACRO_NOTGCC, 2, {"A", "T"}, {T("peek("), P(1), T(","), P(0), T(")"), END}},
    {"__VA_NEXT", MACRO_NOTGCC, 2, {"A", "T"},
     {T("(__cptr("), P(1), T(" __ptr, __cptr(__byte __ptr, "), P(0), T(") + (__sizeof("), P(1),
      T(") + __sizeof(any __ptr)-1 and -__sizeof(any __ptr)) ) )"), END}},
    {"__ASSERT", MACRO_ASSERTIONS, 1, {"E"},
     {T("if ("), P(0), T(") = 0 then zq_Assert(__FILE__, __LINE__, __FUNCTION__, "), S(0), T(") end if"), END}},
    {"__ASSERTWARN", MACRO_ASSERTIONS, 1, {"E"},
     {T("if ("), P(0), T(") = 0 then zq_AssertWarn(__FILE__, __LINE__, __FUNCTION__, "), S(0), T(") end if"),
      END}},
    {"__OFFSETOF", MACRO_32BIT, 2, {"T", "F"}, {T("clng( @__cast( "), P(0), T(" __ptr, 0 )->"), P(1), T(" )"), END}},
    {"__OFFSETOF", MACRO_64BIT, 2, {"T", "F"},
     {T("__clngint( @__cast( "), P(0), T(" __ptr, 0 )->"), P(1), T(" )"), END}},
    {"__ZQ_MIN_VERSION__", 0, 3, {"MAJOR", "MINOR", "PATCH_LEVEL"}, ZQ_MIN_VERSION_BODY},
    // The masks carry '&': in this dialect &h0000FFFF alone is the INTEGER -1.
    {"__LOWORD", 0, 1, {"X"}, {T("(__cuint("), P(0), T(") and &h0000FFFF&)"), END}},
    {"__HIWORD", 0, 1, {"X"}, {T("(__cuint("), P(0), T(") __shr 16)"), END}},
    {"__LOBYTE", 0, 1, {"X"}, {T("(__cuint("), P(0), T(") and &h000000FF&)"), END}},
    {"__HIBYTE", 0, 1, {"X"}, {T("((__cuint("), P(0), T(") and &h0000FF00&) __shr 8)"), END}},
    {"__BIT", 0, 2, {"X", "Y"},
     {T("((("), P(0), T(") and (__cast(__typeof("), P(0), T("), 1) __shl ("), P(1), T("))) <> 0)"), END}},
    {"__BITSET", 0, 2, {"X", "Y"},
     {T("(("), P(0), T(") or (__cast(__typeof("), P(0), T("), 1) __shl ("), P(1), T(")))"), END}},
    {"__BITRESET", 0, 2, {"X", "Y"},
     {T("(("), P(0), T(") and not (__cast(__typeof("), P(0), T("), 1) __shl ("), P(1), T(")))"), END}},
    {nullptr, 0, 0, {}, {END}},
};

#undef ZQ_MIN_VERSION_BODY

// The preprocessor frees macro bodies, so their text has to be heap memory and not the table's
// literals. The length counts the terminator: "peek(" takes 6 bytes.
char* heapCopy(const char* text) {
  size_t n = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(std::malloc(n));
  std::memcpy(copy, text, n);
  return copy;
}

// Appends through the last node and remembers the first, since ppAddMacro wants the heads of both
// lists. A macro without a body is still declared, with a null token list.
Symbol* declareMacro(const RtlMacroDef& def) {
  int64_t defineFlags = 0;
  MacroParam* first = nullptr;
  MacroParam* prev = nullptr;
  for (int64_t i = 0; i < def.paramCount; i++) {
    prev = ppAddMacroParam(prev, def.params[i]);
    if (!first) first = prev;
    defineFlags |= DEFINE_NEEDPARENS;
  }
  ppClearMacroParamNames();
  // With assertions off, ASSERT stays defined but expands to nothing, so source that uses it still
  // compiles.
  bool withBody = !(def.flags & MACRO_ASSERTIONS) || cfgGetOption(CFG_OPT_ASSERTIONS);
  // Tested after the assertion rule so that it can only take a body away. The define flag is what
  // tells this case from a macro that is merely empty.
  if ((def.flags & MACRO_NOTGCC) && cfgGetOption(CFG_OPT_BACKEND) == CFG_BACKEND_GCC) {
    defineFlags |= DEFINE_NOTGCC;
    withBody = false;
  }
  MacroToken* head = nullptr;
  MacroToken* tail = nullptr;
  for (const RtlMacroToken* t = def.body; withBody && t->kind != -1; t++) {
    tail = ppAddMacroToken(tail, t->kind);
    // One field serves two purposes: a text token owns a heap string, while the other kinds store
    // a parameter index in the pointer itself. Code that reads or frees the value must check the
    // kind first.
    if (t->kind == MT_TEXT)
      tail->value = heapCopy(t->text);
    else
      tail->value = reinterpret_cast<void*>(static_cast<intptr_t>(t->param));
    if (!head) head = tail;
  }
  return ppAddMacro(def.name, head, def.paramCount, first, defineFlags);
}

void declareMacroTable(const RtlMacroDef* table) {
  bool is64 = cfgIs64Bit() != 0;
  for (const RtlMacroDef* def = table; def->name; def++) {
    // A row with neither width flag passes both tests and is declared on every target.
    if ((def->flags & MACRO_32BIT) && is64) continue;
    if ((def->flags & MACRO_64BIT) && !is64) continue;
    declareMacro(*def);
  }
}

}  // namespace

void rtlMacroModInit() {
  // Macros belong to the preprocessor: without one wired in (a bare symbol
  // table) nothing would expand them or free their bodies.
  if (!symHooks.deleteDefine) return;
  declareMacroTable(cfgGetOption(CFG_OPT_LANG) == CFG_LANG_QB ? kQbTable : kNormalTable);
}

void rtlMacroModEnd() {}
