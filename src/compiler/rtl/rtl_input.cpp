// INPUT and LINE INPUT: the runtime procedures that read values and whole
// lines from the keyboard or from a file number, and their call builders.
// They are the input rows of the file family; its other rows (OPEN, GET,
// PUT, ...) join the same table.
#include <array>

#include "ast/ast.h"
#include "base/diag.h"
#include "rtl/rtl.h"

namespace {

// Turns INPUT and LINE INPUT into runtime calls appended as statements. INPUT takes several calls
// in order: rtlCallFileInput first names the file or shows the prompt, then rtlCallInputValue
// reads one target per call, choosing the reader by the target's type. LINE INPUT needs a single
// call, which carries the source, the target, its size and the flags together. The builders return
// -1 once the statement is appended and 0 on failure, and rtlFileModInit must have declared the
// table before them.
constexpr Dtype kLong = rtlConst(DT_LONG), kInt = rtlConst(DT_INTEGER);

// Argument order here has to match the order of the rtlArg calls in the builders. The file forms
// of line input lack the two prompt flags, and the wide forms lack the fill flag. No reader is
// declared for INTEGER, whose width depends on the target; rtlCallInputValue maps it to a reader
// of fixed width.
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
// Nineteen procedures and the empty row that ends the table. Adding a procedure means raising both
// this count and the array size.
static_assert(inputTable.size() == 19 + 1);

// Keeps a reader's name beside its lookup slot, so that one index yields a matching pair.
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

// Stands in for a prompt the statement left out, since the runtime procedures take one in any
// case. The width must suit the procedure: wide for zq_LineInputWstr, narrow for the others. Null
// means the literal could not be made, and the callers then fail.
AstNode* emptyPrompt(bool wide) {
  Symbol* lit = wide ? symAllocWstrConst(u"", 0) : symAllocStrConst("", 0);
  return lit ? astNewVar(lit, 0, lit->dtype, nullptr) : nullptr;
}

// The target's size argument, or the given length where the size is unknown.
AstNode* sizeArg(AstNode* dst, AstNode* length) {
  // Exactly one tree leaves this function. With a known size of 21 the result is the constant 21
  // and the length tree is deleted, as no call will own it. With size 0 the length tree itself is
  // returned and must not be deleted. With neither, the runtime receives 0.
  int64_t size = rtlCalcStrLen(dst, dst->dtype);
  if (size == 0 && length) return length;
  astDeleteTree(length);
  return rtlIntConst(size);
}

// Only a fixed-length string gives -1. The prototypes default their optional flag to 1, so the
// narrow string builders pass this value explicitly; leaving it out would give other targets a
// non-zero flag.
int fillFlag(AstNode* dst) { return dtypeRowType(dst->dtype) == DT_FIXSTR ? -1 : 0; }

}  // namespace

void rtlFileModInit() {
  rtlDeclareTable(inputTable.data());
  rtlFileOpsModInit();
}
void rtlFileModEnd() {}

// The source is the file number when isFile is set, otherwise the prompt, which may be null. Only
// the file form goes through rtlErrorCheck.
int rtlCallFileInput(int isFile, AstNode* source, int addQuestion, int addNewline) {
  if (isFile) {
    // A number that is not open is the statement's error; its items then
    // read nothing.
    AstNode* call = rtlNewCall("zq_FileInput", RTL_PROC_FILEINPUT);
    if (!call || !rtlArg(call, source)) return 0;
    astAppendStatement(rtlErrorCheck(call));
    return -1;
  }
  AstNode* call = rtlNewCall("zq_ConsoleInput", RTL_PROC_CONSOLEINPUT);
  if (!source) source = emptyPrompt(false);
  if (!call || !source || !rtlArg(call, source) || !rtlArg(call, rtlIntConst(addQuestion)) ||
      !rtlArg(call, rtlIntConst(addNewline)))
    return 0;
  astAppendStatement(call);
  return -1;
}

// The first argument is a file number or a prompt, depending on isFile. Only the keyboard form may
// omit it; a file call without a number returns 0.
int rtlCallFileLineInput(int isFile, AstNode* first, AstNode* dst, AstNode* length, int addQuestion,
                         int addNewline) {
  AstNode* call = isFile ? rtlNewCall("zq_FileLineInput", RTL_PROC_FILELINEINPUT)
                         : rtlNewCall("zq_LineInput", RTL_PROC_LINEINPUT);
  if (!isFile && !first) first = emptyPrompt(false);
  int fill = fillFlag(dst);
  if (!call || !first || !rtlArg(call, first) || !rtlArg(call, dst) || !rtlArg(call, sizeArg(dst, length)) ||
      !rtlArg(call, rtlIntConst(fill)))
    return 0;
  // The file prototype ends at the fill flag, so these two arguments belong to the keyboard call
  // alone.
  if (!isFile && (!rtlArg(call, rtlIntConst(addQuestion)) || !rtlArg(call, rtlIntConst(addNewline)))) return 0;
  astAppendStatement(isFile ? rtlErrorCheck(call) : call);
  return -1;
}

int rtlCallFileLineInputWstr(int isFile, AstNode* first, AstNode* dst, AstNode* length, int addQuestion,
                             int addNewline) {
  AstNode* call = isFile ? rtlNewCall("zq_FileLineInputWstr", RTL_PROC_FILELINEINPUTWSTR)
                         : rtlNewCall("zq_LineInputWstr", RTL_PROC_LINEINPUTWSTR);
  if (!isFile && !first) first = emptyPrompt(true);
  if (!call || !first || !rtlArg(call, first) || !rtlArg(call, dst) || !rtlArg(call, sizeArg(dst, length)))
    return 0;
  if (!isFile && (!rtlArg(call, rtlIntConst(addQuestion)) || !rtlArg(call, rtlIntConst(addNewline)))) return 0;
  astAppendStatement(isFile ? rtlErrorCheck(call) : call);
  return -1;
}

// Strings pass their size and return from inside the switch. The scalar cases only choose a reader
// and share the argument and append steps at the end.
int rtlCallInputValue(AstNode* dst) {
  Dtype dtype = dst->dtype;
  AstNode* call = nullptr;
  switch (dtypeRowType(dtype)) {
    case DT_ZSTRING:
    case DT_STRING:
    case DT_FIXSTR: {
      call = rtlNewCall("zq_InputString", RTL_PROC_INPUTSTRING);
      int fill = fillFlag(dst);
      // INPUT has no length operand to fall back on as sizeArg does, so an unknown size is passed
      // on as 0.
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
      // Types of the same width and sign share a value kind, so INTEGER, enums and pointers end up
      // at a reader of the right size. The kind less VK_S8 is the index: a difference of 2 selects
      // zq_InputShort. This relies on the kinds from VK_S8 to VK_U64 running in the order of
      // intReaders. A kind outside that range leaves the call null.
      int32_t kind = symTypeInfo(dtype).valueKind;
      if (kind >= VK_S8 && kind <= VK_U64) call = rtlNewCall(intReaders[kind - VK_S8].name, intReaders[kind - VK_S8].slot);
      break;
    }
    default: break;
  }
  // Reached with null for a type that has no reader, and equally when a scalar reader's lookup
  // fails; both give the same error.
  if (!call) {
    diagError(ERR_INVALID_DATA_TYPES);
    return 0;
  }
  if (!rtlArg(call, dst)) return 0;
  astAppendStatement(call);
  return -1;
}
