// The address-of operators: @, VARPTR, STRPTR, SADD and PROCPTR. Every
// failing form reports and gives INTEGER 0, so the expression can be
// finished; the keyword forms apply the postfix chain to their result.
#include "ast/ast.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "parse/parse.h"

namespace {

// Turns the address operators into expression trees, choosing between two paths: a name that
// resolves to a procedure gets a procedure address, and any other operand is parsed as an atom and
// must be something that has a place in memory. Which overload a procedure name means depends on
// parser.expectedSubtype, which the surrounding statement may have set and which PROCPTR replaces
// for a moment when it has a second argument. The keyword forms share one frame that reads the
// keyword with its '(' and later the ')'. Trees belong to the function that parsed them until a
// builder takes them, so failing paths delete their operand first.
constexpr Dtype kProcPtr = DT_FUNCTION | DT_PTR_STEP;
// Added to the message text, which has no separator of its own.
constexpr const char* kForStrPtr = ", for STRPTR";
constexpr const char* kForAddrOf = ", for @ or VARPTR";

// Set when the PROCPTR operand's error skipped past the closing ')', so the
// frame does not look for a second one.
bool closedBySkip = false;

AstNode* intZero() { return astNewConstInt(0, DT_INTEGER, nullptr); }

void skipToParen() { parseSkipUntil(')', true, 0, false); }

// Used by the PROCPTR body, whose caller would otherwise ask for a ')' that this skip has already
// consumed and report a second error.
void skipPastParen() {
  skipToParen();
  closedBySkip = true;
}

// The keyword and '(' of VARPTR, PROCPTR, STRPTR and SADD; false after ERR_EXPECTED_LPAREN.
bool openKeyword() {
  lexAdvance(LEXCHECK_SUFFIXWARN);
  if (lexAccept('(', 0)) return true;
  diagError(ERR_EXPECTED_LPAREN);
  skipToParen();
  return false;
}

void closeKeyword() {
  if (lexAccept(')', 0)) return;
  diagError(ERR_EXPECTED_RPAREN);
  skipToParen();
}

// A name after '@' may be a procedure, except the '.x' of a WITH block.
bool mayBeProc() {
  // Inside a WITH block '.x' is a member of the WITH object, so only a doubled period, as in
  // '@..name', still starts an ordinary path there. The '.x' case goes on without a chain and is
  // resolved by parseAtom.
  if (!parser.withStmt || lexPeekTokenId(0) != '.') return true;
  return lexLookAheadId(1, LEXCHECK_NOPERIOD) == '.';
}

// STRPTR (s) | SADD (s)
AstNode* strPtr() {
  if (!openKeyword()) return intZero();
  AstNode* operand = parseAtom(nullptr, nullptr);
  if (!operand) {
    diagError(ERR_INVALID_DATA_TYPES, true);
    skipToParen();
    return intZero();
  }
  // A record may offer a cast to a string. The cast can replace the operand, which is why the type
  // is read again below instead of being reused.
  if (dtypeBasePtr(operand->dtype) == DT_STRUCT) astTryUdtStrCast(&operand);
  Dtype dtype = dtypeBasePtr(operand->dtype);
  if (!symIsStrType(dtype)) {
    diagError(ERR_INVALID_DATA_TYPES);
    skipToParen();
    astDeleteTree(operand);
    return intZero();
  }
  // The class is tested beneath conversions that change nothing, since they would hide the
  // variable or field. Any other class is reported with the STRPTR text, but the operand is not
  // deleted here because the result below is still built from it.
  switch (astSkipNoopConv(operand)->cls) {
    case AST_NODECLASS_VAR:
    case AST_NODECLASS_IDX:
    case AST_NODECLASS_FIELD:
    case AST_NODECLASS_DEREF:
    case AST_NODECLASS_TYPEINI: break;
    default: diagError(ERR_INVALID_DATA_TYPES, false, kForStrPtr); break;
  }
  AstNode* result;
  // A STRING variable holds a descriptor, so its characters are reached through the data pointer.
  // For the other string types the operand's own address is the text, retyped as a WSTRING or
  // ZSTRING pointer.
  if (dtype == DT_STRING) {
    result = astBuildStrDataPtr(operand);
  } else {
    Dtype ptrType = dtypeAddrOf(dtype == DT_WSTRING ? DT_WSTRING : DT_ZSTRING);
    result = astNewConv(ptrType, nullptr, astNewAddrOf(operand), 0, nullptr);
  }
  closeKeyword();
  return result ? result : intZero();
}

}  // namespace

// Allows 'name()' where only the name is meant; without a '(' nothing is consumed. Anything
// between the parentheses is an error and is skipped.
void parseSkipEmptyParens() {
  if (!lexAccept('(', 0)) return;
  if (lexAccept(')', 0)) return;
  diagError(ERR_EXPECTED_RPAREN);
  skipToParen();
}

// A caller that has already resolved a name passes its parent and chain, so the path is not parsed
// twice; with nulls the operand is read from the current token. The operand is either handed to a
// builder or deleted on each path after it was parsed.
AstNode* parseAddrOfOperand(Symbol* parent, SymbolChain* chain) {
  AstNode* operand = parseAtom(parent, chain);
  if (!operand) {
    diagError(ERR_EXPECTED_IDENTIFIER);
    return intZero();
  }
  // Retyping conversions are looked through only to judge the class; the address is still taken of
  // the whole operand, so its converted type is kept.
  AstNode* node = astSkipRetypeConv(operand);
  switch (node->cls) {
    case AST_NODECLASS_FIELD:
      // A bit field shares its storage unit with its neighbours and has no address of its own.
      if (node->sym && node->sym->var.bits > 0) {
        diagError(ERR_INVALID_DATA_TYPES);
        astDeleteTree(operand);
        return intZero();
      }
      break;
    case AST_NODECLASS_CALLCTOR:
    case AST_NODECLASS_VAR:
    case AST_NODECLASS_IDX:
    case AST_NODECLASS_DEREF:
    case AST_NODECLASS_TYPEINI: break;
    default:
      diagError(ERR_INVALID_DATA_TYPES, false, kForAddrOf);
      astDeleteTree(operand);
      return intZero();
  }
  int err = 0;
  // A record's own '@' operator takes precedence over the built-in address. A null result with err
  // set means the lookup failed, while null with err at 0 means there is no such operator.
  if (Symbol* op = symFindUdtUnaryMemberOp(AST_OP_ADDROF, operand, &err)) {
    AstNode* call = astBuildCall(op, operand);
    return call ? call : intZero();
  }
  if (err) {
    astDeleteTree(operand);
    return intZero();
  }
  return astNewAddrOf(operand);
}

// Picks the overload of proc whose signature fits prototype, or null if none does. Operators are
// searched by operator index in the owner's table, falling back to proc itself as the chain head.
// For other procedures a missing prototype, or one that is not a procedure, leaves proc unchanged.
Symbol* parseProcPtrOverload(Symbol* proc, Symbol* prototype) {
  if (proc->pattrib & SYM_PATTRIB_OPERATOR) {
    int op = proc->proc.procExt ? static_cast<int>(proc->proc.procExt->opIndex) : -1;
    Symbol* chain = symGetOpOverloads(symOwnerOf(proc), op);
    return symFindOpOverloadBySig(op, chain ? chain : proc, prototype);
  }
  if (!prototype || prototype->symClass != SYM_PROC) return proc;
  bool getter = (proc->pattrib & SYM_PATTRIB_PROPERTY) && symProcIsGetter(prototype);
  return symFindOverloadBySig(proc, prototype, getter);
}

// typeGiven decides how strict the match is. With a type written in PROCPTR a failed match is an
// error; with a type that merely comes from the context, proc is kept and a mismatch is left to
// whoever uses the pointer. Without a written type the search is made only for overloaded
// procedures.
AstNode* parseProcAddress(Symbol*, Symbol* proc, int typeGiven, int wantVirtualOffset) {
  if (parser.expectedSubtype && (typeGiven || (proc->pattrib & SYM_PATTRIB_OVERLOADED))) {
    Symbol* match = parseProcPtrOverload(proc, parser.expectedSubtype);
    if (match) {
      proc = match;
    } else if (typeGiven) {
      diagError(ERR_NO_MATCHING_OVERLOAD, true);
      return intZero();
    }
  }
  if (!symCheckAccess(proc)) diagErrorEx(ERR_ILLEGAL_MEMBER_ACCESS, symProcGetFullName(proc), 0, 0, nullptr);
  if (proc->proc.rtlCallback) proc->proc.rtlCallback(proc);
  if (!wantVirtualOffset) {
    // An abstract procedure has no body to point to, so the result is a null pointer that still
    // carries the procedure's signature.
    if (proc->pattrib & SYM_PATTRIB_ABSTRACT)
      return astNewConv(kProcPtr, symCloneProcPtrProto(proc), intZero(), 0, nullptr);
    return astBuildVarAddrOf(proc);
  }
  // The byte offset counts from table index 2: with 8-byte pointers, index 2 gives 0 and index 5
  // gives (5 - 2) * 8 = 24. A procedure that is neither virtual nor abstract gets the fixed value
  // below instead of an offset.
  if (proc->pattrib & (SYM_PATTRIB_VIRTUAL | SYM_PATTRIB_ABSTRACT))
    return astNewConstInt((symProcGetVtableIndex(proc) - 2) * symPointerSize(), DT_INTEGER, nullptr);
  return astNewConstInt(-2147483648LL, DT_INTEGER, nullptr);
}

// PROCPTR ( name [()] [, [VIRTUAL] [type]] )
AstNode* parseProcPtrBody() {
  Symbol* parent = nullptr;
  SymbolChain* chain = parseIdentifier(&parent, QN_TYPE_QUALIFIES | QN_NO_FIELDS | QN_BRACKET_ENDS);
  Symbol* proc = chain ? parseSymbolOrMember(&parent, chain) : nullptr;
  if (!proc) {
    diagError(ERR_UNDEFINED_SYMBOL);
    skipPastParen();
    return intZero();
  }
  if (proc->symClass != SYM_PROC) {
    diagError(ERR_INVALID_DATA_TYPES, true);
    skipPastParen();
    return intZero();
  }
  parseSkipEmptyParens();
  if (!lexAccept(',', 0)) return parseProcAddress(parent, proc, 0, 0);
  int wantVirtual = lexAccept(TK_VIRTUAL, LEXCHECK_SUFFIXWARN) ? -1 : 0;
  Dtype dtype = 0;
  Symbol* subtype = nullptr;
  int typeGiven = 0;
  // The type may be left out after VIRTUAL, as in PROCPTR(f, VIRTUAL). Then subtype stays null and
  // no overload is searched for, not even by the type the context expects.
  if (lexPeekTokenId(0) != ')') {
    int64_t length = 0;
    bool lengthGiven = false;
    if (!parseDataType(&dtype, &subtype, &length, &lengthGiven, TPF_STRING_NEEDS_PTR) ||
        (dtypeBasePtr(dtype) != kProcPtr && dtype != 0)) {
      diagError(ERR_INVALID_DATA_TYPES, true);
      skipPastParen();
      return intZero();
    }
    typeGiven = dtype != 0 ? -1 : 0;
  }
  // The written type stands in for the expected one during the lookup only; the enclosing
  // expression still needs its own, so both values are put back.
  Dtype savedDtype = parser.expectedDtype;
  Symbol* savedSubtype = parser.expectedSubtype;
  parser.expectedDtype = dtype;
  parser.expectedSubtype = subtype;
  AstNode* result = parseProcAddress(parent, proc, typeGiven, wantVirtual);
  parser.expectedDtype = savedDtype;
  parser.expectedSubtype = savedSubtype;
  return result;
}

// @operand | VARPTR (operand) | STRPTR (s) | SADD (s) | PROCPTR (name ...)
AstNode* parseAddrOfExpr() {
  switch (lexPeekTokenId(0)) {
    case '@': {
      lexAdvance(0);
      Symbol* parent = nullptr;
      SymbolChain* chain = nullptr;
      if (mayBeProc()) {
        TokenClass tclass = lexPeekTokenClass(0);
        if (tclass == TC_NAME || tclass == TC_BUILTINKW || lexPeekTokenId(0) == '.')
          chain = parseIdentifier(&parent, QN_REPORT | QN_TYPE_QUALIFIES | QN_NO_FIELDS);
        // The name is still the current token after parseIdentifier, so it is consumed here. If no
        // procedure is found, the chain goes on to the operand parser with the name unread.
        if (Symbol* proc = symChainFindByClass(chain, SYM_PROC)) {
          lexAdvance(LEXCHECK_SUFFIXDIALECT);
          parseSkipEmptyParens();
          return parseProcAddress(parent, proc, 0, 0);
        }
      }
      return parseAddrOfOperand(parent, chain);
    }
    case TK_VARPTR: {
      if (!openKeyword()) return intZero();
      AstNode* result = parseAddrOfOperand(nullptr, nullptr);
      closeKeyword();
      return parsePostfixChain(result);
    }
    case TK_PROCPTR: {
      if (!openKeyword()) return intZero();
      closedBySkip = false;
      AstNode* result = parseProcPtrBody();
      if (!closedBySkip) closeKeyword();
      closedBySkip = false;
      return parsePostfixChain(result);
    }
    case TK_STRPTR:
    case TK_SADD: return parsePostfixChain(strPtr());
    default: return nullptr;
  }
}
