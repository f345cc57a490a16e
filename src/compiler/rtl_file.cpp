// Files and input: OPEN in its forms, CLOSE, the file functions user code
// calls by name (FREEFILE, EOF, KILL, LOF, LOC, RESET), and INPUT and LINE
// INPUT from the keyboard or a file number, with their call builders.
#include <array>

#include "ast.h"
#include "cfg.h"
#include "diag.h"
#include "rtl.h"

namespace {

// Builds the runtime-library calls behind file statements and INPUT. Two constant tables describe
// the runtime procedures and rtlFileModInit declares them; a builder then gets a call from
// rtlNewCall by name and slot and adds arguments in the order of that row's parameters. The OPEN
// and CLOSE builders return the call and, in statement form, also append it with an error check,
// while the INPUT builders append it themselves and return -1 or 0. For INPUT, rtlCallFileInput
// has to come first to choose the source, since the calls from rtlCallInputValue carry no file
// number or prompt.
constexpr Dtype kLong = rtlConst(DT_LONG), kInt = rtlConst(DT_INTEGER);

// kEnc types both the encoding parameter of the seven-argument OPEN rows and the null constant
// that rtlCallFileOpen passes when no encoding was given.
constexpr Dtype kUlong = rtlConst(DT_ULONG), kName = rtlConst(DT_STRING), kEnc = rtlPtr(rtlConst(DT_ZSTRING));

// The leading parameters of the OPEN rows other than zq_FileOpenShort: name, mode, access, lock,
// file number, record length. rtlCallFileOpen adds its arguments in this order, so the two must
// change together.
#define ZQ_OPEN_PARAMS rtlByref(kName), rtlByval(kUlong), rtlByval(kUlong), rtlByval(kUlong), rtlByval(kLong), rtlByval(kLong)
// The parameter count stands beside the list, so 6 goes with ZQ_OPEN_PARAMS alone and 7 with the
// encoding pointer added. Rows for user code pair the BASIC name with the runtime symbol; rows
// looked up by the builders leave the second name null. The first ten rows stand in the order of
// the slots RTL_PROC_FILEOPEN + 0 to + 9.
constexpr std::array<RtlProcDef, 21> fileTable = {{
    {"zq_FileOpen", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 6, {ZQ_OPEN_PARAMS}},
    {"zq_FileOpenEncod", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 7, {ZQ_OPEN_PARAMS, rtlByval(kEnc)}},
    {"zq_FileOpenShort", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 6,
     {rtlByref(kName), rtlByval(kLong), rtlByref(kName), rtlByval(kLong), rtlByref(kName), rtlByref(kName)}},
    {"zq_FileOpenCons", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 7, {ZQ_OPEN_PARAMS, rtlByval(kEnc)}},
    {"zq_FileOpenErr", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 7, {ZQ_OPEN_PARAMS, rtlByval(kEnc)}},
    {"zq_FileOpenPipe", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 7, {ZQ_OPEN_PARAMS, rtlByval(kEnc)}},
    {"zq_FileOpenScrn", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 7, {ZQ_OPEN_PARAMS, rtlByval(kEnc)}},
    {"zq_FileOpenLpt", nullptr, DT_LONG, CALLCONV_DEFAULT, rtlCbLprintLibs, 0, 7, {ZQ_OPEN_PARAMS, rtlByval(kEnc)}},
    {"zq_FileOpenCom", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 7, {ZQ_OPEN_PARAMS, rtlByval(kEnc)}},
    {"zq_FileOpenQB", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 6, {ZQ_OPEN_PARAMS}},
    {"zq_FileClose", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByval(kLong)}},
    {"zq_FileCloseAll", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 0, {}},
    {"freefile", "zq_FileFree", DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 0, {}},
    {"eof", "zq_FileEof", DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByval(kLong)}},
    {"kill", "zq_FileKill", DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByref(kName)}},
    {"reset", "zq_FileReset", 0, CALLCONV_DEFAULT, nullptr, RTL_OVERLOADED, 0, {}},
    {"reset", "zq_FileResetEx", 0, CALLCONV_DEFAULT, nullptr, RTL_OVERLOADED, 1, {rtlByval(kLong)}},
    {"lof", "zq_FileSize", DT_LONGINT, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByval(kLong)}},
    {"loc", "zq_FileLocation", DT_LONGINT, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByval(kLong)}},
    {"lpos", "zq_LPos", DT_LONG, CALLCONV_DEFAULT, rtlCbLprintLibs, 0, 1, {rtlByval(kLong)}},
    {},
}};
// The extra row is the blank one at the end: rtlDeclareTable gets a bare pointer and no length.
// Adding a procedure means raising both the array size and this count.
static_assert(fileTable.size() == 20 + 1);
#undef ZQ_OPEN_PARAMS

// Narrow string targets are declared as DT_ANY by reference, so one row serves ZSTRING, STRING and
// fixed-length strings, with the size argument telling them apart; wide targets go as a plain
// pointer.
constexpr std::array<RtlProcDef, 20> inputTable = {{
    {"zq_FileLineInput", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 4,
     {rtlByval(kLong), rtlByref(DT_ANY), rtlByval(kInt), rtlByvalOpt(kLong, 1)}},
    {"zq_FileLineInputWstr", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 3,
     {rtlByval(kLong), rtlByval(rtlPtr(DT_WSTRING)), rtlByval(kInt)}},
    {"zq_LineInput", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 6,
     {rtlByref(rtlConst(DT_STRING)), rtlByref(DT_ANY), rtlByval(kInt), rtlByval(kLong), rtlByval(kLong), rtlByvalOpt(kLong, 1)}},
    {"zq_LineInputWstr", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 5,
     {rtlByval(rtlPtr(rtlConst(DT_WSTRING))), rtlByval(rtlPtr(DT_WSTRING)), rtlByval(kInt), rtlByval(kLong), rtlByval(kLong)}},
    {"zq_FileInput", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByval(kLong)}},
    {"zq_ConsoleInput", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 3,
     {rtlByref(rtlConst(DT_STRING)), rtlByval(kLong), rtlByval(kLong)}},
    {"zq_InputBool", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByref(DT_BOOLEAN)}},
    {"zq_InputByte", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByref(DT_BYTE)}},
    {"zq_InputUbyte", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByref(DT_UBYTE)}},
    {"zq_InputShort", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByref(DT_SHORT)}},
    {"zq_InputUshort", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByref(DT_USHORT)}},
    {"zq_InputInt", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByref(DT_LONG)}},
    {"zq_InputUint", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByref(DT_ULONG)}},
    {"zq_InputLongint", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByref(DT_LONGINT)}},
    {"zq_InputUlongint", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByref(DT_ULONGINT)}},
    {"zq_InputSingle", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByref(DT_SINGLE)}},
    {"zq_InputDouble", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByref(DT_DOUBLE)}},
    {"zq_InputString", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 3, {rtlByref(DT_ANY), rtlByval(kInt), rtlByvalOpt(kLong, 1)}},
    {"zq_InputWstr", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 2, {rtlByval(rtlPtr(DT_WSTRING)), rtlByval(kInt)}},
    {},
}};
static_assert(inputTable.size() == 19 + 1);

// Both fields go to rtlNewCall together, so a row must name the same procedure in each.
struct ReadRow {
  const char* name;
  int32_t slot;
};

// Integer readers by value kind, from VK_S8 on.
constexpr std::array<ReadRow, 8> intReaders = {{
    {"zq_InputByte", RTL_PROC_INPUTBYTE},
    {"zq_InputUbyte", RTL_PROC_INPUTUBYTE},
    {"zq_InputShort", RTL_PROC_INPUTSHORT},
    {"zq_InputUshort", RTL_PROC_INPUTUSHORT},
    {"zq_InputInt", RTL_PROC_INPUTINT},
    {"zq_InputUint", RTL_PROC_INPUTUINT},
    {"zq_InputLongint", RTL_PROC_INPUTLONGINT},
    {"zq_InputUlongint", RTL_PROC_INPUTULONGINT},
}};

// Stands in for a prompt that was left out, because the prompt parameter of the console rows is
// not optional. Gives null if the literal cannot be allocated, which callers treat as failure.
AstNode* emptyPrompt(bool wide) {
  Symbol* lit = wide ? symAllocWstrConst(u"", 0) : symAllocStrConst("", 0);
  return lit ? astNewVar(lit, 0, lit->dtype, nullptr) : nullptr;
}

// The target's size argument, or the given length where the size is unknown.
AstNode* sizeArg(AstNode* dst, AstNode* length) {
  int64_t size = rtlCalcStrLen(dst, dst->dtype);
  // Takes over `length`: it is either returned for use as the argument or deleted in favour of the
  // constant, so the caller must not touch it afterwards.
  if (size == 0 && length) return length;
  astDeleteTree(length);
  return rtlIntConst(size);
}

// The string readers declare this argument with a default of 1, but the builders here pass -1 or 0
// explicitly, so that default does not come into play for them.
int fillFlag(AstNode* dst) { return dtypeRowType(dst->dtype) == DT_FIXSTR ? -1 : 0; }


// The slot offsets follow the row order of fileTable, not the device kind: kinds 1 to 7 sit at
// kind + 2, because offsets 1 and 2 belong to the encoding and short forms.
struct OpenRow {
  const char* name;
  int32_t slot;
};
// By device kind; kind 0 with an encoding uses the encoding form.
constexpr std::array<OpenRow, 8> openProcs = {{
    {"zq_FileOpen", RTL_PROC_FILEOPEN},
    {"zq_FileOpenCons", RTL_PROC_FILEOPEN + 3},
    {"zq_FileOpenErr", RTL_PROC_FILEOPEN + 4},
    {"zq_FileOpenPipe", RTL_PROC_FILEOPEN + 5},
    {"zq_FileOpenScrn", RTL_PROC_FILEOPEN + 6},
    {"zq_FileOpenLpt", RTL_PROC_FILEOPEN + 7},
    {"zq_FileOpenCom", RTL_PROC_FILEOPEN + 8},
    {"zq_FileOpenQB", RTL_PROC_FILEOPEN + 9},
}};

// In statement form the call is already in the statement list on return, so the result then only
// signals success and must not be appended again.
AstNode* finishFileCall(AstNode* call, int isFunction) {
  if (call && !isFunction) astAppendStatement(rtlErrorCheck(call));
  return call;
}

}  // namespace

// Has to run before the builders are used, since they refer to these procedures by name and slot.
void rtlFileModInit() {
  rtlDeclareTable(fileTable.data());
  rtlDeclareTable(inputTable.data());
}

// Picks the runtime procedure from the device kind. Kind 2 without an encoding, for example, takes
// zq_FileOpenErr at RTL_PROC_FILEOPEN + 4, the six common arguments and a null encoding pointer as
// the seventh. Returns null as soon as one argument is refused.
AstNode* rtlCallFileOpen(AstNode* name, AstNode* mode, AstNode* access, AstNode* lock, AstNode* fileNum,
                         AstNode* recLen, AstNode* encoding, int isFunction, int kind) {
  // Out-of-range kinds fall back to the QB form, which also keeps the index into openProcs within
  // its eight rows.
  if (kind < 0 || kind > 7) kind = 7;
  // The zq_FileOpenQB row has no library callback in fileTable, so its Windows libraries are
  // requested here.
  if (kind == 7) {
    int64_t target = cfgGetOption(CFG_OPT_TARGET);
    if (target == CFG_SYS_WIN32 || target == CFG_SYS_CYGWIN) {
      cfgAddLibrary("gdi32");
      cfgAddLibrary("winspool");
    }
  }
  bool encoded = kind == 0 && encoding;
  OpenRow row = encoded ? OpenRow{"zq_FileOpenEncod", RTL_PROC_FILEOPEN + 1} : openProcs[kind];
  AstNode* call = rtlNewCall(row.name, row.slot);
  if (!call || !rtlArg(call, name) || !rtlArg(call, mode) || !rtlArg(call, access) || !rtlArg(call, lock) ||
      !rtlArg(call, fileNum) || !rtlArg(call, recLen))
    return nullptr;
  // Kinds 1 to 6 have seven parameters, so a missing encoding must still be passed, as a null
  // pointer. Kind 0 without an encoding and kind 7 use six-parameter rows and get none.
  if (kind != 0 && kind != 7 && !encoding) encoding = astNewConstInt(0, kEnc, nullptr);
  if ((encoded || (kind != 0 && kind != 7)) && !rtlArg(call, encoding)) return nullptr;
  return finishFileCall(call, isFunction);
}

// The arguments are added in the order of the short form's own row: mode text, file number, name,
// record length, access, lock. That differs from the order of this function's parameters.
AstNode* rtlCallFileOpenShort(AstNode* name, AstNode* modeText, AstNode* accessText, AstNode* lockText,
                              AstNode* fileNum, AstNode* recLen, int isFunction) {
  AstNode* call = rtlNewCall("zq_FileOpenShort", RTL_PROC_FILEOPEN + 2);
  if (!call || !rtlArg(call, modeText) || !rtlArg(call, fileNum) || !rtlArg(call, name) || !rtlArg(call, recLen) ||
      !rtlArg(call, accessText) || !rtlArg(call, lockText))
    return nullptr;
  return finishFileCall(call, isFunction);
}

// A null file number selects the form that closes all files, which takes no argument.
AstNode* rtlCallFileClose(AstNode* fileNum, int isFunction) {
  AstNode* call = fileNum ? rtlNewCall("zq_FileClose", RTL_PROC_FILECLOSE)
                          : rtlNewCall("zq_FileCloseAll", RTL_PROC_FILECLOSE + 1);
  if (!call || (fileNum && !rtlArg(call, fileNum))) return nullptr;
  return finishFileCall(call, isFunction);
}


// Nothing to release, as the tables are compile-time constants.
void rtlFileModEnd() {}

// Unlike OPEN and CLOSE, the call is appended without rtlErrorCheck. The two flags matter for the
// keyboard form only; the file form ignores them.
int rtlCallFileInput(int isFile, AstNode* source, int addQuestion, int addNewline) {
  AstNode* call;
  if (isFile) {
    call = rtlNewCall("zq_FileInput", RTL_PROC_FILEINPUT);
    if (!call || !rtlArg(call, source)) return 0;
  } else {
    call = rtlNewCall("zq_ConsoleInput", RTL_PROC_CONSOLEINPUT);
    if (!source) source = emptyPrompt(false);
    if (!call || !source || !rtlArg(call, source) || !rtlArg(call, rtlIntConst(addQuestion)) ||
        !rtlArg(call, rtlIntConst(addNewline)))
      return 0;
  }
  // Appended only once all arguments are in place, so a failure above leaves no half-built call
  // among the statements.
  astAppendStatement(call);
  return -1;
}

// `first` is the file number or the prompt, depending on isFile. Both forms then take target, size
// and fill flag, and the keyboard form adds the question and newline flags after them.
int rtlCallFileLineInput(int isFile, AstNode* first, AstNode* dst, AstNode* length, int addQuestion,
                         int addNewline) {
  AstNode* call = isFile ? rtlNewCall("zq_FileLineInput", RTL_PROC_FILELINEINPUT)
                         : rtlNewCall("zq_LineInput", RTL_PROC_LINEINPUT);
  // Only a missing prompt is replaced; a missing file number makes the function return 0 below.
  if (!isFile && !first) first = emptyPrompt(false);
  int fill = fillFlag(dst);
  if (!call || !first || !rtlArg(call, first) || !rtlArg(call, dst) || !rtlArg(call, sizeArg(dst, length)) ||
      !rtlArg(call, rtlIntConst(fill)))
    return 0;
  if (!isFile && (!rtlArg(call, rtlIntConst(addQuestion)) || !rtlArg(call, rtlIntConst(addNewline)))) return 0;
  astAppendStatement(call);
  return -1;
}

// Same scheme as rtlCallFileLineInput, but the wide rows have no fill parameter, so the console
// flags follow the size directly.
int rtlCallFileLineInputWstr(int isFile, AstNode* first, AstNode* dst, AstNode* length, int addQuestion,
                             int addNewline) {
  AstNode* call = isFile ? rtlNewCall("zq_FileLineInputWstr", RTL_PROC_FILELINEINPUTWSTR)
                         : rtlNewCall("zq_LineInputWstr", RTL_PROC_LINEINPUTWSTR);
  if (!isFile && !first) first = emptyPrompt(true);
  if (!call || !first || !rtlArg(call, first) || !rtlArg(call, dst) || !rtlArg(call, sizeArg(dst, length)))
    return 0;
  if (!isFile && (!rtlArg(call, rtlIntConst(addQuestion)) || !rtlArg(call, rtlIntConst(addNewline)))) return 0;
  astAppendStatement(call);
  return -1;
}

// Adds the read of one INPUT variable, choosing the reader by the target's type. Strings also pass
// their size and are finished inside the switch; scalar cases only set `call` and share the code
// after it.
int rtlCallInputValue(AstNode* dst) {
  Dtype dtype = dst->dtype;
  AstNode* call = nullptr;
  switch (dtypeRowType(dtype)) {
    case DT_ZSTRING:
    case DT_STRING:
    case DT_FIXSTR: {
      call = rtlNewCall("zq_InputString", RTL_PROC_INPUTSTRING);
      int fill = fillFlag(dst);
      if (!call || !rtlArg(call, dst) || !rtlArg(call, rtlIntConst(rtlCalcStrLen(dst, dtype))) ||
          !rtlArg(call, rtlIntConst(fill)))
        return 0;
      astAppendStatement(call);
      return -1;
    }
    case DT_WSTRING:
      call = rtlNewCall("zq_InputWstr", RTL_PROC_INPUTWSTR);
      if (!call || !rtlArg(call, dst) || !rtlArg(call, rtlIntConst(rtlCalcStrLen(dst, dtype)))) return 0;
      astAppendStatement(call);
      return -1;
    case DT_BOOLEAN: call = rtlNewCall("zq_InputBool", RTL_PROC_INPUTBOOL); break;
    case DT_SINGLE: call = rtlNewCall("zq_InputSingle", RTL_PROC_INPUTSINGLE); break;
    case DT_DOUBLE: call = rtlNewCall("zq_InputDouble", RTL_PROC_INPUTDOUBLE); break;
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
    case DT_ULONGINT:
    case DT_POINTER: {
      // INTEGER, enums and pointers have no reader of their own, so the value kind decides. The
      // index relies on the kinds from VK_S8 to VK_U64 running in the order of intReaders: VK_S8
      // gives row 0, zq_InputByte.
      int32_t kind = symTypeInfo(dtype).valueKind;
      if (kind >= VK_S8 && kind <= VK_U64) call = rtlNewCall(intReaders[kind - VK_S8].name, intReaders[kind - VK_S8].slot);
      break;
    }
    default: break;
  }
  // Reached with null for types that cannot be read, such as a structure, which falls to the
  // default case.
  if (!call) {
    diagError(24);
    return 0;
  }
  if (!rtlArg(call, dst)) return 0;
  astAppendStatement(call);
  return -1;
}
