// Macro expansion by text: the replacement (for a function-like macro built
// from arguments collected straight from the character stream) is pushed in
// front of the context's pending text and read again, so names in it expand
// in turn. A macro whose own replacement is still being read is refused
// (ERR_RECURSIVE_DEFINE), however the texts of other macros are nested around the name:
// every expansion ends.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/cfg.h"
#include "base/diag.h"
#include "lex/lex.h"
#include "lex/pp.h"

namespace {

// The macros whose texts held a name: a node per replacement (its macro)
// that links to the nodes of the texts read around the name. Texts made
// inside a text share its node instead of copying its chain, so doubling
// macros cost what they make, not the square of their nesting.
struct ChainNode {
  Symbol* sym = nullptr;
  std::vector<std::shared_ptr<ChainNode>> from;
  uint64_t seen = 0;  // mark of the last search that reached it
  // A bit per macro reachable from it, by a hash of the symbol: a clear bit
  // answers most searches at once.
  std::array<uint64_t, 4> reach{};
  ChainNode() = default;
  ChainNode(const ChainNode&) = delete;
  ChainNode& operator=(const ChainNode&) = delete;
  ~ChainNode();
};

// A long chain goes a node at a time, not by recursion.
ChainNode::~ChainNode() {
  std::vector<std::shared_ptr<ChainNode>> drop = std::move(from);
  while (!drop.empty()) {
    std::shared_ptr<ChainNode> node = std::move(drop.back());
    drop.pop_back();
    if (node && node.use_count() == 1) {
      for (auto& f : node->from) drop.push_back(std::move(f));
      node->from.clear();
    }
  }
}

// A replacement still being read: its chain node, the pending units that
// follow its text (the text is read while more than that is pending), and
// the push serials of itself and of the last push before its name was read.
struct ActiveText {
  std::shared_ptr<ChainNode> node;
  int64_t after;
  uint64_t pushed;
  uint64_t named;
};

struct ExpandState {
  std::vector<ActiveText> active;
  std::vector<ActiveText> expanding;  // expansions whose text is being built
  int32_t depth;  // function-like expansions collecting or building
  bool overflowed;  // the pending text outgrew its limit: nothing expands any more
  uint64_t pushes;  // replacements pushed so far
  uint64_t searches;  // chain searches so far
  std::vector<ChainNode*> todo;  // the nodes a search has yet to visit
};

// Macro text waiting to be read, in characters. Macros whose texts leave
// parentheses open can grow without end; past this the pass is abandoned.
constexpr int64_t kMaxPendingText = int64_t{1} << 20;
// Macro text made by one run of overlapping expansions: macros that double
// each other make it exponentially fast while little of it is pending.
constexpr int64_t kMaxMadeText = int64_t{1} << 22;

ExpandState ex{};

unsigned reachBit(const Symbol* sym) {
  return static_cast<unsigned>((reinterpret_cast<uintptr_t>(sym) >> 4) * 0x9E3779B97F4A7C15u >> 56);
}

void addReach(std::array<uint64_t, 4>& reach, const Symbol* sym) {
  const unsigned bit = reachBit(sym);
  reach[bit >> 6] |= uint64_t{1} << (bit & 63);
}

// Whether sym is among the macros of the texts a new text's node links to
// (its reach holds theirs).
bool chainHolds(const ChainNode& self, const Symbol* sym) {
  const unsigned bit = reachBit(sym);
  if (!(self.reach[bit >> 6] >> (bit & 63) & 1)) return false;
  const uint64_t mark = ++ex.searches;
  std::vector<ChainNode*>& todo = ex.todo;
  todo.clear();
  for (const auto& f : self.from) todo.push_back(f.get());
  while (!todo.empty()) {
    ChainNode* node = todo.back();
    todo.pop_back();
    if (node->seen == mark) continue;
    node->seen = mark;
    if (node->sym == sym) return true;
    for (const auto& f : node->from) todo.push_back(f.get());
  }
  return false;
}

constexpr LexCheckFlags kArgFlags =
    LEXCHECK_NOPERIOD | LEXCHECK_KEEPQUOTES | LEXCHECK_RAWTEXT | LEXCHECK_KEEPBLANKS;
constexpr LexCheckFlags kSkipFlags =
    LEXCHECK_NODEFINE | LEXCHECK_KEEPBLANKS | LEXCHECK_RAWTEXT | LEXCHECK_KEEPQUOTES | LEXCHECK_NOLOOKUP;

template <typename Str>
Str trimSpaces(const Str& text) {
  using Ch = typename Str::value_type;
  size_t start = text.find_first_not_of(Ch(' '));
  if (start == Str::npos) return Str();
  size_t end = text.find_last_not_of(Ch(' '));
  return text.substr(start, end - start + 1);
}

// Token and body texts in the width of the variant.
void appendText(std::string& out, const char* text) { out += text; }
void appendText(std::u16string& out, const char* text) { out += ppWiden(text); }
void appendText(std::string& out, const char16_t* text) { out += ppNarrow(text); }
void appendText(std::u16string& out, const char16_t* text) { out += text; }

void appendToken(std::string& out, const Token& token) {
  if (lexTokenIsWide(&token))
    out += ppNarrow(token.wtext);
  else
    out += token.text;
}

void appendToken(std::u16string& out, const Token& token) {
  if (lexTokenIsWide(&token))
    out += token.wtext;
  else
    out += ppWiden(token.text);
}

// The rest of the statement after a refused name, up to its line end or
// (atColon) ':', read without expansion (pending text first, then the
// source); the line end stays.
void skipStatement(bool atColon = true) {
  Token scratch;
  for (;;) {
    int c = lexPeekChar();
    if (c == 0 || c == '\n' || c == '\r' || (atColon && c == ':')) break;
    lexReadToken(&scratch, kSkipFlags);
    if (scratch.id == TK_EOL || scratch.id == TK_EOF) break;
  }
}

bool checkGcc(Symbol* sym) {
  if (ppIsSkipping() || !(sym->def.flags & DEFINE_NOTGCC) || cfgGetOption(CFG_OPT_BACKEND) != CFG_BACKEND_GCC)
    return true;
  diagError(ERR_UNSUPPORTED_STMT_GCC);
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

std::string& argText(MacroArgs& args, int64_t i, std::string*) { return args.text[i]; }
std::u16string& argText(MacroArgs& args, int64_t i, std::u16string*) { return args.wtext[i]; }

// The replacement from a built-in's callback: a Unicode source uses the
// wide callback where the macro has one, else the narrow one on the
// arguments made narrow.
std::string callBuiltin(Symbol* sym, MacroArgs& args, int32_t* error, std::string*) {
  return reinterpret_cast<PpMacroFn>(sym->def.textCallback)(&args, error);
}

std::u16string callBuiltin(Symbol* sym, MacroArgs& args, int32_t* error, std::u16string*) {
  if (sym->def.wtextCallback) return reinterpret_cast<PpMacroFnW>(sym->def.wtextCallback)(&args, error);
  for (int i = 0; i <= PP_MAX_PARAMS; ++i) args.text[i] = ppNarrow(args.wtext[i]);
  return ppWiden(reinterpret_cast<PpMacroFn>(sym->def.textCallback)(&args, error));
}

void pushText(const std::string& text) { ppPushText(text); }
void pushText(const std::u16string& text) { ppPushTextW(text); }

// A function-like macro: false when it is not expanded here. Str is the
// text width of the source being read.
template <typename Str>
bool expandMacroCall(Symbol* sym) {
  using Ch = typename Str::value_type;
  Str* const width = nullptr;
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
    Str& arg = argText(args, i, width);
    bool endArg = false;
    switch (token.id) {
      case '(':
        ++level;
        appendToken(arg, token);
        break;
      case ')':
        if (--level > 0) {
          appendToken(arg, token);
        } else {
          ended = true;
          if (!(flags & DEFINE_NEEDPARENS) && !paren && args.count >= paramCount && ex.depth > 1) stop = ')';
        }
        break;
      case ',':
        if (level > 1) {
          arg += Ch(',');
          break;
        }
        if (!(flags & DEFINE_NEEDPARENS) && !variadic && !paren && args.count >= paramCount) {
          ended = true;
          if (ex.depth > 1) stop = ',';
          break;
        }
        args.count = (args.count > 1 ? args.count : 1) + 1;
        if (inRest) {
          arg += Ch(',');
        } else {
          endArg = true;
        }
        break;
      case TK_STMTSEP:
        if (paren) {
          appendToken(arg, token);
        } else {
          ended = true;
          stop = ':';
        }
        break;
      case TK_EOL:
      case TK_EOF:
        ended = true;
        if (paren)
          ppMacroError(sym, ERR_EXPECTED_RPAREN);
        else if (token.id == TK_EOL)
          stop = '\n';
        break;
      case TK_BLANKS: appendToken(arg, token); break;
      default:
        if (args.count == 0) args.count = 1;
        appendToken(arg, token);
        break;
    }
    if (ended || endArg) arg = trimSpaces(arg);
    if (ended) {
      int64_t left = paramCount - 1 - i;
      if (left > 1 || (left == 1 && !variadic)) ppMacroError(sym, ERR_ARG_COUNT_MISMATCH);
    } else if (endArg) {
      if (i == paramCount - 1) {
        ppMacroError(sym, ERR_ARG_COUNT_MISMATCH);
        if (paren) skipToClose();
        ended = true;
      } else {
        ++i;
        inRest = variadic && i == paramCount - 1;
      }
    }
  }

  Str out;
  if (sym->def.textCallback) {
    int32_t error = 0;
    Str value = callBuiltin(sym, args, &error, width);
    if (error == 0)
      out = value;
    else
      ppMacroError(sym, error);
  } else {
    for (auto* t = static_cast<const MacroToken*>(sym->def.body); t; t = t->next) {
      switch (t->kind) {
        case MT_PARAM: out += argText(args, reinterpret_cast<intptr_t>(t->value), width); break;
        case MT_STRINGIZE: {
          const Str& value = argText(args, reinterpret_cast<intptr_t>(t->value), width);
          if (value.empty()) {
            out += Ch('"');
            out += Ch('"');
            break;
          }
          out += Ch('$');
          out += Ch('"');
          for (Ch c : value) {
            if (c == Ch('"')) out += Ch('"');
            out += c;
          }
          out += Ch('"');
          break;
        }
        case MT_WTEXT:
          if (t->value) appendText(out, static_cast<const char16_t*>(t->value));
          break;
        default:
          if (t->value) appendText(out, static_cast<const char*>(t->value));
          break;
      }
    }
  }
  if (stop) out += Ch(stop);
  pushText(out);
  --ex.depth;
  return true;
}

bool expandDefine(Symbol* sym) {
  if (sym->def.paramCount > 0)
    return lexIsUnicodeSource() ? expandMacroCall<std::u16string>(sym) : expandMacroCall<std::string>(sym);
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
        diagError(ERR_EXPECTED_RPAREN);
    }
  }
  if (sym->dtype == DT_WSTRING) {
    const auto* body = static_cast<const char16_t*>(sym->def.body);
    ppPushTextW(body ? std::u16string_view(body, static_cast<size_t>(sym->length)) : std::u16string_view());
  } else {
    const char* body = static_cast<const char*>(sym->def.body);
    ppPushText(body ? std::string_view(body, static_cast<size_t>(sym->length)) : std::string_view());
  }
  return true;
}

}  // namespace

void ppExpandInit() {
  ex.active.clear();
  ex.expanding.clear();
  ex.depth = 0;
  ex.overflowed = false;
  ex.pushes = 0;
}

void ppSkipRestOfLine() { skipStatement(false); }

void ppMacroError(Symbol* sym, int32_t number) {
  std::string arg = std::string("expanding: ") + (sym->name ? sym->name : "");
  diagErrorEx(number, arg.c_str(), 0, DIAG_COMMA, nullptr);
}

std::u16string ppWiden(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char c : text) out += static_cast<char16_t>(static_cast<unsigned char>(c));
  return out;
}

std::string ppNarrow(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t u : text) out += u > 255 ? '?' : static_cast<char>(u);
  return out;
}

namespace {

// Writes text and then the held characters in front of the pending macro
// text. The pending text sits at the end of the buffer with room before it,
// so a push copies only what it adds; when the room runs out the buffer
// grows to leave as much room again as it holds.
template <typename Unit>
void pushUnits(LexContext* ctx, std::basic_string_view<Unit> text, const int* rest, int restCount) {
  const auto need = static_cast<intptr_t>(text.size()) + restCount;
  const intptr_t pending = ctx->macroPending > 0 ? static_cast<intptr_t>(ctx->macroPending) : 0;
  auto* base = static_cast<Unit*>(ctx->macroText.data);
  Unit* at = pending > 0 ? static_cast<Unit*>(const_cast<void*>(ctx->macroPos)) : base + ctx->macroText.length;
  if (!base || at - base < need) {
    std::basic_string<Unit> kept(at, static_cast<size_t>(pending));
    const intptr_t length = 2 * (need + pending) + 64;
    gbufResize(&ctx->macroText, length, static_cast<int32_t>(sizeof(Unit)), false);
    base = static_cast<Unit*>(ctx->macroText.data);
    base[length] = 0;
    at = base + length - pending;
    std::copy(kept.begin(), kept.end(), at);
  }
  at -= need;
  std::copy(text.begin(), text.end(), at);
  for (int k = 0; k < restCount; ++k) at[text.size() + k] = static_cast<Unit>(rest[k]);
  ctx->macroPos = at;
  ctx->macroPending = pending + need;
}

// Puts a replacement in front of the pending macro text, in the width of
// the source being read.
void pushReplacement(std::string_view narrow, std::u16string_view wide, bool isWide) {
  LexContext* ctx = lexContext();
  // Characters the reader has looked at beyond the current one were
  // already taken from the pending text: they go back after the push.
  int rest[2];
  int restCount = 0;
  if (ctx->char2 != -1) {
    rest[restCount++] = ctx->char0;
    rest[restCount++] = ctx->char1;
  } else if (ctx->char1 != -1) {
    rest[restCount++] = ctx->char0;
  }
  ctx->char0 = ctx->char1 = ctx->char2 = -1;
  const int64_t after = ctx->macroPending + restCount;
  const auto length = static_cast<int64_t>(isWide ? wide.size() : narrow.size());
  // A run of expansions starts when no macro text is being read.
  if (!ctx->expandingMacro && ctx->macroPending <= 0) ctx->macroMade = 0;
  ctx->macroMade += length;
  if (length + after > kMaxPendingText || ctx->macroMade > kMaxMadeText || ex.overflowed) {
    if (!ex.overflowed) {
      diagError(ERR_MACRO_TEXT_TOO_LONG);
      diagAbort();
    }
    ex.overflowed = true;
    // What was pending goes too: the pass reads no further.
    ctx->macroPending = 0;
    ex.active.clear();
    return;
  }
  if (lexIsUnicodeSource()) {
    if (isWide)
      pushUnits(ctx, wide, rest, restCount);
    else
      pushUnits(ctx, std::u16string_view(ppWiden(narrow)), rest, restCount);
  } else {
    if (isWide)
      pushUnits(ctx, std::string_view(ppNarrow(wide)), rest, restCount);
    else
      pushUnits(ctx, narrow, rest, restCount);
  }
  // Texts that ended before this point are done; the chain of the new
  // text keeps the macros they came from.
  std::erase_if(ex.active, [after](const ActiveText& t) { return t.after >= after; });
  ActiveText entry = ex.expanding.empty() ? ActiveText{} : ex.expanding.back();
  entry.after = after;
  entry.pushed = ++ex.pushes;
  ex.active.push_back(std::move(entry));
}

}  // namespace

void ppPushText(std::string_view text) { pushReplacement(text, {}, false); }
void ppPushTextW(std::u16string_view text) { pushReplacement({}, text, true); }

int ppMacroExpand(Symbol* sym, Symbol* expanding) {
  LexContext* ctx = lexContext();
  if (ex.overflowed) return 0;
  if (!expanding) {
    ex.active.clear();
  } else {
    // Texts that ended before the name began are no longer being read.
    int64_t start = ctx->macroPending + static_cast<int64_t>(sym->name ? strlen(sym->name) : 1);
    std::erase_if(ex.active, [start](const ActiveText& text) { return text.after >= start; });
  }
  // The innermost text's node reaches every text that was being read when
  // its own name was; only texts pushed since then need links of their own.
  auto node = std::make_shared<ChainNode>();
  node->sym = sym;
  const uint64_t since = ex.active.empty() ? 0 : ex.active.back().named;
  for (auto it = ex.active.rbegin(); it != ex.active.rend() && it->pushed > since; ++it)
    if (it->node) node->from.push_back(it->node);
  for (const auto& f : node->from)
    for (size_t w = 0; w < node->reach.size(); ++w) node->reach[w] |= f->reach[w];
  if (sym == expanding || chainHolds(*node, sym)) {
    diagError(ERR_RECURSIVE_DEFINE);
    skipStatement();
    return -1;
  }
  addReach(node->reach, sym);
  ex.expanding.push_back(ActiveText{std::move(node), 0, 0, ex.pushes});
  bool expanded = expandDefine(sym);
  ex.expanding.pop_back();
  if (!expanded) return 0;
  if (ctx->macroPending > 0 && !ctx->expandingMacro) ctx->expandingMacro = sym;
  ctx->char0 = -1;
  return -1;
}
