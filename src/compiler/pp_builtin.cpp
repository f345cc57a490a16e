// Built-in function-like macros: unique label ids with push and pop,
// argument counting and extraction, word splitting, joining, quoting, and
// evaluation of a constant expression by the real expression parser over
// the argument text in a lexer context of its own.
#include <array>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "ast.h"
#include "cfg.h"
#include "diag.h"
#include "lex.h"
#include "parse.h"
#include "pp.h"

namespace {

// Unique-id stacks by ID as written (letter case counts).
std::map<std::string, std::vector<std::string>> uniqueIds;

// An empty argument counts as absent. The count is tested first, so text is not indexed beyond the
// arguments given.
bool present(const MacroArgs* args, int i) { return i < args->count && !args->text[i].empty(); }

std::string upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return text;
}

// Accepts decimal digits with an optional leading '-' and nothing else, so "+5" and "1.5" are
// refused. out is written only on success.
bool parseWhole(const std::string& text, int64_t* out) {
  // Reading text[0] of an empty string yields the null character; the size test then refuses both
  // "" and a lone "-".
  size_t i = text[0] == '-' ? 1 : 0;
  if (text.size() <= i || text.size() > 19) return false;
  int64_t value = 0;
  for (size_t k = i; k < text.size(); ++k) {
    if (text[k] < '0' || text[k] > '9') return false;
    value = value * 10 + (text[k] - '0');
  }
  *out = i ? -value : value;
  return true;
}

std::string uniqueIdPush(const MacroArgs* args, int32_t* error) {
  // Skipped text must not move the stacks, or pushes and pops in an inactive branch would upset
  // the ids of the active one.
  if (ppIsSkipping()) return "";
  if (!present(args, 0)) {
    *error = 1;
    return "";
  }
  // The first push of an ID creates its stack. A nested push hides the outer name until the
  // matching pop.
  uniqueIds[args->text[0]].push_back(symNewTempName(-1));
  return "";
}

std::string uniqueId(const MacroArgs* args, int32_t* error) {
  if (ppIsSkipping()) return "";
  if (!present(args, 0)) {
    *error = 1;
    return "";
  }
  auto found = uniqueIds.find(args->text[0]);
  // Reads the top name without removing it. An ID that was never pushed, or is popped empty, gives
  // empty text and no error, whereas uniqueIdPop reports 17 for it.
  return found == uniqueIds.end() || found->second.empty() ? "" : found->second.back();
}

std::string uniqueIdPop(const MacroArgs* args, int32_t* error) {
  if (ppIsSkipping()) return "";
  if (!present(args, 0)) {
    *error = 1;
    return "";
  }
  // Popping the last name leaves an empty stack in the map, so finding the ID is not enough and
  // emptiness is tested too.
  auto found = uniqueIds.find(args->text[0]);
  if (found == uniqueIds.end() || found->second.empty())
    *error = 17;
  else
    found->second.pop_back();
  return "";
}

std::string argCount(const MacroArgs* args, int32_t*) { return std::to_string(args->count); }

// The items of a text split at the commas outside parentheses and quotes.
std::vector<std::string> splitItems(const std::string& text) {
  // Starting with one item means the result is never empty: "" gives one empty item and "a," gives
  // two. The text a,(b,c),"d,e" gives three.
  std::vector<std::string> items(1);
  int depth = 0;
  bool quoted = false;
  for (char c : text) {
    // A doubled quote inside a string flips the state twice and so leaves it unchanged.
    if (c == '"') quoted = !quoted;
    if (!quoted && c == '(') ++depth;
    if (!quoted && c == ')') --depth;
    if (!quoted && depth == 0 && c == ',') {
      items.emplace_back();
      continue;
    }
    items.back() += c;
  }
  return items;
}

std::string argExtract(const MacroArgs* args, int32_t* error) {
  if (!present(args, 0)) {
    *error = 1;
    return "";
  }
  int64_t index = 0;
  std::string value = ppEvalArgText(args->text[0], error);
  if (*error) return "";
  // An expression error that ppEvalArgText has already reported comes back as empty text without
  // setting *error; parseWhole refuses that text, so the macro then fails with 17 as well.
  if (!parseWhole(value, &index) || index < 0) {
    *error = 17;
    return "";
  }
  // count includes ARGNUM, hence the minus one: with arguments 1, a and b it is 3, so the indexes
  // 0 and 1 are valid and 1 selects b. A larger index gives empty text, not an error.
  if (index >= args->count - 1) return "";
  std::vector<std::string> items = splitItems(args->text[1]);
  return static_cast<size_t>(index) < items.size() ? items[static_cast<size_t>(index)] : "";
}

// Works on whole words: it finds the first word equal to SEP in any letter case and returns the
// words on one side of it. For "a AND b and c" with SEP "and", the left side is "a" and the right
// side "b and c".
std::string sideOf(const MacroArgs* args, int32_t* error, bool left) {
  if (!present(args, 0) || !present(args, 1)) {
    *error = 1;
    return "";
  }
  std::vector<std::string> words;
  std::string word;
  // The added blank ends the last word, which would otherwise never reach the list.
  for (char c : args->text[0] + " ") {
    if (c == ' ' || c == '\t' || c == 7) {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (words.empty()) {
    *error = 17;
    return "";
  }
  std::string sep = upper(args->text[1]);
  std::string out;
  for (size_t i = 0; i < words.size(); ++i) {
    if (upper(words[i]) != sep) continue;
    size_t from = left ? 0 : i + 1, to = left ? i : words.size();
    // Words are joined again with single blanks, so the original spacing is not kept.
    for (size_t k = from; k < to; ++k) out += (out.empty() ? "" : " ") + words[k];
    break;
  }
  // RET replaces an empty result, whether SEP was not found or had nothing on the wanted side.
  return out.empty() && present(args, 2) ? args->text[2] : out;
}

std::string argLeftOf(const MacroArgs* args, int32_t* error) { return sideOf(args, error, true); }
std::string argRightOf(const MacroArgs* args, int32_t* error) { return sideOf(args, error, false); }

std::string join(const MacroArgs* args, int32_t* error) {
  if (!present(args, 0) || !present(args, 1)) {
    *error = 1;
    return "";
  }
  return args->text[0] + args->text[1];
}

std::string quote(const MacroArgs* args, int32_t*) {
  // Empty input gives a plain pair of quotes, without the $ that other text receives.
  if (!present(args, 0)) return "\"\"";
  std::string out = "$\"";
  for (char c : args->text[0]) {
    // An inner quote is doubled so that it does not end the literal: a"b becomes $"a""b". unquote
    // reverses this through undouble.
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string undouble(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    // The second quote of a pair is skipped, so two become one and three become two.
    if (text[i] == '"' && i + 1 < text.size() && text[i + 1] == '"') ++i;
  }
  return out;
}

std::string unquote(const MacroArgs* args, int32_t*) {
  if (!present(args, 0)) return "";
  const std::string& arg = args->text[0];
  // The minimum lengths, 3 here and 2 for the plain form, keep one quote from serving as both the
  // opening and the closing one. Text in neither form is returned unchanged.
  if (arg.size() >= 3 && arg[0] == '$' && arg[1] == '"' && arg.back() == '"')
    return undouble(arg.substr(2, arg.size() - 3));
  if (arg.size() >= 2 && arg[0] == '"' && arg.back() == '"') return undouble(arg.substr(1, arg.size() - 2));
  return arg;
}

std::string eval(const MacroArgs* args, int32_t* error) {
  return present(args, 0) ? ppEvalArgText(args->text[0], error) : "";
}

std::string iif(const MacroArgs* args, int32_t* error) {
  if (!present(args, 0) || !present(args, 1) || !present(args, 2)) {
    *error = 1;
    return "";
  }
  // Only the condition is evaluated; the chosen argument is returned as written.
  std::string cond = upper(ppEvalArgText(args->text[0], error));
  if (*error) return "";
  // An empty condition, which is also what a reported evaluation error leaves, counts as false.
  // Other text is judged by its leading number, and text without one is 0 and therefore false.
  bool truth;
  if (cond == "TRUE")
    truth = true;
  else if (cond == "FALSE" || cond.empty())
    truth = false;
  else
    truth = strtod(cond.c_str(), nullptr) != 0;
  return truth ? args->text[1] : args->text[2];
}

// Starts the current re-scan context again on text.
void restartTextContext(const std::string& text) {
  // The context is reset before the buffer is filled, and inputPos and inputPending are set
  // afterwards to describe the new text. querySymbol relies on this to read its argument a second
  // time.
  lexInitContext(-1, -1);
  LexContext* ctx = lexContext();
  if (lexIsUnicodeSource()) {
    // The cast to unsigned char keeps bytes above 127 from being widened as negative values.
    for (size_t i = 0; i < text.size(); ++i) ctx->input.units[i] = static_cast<unsigned char>(text[i]);
    ctx->input.units[text.size()] = 0;
    ctx->inputPos = ctx->input.units;
  } else {
    memcpy(ctx->input.bytes, text.data(), text.size());
    ctx->input.bytes[text.size()] = 0;
    ctx->inputPos = ctx->input.bytes;
  }
  // The terminating zero is not counted.
  ctx->inputPending = static_cast<int64_t>(text.size());
}

// Runs fn with a re-scan lexer context whose input is text.
template <typename Fn>
bool withTextContext(const std::string& text, Fn fn) {
  // The length is tested before the push, so a refused text leaves no context behind. False means
  // that fn did not run.
  if (text.size() > static_cast<size_t>(LEX_INPUT_UNITS) || !lexPushContext()) return false;
  restartTextContext(text);
  fn();
  lexPopContext();
  return true;
}

// .member after a UDT: each name is looked up in the type reached so far;
// a nested type becomes the subtype, any other member gives its own type.
void walkFieldChain(Dtype* dtype, Symbol** subtype) {
  // The walk needs a structure type with a known subtype to look in, and therefore stops after a
  // member of a simple type. For T.a.b, the type of a becomes the place where b is looked up.
  while (lexPeekTokenId(LEXCHECK_NOPERIOD) == '.' && dtypeBase(*dtype) == DT_STRUCT && *subtype) {
    lexAdvance(LEXCHECK_NOPERIOD);
    TokenClass tclass = lexPeekTokenClass(LEXCHECK_NOPERIOD);
    if (tclass != TC_NAME && tclass != TC_KEYWORD && tclass != TC_BUILTINKW) break;
    SymbolChain* chain = symLookupAt(*subtype, lexTokenText(), false, false);
    // An unknown member ends the walk and keeps the type reached so far.
    if (!chain || !chain->sym) break;
    Symbol* member = chain->sym;
    lexAdvance(LEXCHECK_SUFFIXWARN | LEXCHECK_NOPERIOD);
    // Only the subtype changes for a nested type, since dtype already is a structure.
    if (member->symClass == SYM_STRUCT) {
      *subtype = member;
    } else {
      *dtype = member->dtype;
      *subtype = member->subtype;
    }
  }
}

void readTypeOrExpr(Dtype* dtype, Symbol** subtype) {
  int64_t length = 0;
  uint64_t attrib = 0;
  // The type parser is a hook that may be unset. It is tried first, and an expression is parsed
  // only when it reads no type.
  if (parseExprHandlers.dataType && parseExprHandlers.dataType(dtype, subtype, &length, &attrib, 0)) return;
  // The tree is wanted for its type alone, which is copied out before the tree is deleted.
  if (AstNode* tree = parseExpression()) {
    *dtype = tree->dtype;
    *subtype = tree->subtype;
    astDeleteTree(tree);
  }
}

std::string querySymbol(const MacroArgs* args, int32_t* error) {
  if (cfgEnv.includeLevel >= CFG_INCLUDE_LEVELS) {
    *error = 27;
    return "";
  }
  if (!present(args, 0) || !present(args, 1)) {
    *error = 1;
    return "";
  }
  int64_t what = 0;
  std::string value = ppEvalArgText(args->text[0], error);
  if (*error) return "";
  if (!parseWhole(value, &what)) {
    *error = 17;
    return "";
  }
  // The low byte of WHAT selects the answer and the next byte where to look: 0x100 as a symbol,
  // 0x200 as a type or expression. 513 is 0x201, so it asks for kind 1 from a type or expression
  // only.
  int64_t kind = what & 0xff;
  int64_t lookups = what & 0xff00;
  // With no place given, kinds 3 to 6 look for a symbol only and the others try both.
  if (lookups == 0) lookups = (kind >= 3 && kind <= 6) ? 0x100 : 0x300;

  Dtype dtype = DT_NOTYPE;
  Symbol* found = nullptr;
  Symbol* subtype = nullptr;
  withTextContext(args->text[1], [&] {
    if (lookups & 0x100) {
      TokenClass tclass = lexPeekTokenClass(0);
      Token* token = lexCurToken();
      SymbolChain* chain = token->chain;
      // Keywords come back as their token id alone.
      if (!chain && tclass != TC_NAME) chain = symLookupAt(symGlobalNamespace(), token->text, false, false);
      if ((tclass == TC_NAME || tclass == TC_KEYWORD || tclass == TC_BUILTINKW || tclass == TC_OPERATOR) &&
          chain && chain->sym) {
        Symbol* sym = chain->sym;
        if (sym->symClass == SYM_KEYWORD) {
          // A keyword without a data type is accepted as the symbol only for kinds 0 and 6.
          // Otherwise found stays null and no token is consumed, so the type reader further down
          // starts at this same keyword.
          if (sym->dtype != DT_NOTYPE || kind == 0 || kind == 6) {
            found = sym;
            dtype = sym->dtype;
            lexAdvance(0);
          } else {
            lookups |= 0x200;  // a type keyword is read as a type
          }
        } else if (sym->symClass == SYM_STRUCT) {
          // A type and the fields named after it: T.a.b gives b's type.
          found = sym;
          dtype = sym->dtype;
          subtype = sym;
          lexAdvance(LEXCHECK_NOPERIOD);
          walkFieldChain(&dtype, &subtype);
        } else {
          Symbol* parent = nullptr;
          found = parseSymbolOrMember(&parent, nullptr);
          if (found) {
            dtype = found->dtype;
            subtype = found->symClass == SYM_STRUCT ? found : found->subtype;
          }
        }
      }
      TokenId next = lexPeekTokenId(0);
      if (found && next != TK_EOF && next != TK_EOL) {
        // More follows the symbol (v.field, an expression): read the whole
        // text again as a type or an expression; the symbol found stays.
        restartTextContext(args->text[1]);
        // For v.field, kind 0 still answers with the class of v, while kind 1 gives the type of
        // the field. With 0x100 alone there is no second reading, and the type stays that of v.
        if (lookups & 0x200) readTypeOrExpr(&dtype, &subtype);
      }
    }
    // Runs when no symbol was found, including the case where the keyword branch has just added
    // 0x200 to lookups.
    if ((lookups & 0x200) && !found) readTypeOrExpr(&dtype, &subtype);
  });
  switch (kind) {
    // Without a symbol the class of the subtype is used, and 0 if there is none either.
    case 0: return std::to_string(found ? found->symClass : subtype ? subtype->symClass : 0);
    case 1: return std::to_string(static_cast<uint64_t>(dtype));
    case 2:
      return dtype == DT_NOTYPE ? "0" : std::to_string(symDataTypeTable[dtypeRowType(dtype)].dclass);
    case 3:
    case 4: {
      std::string text = symUcase(symTypeToStr(dtype, subtype, 0, false));
      // Kind 4 is the type text of kind 3 with blanks, dots, parentheses and stars replaced, so
      // A.B PTR would become A_B_PTR.
      if (kind == 4)
        for (char& c : text)
          if (c == ' ' || c == '.' || c == '(' || c == ')' || c == '*') c = '_';
      return text;
    }
    case 5: {
      // With neither a symbol nor a type there is nothing to mangle, and the answer is "0".
      if (!found && dtype == DT_NOTYPE) return "0";
      std::string text;
      symMangleTypeInto(text, dtype, subtype, 0);
      return text;
    }
    case 6: return found ? "-1" : "0";
    default: *error = 17; return "-1";
  }
}

// One row of the table from which ppBuiltinsInit defines the macros. A row that uses all three
// names has no null, and the array's size ends the list.
struct BuiltinMacroFn {
  const char* name;
  int64_t flags;
  PpMacroFn callback;
  std::array<const char*, 3> params;  // null ends the list
};

// The size must match the rows: an extra row does not compile, and a missing one leaves a row with
// a null name.
constexpr std::array<BuiltinMacroFn, 13> kBuiltins = {{
    {"__ZQ_UNIQUEID_PUSH__", DEFINE_NEEDPARENS, uniqueIdPush, {"ID", nullptr, nullptr}},
    {"__ZQ_UNIQUEID__", DEFINE_NEEDPARENS, uniqueId, {"ID", nullptr, nullptr}},
    {"__ZQ_UNIQUEID_POP__", DEFINE_NEEDPARENS, uniqueIdPop, {"ID", nullptr, nullptr}},
    {"__ZQ_ARG_COUNT__", DEFINE_NEEDPARENS | DEFINE_VARIADIC, argCount, {"ARGS", nullptr, nullptr}},
    {"__ZQ_ARG_EXTRACT__", DEFINE_NEEDPARENS | DEFINE_VARIADIC, argExtract, {"ARGNUM", "ARGS", nullptr}},
    {"__ZQ_ARG_LEFTOF__", DEFINE_NEEDPARENS | DEFINE_VARIADIC, argLeftOf, {"ARG", "SEP", "RET"}},
    {"__ZQ_ARG_RIGHTOF__", DEFINE_NEEDPARENS | DEFINE_VARIADIC, argRightOf, {"ARG", "SEP", "RET"}},
    {"__ZQ_JOIN__", DEFINE_NEEDPARENS, join, {"L", "R", nullptr}},
    {"__ZQ_QUOTE__", DEFINE_NEEDPARENS, quote, {"ARG", nullptr, nullptr}},
    {"__ZQ_UNQUOTE__", DEFINE_NEEDPARENS, unquote, {"ARG", nullptr, nullptr}},
    {"__ZQ_EVAL__", DEFINE_NEEDPARENS, eval, {"ARG", nullptr, nullptr}},
    {"__ZQ_IIF__", DEFINE_NEEDPARENS, iif, {"CMPEXPR", "TEXPR", "FEXPR"}},
    {"__ZQ_QUERY_SYMBOL__", DEFINE_NEEDPARENS, querySymbol, {"WHAT", "SYM", nullptr}},
}};

}  // namespace

// Failures take two routes. If no lexer context can be had, *error becomes 27 for the caller to
// handle. A fault in the expression is reported here and yields empty text with *error untouched,
// so callers must be ready for an empty result.
std::string ppEvalArgText(const std::string& text, int32_t* error) {
  if (cfgEnv.includeLevel >= CFG_INCLUDE_LEVELS) {
    *error = 27;
    return "";
  }
  if (text.empty()) return "";
  int32_t failure = 0;
  std::string result;
  // The added newline gives the expression a line end to stop at; it also counts towards the
  // length limit.
  bool ran = withTextContext(text + "\n", [&] {
    AstNode* tree = parseExpression();
    if (!tree) {
      failure = 17;
      return;
    }
    // Optimizing first lets an expression made of constants shrink to the single constant or
    // literal that the tests below accept; anything else is failure 11.
    tree = astOptimizeTree(tree);
    if (Symbol* lit = astGetLiteralSymbol(tree)) {
      result = symStrLitToSource(lit);
      astDeleteTree(tree);
    } else if (tree->cls == AST_NODECLASS_CONST) {
      result = astConstToStr(tree);
    } else {
      failure = 11;
      astDeleteTree(tree);
    }
    // Tokens left after the expression, as in "1 2", make the whole text invalid. The test must
    // run inside the lambda, while the text's own context is still current.
    if (!failure && lexPeekTokenId(0) != TK_EOL && lexPeekTokenId(0) != TK_EOF) failure = 17;
  });
  if (!ran) {
    *error = 27;
    return "";
  }
  if (failure) {
    diagErrorEx(failure, text.c_str(), 0, DIAG_COMMA, nullptr);
    // The error is reported here: the expansion itself goes on empty.
    result.clear();
  }
  return result;
}

void ppBuiltinsInit() {
  // A new initialization starts without ids from an earlier one.
  uniqueIds.clear();
  for (const BuiltinMacroFn& row : kBuiltins) {
    MacroParam* first = nullptr;
    MacroParam* prev = nullptr;
    int64_t count = 0;
    for (const char* name : row.params) {
      if (!name) break;
      // Each parameter is linked after the previous one, and first keeps the head that ppAddMacro
      // needs.
      prev = ppAddMacroParam(prev, name);
      if (!first) first = prev;
      ++count;
    }
    // Rows share parameter names such as ID and ARG, so the names are cleared before the next row.
    ppClearMacroParamNames();
    // The macro has no body, hence the null; its text comes from the callback, which is stored as
    // a plain pointer and must be cast back to PpMacroFn before it is called.
    if (Symbol* sym = ppAddMacro(row.name, nullptr, count, first, row.flags))
      sym->def.textCallback = reinterpret_cast<void*>(row.callback);
  }
}
