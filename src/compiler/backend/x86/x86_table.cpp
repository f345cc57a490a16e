// The 32-bit back end's instance of the back-end interface. Operations that
// produce code write it at once; the ones that produce none forward to the
// frame and data writers.
#include <algorithm>
#include <cstdio>
#include <string>

#include "ast/ast.h"
#include "backend/x86/x86.h"
#include "backend/x86/x86_queue.h"
#include "base/diag.h"
#include "base/text.h"

namespace {

// Connects the general back-end interface to the 32-bit writers through the table near the end.
// Most code operations go to the tac functions, which hold them back until the basic block ends,
// so the wrappers here that write labels, returns or jump tables directly must call tacFlush first
// to keep the order. The allocators also give undeclared frame variables their slots, and the
// initialiser functions turn constant values into data.
bool emitBegin() { return x86OpenOutput(); }

void init() {
  x86Init();
  tacInit();
}

// Closes in the reverse order of init. tacEnd discards operations still held back, so they must
// have been flushed before.
void end() {
  tacEnd();
  x86End();
}

// tacProcBegin flushes what is left from before and empties both register classes; doing this
// first keeps the old code out of the new procedure.
void procBegin(Symbol* proc, Symbol* initLabel) {
  tacProcBegin();
  x86ProcBegin(proc, initLabel);
}

// The flush can still claim frame slots and mark preserved registers as used, so it has to finish
// before the procedure is written with its prologue.
void procEnd(Symbol* proc, Symbol* initLabel, Symbol* exitLabel) {
  tacFlush();
  x86BlockEnd();
  x86WriteProc(proc, symCalcProcCalleePopLen(proc), initLabel, exitLabel);
}

const char* frameRegName() { return "ebp"; }

// Serves both the start and the end of a scope: each ends the basic block, so no value stays in a
// register across the boundary.
void scopeBoundary(Symbol*) {
  tacFlush();
  x86BlockEnd();
}

// Code can arrive here from elsewhere, so the flush leaves every register free.
// tacEmitLabelNoFlush instead keeps the block open and only stores the live values.
void emitLabel(Symbol* label) {
  tacFlush();
  x86EmitLabel(label);
}

void emitReturn(int64_t bytesToPop) {
  // The held operations can include the load of the function result, which must come before the
  // return.
  tacFlush();
  x86EmitReturn(bytesToPop);
}

void emitJmpTb(IrVreg* selector, Symbol* tableSym, const int64_t* values, Symbol* const* labels, int64_t count,
               Symbol* defLabel, int64_t bias, int64_t span) {
  // After the flush no value is left in a register, so the jump table code cannot count on finding
  // the selector in one.
  tacFlush();
  x86EmitJmpTb(selector, tableSym, values, labels, count, defLabel, bias, span);
}

// A frame variable that nothing declared (temporaries made at the module
// level) gets its slot when it is first named; the tree layer has added its
// offset, 0 so far, to the vreg's.
int64_t placed(Symbol* sym, int64_t offset) {
  // An offset of 0 means no slot yet. A symbol that already has one returns early, because the
  // caller's offset includes it and adding it again would count it twice.
  if (sym == nullptr || sym->offset != 0 || x86State.proc == nullptr || !x86IsFrameVar(sym))
    return offset;
  x86EmitDecl(sym);
  // With a new slot at -12 and a caller's offset of 4, the result is -8.
  return offset + sym->offset;
}

IrVreg* allocVregVar(Dtype dtype, Symbol* subtype, Symbol* sym, int64_t offset) {
  return irSharedAllocVregVar(dtype, subtype, sym, placed(sym, offset));
}

// An absolute address is the memory of no symbol at that offset, the form
// every operand writer of this back end already reads.
IrVreg* allocVregPtr(Dtype dtype, Symbol* subtype, int64_t offset, IrVreg* pointer) {
  if (pointer == nullptr)
    return irSharedAllocVregVar(dtype, subtype, nullptr, offset);
  return irSharedAllocVregPtr(dtype, subtype, offset, pointer);
}

IrVreg* allocVregOfs(Dtype dtype, Symbol* subtype, Symbol* sym, int64_t offset) {
  return irSharedAllocVregOfs(dtype, subtype, sym, placed(sym, offset));
}

IrVreg* allocVregImmF(Dtype dtype, Symbol* subtype, double value) {
  // Floating-point constants are static literals: the x87 loads no immediates.
  Symbol* lit = symAllocFloatConst(value, dtype);
  // Without a literal symbol the value stays an immediate vreg.
  if (lit == nullptr)
    return irSharedAllocVregImmF(dtype, subtype, value);
  return irSharedAllocVregVar(dtype, subtype, lit, lit->offset);
}

IrVreg* allocVregIdx(Dtype dtype, Symbol* subtype, Symbol* sym, int64_t offset, int64_t multiplier, IrVreg* index) {
  IrVreg* vreg = irSharedAllocVregIdx(dtype, subtype, sym, placed(sym, offset), multiplier, index);
  // -1 says that no held operation names this vreg yet; appending one replaces it with that
  // operation's index, counted from 0.
  vreg->lastUse = -1;
  vreg->multiplier = multiplier;
  return vreg;
}

void varIniBegin(Symbol* var) { x86DataBegin(var); }

void varIniEnd(Symbol*) {}

// The type a value is written as: the symbol's storage type, which can differ from its declared
// one, reduced by dtypeBasePtr. The subtype is fetched along with it and dropped.
Dtype storageType(Symbol* target) {
  Dtype dtype = target->dtype;
  Symbol* subtype = nullptr;
  symGetStorageType(target, &dtype, &subtype);
  return dtypeBasePtr(dtype) == dtype ? dtype : dtypeBasePtr(dtype);
}

void varIniI(Symbol* target, int64_t value) { x86DataInt(storageType(target), value); }

void varIniF(Symbol* target, double value) { x86DataFloat(storageType(target), value); }

void varIniOfs(Symbol*, Symbol* addressed, int64_t offset) { x86DataAddress(symGetBackendName(addressed), offset); }

// Room and length count characters. Text of length 3 in a room of 10 is followed by 7 skipped
// bytes; longer text is cut to the room with a warning; a room of 0 still takes one zero byte.
void varIniStr(int64_t room, const char* literal, int64_t length) {
  if (room == 0) {
    x86DataInt(DT_BYTE, 0);
    return;
  }
  std::string text = literal != nullptr ? literal : "";
  if (length > room) {
    diagWarning(WARN_STRING_TRUNCATED);
    // Cut in the decoded text, so that an escape sequence is never split.
    intptr_t decoded = 0;
    const char* bytes = zstrUnescapeLiteral(text.c_str(), &decoded);
    // The smaller count guards against decoded text that is shorter than the room.
    std::string cut(bytes, static_cast<size_t>(std::min<intptr_t>(decoded, room)));
    std::string escaped;
    // Read as unsigned, so that byte 200 becomes \310 and not a sign-extended number.
    for (unsigned char c : cut) {
      if (c == '\\' || c == '"') {
        escaped += '\\';
        escaped += static_cast<char>(c);
      } else if (c < 32 || c >= 128) {
        char oct[8];
        // Three digits each time, so that a digit following in the text is not read as part of the
        // escape: byte 10 before a 7 gives \0127.
        std::snprintf(oct, sizeof oct, "\\%03o", c);
        escaped += oct;
      } else {
        escaped += static_cast<char>(c);
      }
    }
    x86DataZString(escaped);
    return;
  }
  const char* escaped = zstrEscapeForOutput(text.c_str());
  x86DataZString(escaped != nullptr ? escaped : "");
  if (length < room)
    x86DataSkip(room - length);
}

// Works like varIniStr, but in wide characters: length 3 in a room of 10 with 2-byte characters
// leaves 7 * 2 = 14 bytes to skip.
void varIniWstr(int64_t room, const char16_t* literal, int64_t length) {
  if (room == 0) {
    x86DataInt(symWcharSize() == 2 ? DT_USHORT : DT_ULONG, 0);
    return;
  }
  std::u16string text = literal != nullptr ? literal : u"";
  if (length > room) {
    diagWarning(WARN_STRING_TRUNCATED);
    intptr_t decoded = 0;
    const char32_t* chars = wstrUnescapeLiteralCodes(text.c_str(), &decoded);
    std::u32string cut(chars, static_cast<size_t>(std::min<intptr_t>(decoded, room)));
    std::string escaped;
    for (char32_t c : cut)
      for (int64_t b = 0; b < symWcharSize(); b++) {
        char oct[8];
        std::snprintf(oct, sizeof oct, "\\%03o", (static_cast<unsigned>(c) >> (8 * b)) & 0xFFu);
        escaped += oct;
      }
    x86DataWString(escaped);
    return;
  }
  const char* escaped = wstrEscapeForOutput(text.c_str(), static_cast<int32_t>(symWcharSize()));
  x86DataWString(escaped != nullptr ? escaped : "");
  if (length < room)
    x86DataSkip((room - length) * symWcharSize());
}

void varIniPad(int64_t bytes) { x86DataSkip(bytes); }

// Nested initialisers need no output of their own; gaps between members arrive through varIniPad.
void varIniScopeBegin(Symbol*, int64_t) {}

void varIniScopeEnd() {}

void ctInfoBegin() { x86InfoBegin(); }

void ctInfoString(const char* text) { x86InfoString(text); }

void ctInfoEnd() { x86InfoEnd(); }

}  // namespace

// The entries must keep the order in which BackendTable declares its members, which C++ requires
// of designated initialisers.
constexpr BackendTable x86BackendTableData = {
    .irInit = init,
    .irEnd = end,
    .irEmitBegin = emitBegin,
    .irEmitEnd = x86CloseOutput,
    .irGetOptionValue = x86GetOptionValue,
    .irSupportsOp = nullptr,
    .irSetProcBeginLine = x86ProcBodyBegin,
    .irSetProcEndLine = x86ProcBodyEnd,
    .irProcAllocArg = x86AllocParam,
    .irProcAllocLocal = x86AllocLocal,
    .irProcGetFrameRegName = frameRegName,
    .irDebugScopeBegin = x86StabsScopeBegin,
    .irDebugScopeEnd = x86StabsScopeEnd,
    .irEmitProcStatics = x86EmitProcStatics,
    .irEmitConvert = tacEmitConvert,
    .irEmitLabel = emitLabel,
    .irEmitLabelNoFlush = tacEmitLabelNoFlush,
    .irEmitReturn = emitReturn,
    .irEmitProcBegin = procBegin,
    .irEmitProcEnd = procEnd,
    .irEmitPushArg = tacEmitPushArg,
    .irEmitAsmLine = tacEmitAsmLine,
    .irEmitComment = tacEmitComment,
    .irEmitBop = tacEmitBop,
    .irEmitUop = tacEmitUop,
    .irEmitStore = tacEmitStore,
    .irEmitSpillRegs = tacEmitSpillRegs,
    .irEmitLoad = tacEmitLoad,
    .irEmitLoadRes = tacEmitLoadRes,
    .irEmitStack = tacEmitStack,
    .irEmitAddr = tacEmitAddr,
    .irEmitCall = tacEmitCall,
    .irEmitCallPtr = tacEmitCallPtr,
    .irEmitStackAlign = tacEmitStackAlign,
    .irEmitJumpPtr = tacEmitJumpPtr,
    .irEmitBranch = tacEmitBranch,
    .irEmitJmpTb = emitJmpTb,
    .irEmitMem = tacEmitMem,
    .irEmitVarArgOp = x86EmitVarArgOp,
    .irEmitScopeBegin = scopeBoundary,
    .irEmitScopeEnd = scopeBoundary,
    .irEmitDecl = x86EmitDecl,
    .irEmitDbg = tacEmitDbg,
    .irEmitVarIniBegin = varIniBegin,
    .irEmitVarIniEnd = varIniEnd,
    .irEmitVarIniI = varIniI,
    .irEmitVarIniF = varIniF,
    .irEmitVarIniOfs = varIniOfs,
    .irEmitVarIniStr = varIniStr,
    .irEmitVarIniWstr = varIniWstr,
    .irEmitVarIniPad = varIniPad,
    .irEmitVarIniScopeBegin = varIniScopeBegin,
    .irEmitVarIniScopeEnd = varIniScopeEnd,
    .irEmitCtInfoBegin = ctInfoBegin,
    .irEmitCtInfoString = ctInfoString,
    .irEmitCtInfoEnd = ctInfoEnd,
    .irAllocVreg = tacAllocVreg,
    .irAllocVregImm = irSharedAllocVregImm,
    .irAllocVregImmF = allocVregImmF,
    .irAllocVregVar = allocVregVar,
    .irAllocVregIdx = allocVregIdx,
    .irAllocVregPtr = allocVregPtr,
    .irAllocVregOfs = allocVregOfs,
    .irSetVregDataType = tacSetVregDataType,
    .irGetDistance = tacGetDistance,
    .irLoadVr = tacLoadVr,
    .irStoreVr = tacStoreVr,
    .irXchgTos = tacXchgTos,
    .capFlags = 0,
};

// Copied from a constexpr object, so it is filled in before any dynamic initialisation can read
// it.
const BackendTable x86BackendTable = x86BackendTableData;

// Called when the flush reaches a held debug operation, which places line and scope marks exactly
// between the instructions around them. For the two scope operations the value carries a Symbol
// pointer, for the line operations a number.
void x86EmitDbgNow(int32_t op, Symbol* proc, int64_t value, const char* file) {
  switch (op) {
    case AST_OP_DBG_LINEINI: iqLineBegin(proc, value, file); break;
    case AST_OP_DBG_LINEEND: iqLineEnd(proc, value); break;
    case AST_OP_DBG_SCOPEINI: iqScopeBegin(reinterpret_cast<Symbol*>(value)); break;
    case AST_OP_DBG_SCOPEEND: iqScopeEnd(reinterpret_cast<Symbol*>(value)); break;
    default: break;
  }
}
