// Macro expansion by text: the replacement (for a function-like macro built
// from arguments collected straight from the character stream) is pushed in
// front of the context's pending text and read again, so names in it expand
// in turn. A macro whose own replacement is still being read is refused
// (error 89), however the texts of other macros are nested around the name:
// every expansion ends.
#include <cstring>
#include <vector>

#include "cfg.h"
#include "diag.h"
#include "lex.h"
#include "parse.h"
#include "pp.h"

namespace {

// A replacement still being read: its macro, the macros whose texts held
// the name it replaced (its chain), and the pending units that follow its
// text (the text is read while more than that is pending).
struct ActiveText {
  Symbol* sym;
  int64_t after;
  std::vector<Symbol*> chain;
};

struct ExpandState {
  std::vector<ActiveText> active;
  std::vector<ActiveText> expanding;  // expansions whose text is being built
  int32_t depth;  // function-like expansions collecting or building
};

ExpandState ex{};

constexpr LexCheckFlags kArgFlags =
    LEXCHECK_NOPERIOD | LEXCHECK_KEEPQUOTES | LEXCHECK_RAWTEXT | LEXCHECK_KEEPBLANKS;
constexpr LexCheckFlags kSkipFlags =
    LEXCHECK_NODEFINE | LEXCHECK_KEEPBLANKS | LEXCHECK_RAWTEXT | LEXCHECK_KEEPQUOTES | LEXCHECK_NOLOOKUP;

std::string trimSpaces(const std::string& text) {
  size_t start = text.find_first_not_of(' ');
  if (start == std::string::npos) return "";
  size_t end = text.find_last_not_of(' ');
  return text.substr(start, end - start + 1);
}

// The rest of the statement after a refused name, up to its line end or
// ':', read without expansion (pending text first, then the source).
void skipStatement() {
  Token scratch;
  for (;;) {
    int c = lexPeekChar();
    if (c == 0 || c == '\n' || c == '\r' || c == ':') break;
    lexReadToken(&scratch, kSkipFlags);
    if (scratch.id == TK_EOL || scratch.id == TK_EOF) break;
  }
}

bool checkGcc(Symbol* sym) {
  if (ppIsSkipping() || !(sym->def.flags & DEFINE_NOTGCC) || cfgGetOption(CFG_OPT_BACKEND) != CFG_BACKEND_GCC)
    return true;
  diagError(286);
  return false;
}

// Skips to the ')' that closes the argument list (level 1 now).
void skipToClose() {
  Token scratch;
  int level = 1;
  while (level > 0) {
    lexReadToken(&scratch, kSkipFlags);
    if (scratch.id == TK_EOL || scratch.id == TK_EOF) break;
    if (scratch.id == '(') ++level;
    if (scratch.id == ')') --level;
  }
}

// A function-like macro: false when it is not expanded here.
bool expandMacroCall(Symbol* sym) {
  const int64_t flags = sym->def.flags;
  const int64_t paramCount = sym->def.paramCount;
  const bool variadic = (flags & DEFINE_VARIADIC) != 0;
  bool hadBlanks = lexSkipBlanks() != 0;
  bool paren = lexPeekChar() == '(';
  if (flags & DEFINE_NEEDPARENS) {
    if (!paren) return false;
  } else {
    paren = paren && !hadBlanks;
  }
  if (!checkGcc(sym)) return false;
  ++ex.depth;
  if (paren) lexEatChar();

  MacroArgs args;
  args.count = 0;
  int level = 1;
  char stop = 0;
  int64_t i = 0;
  bool inRest = variadic && paramCount == 1;
  bool ended = false;
  Token token;
  while (!ended) {
    lexReadToken(&token, kArgFlags);
    bool endArg = false;
    switch (token.id) {
      case '(':
        ++level;
        args.text[i] += token.text;
        break;
      case ')':
        if (--level > 0) {
          args.text[i] += token.text;
        } else {
          ended = true;
          if (!(flags & DEFINE_NEEDPARENS) && !paren && args.count >= paramCount && ex.depth > 1) stop = ')';
        }
        break;
      case ',':
        if (level > 1) {
          args.text[i] += ',';
          break;
        }
        if (!(flags & DEFINE_NEEDPARENS) && !variadic && !paren && args.count >= paramCount) {
          ended = true;
          if (ex.depth > 1) stop = ',';
          break;
        }
        args.count = (args.count > 1 ? args.count : 1) + 1;
        if (inRest) {
          args.text[i] += ',';
        } else {
          endArg = true;
        }
        break;
      case TK_STMTSEP:
        if (paren) {
          args.text[i] += token.text;
        } else {
          ended = true;
          stop = ':';
        }
        break;
      case TK_EOL:
      case TK_EOF:
        ended = true;
        if (paren)
          ppMacroError(sym, 7);
        else if (token.id == TK_EOL)
          stop = '\n';
        break;
      case TK_BLANKS: args.text[i] += token.text; break;
      default:
        if (args.count == 0) args.count = 1;
        args.text[i] += token.text;
        break;
    }
    if (ended || endArg) args.text[i] = trimSpaces(args.text[i]);
    if (ended) {
      int64_t left = paramCount - 1 - i;
      if (left > 1 || (left == 1 && !variadic)) ppMacroError(sym, 1);
    } else if (endArg) {
      if (i == paramCount - 1) {
        ppMacroError(sym, 1);
        if (paren) skipToClose();
        ended = true;
      } else {
        ++i;
        inRest = variadic && i == paramCount - 1;
      }
    }
  }

  std::string out;
  if (sym->def.textCallback) {
    int32_t error = 0;
    std::string value = reinterpret_cast<PpMacroFn>(sym->def.textCallback)(&args, &error);
    if (error == 0)
      out = value;
    else
      ppMacroError(sym, error);
  } else {
    for (auto* t = static_cast<const MacroToken*>(sym->def.body); t; t = t->next) {
      switch (t->kind) {
        case MT_PARAM: out += args.text[reinterpret_cast<intptr_t>(t->value)]; break;
        case MT_STRINGIZE: {
          const std::string& arg = args.text[reinterpret_cast<intptr_t>(t->value)];
          if (arg.empty()) {
            out += "\"\"";
            break;
          }
          out += "$\"";
          for (char c : arg) {
            if (c == '"') out += '"';
            out += c;
          }
          out += '"';
          break;
        }
        default:
          if (t->value) out += static_cast<const char*>(t->value);
          break;
      }
    }
  }
  if (stop) out += stop;
  ppPushText(out);
  --ex.depth;
  return true;
}

bool expandDefine(Symbol* sym) {
  if (sym->def.paramCount > 0) return expandMacroCall(sym);
  if (sym->def.textCallback) {
    const char* value = reinterpret_cast<PpTextFn>(sym->def.textCallback)();
    std::string text = value ? value : "";
    if (sym->def.flags & DEFINE_QUOTED) text = "$\"" + text + "\"";
    ppPushText(text);
    return true;
  }
  if (sym->def.emptyParens) {
    bool blanks = lexSkipBlanks() != 0;
    bool paren = lexPeekChar() == '(';
    if ((sym->def.flags & DEFINE_NEEDPARENS) && !paren) return false;
    if (!(sym->def.flags & DEFINE_NEEDPARENS) && blanks) paren = false;
    if (paren) {
      lexEatChar();
      lexSkipBlanks();
      if (lexPeekChar() == ')')
        lexEatChar();
      else
        diagError(7);
    }
  }
  const char* body = static_cast<const char*>(sym->def.body);
  ppPushText(body ? std::string_view(body, static_cast<size_t>(sym->length)) : std::string_view());
  return true;
}

}  // namespace

void ppExpandInit() {
  ex.active.clear();
  ex.expanding.clear();
  ex.depth = 0;
}

void ppMacroError(Symbol* sym, int32_t number) {
  std::string arg = std::string("expanding: ") + (sym->name ? sym->name : "");
  diagErrorEx(number, arg.c_str(), 0, DIAG_COMMA, nullptr);
}

void ppPushText(std::string_view text) {
  LexContext* ctx = lexContext();
  std::string rest;
  // Characters the reader has looked at beyond the current one were
  // already taken from the pending text: they go back after the push.
  if (ctx->char2 != -1) {
    rest += static_cast<char>(ctx->char0);
    rest += static_cast<char>(ctx->char1);
  } else if (ctx->char1 != -1) {
    rest += static_cast<char>(ctx->char0);
  }
  ctx->char0 = ctx->char1 = ctx->char2 = -1;
  const int64_t after = ctx->macroPending + static_cast<int64_t>(rest.size());
  if (lexIsUnicodeSource()) {
    std::u16string wide(text.begin(), text.end());
    for (char c : rest) wide += static_cast<char16_t>(static_cast<unsigned char>(c));
    if (ctx->macroPending > 0) wide.append(static_cast<const char16_t*>(ctx->macroPos), ctx->macroPending);
    gbufWSetLength(&ctx->macroText, static_cast<intptr_t>(wide.size()));
    memcpy(gbufWText(&ctx->macroText), wide.data(), wide.size() * sizeof(char16_t));
    ctx->macroPos = gbufWText(&ctx->macroText);
    ctx->macroPending = static_cast<int64_t>(wide.size());
  } else {
    std::string all(text);
    all += rest;
    if (ctx->macroPending > 0) all.append(static_cast<const char*>(ctx->macroPos), ctx->macroPending);
    gbufAssignN(&ctx->macroText, all);
    ctx->macroPos = gbufText(&ctx->macroText);
    ctx->macroPending = static_cast<int64_t>(all.size());
  }
  // Texts that ended before this point are done; the chain of the new
  // text keeps the macros they came from.
  std::erase_if(ex.active, [after](const ActiveText& t) { return t.after >= after; });
  ActiveText entry = ex.expanding.empty() ? ActiveText{} : ex.expanding.back();
  entry.after = after;
  ex.active.push_back(std::move(entry));
}

int ppMacroExpand(Symbol* sym, Symbol* expanding) {
  LexContext* ctx = lexContext();
  if (!expanding) {
    ex.active.clear();
  } else {
    // Texts that ended before the name began are no longer being read.
    int64_t start = ctx->macroPending + static_cast<int64_t>(sym->name ? strlen(sym->name) : 1);
    std::erase_if(ex.active, [start](const ActiveText& text) { return text.after >= start; });
  }
  ActiveText self{sym, 0, {}};
  for (const ActiveText& text : ex.active) {
    self.chain.push_back(text.sym);
    self.chain.insert(self.chain.end(), text.chain.begin(), text.chain.end());
  }
  bool recursive = sym == expanding;
  for (Symbol* outer : self.chain)
    if (outer == sym) recursive = true;
  if (recursive) {
    diagError(89);
    skipStatement();
    return -1;
  }
  ex.expanding.push_back(std::move(self));
  bool expanded = expandDefine(sym);
  ex.expanding.pop_back();
  if (!expanded) return 0;
  if (ctx->macroPending > 0 && !ctx->expandingMacro) ctx->expandingMacro = sym;
  ctx->char0 = -1;
  return -1;
}
