// PRINT, LPRINT, WRITE and PRINT USING: one runtime procedure per item type,
// chosen by the builders from the item's type, and the separator masks that
// tell the runtime whether a new line or the next print zone follows.
#include <array>
#include <string>

#include "ast/ast.h"
#include "base/cfg.h"
#include "rtl/rtl.h"

namespace {

// Turns each output item of a statement into a call on a zq_ procedure and appends that call to
// the statement list. Plain PRINT, LPRINT and WRITE go through buildItem, which converts the item,
// sorts it into an item kind and derives both the procedure's name and its slot from that kind;
// the SPC, TAB and USING builders name theirs directly. The table below declares the procedures
// and is handed over by rtlPrintModInit. LPRINT paths share lprintMarker, so the printer libraries
// are added once. The int builders return -1 when the call was appended and 0 when nothing was.
constexpr std::array<RtlProcDef, 55> printTable = {{
    {"zq_PrintVoid", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 2, {rtlByvalOpt(rtlConst(DT_LONG), 0), rtlByval(rtlConst(DT_LONG))}},
    {"zq_PrintBool", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0x80, 3, {rtlByvalOpt(rtlConst(DT_LONG), 0), rtlByval(rtlConst(DT_BOOLEAN)), rtlByval(rtlConst(DT_LONG))}},
    {"zq_PrintByte", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 3, {rtlByvalOpt(rtlConst(DT_LONG), 0), rtlByval(rtlConst(DT_BYTE)), rtlByval(rtlConst(DT_LONG))}},
    {"zq_PrintUByte", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 3, {rtlByvalOpt(rtlConst(DT_LONG), 0), rtlByval(rtlConst(DT_UBYTE)), rtlByval(rtlConst(DT_LONG))}},
    {"zq_PrintShort", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 3, {rtlByvalOpt(rtlConst(DT_LONG), 0), rtlByval(rtlConst(DT_SHORT)), rtlByval(rtlConst(DT_LONG))}},
    {"zq_PrintUShort", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 3, {rtlByvalOpt(rtlConst(DT_LONG), 0), rtlByval(rtlConst(DT_USHORT)), rtlByval(rtlConst(DT_LONG))}},
    {"zq_PrintInt", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 3, {rtlByvalOpt(rtlConst(DT_LONG), 0), rtlByval(rtlConst(DT_LONG)), rtlByval(rtlConst(DT_LONG))}},
    {"zq_PrintUInt", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 3, {rtlByvalOpt(rtlConst(DT_LONG), 0), rtlByval(rtlConst(DT_ULONG)), rtlByval(rtlConst(DT_LONG))}},
    {"zq_PrintLongint", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 3, {rtlByvalOpt(rtlConst(DT_LONG), 0), rtlByval(rtlConst(DT_LONGINT)), rtlByval(rtlConst(DT_LONG))}},
    {"zq_PrintULongint", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 3, {rtlByvalOpt(rtlConst(DT_LONG), 0), rtlByval(rtlConst(DT_ULONGINT)), rtlByval(rtlConst(DT_LONG))}},
    {"zq_PrintSingle", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 3, {rtlByvalOpt(rtlConst(DT_LONG), 0), rtlByval(rtlConst(DT_SINGLE)), rtlByval(rtlConst(DT_LONG))}},
    {"zq_PrintDouble", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 3, {rtlByvalOpt(rtlConst(DT_LONG), 0), rtlByval(rtlConst(DT_DOUBLE)), rtlByval(rtlConst(DT_LONG))}},
    {"zq_PrintString", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 3, {rtlByvalOpt(rtlConst(DT_LONG), 0), rtlByref(rtlConst(DT_STRING)), rtlByval(rtlConst(DT_LONG))}},
    {"zq_PrintWstr", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 3, {rtlByvalOpt(rtlConst(DT_LONG), 0), rtlByval(rtlPtr(rtlConst(DT_WSTRING))), rtlByval(rtlConst(DT_LONG))}},
    {"zq_LPrintVoid", nullptr, 0, CALLCONV_DEFAULT, rtlCbLprintLibs, 0, 2, {rtlByvalOpt(rtlConst(DT_LONG), 0), rtlByval(rtlConst(DT_LONG))}},
    {"zq_LPrintBool", nullptr, 0, CALLCONV_DEFAULT, rtlCbLprintLibs, 0x80, 3, {rtlByvalOpt(rtlConst(DT_LONG), 0), rtlByval(rtlConst(DT_BOOLEAN)), rtlByval(rtlConst(DT_LONG))}},
    {"zq_LPrintByte", nullptr, 0, CALLCONV_DEFAULT, rtlCbLprintLibs, 0, 3, {rtlByvalOpt(rtlConst(DT_LONG), 0), rtlByval(rtlConst(DT_BYTE)), rtlByval(rtlConst(DT_LONG))}},
    {"zq_LPrintUByte", nullptr, 0, CALLCONV_DEFAULT, rtlCbLprintLibs, 0, 3, {rtlByvalOpt(rtlConst(DT_LONG), 0), rtlByval(rtlConst(DT_UBYTE)), rtlByval(rtlConst(DT_LONG))}},
    {"zq_LPrintShort", nullptr, 0, CALLCONV_DEFAULT, rtlCbLprintLibs, 0, 3, {rtlByvalOpt(rtlConst(DT_LONG), 0), rtlByval(rtlConst(DT_SHORT)), rtlByval(rtlConst(DT_LONG))}},
    {"zq_LPrintUShort", nullptr, 0, CALLCONV_DEFAULT, rtlCbLprintLibs, 0, 3, {rtlByvalOpt(rtlConst(DT_LONG), 0), rtlByval(rtlConst(DT_USHORT)), rtlByval(rtlConst(DT_LONG))}},
    {"zq_LPrintInt", nullptr, 0, CALLCONV_DEFAULT, rtlCbLprintLibs, 0, 3, {rtlByvalOpt(rtlConst(DT_LONG), 0), rtlByval(rtlConst(DT_LONG)), rtlByval(rtlConst(DT_LONG))}},
    {"zq_LPrintUInt", nullptr, 0, CALLCONV_DEFAULT, rtlCbLprintLibs, 0, 3, {rtlByvalOpt(rtlConst(DT_LONG), 0), rtlByval(rtlConst(DT_ULONG)), rtlByval(rtlConst(DT_LONG))}},
    {"zq_LPrintLongint", nullptr, 0, CALLCONV_DEFAULT, rtlCbLprintLibs, 0, 3, {rtlByvalOpt(rtlConst(DT_LONG), 0), rtlByval(rtlConst(DT_LONGINT)), rtlByval(rtlConst(DT_LONG))}},
    {"zq_LPrintULongint", nullptr, 0, CALLCONV_DEFAULT, rtlCbLprintLibs, 0, 3, {rtlByvalOpt(rtlConst(DT_LONG), 0), rtlByval(rtlConst(DT_ULONGINT)), rtlByval(rtlConst(DT_LONG))}},
    {"zq_LPrintSingle", nullptr, 0, CALLCONV_DEFAULT, rtlCbLprintLibs, 0, 3, {rtlByvalOpt(rtlConst(DT_LONG), 0), rtlByval(rtlConst(DT_SINGLE)), rtlByval(rtlConst(DT_LONG))}},
    {"zq_LPrintDouble", nullptr, 0, CALLCONV_DEFAULT, rtlCbLprintLibs, 0, 3, {rtlByvalOpt(rtlConst(DT_LONG), 0), rtlByval(rtlConst(DT_DOUBLE)), rtlByval(rtlConst(DT_LONG))}},
    {"zq_LPrintString", nullptr, 0, CALLCONV_DEFAULT, rtlCbLprintLibs, 0, 3, {rtlByvalOpt(rtlConst(DT_LONG), 0), rtlByref(rtlConst(DT_STRING)), rtlByval(rtlConst(DT_LONG))}},
    {"zq_LPrintWstr", nullptr, 0, CALLCONV_DEFAULT, rtlCbLprintLibs, 0, 3, {rtlByvalOpt(rtlConst(DT_LONG), 0), rtlByval(rtlPtr(rtlConst(DT_WSTRING))), rtlByval(rtlConst(DT_LONG))}},
    {"zq_PrintSPC", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 2, {rtlByvalOpt(rtlConst(DT_LONG), 0), rtlByval(rtlConst(DT_INTEGER))}},
    {"zq_PrintTab", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 2, {rtlByvalOpt(rtlConst(DT_LONG), 0), rtlByval(rtlConst(DT_LONG))}},
    {"zq_WriteVoid", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 2, {rtlByvalOpt(rtlConst(DT_LONG), 0), rtlByval(rtlConst(DT_LONG))}},
    {"zq_WriteBool", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0x80, 3, {rtlByvalOpt(rtlConst(DT_LONG), 0), rtlByval(rtlConst(DT_BOOLEAN)), rtlByval(rtlConst(DT_LONG))}},
    {"zq_WriteByte", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 3, {rtlByvalOpt(rtlConst(DT_LONG), 0), rtlByval(rtlConst(DT_BYTE)), rtlByval(rtlConst(DT_LONG))}},
    {"zq_WriteUByte", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 3, {rtlByvalOpt(rtlConst(DT_LONG), 0), rtlByval(rtlConst(DT_UBYTE)), rtlByval(rtlConst(DT_LONG))}},
    {"zq_WriteShort", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 3, {rtlByvalOpt(rtlConst(DT_LONG), 0), rtlByval(rtlConst(DT_SHORT)), rtlByval(rtlConst(DT_LONG))}},
    {"zq_WriteUShort", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 3, {rtlByvalOpt(rtlConst(DT_LONG), 0), rtlByval(rtlConst(DT_USHORT)), rtlByval(rtlConst(DT_LONG))}},
    {"zq_WriteInt", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 3, {rtlByvalOpt(rtlConst(DT_LONG), 0), rtlByval(rtlConst(DT_LONG)), rtlByval(rtlConst(DT_LONG))}},
    {"zq_WriteUInt", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 3, {rtlByvalOpt(rtlConst(DT_LONG), 0), rtlByval(rtlConst(DT_ULONG)), rtlByval(rtlConst(DT_LONG))}},
    {"zq_WriteLongint", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 3, {rtlByvalOpt(rtlConst(DT_LONG), 0), rtlByval(rtlConst(DT_LONGINT)), rtlByval(rtlConst(DT_LONG))}},
    {"zq_WriteULongint", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 3, {rtlByvalOpt(rtlConst(DT_LONG), 0), rtlByval(rtlConst(DT_ULONGINT)), rtlByval(rtlConst(DT_LONG))}},
    {"zq_WriteSingle", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 3, {rtlByvalOpt(rtlConst(DT_LONG), 0), rtlByval(rtlConst(DT_SINGLE)), rtlByval(rtlConst(DT_LONG))}},
    {"zq_WriteDouble", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 3, {rtlByvalOpt(rtlConst(DT_LONG), 0), rtlByval(rtlConst(DT_DOUBLE)), rtlByval(rtlConst(DT_LONG))}},
    {"zq_WriteString", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 3, {rtlByvalOpt(rtlConst(DT_LONG), 0), rtlByref(rtlConst(DT_STRING)), rtlByval(rtlConst(DT_LONG))}},
    {"zq_WriteWstr", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 3, {rtlByvalOpt(rtlConst(DT_LONG), 0), rtlByval(rtlPtr(rtlConst(DT_WSTRING))), rtlByval(rtlConst(DT_LONG))}},
    {"zq_PrintUsingInit", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByref(rtlConst(DT_STRING))}},
    {"zq_PrintUsingStr", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 3, {rtlByval(rtlConst(DT_LONG)), rtlByref(rtlConst(DT_STRING)), rtlByval(rtlConst(DT_LONG))}},
    {"zq_PrintUsingWstr", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 3, {rtlByval(rtlConst(DT_LONG)), rtlByval(rtlPtr(rtlConst(DT_WSTRING))), rtlByval(rtlConst(DT_LONG))}},
    {"zq_PrintUsingSingle", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 3, {rtlByval(rtlConst(DT_LONG)), rtlByval(rtlConst(DT_SINGLE)), rtlByval(rtlConst(DT_LONG))}},
    {"zq_PrintUsingDouble", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 3, {rtlByval(rtlConst(DT_LONG)), rtlByval(rtlConst(DT_DOUBLE)), rtlByval(rtlConst(DT_LONG))}},
    {"zq_PrintUsingLongint", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 3, {rtlByval(rtlConst(DT_LONG)), rtlByval(rtlConst(DT_LONGINT)), rtlByval(rtlConst(DT_LONG))}},
    {"zq_PrintUsingULongint", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 3, {rtlByval(rtlConst(DT_LONG)), rtlByval(rtlConst(DT_ULONGINT)), rtlByval(rtlConst(DT_LONG))}},
    {"zq_PrintUsingBoolean", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 3, {rtlByval(rtlConst(DT_LONG)), rtlByval(rtlConst(DT_BOOLEAN)), rtlByval(rtlConst(DT_LONG))}},
    {"zq_PrintUsingEnd", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByval(rtlConst(DT_LONG))}},
    {"zq_LPrintUsingInit", nullptr, DT_LONG, CALLCONV_DEFAULT, rtlCbLprintLibs, 0, 1, {rtlByref(rtlConst(DT_STRING))}},
    {},
}};
// The empty row closes the table: rtlDeclareTable gets a bare pointer and no row count. A new
// procedure needs the array size and this number raised together.
static_assert(printTable.size() == 54 + 1);

// One marker serves both ways into rtlCbLprintLibs, the callback in the LPrint rows and the direct
// calls in the SPC/TAB, USING and WIDTH builders.
RtlOnceMarker lprintMarker;

// Item kinds in the order of the Void ... Wstr rows.
enum ItemKind : int32_t {
  // Each value is an offset as well as a kind: buildItem adds it to the slot of the family's Void
  // procedure and uses it as the index into kindNames. ITEM_VOID is 0 and ITEM_WSTR is 13, so
  // moving one entry means moving it in kindNames and in all three families of slots too.
  // ITEM_NONE is -1 and must be caught before either use.
  ITEM_VOID, ITEM_BOOL, ITEM_BYTE, ITEM_UBYTE, ITEM_SHORT, ITEM_USHORT, ITEM_INT, ITEM_UINT,
  ITEM_LONGINT, ITEM_ULONGINT, ITEM_SINGLE, ITEM_DOUBLE, ITEM_STRING, ITEM_WSTR, ITEM_NONE = -1,
};
// Indexed by ItemKind. The text is the tail of the runtime name, so kind 4 of family Print gives
// zq_PrintShort.
constexpr std::array<const char*, 14> kindNames = {"Void", "Bool", "Byte", "UByte", "Short", "UShort", "Int",
                                                   "UInt", "Longint", "ULongint", "Single", "Double", "String",
                                                   "Wstr"};

// Sorts a type into the kind whose procedure can take it, by width and sign for the integers.
// ITEM_NONE means that nothing here prints the type, and buildItem then fails.
ItemKind kindOf(Dtype d) {
  // Tested first because dtypeBase looks past the pointer: a pointer to a DOUBLE would otherwise
  // be sorted as a DOUBLE. printableItem has already turned pointer items into UINTEGER, so they
  // do not reach this point as pointers.
  if (dtypeIsPtr(d)) return ITEM_NONE;
  switch (dtypeBase(d)) {
    case DT_BOOLEAN: return ITEM_BOOL;
    case DT_ZSTRING:
    case DT_STRING:
    case DT_FIXSTR: return ITEM_STRING;
    case DT_WSTRING: return ITEM_WSTR;
    case DT_SINGLE: return ITEM_SINGLE;
    case DT_DOUBLE: return ITEM_DOUBLE;
    // The integer types leave the switch together, since their kind follows from rtlIntTypeSize
    // and the sign and not from the type's name.
    case DT_BYTE:
    case DT_UBYTE:
    case DT_SHORT:
    case DT_USHORT:
    case DT_INTEGER:
    case DT_UINTEGER:
    case DT_ENUM:
    case DT_LONG:
    case DT_ULONG:
    case DT_LONGINT:
    case DT_ULONGINT: break;
    default: return ITEM_NONE;
  }
  // An enum counts as signed without asking symTypeInfo.
  bool isSigned = dtypeBase(d) == DT_ENUM || symTypeInfo(d).isSigned;
  // A USHORT has size 2 and no sign, which gives ITEM_USHORT, offset 5. Sizes other than 1, 2 and
  // 4 take the 64-bit kinds.
  switch (rtlIntTypeSize(d)) {
    case 1: return isSigned ? ITEM_BYTE : ITEM_UBYTE;
    case 2: return isSigned ? ITEM_SHORT : ITEM_USHORT;
    case 4: return isSigned ? ITEM_INT : ITEM_UINT;
    default: return isSigned ? ITEM_LONGINT : ITEM_ULONGINT;
  }
}

// The item made printable: string-like types cast, UDTs and enums through
// their CAST to string, pointers as uinteger. Null when a cast failed.
AstNode* printableItem(AstNode* item) {
  // The cast works through the address and may put another node in item, so the type is read only
  // after it.
  astTryUdtStrCast(&item);
  DataType base = dtypeBase(item->dtype);
  // The pointer test keeps a pointer to a record or enum out of the overloaded cast; it goes on to
  // the conversion below.
  if ((base == DT_STRUCT || base == DT_ENUM) && !dtypeIsPtr(item->dtype)) {
    item = astTryOverloadedCast(DT_STRING, nullptr, item);
    if (!item) return nullptr;
  }
  // Must come after the casts, which may themselves yield a pointer. As a UINTEGER the value gets
  // an unsigned kind of its width from kindOf, which refuses pointers.
  if (item && dtypeIsPtr(item->dtype)) item = astNewConv(DT_UINTEGER, nullptr, item, 0, nullptr);
  return item;
}

// The first call of a statement to a file number carries its check: a
// number that is not open is the statement's error, once.
int appendCall(AstNode* call, bool checkFile) {
  // With the check on, it is the node made by rtlErrorCheck that enters the statement list, with
  // the call inside it.
  astAppendStatement(checkFile ? rtlErrorCheck(call) : call);
  return -1;
}

// Shared by PRINT, LPRINT and WRITE; firstSlot is the slot of the family's Void procedure. A null
// item prints only the separator through that procedure. For a LONGINT item in family Write the
// kind is 8, so the name is zq_WriteLongint and the slot RTL_PROC_WRITEVOID + 8. Returns 0 without
// appending when the item cannot be cast, has no kind, or the call or an argument fails.
int buildItem(const char* family, int32_t firstSlot, AstNode* fileNum, AstNode* item, int64_t mask, bool checkFile) {
  ItemKind kind = ITEM_VOID;
  if (item) {
    // Conversion comes before kindOf, because the kind must describe the value that is really
    // passed and not the item as written.
    item = printableItem(item);
    if (!item) return 0;
    kind = kindOf(item->dtype);
    if (kind == ITEM_NONE) return 0;
  }
  // Name and slot are computed separately from the same kind and must lead to the same procedure.
  std::string name = std::string("zq_") + family + kindNames[kind];
  AstNode* call = rtlNewCall(name.c_str(), firstSlot + kind);
  if (!call) return 0;
  if (!rtlArg(call, fileNum)) return 0;
  // The Void procedures have two parameters, file number and mask; the others take the value
  // between them.
  if (item && !rtlArg(call, item)) return 0;
  if (!rtlArg(call, rtlIntConst(mask))) return 0;
  return appendCall(call, checkFile);
}

}  // namespace

void rtlPrintModInit() { rtlDeclareTable(printTable.data()); }
void rtlPrintModEnd() {}

// Returns -1 whether or not it added anything, and ignores its argument, which is why the builders
// can call it with null.
int rtlCbLprintLibs(Symbol*) {
  // The marker lets the first call through; later ones leave here, so the libraries are not added
  // again.
  if (!rtlOnceDue(lprintMarker)) return -1;
  int64_t target = cfgGetOption(CFG_OPT_TARGET);
  // Only the Windows and Cygwin targets get libraries for the printer. On others the marker is
  // used up with nothing added.
  if (target == CFG_SYS_WIN32 || target == CFG_SYS_CYGWIN) {
    cfgAddLibrary("winspool");
    cfgAddLibrary("gdi32");
  }
  return -1;
}

// The mask holds 1 for a new line, 2 for the next print zone and 0x10 in the QB dialect. A comma
// wins over a semicolon, and a semicolon alone sets neither low bit. In QB mode an item with
// nothing after it gives 0x11, with a comma 0x12 and with a semicolon 0x10.
int rtlCallPrint(AstNode* fileNum, int commaFollows, int semicolonFollows, AstNode* item, int isLprint, bool checkFile) {
  int64_t mask = cfgGetOption(CFG_OPT_LANG) == CFG_LANG_QB ? 0x10 : 0;
  if (commaFollows) mask |= 2;
  else if (!semicolonFollows) mask |= 1;
  // LPRINT passes false for the check, whatever the caller asked for.
  if (isLprint) return buildItem("LPrint", RTL_PROC_LPRINTVOID, fileNum, item, mask, false);
  return buildItem("Print", RTL_PROC_PRINTVOID, fileNum, item, mask, checkFile);
}

// WRITE has no semicolon form and no dialect bit, so its mask is 2 before a comma and 1 otherwise.
int rtlCallWrite(AstNode* fileNum, int commaFollows, AstNode* item, bool checkFile) {
  return buildItem("Write", RTL_PROC_WRITEVOID, fileNum, item, commaFollows ? 2 : 1, checkFile);
}

// SPC and TAB have no LPrint procedures of their own: LPRINT uses the same two with its file
// number, and the file check is dropped for it.
int rtlCallPrintSpcTab(AstNode* fileNum, AstNode* count, int isTab, int isLprint, bool checkFile) {
  // The rows of zq_PrintTab and zq_PrintSPC carry no callback, so the printer libraries have to be
  // requested by hand.
  if (isLprint) rtlCbLprintLibs(nullptr);
  AstNode* call = isTab ? rtlNewCall("zq_PrintTab", RTL_PROC_PRINTTAB) : rtlNewCall("zq_PrintSPC", RTL_PROC_PRINTSPC);
  if (!call || !rtlArg(call, fileNum) || !rtlArg(call, count)) return 0;
  return appendCall(call, checkFile && !isLprint);
}

// Passes the format in a call of its own, without a file number; the items and the end call that
// follow do not repeat the format. The LPRINT row brings the libraries in through its callback.
int rtlCallPrintUsingInit(AstNode* format, int isLprint) {
  AstNode* call = isLprint ? rtlNewCall("zq_LPrintUsingInit", RTL_PROC_LPRINTUSINGINIT)
                           : rtlNewCall("zq_PrintUsingInit", RTL_PROC_PRINTUSINGINIT);
  if (!call || !rtlArg(call, format)) return 0;
  astAppendStatement(call);
  return -1;
}

// Passes one item of a PRINT USING list. Unlike plain PRINT it needs an item and fails without
// one, and it has fewer procedures: integers go out as 64-bit values, signed or unsigned.
int rtlCallPrintUsing(AstNode* fileNum, AstNode* item, int commaFollows, int semicolonFollows, int isLprint,
                      bool checkFile) {
  if (isLprint) rtlCbLprintLibs(nullptr);
  if (!item) return 0;
  astTryUdtStrCast(&item);
  DataType base = dtypeBase(item->dtype);
  if ((base == DT_STRUCT || base == DT_ENUM) && !dtypeIsPtr(item->dtype)) {
    // Records and enums are cast to DOUBLE here, where plain PRINT casts them to a string.
    item = astTryOverloadedCast(DT_DOUBLE, nullptr, item);
    if (!item) return 0;
  }
  // DOUBLE stays in force for a type without a case in the switch.
  const char* name = "zq_PrintUsingDouble";
  int32_t slot = RTL_PROC_PRINTUSINGDOUBLE;
  switch (dtypeBasePtr(item->dtype)) {
    case DT_BOOLEAN: name = "zq_PrintUsingBoolean", slot = RTL_PROC_PRINTUSINGBOOLEAN; break;
    case DT_BYTE:
    case DT_SHORT:
    case DT_INTEGER:
    case DT_LONG:
    case DT_LONGINT: name = "zq_PrintUsingLongint", slot = RTL_PROC_PRINTUSINGLONGINT; break;
    case DT_UBYTE:
    case DT_USHORT:
    case DT_UINTEGER:
    case DT_ULONG:
    case DT_ULONGINT: name = "zq_PrintUsingULongint", slot = RTL_PROC_PRINTUSINGULONGINT; break;
    case DT_ZSTRING:
    case DT_STRING:
    case DT_FIXSTR: name = "zq_PrintUsingStr", slot = RTL_PROC_PRINTUSINGSTR; break;
    case DT_WSTRING: name = "zq_PrintUsingWstr", slot = RTL_PROC_PRINTUSINGWSTR; break;
    case DT_SINGLE: name = "zq_PrintUsingSingle", slot = RTL_PROC_PRINTUSINGSINGLE; break;
    default: break;
  }
  // A pointer prints as its unsigned value.
  if (dtypeIsPtr(item->dtype)) item = astNewConv(DT_UINTEGER, nullptr, item, 0, nullptr);
  AstNode* call = rtlNewCall(name, slot);
  if (!call || !rtlArg(call, fileNum) || !rtlArg(call, item)) return 0;
  // The mask's top bit is the sign bit of the LONG parameter.
  int32_t mask = (commaFollows || semicolonFollows) ? 0 : int32_t(0x80000001u);
  if (!rtlArg(call, astNewConstInt(mask, DT_LONG, nullptr))) return 0;
  return appendCall(call, checkFile && !isLprint);
}

// PRINT and LPRINT end with the same procedure, told apart only by the file number, so LPRINT asks
// for its libraries here as well.
int rtlCallPrintUsingEnd(AstNode* fileNum, int isLprint, bool checkFile) {
  if (isLprint) rtlCbLprintLibs(nullptr);
  AstNode* call = rtlNewCall("zq_PrintUsingEnd", RTL_PROC_PRINTUSINGEND);
  if (!call || !rtlArg(call, fileNum)) return 0;
  return appendCall(call, checkFile && !isLprint);
}

// As a statement the call is appended inside its error check and also returned, so the caller must
// not append it again. As a function it is only returned, unchecked, for use in an expression.
// Null means that the call could not be built.
AstNode* rtlCallWidthDev(AstNode* device, AstNode* width, int isFunction) {
  rtlCbLprintLibs(nullptr);
  AstNode* call = rtlNewCall("zq_WidthDev", RTL_PROC_WIDTHDEV);
  if (!call || !rtlArg(call, device) || !rtlArg(call, width)) return nullptr;
  if (!isFunction) astAppendStatement(rtlErrorCheck(call));
  return call;
}
