// Profiling and the type test. Exactly one counter row is declared per
// module: its link name depends on the target.
#include <array>

#include "ast/ast.h"
#include "base/cfg.h"
#include "rtl/rtl.h"

namespace {
// Declares the profiling hooks and the type test and builds the calls on them. Both counter tables
// declare the name zq_mcount and differ only in link name, so rtlCallProfileMcount needs no
// knowledge of the target.
constexpr std::array<RtlProcDef, 2> counterATable = {{
{"zq_mcount", "_mcount", 0, CALLCONV_CDECL, nullptr, 0, 0, {}},
    {},
}};
constexpr std::array<RtlProcDef, 2> counterBTable = {{
    {"zq_mcount", "mcount", 0, CALLCONV_CDECL, nullptr, 0, 0, {}},
    {},
}};
constexpr std::array<RtlProcDef, 2> monstartupTable = {{
    {"zq__monstartup", "_monstartup", 0, CALLCONV_CDECL, nullptr, 0, 0, {}},
    {},
}};
constexpr std::array<RtlProcDef, 2> typeTestTable = {{
    {"zq_IsTypeOf", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 2, {rtlByref(DT_ANY), rtlByref(DT_ANY)}},
    {},
}};
}  // namespace

void rtlProfileModInit() {
  // Only 64-bit Windows links the counter as _mcount; 32-bit Windows and the other targets take
  // mcount.
  bool win64 = cfgGetOption(CFG_OPT_TARGET) == CFG_SYS_WIN32 && cfgIs64Bit();
  rtlDeclareTable(win64 ? counterATable.data() : counterBTable.data());
  rtlDeclareTable(monstartupTable.data());
}
void rtlProfileModEnd() {}

void rtlTypeTestModInit() { rtlDeclareTable(typeTestTable.data()); }
void rtlTypeTestModEnd() {}

AstNode* rtlCallProfileMcount() { return rtlNewCall("zq_mcount", RTL_PROC_MCOUNT); }

void rtlCallProfileMonstartup() {
  AstNode* call = rtlNewCall("zq__monstartup", RTL_PROC_MONSTARTUP);
  // Appended here as a statement, while the other two builders return their node for the caller to
  // place.
  if (call) astAppendStatement(call);
}

AstNode* rtlCallIsTypeOf(AstNode* object, AstNode* rtti) {
  AstNode* call = rtlNewCall("zq_IsTypeOf", RTL_PROC_ISTYPEOF);
  if (!call || !rtlArg(call, object) || !rtlArg(call, rtti)) return nullptr;
  return call;
}
