// Built-in function-like macros: unique label ids with push and pop,
// argument counting and extraction, word splitting, joining, quoting, and
// evaluation of a constant expression by the real expression parser over
// the argument text in a lexer context of its own.
#include <array>
#include <cstring>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "ast/ast.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "lex/lex.h"
#include "lex/pp.h"
#include "parse/parse.h"

namespace {

// The last evaluation of an argument failed and was reported: the macro
// using it gives no text, and no second message.
bool evalReported = false;

// Unique-id stacks by ID as written (letter case counts).
std::map<std::string, std::vector<std::string>> uniqueIds;

// An argument that was written but left empty counts as missing.
bool present(const MacroArgs* args, int i) { return i < args->count && !args->text[i].empty(); }

// Changes ASCII letters alone, independent of the locale.
std::string upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return text;
}

// Accepts decimal digits with an optional leading '-': "-12" starts at i = 1, builds 12 and stores
// -12. "", "-", "+3" and "1.5" are refused, and *out is written on success only.
bool parseWhole(const std::string& text, int64_t* out) {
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
  // Text in a skipped block must not touch the stacks, or pushes and pops would no longer pair up.
  // The other two id macros test the same.
  if (ppIsSkipping()) return "";
  if (!present(args, 0)) {
    *error = ERR_ARG_COUNT_MISMATCH;
    return "";
  }
  // The first push for an ID creates its stack. The macro itself expands to nothing.
  uniqueIds[args->text[0]].push_back(symNewTempName(-1));
  return "";
}

// Gives the innermost name pushed for the ID and leaves it there. An ID without one gives empty
// text and no error, unlike the pop.
std::string uniqueId(const MacroArgs* args, int32_t* error) {
  if (ppIsSkipping()) return "";
  if (!present(args, 0)) {
    *error = ERR_ARG_COUNT_MISMATCH;
    return "";
  }
  auto found = uniqueIds.find(args->text[0]);
  return found == uniqueIds.end() || found->second.empty() ? "" : found->second.back();
}

std::string uniqueIdPop(const MacroArgs* args, int32_t* error) {
  if (ppIsSkipping()) return "";
  if (!present(args, 0)) {
    *error = ERR_ARG_COUNT_MISMATCH;
    return "";
  }
  auto found = uniqueIds.find(args->text[0]);
  // A stack emptied by pops stays in the map, so both tests are needed before pop_back.
  if (found == uniqueIds.end() || found->second.empty())
    *error = ERR_SYNTAX;
  else
    found->second.pop_back();
  return "";
}

// Uses the count of the call, not the texts, so empty arguments are counted as well.
std::string argCount(const MacroArgs* args, int32_t*) { return std::to_string(args->count); }

// Argument texts in the width of the callback: the splitting macros work
// on either, so that a Unicode source's characters survive them.
const std::string& argOf(const MacroArgs* args, int i, std::string*) { return args->text[i]; }
// The last parameter is there for its type, which selects the overload; callers pass a null
// pointer and it is not read.
const std::u16string& argOf(const MacroArgs* args, int i, std::u16string*) { return args->wtext[i]; }

template <typename Str>
bool presentIn(const MacroArgs* args, int i) {
  // The null pointer picks the texts of width Str, making this the counterpart of present for
  // either width.
  return i < args->count && !argOf(args, i, static_cast<Str*>(nullptr)).empty();
}

template <typename Str>
Str upperOf(Str text) {
  for (auto& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<typename Str::value_type>(c - 32);
  return text;
}

// The items of a text split at the commas outside parentheses, string
// literals and comments, as the line tokenizer splits them: leading blanks
// of the text are dropped, a blank after a comma stays in its item.
template <typename Str>
std::vector<Str> splitItems(const Str& line) {
  // Starts with one item, so an empty text gives one empty item and "a,,b" gives three, the middle
  // one empty.
  std::vector<Str> items(1);
  size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  int depth = 0;
  // Moves n characters into the current item and steps past them. Quotes, parentheses and comments
  // thus stay in the items; the separating commas do not.
  auto take = [&](size_t n) {
    items.back() += line.substr(i, n);
    i += n;
  };
  while (i < line.size()) {
    // next is 0 at the end of the text, so the two-character tests below fail there without
    // reading further.
    auto c = line[i];
    auto next = i + 1 < line.size() ? line[i + 1] : 0;
    if (c == '(') {
      ++depth;
      take(1);
    } else if (c == ')') {
      // A ')' without its '(' leaves the depth at 0, so later commas still separate. "f(1,2),x"
      // splits into "f(1,2)" and "x".
      if (depth > 0) --depth;
      take(1);
    } else if (c == ',' && depth == 0) {
      items.emplace_back();
      ++i;
    } else if (c == '"' || ((c == '!' || c == '$') && next == '"')) {
      // Takes the prefix together with its quote, otherwise that quote would end the literal in
      // the loop below.
      take(c == '"' ? 1 : 2);
      while (i < line.size()) {
        auto q = line[i];
        auto after = i + 1 < line.size() ? line[i + 1] : 0;
        // These pairs are taken whole so that the second character cannot close the literal. A
        // literal without a closing quote runs to the end of the text.
        if ((q == '"' && after == '"') || (q == '\\' && (after == '"' || after == '\\'))) {
          take(2);
        } else {
          take(1);
          if (q == '"') break;
        }
      }
    } else if (c == '/' && next == '\'') {
      // The search starts behind the opening pair, so "/'/" does not close itself. For "/'a,b'/"
      // close stops at 5 and all 7 characters are taken; an unclosed comment takes the rest.
      size_t close = i + 2;
      while (close + 1 < line.size() && !(line[close] == '\'' && line[close + 1] == '/')) ++close;
      take(close + 1 < line.size() ? close + 2 - i : line.size() - i);
    } else if (c == '\'') {
      // A line comment reaches to the end of the text, commas included.
      take(line.size() - i);
    } else {
      take(1);
    }
  }
  return items;
}

template <typename Str>
Str argExtractIn(const MacroArgs* args, int32_t* error) {
  // Null on purpose: it just selects the argOf overload for Str.
  Str* const width = nullptr;
  if (!presentIn<Str>(args, 0)) {
    *error = ERR_ARG_COUNT_MISMATCH;
    return Str();
  }
  int64_t index = 0;
  const Str& argNum = argOf(args, 0, width);
  // The index is handled as narrow text in both widths, because parseWhole accepts nothing but
  // ASCII digits and a '-'.
  std::string value;
  if constexpr (std::is_same_v<Str, std::string>)
    value = ppEvalArgText(argNum, error);
  else
    value = ppNarrow(ppEvalArgTextW(argNum, error));
  // *error is a refusal the expander reports; evalReported means the message is already out, so
  // the result is empty without a second one.
  if (*error || evalReported) return Str();
  if (!parseWhole(value, &index) || index < 0) {
    *error = ERR_SYNTAX;
    return Str();
  }
  // count includes the index argument itself: with (1, a, b) it is 3, so 0 and 1 are valid and 2
  // gives empty text. It also keeps argument 1 from being used when the index was the sole
  // argument.
  if (index >= args->count - 1) return Str();
  // The variadic parameter holds all remaining arguments as one text, so they are separated again
  // here.
  std::vector<Str> items = splitItems(argOf(args, 1, width));
  return static_cast<size_t>(index) < items.size() ? items[static_cast<size_t>(index)] : Str();
}

// Does the work of both the left and the right macro: the first argument is cut into words, and
// the words before or after the first match of the separator are returned.
template <typename Str>
Str sideOf(const MacroArgs* args, int32_t* error, bool left) {
  Str* const width = nullptr;
  if (!presentIn<Str>(args, 0) || !presentIn<Str>(args, 1)) {
    *error = ERR_ARG_COUNT_MISMATCH;
    return Str();
  }
  std::vector<Str> words;
  Str word;
  Str text = argOf(args, 0, width);
  // The added blank closes the last word, which the loop would otherwise leave in word.
  text += ' ';
  for (auto c : text) {
    if (c == ' ' || c == '\t' || c == 7) {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  // The argument was not empty but consisted of separators alone.
  if (words.empty()) {
    *error = ERR_SYNTAX;
    return Str();
  }
  // Both sides are compared in upper case and as whole words, so "to" matches "TO" but not a part
  // of "total".
  Str sep = upperOf(argOf(args, 1, width));
  Str out;
  for (size_t i = 0; i < words.size(); ++i) {
    if (upperOf(words[i]) != sep) continue;
    // For "a to b to c" with separator "to", i is 1: the left side is word 0, "a", and the right
    // side is words 2 to 4, "b to c".
    size_t from = left ? 0 : i + 1, to = left ? i : words.size();
    for (size_t k = from; k < to; ++k) {
      // Words are joined again by one blank, so longer runs of blanks in the argument shrink.
      if (!out.empty()) out += ' ';
      out += words[k];
    }
    // The first match decides; later ones remain ordinary words of the right side.
    break;
  }
  // The third argument stands in both when the separator was not found and when the requested side
  // has no words.
  return out.empty() && presentIn<Str>(args, 2) ? argOf(args, 2, width) : out;
}

// Plain functions around the templates, because the table below stores one function pointer for
// each width.
std::string argExtract(const MacroArgs* args, int32_t* error) { return argExtractIn<std::string>(args, error); }
std::u16string argExtractW(const MacroArgs* args, int32_t* error) {
  return argExtractIn<std::u16string>(args, error);
}
std::string argLeftOf(const MacroArgs* args, int32_t* error) { return sideOf<std::string>(args, error, true); }
std::string argRightOf(const MacroArgs* args, int32_t* error) { return sideOf<std::string>(args, error, false); }
std::u16string argLeftOfW(const MacroArgs* args, int32_t* error) {
  return sideOf<std::u16string>(args, error, true);
}
std::u16string argRightOfW(const MacroArgs* args, int32_t* error) {
  return sideOf<std::u16string>(args, error, false);
}

std::string join(const MacroArgs* args, int32_t* error) {
  if (!present(args, 0) || !present(args, 1)) {
    *error = ERR_ARG_COUNT_MISMATCH;
    return "";
  }
  return args->text[0] + args->text[1];
}

// An empty argument is no error and gives an empty literal. Otherwise the text is wrapped in
// $"...", whose quotes are doubled: a"b becomes $"a""b". The '$' form is the one the lexer reads
// as TK_STRLIT_NOESC.
std::string quote(const MacroArgs* args, int32_t*) {
  if (!present(args, 0)) return "\"\"";
  std::string out = "$\"";
  for (char c : args->text[0]) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// Undoes the doubling in quote: the first quote of a pair is kept and the second skipped, so four
// quotes in a row give two.
std::string undouble(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    if (text[i] == '"' && i + 1 < text.size() && text[i + 1] == '"') ++i;
  }
  return out;
}

std::string unquote(const MacroArgs* args, int32_t*) {
  if (!present(args, 0)) return "";
  const std::string& arg = args->text[0];
  // The length test keeps the opening quote from also serving as the closing one: $"" has exactly
  // 3 characters and gives empty text.
  if (arg.size() >= 3 && arg[0] == '$' && arg[1] == '"' && arg.back() == '"')
    return undouble(arg.substr(2, arg.size() - 3));
  if (arg.size() >= 2 && arg[0] == '"' && arg.back() == '"') return undouble(arg.substr(1, arg.size() - 2));
  // Anything else comes back unchanged, including a literal with the '!' prefix.
  return arg;
}

std::string eval(const MacroArgs* args, int32_t* error) {
  return present(args, 0) ? ppEvalArgText(args->text[0], error) : "";
}

// A text read as a boolean: TRUE and FALSE in any case, else its number.
bool textIsTrue(const std::string& text) {
  // "true" and "-1" are true; "0", an empty text and a word that does not start with a number are
  // false.
  std::string cond = upper(text);
  if (cond == "TRUE") return true;
  if (cond == "FALSE" || cond.empty()) return false;
  return strtod(cond.c_str(), nullptr) != 0;
}

// Only the condition is evaluated. The chosen text is returned as written, and all three arguments
// must be non-empty even though one is dropped.
std::string iif(const MacroArgs* args, int32_t* error) {
  if (!present(args, 0) || !present(args, 1) || !present(args, 2)) {
    *error = ERR_ARG_COUNT_MISMATCH;
    return "";
  }
  std::string cond = ppEvalArgText(args->text[0], error);
  if (*error || evalReported) return "";
  return textIsTrue(cond) ? args->text[1] : args->text[2];
}

// Starts the current re-scan context again on text (units for a Unicode
// source, where an 8-bit text is widened).
void restartTextContext(std::string_view narrow, std::u16string_view wide, bool isWide) {
  lexInitContext(-1, -1);
  LexContext* ctx = lexContext();
  size_t n = isWide ? wide.size() : narrow.size();
  // The input is stored in the width of the source, whatever the width of the text, since the
  // lexer reads its buffer that way.
  if (lexIsUnicodeSource()) {
    // Narrow bytes pass through unsigned char so that 0xE9 becomes unit 0x00E9 and is not
    // sign-extended to 0xFFE9.
    for (size_t i = 0; i < n; ++i)
      ctx->input.units[i] = isWide ? wide[i] : static_cast<char16_t>(static_cast<unsigned char>(narrow[i]));
    ctx->input.units[n] = 0;
    ctx->inputPos = ctx->input.units;
  } else {
    // Narrowing gives one byte per unit, so n is still the right length for the copy.
    std::string text = isWide ? ppNarrow(wide) : std::string(narrow);
    memcpy(ctx->input.bytes, text.data(), n);
    ctx->input.bytes[n] = 0;
    ctx->inputPos = ctx->input.bytes;
  }
  // Counts the text without its closing 0.
  ctx->inputPending = static_cast<int64_t>(n);
  // A re-scanned argument is no source text: no directives start in it
  // and its tokens are not echoed to the -pp output.
  ++ctx->directiveDepth;
}

// Used by querySymbol to read its argument a second time in the context already pushed.
void restartTextContext(const std::string& text) { restartTextContext(text, {}, false); }

// Runs fn with a re-scan lexer context whose input is text.
template <typename Fn>
bool withTextContext(std::string_view narrow, std::u16string_view wide, bool isWide, Fn fn) {
  size_t n = isWide ? wide.size() : narrow.size();
  // The length is tested before the push, so a text that does not fit leaves the context stack
  // untouched. False means that fn did not run.
  if (n > static_cast<size_t>(LEX_INPUT_UNITS) || !lexPushContext()) return false;
  restartTextContext(narrow, wide, isWide);
  fn();
  // Pairs with the push above: the caller's lexer goes on where it stood before fn read the text.
  lexPopContext();
  return true;
}

template <typename Fn>
bool withTextContext(const std::string& text, Fn fn) {
  return withTextContext(text, {}, false, fn);
}

// parseTypeOf also reports whether a length was given and which symbol it met; neither is needed
// here and both are dropped.
void readTypeOrExpr(Dtype* dtype, Symbol** subtype, int64_t* length) {
  bool lengthGiven = false;
  Symbol* sym = nullptr;
  parseTypeOf(dtype, subtype, length, &lengthGiven, &sym);
}

std::string querySymbol(const MacroArgs* args, int32_t* error) {
  if (cfgEnv.includeLevel >= CFG_INCLUDE_LEVELS) {
    *error = ERR_RECURSION_TOO_DEEP;
    return "";
  }
  if (!present(args, 0) || !present(args, 1)) {
    *error = ERR_ARG_COUNT_MISMATCH;
    return "";
  }
  int64_t what = 0;
  std::string value = ppEvalArgText(args->text[0], error);
  if (*error || evalReported) return "";
  if (!parseWhole(value, &what)) {
    *error = ERR_SYNTAX;
    return "";
  }
  // The low byte asks what to report; the next byte how to read the argument
  // (none given: by the kind).
  constexpr int64_t kLookupSymbol = 0x100, kLookupType = 0x200;
  int64_t kind = what & 0xff;
  // For example, 0x203 asks for kind 3 and reads the argument as a type, while a plain 3 looks for
  // a symbol and a plain 1 tries both.
  int64_t lookups = what & 0xff00;
  if (lookups == 0) lookups = (kind >= 3 && kind <= 6) ? kLookupSymbol : kLookupSymbol | kLookupType;

  Dtype dtype = DT_NOTYPE;
  Symbol* found = nullptr;
  Symbol* subtype = nullptr;
  int64_t length = 0;  // bytes, where the type's text shows a length
  withTextContext(args->text[1], [&] {
    if (lookups & kLookupSymbol) {
      // The peek has to come first: it makes sure that the token is read before its chain and text
      // are used.
      TokenClass tclass = lexPeekTokenClass(0);
      Token* token = lexCurToken();
      SymbolChain* chain = token->chain;
      // Keywords come back as their token id alone.
      if (!chain && tclass != TC_NAME) chain = symLookupAt(symGlobalNamespace(), token->text, false, false);
      if ((tclass == TC_NAME || tclass == TC_KEYWORD || tclass == TC_BUILTINKW || tclass == TC_OPERATOR) &&
          chain && chain->sym) {
        Symbol* sym = chain->sym;
        if (sym->symClass == SYM_KEYWORD) {
          // Kinds 0 and 6 ask about the symbol itself, so a keyword without a data type is an
          // answer for them.
          if (sym->dtype != DT_NOTYPE || kind == 0 || kind == 6) {
            found = sym;
            dtype = sym->dtype;
            // Steps past the keyword so that the test for further text below sees what follows it.
            lexAdvance(0);
          } else {
            lookups |= kLookupType;  // a type keyword is read as a type
          }
        } else if (sym->symClass == SYM_STRUCT) {
          // A type and the fields named after it: T.a.b gives b's type.
          found = sym;
          dtype = sym->dtype;
          subtype = sym;
          lexAdvance(LEXCHECK_NOPERIOD);
          int strFlag = 0;
          Symbol* lastField = nullptr;
          // Moves dtype, subtype and length on to the last field named, while found remains the
          // type. Kind 0 therefore still reports the class of the type.
          parseFieldChainOffset(&dtype, &subtype, &length, &strFlag, &lastField);
        } else {
          Symbol* parent = nullptr;
          found = parseSymbolOrMember(&parent, nullptr);
          if (found) {
            dtype = found->dtype;
            // A struct is its own subtype; other symbols bring theirs along.
            subtype = found->symClass == SYM_STRUCT ? found : found->subtype;
            // Other symbol classes leave the length at 0.
            if (found->symClass == SYM_VAR || found->symClass == SYM_FIELD) length = found->length;
          }
        }
      }
      TokenId next = lexPeekTokenId(0);
      if (found && next != TK_EOF && next != TK_EOL) {
        // More follows the symbol (v.field, an expression): read the whole
        // text again as a type or an expression; the symbol found stays.
        restartTextContext(args->text[1]);
        // Replaces the type details by those of the whole text. With a symbol-only lookup the
        // details of the symbol found remain.
        if (lookups & kLookupType) readTypeOrExpr(&dtype, &subtype, &length);
      }
    }
    // Taken when the symbol lookup was not requested or gave nothing, and for type keywords, whose
    // token has not been consumed.
    if ((lookups & kLookupType) && !found) readTypeOrExpr(&dtype, &subtype, &length);
  });
  switch (kind) {
    // The symbol's class comes first, then that of the type's own symbol, and 0 if there is
    // neither.
    case 0: return std::to_string(found ? found->symClass : subtype ? subtype->symClass : 0);
    case 1: return std::to_string(static_cast<uint64_t>(dtype));
    case 2:
      return dtype == DT_NOTYPE ? "0" : std::to_string(symDataTypeTable[dtypeRowType(dtype)].dclass);
    case 3:
    case 4: {
      std::string text = symUcase(symTypeToStr(dtype, subtype, length, false));
      // Kind 4 turns the text of kind 3 into something usable within a name: "T * 5" becomes
      // "T___5", one underscore for each replaced character.
      if (kind == 4)
        for (char& c : text)
          if (c == ' ' || c == '.' || c == '(' || c == ')' || c == '*') c = '_';
      return text;
    }
    case 5: {
      // Without a symbol or a type there is nothing to mangle, so the answer is "0".
      if (!found && dtype == DT_NOTYPE) return "0";
      std::string text;
      symMangleTypeInto(text, dtype, subtype, 0);
      return text;
    }
    case 6: return found ? "-1" : "0";
    default: *error = ERR_SYNTAX; return "-1";
  }
}

// The wide twins, for Unicode sources: the argument texts keep characters
// beyond 8 bits.
bool presentW(const MacroArgs* args, int i) { return i < args->count && !args->wtext[i].empty(); }

// Tests and joins the wide texts, so units above 255 reach the result unchanged.
std::u16string joinW(const MacroArgs* args, int32_t* error) {
  if (!presentW(args, 0) || !presentW(args, 1)) {
    *error = ERR_ARG_COUNT_MISMATCH;
    return u"";
  }
  return args->wtext[0] + args->wtext[1];
}

// Same doubling and '$' prefix as quote, on units.
std::u16string quoteW(const MacroArgs* args, int32_t*) {
  if (!presentW(args, 0)) return u"\"\"";
  std::u16string out = u"$\"";
  for (char16_t c : args->wtext[0]) {
    if (c == u'"') out += u'"';
    out += c;
  }
  return out + u"\"";
}

std::u16string undoubleW(const std::u16string& text) {
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    if (text[i] == u'"' && i + 1 < text.size() && text[i + 1] == u'"') ++i;
  }
  return out;
}

// Strips the same two literal forms as unquote, with the same minimum lengths, and returns other
// text unchanged.
std::u16string unquoteW(const MacroArgs* args, int32_t*) {
  if (!presentW(args, 0)) return u"";
  const std::u16string& arg = args->wtext[0];
  if (arg.size() >= 3 && arg[0] == u'$' && arg[1] == u'"' && arg.back() == u'"')
    return undoubleW(arg.substr(2, arg.size() - 3));
  if (arg.size() >= 2 && arg[0] == u'"' && arg.back() == u'"') return undoubleW(arg.substr(1, arg.size() - 2));
  return arg;
}

std::u16string evalW(const MacroArgs* args, int32_t* error) {
  return presentW(args, 0) ? ppEvalArgTextW(args->wtext[0], error) : u"";
}

std::u16string iifW(const MacroArgs* args, int32_t* error) {
  if (!presentW(args, 0) || !presentW(args, 1) || !presentW(args, 2)) {
    *error = ERR_ARG_COUNT_MISMATCH;
    return u"";
  }
  // Evaluated wide, so a condition may hold characters beyond 8 bits; the narrowing for textIsTrue
  // below does not affect the returned branch.
  std::u16string value = ppEvalArgTextW(args->wtext[0], error);
  if (*error || evalReported) return u"";
  return textIsTrue(ppNarrow(value)) ? args->wtext[1] : args->wtext[2];
}

// One table row: what ppBuiltinsInit needs to define a macro whose result comes from a callback
// instead of a stored body.
struct BuiltinMacroFn {
  const char* name;
  int64_t flags;
  PpMacroFn callback;
  // A row that uses all three names has no null; the array's end stops the loop then.
  std::array<const char*, 3> params;  // null ends the list
  PpMacroFnW wcallback;               // null: the narrow one serves
};

// The size has to equal the number of rows. If it were larger, the spare rows would be zeroed and
// ppBuiltinsInit would pass on a null name.
constexpr std::array<BuiltinMacroFn, 13> kBuiltins = {{
    {"__ZQ_UNIQUEID_PUSH__", DEFINE_NEEDPARENS, uniqueIdPush, {"ID", nullptr, nullptr}, nullptr},
    {"__ZQ_UNIQUEID__", DEFINE_NEEDPARENS, uniqueId, {"ID", nullptr, nullptr}, nullptr},
    {"__ZQ_UNIQUEID_POP__", DEFINE_NEEDPARENS, uniqueIdPop, {"ID", nullptr, nullptr}, nullptr},
    {"__ZQ_ARG_COUNT__", DEFINE_NEEDPARENS | DEFINE_VARIADIC, argCount, {"ARGS", nullptr, nullptr}, nullptr},
    {"__ZQ_ARG_EXTRACT__", DEFINE_NEEDPARENS | DEFINE_VARIADIC, argExtract, {"ARGNUM", "ARGS", nullptr}, argExtractW},
    {"__ZQ_ARG_LEFTOF__", DEFINE_NEEDPARENS | DEFINE_VARIADIC, argLeftOf, {"ARG", "SEP", "RET"}, argLeftOfW},
    {"__ZQ_ARG_RIGHTOF__", DEFINE_NEEDPARENS | DEFINE_VARIADIC, argRightOf, {"ARG", "SEP", "RET"}, argRightOfW},
    {"__ZQ_JOIN__", DEFINE_NEEDPARENS, join, {"L", "R", nullptr}, joinW},
    {"__ZQ_QUOTE__", DEFINE_NEEDPARENS, quote, {"ARG", nullptr, nullptr}, quoteW},
    {"__ZQ_UNQUOTE__", DEFINE_NEEDPARENS, unquote, {"ARG", nullptr, nullptr}, unquoteW},
    {"__ZQ_EVAL__", DEFINE_NEEDPARENS, eval, {"ARG", nullptr, nullptr}, evalW},
    {"__ZQ_IIF__", DEFINE_NEEDPARENS, iif, {"CMPEXPR", "TEXPR", "FEXPR"}, iifW},
    {"__ZQ_QUERY_SYMBOL__", DEFINE_NEEDPARENS, querySymbol, {"WHAT", "SYM", nullptr}, nullptr},
}};

}  // namespace

namespace {

// Here too the unused second parameter selects the width, which lets evalArgText be written once
// for both.
std::string literalSource(const Symbol* lit, std::string*) { return symStrLitToSource(lit); }
std::u16string literalSource(const Symbol* lit, std::u16string*) { return symStrLitToSourceW(lit); }
std::string constText(AstNode* tree, std::string*) { return astConstToStr(tree); }
std::u16string constText(AstNode* tree, std::u16string*) { return astConstToWstr(tree); }
std::string narrowText(const std::string& text) { return text; }
std::string narrowText(const std::u16string& text) { return ppNarrow(text); }

template <typename Str>
Str evalArgText(const Str& text, int32_t* error) {
  Str* const width = nullptr;
  // Cleared at the start of every evaluation, before any early return, so callers must test it
  // right after the call that concerns them.
  evalReported = false;
  if (cfgEnv.includeLevel >= CFG_INCLUDE_LEVELS) {
    *error = ERR_RECURSION_TOO_DEEP;
    return Str();
  }
  // Empty text gives an empty result and counts as no failure.
  if (text.empty()) return Str();
  int32_t failure = 0;
  Str result;
  Str input = text;
  // Ends the text like a source line, so that the parser stops at a TK_EOL.
  input += typename Str::value_type('\n');
  constexpr bool isWide = std::is_same_v<Str, std::u16string>;
  // Runs inside the pushed context. It only records a failure, because the message and the
  // skipping of the line belong to the caller's context, which is back after the pop.
  auto body = [&] {
    AstNode* tree = parseExpression();
    if (!tree) {
      failure = ERR_SYNTAX;
      return;
    }
    // Folding comes before the tests below: "2+3" is an operator node until it is reduced to a
    // constant.
    tree = astOptimizeTree(tree);
    // String literals are recognised by their symbol and turned back into source text. The result
    // is built before the tree is deleted.
    if (Symbol* lit = astGetLiteralSymbol(tree)) {
      result = literalSource(lit, width);
      astDeleteTree(tree);
    } else if (tree->cls == AST_NODECLASS_CONST) {
      result = constText(tree, width);
    } else {
      failure = ERR_EXPECTED_CONST;
      astDeleteTree(tree);
    }
    // The expression has to use up the whole text: "1 2" parses as 1 and is then refused. An
    // earlier failure is kept, as it is the more exact message.
    if (!failure && lexPeekTokenId(0) != TK_EOL && lexPeekTokenId(0) != TK_EOF) failure = ERR_SYNTAX;
  };
  bool ran;
  if constexpr (isWide)
    ran = withTextContext({}, input, true, body);
  else
    ran = withTextContext(input, {}, false, body);
  // The text was too long or no context could be pushed. Nothing was parsed, and the caller
  // reports the error.
  if (!ran) {
    *error = ERR_RECURSION_TOO_DEEP;
    return Str();
  }
  if (failure) {
    // Shows the text as the user wrote it, without the line end added above, narrowed for a
    // Unicode source.
    diagErrorEx(failure, narrowText(text).c_str(), 0, DIAG_COMMA, nullptr);
    // The error is reported here: the expansion itself goes on empty, and
    // the rest of the line is dropped rather than read without it.
    result.clear();
    evalReported = true;
    ppSkipRestOfLine();
  }
  return result;
}

}  // namespace

std::string ppEvalArgText(const std::string& text, int32_t* error) { return evalArgText(text, error); }
std::u16string ppEvalArgTextW(const std::u16string& text, int32_t* error) { return evalArgText(text, error); }

void ppBuiltinsInit() {
  // Names pushed before this call must not show up in what is compiled next.
  uniqueIds.clear();
  for (const BuiltinMacroFn& row : kBuiltins) {
    MacroParam* first = nullptr;
    MacroParam* prev = nullptr;
    int64_t count = 0;
    for (const char* name : row.params) {
      if (!name) break;
      // Appends to the chain, so parameters keep the order of the row, which is the order the
      // callbacks index their arguments by.
      prev = ppAddMacroParam(prev, name);
      // ppAddMacro takes the head of the list, while prev moves on to its end.
      if (!first) first = prev;
      ++count;
    }
    // Done after each row, before the next one adds its own names; "ID", "ARG" and "ARGS" occur in
    // several rows.
    ppClearMacroParamNames();
    // The body is null because the text comes from the callbacks stored below.
    if (Symbol* sym = ppAddMacro(row.name, nullptr, count, first, row.flags)) {
      // Kept as an untyped pointer: whoever calls it must cast it back to PpMacroFn, and the one
      // below to PpMacroFnW.
      sym->def.textCallback = reinterpret_cast<void*>(row.callback);
      sym->def.wtextCallback = reinterpret_cast<void*>(row.wcallback);
    }
  }
}
