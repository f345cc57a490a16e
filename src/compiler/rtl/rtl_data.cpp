// READ and RESTORE: the runtime procedures that move the DATA read position
// and read the next item into a target of a given type.
#include <array>

#include "ast/ast.h"
#include "base/cfg.h"
#include "rtl/rtl.h"

namespace {

// The string readers take a size beside the target, and the other readers take only the target by
// reference, which is why rtlCallDataRead can add that argument in one common place. The empty
// last row ends the loop in rtlDeclareTable.
constexpr std::array<RtlProcDef, 15> dataTable = {{
    {"zq_DataRestore", nullptr, 0, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByval(rtlPtr(DT_ANY))}},
    {"zq_DataReadStr", nullptr, 0, CALLCONV_DEFAULT, nullptr, 0, 3,
     {rtlByref(DT_ANY), rtlByval(rtlConst(DT_INTEGER)), rtlByvalOpt(rtlConst(DT_LONG), 1)}},
    {"zq_DataReadWstr", nullptr, 0, CALLCONV_DEFAULT, nullptr, 0, 2, {rtlByval(rtlPtr(DT_WSTRING)), rtlByval(rtlConst(DT_INTEGER))}},
    {"zq_DataReadBool", nullptr, 0, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByref(DT_BOOLEAN)}},
    {"zq_DataReadByte", nullptr, 0, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByref(DT_BYTE)}},
    {"zq_DataReadShort", nullptr, 0, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByref(DT_SHORT)}},
    {"zq_DataReadInt", nullptr, 0, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByref(DT_LONG)}},
    {"zq_DataReadLongint", nullptr, 0, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByref(DT_LONGINT)}},
    {"zq_DataReadUByte", nullptr, 0, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByref(DT_UBYTE)}},
    {"zq_DataReadUShort", nullptr, 0, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByref(DT_USHORT)}},
    {"zq_DataReadUInt", nullptr, 0, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByref(DT_ULONG)}},
    {"zq_DataReadULongint", nullptr, 0, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByref(DT_ULONGINT)}},
    {"zq_DataReadSingle", nullptr, 0, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByref(DT_SINGLE)}},
    {"zq_DataReadDouble", nullptr, 0, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByref(DT_DOUBLE)}},
    {},
}};
static_assert(dataTable.size() == 14 + 1);

// Name and cache slot are kept as a pair because rtlLookupProc trusts the slot alone once it is
// filled.
struct ReadRow {
  const char* name;
  int32_t slot;
};

// Integer readers by value kind, from VK_S8 on.
constexpr std::array<ReadRow, 8> intReaders = {{
    {"zq_DataReadByte", RTL_PROC_DATAREADBYTE},
    {"zq_DataReadUByte", RTL_PROC_DATAREADUBYTE},
    {"zq_DataReadShort", RTL_PROC_DATAREADSHORT},
    {"zq_DataReadUShort", RTL_PROC_DATAREADUSHORT},
    {"zq_DataReadInt", RTL_PROC_DATAREADINT},
    {"zq_DataReadUInt", RTL_PROC_DATAREADUINT},
    {"zq_DataReadLongint", RTL_PROC_DATAREADLONGINT},
    {"zq_DataReadULongint", RTL_PROC_DATAREADULONGINT},
}};

// The runtime gets the address of the table's variable, not its contents, to match the any pointer
// in the zq_DataRestore row.
AstNode* tableAddress(Symbol* table) { return astNewAddrOf(astNewVar(table, 0, DT_NOTYPE, nullptr)); }

// Places the call right behind the start node of the entry procedure, so the read position is set
// before the statements that follow there.
void restoreFirstTable() { rtlCallDataRestore(nullptr, cfgEnv.entryProcStartNode); }

}  // namespace

void rtlDataModInit() {
  rtlDeclareTable(dataTable.data());
  // Lets other modules ask for the initial RESTORE through the hook table; the hook is available
  // once this family has been initialised.
  cfgModuleHooks.rtlCallDataRestore = restoreFirstTable;
}
void rtlDataModEnd() {}

// Appends one read call for the target and returns -1, or returns 0 with nothing appended when the
// type has no reader or the call can't be built.
int rtlCallDataRead(AstNode* target) {
  Dtype dtype = target->dtype;
  AstNode* call = nullptr;
  switch (dtypeRowType(dtype)) {
    case DT_ZSTRING:
    case DT_STRING:
    case DT_FIXSTR: {
      call = rtlNewCall("zq_DataReadStr", RTL_PROC_DATAREADSTR);
      // The size comes from the target's symbol. A FIXSTR with a symbol length of 20 passes 20 and
      // a fill of -1, while a variable-length STRING passes -1 and a fill of 0.
      int64_t size = rtlCalcStrLen(target, dtype);
      int64_t fill = dtypeRowType(dtype) == DT_FIXSTR ? -1 : 0;
      if (!call || !rtlArg(call, target) || !rtlArg(call, rtlIntConst(size)) || !rtlArg(call, rtlIntConst(fill)))
        return 0;
      break;
    }
    case DT_WSTRING: {
      call = rtlNewCall("zq_DataReadWstr", RTL_PROC_DATAREADWSTR);
      // This size is in characters, not bytes, because rtlCalcStrLen divides by the wide character
      // size.
      int64_t size = rtlCalcStrLen(target, dtype);
      if (!call || !rtlArg(call, target) || !rtlArg(call, rtlIntConst(size))) return 0;
      break;
    }
    case DT_BOOLEAN: call = rtlNewCall("zq_DataReadBool", RTL_PROC_DATAREADBOOL); break;
    case DT_SINGLE: call = rtlNewCall("zq_DataReadSingle", RTL_PROC_DATAREADSINGLE); break;
    case DT_DOUBLE: call = rtlNewCall("zq_DataReadDouble", RTL_PROC_DATAREADDOUBLE); break;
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
      // The reader follows the value kind and not the type's name, so INTEGER, ENUM and pointers
      // share the reader of the plain integer with the same kind.
      int32_t kind = symTypeInfo(dtype).valueKind;
      if (kind < VK_S8 || kind > VK_U64) return 0;
      // The check above keeps the index within the table: VK_S8 gives 0 and zq_DataReadByte. The
      // rows must therefore stay in the order of the value kinds.
      const ReadRow& row = intReaders[kind - VK_S8];
      call = rtlNewCall(row.name, row.slot);
      break;
    }
    default: return 0;
  }
  if (!call) return 0;
  // The string cases have already added their arguments, so only a call that is still empty gets
  // the target here; without the count test they would receive it twice.
  if (astCallArgCount(call) == 0 && !rtlArg(call, target)) return 0;
  astAppendStatement(call);
  return -1;
}

int rtlCallDataRestore(Symbol* label, AstNode* after) {
  Symbol* table = label ? astDataStmtLabelSym(label, 0) : ast.dataFirstTable;
  // With no table to point at, an empty DATA statement is begun and ended for its effect on
  // dataFirstTable. Its node is not part of the program and is freed at once.
  if (!table) {
    AstNode* head = astDataStmtBegin();
    astDataStmtEnd(head);
    astFreeNode(head);
    table = ast.dataFirstTable;
  }
  if (!table) return 0;
  AstNode* call = rtlNewCall("zq_DataRestore", RTL_PROC_DATARESTORE);
  if (!call || !rtlArg(call, tableAddress(table))) return 0;
  // A given node fixes the place of the call; without one it goes to the end of the current code.
  if (after) astInsertStatementAfter(call, after);
  else astAppendStatement(call);
  return -1;
}
