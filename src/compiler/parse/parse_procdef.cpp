// Procedure definitions: the definition tail of the header (module
// constructor and destructor marks, STATIC, EXPORT, the declaration that the
// definition implements), the statement that opens a body and the END that
// closes it. A definition always gets a procedure to parse its body into:
// the matched declaration, a new one, or one under an automatic name.
#include <cstdlib>
#include <string>

#include "ast/ast.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "parse/parse.h"

namespace {

constexpr uint64_t kFeatureOperators = 0x20;
constexpr uint64_t kFeatureClasses = 0x40;
constexpr uint64_t kMemberVis = SYM_ATTRIB_VIS_PRIVATE | SYM_ATTRIB_VIS_PROTECTED;
// The kinds that a registration under an automatic name drops: such a
// procedure only carries the body of a refused definition.
constexpr uint64_t kSpecialKinds = SYM_PATTRIB_CONSTRUCTOR | SYM_PATTRIB_DESTRUCTOR | SYM_PATTRIB_DESTRUCTOR0 |
                                   SYM_PATTRIB_OPERATOR | SYM_PATTRIB_PROPERTY | SYM_PATTRIB_OVERLOADED |
                                   SYM_PATTRIB_SPECIAL;

void skipStmt() { parseSkipUntil(-1, false, 0, false); }

bool isThis(const Symbol* p) { return p && (p->attrib & SYM_ATTRIB_INSTANCEPARAM); }

Symbol* firstParam(const Symbol* proc) {
  Symbol* p = proc->proc.paramList.head;
  return (proc->pattrib & SYM_PATTRIB_METHOD) && isThis(p) ? p->next : p;
}

int countParams(const Symbol* proc) {
  int n = 0;
  for (const Symbol* p = firstParam(proc); p; p = p->next) ++n;
  return n;
}

Symbol* registerAs(ProcDefHeader& def, uint64_t pattrib) {
  Symbol* h = def.header;
  if (def.kind == TK_CONSTRUCTOR || def.kind == TK_DESTRUCTOR)
    return symAddSpecialProc(h, def.alias, def.attrib, pattrib, def.callConv, SYM_PROC_DEFINITION);
  if (def.kind == TK_OPERATOR)
    return symAddOperatorDecl(h, int(def.op), def.alias, def.dtype, def.subtype, def.attrib, pattrib, def.callConv,
                              SYM_PROC_DEFINITION);
  std::string name = h->name ? h->name : "";
  return symAddProcDecl(h, name, def.alias, def.dtype, def.subtype, def.attrib, pattrib, def.callConv,
                        SYM_PROC_DEFINITION);
}

// The refused definition's body still needs a procedure.
Symbol* registerAutoName(ProcDefHeader& def) {
  std::string name = symNewLabelName();
  Symbol* proc = symAddProcDecl(def.header, name, nullptr, def.dtype, def.subtype, def.attrib,
                                def.pattrib & ~kSpecialKinds, def.callConv, SYM_PROC_DEFINITION | SYM_PROC_NOCHECK);
  if (!proc) symDelete(def.header, false);
  return proc;
}

// Registers the header; a refusal is error 4 and an automatic name.
Symbol* registerOrAuto(ProcDefHeader& def) {
  if (Symbol* proc = registerAs(def, def.pattrib)) return proc;
  diagError(4, true);
  return registerAutoName(def);
}

}  // namespace

void parseProcMatchDecl(Symbol* decl, Symbol* header, const char* alias, Dtype dtype, Symbol* subtype, int callConv) {
  if ((decl->stats & SYM_STATS_ALIASGIVEN) && alias && std::string(decl->alias ? decl->alias : "") != alias) {
    std::string text = std::string("\"") + alias + "\"";
    diagErrorEx(311, text.c_str(), 0, DIAG_COMMA, nullptr);
  }
  if (decl->dtype != dtype || decl->subtype != subtype) diagError(40, true);
  if (header->proc.returnMethod != 2 && header->proc.returnMethod != decl->proc.returnMethod) diagWarning(28);
  if (decl->proc.callConv != callConv) diagError(41, true);

  int declCount = countParams(decl), defCount = countParams(header);
  if (declCount != defCount) diagError(1, true);
  Symbol* dp = firstParam(decl);
  Symbol* hp = firstParam(header);
  int offset = (decl->pattrib & SYM_PATTRIB_METHOD) && isThis(decl->proc.paramList.head) ? 1 : 0;
  for (int i = 1; dp && hp; ++i, dp = dp->next, hp = hp->next) {
    int index = i + offset;
    if (dtypeBasePtr(dp->dtype) == DT_ANY && dp->param.paramMode != PARAM_VARARG) {
      symSetType(dp, hp->dtype, hp->subtype);
    } else if (dp->dtype != hp->dtype || dp->subtype != hp->subtype) {
      parseErrorAtParam(decl, index, 58);
    } else if (dp->param.paramMode != hp->param.paramMode) {
      parseErrorAtParam(decl, index, 58);
    } else if (dp->param.paramMode == PARAM_BYDESC && dp->param.descDims != hp->param.descDims) {
      parseErrorAtParam(decl, index, 58);
    }
    if (dp->param.paramMode != PARAM_VARARG) {
      symRename(dp, hp->name ? hp->name : "");
      dp->attrib = (dp->attrib & ~uint64_t(SYM_ATTRIB_SUFFIXED)) | (hp->attrib & SYM_ATTRIB_SUFFIXED);
    }
    if (dp->param.defaultExpr && hp->param.defaultExpr && !astIsTreeEqual(dp->param.defaultExpr, hp->param.defaultExpr)) {
      diagPushParamContext(decl, -1, index, nullptr);
      diagWarning(36);
      diagPopParamContext();
    }
  }
}

void parseProcMergeAttribs(Symbol* decl, uint64_t attrib, uint64_t pattrib) {
  if ((decl->pattrib ^ pattrib) & SYM_PATTRIB_RETURNS_BYREF) {
    diagError(20, true);
    pattrib = (pattrib & ~uint64_t(SYM_PATTRIB_RETURNS_BYREF)) | (decl->pattrib & SYM_PATTRIB_RETURNS_BYREF);
  }
  if ((attrib & SYM_ATTRIB_STATIC) && !(decl->attrib & SYM_ATTRIB_STATIC)) diagError(217);
  if ((attrib & SYM_ATTRIB_CONST) && !(decl->attrib & SYM_ATTRIB_CONST)) diagError(218);
  if ((pattrib & SYM_PATTRIB_ABSTRACT) && !(decl->pattrib & SYM_PATTRIB_ABSTRACT))
    diagError(220);
  else if ((pattrib & SYM_PATTRIB_VIRTUAL) && !(decl->pattrib & SYM_PATTRIB_VIRTUAL))
    diagError(219);
  decl->attrib |= attrib;
  decl->pattrib |= pattrib;
}

// header [CONSTRUCTOR | DESTRUCTOR [priority]] [STATIC] [EXPORT]
Symbol* parseProcDefTail(ProcDefHeader& def) {
  Symbol* header = def.header;
  bool modCtor = false, modDtor = false;
  int64_t priority = 0;
  TokenId id = lexPeekTokenId(0);
  if (id == TK_CONSTRUCTOR || id == TK_DESTRUCTOR) {
    if ((def.pattrib & SYM_PATTRIB_METHOD) || def.kind == TK_FUNCTION)
      diagError(17, true);
    else if (header->proc.paramCount > 0)
      diagError(1, true);
    else if (id == TK_CONSTRUCTOR)
      modCtor = true;
    else
      modDtor = true;
    lexAdvance(LEXCHECK_SUFFIXWARN);
    if (lexPeekTokenClass(0) == TC_NUMBER) {
      Dtype literal = lexCurToken()->dtype;
      int64_t value = std::strtoll(lexTokenText(), nullptr, 10);
      if (literal == DT_INTEGER && value >= 101 && value <= 65535)
        priority = value;
      else
        diagError(189);
      lexAdvance(0);
    }
  }
  if (lexPeekTokenId(0) == TK_STATIC) {
    lexAdvance(LEXCHECK_SUFFIXWARN);
    def.pattrib |= SYM_PATTRIB_STATIC;
  }
  if (lexPeekTokenId(0) == TK_EXPORT) {
    if (modCtor || modDtor) diagError(17);
    if (def.attrib & SYM_ATTRIB_PRIVATE) {
      diagError(17);
      def.attrib &= ~uint64_t(SYM_ATTRIB_PRIVATE);
    }
    lexAdvance(LEXCHECK_SUFFIXWARN);
    cfgSetOption(CFG_OPT_EXPORT, -1);
    def.attrib |= SYM_ATTRIB_PUBLIC | SYM_ATTRIB_EXPORT;
  }
  header->attrib = def.attrib;

  Symbol* found;
  switch (def.kind) {
    case TK_CONSTRUCTOR: found = def.owner ? symUdtGetCtorHead(def.owner) : nullptr; break;
    case TK_DESTRUCTOR: found = def.owner ? symUdtGetDtor(def.owner) : nullptr; break;
    case TK_OPERATOR: found = symGetOpOverloads(def.owner, int(def.op)); break;
    default: found = def.existing; break;
  }

  Symbol* proc = nullptr;
  if (!found) {
    if (def.ownerExplicit) diagError(158);
    proc = registerOrAuto(def);
  } else if (((found->pattrib ^ def.pattrib) & SYM_PATTRIB_PROPERTY) != 0) {
    diagError(4, true);
    return registerAutoName(def);
  } else {
    Symbol* decl = found;
    if (found->pattrib & SYM_PATTRIB_OVERLOADED) {
      if (def.kind == TK_CONSTRUCTOR)
        decl = symFindDeclaredOverload(found, header);
      else if (def.kind == TK_OPERATOR)
        decl = symFindOpOverloadBySig(int(def.op), found, header);
      else
        decl = symFindOverloadBySig(found, header, def.kind == TK_PROPERTY && def.dtype != 0);
      def.pattrib |= SYM_PATTRIB_OVERLOADED;
      if (!decl) {
        if (def.ownerExplicit) diagError(158);
        if (!(proc = registerAs(def, def.pattrib))) {
          diagError(4, true);
          return registerAutoName(def);
        }
      }
    }
    if (!proc) {
      if (decl->stats & SYM_STATS_PROCDEFINED) {
        diagError(4, true);
        return registerAutoName(def);
      }
      if (!def.convExplicit) {
        def.callConv = decl->proc.callConv;
        header->proc.callConv = def.callConv;
      }
      parseProcMatchDecl(decl, header, def.alias, def.dtype, def.subtype, def.callConv);
      parseProcMergeAttribs(decl, def.attrib, def.pattrib);
      if ((modCtor || modDtor) && (decl->pattrib & SYM_PATTRIB_METHOD)) diagError(17, true);
      decl->stats |= SYM_STATS_PROCDEFINED;
      symDelete(header, false);
      proc = decl;
    }
  }
  if (!proc) return nullptr;

  constexpr uint64_t kExternal = SYM_ATTRIB_SHARED | SYM_ATTRIB_COMMON | SYM_ATTRIB_EXTERN | SYM_ATTRIB_PUBLIC;
  bool plainKind = def.kind == TK_SUB || def.kind == TK_FUNCTION || def.kind == TK_PROPERTY;
  bool global = !proc->parent || proc->parent == symGlobalNamespace();
  if (plainKind && def.named && (proc->attrib & kExternal) && global && proc->name &&
      parseIsReservedExternName(proc->name))
    diagWarning(47, proc->name);

  if (modCtor) {
    if (proc->attrib & kMemberVis) diagError(205, true);
    symQueueModuleCtor(proc);
    symProcGetExtension(proc)->ctorPriority = priority;
  } else if (modDtor) {
    if (proc->attrib & kMemberVis) diagError(206, true);
    symQueueModuleDtor(proc);
    symProcGetExtension(proc)->ctorPriority = priority;
  }
  if (def.kind == TK_PROPERTY) {
    bool getter = def.dtype != 0;
    int count = proc->proc.paramCount;
    parsePropertyMarkUdt(def.owner, getter ? count == 2 : count == 3, getter);
  }
  return proc;
}

void parseProcDefStmt(uint64_t attrib, int64_t pattribIn) {
  uint64_t pattrib = uint64_t(pattribIn);
  if (!(attrib & (SYM_ATTRIB_PUBLIC | SYM_ATTRIB_PRIVATE)))
    attrib |= cfgEnv.procsPublic ? SYM_ATTRIB_PUBLIC : SYM_ATTRIB_PRIVATE;
  parseProcAttribPrefix(nullptr, &attrib, &pattrib);

  TokenId kind = lexPeekTokenId(0);
  switch (kind) {
    case TK_SUB:
    case TK_FUNCTION: break;
    case TK_CONSTRUCTOR:
    case TK_DESTRUCTOR:
      if (!(cfgEnv.dialectFeatures & kFeatureClasses))
        diagErrorLangOnly(kFeatureClasses, 146);
      else
        pattrib |= kind == TK_CONSTRUCTOR ? SYM_PATTRIB_CONSTRUCTOR : SYM_PATTRIB_DESTRUCTOR;
      parseCheckMemberNotStatic(&attrib, &pattrib);
      if (kind == TK_CONSTRUCTOR)
        parseCheckCtorAttribs(&attrib, &pattrib);
      else
        parseCheckDtorAttribs(&attrib, &pattrib);
      parseCheckCtorDtorConst(kind, &attrib, &pattrib);
      break;
    case TK_OPERATOR:
      if (!(cfgEnv.dialectFeatures & kFeatureOperators)) diagErrorLangOnly(kFeatureOperators, 146);
      break;
    case TK_PROPERTY:
      if (!(cfgEnv.dialectFeatures & kFeatureClasses)) diagErrorLangOnly(kFeatureClasses, 146);
      parseCheckMemberNotStatic(&attrib, &pattrib);
      break;
    default:
      diagError(17);
      skipStmt();
      return;
  }

  if (!parseStmtAllowed(STMT_PROC)) {
    parseSkipBlock(kind, -1, 0);
    return;
  }
  lexAdvance(LEXCHECK_SUFFIXWARN);
  int pushed = 0;
  Symbol* proc = parseProcHeader(attrib, pattrib, &pushed, 0, kind);
  if (!proc) {
    if (pushed) symPopContext(true);
    if (!parseProcHeaderSkippedBlock()) parseSkipBlock(kind, -1, 0);
    return;
  }
  if (proc->pattrib & SYM_PATTRIB_ABSTRACT) diagError(224);

  AstNode* node = astProcBegin(proc, 0);
  CompoundStmt* stmt = parseCompoundPush(TK_FUNCTION, STMT_CODE | STMT_DATA);
  stmt->procb.procKind = kind;
  stmt->procb.ctxPushed = pushed;
  stmt->procb.exitLabel = node->w5.sym;
}

// END {SUB | FUNCTION | CONSTRUCTOR | DESTRUCTOR | OPERATOR | PROPERTY}
int parseProcEndStmt() {
  CompoundStmt* stmt = parseCompoundTop(TK_FUNCTION, true);
  if (!stmt) {
    skipStmt();
    return -1;
  }
  lexAdvance(LEXCHECK_SUFFIXWARN);
  TokenId kind = stmt->procb.procKind;
  if (lexPeekTokenId(0) == kind) {
    lexAdvance(LEXCHECK_SUFFIXWARN);
  } else {
    int32_t error = kind == TK_SUB           ? 125
                    : kind == TK_CONSTRUCTOR ? 127
                    : kind == TK_DESTRUCTOR  ? 128
                    : kind == TK_OPERATOR    ? 129
                    : kind == TK_PROPERTY    ? 130
                                             : 126;
    diagError(error);
  }

  Symbol* proc = symCtx().currentProc;
  Symbol* result = proc ? symProcGetResultVar(proc) : nullptr;
  if (result && !(result->stats & SYM_STATS_QUEUED) && !(proc->pattrib & SYM_PATTRIB_NAKED)) {
    if (proc->pattrib & SYM_PATTRIB_RETURNS_BYREF)
      diagError(316);
    else
      diagWarning(13);
  }
  astProcEnd(0);
  if (stmt->procb.ctxPushed) symPopContext(true);
  parseCompoundPop(stmt);
  return -1;
}

void parseProcInstall() {
  parseStmtHandlers.procDefStmt = parseProcDefStmt;
  parseStmtHandlers.declareStmt = parseDeclareStmt;
  parseStmtHandlers.defTypeStmt = parseDefTypeStmt;
  parseCompoundHandlers.procEndStmt = parseProcEndStmt;
}
