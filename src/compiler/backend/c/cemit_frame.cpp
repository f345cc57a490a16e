// C back end module frame: init and end, the opening and the closing of the
// C file (fixed typedefs, then at the end the rounding float-to-integer
// routines, prototypes and module variables before the body), procedures
// and block scopes. The file is written when the module ends, from the
// sections' text and the unnamed files that hold its finished part.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "ast/ast.h"
#include "backend/c/cemit.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "base/util.h"

namespace {

void resetModuleText() {
  cEmitCtx.exportText.clear();
  cEmitCtx.iniText.clear();
  cEmitCtx.iniNesting = 0;
  cEmitCtx.ctInfoText.clear();
  cEmitCtx.openGroups.clear();
}

// Source line the lexer is reading, 0 without a lexer.
int64_t currentLine() { return diagHooks.lineNumber != nullptr ? diagHooks.lineNumber() : 0; }

std::string asmName(Symbol* proc) { return cEmitAsmSymbolName(proc, true); }

// The procedure set aside: its text and what its numbering and line
// directives continue from.
struct SetAside {
  CEmitSection section;
  int64_t nextReg = 0;
  int64_t lineNum = 0;
  std::string fileName;
  std::vector<CExprNode*> regSlots;
  std::vector<CRegExpr> regExprs;
  bool returnsTwice = false;
};
SetAside setAside;

}  // namespace

void cEmitInit() {
  irSharedInit();
  cEmitRegExprClear();
  setAside = SetAside{};
  cEmitExprPoolInit();
  resetModuleText();
  irActive().capFlags |= IRCAP_FLOATIMM | IRCAP_HIGHLEVEL;
  cEmitTypeNamesInit(cfgIs64Bit() != 0);
}

void cEmitEnd() {
  // A module that stopped early leaves the files of its sections open.
  for (CEmitSection& section : cEmitCtx.sections) cEmitSectionDropSpill(section);
  cEmitSectionDropSpill(setAside.section);
  cEmitRegExprClear();
  for (CExprNode* tree : setAside.regSlots) cEmitExprFreeTree(tree);
  for (CRegExpr& item : setAside.regExprs) cEmitExprFreeTree(item.tree);
  setAside = SetAside{};
  cEmitExprPoolEnd();
  cEmitCtx.openGroups.clear();
  if (cEmitCtx.fileFd >= 0) {
    ::close(cEmitCtx.fileFd);
    cEmitCtx.fileFd = -1;
  }
  irSharedEnd();
}

bool cEmitFileBegin() {
  const std::string& name = cfgEnv.backendOutputName;
  // An old file is removed rather than written through, so a link that
  // happens to stand at the output path is replaced, not followed.
  ::unlink(name.c_str());
  int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0)
    return false;
  cEmitCtx.fileFd = fd;
  cEmitCtx.current = -1;
  cEmitCtx.lineNum = 0;
  cEmitCtx.helperMask = 0;
  cEmitCtx.declPass = 0;
  cEmitCtx.spillFailed = false;
  cEmitCtx.spillUnavailable = false;
  cEmitCtx.lineInfo = cfgGetOption(CFG_OPT_DEBUGINFO) != 0;
  cEmitCtx.registerLocals = cfgGetOption(CFG_OPT_OPTLEVEL) < 1 && !cEmitCtx.lineInfo;
  cEmitRegistersDrop();
  cEmitCtx.returnsTwice = false;
  resetModuleText();
  cEmitSetLineFile(cfgEnv.sourceName);
  cEmitSectionPush();
  static const char* const prologue[] = {
      "typedef   signed char       int8;",
      "typedef unsigned char      uint8;",
      "typedef   signed short      int16;",
      "typedef unsigned short     uint16;",
      "typedef   signed int        int32;",
      "typedef unsigned int       uint32;",
      "typedef   signed long long  int64;",
      "typedef unsigned long long uint64;",
  };
  for (const char* line : prologue)
    cEmitLine(line, true);
  if (cfgIs64Bit())
    cEmitLine("typedef struct { char *data; int64 len; int64 size; } ZQSTRING;", true);
  else
    cEmitLine("typedef struct { char *data; int32 len; int32 size; } ZQSTRING;", true);
  cEmitLine("typedef int8 boolean;", true);
  cEmitSectionPush();
  return true;
}

void cEmitFileEnd() {
  cEmitSetLineFile(cfgEnv.sourceName);
  int previous = cEmitSectionSelect(CEMIT_SECTION_HEADER);
  struct Helper {
    const char* name;
    DataType target, source;
    uint32_t bit;
  };
  static const Helper helpers[] = {
      {"F2I", DT_LONG, DT_SINGLE, CEMIT_HELPER_F2I},       {"F2L", DT_LONGINT, DT_SINGLE, CEMIT_HELPER_F2L},
      {"F2UL", DT_ULONGINT, DT_SINGLE, CEMIT_HELPER_F2UL}, {"D2I", DT_LONG, DT_DOUBLE, CEMIT_HELPER_D2I},
      {"D2L", DT_LONGINT, DT_DOUBLE, CEMIT_HELPER_D2L},    {"D2UL", DT_ULONGINT, DT_DOUBLE, CEMIT_HELPER_D2UL},
  };
  for (const Helper& h : helpers)
    if (cEmitCtx.helperMask & h.bit)
      cEmitFloatToIntHelper(h.name, h.target, h.source);
  // gcc's abs builtins under -fwrapv fold abs(x + c) * k into
  // abs((x + c) * k), which differs once the product wraps; the negation
  // written on unsigned values is left as it stands.
  if (cEmitCtx.helperMask & CEMIT_HELPER_ABS32)
    cEmitLine("static inline __attribute__((always_inline)) int32 zq_Abs32( int32 value ) "
              "{ return (int32)(value < 0 ? 0u - (uint32)value : (uint32)value); }",
              true);
  if (cEmitCtx.helperMask & CEMIT_HELPER_ABS64)
    cEmitLine("static inline __attribute__((always_inline)) int64 zq_Abs64( int64 value ) "
              "{ return (int64)(value < 0 ? 0ull - (uint64)value : (uint64)value); }",
              true);
  for (int bits : {32, 64}) {
    if (!(cEmitCtx.helperMask & (bits == 32 ? CEMIT_HELPER_SDIV32 : CEMIT_HELPER_SDIV64)))
      continue;
    std::string t = "int" + std::to_string(bits), u = "u" + t, n = std::to_string(bits);
    cEmitLine("static inline __attribute__((always_inline)) " + t + " zq_SDiv" + n + "( " + t + " a, " + t +
                  " b ) { return b == -1 ? (" + t + ")(0ull - (" + u + ")a) : a / b; }",
              true);
    cEmitLine("static inline __attribute__((always_inline)) " + t + " zq_SMod" + n + "( " + t + " a, " + t +
                  " b ) { return b == -1 ? 0 : a % b; }",
              true);
  }
  symForEachGlobal(SYM_PROC, cEmitProcPrototype);
  for (int pass = 1; pass <= 2; pass++) {
    cEmitCtx.declPass = pass;
    symForEachGlobal(SYM_VAR, cEmitGlobalVarCheck);
    irForEachGlobalSym(cEmitGlobalVar);
  }
  cEmitCtx.declPass = 0;
  cEmitSectionRestore(previous);

  if (cfgGetOption(CFG_OPT_EXPORT) && (cfgEnv.targetFlags & CFG_TFLAG_EXPORTDIRS)) {
    symForEachGlobal(SYM_PROC, cEmitExportDirective);
    if (!cEmitCtx.exportText.empty()) {
      cEmitLine("\n__asm__( \n\t\".section .drectve\\n\"\n" + cEmitCtx.exportText + ");", true);
      cEmitLine("__asm__( \".text\" );", false);
      cEmitCtx.exportText.clear();
    }
  }

  // The declarations and the procedures go out one after the other:
  // joining them first would copy the whole program text once more.
  int fd = cEmitCtx.fileFd;
  bool ok = !cEmitCtx.spillFailed;
  if (cEmitCtx.current == CEMIT_SECTION_BODY) {
    ok = ok && fd >= 0 && cEmitSectionWrite(fd, CEMIT_SECTION_HEADER) && cEmitSectionWrite(fd, CEMIT_SECTION_BODY);
    cEmitSectionDiscard();
  } else {
    cEmitSectionPop();
    ok = ok && !cEmitCtx.spillFailed && fd >= 0 && cEmitSectionWrite(fd, CEMIT_SECTION_HEADER);
  }
  irCloseOutputFile(&cEmitCtx.fileFd, ok);
  cEmitSectionPop();
  cfgEnv.outFileNum = 0;
}

int64_t cEmitGetOptionValue(int64_t option) {
  if (option != 1)
    diagErrorEx(ERR_INTERNAL, "_GETOPTIONVALUE", 0, DIAG_COMMA, nullptr);
  return 0;
}

bool cEmitSupportsOp(int32_t op, Dtype) {
  switch (op) {
    case AST_OP_SGN:
    case AST_OP_RSQRT:
    case AST_OP_RCP:
    case AST_OP_FIX:
    case AST_OP_FRAC:
      return false;
    default:
      return true;
  }
}

void cEmitSetProcBeginLine(Symbol* proc) {
  if (proc->proc.procExt != nullptr)
    proc->proc.procExt->startMark = currentLine();
}

void cEmitSetProcEndLine(Symbol* proc) {
  if (proc->proc.procExt != nullptr)
    proc->proc.procExt->endMark = currentLine();
}

void cEmitDebugScopeBegin(Symbol*) {}

void cEmitDebugScopeEnd(Symbol*) {}

void cEmitSetVregDataType(IrVreg* vreg, Dtype dtype, Symbol* subtype) {
  if (vreg == nullptr)
    return;
  vreg->dtype = dtype;
  vreg->subtype = subtype;
}

// ---- float-to-integer routines --------------------------------------------

namespace {

void f2iMacro(std::string_view name, DataType target, DataType source) {
  cEmitLine("#define zq_" + std::string(name) + "( value ) ((" + cEmitTypeName(target, nullptr) + ")__builtin_" +
                (source == DT_SINGLE ? "nearbyintf" : "nearbyint") + "( value ))",
            true);
}

void f2iAsmFunc(std::string_view name, DataType target, DataType source) {
  std::string intSuffix, floatSuffix;
  if (cfgGetOption(CFG_OPT_ASMSYNTAX) == 1) {
    intSuffix = symDataTypeTable[target].size == 4 ? "l" : "q";
    floatSuffix = source == DT_SINGLE ? "s" : "l";
  }
  std::string targetType = cEmitTypeName(target, nullptr);
  cEmitLine("", true);
  cEmitLine("static inline " + targetType + " zq_" + std::string(name) + "( " + cEmitTypeName(source, nullptr) +
                " value )",
            true);
  cEmitLine("{", true);
  cEmitIndentInc();
  cEmitLine("volatile " + targetType + " result;", true);
  cEmitLine("__asm__(", true);
  cEmitIndentInc();
  cEmitLine("\"fld" + floatSuffix + " %1;\"", true);
  cEmitLine("\"fistp" + intSuffix + " %0;\"", true);
  cEmitLine(":\"=m\" (result)", true);
  cEmitLine(":\"m\" (value)", true);
  cEmitLine(":\"st\"", true);
  cEmitIndentDec();
  cEmitLine(");", true);
  cEmitLine("return result;", true);
  cEmitIndentDec();
  cEmitLine("}", true);
}

// A C cast of a negative value to an unsigned 64-bit type is undefined, so
// the rounded value wraps from the signed conversion below 2^63; from 2^63
// on it converts unsigned, and 2^64 and above give 0 like the 2^63 offset
// form of the assembly back ends. NaN and values below -2^63 give the
// processor's undefined integer, 2^63.
void f2ulFunc(std::string_view name, DataType source) {
  std::string floatType = cEmitTypeName(source, nullptr);
  std::string f = source == DT_SINGLE ? "f" : "";
  cEmitLine("", true);
  cEmitLine("static inline uint64 zq_" + std::string(name) + "( " + floatType + " value )", true);
  cEmitLine("{", true);
  cEmitIndentInc();
  cEmitLine(floatType + " r = __builtin_nearbyint" + f + "( value );", true);
  cEmitLine("if( r >= 9223372036854775808.0" + f + " ) return r < 18446744073709551616.0" + f + " ? (uint64)r : 0;",
            true);
  cEmitLine("return r >= -9223372036854775808.0" + f + " ? (uint64)(int64)r : 9223372036854775808ull;", true);
  cEmitIndentDec();
  cEmitLine("}", true);
}

}  // namespace

void cEmitFloatToIntHelper(std::string_view name, DataType target, DataType source) {
  if (target == DT_ULONGINT)
    f2ulFunc(name, source);
  else if (cfgGetCpuFamily() == CFG_FAMILY_X86 && (target == DT_LONG || target == DT_LONGINT))
    f2iAsmFunc(name, target, source);
  else
    f2iMacro(name, target, source);
}

// ---- procedures and scopes --------------------------------------------------

void cEmitProcBegin(Symbol* proc, Symbol*) {
  ProcExtension* ext = proc->proc.procExt;
  cEmitSetLineFile(ext != nullptr && ext->sourceFile != nullptr ? std::string_view(ext->sourceFile)
                                                                  : std::string_view(cfgEnv.sourceName));
  irResetRegNumbers();
  cEmitRegistersDrop();
  cEmitCtx.returnsTwice = false;
  cEmitLine("", true);
  if (cEmitCtx.lineInfo)
    cEmitDbg(AST_OP_DBG_LINEINI, proc, ext != nullptr ? ext->startMark : 0, nullptr);
  if (!(proc->pattrib & SYM_PATTRIB_NAKED)) {
    cEmitSectionPush();
    if (cEmitNeedsAsmName(proc))
      cEmitLine(cEmitProcHeader(proc, CEMIT_HDR_PROTOTYPE) + ";", false);
    cEmitLine(cEmitProcHeader(proc, 0), false);
    cEmitLine("{", false);
    cEmitIndentInc();
    return;
  }
  std::string name = asmName(proc);
  cEmitLine("__asm__( \".text\" );", false);
  cEmitLine("__asm__( \".globl " + name + "\" );", false);
  cEmitLine("__asm__( \"" + name + ":\" );", false);
}

void cEmitProcEnd(Symbol* proc, Symbol*, Symbol*) {
  if (!(proc->pattrib & SYM_PATTRIB_NAKED)) {
    cEmitIndentDec();
    cEmitLine("}", false);
    cEmitRegistersResolve();
    cEmitSectionPop();
    cEmitRegExprClear();
    irResetVregs();
    return;
  }
  if (cfgGetOption(CFG_OPT_TARGET) == CFG_SYS_LINUX) {
    std::string name = asmName(proc);
    cEmitLine("__asm__( \".size " + name + ", .-" + name + "\" );", true);
  }
}

namespace {

void procSuspend() {
  cEmitRegistersDrop();
  setAside.returnsTwice = cEmitCtx.returnsTwice;
  CEmitSection& own = cEmitCtx.sections[cEmitCtx.current];
  setAside.section = std::move(own);
  own = CEmitSection{};
  cEmitCtx.current -= 1;
  // What it wrote so far is finished: the next stretch only adds to it.
  cEmitSectionSpill(setAside.section);
  setAside.nextReg = irRegNumberMark();
  setAside.lineNum = cEmitCtx.lineNum;
  setAside.fileName = cEmitCtx.fileName;
  setAside.regSlots.swap(cEmitCtx.regSlots);
  setAside.regExprs.swap(cEmitCtx.regExprs);
  // No vreg lives from one statement to the next: their room is reused.
  irResetVregs();
}

void procResume() {
  cEmitRegExprClear();
  cEmitSectionPush();
  cEmitCtx.sections[cEmitCtx.current] = std::move(setAside.section);
  setAside.section = CEmitSection{};
  irSetRegNumberMark(setAside.nextReg);
  cEmitCtx.lineNum = setAside.lineNum;
  cEmitCtx.fileName = setAside.fileName;
  cEmitCtx.regSlots.swap(setAside.regSlots);
  cEmitCtx.regExprs.swap(setAside.regExprs);
  cEmitCtx.returnsTwice = setAside.returnsTwice;
}

// The C writer names symbols by their text and keeps nothing by their address.
void procForget(const Symbol*) {}

}  // namespace

const IrProcSwitch cEmitProcSwitch = {procSuspend, procResume, procForget};

void cEmitScopeBegin(Symbol*) {
  cEmitSectionPush();
  cEmitLine("{", true);
  cEmitIndentInc();
  CEmitSection& section = cEmitCtx.sections[cEmitCtx.current];
  section.openedAt = static_cast<int64_t>(section.text.size());
}

void cEmitScopeEnd(Symbol*) {
  CEmitSection& section = cEmitCtx.sections[cEmitCtx.current];
  // A block that received nothing after its brace leaves no trace.
  if (section.openedAt == static_cast<int64_t>(section.text.size()))
    section.fresh = true;
  cEmitIndentDec();
  if (!section.fresh)
    cEmitLine("}", true);
  cEmitSectionPop();
}
