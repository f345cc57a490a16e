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

// Visibilities that a module constructor or destructor may not have; parseProcDefTail tests these
// bits just before it queues one.
constexpr uint64_t kMemberVis = SYM_ATTRIB_VIS_PRIVATE | SYM_ATTRIB_VIS_PROTECTED;
// The kinds that a registration under an automatic name drops: such a
// procedure only carries the body of a refused definition.
constexpr uint64_t kSpecialKinds = SYM_PATTRIB_CONSTRUCTOR | SYM_PATTRIB_DESTRUCTOR | SYM_PATTRIB_DESTRUCTOR0 |
                                   SYM_PATTRIB_OPERATOR | SYM_PATTRIB_PROPERTY | SYM_PATTRIB_OVERLOADED |
                                   SYM_PATTRIB_SPECIAL;

void skipStmt() { parseSkipUntil(-1, false, 0, false); }

// Accepts null, so a procedure with an empty parameter list simply has no instance parameter.
bool isThis(const Symbol* p) { return p && (p->attrib & SYM_ATTRIB_INSTANCEPARAM); }

// Steps over the hidden instance parameter of a method, so that a declaration and a definition are
// compared by their written parameters alone. Gives null when nothing is left.
Symbol* firstParam(const Symbol* proc) {
  Symbol* p = proc->proc.paramList.head;
  return (proc->pattrib & SYM_PATTRIB_METHOD) && isThis(p) ? p->next : p;
}

int countParams(const Symbol* proc) {
  int n = 0;
  for (const Symbol* p = firstParam(proc); p; p = p->next) ++n;
  return n;
}

// Picks the registration call by def.kind; subs, functions and properties share the last one. Null
// means the registration was refused, and the callers then use def.header again for the automatic
// name, so a refusal has to leave the header intact.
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
  // No procedure took the header over, so it is deleted here. The null travels through
  // parseProcDefTail, whose caller then has nothing to parse a body into.
  if (!proc) symDelete(def.header, false);
  return proc;
}

// Registers the header; a refusal is ERR_DUPLICATED_DEFINITION and an automatic name.
Symbol* registerOrAuto(ProcDefHeader& def) {
  if (Symbol* proc = registerAs(def, def.pattrib)) return proc;
  diagError(ERR_DUPLICATED_DEFINITION, true);
  return registerAutoName(def);
}

}  // namespace

// Reports each difference but never stops, because the body is parsed into decl whatever the
// outcome. decl is also changed on the way: it takes parameter names, and the types of its ANY
// parameters, from the header.
void parseProcMatchDecl(Symbol* decl, Symbol* header, const char* alias, Dtype dtype, Symbol* subtype, int callConv) {
  // Compared only if both sides wrote an alias; a definition without one raises no error.
  if ((decl->stats & SYM_STATS_ALIASGIVEN) && alias && std::string(decl->alias ? decl->alias : "") != alias) {
    std::string text = std::string("\"") + alias + "\"";
    diagErrorEx(ERR_PROTO_ALIAS_MISMATCH, text.c_str(), 0, DIAG_COMMA, nullptr);
  }
  if (decl->dtype != dtype || decl->subtype != subtype) diagError(ERR_PROTO_RESULT_MISMATCH, true);
  if (header->proc.returnMethod != 2 && header->proc.returnMethod != decl->proc.returnMethod)
    diagWarning(WARN_RETURN_METHOD_MISMATCH);
  if (decl->proc.callConv != callConv) diagError(ERR_PROTO_CONV_MISMATCH, true);

  int declCount = countParams(decl), defCount = countParams(header);
  if (declCount != defCount) diagError(ERR_ARG_COUNT_MISMATCH, true);
  Symbol* dp = firstParam(decl);
  Symbol* hp = firstParam(header);
  // Parameter positions in messages count from 1 and include the instance parameter. The first
  // written parameter of a method with an instance is therefore reported as 1 + 1 = 2, that of a
  // plain procedure as 1.
  int offset = (decl->pattrib & SYM_PATTRIB_METHOD) && isThis(decl->proc.paramList.head) ? 1 : 0;
  // Stops at the end of the shorter list, so after a count mismatch the common leading parameters
  // are still checked.
  for (int i = 1; dp && hp; ++i, dp = dp->next, hp = hp->next) {
    int index = i + offset;
    // A parameter declared as ANY takes the type of the definition instead of being compared with
    // it. From here on the declaration carries the concrete type.
    if (dtypeBasePtr(dp->dtype) == DT_ANY && dp->param.paramMode != PARAM_VARARG) {
      symSetType(dp, hp->dtype, hp->subtype);
    } else if (dp->dtype != hp->dtype || dp->subtype != hp->subtype) {
      parseErrorAtParam(decl, index, ERR_TYPE_MISMATCH_AT_PARAM);
    } else if (dp->param.paramMode != hp->param.paramMode) {
      parseErrorAtParam(decl, index, ERR_TYPE_MISMATCH_AT_PARAM);
    } else if (dp->param.paramMode == PARAM_BYDESC && dp->param.descDims != hp->param.descDims) {
      parseErrorAtParam(decl, index, ERR_TYPE_MISMATCH_AT_PARAM);
    }
    // The body is parsed against decl and the header is deleted later, so the names used in the
    // body have to be moved to decl now. The suffix bit goes with the name it describes.
    if (dp->param.paramMode != PARAM_VARARG) {
      symRename(dp, hp->name ? hp->name : "");
      dp->attrib = (dp->attrib & ~uint64_t(SYM_ATTRIB_SUFFIXED)) | (hp->attrib & SYM_ATTRIB_SUFFIXED);
    }
    // Two defaults that differ give only a warning, and the declared one stays in place. A default
    // written on one side only is not compared.
    if (dp->param.defaultExpr && hp->param.defaultExpr && !astIsTreeEqual(dp->param.defaultExpr, hp->param.defaultExpr)) {
      diagPushParamContext(decl, -1, index, nullptr);
      diagWarning(WARN_PARAM_INIT_MISMATCH);
      diagPopParamContext();
    }
  }
}

// Adds the attributes of the definition to decl. Bits are only ever added, so what the declaration
// stated survives a definition that leaves it out.
void parseProcMergeAttribs(Symbol* decl, uint64_t attrib, uint64_t pattrib) {
  if ((decl->pattrib ^ pattrib) & SYM_PATTRIB_RETURNS_BYREF) {
    diagError(ERR_TYPE_MISMATCH, true);
    // The declaration decides how the result is returned. Its bit replaces the one in pattrib, or
    // the OR at the end would turn a by-value declaration into a BYREF one.
    pattrib = (pattrib & ~uint64_t(SYM_PATTRIB_RETURNS_BYREF)) | (decl->pattrib & SYM_PATTRIB_RETURNS_BYREF);
  }
  if ((attrib & SYM_ATTRIB_STATIC) && !(decl->attrib & SYM_ATTRIB_STATIC)) diagError(ERR_STATIC_NOT_IN_DECLARE);
  if ((attrib & SYM_ATTRIB_CONST) && !(decl->attrib & SYM_ATTRIB_CONST)) diagError(ERR_CONST_NOT_IN_DECLARE);
  // The else keeps this to one message: a definition that adds both ABSTRACT and VIRTUAL gets only
  // the ABSTRACT error.
  if ((pattrib & SYM_PATTRIB_ABSTRACT) && !(decl->pattrib & SYM_PATTRIB_ABSTRACT))
    diagError(ERR_ABSTRACT_NOT_IN_DECLARE);
  else if ((pattrib & SYM_PATTRIB_VIRTUAL) && !(decl->pattrib & SYM_PATTRIB_VIRTUAL))
    diagError(ERR_VIRTUAL_NOT_IN_DECLARE);
  decl->attrib |= attrib;
  decl->pattrib |= pattrib;
}

// header [CONSTRUCTOR | DESTRUCTOR [priority]] [STATIC] [EXPORT]
Symbol* parseProcDefTail(ProcDefHeader& def) {
  // Works in three steps: read the marks after the header, find or register the procedure, then
  // apply the marks to it. The marks must wait in locals because the procedure they belong to is
  // not known until the declaration has been matched.
  Symbol* header = def.header;
  bool modCtor = false, modDtor = false;
  int64_t priority = 0;
  TokenId id = lexPeekTokenId(0);
  if (id == TK_CONSTRUCTOR || id == TK_DESTRUCTOR) {
    // A module constructor or destructor takes no arguments and gives no result, so methods,
    // functions and headers with parameters are refused. A refused mark leaves both flags false,
    // but its tokens are still consumed below so that parsing can go on.
    if ((def.pattrib & SYM_PATTRIB_METHOD) || def.kind == TK_FUNCTION)
      diagError(ERR_SYNTAX, true);
    else if (header->proc.paramCount > 0)
      diagError(ERR_ARG_COUNT_MISMATCH, true);
    else if (id == TK_CONSTRUCTOR)
      modCtor = true;
    else
      modDtor = true;
    lexAdvance(LEXCHECK_SUFFIXWARN);
    if (lexPeekTokenClass(0) == TC_NUMBER) {
      // Type and text are read before lexAdvance replaces the current token.
      Dtype literal = lexCurToken()->dtype;
      int64_t value = std::strtoll(lexTokenText(), nullptr, 10);
      // Only a plain integer from 101 to 65535 is accepted. For 100 the error is reported and
      // priority stays 0, the same value as when no number is written.
      if (literal == DT_INTEGER && value >= 101 && value <= 65535)
        priority = value;
      else
        diagError(ERR_INVALID_PRIORITY);
      lexAdvance(0);
    }
  }
  // Sets the procedure attribute SYM_PATTRIB_STATIC, which is separate from the SYM_ATTRIB_STATIC
  // that parseProcMergeAttribs compares with the declaration.
  if (lexPeekTokenId(0) == TK_STATIC) {
    lexAdvance(LEXCHECK_SUFFIXWARN);
    def.pattrib |= SYM_PATTRIB_STATIC;
  }
  if (lexPeekTokenId(0) == TK_EXPORT) {
    if (modCtor || modDtor) diagError(ERR_SYNTAX);
    // PRIVATE is removed after the error, since PUBLIC is set below and the two must not stand
    // together.
    if (def.attrib & SYM_ATTRIB_PRIVATE) {
      diagError(ERR_SYNTAX);
      def.attrib &= ~uint64_t(SYM_ATTRIB_PRIVATE);
    }
    lexAdvance(LEXCHECK_SUFFIXWARN);
    cfgSetOption(CFG_OPT_EXPORT, -1);
    def.attrib |= SYM_ATTRIB_PUBLIC | SYM_ATTRIB_EXPORT;
  }
  // EXPORT may have changed the attributes after the header was built, so the header is brought up
  // to date before it is registered or matched.
  header->attrib = def.attrib;

  // For constructors and operators this may be just the head of an overload set; the matching
  // member is picked further down. Other kinds use what the header parser left in def.existing.
  Symbol* found;
  switch (def.kind) {
    case TK_CONSTRUCTOR: found = def.owner ? symUdtGetCtorHead(def.owner) : nullptr; break;
    case TK_DESTRUCTOR: found = def.owner ? symUdtGetDtor(def.owner) : nullptr; break;
    case TK_OPERATOR: found = symGetOpOverloads(def.owner, int(def.op)); break;
    default: found = def.existing; break;
  }

  Symbol* proc = nullptr;
  if (!found) {
    // A name written with its owner must already be declared there. The definition is registered
    // even so, which lets its body be parsed.
    if (def.ownerExplicit) diagError(ERR_OUTSIDE_NAMESPACE_OR_CLASS);
    proc = registerOrAuto(def);
  } else if (((found->pattrib ^ def.pattrib) & SYM_PATTRIB_PROPERTY) != 0) {
    // Exactly one of the two is a property, so they can be neither the same procedure nor
    // overloads of each other.
    diagError(ERR_DUPLICATED_DEFINITION, true);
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
      // Set before either outcome, so a newly registered overload and a matched declaration both
      // carry the mark.
      def.pattrib |= SYM_PATTRIB_OVERLOADED;
      // No overload has this signature, so the definition becomes a further member of the set.
      if (!decl) {
        if (def.ownerExplicit) diagError(ERR_OUTSIDE_NAMESPACE_OR_CLASS);
        if (!(proc = registerAs(def, def.pattrib))) {
          diagError(ERR_DUPLICATED_DEFINITION, true);
          return registerAutoName(def);
        }
      }
    }
    if (!proc) {
      // The declaration already has a body, so this second one goes into a procedure with an
      // automatic name.
      if (decl->stats & SYM_STATS_PROCDEFINED) {
        diagError(ERR_DUPLICATED_DEFINITION, true);
        return registerAutoName(def);
      }
      // A definition that names no calling convention takes the declared one. This has to come
      // before parseProcMatchDecl, which would otherwise report a mismatch the user never wrote.
      if (!def.convExplicit) {
        def.callConv = decl->proc.callConv;
        header->proc.callConv = def.callConv;
      }
      parseProcMatchDecl(decl, header, def.alias, def.dtype, def.subtype, def.callConv);
      parseProcMergeAttribs(decl, def.attrib, def.pattrib);
      if ((modCtor || modDtor) && (decl->pattrib & SYM_PATTRIB_METHOD)) diagError(ERR_SYNTAX, true);
      decl->stats |= SYM_STATS_PROCDEFINED;
      // From here decl stands for the definition. The header goes last because the matching above
      // reads its parameters, and def.header must not be used afterwards.
      symDelete(header, false);
      proc = decl;
    }
  }
  if (!proc) return nullptr;

  // The reserved name warning concerns global procedures with one of these attributes; a member or
  // a procedure inside a namespace is left out. A missing parent counts as global.
  constexpr uint64_t kExternal = SYM_ATTRIB_SHARED | SYM_ATTRIB_COMMON | SYM_ATTRIB_EXTERN | SYM_ATTRIB_PUBLIC;
  bool plainKind = def.kind == TK_SUB || def.kind == TK_FUNCTION || def.kind == TK_PROPERTY;
  bool global = !proc->parent || proc->parent == symGlobalNamespace();
  if (plainKind && def.named && (proc->attrib & kExternal) && global && proc->name &&
      parseIsReservedExternName(proc->name))
    diagWarning(WARN_RESERVED_SYMBOL, proc->name);

  if (modCtor) {
    if (proc->attrib & kMemberVis) diagError(ERR_CTOR_ACCESS, true);
    symQueueModuleCtor(proc);
    // The priority is stored even when none was written, in which case it is 0.
    symProcGetExtension(proc)->ctorPriority = priority;
  } else if (modDtor) {
    if (proc->attrib & kMemberVis) diagError(ERR_DTOR_ACCESS, true);
    symQueueModuleDtor(proc);
    symProcGetExtension(proc)->ctorPriority = priority;
  }
  if (def.kind == TK_PROPERTY) {
    // A result type marks a getter. The expected counts differ by one because a setter also
    // receives the value to store: 2 parameters for a getter, 3 for a setter.
    bool getter = def.dtype != 0;
    int count = proc->proc.paramCount;
    parsePropertyMarkUdt(def.owner, getter ? count == 2 : count == 3, getter);
  }
  return proc;
}

void parseProcDefStmt(uint64_t attrib, int64_t pattribIn) {
  uint64_t pattrib = uint64_t(pattribIn);
  // The default visibility applies only if the caller passed neither PUBLIC nor PRIVATE.
  if (!(attrib & (SYM_ATTRIB_PUBLIC | SYM_ATTRIB_PRIVATE)))
    attrib |= cfgEnv.procsPublic ? SYM_ATTRIB_PUBLIC : SYM_ATTRIB_PRIVATE;
  parseProcAttribPrefix(nullptr, &attrib, &pattrib);

  TokenId kind = lexPeekTokenId(0);
  switch (kind) {
    case TK_SUB:
    case TK_FUNCTION: break;
    case TK_CONSTRUCTOR:
    case TK_DESTRUCTOR:
      // A dialect without classes gets an error, yet the definition is still parsed. The
      // constructor or destructor bit is left unset in that case.
      if (!cfgDialectHas(DIALECT_CLASSES))
        diagErrorLangOnly(DIALECT_CLASSES, ERR_ONLY_IN_LANG);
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
      if (!cfgDialectHas(DIALECT_OPERATORS)) diagErrorLangOnly(DIALECT_OPERATORS, ERR_ONLY_IN_LANG);
      break;
    case TK_PROPERTY:
      if (!cfgDialectHas(DIALECT_CLASSES)) diagErrorLangOnly(DIALECT_CLASSES, ERR_ONLY_IN_LANG);
      parseCheckMemberNotStatic(&attrib, &pattrib);
      break;
    default:
      diagError(ERR_SYNTAX);
      skipStmt();
      return;
  }

  // The whole block is skipped, not just this statement, or the body would be parsed as code of
  // the surrounding scope.
  if (!parseStmtAllowed(STMT_PROC)) {
    parseSkipBlock(kind, -1, 0);
    return;
  }
  lexAdvance(LEXCHECK_SUFFIXWARN);
  // parseProcHeader reports here whether it pushed a symbol context. On failure that context is
  // popped at once; on success the flag is kept in the compound statement and parseProcEndStmt
  // pops it.
  int pushed = 0;
  Symbol* proc = parseProcHeader(attrib, pattrib, &pushed, 0, kind);
  if (!proc) {
    if (pushed) symPopContext(true);
    // Skips the body only if the header parser has not done so, since a second skip would swallow
    // the code after END.
    if (!parseProcHeaderSkippedBlock()) parseSkipBlock(kind, -1, 0);
    return;
  }
  if (proc->pattrib & SYM_PATTRIB_ABSTRACT) diagError(ERR_ABSTRACT_WITH_BODY);

  AstNode* node = astProcBegin(proc, 0);
  // Every kind of procedure is pushed under TK_FUNCTION, so parseProcEndStmt finds it with a
  // single lookup. The actual keyword is kept in procKind to check the END against.
  CompoundStmt* stmt = parseCompoundPush(TK_FUNCTION, STMT_CODE | STMT_DATA);
  stmt->procb.procKind = kind;
  stmt->procb.ctxPushed = pushed;
  stmt->procb.exitLabel = node->w5.sym;
  stmt->procb.nakedReported = 0;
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
    // The wrong keyword is not consumed. The procedure is closed all the same, so the code after
    // it is not taken for its body.
    int32_t error = kind == TK_SUB           ? ERR_EXPECTED_END_SUB
                    : kind == TK_CONSTRUCTOR ? ERR_EXPECTED_END_CONSTRUCTOR
                    : kind == TK_DESTRUCTOR  ? ERR_EXPECTED_END_DESTRUCTOR
                    : kind == TK_OPERATOR    ? ERR_EXPECTED_END_OPERATOR
                    : kind == TK_PROPERTY    ? ERR_EXPECTED_END_PROPERTY
                                             : ERR_EXPECTED_END_FUNCTION;
    diagError(error);
  }

  // The result check needs the current procedure, so it runs before astProcEnd closes it.
  Symbol* proc = symCtx().currentProc;
  Symbol* result = proc ? symProcGetResultVar(proc) : nullptr;
  if (result && !(result->stats & SYM_STATS_QUEUED) && !(proc->pattrib & SYM_PATTRIB_NAKED)) {
    // Without an assignment a BYREF result refers to nothing, hence an error; an unset value is
    // only worth a warning. Naked procedures are exempt from both.
    if (proc->pattrib & SYM_PATTRIB_RETURNS_BYREF)
      diagError(ERR_BYREF_RESULT_NOT_SET);
    else
      diagWarning(WARN_RESULT_NOT_SET);
  }
  // Undoes parseProcDefStmt: the procedure is ended, then the context popped if one was pushed.
  // The compound statement goes last because ctxPushed is read from it.
  astProcEnd(0);
  if (stmt->procb.ctxPushed) symPopContext(true);
  parseCompoundPop(stmt);
  return -1;
}

// The handlers are reached through these tables, so this has to run before the first procedure
// statement is parsed.
void parseProcInstall() {
  parseStmtHandlers.procDefStmt = parseProcDefStmt;
  parseStmtHandlers.declareStmt = parseDeclareStmt;
  parseStmtHandlers.defTypeStmt = parseDefTypeStmt;
  parseCompoundHandlers.procEndStmt = parseProcEndStmt;
}
