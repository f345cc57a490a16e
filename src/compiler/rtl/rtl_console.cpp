// The text console: viewport, WIDTH, cursor, CLS, COLOR, keyboard, screen
// pages and the character reader of the SCREEN function. Most are called by
// name from user code; the builders serve the console statements.
#include <array>

#include "ast/ast.h"
#include "rtl/rtl.h"

namespace {

constexpr Dtype kLong = rtlConst(DT_LONG);

// Each row gives the name that code looks up, then the link name, where null means that both are
// the same. The two pos rows are overloads told apart by argument count: none reaches zq_GetX, one
// reaches zq_Pos. The two inkey rows can coexist in the qb dialect because the RTL_QBUNDERSCORE
// one is declared there as __inkey, which leaves the plain name to zq_InkeyQB.
constexpr std::array<RtlProcDef, 17> consoleTable = {{
    {"zq_ConsoleView", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 2, {rtlByvalOpt(kLong, 0), rtlByvalOpt(kLong, 0)}},
    {"zq_ReadXY", nullptr, DT_ULONG, CALLCONV_DEFAULT, nullptr, 0, 3, {rtlByval(kLong), rtlByval(kLong), rtlByvalOpt(kLong, 0)}},
    {"zq_Width", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 2, {rtlByvalOpt(kLong, -1), rtlByvalOpt(kLong, -1)}},
    {"zq_WidthDev", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 2, {rtlByref(rtlConst(DT_STRING)), rtlByvalOpt(kLong, -1)}},
    {"zq_WidthFile", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 2, {rtlByval(kLong), rtlByvalOpt(kLong, -1)}},
    {"locate", "zq_Locate", DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 5,
     {rtlByvalOpt(kLong, 0), rtlByvalOpt(kLong, 0), rtlByvalOpt(kLong, -1), rtlByvalOpt(kLong, 0), rtlByvalOpt(kLong, 0)}},
    {"pos", "zq_GetX", DT_LONG, CALLCONV_DEFAULT, nullptr, RTL_OVERLOADED, 0, {}},
    {"pos", "zq_Pos", DT_LONG, CALLCONV_DEFAULT, nullptr, RTL_OVERLOADED, 1, {rtlByval(kLong)}},
    {"csrlin", "zq_GetY", DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 0, {}},
    {"cls", "zq_Cls", 0, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByvalOpt(kLong, -65536)}},
    {"zq_Color", nullptr, DT_ULONG, CALLCONV_DEFAULT, nullptr, 0, 3, {rtlByval(kLong), rtlByval(kLong), rtlByval(rtlConst(DT_ULONG))}},
    {"inkey", "zq_Inkey", DT_STRING, CALLCONV_DEFAULT, nullptr, RTL_DOLLAR | RTL_QBUNDERSCORE, 0, {}},
    {"inkey", "zq_InkeyQB", DT_STRING, CALLCONV_DEFAULT, nullptr, RTL_DOLLAR | RTL_QBONLY, 0, {}},
    {"getkey", "zq_Getkey", DT_LONG, CALLCONV_DEFAULT, nullptr, RTL_QBUNDERSCORE, 0, {}},
    {"pcopy", "zq_PageCopy", DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 2, {rtlByvalOpt(kLong, -1), rtlByvalOpt(kLong, -1)}},
    {"zq_PageSet", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 2, {rtlByvalOpt(kLong, -1), rtlByvalOpt(kLong, -1)}},
    {},
}};
// The extra element is the empty last row. rtlDeclareTable stops at a null name, so that row must
// stay last, and the array size grows with each procedure added.
static_assert(consoleTable.size() == 16 + 1);

// Turns an omitted operand into the constant that the runtime procedure takes for "not given".
AstNode* orConst(AstNode* value, int64_t fallback) { return value ? value : rtlIntConst(fallback); }

}  // namespace

void rtlConsoleModInit() { rtlDeclareTable(consoleTable.data()); }
void rtlConsoleModEnd() {}

// Only builds the call; the caller has to place it in the statement list or in an expression.
AstNode* rtlCallConsoleView(AstNode* top, AstNode* bottom) {
  AstNode* call = rtlNewCall("zq_ConsoleView", RTL_PROC_CONSOLEVIEW);
  if (!call || !rtlArg(call, orConst(top, 0)) || !rtlArg(call, orConst(bottom, 0))) return nullptr;
  return call;
}

AstNode* rtlCallWidth(AstNode* columns, AstNode* rows, int isFunction) {
  AstNode* call = rtlNewCall("zq_Width", RTL_PROC_WIDTH);
  if (!call || !rtlArg(call, orConst(columns, -1)) || !rtlArg(call, orConst(rows, -1))) return nullptr;
  // As a statement, the call goes into the code together with the test of its error code. The same
  // node is still returned, so the caller should take it as a success mark and not append it
  // again.
  if (!isFunction) astAppendStatement(rtlErrorCheck(call));
  return call;
}

AstNode* rtlCallWidthFile(AstNode* fileNum, AstNode* width, int isFunction) {
  AstNode* call = rtlNewCall("zq_WidthFile", RTL_PROC_WIDTHFILE);
  // The file number has no fallback and must be a real node; only the width may be null, which is
  // passed as -1.
  if (!call || !rtlArg(call, fileNum) || !rtlArg(call, orConst(width, -1))) return nullptr;
  if (!isFunction) astAppendStatement(rtlErrorCheck(call));
  return call;
}

AstNode* rtlCallColor(AstNode* foreground, AstNode* background, int isFunction) {
  AstNode* call = rtlNewCall("zq_Color", RTL_PROC_COLOR);
  // Zero is passed for an omitted colour, so these bits tell it apart from a given zero: bit 0
  // marks a missing foreground, bit 1 a missing background. With only a foreground the flags are 0
  // | 2 = 2, with neither they are 3.
  int64_t flags = (foreground ? 0 : 1) | (background ? 0 : 2);
  if (!call || !rtlArg(call, orConst(foreground, 0)) || !rtlArg(call, orConst(background, 0)) ||
      !rtlArg(call, astNewConstInt(flags, DT_ULONG, nullptr)))
    return nullptr;
  if (!isFunction) astAppendStatement(call);
  return call;
}

AstNode* rtlCallPageSet(AstNode* active, AstNode* visible, int isFunction) {
  AstNode* call = rtlNewCall("zq_PageSet", RTL_PROC_PAGESET);
  if (!call || !rtlArg(call, orConst(active, -1)) || !rtlArg(call, orConst(visible, -1))) return nullptr;
  // Unlike the WIDTH builders, this appends the bare call, with no test of its result.
  if (!isFunction) astAppendStatement(call);
  return call;
}

AstNode* rtlCallReadXY(AstNode* row, AstNode* column, AstNode* flag) {
  AstNode* call = rtlNewCall("zq_ReadXY", RTL_PROC_READXY);
  // The runtime procedure takes the column first, the reverse of this builder's own parameter
  // order.
  if (!call || !rtlArg(call, column) || !rtlArg(call, row) || !rtlArg(call, orConst(flag, 0))) return nullptr;
  return call;
}
