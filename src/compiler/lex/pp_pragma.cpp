// Pragmas: a few option-store settings set from the source, with push and
// pop stacks of eight values; once marks the current file, reserve keeps a
// name from later declarations.
#include <array>
#include <cstring>
#include <string>

#include "ast/ast.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "base/util.h"
#include "lex/lex.h"
#include "lex/pp.h"
#include "parse/parse.h"

namespace {

enum PragmaFlags : uint32_t {
  PRAGMA_PUSHPOP = 0x1,
  PRAGMA_VALUE = 0x2,
  PRAGMA_ACTION = 0x4,
  PRAGMA_ECHO = 0x8,
  PRAGMA_WARNBIT = 0x10,
};

struct PragmaOption {
  const char* name;
  int64_t value;  // the option id, or the warning bit
  uint32_t flags;
};

constexpr std::array<PragmaOption, 4> kPragmas = {{
    {"msbitfields", CFG_OPT_MSBITFIELDS, PRAGMA_PUSHPOP | PRAGMA_VALUE | PRAGMA_ECHO},
    {"once", 0, PRAGMA_ACTION},
    {"constness", CFG_WARN_CONSTNESS, PRAGMA_PUSHPOP | PRAGMA_VALUE | PRAGMA_ECHO | PRAGMA_WARNBIT},
    {"reserve", 0, PRAGMA_ACTION},
}};
// Indexes into kPragmas, compared with the row found by name; reordering the table means changing
// these too.
constexpr size_t kOnce = 1, kReserve = 3;

struct PragmaStack {
  int64_t count;
  int64_t values[8];
};
std::array<PragmaStack, kPragmas.size()> stacks{};

std::string lowerText() {
  std::string text = lexTokenText();
  for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return text;
}

void echo(const std::string& text) {
  if (cfgEnv.ppFileNumber > 0) lexPpAppendText(text.c_str());
}

// After an error the value is 0, and the caller still applies it. With warnBit a non-zero result
// such as 5 becomes -1, so that all bits are set when ppPragma masks it with the warning bit.
int64_t valueExpr(bool warnBit) {
  AstNode* tree = parseExpression();
  int64_t value = 0;
  if (!tree) {
    diagError(ERR_EXPECTED_EXPRESSION);
  } else {
    tree = astOptimizeTree(tree);
    if (tree->cls != AST_NODECLASS_CONST) {
      diagError(ERR_EXPECTED_CONST);
    } else {
      value = astConstGetInt(tree);
    }
    astDeleteTree(tree);
  }
  if (warnBit) value = value ? -1 : 0;
  return value;
}

// A ninth value is reported and not stored, so count stays within 0 to 8 and later pops return the
// first eight.
void push(size_t row, int64_t value) {
  PragmaStack& stack = stacks[row];
  if (stack.count >= 8) {
    diagError(ERR_RECURSION_TOO_DEEP);
    return;
  }
  stack.values[stack.count++] = value;
}

int64_t pop(size_t row) {
  PragmaStack& stack = stacks[row];
  if (stack.count == 0) {
    diagError(ERR_STACK_UNDERFLOW);
    return 0;
  }
  return stack.values[--stack.count];
}

// Consumes the current token, echoing it to the -pp line first.
void takeEchoed(LexCheckFlags flags) {
  if (cfgEnv.ppFileNumber > 0) lexPpEchoToken();
  lexAdvance(flags);
}

// #pragma reserve [( ASM | EXTERN [, ...] )] name: a plain name becomes a
// reserved symbol of the current scope; ASM makes it an inline-assembler
// keyword, EXTERN a name kept for external use.
void reserve() {
  // ppPragma has already consumed the word reserve, so its text is written out whole here;
  // takeEchoed handles the tokens that follow.
  if (cfgEnv.ppFileNumber > 0) lexPpAppendText("#pragma reserve");
  bool asmKeyword = false, externName = false;
  if (lexPeekTokenId(0) == '(') {
    takeEchoed(0);
    for (;;) {
      TokenId id = lexPeekTokenId(0);
      if (id == TK_ASM || id == TK_EXTERN) {
        std::string word = lexTokenText();
        if (int32_t error = symOutsideModuleLevelError()) {
          diagErrorEx(error, word.c_str(), 0, DIAG_COMMA, nullptr);
          parseSkipUntil(TK_EOL, false, 0, false);
          return;
        }
        // Bound to the flag of the word at hand: ASM with EXTERN sets both, while ASM twice is a
        // syntax error.
        bool& seen = id == TK_ASM ? asmKeyword : externName;
        if (seen) {
          diagErrorEx(ERR_SYNTAX, word.c_str(), 0, DIAG_COMMA, nullptr);
          parseSkipUntil(TK_EOL, false, 0, false);
          return;
        }
        seen = true;
        takeEchoed(LEXCHECK_SUFFIXWARN);
      } else if (id == ',') {
        takeEchoed(0);
      } else if (id == ')') {
        takeEchoed(0);
        break;
      } else {
        diagError(ERR_EXPECTED_RPAREN);
        parseSkipUntil(')', true, 0, false);
        break;
      }
    }
  }
  Symbol* parent = nullptr;
  (void)parseIdentifier(&parent, 0);
  std::string name = lexTokenText();
  TokenClass tclass = lexPeekTokenClass(0);
  if ((tclass != TC_NAME && tclass != TC_KEYWORD && tclass != TC_BUILTINKW) || !utilIsIdentifier(name)) {
    diagError(ERR_EXPECTED_IDENTIFIER);
    return;
  }
  // With both words given, the assembler list is filled first; if the name is then a duplicate for
  // EXTERN, the assembler entry stays.
  if (asmKeyword && !parseAsmReserveKeyword(name)) {
    diagErrorEx(ERR_DUPLICATED_DEFINITION, name.c_str(), 0, DIAG_COMMA, nullptr);
    parseSkipUntil(TK_EOL, false, 0, false);
    return;
  }
  if (externName && !parseReserveExternName(name)) {
    diagErrorEx(ERR_DUPLICATED_DEFINITION, name.c_str(), 0, DIAG_COMMA, nullptr);
    parseSkipUntil(TK_EOL, false, 0, false);
    return;
  }
  // Names reserved for the assembler or for external use end here and get no symbol in the current
  // scope.
  if (asmKeyword || externName) {
    takeEchoed(LEXCHECK_SUFFIXWARN);
    return;
  }
  Symbol* sym = symNew(SYM_NEW_HASHED, nullptr, symCurrentList(), symCurrentHashNode(), SYM_RESERVED, name,
                       nullptr, DT_NOTYPE, nullptr, SYM_ATTRIB_LOCAL, 0);
  if (!sym) {
    diagErrorEx(ERR_DUPLICATED_DEFINITION, name.c_str(), 0, DIAG_COMMA, nullptr);
    parseSkipUntil(TK_EOL, false, 0, false);
    return;
  }
  takeEchoed(LEXCHECK_SUFFIXWARN);
}

}  // namespace

void ppPragmaInit() { stacks = {}; }
void ppPragmaEnd() {}

// #pragma name [= value] | push(name [, value]) | pop(name)
void ppPragma() {
  // Table names are lower case, so lowering the word makes the match ignore case.
  std::string word = lowerText();
  bool isPush = word == "push", isPop = word == "pop";
  if (isPush || isPop) {
    lexAdvance(LEXCHECK_SUFFIXWARN);
    if (lexPeekTokenId(0) == '(')
      lexAdvance(0);
    else
      diagError(ERR_EXPECTED_LPAREN);
    word = lowerText();
  }
  // The table size stands for "not found", since no row has that index.
  size_t row = kPragmas.size();
  for (size_t i = 0; i < kPragmas.size(); ++i)
    if (word == kPragmas[i].name) row = i;
  if (row == kPragmas.size() || ((isPush || isPop) && !(kPragmas[row].flags & PRAGMA_PUSHPOP))) {
    diagError(ERR_SYNTAX);
    if (isPush || isPop)
      parseSkipUntil(')', true, 0, false);
    else
      parseSkipUntil(TK_EOL, false, 0, false);
    return;
  }
  const PragmaOption& opt = kPragmas[row];
  const bool warnBit = (opt.flags & PRAGMA_WARNBIT) != 0;
  lexAdvance(LEXCHECK_SUFFIXWARN);

  int64_t value = 0;
  if (isPop) {
    value = pop(row);
    if (opt.flags & PRAGMA_ECHO) echo("#pragma pop(" + word + ")");
  } else {
    if (isPush) {
      // The warning state is saved as -1 or 0, the same form valueExpr gives, so pop can feed it
      // straight into the mask step below.
      int64_t current = warnBit ? ((cfgGetOption(CFG_OPT_WARNFLAGS) & opt.value) ? -1 : 0) : cfgGetOption(
                                                                                                    static_cast<int32_t>(opt.value));
      push(row, current);
      if (lexAccept(',', 0))
        value = valueExpr(warnBit);
      else
        value = -1;
    } else if (lexPeekTokenId(0) == TK_EQ) {
      if (!(opt.flags & PRAGMA_VALUE)) {
        diagError(ERR_SYNTAX);
        parseSkipUntil(TK_EOL, false, 0, false);
        return;
      }
      lexAdvance(0);
      value = valueExpr(warnBit);
    } else {
      value = -1;
    }
    if (opt.flags & PRAGMA_ECHO) {
      if (isPush)
        echo("#pragma push(" + word + ", " + std::to_string(value) + ")");
      else
        echo("#pragma " + word + " = " + std::to_string(value));
    }
  }

  if (opt.flags & PRAGMA_ACTION) {
    if (row == kOnce) ppAddCurrentFileOnce();
    if (row == kReserve) reserve();
  } else if (warnBit) {
    int64_t flags = cfgGetOption(CFG_OPT_WARNFLAGS);
    cfgSetOption(CFG_OPT_WARNFLAGS, (opt.value & value) | (~opt.value & flags));
  } else {
    cfgSetOptionFromSource(static_cast<int32_t>(opt.value), value);
  }
  // Checked after the setting was applied, so a missing ')' is reported but does not undo it.
  if (isPush || isPop) {
    if (lexPeekTokenId(0) == ')') {
      lexAdvance(0);
    } else {
      diagError(ERR_EXPECTED_RPAREN);
      parseSkipUntil(')', true, 0, false);
    }
  }
}
