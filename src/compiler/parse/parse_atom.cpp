// Atoms: the innermost level of the expression parser. Literals become
// constants or shared literal symbols here; names go on to identifier
// resolution; parenthesised values, casts and NEW get the postfix chain.
// A token that starts no atom yields null, and the level that needed an
// operand reports ERR_EXPECTED_EXPRESSION.
#include <cctype>
#include <cstring>
#include <string>

#include "ast/ast.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "base/text.h"
#include "parse/parse.h"
#include "zq.h"

ExprHandlers parseExprHandlers;

namespace {

AstNode* intZero() { return astNewConstInt(0, DT_INTEGER, nullptr); }

void skipPastParen() { parseSkipUntil(')', true, 0, false); }

bool isQb() { return cfgGetOption(CFG_OPT_LANG) == CFG_LANG_QB; }

bool warnEscape(const Token* token) {
  return token->dotPos == -1 && (cfgGetOption(CFG_OPT_WARNFLAGS) & CFG_WARN_ESCAPE) &&
         token->id != TK_STRLIT_NOESC;
}

// One literal token as a VAR of its shared literal symbol.
AstNode* oneStrLiteral() {
  const Token* token = lexCurToken();
  Symbol* lit = nullptr;
  if (lexTokenIsWide(token)) {
    const char16_t* text = token->wtext;
    intptr_t length = static_cast<intptr_t>(std::char_traits<char16_t>::length(text));
    if (token->id == TK_STRLIT_ESC) {
      text = wstrEncodeEscapes(text, &length);
    } else if (warnEscape(token) && wstrHasEscapes(text)) {
      diagWarning(WARN_ESCAPE_SEQUENCE);
    }
    // The symbol keeps the whole encoded text; length counts the characters it decodes to.
    lit = symAllocWstrConst(std::u16string_view(text), length);
  } else {
    const char* text = lexTokenText();
    intptr_t length = static_cast<intptr_t>(std::strlen(text));
    if (token->id == TK_STRLIT_ESC) {
      // Escapes in a narrow literal can name characters that need a wide string, in which case a
      // wide symbol is made instead. Going through unsigned char keeps bytes above 127 from being
      // sign-extended: E9 becomes 00E9, not FFE9.
      bool needsWide = false;
      text = zstrEncodeEscapes(text, &length, &needsWide);
      if (needsWide) {
        std::u16string wide;
        for (const char* p = text; *p; p++) wide += static_cast<char16_t>(static_cast<unsigned char>(*p));
        lit = symAllocWstrConst(wide, length);
      }
    } else if (warnEscape(token) && zstrHasEscapes(text)) {
      diagWarning(WARN_ESCAPE_SEQUENCE, text);
    }
    if (!lit) lit = symAllocStrConst(std::string_view(text), length);
  }
  // Without a symbol an empty literal is returned, so the callers need no null test.
  if (!lit) return astNewStrLiteral("");
  return astNewVar(lit, 0, DT_NOTYPE, nullptr);
}

}  // namespace

// number: the literal's own type, chosen by the lexer
namespace {

// The value of a literal of at most 18 decimal digits, which no conversion
// rule can change; -1 for any other text.
int64_t shortDecimal(const char* text) {
  // A nineteenth digit gives -1, as 18 nines still fit in 64 signed bits but 19 might not. "120"
  // runs 1, 12, 120; an empty text, a prefix or a suffix also gives -1.
  int64_t value = 0;
  int n = 0;
  for (; text[n] >= '0' && text[n] <= '9'; n++) {
    if (n == 18) return -1;
    value = value * 10 + (text[n] - '0');
  }
  return n > 0 && text[n] == 0 ? value : -1;
}

}  // namespace

// With consume at 0 the token stays current, for callers such as the assembly parser that advance
// with their own lexer flags.
AstNode* parseNumLiteral(int consume) {
  const Token* token = lexCurToken();
  Dtype dtype = token->dtype;
  AstNode* node;
  // The shortcut covers signed integer types only. Long or prefixed texts fall through to the
  // runtime conversions, which handle the other notations.
  if (dtype != DT_DOUBLE && dtype != DT_SINGLE && symTypeInfo(dtype).isSigned && !dtypeIsPtr(dtype)) {
    int64_t value = shortDecimal(lexTokenText());
    if (value >= 0) {
      node = astNewConstInt(value, dtype, nullptr);
      if (consume) lexAdvance(0);
      return node;
    }
  }
  ZQSTRING* text = zq_StrAllocTempDescZ(lexTokenText());
  if (dtype == DT_DOUBLE) {
    node = astNewConstFloat(zq_VAL(text), DT_DOUBLE);
  } else if (dtype == DT_SINGLE) {
    // The text is converted as a double first, so it is rounded to keep the constant at the
    // precision of its type.
    node = astNewConstFloat(astRoundToSingle(zq_VAL(text)), DT_SINGLE);
  } else if (symTypeInfo(dtype).isSigned && !dtypeIsPtr(dtype)) {
    node = astNewConstInt(zq_VALLNG(text), dtype, nullptr);
  } else {
    // Large unsigned values are stored by their bits: 18446744073709551615 is kept as -1, and
    // dtype tells how to read it.
    node = astNewConstInt(static_cast<int64_t>(zq_VALULNG(text)), dtype, nullptr);
  }
  if (consume) lexAdvance(0);
  return node;
}

// string {string}: adjacent literals are one concatenation
AstNode* parseStrLiteral(int join) {
  // Without join exactly one literal is taken and left as the current token. With join the
  // literals that follow are consumed as well.
  AstNode* tree = oneStrLiteral();
  if (!join) return tree;
  lexAdvance(0);
  while (lexPeekTokenClass(0) == TC_STRING) {
    AstNode* next = oneStrLiteral();
    lexAdvance(0);
    AstNode* sum = astNewBop(AST_OP_ADD, tree, next, static_cast<Symbol*>(nullptr), AST_OPOPT_ALLOCRES);
    // A literal that cannot be joined is dropped after the report, and the loop goes on with the
    // tree built so far.
    if (!sum) {
      diagError(ERR_TYPE_MISMATCH);
      astDeleteTree(next);
      continue;
    }
    tree = sum;
  }
  return tree;
}

// DEFINED ( name ) inside #if
AstNode* parsePpDefined() {
  // Both advances leading to the name carry LEXCHECK_NODEFINE, since the name itself is being
  // asked about and not what it might expand to.
  lexAdvance(LEXCHECK_SUFFIXWARN | LEXCHECK_NODEFINE);
  if (lexPeekTokenId(0) == '(') lexAdvance(LEXCHECK_NODEFINE);
  else diagError(ERR_EXPECTED_LPAREN);
  Symbol* parent = nullptr;
  Symbol* found = parseSymbolOrMember(&parent, nullptr);
  if (!lexAccept(')', 0)) {
    diagError(ERR_EXPECTED_RPAREN);
    skipPastParen();
  }
  // The language's truth values: -1 for a known name, 0 for an unknown one.
  return astNewConstInt(found ? -1 : 0, DT_INTEGER, nullptr);
}

// CAST ( type , expression ) | CPTR ( type , expression )
AstNode* parseCastExpr(int64_t mode) {
  const bool isCptr = mode == 4;
  if (!lexAccept('(', 0)) {
    diagError(ERR_EXPECTED_LPAREN);
    skipPastParen();
    return intZero();
  }
  const Dtype fallback = isCptr ? Dtype{DT_ANY | DT_PTR_STEP} : Dtype{DT_INTEGER};
  Dtype dtype = DT_NOTYPE;
  Symbol* subtype = nullptr;
  int64_t length = 0;
  uint64_t attrib = 0;
  if (!parseExprHandlers.dataType || !parseExprHandlers.dataType(&dtype, &subtype, &length, &attrib, 1)) {
    diagError(ERR_SYNTAX);
    // Stops in front of the ',' so that the check for it below still succeeds and the operand is
    // parsed normally.
    parseSkipUntil(',', false, 0, false);
    dtype = fallback;
    subtype = nullptr;
  }
  int64_t options = mode | AST_CONVOPT_EXPLICIT | AST_CONVOPT_EXACTCAST;
  // Neither ANY nor a fixed-length string can be the type of a converted value. The fallback is
  // ANY PTR for CPTR and INTEGER for CAST, and base is worked out again to match it.
  DataType base = dtypeRowType(dtype);
  if (base == DT_ANY || base == DT_FIXSTR) {
    diagError(ERR_INVALID_DATA_TYPES, true);
    dtype = fallback;
    subtype = nullptr;
    base = dtypeRowType(dtype);
  }
  if (base == DT_POINTER) {
    options |= AST_CONVOPT_PTRERRMSG;
  } else if (isCptr) {
    // CPTR to an integer type is tolerated and warned about only at the pedantic level; any other
    // type that is not a pointer draws the warning regardless of that level.
    bool integral = base >= DT_INTEGER && base <= DT_ULONGINT;
    if (!integral || (cfgGetOption(CFG_OPT_WARNFLAGS) & CFG_WARN_PEDANTIC10)) diagWarning(WARN_CAST_TO_NON_POINTER);
  }
  if (!(cfgGetOption(CFG_OPT_WARNFLAGS) & (CFG_WARN_FUNCPTR | CFG_WARN_CONSTNESS)))
    options |= AST_CONVOPT_NOFUNCPTRWARN;
  if (!lexAccept(',', 0)) diagError(ERR_EXPECTED_COMMA);
  AstNode* operand = parseExpression();
  if (!operand) {
    diagError(ERR_EXPECTED_EXPRESSION);
    operand = astBuildDefaultValue(dtype, subtype);
  }
  int64_t errNum = 0;
  AstNode* result = astNewConv(dtype, subtype, operand, options, &errNum);
  if (!result) {
    // The conversion's own error number wins if it set one. A failed conversion leaves the operand
    // with the caller, so it is deleted before the default value replaces it.
    diagError(errNum ? static_cast<int32_t>(errNum) : (isCptr ? ERR_EXPECTED_POINTER : ERR_TYPE_MISMATCH), true);
    astDeleteTree(operand);
    result = astBuildDefaultValue(dtype, subtype);
  }
  if (!lexAccept(')', 0)) {
    diagError(ERR_EXPECTED_RPAREN);
    skipPastParen();
  }
  return result;
}

// '*'... atom: the operand is an atom with its postfix chain, so *p.q
// dereferences p.q and *p + 1 adds 1 to *p.
AstNode* parseDerefAtom() {
  // '**p' counts 2 and is built as one double dereference, so the stars need no recursion.
  int64_t count = 0;
  while (lexPeekTokenId(0) == '*') {
    lexAdvance(0);
    count++;
  }
  AstNode* atom = parseAtom(nullptr, nullptr);
  if (!atom) {
    diagError(ERR_EXPECTED_EXPRESSION);
    return intZero();
  }
  AstNode* tree = astBuildMultiDeref(count, atom, atom->dtype, atom->subtype);
  return tree ? tree : intZero();
}

// Tries the known symbols first. In a preprocessor expression an unresolved name then stands for
// its own upper-case text; elsewhere it goes to parseVariable, which deals with names not declared
// so far. Outside the QB dialect keywords are refused before that step.
AstNode* parseNameOrImplicit(Symbol* parent, SymbolChain* chain) {
  if (chain) {
    if (AstNode* tree = parseSymbolChain(parent, chain, 0)) return tree;
  }
  if (parser.flags & PCTX_IN_PPEXPR) {
    // The text is copied before the advance, which replaces the current token.
    std::string text = symUcase(lexTokenText());
    lexAdvance(0);
    return astNewStrLiteral(text.c_str());
  }
  if (!isQb() && lexPeekTokenClass(0) != TC_NAME) return nullptr;
  return parseVariable(nullptr, (parser.flags & PCTX_ARRAY_NEEDS_INDEX) ? -1 : 0);
}

AstNode* parseIdentOrLiteral(Symbol* parent, SymbolChain* chain) {
  // A chain from the caller already settles that this is a name, so the current token's class is
  // not consulted.
  TokenClass tclass = chain ? TC_NAME : lexPeekTokenClass(0);
  switch (tclass) {
    case TC_NAME:
    case TC_KEYWORD:
    case TC_BUILTINKW:
      if (!chain) {
        chain = parseIdentifier(&parent, QN_REPORT | QN_TYPE_QUALIFIES | QN_NO_FIELDS);
        // A path that failed after its qualifiers was reported there; its
        // last name is dropped so the expression can go on.
        if (!chain && parent) {
          TokenClass last = lexPeekTokenClass(0);
          if (last == TC_NAME || last == TC_KEYWORD || last == TC_BUILTINKW) parseSkipIdentifier();
          return intZero();
        }
      }
      return parseNameOrImplicit(parent, chain);
    case TC_NUMBER: return parseNumLiteral(-1);
    case TC_STRING: return parseStrLiteral(-1);
    case TC_OPERATOR: {
      // Word operators that the dialect does not reserve can be names; a
      // lone operator sign never is.
      const char* text = lexTokenText();
      if (!isQb() || !text || !std::isalpha(static_cast<unsigned char>(text[0]))) return nullptr;
      return parseNameOrImplicit(parent, lexCurToken()->chain);
    }
    case TC_DELIMITER: {
      if (lexPeekTokenId(0) != '.') return nullptr;
      // In a WITH block '.x' is a member of its object, while '..x' is an ordinary path, the same
      // split that the '@' operator makes.
      if (parser.withStmt && lexLookAheadId(1, LEXCHECK_NOPERIOD) != '.') {
        return parseWithMember((parser.flags & PCTX_ARRAY_NEEDS_INDEX) ? -1 : 0);
      }
      chain = parseIdentifier(&parent, QN_REPORT | QN_TYPE_QUALIFIES | QN_NO_FIELDS);
      if (!chain) return nullptr;
      return parseSymbolChain(parent, chain, 0);
    }
    default: return nullptr;
  }
}

AstNode* parseAtom(Symbol* parent, SymbolChain* chain) {
  if (!chain) {
    TokenId id = lexPeekTokenId(0);
    switch (id) {
      case '@':
        parser.flags &= ~PCTX_ARGS_NOPARENS;
        return parseExprHandlers.addrOf ? parseExprHandlers.addrOf() : nullptr;
      case '*':
        parser.flags &= ~PCTX_ARGS_NOPARENS;
        return parseDerefAtom();
      case '(': {
        // Read before the parentheses are parsed, because operands inside them clear the flag. If
        // it was set, the value is returned without its postfix chain, leaving what follows the
        // ')' to the caller.
        bool argsNoParens = (parser.flags & PCTX_ARGS_NOPARENS) != 0;
        AstNode* tree = parseParenExpr();
        if (argsNoParens) return tree;
        return parsePostfixChain(tree);
      }
      case TK_NEW:
        // Without a hook the keyword is not rejected here but falls through to the name parser
        // below.
        if (!parseExprHandlers.newExpr) break;
        return parsePostfixChain(parseExprHandlers.newExpr());
      case TK_VARPTR:
      case TK_STRPTR:
      case TK_PROCPTR:
      case TK_SADD:
        if (!parseExprHandlers.addrOf) break;
        // No postfix chain is applied here, as the keyword forms apply it themselves; doing it
        // again would be a second pass.
        return parseExprHandlers.addrOf();
      case TK_CAST:
      case TK_CPTR:
        lexAdvance(LEXCHECK_SUFFIXWARN);
        return parsePostfixChain(parseCastExpr(id == TK_CPTR ? 4 : 0));
      case TK_TYPEOF:
        // TYPEOF and DEFINED are operands of their own only inside a preprocessor expression;
        // elsewhere they are treated like other names.
        if (!(parser.flags & PCTX_IN_PPEXPR) || !parseExprHandlers.ppTypeOf) break;
        return parseExprHandlers.ppTypeOf();
      case TK_DEFINED:
        if (!(parser.flags & PCTX_IN_PPEXPR)) break;
        return parsePpDefined();
      default: break;
    }
  }
  // The flag concerns only the first token of an argument list, so it must not reach the
  // expressions nested in this operand.
  parser.flags &= ~PCTX_ARGS_NOPARENS;
  return parseIdentOrLiteral(parent, chain);
}
