// Qualified names: ns.inner.name, Type.member, Enum.Value, and a leading
// '.' (or '..' inside WITH) for the global namespace. The qualifiers and
// their dots are consumed; the last name stays current for the caller.
// Without the namespace feature a name is never split.
#include <string>

#include "ast/ast.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "parse/parse.h"

namespace {

// parseChainNamesText prints a placeholder for a symbol with this bit, even if it has a name.
constexpr uint64_t kUnnamed = 0x1000000;
// Used to step over a qualifier; the dot after it is passed with LEXCHECK_NOPERIOD alone.
constexpr LexCheckFlags kQualifierFlags = LEXCHECK_SUFFIXWARN | LEXCHECK_NOPERIOD;

// Builtin keywords count as names here, so a member may share its name with one.
bool nameClass(TokenClass tclass) { return tclass == TC_NAME || tclass == TC_BUILTINKW; }

// Looks up the text of the current token in the container. The chain stored in the token itself
// serves only for the first, unqualified name.
SymbolChain* lookupIn(Symbol* container) {
  return symLookupAt(container, lexTokenText(), false, true);
}

void undefined(int64_t options) {
  if (options & QN_REPORT) diagErrorOnce(ERR_UNDEFINED_SYMBOL, lexTokenText());
}

// Walks both directions of the chain: the items, and the namesakes behind each item.
bool chainHasField(SymbolChain* chain) {
  for (SymbolChain* item = chain; item; item = item->next)
    for (Symbol* s = item->sym; s; s = s->nextNamesake)
      if (s->symClass == SYM_FIELD) return true;
  return false;
}

// Procedures, parameters and fields record their owner; other symbols are owned
// by the table that holds them.
Symbol* ownerOf(const Symbol* sym) { return !sym ? nullptr : sym->parent ? sym->parent : symOwnerOf(sym); }

}  // namespace

void parseSkipIdentifier() { lexAdvance(LEXCHECK_NOPERIOD); }

// Returns -1 if the type may stand before a dot, else 0. An open type without nested types
// qualifies under QN_TYPE_QUALIFIES alone; with QN_STATIC_TYPES added it also needs a static
// variable. A type that is not open qualifies only through nested types or QN_KEYWORD_ENDS.
int parseUdtIsQualifier(Symbol* udt, int64_t options) {
  if (!(options & QN_TYPE_QUALIFIES)) return 0;
  if ((udt->udt.udtFlags & UDT_HASNESTEDTYPES) || (options & QN_KEYWORD_ENDS)) return -1;
  if (!(udt->stats & SYM_STATS_UDTOPEN)) return 0;
  if (options & QN_STATIC_TYPES) return (udt->udt.udtFlags & UDT_HASSTATICVAR) ? -1 : 0;
  return -1;
}

SymbolChain* parseGlobalNsLookup(int64_t options, Symbol** parent) {
  // With two dots the first is dropped here and the second below. A single dot inside WITH belongs
  // to the WITH object, so null is returned with nothing consumed.
  if (lexLookAheadId(1, LEXCHECK_NOPERIOD) == '.') {
    lexAdvance(LEXCHECK_NOPERIOD);
  } else if (parser.withStmt) {
    return nullptr;
  }
  if ((options & QN_DECL) && symCurrentNamespace() != symGlobalNamespace()) diagError(ERR_OUTSIDE_NAMESPACE);
  lexAdvance(LEXCHECK_NOPERIOD);
  // parent is set only after this test. A caller that gets null can thus tell a name missing from
  // the global namespace (parent set) from the cases where no name was looked up (parent still
  // null).
  if (!nameClass(lexPeekTokenClass(0))) {
    if (options & QN_REPORT) diagError(ERR_EXPECTED_IDENTIFIER);
    return nullptr;
  }
  *parent = symGlobalNamespace();
  return lookupIn(symGlobalNamespace());
}

// Builds a comma-separated list for the ambiguity message. Each name grows from the inside out: x,
// then inner.x, then ns.inner.x, stopping before the global namespace.
std::string parseChainNamesText(SymbolChain* chain) {
  std::string out;
  for (SymbolChain* item = chain; item; item = item->next) {
    std::string text = item->sym->name && !(item->sym->attrib & kUnnamed) ? item->sym->name : "<unnamed>";
    for (Symbol* owner = ownerOf(item->sym); owner && owner != symGlobalNamespace(); owner = ownerOf(owner)) {
      std::string prefix;
      if (owner->name && !(owner->attrib & kUnnamed)) prefix = owner->name;
      else prefix = owner->symClass == SYM_ENUM ? "<enum>" : "<unknown>";
      text = prefix + "." + text;
    }
    if (!out.empty()) out += ", ";
    out += text;
  }
  return out;
}

// Returns 0 only for a declaration outside the current namespace. An ambiguity is reported but
// still gives -1, so the caller goes on with the chain it has. Without QN_REPORT nothing is
// checked.
int parseCheckQualifiedAccess(Symbol* first, Symbol*, SymbolChain* chain, int64_t options) {
  if (!(options & QN_REPORT)) return -1;
  if (options & QN_DECL) {
    // Types and namespaces keep their owner in the name table, not in parent.
    Symbol* owner = ownerOf(first) ? ownerOf(first) : symOwnerOf(first);
    if (!owner) owner = symGlobalNamespace();
    if (first && first != symGlobalNamespace() && owner != symCurrentNamespace()) {
      diagError(ERR_OUTSIDE_NAMESPACE);
      return 0;
    }
    return -1;
  }
  if (chain && chain->next && chain->imported) {
    // Candidates with the same owner are not ambiguous. Only the first two items of the chain are
    // compared.
    if (ownerOf(chain->sym) != ownerOf(chain->next->sym)) {
      std::string extra = " for " + parseChainNamesText(chain);
      diagErrorEx(ERR_AMBIGUOUS_SYMBOL, nullptr, 0, 0, extra.c_str());
    }
  }
  return -1;
}

// For ns.inner.name the loop consumes both qualifiers and their dots, returns the chain of name
// and leaves name as the current token. parent receives the outermost qualifier, ns, and stays
// null for an unqualified name.
SymbolChain* parseIdentifier(Symbol** parent, int64_t options) {
  Symbol* first = nullptr;
  *parent = nullptr;
  SymbolChain* chain = parser.pendingSymChain;
  // A pending chain is used once; left in place, it would also be taken for the next identifier.
  if (chain) parser.pendingSymChain = nullptr;
  else chain = lexCurToken()->chain;
  if (!cfgDialectHas(DIALECT_NAMESPACES)) return chain;
  if (!chain) {
    if (lexPeekTokenId(0) != '.') return nullptr;
    chain = parseGlobalNsLookup(options, &first);
    *parent = first;
    if (!chain) {
      // Tells a name that was not found from a dot that belongs to WITH, which is left alone
      // without a message.
      if (first || lexPeekTokenClass(0) == TC_NAME) {
        undefined(options);
        if (!(options & QN_KEEP_UNRESOLVED)) parseSkipIdentifier();
      }
      return nullptr;
    }
  }
  Symbol* last = nullptr;
  for (;;) {
    Symbol* sym = chain->sym;
    if (first) {
      // After a qualifier, local variables are passed over, as a local is not a member of the
      // container. If nothing else shares the name, it is undefined.
      Symbol* other = sym;
      while (other && other->symClass == SYM_VAR && (other->attrib & SYM_ATTRIB_LOCAL)) other = other->nextNamesake;
      if (!other) {
        undefined(options);
        if (!(options & QN_REPORT)) parseSkipIdentifier();
        return nullptr;
      }
      // The found symbol gets a chain item of its own, so the result does not start with the
      // skipped locals.
      if (other != sym) chain = symNewChainItem(other);
      sym = other;
    }
    bool container = false;
    switch (sym->symClass) {
      case SYM_NAMESPACE:
      case SYM_ENUM:
      case SYM_CLASS: container = true; break;
      case SYM_STRUCT: container = parseUdtIsQualifier(sym, options) != 0; break;
      case SYM_TYPEDEF:
        if (dtypeBasePtr(sym->dtype) == DT_STRUCT && sym->subtype) {
          // A typedef qualifies as the type it stands for; sym is replaced so that the next lookup
          // searches that type.
          sym = sym->subtype;
          container = parseUdtIsQualifier(sym, options) != 0;
        } else if (dtypeBasePtr(sym->dtype) == DT_ENUM && sym->subtype) {
          sym = sym->subtype;
          container = true;
        }
        break;
      default: break;
    }
    if (!container) break;
    // Access is checked only for a container reached through another one; the outermost has no
    // qualifier before it.
    if (last && (options & QN_REPORT) && !symCheckAccess(sym)) diagError(ERR_ILLEGAL_MEMBER_ACCESS);
    if (lexLookAheadId(1, LEXCHECK_NOPERIOD) != '.') {
      // Other containers may be the final name, but a namespace must be followed by a member.
      if (sym->symClass == SYM_NAMESPACE && (options & QN_REPORT)) {
        lexAdvance(kQualifierFlags);
        diagError(ERR_EXPECTED_PERIOD);
      }
      break;
    }
    // An enum without a table has nowhere to look up its values, so it cannot be used as a
    // qualifier.
    if (sym->symClass == SYM_ENUM && !sym->enm.hashNode.table) {
      if (options & QN_REPORT) diagError(ERR_EXTERN_ENUM_SCOPE);
      break;
    }
    lexAdvance(kQualifierFlags);
    lexAdvance(LEXCHECK_NOPERIOD);
    last = sym;
    if (!first) {
      first = sym;
      *parent = sym;
    }
    TokenClass tclass = lexPeekTokenClass(0);
    if (nameClass(tclass)) {
      chain = lookupIn(last);
      if (!chain) {
        undefined(options);
        if (!(options & QN_REPORT) && !(options & QN_KEEP_UNRESOLVED)) parseSkipIdentifier();
        return nullptr;
      }
      if ((options & QN_NO_FIELDS) && (last->symClass == SYM_STRUCT || last->symClass == SYM_CLASS) &&
          chainHasField(chain))
        diagError(ERR_NON_STATIC_ACCESS);
      // The member may itself be a qualifier, so it goes through the same tests again.
      continue;
    }
    if (tclass == TC_KEYWORD || tclass == TC_OPERATOR) {
      // In a form like Type.CONSTRUCTOR the token after the dot is left for the caller, and chain
      // still holds the qualifier before it.
      if (options & (QN_KEYWORD_ENDS | QN_BRACKET_ENDS)) break;
    } else if (lexPeekTokenId(0) == '[' && (options & QN_BRACKET_ENDS)) {
      break;
    }
    if (options & QN_REPORT) diagError(ERR_EXPECTED_IDENTIFIER);
    return nullptr;
  }
  if (!parseCheckQualifiedAccess(first, last, chain, options)) return nullptr;
  return chain;
}

Symbol* parseDeclParent(int64_t options) {
  if (!cfgDialectHas(DIALECT_NAMESPACES)) return nullptr;
  Symbol* first = nullptr;
  Symbol* last = nullptr;
  SymbolChain* chain = lexCurToken()->chain;
  if (lexPeekTokenId(0) == '.') {
    chain = parseGlobalNsLookup(QN_REPORT, &first);
    last = first;
  }
  while (chain) {
    Symbol* sym = chain->sym;
    bool container = sym->symClass == SYM_NAMESPACE || sym->symClass == SYM_ENUM || sym->symClass == SYM_CLASS ||
                     (sym->symClass == SYM_STRUCT && parseUdtIsQualifier(sym, options));
    if (!container) break;
    if (!(options & QN_NO_ACCESSCHECK) && last && !symCheckAccess(sym)) diagError(ERR_ILLEGAL_MEMBER_ACCESS);
    // A container name with no dot after it is consumed and becomes the parent itself;
    // QN_NOPERIOD_OK only suppresses the error.
    if (lexLookAheadId(1, LEXCHECK_NOPERIOD) != '.') {
      lexAdvance(LEXCHECK_NOPERIOD);
      if (!(options & QN_NOPERIOD_OK)) diagError(ERR_EXPECTED_PERIOD);
      last = sym;
      break;
    }
    if (sym->symClass == SYM_ENUM && !sym->enm.hashNode.table) {
      diagError(ERR_EXTERN_ENUM_SCOPE);
      break;
    }
    lexAdvance(kQualifierFlags);
    lexAdvance(LEXCHECK_NOPERIOD);
    last = sym;
    if (!first) first = sym;
    if (!nameClass(lexPeekTokenClass(0))) {
      if (!(options & (QN_KEYWORD_ENDS | QN_BRACKET_ENDS))) diagError(ERR_EXPECTED_IDENTIFIER);
      break;
    }
    // A name that is not found ends the loop without an error, since a declaration may be about to
    // introduce it.
    chain = lookupIn(last);
  }
  // QN_REPORT is added because parseCheckQualifiedAccess accepts everything without it.
  if (!parseCheckQualifiedAccess(first, last, chain, options | QN_REPORT)) return nullptr;
  return last;
}

void parseCheckDeclNamespace() {
  // Without QN_TYPE_QUALIFIES a structure never counts as a qualifier here.
  Symbol* parent = parseDeclParent(0);
  if (!parent || parent == symCurrentNamespace()) return;
  diagError(parent->symClass == SYM_NAMESPACE ? ERR_OUTSIDE_NAMESPACE : ERR_OUTSIDE_NAMESPACE_OR_CLASS);
}

namespace {

// A member of a type that a keyword or an operator names: CONSTRUCTOR,
// DESTRUCTOR, LET, CAST and the operators; consumes what it looked at.
Symbol* typeMemberByToken(Symbol* udt) {
  TokenClass tclass = lexPeekTokenClass(0);
  if (tclass == TC_KEYWORD) {
    TokenId id = lexPeekTokenId(0);
    // A type that is not open is searched by the text of the keyword, while an open one is asked
    // for the matching member directly. The token is read before lexAdvance in both cases.
    if (!(udt->stats & SYM_STATS_UDTOPEN)) {
      SymbolChain* found = lookupIn(udt);
      lexAdvance(0);
      return found ? found->sym : nullptr;
    }
    lexAdvance(0);
    switch (id) {
      case TK_CONSTRUCTOR: return symUdtGetCtorHead(udt);
      case TK_DESTRUCTOR: return symUdtGetDtor(udt);
      case TK_LET: return symGetOpOverloads(udt, AST_OP_ASSIGN);
      case TK_CAST: return symGetOpOverloads(udt, AST_OP_CAST);
      default: return nullptr;
    }
  }
  // An opening bracket is tried as an operator too. A negative result means that no operator was
  // recognised.
  if (tclass == TC_OPERATOR || lexPeekTokenId(0) == '[') {
    int64_t op = parseOperatorToken(-1);
    return op < 0 ? nullptr : symGetOpOverloads(udt, static_cast<int>(op));
  }
  lexAdvance(0);
  return nullptr;
}

}  // namespace


Symbol* parseSymbolOrMember(Symbol** parent, SymbolChain* chain) {
  // QN_REPORT is absent, so a failed lookup stays silent and the caller learns of it through the
  // null result.
  const int64_t lookupOptions = QN_BRACKET_ENDS | QN_TYPE_QUALIFIES | QN_KEEP_UNRESOLVED | QN_KEYWORD_ENDS;
  if (!chain && *parent && (*parent)->symClass == SYM_STRUCT && !nameClass(lexPeekTokenClass(0)))
    return typeMemberByToken(*parent);
  if (!chain) {
    if (!*parent) {
      chain = parseIdentifier(parent, lookupOptions);
    } else {
      chain = lookupIn(*parent);
      if (!chain) {
        // The name is not in the given parent, so it is resolved from the current scope. The
        // throwaway variable keeps the caller's parent unchanged.
        Symbol* fresh = nullptr;
        chain = parseIdentifier(&fresh, lookupOptions);
      }
    }
  }
  if (!chain) {
    // The token is consumed even on failure, so the caller always moves forward.
    lexAdvance(0);
    return nullptr;
  }
  // Read only now because parseIdentifier may have filled in parent. It decides just the flags
  // used to step over the name; the first symbol of the chain is returned in each case.
  Symbol* p = *parent;
  if (!p) {
    lexAdvance(0);
    return chain->sym;
  }
  if (p->symClass != SYM_STRUCT) {
    lexAdvance(LEXCHECK_SUFFIXWARN);
    return chain->sym;
  }
  lexAdvance(0);
  return chain->sym;
}

