// TYPE and UNION blocks and the TYPE alias forms. A type is created open,
// filled line by line through the symbol table's layout operations and
// closed by symUdtEnd; nested anonymous types are built the same way and
// merged into their parent at its running offset. A type's own namespace is
// entered at most once (on the first member that must live in it) and left
// when the type ends.
#include <string>

#include "ast/ast.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "parse/parse.h"
#include "symbols/sym.h"

namespace {

// Parses TYPE and UNION statements, either into aliases of existing or still unknown types or into
// new types with a body. parseTypeStmt tells the forms apart; for a body, declareUdt creates the
// type, parseUdtBody reads it line by line, and the type is closed before END is checked.
// Anonymous nested types come back through declareUdt, named ones through parseTypeStmt, so both
// recurse. The SYM_STATS_UDTOPEN bit records whether a type's namespace was entered; members that
// need it call parseUdtOpenContext first, and declareUdt passes the bit to symUdtEnd. Parameters,
// results and static members that use the type itself are corrected at the end, when its size is
// known. After an error the parser usually puts in a substitute name or type, so the rest of the
// body can still be read.
constexpr LexCheckFlags kKw = LEXCHECK_SUFFIXWARN;
constexpr uint64_t kVisMask = SYM_ATTRIB_VIS_PRIVATE | SYM_ATTRIB_VIS_PROTECTED;
// Every statement class but executable code and DATA.
constexpr int64_t kBodyAllowMask = 0xFFFFFFDE;

bool isUnionType(const Symbol* udt) { return (udt->udt.udtFlags & UDT_UNION) != 0; }
bool isAnonType(const Symbol* udt) { return (udt->udt.udtFlags & UDT_ANON) != 0; }
bool isOpened(const Symbol* udt) { return (udt->stats & SYM_STATS_UDTOPEN) != 0; }

void nameError(int32_t number, const char* name) { diagErrorEx(number, name, 0, DIAG_COMMA, nullptr); }

bool periodInName() {
  // A period counts as an error just where the dialect otherwise permits it in names and the
  // current namespace is not the global one.
  return lexCurToken()->dotPos > 0 && cfgDialectHas(DIALECT_PERIOD_NAMES) &&
         symCurrentNamespace() != symGlobalNamespace();
}

void skipStatement() { parseSkipUntil(-1, false, 0, false); }

// With -g the collected line text goes to the output as a comment.
void echoSourceLine() {
  if (!cfgGetOption(CFG_OPT_DEBUGINFO) || cfgEnv.includeLevel != 0) return;
  LexContext* lex = lexContext();
  astAppendStatement(astNewLit(lex->lineText.data ? gbufText(&lex->lineText) : ""));
  // Emptied once emitted, so that the next comment holds only the text collected after this one.
  // Lines inside include files are not echoed at all.
  gbufClear(&lex->lineText);
}

// The end of a body line: a comment, then ':' or the end of the line.
void endBodyLine(int32_t errorNumber) {
  parseComment(0);
  echoSourceLine();
  // A nonzero result means a separator was consumed or the file has ended. Zero means that
  // something still stands on the line, which is reported and skipped.
  if (parseSkipEmptyLines(0)) return;
  diagError(errorNumber);
  skipStatement();
}

// The outermost type a nested anonymous type belongs to.
Symbol* outermostType(Symbol* udt) {
  while (isAnonType(udt) && udt->udt.anonParent) udt = udt->udt.anonParent;
  return udt;
}

bool isSelfOrParent(const Symbol* udt, const Symbol* candidate) {
  // Climbs through anonymous types up to and including the named type around them, then stops. For
  // a union without a name inside T, a member AS T is thus recognised as containing itself.
  for (const Symbol* t = udt; t; t = isAnonType(t) ? t->udt.anonParent : nullptr)
    if (t == candidate) return true;
  return false;
}

// ALIAS "name"; empty when absent.
std::string aliasClause() {
  if (!lexAccept(TK_ALIAS, kKw)) return {};
  if (lexPeekTokenClass(0) != TC_STRING) {
    diagError(ERR_SYNTAX);
    return {};
  }
  std::string text = lexTokenText();
  // An empty text passes this check silently and is reported two lines below, so an empty alias
  // gets a single message. The caller sees an empty string both for that and for a missing clause.
  parseCheckAliasText(text);
  lexAdvance(0);
  if (text.empty()) diagError(ERR_EMPTY_ALIAS);
  return text;
}

// Members of a type declared inside a procedure or a scope block.
void checkLocalType(Symbol* udt) {
  // At module level nothing is restricted. Deeper down, methods are refused, and so are static
  // members, which are recognised by the EXTERN attribute that parseUdtStaticMember gives them.
  if (symCtx().scopeLevel <= 0) return;
  for (Symbol* m = udt->udt.memberList.head; m; m = m->next) {
    const char* name = m->name ? m->name : "";
    if (m->symClass == SYM_PROC)
      nameError(ERR_OBJECT_NOT_MODULE_LEVEL, name);
    else if (m->symClass == SYM_VAR && (m->attrib & SYM_ATTRIB_EXTERN))
      nameError(ERR_NESTED_STATIC_MEMBER, name);
  }
}

// Another symbol goes by the type's name.
bool sharesItsName(const Symbol* udt, const SymbolChain* chain) {
  for (; chain; chain = chain->next) {
    // A chain entry may point into the middle of a list of namesakes, so the walk first goes back
    // to its start. The type itself is in the list and does not count.
    const Symbol* s = chain->sym;
    while (s && s->prevNamesake) s = s->prevNamesake;
    for (; s; s = s->nextNamesake)
      if (s != udt) return true;
  }
  return false;
}

// Lengths that depended on the type while it was open.
void fixByvalSelfParams(Symbol* udt) {
  // A by-value parameter of the enclosing type was measured before that type was complete, so its
  // length is computed again. Named nested types are handled by recursion, where the nested type
  // itself becomes the one looked for.
  for (Symbol* m = udt->udt.memberList.head; m; m = m->next) {
    if (m->symClass == SYM_PROC) {
      for (Symbol* p = m->proc.paramList.head; p; p = p->next)
        if (p->param.paramMode == PARAM_BYVAL && dtypeBasePtr(p->dtype) == DT_STRUCT && p->subtype == udt)
          symRecalcLen(p);
    } else if (m->symClass == SYM_STRUCT && (udt->udt.udtFlags & UDT_HASNESTEDTYPES) && !isAnonType(m)) {
      fixByvalSelfParams(m);
    }
  }
}

void fixSelfRefs(Symbol* udt) {
  for (Symbol* m = udt->udt.memberList.head; m; m = m->next) {
    // References are left alone: what they hold does not depend on the size of the type they refer
    // to.
    if (m->attrib & SYM_ATTRIB_REF) continue;
    if (m->symClass == SYM_STRUCT && (udt->udt.udtFlags & UDT_HASNESTEDTYPES) && !isAnonType(m)) {
      fixSelfRefs(m);
      continue;
    }
    // Among the members that use the type, a procedure has its real result type worked out again,
    // and a static variable its length. Both could depend on facts that were settled when the type
    // closed.
    if (dtypeBase(m->dtype) != DT_STRUCT || m->subtype != udt) continue;
    if (m->symClass == SYM_PROC)
      symProcCalcRealResult(m);
    else if (m->symClass == SYM_VAR)
      symRecalcLen(m);
  }
}

// -------------------------------------------------------------- fields

struct FieldDims {
  // 0 is a plain field, and a positive number counts the dimensions. -1 comes from a REDIM field
  // written without parentheses, after the error.
  int64_t count = 0;
  ArrayDimension bounds[PARSE_MAX_DIMS] = {};
  AstNode* boundsTree = nullptr;  // dynamic array: the written bounds
};

void parseUdtOpenContext(Symbol* udt) {
  // An anonymous nested type has no name table of its own: its members are
  // hashed in the named type around it.
  while (isAnonType(udt) && udt->udt.anonParent) udt = udt->udt.anonParent;
  // The namespace is pushed at most once per named type. For a member of an anonymous type the bit
  // is set on the named type around it, so the anonymous type's own end finds its bit clear and
  // does not leave a namespace it never entered.
  if (isOpened(udt)) return;
  udt->stats |= SYM_STATS_UDTOPEN;
  symPushContext(udt, false);
}

std::string parseFieldName(Symbol* udt) {
  TokenClass tclass = lexPeekTokenClass(0);
  if (tclass != TC_NAME && tclass != TC_KEYWORD && tclass != TC_BUILTINKW) {
    diagError(ERR_EXPECTED_IDENTIFIER);
    // The offending token stays unread and a generated name is returned, so that the caller can
    // carry on with the declaration.
    return symNewLabelName();
  }
  if (parseTokenHasSuffix()) diagError(ERR_SYNTAX);
  if (lexCurToken()->dotPos > 0) diagError(ERR_IDENTIFIER_PERIODS);
  // A keyword is accepted as a field name as long as the type has no namespace of its own. If one
  // is already open, the error comes at once; otherwise a flag is left, and parseTypeStmt reports
  // it if the namespace was opened by a later member.
  if (tclass == TC_KEYWORD) {
    Symbol* outer = outermostType(udt);
    if (isOpened(outer))
      diagError(ERR_FIELD_NAMED_KEYWORD);
    else
      outer->udt.udtFlags |= UDT_KWDFIELD;
  }
  std::string name = lexTokenText();
  lexAdvance(0);
  return name;
}

void freeBounds(ParseBoundExprs* table, int64_t count) {
  for (int64_t i = 0; i < count; ++i) {
    astDeleteTree(table[i].lower);
    astDeleteTree(table[i].upper);
    table[i] = {nullptr, nullptr};
  }
}

// [( dims )] [: bits]
void parseFieldDimsAndBits(TokenId keyword, uint64_t* options, FieldDims* dims, int64_t* bits) {
  *bits = 0;
  if (lexPeekTokenId(0) == '(') {
    lexAdvance(0);
    ParseBoundExprs table[PARSE_MAX_DIMS] = {};
    int64_t hasBounds = 0;
    parseArrayDims(&dims->count, &hasBounds, table);
    if (hasBounds) {
      parseCheckDynUbounds(dims->count, table, ERR_ELLIPSIS_ARRAY_FIELD);
      parseBoundsTakeConst(options, dims->count, table, dims->bounds);
      // Bounds of a dynamic array are kept for run time as a tree of lower and upper values in
      // turn: (1 TO n, 0 TO 4) gives 1, n, 0, 4. parseFieldInitializer later stores this tree as
      // the field's initialiser.
      if (*options & SYM_ATTRIB_DYNAMIC) {
        AstNode* tree = astTypeIniBegin(DT_INTEGER, nullptr, -1, 0);
        for (int64_t i = 0; i < dims->count; ++i) {
          astTypeIniAddAssign(tree, table[i].lower, nullptr, DT_INTEGER, nullptr, 0);
          astTypeIniAddAssign(tree, table[i].upper, nullptr, DT_INTEGER, nullptr, 0);
          // The two trees now belong to the initialiser. Clearing the entry keeps freeBounds below
          // from deleting them a second time.
          table[i] = {nullptr, nullptr};
        }
        astTypeIniEnd(tree, -1);
        dims->boundsTree = tree;
      }
    } else {
      *options |= SYM_ATTRIB_DYNAMIC;
    }
    freeBounds(table, dims->count);
    if (!lexAccept(')', 0)) diagError(ERR_EXPECTED_RPAREN);
  } else if (keyword == TK_REDIM) {
    diagError(ERR_EXPECTED_ARRAY);
    dims->count = -1;
  }
  // A ':' begins a bit count only if a number follows; otherwise it separates statements and must
  // stay unread. An array or a count below 1 is reported and the field goes on without bits.
  if (lexPeekTokenId(0) == TK_STMTSEP && lexLookAheadClass(1, 0) == TC_NUMBER) {
    lexAdvance(0);
    AstNode* number = parseNumLiteral(1);
    *bits = number ? astConstToInt(number, DT_INTEGER) : 0;
    if (dims->count != 0 || *bits < 1) {
      diagError(ERR_SYNTAX, true);
      *bits = 0;
    }
  }
}

void parseFieldType(Dtype* dtype, Symbol** subtype, int64_t* length) {
  parseDataTypeOrDefault(dtype, subtype, length, false, nullptr);
  // A type cannot be held by value inside itself while its size is still open. The field continues
  // as an INTEGER, with the length changed to match, so that the layout stays consistent.
  if (dtypeBasePtr(*dtype) == DT_STRUCT && symIsInsideUdt(*dtype, *subtype, nullptr)) {
    diagError(ERR_INVALID_DATA_TYPES);
    *dtype = DT_INTEGER;
    *subtype = nullptr;
    *length = symTypeInfo(DT_INTEGER).size;
  }
  parseCheckAbstractUdt(*dtype, *subtype);
}

void parseFieldSetInitializer(Symbol* field, AstNode* tree) {
  if (!tree) return;
  // The compiler's own temporaries (a constructor's argument copies) are
  // made again wherever the initialiser is used.
  if (astTreeHasLocalVar(tree, SYM_ATTRIB_STATIC | SYM_ATTRIB_SHARED | SYM_ATTRIB_TEMP | SYM_ATTRIB_DESCRIPTOR)) {
    // The initialiser is evaluated wherever an object of the type is created, where a local
    // variable of this place does not exist. STATIC, SHARED, temporary and descriptor symbols are
    // let through; for others the tree is deleted and the field is left without an initialiser.
    diagError(ERR_LOCAL_SYMBOL_REF, true);
    astForgetBitfields(tree);
    // A type initialiser owns the symbols of its hidden scope (NEW's labels).
    if (tree->cls == AST_NODECLASS_TYPEINI)
      astTypeIniDelete(tree);
    else
      astDeleteTree(tree);
    return;
  }
  astForgetBitfields(tree);
  field->var.initTree = tree;
}

void parseFieldInitializer(Symbol* udt, Symbol* field, AstNode* boundsTree) {
  TokenId id = lexPeekTokenId(0);
  if (id == TK_EQ || id == TK_DBLARROW) {
    // An explicit initialiser takes the place of the one built from the array bounds, so the
    // bounds tree is given up before the refusals below can return.
    astDeleteTree(boundsTree);
    if (!cfgDialectHas(DIALECT_INITIALISERS)) {
      diagErrorLangOnly(DIALECT_INITIALISERS, ERR_ONLY_IN_LANG);
      parseSkipUntil(TK_EOL, false, 0, false);
      return;
    }
    // A union's members share storage and an anonymous type is merged into its parent, so neither
    // may carry initialisers. The text is skipped to the end of the line.
    if (isUnionType(udt) || isAnonType(udt)) {
      diagError(ERR_NESTED_CTOR_FIELD);
      parseSkipUntil(TK_EOL, false, 0, false);
      return;
    }
    if (!field) {
      skipStatement();
      return;
    }
    lexAdvance(0);
    udt->udt.udtFlags |= UDT_HASINITEDFIELD;
    // '= ANY' asks for no initialisation: it sets a mark on the field instead of a tree. STRING is
    // refused, since its descriptor has to start in a valid state.
    if (lexPeekTokenId(0) == TK_ANY) {
      if (dtypeBasePtr(field->dtype) == DT_STRING)
        diagError(ERR_INVALID_DATA_TYPES);
      else
        field->stats |= SYM_STATS_PARAM_ANYINI;
      lexAdvance(kKw);
      return;
    }
    // The namespace is entered before the expression is read, so that names of the type's own
    // members can be resolved in it.
    parseUdtOpenContext(udt);
    parseFieldSetInitializer(field, parseVarInitializer(field, 0, DT_NOTYPE, nullptr));
    return;
  }
  if (!field) {
    astDeleteTree(boundsTree);
    return;
  }
  Symbol* sub = field->subtype;
  // Without an explicit initialiser, a field whose type has constructors needs a default
  // constructor that can be reached from here, and a reachable destructor if there is one.
  if (dtypeBasePtr(field->dtype) == DT_STRUCT && sub && symUdtHasCtor(sub)) {
    Symbol* ctor = symUdtGetDefaultCtor(sub);
    if (!ctor)
      diagError(ERR_NO_DEFAULT_CTOR);
    else if (!symCheckAccess(ctor))
      diagError(ERR_DEFAULT_CTOR_ACCESS);
    Symbol* dtor = symUdtGetDtor(sub);
    if (dtor && !symCheckAccess(dtor)) diagError(ERR_DTOR_ACCESS);
  }
  if (boundsTree) {
    udt->udt.udtFlags |= UDT_HASINITEDFIELD;
    parseUdtOpenContext(udt);
    parseFieldSetInitializer(field, boundsTree);
  }
}

void parseFieldAdd(Symbol* udt, const std::string& name, FieldDims& dims, Dtype dtype, Symbol* subtype,
                   int64_t length, int64_t bits, uint64_t options) {
  // A given length takes precedence over the computed one. An array that is too large is cut to
  // the single element 0 TO 0, so later layout steps work with a size that fits.
  if (dims.count > 0 && !(options & SYM_ATTRIB_DYNAMIC) &&
      !symCheckArraySize(dims.count, dims.bounds, length > 0 ? length : symCalcLen(dtype, subtype), false)) {
    diagError(ERR_ARRAY_TOO_BIG);
    dims.count = 1;
    dims.bounds[0] = {0, 0};
  }
  if (bits > 0 && !symBitfieldFits(udt, dtype, length > 0 ? length : symCalcLen(dtype, subtype), bits)) {
    diagError(ERR_INVALID_BITFIELD, true);
    bits = 0;
  }
  if (dtypeBasePtr(dtype) == DT_STRUCT && isSelfOrParent(udt, subtype)) {
    diagError(ERR_RECURSIVE_TYPE);
    dtype = DT_INTEGER;
    subtype = nullptr;
    length = symTypeInfo(DT_INTEGER).size;
  }
  Symbol* field = symUdtAddField(udt, name, dims.count, dims.bounds, dtype, subtype, length, bits, int(options));
  if (!field) {
    nameError(ERR_DUPLICATED_DEFINITION, name.c_str());
  } else if ((options & SYM_ATTRIB_DYNAMIC) && (dtype & DT_CONST_MASK)) {
    diagError(ERR_CONST_DYNAMIC_ARRAY);
  }
  // Called even when the field was refused as a duplicate: the initialiser text still has to be
  // consumed and the bounds tree disposed of. Ownership of that tree passes here, hence the
  // cleared pointer below.
  parseFieldInitializer(udt, field, dims.boundsTree);
  dims.boundsTree = nullptr;
}

// name [(dims)] [: bits] AS type [= init]
void parseFieldDecl(Symbol* udt, TokenId keyword, uint64_t options) {
  std::string name = parseFieldName(udt);
  FieldDims dims;
  int64_t bits = 0;
  parseFieldDimsAndBits(keyword, &options, &dims, &bits);
  if (!lexAccept(TK_AS, kKw)) diagError(ERR_SYNTAX);
  Dtype dtype;
  Symbol* subtype;
  int64_t length;
  parseFieldType(&dtype, &subtype, &length);
  parseFieldAdd(udt, name, dims, dtype, subtype, length, bits, options);
}

// AS type name [(dims)] [: bits] [= init] {, name ...}
void parseFieldDeclAsFirst(Symbol* udt, TokenId keyword, uint64_t options) {
  lexAdvance(kKw);
  Dtype dtype;
  Symbol* subtype;
  int64_t length;
  parseFieldType(&dtype, &subtype, &length);
  do {
    std::string name = parseFieldName(udt);
    // Each name works on its own copy because reading the dimensions can add the dynamic
    // attribute. In AS INTEGER a(), b the array a becomes dynamic while b must remain a plain
    // field.
    uint64_t itemOptions = options;
    FieldDims dims;
    int64_t bits = 0;
    parseFieldDimsAndBits(keyword, &itemOptions, &dims, &bits);
    parseFieldAdd(udt, name, dims, dtype, subtype, length, bits, itemOptions);
  } while (lexAccept(',', 0));
}

void parseFieldDimDecl(Symbol* udt, TokenId keyword, uint64_t options) {
  lexAdvance(kKw);
  // The keyword is passed on so that parseFieldDimsAndBits can insist on parentheses after REDIM;
  // after DIM they are optional.
  if (lexPeekTokenId(0) == TK_AS)
    parseFieldDeclAsFirst(udt, keyword, options);
  else
    parseFieldDecl(udt, keyword, options);
}

// ----------------------------------------------------- other members

void parseUdtStaticMember(Symbol* udt, uint64_t visibility) {
  if (isAnonType(udt)) {
    diagError(ERR_ANON_UDT_STATIC);
    skipStatement();
    return;
  }
  parseUdtOpenContext(udt);
  udt->udt.udtFlags |= UDT_HASSTATICVAR;
  // A static member takes no part in the layout. It is handled as an EXTERN declaration, which
  // announces the variable in the type's namespace and leaves its definition to another statement.
  parseVarDeclList(visibility | SYM_ATTRIB_SHARED | SYM_ATTRIB_STATIC | SYM_ATTRIB_EXTERN, false, TK_EXTERN, false);
}

void parseUdtConstOrEnum(Symbol* udt, TokenId id, uint64_t visibility) {
  if (isAnonType(udt)) {
    diagError(ERR_ANON_UDT_CONST);
    // A refused ENUM is skipped as a whole block, because its lines would otherwise be read as
    // fields and its END would close the surrounding type.
    if (id == TK_ENUM)
      parseSkipBlock(TK_ENUM, -1, 0);
    else
      skipStatement();
    return;
  }
  parseUdtOpenContext(udt);
  if (id == TK_CONST)
    parseConstStmt(visibility);
  else
    parseEnumStmt(visibility);
}

// DECLARE [STATIC | CONST] [VIRTUAL | ABSTRACT] SUB/FUNCTION/CONSTRUCTOR/
// DESTRUCTOR/OPERATOR/PROPERTY header, inside the body.
void parseUdtMethodDecl(Symbol* udt, uint64_t visibility) {
  if (isAnonType(udt)) {
    diagError(ERR_ANON_UDT_METHOD);
    skipStatement();
    return;
  }
  if (!cfgDialectHas(DIALECT_CLASSES)) diagErrorLangOnly(DIALECT_CLASSES, ERR_ONLY_IN_LANG);
  // The namespace must be open before the prefix and header are parsed, since the method is
  // declared as a member of it.
  parseUdtOpenContext(udt);
  lexAdvance(kKw);
  uint64_t attrib = visibility;
  uint64_t pattrib = 0;
  parseProcAttribPrefix(udt, &attrib, &pattrib);
  TokenId kind = lexPeekTokenId(0);
  // Constructors, destructors and properties act on an object, so STATIC is checked for them,
  // while SUB, FUNCTION and OPERATOR pass. The checks may alter both attribute sets, so they have
  // to run before parseProcHeader receives them.
  switch (kind) {
    case TK_CONSTRUCTOR:
      parseCheckMemberNotStatic(&attrib, &pattrib);
      parseCheckCtorAttribs(&attrib, &pattrib);
      parseCheckCtorDtorConst(kind, &attrib, &pattrib);
      break;
    case TK_DESTRUCTOR:
      parseCheckMemberNotStatic(&attrib, &pattrib);
      parseCheckDtorAttribs(&attrib, &pattrib);
      parseCheckCtorDtorConst(kind, &attrib, &pattrib);
      break;
    case TK_PROPERTY: parseCheckMemberNotStatic(&attrib, &pattrib); break;
    case TK_SUB:
    case TK_FUNCTION:
    case TK_OPERATOR: break;
    default:
      diagError(ERR_SYNTAX);
      skipStatement();
      return;
  }
  lexAdvance(kKw);
  int pushed = 0;
  parseProcHeader(attrib, pattrib, &pushed, PROCHDR_PROTOTYPE | PROCHDR_INTYPE, kind);
  // The header parser reports whether it entered another context. Leaving that one here brings the
  // body back to the type's own namespace for the next member.
  if (pushed) symPopContext(true);
}

Symbol* declareUdt(Symbol* parent, const std::string& name, const char* alias, bool isUnion, int alignment,
                   Symbol* base, DataType baseStr, TokenId closer, bool* opened);

// TYPE or UNION inside a body: a nested anonymous type, a field named like
// the keyword, or a named nested type.
void parseNestedType(Symbol* udt, TokenId keyword, uint64_t visibility) {
  TokenId next = lexLookAheadId(1, 0);
  bool anonymous = false;
  switch (next) {
    case TK_EOL:
    case TK_EOF:
    case TK_COMMENT:
    case TK_REM:
    case TK_FIELD: anonymous = true; break;
    // 'UNION :' followed by a number is a bit-field with that name, as in UNION : 4 AS INTEGER.
    // With anything else behind it, the ':' ends the line and an anonymous union begins.
    case TK_STMTSEP: anonymous = lexLookAheadClass(2, 0) != TC_NUMBER; break;
    case TK_AS: break;
    default:
      // A further word, as in TYPE Inner, declares a named nested type and goes back through
      // parseTypeStmt. Inside an anonymous type that is not available, and the line is read as a
      // field.
      if (!isAnonType(udt)) {
        parseUdtOpenContext(udt);
        udt->udt.udtFlags |= UDT_HASNESTEDTYPES;
        parseTypeStmt(visibility);
        return;
      }
      break;
  }
  if (!anonymous) {
    parseFieldDecl(udt, 0, visibility);
    return;
  }
  bool isUnion = keyword == TK_UNION;
  // Anonymous types must alternate: a TYPE inside a UNION or the reverse. When the kinds are equal
  // the error is given and the other kind assumed, but the closing word expected is still the one
  // that was written.
  if (isUnion == isUnionType(udt)) {
    diagError(ERR_SYNTAX);
    isUnion = !isUnion;
  }
  lexAdvance(kKw);
  int alignment = parseFieldAlignClause();
  if (alignment == 0) alignment = udt->udt.packing;
  bool opened = false;
  Symbol* nested =
      declareUdt(udt, symNewTempName(0), nullptr, isUnion, alignment, nullptr, DT_ANY, keyword, &opened);
  if (!nested) return;
  if (isUnion) udt->udt.udtFlags |= UDT_HASANONUNION;
  // Members of the nested type become members of the parent, so they take on the visibility in
  // force where the block stands. Public is 0 and adds nothing.
  for (Symbol* m = nested->udt.memberList.head; m; m = m->next) m->attrib |= visibility & kVisMask;
  symUdtInsertNested(udt, nested);
}

void parseUdtBody(Symbol* udt) {
  uint64_t visibility = 0;
  for (;;) {
    TokenId id = lexPeekTokenId(0);
    switch (id) {
      case TK_PUBLIC:
      case TK_PRIVATE:
      case TK_PROTECTED:
        if (isUnionType(udt)) diagError(ERR_SYNTAX);
        visibility = id == TK_PUBLIC    ? uint64_t(0)
                     : id == TK_PRIVATE ? uint64_t(SYM_ATTRIB_VIS_PRIVATE)
                                        : uint64_t(SYM_ATTRIB_VIS_PROTECTED);
        lexAdvance(kKw);
        // The colon is checked but not consumed here; endBodyLine takes it as the separator before
        // the next member.
        if (lexPeekTokenId(0) != TK_STMTSEP) diagError(ERR_EXPECTED_COLON);
        break;
      case TK_COMMENT:
      case TK_REM: parseComment(0); break;
      // Goes straight to the next token, as endBodyLine would expect one more separator after the
      // one just read.
      case TK_EOL: lexAdvance(0); continue;
      case TK_EOF: goto done;
      case TK_END: {
        TokenId next = lexLookAheadId(1, 0);
        // END can itself be a field name. 'END AS', 'END (' and 'END :' start a field; with
        // anything else behind it END finishes the body and is left for declareUdt to match.
        if (next != TK_AS && next != '(' && next != TK_STMTSEP) goto done;
        parseFieldDecl(udt, 0, visibility);
        break;
      }
      case TK_TYPE:
      case TK_UNION: parseNestedType(udt, id, visibility); break;
      case TK_AS: parseFieldDeclAsFirst(udt, 0, visibility); break;
      case TK_DECLARE: parseUdtMethodDecl(udt, visibility); break;
      case TK_CONST:
      case TK_ENUM: parseUdtConstOrEnum(udt, id, visibility); break;
      case TK_DIM: parseFieldDimDecl(udt, TK_DIM, visibility); break;
      case TK_REDIM: parseFieldDimDecl(udt, TK_REDIM, visibility | SYM_ATTRIB_DYNAMIC); break;
      case TK_STATIC:
        // Consumed here because parseUdtStaticMember starts directly at the variable list; the
        // other member parsers step over their keyword themselves.
        lexAdvance(kKw);
        parseUdtStaticMember(udt, visibility);
        break;
      default: parseFieldDecl(udt, 0, visibility); break;
    }
    endBodyLine(ERR_EXPECTED_EOL);
  }
done:
  if (!symUdtFirstField(udt)) diagError(ERR_EMPTY_UDT);
}

Symbol* declareUdt(Symbol* parent, const std::string& name, const char* alias, bool isUnion, int alignment,
                   Symbol* base, DataType baseStr, TokenId closer, bool* opened) {
  Symbol* udt = symUdtBegin(nullptr, nullptr, parent, name, alias, isUnion, alignment, base != nullptr, 0, 0);
  if (!udt) {
    // After a duplicate name the type is created again under a generated one, so its body is
    // parsed as usual and its lines do not cause further errors. A null result remains possible if
    // that fails too.
    nameError(ERR_DUPLICATED_DEFINITION, name.c_str());
    udt = symUdtBegin(nullptr, nullptr, parent, symNewLabelName(), alias, isUnion, alignment, base != nullptr, 0, 0);
    if (!udt) return nullptr;
  }
  if (baseStr == DT_ZSTRING) udt->udt.udtFlags |= UDT_ZSTRING_LIKE;
  if (baseStr == DT_WSTRING) udt->udt.udtFlags |= UDT_WSTRING_LIKE;
  // The base has to be in place before the body is read, so that the type's own fields are laid
  // out after it.
  if (base) symUdtAddBase(udt, base);

  parseComment(0);
  echoSourceLine();
  if (!parseSkipEmptyLines(0)) {
    diagError(ERR_SYNTAX);
    skipStatement();
    parseSkipEmptyLines(0);
  }
  parseUdtBody(udt);
  *opened = isOpened(udt);
  // The open bit is read just before this call because any line of the body may have set it.
  // symUdtEnd needs it to know whether a namespace must be left.
  symUdtEnd(udt, *opened);

  if (lexPeekTokenId(0) == TK_END && lexLookAheadId(1, 0) == closer) {
    lexAdvance(kKw);
    lexAdvance(kKw);
  } else {
    diagError(ERR_EXPECTED_END_TYPE);
    skipStatement();
  }
  return udt;
}

// EXTENDS type [, type]: the base type and the string kind.
void parseExtendsClause(Symbol** base, DataType* baseStr) {
  *base = nullptr;
  *baseStr = DT_ANY;
  if (!lexAccept(TK_EXTENDS, kKw)) return;
  Dtype dtype;
  Symbol* subtype;
  int64_t length;
  parseDataTypeOrDefault(&dtype, &subtype, &length, false, &length);
  // A string type may come first and makes the new type behave like that string; a base type can
  // follow after a comma. Without a string type, the single name must itself be a structure.
  if (dtype == DT_ZSTRING || dtype == DT_WSTRING) {
    *baseStr = dtypeBase(dtype);
    if (lexAccept(',', 0)) {
      parseDataTypeOrDefault(&dtype, &subtype, &length, false, &length);
      if (dtype == DT_STRUCT && subtype)
        *base = subtype;
      else
        diagError(ERR_EXTENDS_NOT_UDT);
    }
  } else if (dtype == DT_STRUCT && subtype) {
    *base = subtype;
  } else {
    diagError(ERR_EXTENDS_NOT_UDT);
  }
  if (*base && symIsInsideUdt(DT_STRUCT, *base, nullptr)) {
    diagError(ERR_INVALID_DATA_TYPES);
    *base = nullptr;
  }
  if (!*base) return;
  uint32_t flags = (*base)->udt.udtFlags;
  // The string kind must agree with that of the base. On a conflict the base's kind wins after the
  // error, and with no kind written, DT_ANY here, the base's kind is inherited.
  if (*baseStr == DT_ZSTRING && (flags & UDT_WSTRING_LIKE)) {
    diagError(ERR_INVALID_DATA_TYPES);
    *baseStr = DT_WSTRING;
  } else if (*baseStr == DT_WSTRING && (flags & UDT_ZSTRING_LIKE)) {
    diagError(ERR_INVALID_DATA_TYPES);
    *baseStr = DT_ZSTRING;
  } else if (*baseStr == DT_ANY) {
    if (flags & UDT_ZSTRING_LIKE)
      *baseStr = DT_ZSTRING;
    else if (flags & UDT_WSTRING_LIKE)
      *baseStr = DT_WSTRING;
  }
}

// ------------------------------------------------------- type aliases

struct AliasTarget {
  Dtype dtype = DT_NOTYPE;
  Symbol* subtype = nullptr;
  int64_t length = 0;
  bool lengthGiven = false;
  std::string name;  // a type not declared yet; empty when the type was read
};

// [CONST] PTR ... after an unknown target name.
void parseAliasPtrSuffix(Dtype* dtype) {
  int levels = 0;
  for (;;) {
    TokenId id = lexPeekTokenId(0);
    bool constPtr = false;
    if (id == TK_CONST) {
      lexAdvance(kKw);
      id = lexPeekTokenId(0);
      if (id != TK_PTR && id != TK_POINTER) {
        // CONST was already consumed when this is found out, so the levels read up to here are
        // kept and parsing goes on at the token after it.
        diagError(ERR_EXPECTED_PTR);
        return;
      }
      constPtr = true;
    } else if (id != TK_PTR && id != TK_POINTER) {
      return;
    }
    lexAdvance(kKw);
    // Levels beyond the limit are reported and their words still consumed, but the type no longer
    // grows, since its pointer depth has a fixed maximum.
    if (levels >= DT_MAX_PTR_DEPTH) {
      diagError(ERR_TOO_MANY_PTR_LEVELS);
      continue;
    }
    *dtype = dtypeAddrOf(*dtype);
    if (constPtr) *dtype |= Dtype(1) << DT_CONST_SHIFT;
    levels++;
  }
}

AliasTarget parseAliasTarget() {
  AliasTarget t;
  if (parseDataType(&t.dtype, &t.subtype, &t.length, &t.lengthGiven, TPF_ALLOW_FWDREF)) return t;
  TokenClass tclass = lexPeekTokenClass(0);
  if (tclass == TC_NAME || tclass == TC_BUILTINKW) {
    // The name is unknown so far. It is kept as text, and parseAliasAdd turns it into a forward
    // reference once the alias's own name is known.
    t.name = lexTokenText();
    lexAdvance(0);
  } else {
    diagError(ERR_EXPECTED_IDENTIFIER);
    t.name = symNewTempName(0);
    skipStatement();
  }
  // Only the pointer levels and const bits of the failed read are kept.
  Dtype bits = t.dtype == DT_NOTYPE ? 0 : t.dtype & DT_CONST_MASK;
  parseAliasPtrSuffix(&bits);
  // This holds pointer and const bits without a base type; parseAliasAdd combines them with DT_ANY
  // or DT_FWDREF.
  t.dtype = bits;
  return t;
}

std::string parseAliasName() {
  parseCheckDeclNamespace();
  TokenClass tclass = lexPeekTokenClass(0);
  if (tclass != TC_NAME && tclass != TC_KEYWORD && tclass != TC_BUILTINKW) {
    diagError(ERR_EXPECTED_IDENTIFIER);
    return symNewLabelName();
  }
  if (periodInName()) diagError(ERR_IDENTIFIER_PERIODS);
  std::string name = lexTokenText();
  lexAdvance(0);
  return name;
}

void parseAliasAdd(const std::string& aliasName, AliasTarget target, uint64_t attrib) {
  if (!target.name.empty()) {
    Dtype levels = target.dtype & (DT_PTR_MASK | DT_CONST_MASK);
    // An alias for its own unknown name cannot wait for a later declaration, so TYPE foo AS foo
    // PTR becomes an ANY PTR.
    if (symUcase(target.name) == symUcase(aliasName)) {
      target.dtype = DT_ANY | levels;
      target.subtype = nullptr;
      target.length = 0;
    } else {
      // Type names are kept upper-cased, so the reference is too, to be found by them.
      Symbol* fwd = symAddForwardRef(symUcase(target.name));
      if (fwd) {
        fwd->attrib |= attrib & kVisMask;
      } else {
        // The reference could not be added, so an earlier one by that name is looked for and
        // reused. If the name belongs to something else, that is a duplicate, and a generated
        // reference lets the alias be made anyway.
        fwd = symLookupByNameAndClass(symCurrentNamespace(), target.name, SYM_FWDREF, false, false);
        if (!fwd) {
          nameError(ERR_DUPLICATED_DEFINITION, target.name.c_str());
          fwd = symAddForwardRef(symNewLabelName());
        }
      }
      target.dtype = DT_FWDREF | levels;
      target.subtype = fwd;
      // -1 marks a size that is not known yet. A pointer does not have to wait for its target, so
      // it receives the pointer size just below.
      target.length = -1;
    }
    if (dtypeIsPtr(target.dtype)) target.length = symPointerSize();
    target.lengthGiven = false;
  }
  Symbol* alias = symAddTypeAlias(aliasName, target.dtype, target.subtype, target.length);
  if (alias) {
    if (target.lengthGiven) alias->stats |= SYM_STATS_TYPEDEF_LENGTH;
    alias->attrib |= attrib & kVisMask;
    return;
  }
  Symbol* existing = symLookupByNameAndClass(symCurrentNamespace(), aliasName, SYM_TYPEDEF, false, false);
  // Repeating an alias with the same type and subtype is accepted in silence; a different target
  // is a duplicate definition.
  if (existing && existing->dtype == target.dtype && existing->subtype == target.subtype) return;
  diagError(ERR_DUPLICATED_DEFINITION, true);
}

}  // namespace

int parseFieldAlignClause() {
  if (lexPeekTokenId(0) != TK_FIELD) return 0;
  lexAdvance(kKw);
  if (!lexAccept(TK_EQ, 0) && !lexAccept(TK_DBLARROW, 0)) diagError(ERR_SYNTAX);
  int64_t n = int64_t(parseConstExpr(parseExpression(), DT_INTEGER));
  // The result is 0 when there is no clause or the number is negative or above the pointer size,
  // so with 4-byte pointers FIELD = 8 gives 0. An alignment of 3 is rounded down to 2.
  if (n == 3) return 2;
  if (n >= 0 && n <= symPointerSize()) return int(n);
  return 0;
}

Symbol* parseUdtDecl(Symbol* parent, const char* name, const char* alias, bool isUnion, int alignment, Symbol* base,
                     DataType baseStr) {
  bool opened = false;
  return declareUdt(parent, name ? name : symNewTempName(0), alias, isUnion, alignment, base, baseStr,
                    isUnion ? TokenId(TK_UNION) : TokenId(TK_TYPE), &opened);
}

void parseTypeAliasAsFirst(uint64_t attrib) {
  if (!parseStmtAllowed(STMT_CODEORDECL)) {
    skipStatement();
    return;
  }
  lexAdvance(kKw);
  // The type is read once for all names in the list. parseAliasAdd takes it by value and may
  // rewrite it, so one alias does not influence the next.
  AliasTarget target = parseAliasTarget();
  do {
    parseAliasAdd(parseAliasName(), target, attrib);
  } while (lexAccept(',', 0));
}

void parseTypeAliasList(uint64_t attrib, const char* firstName) {
  if (!parseStmtAllowed(STMT_CODEORDECL)) {
    skipStatement();
    return;
  }
  // The caller has already consumed the first name. Every name in this form brings its own AS and
  // type, as in TYPE a AS LONG, b AS BYTE.
  std::string name = firstName;
  for (;;) {
    if (!lexAccept(TK_AS, kKw)) diagError(ERR_SYNTAX);
    parseAliasAdd(name, parseAliasTarget(), attrib);
    if (!lexAccept(',', 0)) return;
    name = parseAliasName();
  }
}

void parseTypeStmt(uint64_t attrib) {
  const bool isUnion = lexPeekTokenId(0) == TK_UNION;
  lexAdvance(kKw);

  std::string name;
  TokenClass tclass = lexPeekTokenClass(0);
  if (tclass == TC_NAME || tclass == TC_BUILTINKW) {
    parseCheckDeclNamespace();
    if (periodInName()) diagError(ERR_IDENTIFIER_PERIODS);
    name = lexTokenText();
    lexAdvance(0);
  } else {
    if (tclass == TC_KEYWORD) {
      // AS directly after TYPE is the form with the type first, TYPE AS LONG a, b. Another keyword
      // is reported and left unread, and a generated name is used.
      if (!isUnion && lexPeekTokenId(0) == TK_AS) {
        parseTypeAliasAsFirst(attrib);
        return;
      }
      diagError(ERR_EXPECTED_IDENTIFIER);
    }
    name = symNewTempName(0);
  }

  if (lexPeekTokenId(0) == TK_AS) {
    if (isUnion) diagError(ERR_SYNTAX);
    parseTypeAliasList(attrib, name.c_str());
    return;
  }

  const TokenId opener = isUnion ? TokenId(TK_UNION) : TokenId(TK_TYPE);
  if (!parseStmtAllowed(STMT_CODEORDECL)) {
    // The whole block is skipped, not just its first line; otherwise the members and the END would
    // be parsed as statements of their own.
    parseSkipBlock(opener, -1, 0);
    return;
  }
  std::string alias = aliasClause();
  Symbol* base;
  DataType baseStr;
  parseExtendsClause(&base, &baseStr);
  int alignment = parseFieldAlignClause();

  CompoundStmt* block = parseCompoundPush(TK_TYPE, kBodyAllowMask);
  SymContext& ctx = symCtx();
  // Members of the body may change the current procedure, scope and nesting level. These are put
  // back after declareUdt, so the statement after the type continues where it stood before.
  Symbol* savedProc = ctx.currentProc;
  Symbol* savedScopeSym = ctx.currentScopeSym;
  int32_t savedLevel = ctx.scopeLevel;
  AstNode* savedAstProc = ast.curProc;
  AstNode* savedAstScope = ast.curScope;
  bool opened = false;
  Symbol* udt = declareUdt(nullptr, name, alias.empty() ? nullptr : alias.c_str(), isUnion, alignment, base, baseStr,
                           opener, &opened);
  if (udt) udt->attrib |= attrib & kVisMask;
  ctx.currentProc = savedProc;
  ctx.currentScopeSym = savedScopeSym;
  ctx.scopeLevel = savedLevel;
  ast.curProc = savedAstProc;
  ast.curScope = savedAstScope;

  if (udt) checkLocalType(udt);
  // Popped only if it is still on top, so a block that an error in the body left open or removed
  // does not lead to closing the wrong one.
  if (block && parseCompoundTop(TK_TYPE, false) == block) parseCompoundPop(block);
  if (!udt) return;

  if (opened) {
    // Looked up after the type has closed, so the search runs in the namespace around it. A type
    // with a namespace of its own must not share its name with another symbol there.
    if (sharesItsName(udt, symLookupAt(symCurrentNamespace(), name, false, false)))
      nameError(ERR_METHOD_UDT_NAME_NOT_UNIQUE, name.c_str());
    // The second half of the check in parseFieldName: it catches a keyword field that came before
    // the member that opened the namespace.
    if (udt->udt.udtFlags & UDT_KWDFIELD) diagError(ERR_FIELD_NAMED_KEYWORD);
  }
  // Waits until the type is complete, because whether it is plain depends on all its members. The
  // flags keep the walk over the members away from types that were not used by value within
  // themselves.
  if ((udt->udt.udtFlags & UDT_BYVALPARAM) && !symUdtIsPlain(udt)) fixByvalSelfParams(udt);
  if (udt->udt.udtFlags & UDT_BYVALUSE) fixSelfRefs(udt);
}

void parseTypeInstall() {
  // While typeStmt is null, withAttrib in parse_stmt.cpp declines TYPE and UNION and the later
  // recognisers get the line, so this has to run before parsing starts.
  parseStmtHandlers.typeStmt = parseTypeStmt;
  parseExprHandlers.udtMember = parseUdtMember;
}
