// File numbers: OPEN in all its forms, CLOSE, SEEK, GET and PUT (records,
// strings and whole arrays, 32-bit or 64-bit positions), the INPUT()
// function, LOCK/UNLOCK, NAME and the file functions user code calls by
// name. These are the file family's rows beside the INPUT readers; a position
// whose type is 8 bytes wide selects the Large procedures.
#include <array>

#include "ast/ast.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "rtl/rtl.h"

namespace {

// Declares the runtime procedures behind the file statements in one table and builds the call
// trees that use them. A builder picks a procedure by name and slot, usually from the operand
// types and from which operands are present. It then passes the arguments with rtlArg in the order
// of that row's parameters and gives up with null or 0 at the first one refused. Most statements
// end in finish, which appends the checked call or leaves it for use inside an expression.
// rtlFileOpsModInit hands the table over for declaration, so names and parameter order must agree
// between rows and builders.
constexpr Dtype kLong = rtlConst(DT_LONG), kUlong = rtlConst(DT_ULONG), kInt = rtlConst(DT_INTEGER),
                kUint = rtlConst(DT_UINTEGER), kLongint = rtlConst(DT_LONGINT), kStr = rtlConst(DT_STRING),
                kZptr = rtlPtr(rtlConst(DT_ZSTRING));

// name, mode, access, lock, file number, record length [, encoding]
#define ZQ_OPEN_PARAMS rtlByref(kStr), rtlByval(kUlong), rtlByval(kUlong), rtlByval(kUlong), rtlByval(kLong), rtlByval(kLong)
// The six common OPEN parameters plus the encoding, a zstring pointer passed by value.
// zq_FileOpenLpt takes the same seven but is written out in full, because its row also needs a
// callback.
#define ZQ_OPEN_ROW(name) {name, nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 7, {ZQ_OPEN_PARAMS, rtlByval(kZptr)}}
// The count is written by hand and has to equal the number of parameters that follow it. The null
// second field marks a row with one name; rows for functions called from user code give the source
// name first and the runtime name second, as in freefile and zq_FileFree.
#define ZQ_ROW(name, result, count, ...) {name, nullptr, result, CALLCONV_DEFAULT, nullptr, 0, count, {__VA_ARGS__}}

// rtlDeclareTable receives only a pointer and no length, so the empty last row has to stay last as
// the end mark. The two reset rows share a source name, which is why both carry RTL_OVERLOADED;
// they differ in taking no argument or one file number.
constexpr std::array<RtlProcDef, 53> fileTable = {{
    ZQ_ROW("zq_FileOpen", DT_LONG, 6, ZQ_OPEN_PARAMS),
    ZQ_OPEN_ROW("zq_FileOpenEncod"),
    ZQ_ROW("zq_FileOpenShort", DT_LONG, 6, rtlByref(kStr), rtlByval(kLong), rtlByref(kStr), rtlByval(kLong),
           rtlByref(kStr), rtlByref(kStr)),
    ZQ_OPEN_ROW("zq_FileOpenCons"),
    ZQ_OPEN_ROW("zq_FileOpenErr"),
    ZQ_OPEN_ROW("zq_FileOpenPipe"),
    ZQ_OPEN_ROW("zq_FileOpenScrn"),
    {"zq_FileOpenLpt", nullptr, DT_LONG, CALLCONV_DEFAULT, rtlCbLprintLibs, 0, 7, {ZQ_OPEN_PARAMS, rtlByval(kZptr)}},
    ZQ_OPEN_ROW("zq_FileOpenCom"),
    ZQ_ROW("zq_FileOpenQB", DT_LONG, 6, ZQ_OPEN_PARAMS),
    ZQ_ROW("zq_FileClose", DT_LONG, 1, rtlByval(kLong)),
    ZQ_ROW("zq_FileCloseAll", DT_LONG, 0, ),
    ZQ_ROW("zq_FilePut", DT_LONG, 4, rtlByval(kLong), rtlByval(kLong), rtlByref(rtlConst(DT_ANY)), rtlByval(kUint)),
    ZQ_ROW("zq_FilePutLarge", DT_LONG, 4, rtlByval(kLong), rtlByval(kLongint), rtlByref(rtlConst(DT_ANY)), rtlByval(kUint)),
    ZQ_ROW("zq_FilePutStr", DT_LONG, 4, rtlByval(kLong), rtlByval(kLong), rtlByref(rtlConst(DT_ANY)), rtlByval(kInt)),
    ZQ_ROW("zq_FilePutStrLarge", DT_LONG, 4, rtlByval(kLong), rtlByval(kLongint), rtlByref(rtlConst(DT_ANY)), rtlByval(kInt)),
    ZQ_ROW("zq_FilePutArray", DT_LONG, 3, rtlByval(kLong), rtlByval(kLong), rtlArray(rtlConst(DT_ANY))),
    ZQ_ROW("zq_FilePutArrayLarge", DT_LONG, 3, rtlByval(kLong), rtlByval(kLongint), rtlArray(rtlConst(DT_ANY))),
    ZQ_ROW("zq_FileGet", DT_LONG, 4, rtlByval(kLong), rtlByval(kLong), rtlByref(DT_ANY), rtlByval(kUint)),
    ZQ_ROW("zq_FileGetLarge", DT_LONG, 4, rtlByval(kLong), rtlByval(kLongint), rtlByref(DT_ANY), rtlByval(kUint)),
    ZQ_ROW("zq_FileGetStr", DT_LONG, 4, rtlByval(kLong), rtlByval(kLong), rtlByref(DT_ANY), rtlByval(kInt)),
    ZQ_ROW("zq_FileGetWstr", DT_LONG, 4, rtlByval(kLong), rtlByval(kLong), rtlByref(DT_WSTRING), rtlByval(kInt)),
    ZQ_ROW("zq_FileGetStrLarge", DT_LONG, 4, rtlByval(kLong), rtlByval(kLongint), rtlByref(DT_ANY), rtlByval(kInt)),
    ZQ_ROW("zq_FileGetWstrLarge", DT_LONG, 4, rtlByval(kLong), rtlByval(kLongint), rtlByref(DT_WSTRING), rtlByval(kInt)),
    ZQ_ROW("zq_FileGetArray", DT_LONG, 3, rtlByval(kLong), rtlByval(kLong), rtlArray(DT_ANY)),
    ZQ_ROW("zq_FileGetArrayLarge", DT_LONG, 3, rtlByval(kLong), rtlByval(kLongint), rtlArray(DT_ANY)),
    ZQ_ROW("zq_FileGetIOB", DT_LONG, 5, rtlByval(kLong), rtlByval(kLong), rtlByref(DT_ANY), rtlByval(kUint),
           rtlByref(DT_UINTEGER)),
    ZQ_ROW("zq_FileGetLargeIOB", DT_LONG, 5, rtlByval(kLong), rtlByval(kLongint), rtlByref(DT_ANY), rtlByval(kUint),
           rtlByref(DT_UINTEGER)),
    ZQ_ROW("zq_FileGetStrIOB", DT_LONG, 5, rtlByval(kLong), rtlByval(kLong), rtlByref(DT_ANY), rtlByval(kInt),
           rtlByref(DT_UINTEGER)),
    ZQ_ROW("zq_FileGetWstrIOB", DT_LONG, 5, rtlByval(kLong), rtlByval(kLong), rtlByref(DT_WSTRING), rtlByval(kInt),
           rtlByref(DT_UINTEGER)),
    ZQ_ROW("zq_FileGetStrLargeIOB", DT_LONG, 5, rtlByval(kLong), rtlByval(kLongint), rtlByref(DT_ANY), rtlByval(kInt),
           rtlByref(DT_UINTEGER)),
    ZQ_ROW("zq_FileGetWstrLargeIOB", DT_LONG, 5, rtlByval(kLong), rtlByval(kLongint), rtlByref(DT_WSTRING),
           rtlByval(kInt), rtlByref(DT_UINTEGER)),
    ZQ_ROW("zq_FileGetArrayIOB", DT_LONG, 4, rtlByval(kLong), rtlByval(kLong), rtlArray(DT_ANY), rtlByref(DT_UINTEGER)),
    ZQ_ROW("zq_FileGetArrayLargeIOB", DT_LONG, 4, rtlByval(kLong), rtlByval(kLongint), rtlArray(DT_ANY),
           rtlByref(DT_UINTEGER)),
    ZQ_ROW("zq_FileTell", DT_LONGINT, 1, rtlByval(kLong)),
    ZQ_ROW("zq_FileSeek", DT_LONG, 2, rtlByval(kLong), rtlByval(kLong)),
    ZQ_ROW("zq_FileSeekLarge", DT_LONG, 2, rtlByval(kLong), rtlByval(kLongint)),
    ZQ_ROW("zq_FileStrInput", DT_STRING, 2, rtlByval(kInt), rtlByvalOpt(kLong, 0)),
    ZQ_ROW("zq_FileLock", DT_LONG, 3, rtlByval(kLong), rtlByval(kUlong), rtlByvalOpt(kUlong, 0)),
    ZQ_ROW("zq_FileLockLarge", DT_LONG, 3, rtlByval(kLong), rtlByval(kLongint), rtlByvalOpt(kLongint, 0)),
    ZQ_ROW("zq_FileUnlock", DT_LONG, 3, rtlByval(kLong), rtlByval(kUlong), rtlByvalOpt(kUlong, 0)),
    ZQ_ROW("zq_FileUnlockLarge", DT_LONG, 3, rtlByval(kLong), rtlByval(kLongint), rtlByvalOpt(kLongint, 0)),
    {"zq_rename", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 2, {rtlByref(kStr), rtlByref(kStr)}},
    ZQ_ROW("zq_FileWstrInput", DT_WSTRING, 2, rtlByval(kInt), rtlByvalOpt(kLong, 0)),
    {"freefile", "zq_FileFree", DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 0, {}},
    {"eof", "zq_FileEof", DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByval(kLong)}},
    {"kill", "zq_FileKill", DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByref(kStr)}},
    {"reset", "zq_FileReset", 0, CALLCONV_DEFAULT, nullptr, RTL_OVERLOADED, 0, {}},
    {"reset", "zq_FileResetEx", 0, CALLCONV_DEFAULT, nullptr, RTL_OVERLOADED, 1, {rtlByval(kLong)}},
    {"lof", "zq_FileSize", DT_LONGINT, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByval(kLong)}},
    {"loc", "zq_FileLocation", DT_LONGINT, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByval(kLong)}},
    {"lpos", "zq_LPos", DT_LONG, CALLCONV_DEFAULT, rtlCbLprintLibs, 0, 1, {rtlByval(kLong)}},
    {},
}};
// 52 procedures and the empty closing row. Adding a row means raising both the array size and this
// count.
static_assert(fileTable.size() == 52 + 1);

#undef ZQ_ROW
#undef ZQ_OPEN_ROW
#undef ZQ_OPEN_PARAMS

// Keeps a procedure's name with its RTL_PROC_ slot, so that choosing by index can never pair the
// name of one procedure with the slot of another.
struct ProcRef {
  const char* name;
  int32_t slot;
};

// Indexed by the kind argument of rtlCallFileOpen, so the order is part of that function's
// interface: kind 3 gives zq_FileOpenPipe and kind 5 gives zq_FileOpenLpt. Reordering the rows
// would silently change which procedure a caller gets.
constexpr std::array<ProcRef, 8> openProcs = {{
    {"zq_FileOpen", RTL_PROC_FILEOPEN},
    {"zq_FileOpenCons", RTL_PROC_FILEOPENCONS},
    {"zq_FileOpenErr", RTL_PROC_FILEOPENERR},
    {"zq_FileOpenPipe", RTL_PROC_FILEOPENPIPE},
    {"zq_FileOpenScrn", RTL_PROC_FILEOPENSCRN},
    {"zq_FileOpenLpt", RTL_PROC_FILEOPENLPT},
    {"zq_FileOpenCom", RTL_PROC_FILEOPENCOM},
    {"zq_FileOpenQB", RTL_PROC_FILEOPENQB},
}};

AstNode* newCall(const ProcRef& ref) { return rtlNewCall(ref.name, ref.slot); }

// The statement form appends the error-checked call; both forms return it.
AstNode* finish(AstNode* call, int isFunction) {
  // A null call drops through and is returned, so a failed build appends nothing. In the statement
  // form the call already belongs to an appended statement, and the returned pointer serves only
  // as a sign of success.
  if (call && !isFunction) astAppendStatement(rtlErrorCheck(call));
  return call;
}

// A missing operand counts as not large. A pointer is measured as DT_POINTER rather than by what
// it points to, so its answer follows the pointer width. A LONGINT measures 8 and selects the
// Large procedure; a LONG does not.
bool isLarge(const AstNode* expr) { return expr && rtlIntTypeSize(dtypeIsPtr(expr->dtype) ? Dtype(DT_POINTER) : expr->dtype) == 8; }

// Unsafe record contents: their pointers mean nothing in a file.
void warnRecord(Symbol* proc, Dtype dtype, Symbol* subtype) {
  // The 3 is the place of the data operand, after the file number and the position, in the rows
  // that use this check. The pointer test comes first, so a pointer to a record gets the pointer
  // warning. Both cases only warn; the call is still built.
  if (dtypeIsPtr(dtype)) diagWarningAtParam(proc, 3, nullptr, WARN_PASSING_POINTER);
  else if (dtypeBase(dtype) == DT_STRUCT && subtype && (subtype->udt.udtFlags & UDT_HASPTRFIELD))
    diagWarningAtParam(proc, 3, nullptr, WARN_UDT_WITH_DYNAMIC_FIELDS);
}

// The byte count of a GET/PUT operand: its size, times the element count.
AstNode* lengthArg(AstNode* operand, bool isStr, AstNode* count) {
  // String operands are measured by rtlCalcStrLen and others by rtlCalcExprLen. Callers do this
  // before handing the operand to the call, so the size is that of the operand as written.
  int64_t size = isStr ? rtlCalcStrLen(operand, operand->dtype) : rtlCalcExprLen(operand);
  AstNode* length = rtlIntConst(size);
  // The count may be an expression whose value is unknown here, so the product is built as a
  // multiply node. A 4-byte operand with a count of 10 gives the tree 10 * 4, which is 40 bytes;
  // without a count the length is just the constant 4.
  return count ? astNewBop(AST_OP_MUL, count, length, nullptr, 0) : length;
}

}  // namespace

// The table has static storage, so the pointer passed here stays valid afterwards.
void rtlFileOpsModInit() { rtlDeclareTable(fileTable.data()); }

// Builds OPEN for one kind of file or device. A plain open (kind 0) moves to zq_FileOpenEncod as
// soon as an encoding is given; the other kinds keep the procedure that openProcs lists for them.
// The result is null if the call cannot be made or an argument is refused.
AstNode* rtlCallFileOpen(AstNode* name, AstNode* mode, AstNode* access, AstNode* lock, AstNode* fileNum,
                         AstNode* recLen, AstNode* encoding, int isFunction, int kind) {
  // Folds each value outside 0 to 6 into 7, so -1 and 12 both end at zq_FileOpenQB. This also
  // keeps the later index into openProcs within its eight rows.
  if (kind < 0 || kind > 6) kind = 7;
  // Only the kind 7 open asks for the Windows GDI and print spooler libraries here. They are
  // requested before the call is built, whether or not the build then succeeds.
  if (kind == 7 && (cfgGetOption(CFG_OPT_TARGET) == CFG_SYS_WIN32 || cfgGetOption(CFG_OPT_TARGET) == CFG_SYS_CYGWIN)) {
    cfgAddLibrary("gdi32");
    cfgAddLibrary("winspool");
  }
  // Has to agree with the parameter count of the chosen row. Kinds 1 to 6 have seven parameters;
  // kinds 0 and 7 have six. The later test raises kind 0 to seven when the encoding has moved it
  // to zq_FileOpenEncod.
  bool withEncoding = kind != 0 && kind != 7;
  AstNode* call = kind == 0 && encoding ? rtlNewCall("zq_FileOpenEncod", RTL_PROC_FILEOPENENCOD)
                                        : newCall(openProcs[size_t(kind)]);
  if (kind == 0 && encoding) withEncoding = true;
  if (!call || !rtlArg(call, name) || !rtlArg(call, mode) || !rtlArg(call, access) || !rtlArg(call, lock) ||
      !rtlArg(call, fileNum) || !rtlArg(call, recLen))
    return nullptr;
  if (withEncoding) {
    // The seven-parameter rows give the encoding no default, so a missing one is filled with a
    // null zstring pointer.
    if (!encoding) encoding = astNewConstInt(0, rtlPtr(DT_ZSTRING), nullptr);
    if (!rtlArg(call, encoding)) return nullptr;
  } else {
    // The six-parameter rows have no place for an encoding. With kind 7 a tree may have been
    // supplied, and since no call takes it over it is deleted here.
    astDeleteTree(encoding);
  }
  return finish(call, isFunction);
}

// Builds the OPEN form whose mode, access and lock are given as strings.
AstNode* rtlCallFileOpenShort(AstNode* name, AstNode* modeText, AstNode* accessText, AstNode* lockText,
                              AstNode* fileNum, AstNode* recLen, int isFunction) {
  AstNode* call = rtlNewCall("zq_FileOpenShort", RTL_PROC_FILEOPENSHORT);
  // The row's order differs from this function's own: mode, file number, name, record length,
  // access, lock. Four of the six are strings of the same type, so swapping two of them would not
  // show up as a type mismatch.
  if (!call || !rtlArg(call, modeText) || !rtlArg(call, fileNum) || !rtlArg(call, name) || !rtlArg(call, recLen) ||
      !rtlArg(call, accessText) || !rtlArg(call, lockText))
    return nullptr;
  return finish(call, isFunction);
}

// A null file number means CLOSE without arguments and selects zq_FileCloseAll, which takes no
// parameters; the argument step below is skipped for it.
AstNode* rtlCallFileClose(AstNode* fileNum, int isFunction) {
  AstNode* call = fileNum ? rtlNewCall("zq_FileClose", RTL_PROC_FILECLOSE)
                          : rtlNewCall("zq_FileCloseAll", RTL_PROC_FILECLOSEALL);
  if (!call || (fileNum && !rtlArg(call, fileNum))) return nullptr;
  return finish(call, isFunction);
}

// SEEK is built only as a statement, so the function reports -1 for a call that was appended and 0
// for a failure, not a tree. The type of the position alone decides between the two procedures.
int rtlCallFileSeek(AstNode* fileNum, AstNode* position) {
  AstNode* call = isLarge(position) ? rtlNewCall("zq_FileSeekLarge", RTL_PROC_FILESEEKLARGE)
                                    : rtlNewCall("zq_FileSeek", RTL_PROC_FILESEEK);
  if (!call || !rtlArg(call, fileNum) || !rtlArg(call, position)) return 0;
  finish(call, 0);
  return -1;
}

// Returns the bare call for use as a value. Nothing is appended or error-checked, and the result
// is a LONGINT whatever the size of the file.
AstNode* rtlCallFileTell(AstNode* fileNum) {
  AstNode* call = rtlNewCall("zq_FileTell", RTL_PROC_FILETELL);
  if (!call || !rtlArg(call, fileNum)) return nullptr;
  return call;
}

// Two independent tests, string or not and large or not, pick one of four procedures. The source
// must not be null, because its type is read before the call exists.
AstNode* rtlCallFilePut(AstNode* fileNum, AstNode* position, AstNode* source, AstNode* count, int isFunction) {
  // An omitted position becomes the constant 0. This comes before isLarge is asked, so the
  // constant's own type then decides between the plain and the Large procedure.
  if (!position) position = rtlIntConst(0);
  bool isStr = symIsStrType(source->dtype) != 0;
  bool large = isLarge(position);
  AstNode* call = isStr ? (large ? rtlNewCall("zq_FilePutStrLarge", RTL_PROC_FILEPUTSTRLARGE)
                                 : rtlNewCall("zq_FilePutStr", RTL_PROC_FILEPUTSTR))
                        : (large ? rtlNewCall("zq_FilePutLarge", RTL_PROC_FILEPUTLARGE)
                                 : rtlNewCall("zq_FilePut", RTL_PROC_FILEPUT));
  if (!call || !rtlArg(call, fileNum) || !rtlArg(call, position)) return nullptr;
  // The length is built while the source is still a separate tree, and it goes in after the source
  // as the fourth argument.
  AstNode* length = lengthArg(source, isStr, count);
  if (!isStr) warnRecord(call->sym, source->dtype, source->subtype);
  if (!rtlArg(call, source) || !rtlArg(call, length)) return nullptr;
  return finish(call, isFunction);
}

// A whole array travels as a single array argument with no byte count beside it, so lengthArg and
// an element count play no part here.
AstNode* rtlCallFilePutArray(AstNode* fileNum, AstNode* position, AstNode* array, int isFunction) {
  if (!position) position = rtlIntConst(0);
  AstNode* call = isLarge(position) ? rtlNewCall("zq_FilePutArrayLarge", RTL_PROC_FILEPUTARRAYLARGE)
                                    : rtlNewCall("zq_FilePutArray", RTL_PROC_FILEPUTARRAY);
  if (!call || !rtlArg(call, fileNum) || !rtlArg(call, position)) return nullptr;
  // The warning needs the procedure's symbol, so it can only come once the call exists.
  warnRecord(call->sym, array->dtype, array->subtype);
  if (!rtlArg(call, array)) return nullptr;
  return finish(call, isFunction);
}

// Mirrors rtlCallFilePut with two more choices: wide strings have procedures of their own, and a
// bytesRead operand selects a row with a fifth parameter, passed by reference.
AstNode* rtlCallFileGet(AstNode* fileNum, AstNode* position, AstNode* target, AstNode* count, AstNode* bytesRead,
                        int isFunction) {
  if (!position) position = rtlIntConst(0);
  bool isStr = symIsStrType(target->dtype) != 0;
  bool wide = isStr && dtypeRowType(target->dtype) == DT_WSTRING;
  // By kind (plain, string, wstring), then Large, then IOB.
  static constexpr std::array<ProcRef, 12> procs = {{
      {"zq_FileGet", RTL_PROC_FILEGET},
      {"zq_FileGetLarge", RTL_PROC_FILEGETLARGE},
      {"zq_FileGetIOB", RTL_PROC_FILEGETIOB},
      {"zq_FileGetLargeIOB", RTL_PROC_FILEGETLARGEIOB},
      {"zq_FileGetStr", RTL_PROC_FILEGETSTR},
      {"zq_FileGetStrLarge", RTL_PROC_FILEGETSTRLARGE},
      {"zq_FileGetStrIOB", RTL_PROC_FILEGETSTRIOB},
      {"zq_FileGetStrLargeIOB", RTL_PROC_FILEGETSTRLARGEIOB},
      {"zq_FileGetWstr", RTL_PROC_FILEGETWSTR},
      {"zq_FileGetWstrLarge", RTL_PROC_FILEGETWSTRLARGE},
      {"zq_FileGetWstrIOB", RTL_PROC_FILEGETWSTRIOB},
      {"zq_FileGetWstrLargeIOB", RTL_PROC_FILEGETWSTRLARGEIOB},
  }};
  // Packs the three choices into one index, so the order of procs must not change. A plain string
  // target with a LONGINT position and a bytesRead operand gives 4 + 1 + 2 = 7, which is
  // zq_FileGetStrLargeIOB. A wide string with neither gives 8, zq_FileGetWstr.
  size_t row = (wide ? 8 : isStr ? 4 : 0) + (isLarge(position) ? 1 : 0) + (bytesRead ? 2 : 0);
  AstNode* call = newCall(procs[row]);
  if (!call || !rtlArg(call, fileNum) || !rtlArg(call, position)) return nullptr;
  AstNode* length = lengthArg(target, isStr, count);
  if (!isStr) warnRecord(call->sym, target->dtype, target->subtype);
  if (!rtlArg(call, target) || !rtlArg(call, length)) return nullptr;
  // Only the IOB rows have this last parameter, and they are chosen exactly when bytesRead is
  // present.
  if (bytesRead && !rtlArg(call, bytesRead)) return nullptr;
  return finish(call, isFunction);
}

AstNode* rtlCallFileGetArray(AstNode* fileNum, AstNode* position, AstNode* array, AstNode* bytesRead,
                             int isFunction) {
  if (!position) position = rtlIntConst(0);
  static constexpr std::array<ProcRef, 4> procs = {{
      {"zq_FileGetArray", RTL_PROC_FILEGETARRAY},
      {"zq_FileGetArrayLarge", RTL_PROC_FILEGETARRAYLARGE},
      {"zq_FileGetArrayIOB", RTL_PROC_FILEGETARRAYIOB},
      {"zq_FileGetArrayLargeIOB", RTL_PROC_FILEGETARRAYLARGEIOB},
  }};
  // Uses the same Large and IOB bits as rtlCallFileGet, without a kind part: a LONG position with
  // bytesRead gives 0 + 2 = 2, zq_FileGetArrayIOB.
  AstNode* call = newCall(procs[(isLarge(position) ? 1 : 0) + (bytesRead ? 2 : 0)]);
  if (!call || !rtlArg(call, fileNum) || !rtlArg(call, position)) return nullptr;
  warnRecord(call->sym, array->dtype, array->subtype);
  if (!rtlArg(call, array)) return nullptr;
  if (bytesRead && !rtlArg(call, bytesRead)) return nullptr;
  return finish(call, isFunction);
}

// The keyword decides between the wide and the plain string result. The call is returned as a
// value, so nothing is appended. An omitted file number is passed as 0, the same default the row
// declares.
AstNode* rtlCallFileStrInput(AstNode* count, AstNode* fileNum, int32_t keyword) {
  AstNode* call = keyword == TK_WINPUT ? rtlNewCall("zq_FileWstrInput", RTL_PROC_FILEWSTRINPUT)
                                 : rtlNewCall("zq_FileStrInput", RTL_PROC_FILESTRINPUT);
  if (!call || !rtlArg(call, count) || !rtlArg(call, fileNum ? fileNum : rtlIntConst(0))) return nullptr;
  return call;
}

// One 8-byte bound is enough to select the Large procedure, whose row takes both bounds as
// LONGINT. A LONG first bound with a LONGINT last bound therefore still goes to zq_FileLockLarge.
int rtlCallFileLock(int isLock, AstNode* fileNum, AstNode* first, AstNode* last) {
  bool large = isLarge(first) || isLarge(last);
  AstNode* call = isLock ? (large ? rtlNewCall("zq_FileLockLarge", RTL_PROC_FILELOCKLARGE)
                                  : rtlNewCall("zq_FileLock", RTL_PROC_FILELOCK))
                         : (large ? rtlNewCall("zq_FileUnlockLarge", RTL_PROC_FILEUNLOCKLARGE)
                                  : rtlNewCall("zq_FileUnlock", RTL_PROC_FILEUNLOCK));
  if (!call || !rtlArg(call, fileNum) || !rtlArg(call, first) || !rtlArg(call, last)) return 0;
  // Appended as it stands, without rtlErrorCheck, which is why finish is not used here.
  astAppendStatement(call);
  return -1;
}

// The new name comes first in this function's parameters, but the old name goes first into the
// call. Both are strings, so a swap would raise no type error.
AstNode* rtlCallFileRename(AstNode* newName, AstNode* oldName, int isFunction) {
  AstNode* call = rtlNewCall("zq_rename", RTL_PROC_FILERENAME);
  if (!call || !rtlArg(call, oldName) || !rtlArg(call, newName)) return nullptr;
  return finish(call, isFunction);
}
