// Graphics: the procedures of the graphics library, its blend helpers and
// the port I/O procedures, with the builders of the graphics statements.
// Every graphics procedure switches the graphics library on for the link
// when a call to it is built.
#include <array>

#include "ast/ast.h"
#include "base/cfg.h"
#include "rtl/rtl.h"

namespace {

// Declares the graphics and port I/O procedures in one table and builds the call trees for the
// graphics statements. A builder replaces operands that were left out with fixed constants, passes
// the whole list through args in the order of the row's parameters, and appends the call with
// append or appendChecked. Most builders answer -1 for success and 0 for failure, while POINT and
// image creation return the call for use as a value. Image PUT and DRAW STRING with a font also
// pass the address of a blend helper, which rtlGfxPutHelper finds.
constexpr Dtype kAnyPtr = rtlPtr(DT_ANY);
constexpr Dtype kConstAnyPtr = rtlPtr(rtlConst(DT_ANY));
constexpr Dtype kSingle = rtlConst(DT_SINGLE);
constexpr Dtype kLong = rtlConst(DT_LONG);
constexpr Dtype kUlong = rtlConst(DT_ULONG);
constexpr Dtype kString = rtlConst(DT_STRING);

// The surface drawn on, null when the statement names none. kSrcTarget has the same shape but
// points to const data, for procedures that only read from the surface.
constexpr RtlParamDef kTarget = rtlByvalOpt(kAnyPtr, 0);
constexpr RtlParamDef kSrcTarget = rtlByvalOpt(kConstAnyPtr, 0);
constexpr RtlParamDef kS = rtlByval(kSingle);
constexpr RtlParamDef kL = rtlByval(kLong);
constexpr RtlParamDef kUL = rtlByval(kUlong);
constexpr RtlParamDef kLm1 = rtlByvalOpt(kLong, -1);
constexpr RtlParamDef kL0 = rtlByvalOpt(kLong, 0);
// The cast through int32_t makes this -65536, a value a LONG can hold. Widening 0xFFFF0000
// directly would give 4294901760. rtlCallGfxPut fills omitted corners with the same value, so the
// two must stay equal.
constexpr RtlParamDef kAreaDefault = rtlByvalOpt(kLong, int64_t(int32_t(0xFFFF0000u)));
// Default for the first two parameters of setmouse; its other two use -1.
constexpr RtlParamDef kMouseUnset = rtlByvalOpt(kLong, int64_t(INT32_MIN));
constexpr RtlParamDef kP = rtlByval(kAnyPtr);
constexpr RtlParamDef kP0 = rtlByvalOpt(kAnyPtr, 0);
constexpr RtlParamDef kRefL = rtlByref(DT_LONG);
// A by-reference parameter that may be left out, with 0 as its default. The overloaded rows mix
// these with the required kind to tell their variants apart.
constexpr RtlParamDef kRefL0 = rtlByrefOpt(DT_LONG, 0);
constexpr RtlParamDef kRefLL = rtlByref(DT_LONGINT);
constexpr RtlParamDef kRefLL0 = rtlByrefOpt(DT_LONGINT, 0);
constexpr RtlParamDef kRefS0 = rtlByrefOpt(DT_SINGLE, 0);

constexpr int64_t kCdecl = CALLCONV_CDECL;
constexpr int64_t kDef = CALLCONV_DEFAULT;

// Callbacks stored in the rows: cbGfx turns the graphics option on, and cbPort adds the library
// that out, inp and wait need.
constexpr RtlCallbackFn cbGfx = rtlCbGfxUsed;
constexpr RtlCallbackFn cbPort = rtlCbPortIoLibs;

// The blend helpers share one signature: source, destination, width, height,
// source pitch, destination pitch, alpha, blender, parameter.
constexpr RtlProcDef blendRow(const char* name) {
  // Only the name differs between helpers. Their addresses are passed on as values, so the C
  // calling convention and the nine parameters must match what the code calling through that
  // address expects.
  return {name, nullptr, 0, kCdecl, cbGfx, 0, 9,
          {rtlByval(rtlPtr(rtlConst(DT_UBYTE))), rtlByval(rtlPtr(DT_UBYTE)), kL, kL, kL, kL, kL, kP, kP}};
}

// Rows sharing a source name are told apart by RTL_OVERLOADED, as with the LONG and LONGINT forms
// of getmouse, or by dialect flags, as with the two bload rows. The LONGINT form of screeninfo
// requires its first two references, so a call without arguments fits only the LONG form.
// multikey, getmouse and setmouse carry no callback, so calling them does not turn the graphics
// option on. rtlDeclareTable gets no length, so the empty row must stay last.
constexpr std::array<RtlProcDef, 71> gfxTable = {{
    {"zq_GfxPset", nullptr, 0, kDef, cbGfx, 0, 6, {kTarget, kS, kS, kUL, kL, kL}},
    {"zq_GfxPoint", nullptr, DT_ULONG, kDef, cbGfx, 0, 3, {kTarget, kS, kS}},
    {"zq_GfxLine", nullptr, 0, kDef, cbGfx, 0, 9, {kTarget, kS, kS, kS, kS, kUL, kL, rtlByvalOpt(kUlong, 0xFFFF), kL}},
    {"zq_GfxEllipse", nullptr, 0, kDef, cbGfx, 0, 10, {kTarget, kS, kS, kS, kUL, kS, kS, kS, kL, kL}},
    {"zq_GfxPaint", nullptr, 0, kDef, cbGfx, 0, 8, {kTarget, kS, kS, kUL, kUL, rtlByref(kString), kL, kL}},
    {"zq_GfxDraw", nullptr, 0, kDef, cbGfx, 0, 2, {kTarget, rtlByref(kString)}},
    {"zq_GfxDrawString", nullptr, DT_INTEGER, kDef, cbGfx, RTL_ERRORCHECK, 11,
     {kTarget, kS, kS, kL, rtlByref(kString), kUL, rtlByvalOpt(kConstAnyPtr, 0), kL, kP, kP0, kP}},
    {"zq_GfxView", nullptr, 0, kDef, cbGfx, 0, 7,
     {rtlByvalOpt(kLong, -32768), rtlByvalOpt(kLong, -32768), rtlByvalOpt(kLong, -32768), rtlByvalOpt(kLong, -32768),
      rtlByvalOpt(kUlong, 0), rtlByvalOpt(kUlong, 0), kL}},
    {"zq_GfxWindow", nullptr, 0, kDef, cbGfx, 0, 5,
     {rtlByvalOpt(kSingle, 0), rtlByvalOpt(kSingle, 0), rtlByvalOpt(kSingle, 0), rtlByvalOpt(kSingle, 0), kL0}},
    {"zq_GfxPalette", nullptr, 0, kDef, cbGfx, 0, 4, {kLm1, kLm1, kLm1, kLm1}},
    {"zq_GfxPaletteUsing", nullptr, 0, kDef, cbGfx, 0, 1, {rtlByval(rtlPtr(kLong))}},
    {"zq_GfxPaletteUsing64", nullptr, 0, kDef, cbGfx, 0, 1, {rtlByval(rtlPtr(rtlConst(DT_LONGINT)))}},
    {"zq_GfxPaletteGet", nullptr, 0, kDef, cbGfx, 0, 4, {kLm1, kRefL, kRefL, kRefL}},
    {"zq_GfxPaletteGet64", nullptr, 0, kDef, cbGfx, 0, 4, {kLm1, kRefLL, kRefLL, kRefLL}},
    {"zq_GfxPaletteGetUsing", nullptr, 0, kDef, cbGfx, 0, 1, {rtlByval(rtlPtr(DT_LONG))}},
    {"zq_GfxPaletteGetUsing64", nullptr, 0, kDef, cbGfx, 0, 1, {rtlByval(rtlPtr(DT_LONGINT))}},
    {"zq_GfxPut", nullptr, DT_LONG, kDef, cbGfx, RTL_ERRORCHECK, 14,
     {kTarget, kS, kS, rtlByval(kConstAnyPtr), kAreaDefault, kAreaDefault, kAreaDefault, kAreaDefault, kL, kL, kP,
      kLm1, kP0, kP0}},
    {"zq_GfxGet", nullptr, DT_LONG, kDef, cbGfx, RTL_ZQONLY | RTL_ERRORCHECK, 8,
     {kSrcTarget, kS, kS, kS, kS, kP, kL, rtlArray(rtlConst(DT_ANY))}},
    {"zq_GfxGetQB", nullptr, DT_LONG, kDef, cbGfx, RTL_NOTZQ | RTL_ERRORCHECK, 8,
     {kSrcTarget, kS, kS, kS, kS, kP, kL, rtlArray(DT_ANY)}},
    {"zq_GfxScreen", nullptr, DT_LONG, kDef, cbGfx, 0, 5, {kL, rtlByvalOpt(kLong, 8), kL0, kL0, kL0}},
    {"zq_GfxScreenQB", nullptr, DT_LONG, kDef, cbGfx, 0, 3, {kL, kLm1, kLm1}},
    {"screenres", "zq_GfxScreenRes", DT_LONG, kDef, cbGfx, RTL_QBUNDERSCORE | RTL_ERRORCHECK, 6,
     {kL, kL, rtlByvalOpt(kLong, 8), rtlByvalOpt(kLong, 1), kL0, kL0}},
    {"bload", "zq_GfxBload", DT_LONG, kDef, cbGfx, RTL_ZQONLY | RTL_ERRORCHECK, 3, {rtlByref(kString), kP0, kP0}},
    {"bload", "zq_GfxBloadQB", DT_LONG, kDef, cbGfx, RTL_NOTZQ | RTL_ERRORCHECK, 3, {rtlByref(kString), kP0, kP0}},
    {"bsave", "zq_GfxBsave", DT_LONG, kDef, cbGfx, RTL_OVERLOADED | RTL_ERRORCHECK, 4,
     {rtlByref(kString), rtlByval(kConstAnyPtr), rtlByvalOpt(kUlong, 0), rtlByvalOpt(kConstAnyPtr, 0)}},
    {"bsave", "zq_GfxBsaveEx", DT_LONG, kDef, cbGfx, RTL_OVERLOADED | RTL_ERRORCHECK, 5,
     {rtlByref(kString), rtlByval(kConstAnyPtr), rtlByvalOpt(kUlong, 0), rtlByval(kConstAnyPtr), kL}},
    {"flip", "zq_GfxFlip", DT_LONG, kDef, cbGfx, RTL_QBUNDERSCORE, 2, {kLm1, kLm1}},
    {"screencopy", "zq_GfxFlip", DT_LONG, kDef, cbGfx, RTL_QBUNDERSCORE, 2, {kLm1, kLm1}},
    {"pointcoord", "zq_GfxCursor", DT_SINGLE, kDef, cbGfx, RTL_QBUNDERSCORE, 1, {kL}},
    {"pmap", "zq_GfxPMap", DT_SINGLE, kDef, cbGfx, 0, 2, {kS, kL}},
    {"out", "zq_Out", DT_LONG, kDef, cbPort, RTL_ERRORCHECK, 2, {rtlByval(rtlConst(DT_USHORT)), rtlByval(rtlConst(DT_UBYTE))}},
    {"inp", "zq_In", DT_LONG, kDef, cbPort, 0, 1, {rtlByval(rtlConst(DT_USHORT))}},
    {"wait", "zq_Wait", DT_LONG, kDef, cbPort, RTL_ERRORCHECK, 3, {rtlByval(rtlConst(DT_USHORT)), kL, kL0}},
    {"screensync", "zq_GfxWaitVSync", DT_LONG, kDef, cbGfx, RTL_QBUNDERSCORE, 0, {}},
    {"screenset", "zq_GfxPageSet", DT_LONG, kCdecl, cbGfx, RTL_QBUNDERSCORE, 2, {kLm1, kLm1}},
    {"screenlock", "zq_GfxLock", 0, kDef, cbGfx, RTL_QBUNDERSCORE, 0, {}},
    {"screenunlock", "zq_GfxUnlock", 0, kDef, cbGfx, RTL_QBUNDERSCORE, 2, {kLm1, kLm1}},
    {"screenptr", "zq_GfxScreenPtr", kAnyPtr, kDef, cbGfx, RTL_QBUNDERSCORE, 0, {}},
    {"windowtitle", "zq_GfxSetWindowTitle", 0, kDef, cbGfx, RTL_QBUNDERSCORE, 1, {rtlByref(kString)}},
    {"multikey", "zq_Multikey", DT_LONG, kDef, nullptr, RTL_QBUNDERSCORE, 1, {kL}},
    {"getmouse", "zq_GetMouse", DT_LONG, kDef, nullptr, RTL_OVERLOADED | RTL_QBUNDERSCORE, 5,
     {kRefL, kRefL, kRefL0, kRefL0, kRefL0}},
    {"getmouse", "zq_GetMouse64", DT_LONG, kDef, nullptr, RTL_OVERLOADED | RTL_QBUNDERSCORE, 5,
     {kRefLL, kRefLL, kRefLL0, kRefLL0, kRefLL0}},
    {"setmouse", "zq_SetMouse", DT_LONG, kDef, nullptr, RTL_QBUNDERSCORE, 4, {kMouseUnset, kMouseUnset, kLm1, kLm1}},
    {"getjoystick", "zq_GfxGetJoystick", DT_LONG, kDef, cbGfx, RTL_QBUNDERSCORE, 10,
     {kL, rtlByrefOpt(DT_INTEGER, 0), kRefS0, kRefS0, kRefS0, kRefS0, kRefS0, kRefS0, kRefS0, kRefS0}},
    {"stick", "zq_GfxStickQB", DT_LONG, kDef, cbGfx, RTL_QBONLY, 1, {kL}},
    {"strig", "zq_GfxStrigQB", DT_LONG, kDef, cbGfx, RTL_QBONLY, 1, {kL}},
    {"screeninfo", "zq_GfxScreenInfo32", 0, kDef, cbGfx, RTL_OVERLOADED | RTL_QBUNDERSCORE, 7,
     {kRefL0, kRefL0, kRefL0, kRefL0, kRefL0, kRefL0, rtlByrefOpt(DT_STRING, 0)}},
    {"screeninfo", "zq_GfxScreenInfo64", 0, kDef, cbGfx, RTL_OVERLOADED | RTL_QBUNDERSCORE, 7,
     {kRefLL, kRefLL, kRefLL0, kRefLL0, kRefLL0, kRefLL0, rtlByrefOpt(DT_STRING, 0)}},
    {"screenlist", "zq_GfxScreenList", DT_LONG, kDef, cbGfx, RTL_QBUNDERSCORE, 1, {kL0}},
    {"zq_GfxImageCreate", nullptr, kAnyPtr, kDef, cbGfx, RTL_ZQONLY, 5, {kL, kL, rtlByvalOpt(kUlong, 0), kL0, kL0}},
    {"zq_GfxImageCreateQB", nullptr, kAnyPtr, kDef, cbGfx, RTL_QBUNDERSCORE, 5, {kL, kL, rtlByvalOpt(kUlong, 0), kL0, kL0}},
    {"imagedestroy", "zq_GfxImageDestroy", 0, kDef, cbGfx, RTL_QBUNDERSCORE, 1, {rtlByval(kConstAnyPtr)}},
    {"imageinfo", "zq_GfxImageInfo32", DT_LONG, kDef, cbGfx, RTL_OVERLOADED | RTL_QBUNDERSCORE, 7,
     {rtlByval(kConstAnyPtr), kRefL0, kRefL0, kRefL0, kRefL0, rtlByrefOpt(kAnyPtr, 0), kRefL0}},
    {"imageinfo", "zq_GfxImageInfo64", DT_LONG, kDef, cbGfx, RTL_OVERLOADED | RTL_QBUNDERSCORE, 7,
     {rtlByval(kConstAnyPtr), kRefLL, kRefLL, kRefLL0, kRefLL0, rtlByrefOpt(kAnyPtr, 0), kRefLL0}},
    {"imageconvertrow", "zq_GfxImageConvertRow", 0, kDef, cbGfx, RTL_QBUNDERSCORE, 6,
     {rtlByval(kConstAnyPtr), kL, kP, kL, kL, rtlByvalOpt(kLong, 1)}},
    {"screenevent", "zq_GfxEvent", DT_LONG, kDef, cbGfx, RTL_QBUNDERSCORE, 1, {kP0}},
    {"screencontrol", "zq_GfxControl_s", 0, kDef, cbGfx, RTL_OVERLOADED | RTL_QBUNDERSCORE, 2, {kL, rtlByref(DT_STRING)}},
    {"screencontrol", "zq_GfxControl_i32", 0, kDef, cbGfx, RTL_OVERLOADED | RTL_QBUNDERSCORE, 5,
     {kL, rtlByrefOpt(DT_LONG, int64_t(INT32_MIN)), rtlByrefOpt(DT_LONG, int64_t(INT32_MIN)),
      rtlByrefOpt(DT_LONG, int64_t(INT32_MIN)), rtlByrefOpt(DT_LONG, int64_t(INT32_MIN))}},
    {"screencontrol", "zq_GfxControl_i64", 0, kDef, cbGfx, RTL_OVERLOADED | RTL_QBUNDERSCORE, 5,
     {kL, rtlByref(DT_LONGINT), rtlByrefOpt(DT_LONGINT, 0x80000000), rtlByrefOpt(DT_LONGINT, 0x80000000),
      rtlByrefOpt(DT_LONGINT, 0x80000000)}},
    {"screenglproc", "zq_GfxGetGLProcAddress", kAnyPtr, kDef, cbGfx, RTL_OVERLOADED | RTL_QBUNDERSCORE, 1,
     {rtlByval(rtlPtr(rtlConst(DT_ZSTRING)))}},
    blendRow("zq_hPutTrans"),
    blendRow("zq_hPutPSet"),
    blendRow("zq_hPutPReset"),
    blendRow("zq_hPutAnd"),
    blendRow("zq_hPutOr"),
    blendRow("zq_hPutXor"),
    blendRow("zq_hPutAlpha"),
    blendRow("zq_hPutBlend"),
    blendRow("zq_hPutAdd"),
    blendRow("zq_hPutCustom"),
    {},
}};
// 70 procedures and the empty closing row; a new row raises this count and the array size
// together.
static_assert(gfxTable.size() == 70 + 1);

// Remembers, through rtlOnceDue, whether the port I/O library has already been dealt with.
RtlOnceMarker portIoMarker;

AstNode* single(double value) { return astNewConstFloat(value, DT_SINGLE); }
// A null operand stands for a part the statement left out. The fallback is built only in that
// case, and an operand that is present passes through unchanged.
AstNode* orInt(AstNode* value, int64_t fallback) { return value ? value : rtlIntConst(fallback); }
AstNode* orSingle(AstNode* value, double fallback) { return value ? value : single(fallback); }

// The slot and name of a PUT mode's blend helper.
struct BlendHelper {
  const char* name;
  int32_t slot;
};
// Indexed by PUT mode, 0 for zq_hPutTrans up to 9 for zq_hPutBlend. The order is not that of
// gfxTable, where zq_hPutBlend comes before zq_hPutAdd, so the two lists cannot be matched by
// position.
constexpr std::array<BlendHelper, 10> blendHelpers = {{
    {"zq_hPutTrans", RTL_PROC_GFXPUTTRANS},
    {"zq_hPutPSet", RTL_PROC_GFXPUTPSET},
    {"zq_hPutPReset", RTL_PROC_GFXPUTPRESET},
    {"zq_hPutAnd", RTL_PROC_GFXPUTAND},
    {"zq_hPutOr", RTL_PROC_GFXPUTOR},
    {"zq_hPutXor", RTL_PROC_GFXPUTXOR},
    {"zq_hPutAlpha", RTL_PROC_GFXPUTALPHA},
    {"zq_hPutAdd", RTL_PROC_GFXPUTADD},
    {"zq_hPutCustom", RTL_PROC_GFXPUTCUSTOM},
    {"zq_hPutBlend", RTL_PROC_GFXPUTBLEND},
}};

// Returns a bool so that builders can chain it after args with &&; a call whose arguments were
// refused is then never appended.
bool append(AstNode* call) {
  if (!call) return false;
  astAppendStatement(call);
  return true;
}

// For procedures whose result is to be tested at run time, such as the LONG of zq_GfxPut.
// zq_GfxPset and others that return nothing go through append instead.
bool appendChecked(AstNode* call) {
  if (!call) return false;
  astAppendStatement(rtlErrorCheck(call));
  return true;
}

// Tests the call for null itself, so builders can pass on the result of rtlNewCall unchecked. The
// list must follow the order of the row's parameters, and it stops at the first argument refused.
bool args(AstNode* call, std::initializer_list<AstNode*> list) {
  if (!call) return false;
  for (AstNode* a : list)
    if (!rtlArg(call, a)) return false;
  return true;
}

// Flag words are 32-bit patterns; the top bit stays a LONG's sign.
AstNode* flagConst(int64_t flags) { return rtlIntConst(int32_t(uint32_t(flags))); }

// Turns a bool into the -1 and 0 that the statement builders report.
int result(bool ok) { return ok ? -1 : 0; }

// True for each dialect other than CFG_LANG_ZQ. The choice has to agree with the flags in the
// table, where zq_GfxGet is RTL_ZQONLY and zq_GfxGetQB is RTL_NOTZQ.
bool notDefaultDialect() { return cfgGetOption(CFG_OPT_LANG) != CFG_LANG_ZQ; }

}  // namespace

void rtlGfxModInit() { rtlDeclareTable(gfxTable.data()); }
void rtlGfxModEnd() {}

// Setting the option again changes nothing, so unlike rtlCbPortIoLibs this needs no marker. The
// symbol is ignored, which lets one callback serve all the rows that use it.
int rtlCbGfxUsed(Symbol*) {
  cfgSetOption(CFG_OPT_GFX, -1);
  return -1;
}

int rtlCbPortIoLibs(Symbol*) {
  // The marker lets the work below through only when it is due; other calls still report success.
  if (!rtlOnceDue(portIoMarker)) return -1;
  int64_t target = cfgGetOption(CFG_OPT_TARGET);
  // Windows and Cygwin are the only targets for which port I/O adds a library here.
  if (target == CFG_SYS_WIN32 || target == CFG_SYS_CYGWIN) cfgAddLibrary("advapi32");
  return -1;
}

// Yields an expression holding the address of the blend helper for a PUT mode, or null if the
// helper cannot be looked up.
AstNode* rtlGfxPutHelper(int64_t mode) {
  // Modes 0 to 8 index the list directly, and other values fall back to entry 8, zq_hPutCustom.
  // Mode 9 falls back here too, but the next statement replaces it with zq_hPutBlend. So 6 gives
  // zq_hPutAlpha, and 12 gives zq_hPutCustom.
  const BlendHelper& h = mode >= 0 && mode < 9 ? blendHelpers[size_t(mode)] : blendHelpers[8];
  const BlendHelper& chosen = mode == 9 ? blendHelpers[9] : h;
  Symbol* proc = rtlLookupProc(chosen.name, chosen.slot);
  if (!proc) return nullptr;
  // Taking an address builds no call, so the row's callback is run by hand. Otherwise using the
  // helper would not itself turn the graphics option on.
  if (proc->proc.rtlCallback) (void)proc->proc.rtlCallback(proc);
  return astBuildVarAddrOf(proc);
}

// PSET and PRESET share one procedure; the last argument tells it which of the two was written.
int rtlCallGfxPset(AstNode* target, AstNode* x, AstNode* y, AstNode* color, int64_t flags, int isPreset) {
  AstNode* call = rtlNewCall("zq_GfxPset", RTL_PROC_GFXPSET);
  return result(args(call, {target, x, y, color, flagConst(flags), rtlIntConst(isPreset)}) &&
                append(call));
}

AstNode* rtlCallGfxPoint(AstNode* target, AstNode* x, AstNode* y) {
  AstNode* call = rtlNewCall("zq_GfxPoint", RTL_PROC_GFXPOINT);
  // A missing y is passed as -8388607.0, a whole number that a SINGLE holds exactly, so it arrives
  // without rounding.
  if (!args(call, {target, x, orSingle(y, -8388607.0)})) return nullptr;
  return call;
}

// An omitted style becomes 0xFFFF, with all 16 pattern bits set, which draws a line without gaps.
// The row declares the same default.
int rtlCallGfxLine(AstNode* target, AstNode* x1, AstNode* y1, AstNode* x2, AstNode* y2, AstNode* color,
                   int64_t mode, AstNode* style, int64_t flags) {
  AstNode* call = rtlNewCall("zq_GfxLine", RTL_PROC_GFXLINE);
  return result(args(call, {target, x1, y1, x2, y2, color, rtlIntConst(mode), orInt(style, 0xFFFF),
                            flagConst(flags)}) &&
                append(call));
}

// Without angles the arc runs from 0 to 6.283186, about two pi, which covers the full ellipse. An
// omitted aspect is passed as 0.0.
int rtlCallGfxEllipse(AstNode* target, AstNode* x, AstNode* y, AstNode* radius, AstNode* color, AstNode* aspect,
                      AstNode* start, AstNode* end, int fill, int64_t flags) {
  AstNode* call = rtlNewCall("zq_GfxEllipse", RTL_PROC_GFXELLIPSE);
  return result(args(call, {target, x, y, radius, color, orSingle(aspect, 0.0), orSingle(start, 0.0),
                            orSingle(end, 6.283186), rtlIntConst(fill), flagConst(flags)}) &&
                append(call));
}

// One operand serves two purposes: a string is a fill pattern and anything else is a colour. The
// procedure has a parameter for each, plus a flag saying which one was given. The operand must not
// be null, because its type is read.
int rtlCallGfxPaint(AstNode* target, AstNode* x, AstNode* y, AstNode* paint, AstNode* border, int64_t flags) {
  AstNode* call = rtlNewCall("zq_GfxPaint", RTL_PROC_GFXPAINT);
  AstNode* color;
  AstNode* pattern;
  int64_t isPattern = 0;
  if (symIsStrType(paint->dtype)) {
    // Fills the colour parameter while a pattern is in use. The value stays positive here because
    // that parameter is a ULONG, whereas the area defaults of PUT need the signed form.
    color = rtlIntConst(0xFFFF0000);
    pattern = paint;
    isPattern = 1;
  } else {
    color = paint;
    // The pattern parameter is a string passed by reference with no default, so a colour fill
    // still has to supply one.
    pattern = astNewStrLiteral("");
  }
  return result(args(call, {target, x, y, color, border, pattern, rtlIntConst(isPattern),
                            flagConst(flags)}) &&
                append(call));
}

int rtlCallGfxDraw(AstNode* target, AstNode* commands) {
  AstNode* call = rtlNewCall("zq_GfxDraw", RTL_PROC_GFXDRAW);
  return result(args(call, {target, commands}) && append(call));
}

int rtlCallGfxDrawString(AstNode* target, AstNode* x, AstNode* y, AstNode* text, AstNode* color, AstNode* font,
                         int64_t flags, int64_t mode, AstNode* alpha, AstNode* blender, AstNode* param) {
  AstNode* call = rtlNewCall("zq_GfxDrawString", RTL_PROC_GFXDRAWSTRING);
  // The blend helper is needed only when a custom font is drawn. Without a font a plain 0 goes in
  // its place, and no helper is looked up.
  AstNode* helper = font ? rtlGfxPutHelper(mode) : rtlIntConst(0);
  // Colour and alpha share one parameter, and alpha wins when both are given. The colour tree then
  // belongs to no call, so it is deleted here.
  if (alpha) astDeleteTree(color);
  return result(args(call, {target, x, y, flagConst(flags), text, alpha ? alpha : color,
                            orInt(font, 0), rtlIntConst(mode), helper, orInt(blender, 0), orInt(param, 0)}) &&
                appendChecked(call));
}

// Omitted corners become -32768 and omitted colours 0, matching the defaults in the row. A VIEW
// without operands therefore passes -32768 four times and then two zeros, followed by the flags.
int rtlCallGfxView(AstNode* x1, AstNode* y1, AstNode* x2, AstNode* y2, AstNode* fill, AstNode* border,
                   int64_t flags) {
  AstNode* call = rtlNewCall("zq_GfxView", RTL_PROC_GFXVIEW);
  return result(args(call, {orInt(x1, -32768), orInt(y1, -32768), orInt(x2, -32768), orInt(y2, -32768),
                            orInt(fill, 0), orInt(border, 0), flagConst(flags)}) &&
                append(call));
}

// WINDOW without corners passes four zeros, the same values the row declares as defaults.
int rtlCallGfxWindow(AstNode* x1, AstNode* y1, AstNode* x2, AstNode* y2, int64_t flags) {
  AstNode* call = rtlNewCall("zq_GfxWindow", RTL_PROC_GFXWINDOW);
  return result(args(call, {orSingle(x1, 0.0), orSingle(y1, 0.0), orSingle(x2, 0.0), orSingle(y2, 0.0),
                            flagConst(flags)}) &&
                append(call));
}

// Handles both setting and reading a palette entry. The components may come as one colour operand
// or as three, with green deciding which form was written.
int rtlCallGfxPalette(AstNode* index, AstNode* color, AstNode* green, AstNode* blue, int isGet) {
  AstNode* call;
  if (isGet) {
    // When reading, the colour operand receives the result by reference, so its size must match
    // the procedure: 8 bytes selects the LONGINT version.
    bool wide = color && symCalcLen(color->dtype, color->subtype) == 8;
    call = wide ? rtlNewCall("zq_GfxPaletteGet64", RTL_PROC_GFXPALETTEGET64)
                : rtlNewCall("zq_GfxPaletteGet", RTL_PROC_GFXPALETTEGET);
  } else {
    call = rtlNewCall("zq_GfxPalette", RTL_PROC_GFXPALETTE);
  }
  if (!args(call, {orInt(index, -1), orInt(color, -1)})) return 0;
  if (!green) {
    // Setting entry 3 to colour 5 passes 3, 5, -1, -1, where -1 marks a component not given.
    // Reading has no value to pass, so the two unused outputs get 0.
    int64_t fill = isGet ? 0 : -1;
    // PARAM_BYVAL matters when reading: those parameters are references, and passing the 0 by
    // value hands over a null address rather than the address of a constant.
    if (!rtlArg(call, rtlIntConst(fill), DT_NOTYPE, PARAM_BYVAL) ||
        !rtlArg(call, rtlIntConst(fill), DT_NOTYPE, PARAM_BYVAL))
      return 0;
  } else if (!args(call, {green, orInt(blue, -1)})) {
    return 0;
  }
  return result(append(call));
}

// Here the caller states the element width through is64, whereas rtlCallGfxPalette measures its
// operand.
int rtlCallGfxPaletteUsing(AstNode* array, int isGet, int is64) {
  AstNode* call = isGet ? (is64 ? rtlNewCall("zq_GfxPaletteGetUsing64", RTL_PROC_GFXPALETTEGETUSING64)
                                : rtlNewCall("zq_GfxPaletteGetUsing", RTL_PROC_GFXPALETTEGETUSING))
                        : (is64 ? rtlNewCall("zq_GfxPaletteUsing64", RTL_PROC_GFXPALETTEUSING64)
                                : rtlNewCall("zq_GfxPaletteUsing", RTL_PROC_GFXPALETTEUSING));
  return result(args(call, {array}) && append(call));
}

int rtlCallGfxPut(AstNode* target, AstNode* x, AstNode* y, AstNode* source, AstNode* x1, AstNode* y1, AstNode* x2,
                  AstNode* y2, int64_t mode, AstNode* alpha, AstNode* blender, AstNode* param, int64_t flags) {
  AstNode* call = rtlNewCall("zq_GfxPut", RTL_PROC_GFXPUT);
  // The signed 32-bit value -65536, equal to kAreaDefault, marks a corner of the source area that
  // was left out.
  constexpr int64_t unset = int32_t(0xFFFF0000u);
  // Unlike DRAW STRING, an image PUT looks up a helper in each case, whatever the mode.
  AstNode* helper = rtlGfxPutHelper(mode);
  // The mode number and the helper's address are both passed, and both come from the same mode. An
  // omitted alpha becomes -1; an omitted blender or parameter becomes 0.
  return result(args(call, {target, x, y, source, orInt(x1, unset), orInt(y1, unset), orInt(x2, unset),
                            orInt(y2, unset), flagConst(flags), rtlIntConst(mode), helper, orInt(alpha, -1),
                            orInt(blender, 0), orInt(param, 0)}) &&
                appendChecked(call));
}

// The image goes to a buffer address in dest, with the array argument beside it when the statement
// named an array. The dialect alone selects the procedure, as the two rows take the same
// arguments.
int rtlCallGfxGet(AstNode* source, AstNode* x1, AstNode* y1, AstNode* x2, AstNode* y2, AstNode* dest,
                  int64_t flags, AstNode* array) {
  AstNode* call = notDefaultDialect() ? rtlNewCall("zq_GfxGetQB", RTL_PROC_GFXGETQB)
                                      : rtlNewCall("zq_GfxGet", RTL_PROC_GFXGET);
  if (!args(call, {orInt(source, 0), x1, y1, x2, y2, dest, flagConst(flags)})) return 0;
  // The parameter expects an array, so without one the 0 is passed by value to arrive as a null
  // address.
  bool ok = array ? rtlArg(call, array) : rtlArg(call, rtlIntConst(0), DT_NOTYPE, PARAM_BYVAL);
  return result(ok && appendChecked(call));
}

// The fallbacks repeat the defaults in the row: SCREEN with only mode 13 passes 13, 8, 0, 0, 0.
int rtlCallGfxScreen(AstNode* mode, AstNode* depth, AstNode* pages, AstNode* flags, AstNode* refresh) {
  AstNode* call = rtlNewCall("zq_GfxScreen", RTL_PROC_GFXSCREEN);
  return result(args(call, {mode, orInt(depth, 8), orInt(pages, 0), orInt(flags, 0), orInt(refresh, 0)}) &&
                appendChecked(call));
}

// Omitted pages become -1 here, which keeps a page left out distinct from page 0.
int rtlCallGfxScreenQB(AstNode* mode, AstNode* active, AstNode* visible) {
  AstNode* call = rtlNewCall("zq_GfxScreenQB", RTL_PROC_GFXSCREENQB);
  return result(args(call, {mode, orInt(active, -1), orInt(visible, -1)}) && appendChecked(call));
}

// The new image's pointer is the value of the expression, so the call is returned without being
// appended or error-checked. An omitted colour or depth becomes 0, as in both rows.
AstNode* rtlCallGfxImageCreate(AstNode* width, AstNode* height, AstNode* color, AstNode* depth, int64_t flags) {
  AstNode* call = notDefaultDialect() ? rtlNewCall("zq_GfxImageCreateQB", RTL_PROC_GFXIMAGECREATEQB)
                                      : rtlNewCall("zq_GfxImageCreate", RTL_PROC_GFXIMAGECREATE);
  if (!args(call, {width, height, orInt(color, 0), orInt(depth, 0), flagConst(flags)})) return nullptr;
  return call;
}
