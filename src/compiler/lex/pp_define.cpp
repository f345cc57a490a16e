// Macro definition: #define and #macro, the define-symbol records and their
// parameter and body-token lists. A function-like body is a token list in
// which parameter uses are replaced by their index; an object-like body is
// plain text. Every macro lives in the global name table.
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "base/cfg.h"
#include "base/diag.h"
#include "base/util.h"
#include "lex/lex.h"
#include "lex/pp.h"
#include "parse/parse.h"

namespace {

// Turns a #define or #macro line into a define symbol and frees such symbols again. ppDefine reads
// the name, then the optional parameter list, then the body. With no parameters the body goes
// through defineText as plain text, otherwise readMacroBody builds a token list that ppAddMacro
// attaches to the symbol. ppAddMacroParam fills paramNames while the list is parsed and
// readMacroBody looks names up in it, so the map must stay filled until the body has been read.
// ppDeleteDefine tells the two body forms apart by the parameter count, so count and form must
// agree.
constexpr LexCheckFlags kDefFlags =
    LEXCHECK_NODEFINE | LEXCHECK_KEEPBLANKS | LEXCHECK_RAWTEXT | LEXCHECK_KEEPQUOTES | LEXCHECK_NOLOOKUP;
// For the token after a '#' in a body. LEXCHECK_DIRECTIVE is added so that an inner macro or
// endmacro is told by its PP_ id, and LEXCHECK_KEEPBLANKS is left out.
constexpr LexCheckFlags kPeekFlags =
    LEXCHECK_DIRECTIVE | LEXCHECK_NOLOOKUP | LEXCHECK_KEEPQUOTES | LEXCHECK_RAWTEXT | LEXCHECK_NODEFINE;

// Parameter names of the macro being defined, upper-cased.
std::map<std::string, MacroParam*> paramNames;

// The caller owns the copy and releases it with free(), so it has to come from malloc. An empty
// view gives a one-byte empty string, not null.
char* copyText(std::string_view text) {
  char* copy = static_cast<char*>(malloc(text.size() + 1));
  memcpy(copy, text.data(), text.size());
  copy[text.size()] = 0;
  return copy;
}

// Folds a to z only, by subtracting 32 ('a' 97 becomes 'A' 65), so other bytes pass unchanged
// whatever the locale. Parameter names and body names must both go through here, or Foo in the
// body would miss the parameter FOO.
std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

// Null and empty text fail. "x1" passes, while "1x" and "a.b" do not.
bool isIdentifier(const char* text) {
  if (!text || !*text) return false;
  auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (!alpha(text[0])) return false;
  for (const char* p = text + 1; *p; ++p)
    if (!alpha(*p) && !(*p >= '0' && *p <= '9')) return false;
  return true;
}

// Returns null when symNew makes no symbol, so each caller tests the result before filling it in.
// Resetting def gives the fields that a caller leaves alone, such as paramCount for text defines,
// their default.
Symbol* newDefine(std::string_view name, Dtype dtype) {
  Symbol* sym = symNew(SYM_NEW_HASHED, nullptr, symGlobalList(), &symGlobalNamespace()->ns.hashNode,
                       SYM_DEFINE, name, nullptr, dtype, nullptr, 0, 0);
  if (!sym) return nullptr;
  sym->def = SymDefinePart{};
  return sym;
}

// The caller must take the result as its new tail. A null tail starts a new list.
MacroToken* appendText(MacroToken* tail, std::string_view text) {
  MacroToken* token = ppAddMacroToken(tail, MT_TEXT);
  token->value = copyText(text);
  return token;
}

// Drops trailing blank text tokens; returns the new tail (null: none left).
MacroToken* stripTrailingBlanks(MacroToken* tail) {
  // Testing the first character is enough because readMacroBody stores a blank or a line break as
  // a token of its own. Parameter tokens end the loop before value is read as text, since theirs
  // is an index.
  while (tail && tail->kind == MT_TEXT) {
    const char* text = static_cast<const char*>(tail->value);
    if (!text || !(text[0] == ' ' || text[0] == '\t' || text[0] == '\n')) break;
    tail = ppFreeMacroToken(tail);
  }
  return tail;
}

// The body of a function-like macro: tokens up to the line end (#define) or
// the matching #endmacro (#macro).
MacroToken* readMacroBody(bool isMacro) {
  MacroToken* head = nullptr;
  MacroToken* tail = nullptr;
  // Counts inner #macro lines, whose #endmacro belongs to the body. With one inner macro it goes
  // 0, 1, 0, and the next #endmacro ends the outer body.
  int nest = 0;
  auto add = [&](MacroToken* token) {
    if (!head) head = token;
    tail = token;
  };
  for (;;) {
    bool stringize = false;
    TokenId id = lexPeekTokenId(kDefFlags);
    if (id == TK_EOF) {
      if (isMacro) diagError(ERR_EXPECTED_ENDMACRO);
      break;
    }
    if (id == TK_EOL) {
      if (!isMacro) break;
      // A line break is stored only once the body has a token, so empty lines at the start vanish.
      if (head) add(appendText(tail, "\n"));
      lexAdvance(kDefFlags);
      continue;
    }
    if (id == TK_COMMENT) {
      // In a #define the comment ends the body and stays unread, as ppParseDirective takes it with
      // parseComment.
      if (!isMacro) break;
      // Stops in front of the line end, so the next turn still records the line break.
      while (lexPeekTokenId(kDefFlags) != TK_EOL && lexPeekTokenId(kDefFlags) != TK_EOF)
        lexAdvance(kDefFlags | LEXCHECK_NOLINECONT);
      continue;
    }
    if (id == TK_BLANKS) {
      if (head) add(appendText(tail, " "));
      lexAdvance(kDefFlags);
      continue;
    }
    if (id == '#') {
      TokenId next = lexLookAheadId(1, kPeekFlags);
      // Both '#' are dropped and nothing is stored, so a##b leaves the tokens a and b side by side
      // and they join on expansion.
      if (next == '#') {
        lexAdvance(kDefFlags);
        lexAdvance(kDefFlags | LEXCHECK_NOLINECONT);
        continue;
      }
      // The '#' of an inner #macro or #endmacro is not consumed here. It falls through and is
      // stored as text, and the word after it follows on the next turn.
      if (isMacro && next == PP_MACRO) {
        ++nest;
      } else if (isMacro && next == PP_ENDMACRO) {
        if (nest == 0) {
          lexAdvance(kDefFlags);
          // The endmacro word is passed with plain flags, because what follows is the ordinary end
          // of a directive line.
          lexAdvance(0);
          tail = stripTrailingBlanks(tail);
          // If the strip freed the whole list, head would point at freed memory.
          if (!tail) head = nullptr;
          break;
        }
        --nest;
      } else if (next == TK_NAME) {
        // Steps over the '#' so that the name is the current token. Whether it is a parameter is
        // known only after the lookup below.
        lexAdvance(kDefFlags);
        stringize = true;
      }
    }
    Token* token = lexCurToken();
    if (token->tclass == TC_NAME || token->tclass == TC_KEYWORD || token->tclass == TC_BUILTINKW) {
      std::string name = upper(std::string_view(token->text).substr(0, LEX_MAX_NAME));
      auto found = paramNames.find(name);
      if (found != paramNames.end()) {
        MacroToken* param = ppAddMacroToken(tail, stringize ? MT_STRINGIZE : MT_PARAM);
        // The index itself is stored in the pointer field, not an address: the second parameter is
        // kept as the value 1.
        param->value = reinterpret_cast<void*>(static_cast<intptr_t>(found->second->index));
        add(param);
      } else {
        // A '#' before a name that is no parameter was already consumed, so it is put back in
        // front of the text.
        add(appendText(tail, (stringize ? std::string("#") : std::string()) + token->text));
      }
    } else if (lexTokenIsWide(token)) {
      // A literal of a Unicode source keeps its wide text.
      MacroToken* wide = ppAddMacroToken(tail, MT_WTEXT);
      // The length excludes the terminator, which the copy takes along: two units need 6 bytes.
      size_t units = std::char_traits<char16_t>::length(token->wtext);
      auto* copy = static_cast<char16_t*>(malloc((units + 1) * sizeof(char16_t)));
      memcpy(copy, token->wtext, (units + 1) * sizeof(char16_t));
      wide->value = copy;
      add(wide);
    } else {
      add(appendText(tail, lexTokenText()));
    }
    lexAdvance(kDefFlags);
  }
  return head;
}

// The body text of an object-like macro, widened when it is 8-bit.
std::u16string bodyTextW(const Symbol* sym) {
  if (!sym->def.body) return u"";
  // The dtype says which character width the untyped body pointer has. The caller must first rule
  // out a macro with parameters, whose body is a token list.
  if (sym->dtype == DT_WSTRING) return static_cast<const char16_t*>(sym->def.body);
  return ppWiden(static_cast<const char*>(sym->def.body));
}

// An object-like body: the rest of the line, or the #macro lines; a
// Unicode source keeps it as wide text. A redefinition with the same text
// is accepted whatever the encodings of the two files.
void defineText(Symbol* existing, const std::string& name, int64_t emptyParens, bool isMacro, int64_t flags) {
  std::u16string wide;
  if (lexIsUnicodeSource()) {
    wide = ppReadDirectiveTextW(isMacro);
    // A new name is stored in the width of its own source. The text is widened only to compare it
    // with an existing definition.
    if (!existing) {
      (void)ppAddDefineW(name, wide.c_str(), static_cast<int64_t>(wide.size()), emptyParens, nullptr, flags);
      return;
    }
  } else {
    std::string text = ppReadDirectiveText(isMacro);
    if (!existing) {
      (void)ppAddDefine(name, text.c_str(), static_cast<int64_t>(text.size()), emptyParens, nullptr, flags);
      return;
    }
    wide = ppWiden(text);
  }
  // The count and dtype tests must come before bodyTextW, which reads the body as characters. With
  // N defined as 10, a second "#define N 10" returns silently and "#define N 11" reaches the
  // error, with the first definition kept.
  if (existing->def.paramCount <= 0 && (existing->dtype == DT_ZSTRING || existing->dtype == DT_WSTRING) &&
      !existing->def.textCallback && existing->def.body && wide == bodyTextW(existing))
    return;
  diagErrorEx(ERR_DUPLICATED_DEFINITION, name.c_str(), 0, DIAG_COMMA, nullptr);
}

}  // namespace

Symbol* ppAddDefine(std::string_view name, const char* text, int64_t length, int64_t emptyParens,
                    PpTextFn callback, int64_t flags) {
  Symbol* sym = newDefine(name, DT_ZSTRING);
  if (!sym) return nullptr;
  // Exactly length bytes are copied, so the text need not end there. Null text is stored as an
  // empty string with length 0, not as a null body.
  sym->def.body = copyText(text ? std::string_view(text, static_cast<size_t>(length)) : std::string_view());
  sym->length = text ? length : 0;
  sym->def.emptyParens = emptyParens;
  // Kept as an untyped pointer, so it has to be cast back to PpTextFn before it is called.
  sym->def.textCallback = reinterpret_cast<void*>(callback);
  sym->def.flags = flags;
  return sym;
}

// The length counts char16_t units, not bytes: three units allocate 8 bytes with the terminator.
Symbol* ppAddDefineW(std::string_view name, const char16_t* text, int64_t length, int64_t emptyParens,
                     PpTextFn callback, int64_t flags) {
  Symbol* sym = newDefine(name, DT_WSTRING);
  if (!sym) return nullptr;
  size_t units = text ? static_cast<size_t>(length) : 0;
  auto* copy = static_cast<char16_t*>(malloc((units + 1) * sizeof(char16_t)));
  // memcpy must not get a null source even for zero bytes, hence the test.
  if (units) memcpy(copy, text, units * sizeof(char16_t));
  copy[units] = 0;
  sym->def.body = copy;
  sym->length = static_cast<int64_t>(units);
  sym->def.emptyParens = emptyParens;
  sym->def.textCallback = reinterpret_cast<void*>(callback);
  sym->def.flags = flags;
  return sym;
}

// Takes over body and parameters only on success; after a null result they still belong to the
// caller. paramCount must be above zero, or ppDeleteDefine would free the token list as one block.
Symbol* ppAddMacro(std::string_view name, MacroToken* body, int64_t paramCount, MacroParam* first,
                   int64_t flags) {
  Symbol* sym = newDefine(name, DT_NOTYPE);
  if (!sym) return nullptr;
  sym->def.body = body;
  sym->def.paramCount = paramCount;
  sym->def.params = first;
  sym->def.flags = flags;
  return sym;
}

// Empties the lookup map only. The MacroParam records belong to the parameter list and outlive it.
void ppClearMacroParamNames() { paramNames.clear(); }

// A null prev marks the first parameter and clears names left from an earlier macro. A duplicate
// returns null and links nothing, so the caller has to keep its old prev.
MacroParam* ppAddMacroParam(MacroParam* prev, std::string_view name) {
  if (!prev) ppClearMacroParamNames();
  std::string key = upper(name);
  if (paramNames.count(key)) return nullptr;
  auto* param = static_cast<MacroParam*>(calloc(1, sizeof(MacroParam)));
  param->name = copyText(key);
  // Taken before the insert, so it counts the names already there. For (a, b, A, c) the indexes
  // are a 0, b 1 and c 2, as the duplicate A uses none.
  param->index = static_cast<int64_t>(paramNames.size());
  paramNames[key] = param;
  if (prev) prev->next = param;
  return param;
}

MacroToken* ppAddMacroToken(MacroToken* prev, int64_t kind) {
  auto* token = static_cast<MacroToken*>(calloc(1, sizeof(MacroToken)));
  token->kind = kind;
  token->prev = prev;
  if (prev) prev->next = token;
  return token;
}

// Meant for the last token, since prev->next is cut and later tokens would be lost. To free from
// the head, save next and clear prev first.
MacroToken* ppFreeMacroToken(MacroToken* token) {
  MacroToken* prev = token->prev;
  if (prev) prev->next = nullptr;
  // Parameter and stringize tokens hold an index in value, which must not reach free().
  if (token->kind == MT_TEXT || token->kind == MT_WTEXT) free(token->value);
  free(token);
  return prev;
}

int ppDeleteDefine(Symbol* sym) {
  if (!sym) return 0;
  if (sym->def.paramCount > 0) {
    for (auto* token = static_cast<MacroToken*>(sym->def.body); token;) {
      MacroToken* next = token->next;
      // The previous token is already freed, and ppFreeMacroToken would write through prev.
      token->prev = nullptr;
      ppFreeMacroToken(token);
      token = next;
    }
  } else {
    free(sym->def.body);
  }
  for (MacroParam* param = sym->def.params; param;) {
    MacroParam* next = param->next;
    free(param->name);
    free(param);
    param = next;
  }
  sym->def = SymDefinePart{};
  symFree(sym);
  return -1;
}

// Passes no flags, so unlike a source #define it does not set DEFINE_NEEDPARENS.
void ppAddCmdLineDefine(std::string_view name, std::string_view value) {
  std::string text(value);
  (void)ppAddDefine(name, text.c_str(), static_cast<int64_t>(text.size()), 0, nullptr, 0);
}

// #define NAME[(params)] body   /   #macro NAME[?][(params)] ... #endmacro
void ppDefine(bool isMacro) {
  // A qualified name reads up to its last part, which is the macro's name;
  // a name visible anywhere gives its chain.
  Symbol* parent = nullptr;
  SymbolChain* chain = nullptr;
  const Token* token = lexCurToken();
  if (token->tclass == TC_NAME || token->id == '.') {
    chain = parseIdentifier(&parent, QN_REPORT | QN_DECL | QN_NO_FIELDS);
  } else if (token->tclass == TC_KEYWORD || token->tclass == TC_BUILTINKW) {
    // Keywords carry no chain; their own symbols answer for them, so that a
    // keyword is refused as a macro name instead of being defined unreachably.
    int32_t id = 0, tclass = 0;
    chain = symLookup(lexTokenText(), &id, &tclass);
  }
  // In a #define a blank decides the meaning: "F(x)" has a parameter, while "F (x)" is a plain
  // text body starting with a parenthesis. A #macro allows blanks before its list.
  const LexCheckFlags flagsF = isMacro ? kDefFlags & ~LEXCHECK_KEEPBLANKS : kDefFlags;
  std::string name = lexTokenText();
  lexAdvance(flagsF);
  if (!isIdentifier(name.c_str())) {
    diagError(ERR_EXPECTED_IDENTIFIER);
    return;
  }
  if (lexPeekTokenId(flagsF) == '.') diagError(ERR_IDENTIFIER_PERIODS);

  Symbol* existing = chain ? chain->sym : nullptr;
  if (existing && existing->symClass != SYM_DEFINE) {
    if (existing->stats & SYM_STATS_REPLACEABLE) {
      diagWarning(WARN_INTRINSIC_REDEFINED);
      symHashRemove(existing);
    } else {
      diagErrorEx(ERR_DUPLICATED_DEFINITION, name.c_str(), 0, DIAG_COMMA, nullptr);
      // A generated name lets the definition be read to its end without touching the symbol that
      // owns the real name.
      name = symNewLabelName();
    }
    existing = nullptr;
  }

  int64_t flags = DEFINE_NEEDPARENS;
  int64_t paramCount = 0;
  MacroParam* first = nullptr;
  int64_t emptyParens = 0;
  if (isMacro && lexPeekTokenId(flagsF) == '?') {
    lexAdvance(LEXCHECK_NODEFINE);
    flags &= ~DEFINE_NEEDPARENS;
  }
  constexpr LexCheckFlags kList = LEXCHECK_NOLOOKUP | LEXCHECK_NODEFINE;
  if (lexPeekTokenId(flagsF) == '(') {
    lexAdvance(kList);
    if (lexPeekTokenId(kList) == ')') {
      // NAME() takes the plain text path like NAME; this mark is what tells them apart.
      emptyParens = -1;
    } else {
      MacroParam* prev = nullptr;
      for (;;) {
        TokenClass tclass = lexPeekTokenClass(kList);
        MacroParam* param;
        if (tclass == TC_NAME || tclass == TC_KEYWORD || tclass == TC_BUILTINKW) {
          param = ppAddMacroParam(prev, lexTokenText());
        } else {
          diagError(ERR_EXPECTED_IDENTIFIER);
          // A generated name fills the place of the bad token, so the rest of the list can still
          // be parsed.
          param = ppAddMacroParam(prev, symNewLabelName());
        }
        if (!param) diagErrorEx(ERR_DUPLICATED_DEFINITION, lexTokenText(), 0, DIAG_COMMA, nullptr);
        lexAdvance(kList);
        // Counts every written entry, duplicates included. Exactly PP_MAX_PARAMS entries are still
        // accepted.
        if (++paramCount > PP_MAX_PARAMS) {
          diagError(ERR_TOO_MANY_PARAMS);
          parseSkipUntil(')', true, 0, false);
          // No symbol owns the list yet. The entry just added is already linked behind prev, so it
          // is freed too.
          for (MacroParam* p = first; p;) {
            MacroParam* next = p->next;
            free(p->name);
            free(p);
            p = next;
          }
          ppClearMacroParamNames();
          return;
        }
        if (param) {
          if (!first) first = param;
          prev = param;
        }
        if (lexPeekTokenId(kList) != ',') break;
        lexAdvance(kList);
      }
      // All three periods are seen before one is consumed. They follow the last name directly, as
      // in (a, b...).
      if (lexPeekTokenId(kList) == '.' && lexLookAheadId(1, kList) == '.' && lexLookAheadId(2, kList) == '.') {
        lexAdvance(kList);
        lexAdvance(kList);
        lexAdvance(kList);
        flags |= DEFINE_VARIADIC;
      }
    }
    if (lexPeekTokenId(flagsF) == ')') {
      // Drops blanks before the body, so "F(x)   x+1" starts its body at x.
      lexAdvance(flagsF & ~LEXCHECK_KEEPBLANKS);
    } else {
      diagError(ERR_EXPECTED_RPAREN);
      parseSkipUntil(')', true, flagsF, false);
    }
  } else if (!isMacro && lexPeekTokenId(flagsF) == TK_BLANKS) {
    lexAdvance(flagsF & ~LEXCHECK_KEEPBLANKS);
  }
  // Parameter count as the list has it (duplicates dropped).
  int64_t kept = 0;
  for (MacroParam* p = first; p; p = p->next) ++kept;

  if (kept == 0) {
    ppClearMacroParamNames();
    defineText(existing, name, emptyParens, isMacro, flags);
    return;
  }
  // Unlike defineText, a macro with parameters is never compared with the old one; any
  // redefinition is an error.
  if (existing) {
    diagErrorEx(ERR_DUPLICATED_DEFINITION, name.c_str(), 0, DIAG_COMMA, nullptr);
    for (MacroParam* p = first; p;) {
      MacroParam* next = p->next;
      free(p->name);
      free(p);
      p = next;
    }
    ppClearMacroParamNames();
    return;
  }
  // Needs paramNames still filled, so the map is cleared after this call.
  MacroToken* body = readMacroBody(isMacro);
  ppClearMacroParamNames();
  if (!ppAddMacro(name, body, kept, first, flags)) {
    for (MacroToken* t = body; t;) {
      MacroToken* next = t->next;
      t->prev = nullptr;
      ppFreeMacroToken(t);
      t = next;
    }
    // A dropped macro (a reserved name such as "defined") owns no parameters.
    for (MacroParam* p = first; p;) {
      MacroParam* next = p->next;
      free(p->name);
      free(p);
      p = next;
    }
  }
}
