// CONST statements and ENUM blocks.
#include <cstring>
#include <string>

#include "ast/ast.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "parse/parse.h"
#include "symbols/sym.h"

namespace {

// Parses CONST lists and ENUM blocks and enters their values as symbols. A CONST item is reduced
// to a type and one 64-bit word, holding either the value or a pointer to a string literal's
// symbol. An enum element takes a running counter, which an explicit value can reset. The name
// being defined is kept in a shared buffer, because parsing the value moves the lexer on while
// later errors still need the name. A missing or unusable CONST value is replaced by a default or
// zero, so that the name can still be defined.
constexpr LexCheckFlags kKw = LEXCHECK_SUFFIXWARN;
// Marks an enum without a name. It belongs to the enum symbol and is masked out of the attributes
// given to the elements.
constexpr uint64_t kAnonEnum = 0x1000000;

// Overwritten by each item or element, so its text holds only until the next copyName.
char constName[LEX_MAX_NAME + 1];

bool isQb() { return cfgGetOption(CFG_OPT_LANG) == CFG_LANG_QB; }
bool outsideGlobalNs() { return symCurrentNamespace() != symGlobalNamespace(); }
void nameError(int32_t number, const char* name) { diagErrorEx(number, name, 0, DIAG_COMMA, nullptr); }

void copyName(const char* text) {
  std::strncpy(constName, text, LEX_MAX_NAME);
  // strncpy writes no terminator when the text fills the whole length, so it is set here.
  constName[LEX_MAX_NAME] = '\0';
}

bool periodError() {
  return lexCurToken()->dotPos > 0 && cfgDialectHas(DIALECT_PERIOD_NAMES) && outsideGlobalNs();
}

// DT_NOTYPE on return means no AS clause or a type refused with an error; the value then decides
// the type. A type that cannot be parsed becomes DT_INTEGER instead.
void parseConstType(Dtype* dtype, Symbol** subtype) {
  *dtype = DT_NOTYPE;
  *subtype = nullptr;
  if (!lexAccept(TK_AS, kKw)) return;
  int64_t length = 0;
  bool lengthGiven = false;
  if (!parseDataType(dtype, subtype, &length, &lengthGiven, TPF_STRING_NEEDS_PTR)) {
    diagError(ERR_EXPECTED_IDENTIFIER);
    *dtype = DT_INTEGER;
    *subtype = nullptr;
    return;
  }
  // Pointers to these types are accepted; only the types themselves are refused.
  if (!dtypeIsPtr(*dtype)) {
    switch (dtypeBase(*dtype)) {
      case DT_ANY:
      case DT_ZSTRING:
      case DT_WSTRING:
      case DT_FIXSTR:
      case DT_STRUCT:
      case DT_FWDREF:
        diagError(ERR_INVALID_DATA_TYPES, true);
        *dtype = DT_NOTYPE;
        *subtype = nullptr;
        break;
      default: break;
    }
  }
}

// The value word of a CONST node as the constant stores it.
uint64_t valueWord(AstNode* value) {
  uint64_t word = 0;
  // A float is stored by its bits as a double, not converted: 1.5 becomes 0x3FF8000000000000.
  if (symTypeInfo(value->dtype).dclass == DATACLASS_FLOAT) {
    double f = astConstGetFloat(value);
    std::memcpy(&word, &f, sizeof word);
  } else {
    word = uint64_t(astConstGetInt(value));
  }
  return word;
}

void parseConstItem(Dtype listDtype, Symbol* listSubtype, uint64_t attrib) {
  parseCheckDeclNamespace();
  TokenClass tclass = lexPeekTokenClass(0);
  bool ok = false;
  int32_t error = ERR_EXPECTED_IDENTIFIER;
  switch (tclass) {
    case TC_NAME:
      if (periodError()) {
        error = ERR_IDENTIFIER_PERIODS;
      } else {
        ok = true;
      }
      break;
    case TC_KEYWORD:
    case TC_OPERATOR:
      // QB allows reserved words as constant names. Elsewhere a built-in keyword passes only
      // directly inside a namespace, outside any scope.
      ok = isQb();
      error = ERR_DUPLICATED_DEFINITION;
      break;
    case TC_BUILTINKW:
      ok = isQb() || (symCtx().scopeLevel == 0 && outsideGlobalNs());
      error = ERR_DUPLICATED_DEFINITION;
      break;
    default: break;
  }
  if (!ok) {
    diagError(error);
    // Stopping at the comma lets the loop in parseConstStmt go on with the next item.
    parseSkipUntil(',', false, 0, true);
    return;
  }
  copyName(lexTokenText());
  lexCheckSuffix(LEXCHECK_SUFFIXDIALECT);
  // The suffix belongs to the name token, so it must be read before the lexer advances.
  Dtype suffix = parseTokenHasSuffix() ? lexCurToken()->dtype : DT_NOTYPE;
  lexAdvance(0);

  Dtype dtype = listDtype;
  Symbol* subtype = listSubtype;
  if (dtype == DT_NOTYPE) parseConstType(&dtype, &subtype);
  // A suffix and an AS type exclude each other; after the error the suffix wins.
  if (suffix != DT_NOTYPE) {
    if (dtype != DT_NOTYPE) nameError(ERR_SYNTAX, constName);
    dtype = suffix;
    subtype = nullptr;
    attrib |= SYM_ATTRIB_SUFFIXED;
  }

  bool skipAtEnd = false;
  if (!lexAccept(TK_EQ, 0) && !lexAccept(TK_DBLARROW, 0)) {
    diagError(ERR_EXPECTED_EQ);
    skipAtEnd = true;
  }
  AstNode* value = skipAtEnd ? nullptr : parseExpression();
  // Reached with a missing '=', already reported, or a failed expression, which is reported here.
  if (!value) {
    if (!skipAtEnd) nameError(ERR_EXPECTED_CONST, constName);
    skipAtEnd = true;
    if (dtype == DT_NOTYPE) dtype = DT_INTEGER;
    value = astBuildDefaultValue(dtype, subtype);
  }

  Symbol* lit = nullptr;
  Dtype vbase = dtypeBasePtr(value->dtype);
  if ((vbase == DT_ZSTRING || vbase == DT_WSTRING) && (lit = astGetLiteralSymbol(value)) != nullptr) {
    // A string literal fits only an undeclared type or STRING. Either way the constant takes the
    // literal's own type.
    if (dtype != DT_NOTYPE && dtypeBasePtr(dtype) != DT_STRING) nameError(ERR_INVALID_DATA_TYPES, constName);
    dtype = lit->dtype;
    subtype = nullptr;
  } else {
    if (value->cls != AST_NODECLASS_CONST) {
      nameError(ERR_EXPECTED_CONST, constName);
      astDeleteTree(value);
      value = astNewConstInt(0, DT_INTEGER, nullptr);
    }
    if (dtype == DT_NOTYPE) {
      dtype = value->dtype;
      subtype = value->subtype;
    } else if (dtypeBasePtr(dtype) == DT_STRING || (symIsStrType(value->dtype) && !dtypeIsPtr(value->dtype))) {
      nameError(ERR_TYPE_MISMATCH, constName);
      astDeleteTree(value);
      // A pointer constant keeps its type and gets an integer zero; a STRING one turns into an
      // integer.
      value = astNewConstInt(0, dtypeIsPtr(dtype) || dtypeBasePtr(dtype) == DT_STRING ? Dtype(DT_INTEGER) : dtype, nullptr);
      if (dtypeBasePtr(dtype) == DT_STRING) dtype = DT_INTEGER;
    } else if (value->dtype != dtype || value->subtype != subtype) {
      // The conversion must fold to a constant node, or the item is refused. CONST x AS DOUBLE = 1
      // folds to 1.0 and is stored as 0x3FF0000000000000.
      AstNode* conv = astNewConv(dtype, subtype, value, 0, nullptr);
      if (conv && conv->cls == AST_NODECLASS_CONST) {
        value = conv;
      } else {
        if (conv) astDeleteTree(conv);
        nameError(ERR_INVALID_DATA_TYPES, constName);
        value = astNewConstInt(0, DT_INTEGER, nullptr);
        dtype = DT_INTEGER;
        subtype = nullptr;
      }
    }
  }
  uint64_t word = 0;
  if (lit) {
    // The word holds the symbol's address, so the literal must live as long as the constant. The
    // word starts at 0 because a pointer may be shorter than 64 bits.
    std::memcpy(&word, &lit, sizeof lit);
  } else {
    word = valueWord(value);
  }
  Symbol* c = symAddConstChecked(constName, dtype, subtype, word, attrib);
  if (!c) nameError(ERR_DUPLICATED_DEFINITION, constName);
  astDeleteTree(value);
  if (skipAtEnd) parseSkipUntil(',', false, 0, true);
}

// Skips comments and empty lines; -1 when the current token then ends a line.
bool endOfBodyLine() {
  parseComment(0);
  TokenId id = lexPeekTokenId(0);
  // A colon ends a body line just as a line break does.
  if (id != TK_EOL && id != TK_STMTSEP) return false;
  parseSkipEmptyLines(0);
  return true;
}

void parseEnumValue(int64_t* counter) {
  if (!lexAccept(TK_EQ, 0) && !lexAccept(TK_DBLARROW, 0)) return;
  AstNode* value = parseExpression();
  if (!value) {
    nameError(ERR_EXPECTED_CONST, constName);
    parseSkipUntil(',', false, 0, true);
    return;
  }
  if (value->cls != AST_NODECLASS_CONST) {
    nameError(ERR_EXPECTED_CONST, constName);
    astDeleteTree(value);
    return;
  }
  if (symTypeInfo(value->dtype).dclass != DATACLASS_INTEGER) diagWarning(WARN_IMPLICIT_CONV, constName, DIAG_COMMA);
  *counter = astConstToInt(value, DT_INTEGER);
}

void parseEnumBody(Symbol* enm, uint64_t attrib) {
  // A, B = 5, C gives 0, 5 and 6: the counter moves on from the value last used.
  int64_t counter = 0;
  for (;;) {
    parseComment(0);
    parseSkipEmptyLines(0);
    TokenId id = lexPeekTokenId(0);
    if (id == TK_EOF || id == TK_END) break;
    for (;;) {
      TokenClass tclass = lexPeekTokenClass(0);
      if (tclass == TC_NAME) {
        if (periodError()) diagError(ERR_IDENTIFIER_PERIODS);
        copyName(lexTokenText());
      } else if (tclass == TC_BUILTINKW) {
        if (symCtx().scopeLevel == 0 && outsideGlobalNs()) {
          copyName(lexTokenText());
        } else {
          diagError(ERR_DUPLICATED_DEFINITION);
          // A generated name keeps the element in the enum, so the numbering and the element count
          // still hold.
          copyName(symNewLabelName());
        }
      } else {
        // The token is not consumed. After a trailing comma it is the line end and the list goes
        // on below; anything else is reported by the line check.
        break;
      }
      lexAdvance(LEXCHECK_SUFFIXWARN);
      parseEnumValue(&counter);
      if (!symAddEnumElement(enm, constName, counter, attrib)) nameError(ERR_DUPLICATED_DEFINITION, constName);
      ++counter;
      if (!lexAccept(',', 0)) break;
    }
    if (!endOfBodyLine()) {
      diagError(ERR_EXPECTED_EOL);
      parseSkipUntil(-1, false, 0, false);
      if (lexPeekTokenId(0) == TK_EOF) break;
    }
  }
}

}  // namespace

void parseConstStmt(uint64_t attrib) {
  if (!parseStmtAllowed(STMT_CODE | STMT_DECL)) {
    parseSkipUntil(-1, false, 0, false);
    return;
  }
  lexAdvance(kKw);
  Dtype dtype;
  Symbol* subtype;
  // A type before the first name applies to the whole list; without one, each item may have its
  // own AS.
  parseConstType(&dtype, &subtype);
  do {
    parseConstItem(dtype, subtype, attrib);
  } while (lexAccept(',', 0));
}

void parseEnumStmt(uint64_t attrib) {
  if (!parseStmtAllowed(STMT_CODE | STMT_DECL)) {
    parseSkipBlock(TK_ENUM, TK_END, 0);
    return;
  }
  lexAdvance(kKw);
  std::string name;
  TokenClass tclass = lexPeekTokenClass(0);
  uint64_t enumAttrib = attrib;
  if (tclass == TC_NAME || tclass == TC_BUILTINKW) {
    if (periodError()) diagError(ERR_IDENTIFIER_PERIODS);
    name = lexTokenText();
    lexAdvance(LEXCHECK_SUFFIXDIALECT);
  } else {
    name = symNewTempName(0);
    enumAttrib |= kAnonEnum;
  }
  std::string aliasText;
  const char* alias = nullptr;
  if (lexAccept(TK_ALIAS, kKw)) {
    if (lexPeekTokenClass(0) == TC_STRING) {
      aliasText = lexTokenText();
      parseCheckAliasText(aliasText);
      lexAdvance(0);
      if (aliasText.empty()) {
        diagError(ERR_EMPTY_ALIAS);
      } else {
        alias = aliasText.c_str();
      }
    } else {
      diagError(ERR_SYNTAX);
    }
  }
  bool isExplicit = lexAccept(TK_EXPLICIT, kKw) != 0;
  // A flat enum does not become the current namespace while its body is parsed, and needs no
  // import afterwards.
  bool flat = !isExplicit && parser.mangleMode != 0;
  Symbol* enm = symAddEnum(name, alias, enumAttrib, !flat);
  if (!enm) {
    nameError(ERR_DUPLICATED_DEFINITION, name.c_str());
    // A second try under a generated name, so the body is still parsed after the error.
    enm = symAddEnum(symNewLabelName(), alias, enumAttrib, !flat);
  }
  if (!endOfBodyLine()) {
    diagError(ERR_SYNTAX);
    parseSkipUntil(-1, false, 0, false);
    parseSkipEmptyLines(0);
  }
  Symbol* savedNs = symCurrentNamespace();
  SymbolList* savedList = symCurrentList();
  ScopeHashNode* savedNode = symCurrentHashNode();
  if (!flat && enm) {
    // Being current while the body is parsed lets a later element use an earlier one by its bare
    // name, as in B = A + 1.
    symSetCurrent(enm, &enm->enm.memberList, &enm->enm.hashNode);
    symHashPush(&enm->enm.hashNode);
  }
  if (enm) parseEnumBody(enm, attrib & ~kAnonEnum);
  if (!flat && enm) {
    // Undoes the push and the switch above; all three saved values must go back together.
    symHashUnlink(&enm->enm.hashNode);
    symSetCurrent(savedNs, savedList, savedNode);
  }
  if (enm && enm->enm.elementCount == 0) diagError(ERR_EMPTY_UDT);
  if (lexPeekTokenId(0) == TK_END && lexLookAheadId(1, 0) == TK_ENUM) {
    lexAdvance(kKw);
    lexAdvance(kKw);
    // Makes the elements usable without the enum's name, which EXPLICIT is there to prevent.
    if (enm && !isExplicit && !flat) symImportNamespace(enm);
  } else {
    diagError(ERR_EXPECTED_END_ENUM);
    parseSkipUntil(-1, false, 0, false);
  }
}
