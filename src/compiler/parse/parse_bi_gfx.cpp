// Graphics statements and functions: PSET, PRESET, LINE, CIRCLE, PAINT,
// DRAW, DRAW STRING, VIEW, WINDOW, PALETTE, PUT, GET, SCREEN, POINT and
// IMAGECREATE. Each reads its operands and hands them to the builder of its
// graphics runtime call; buffers (images, arrays, pointers, UDTs with a CAST
// to a pointer) become pointers on the way.
#include <cctype>
#include <string>

#include "ast/ast.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "parse/parse.h"
#include "rtl/rtl.h"

namespace {

constexpr LexCheckFlags kKw = LEXCHECK_SUFFIXWARN;
constexpr Dtype kProcPtr = DT_FUNCTION | DT_PTR_STEP;
// An omitted colour or border is mostly passed as the constant 0, which is also a valid value.
// These bits in the flags operand let the runtime tell the two apart.
constexpr int64_t kColorOmitted = 0x80000000, kBorderOmitted = 0x40000000;

AstNode* uintZero() { return astNewConstInt(0, DT_UINTEGER, nullptr); }

std::string upperTokenText() {
  std::string text = lexTokenText();
  // The cast matters because toupper is undefined for negative char values other than EOF.
  for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Option words such as PSET are keywords while others may lex as plain names, so all three classes
// are let through and the caller compares the text. A string literal "F" is not taken for the word
// F.
bool isWordToken() {
  TokenClass tclass = lexPeekTokenClass(0);
  return tclass == TC_NAME || tclass == TC_KEYWORD || tclass == TC_BUILTINKW;
}

bool acceptStep() { return lexAccept(TK_STEP, kKw) != 0; }

void expectComma() {
  if (!lexAccept(',', 0)) diagError(ERR_EXPECTED_COMMA);
}

bool expectClose() {
  if (lexAccept(')', 0)) return true;
  diagError(ERR_EXPECTED_RPAREN);
  parseSkipUntil(')', true, 0, false);
  return false;
}

// '(' x ',' y ')'; false when the point cannot be read.
bool readPoint(AstNode** x, AstNode** y) {
  if (!lexAccept('(', 0)) {
    diagError(ERR_EXPECTED_LPAREN);
    return false;
  }
  *x = parseExprOrZero(DT_NOTYPE);
  // Asked for with DT_NOTYPE, an expression may come back null, so such results are checked
  // throughout this file.
  if (!*x) return false;
  expectComma();
  *y = parseExprOrZero(DT_NOTYPE);
  if (!*y) {
    // After a false result the caller must neither use nor free x and y: x is freed here, and on a
    // missing parenthesis neither was set.
    astDeleteTree(*x);
    return false;
  }
  expectClose();
  return true;
}

// The array a buffer element lies in, for the runtime's bound check.
AstNode* arrayOf(AstNode* tree) {
  Symbol* var = tree->sym && symIsArray(tree->sym) ? tree->sym : nullptr;
  return var ? astNewVar(var, 0, var->dtype, var->subtype) : nullptr;
}

// Turns an array named without an index into its first element. An array field is returned as it
// is, and addrOfBuffer takes its address.
AstNode* arrayFirstElem(AstNode* whole) {
  AstNode* array = astUnwrapNidxArray(whole);
  if (array->cls == AST_NODECLASS_FIELD) return array;
  Symbol* var = nullptr;
  // Walks down the left children until it meets an array variable; a tree without one is handed
  // back unchanged.
  for (AstNode* n = array; n && !var; n = n->left)
    if (n->cls == AST_NODECLASS_VAR && n->sym && symIsArray(n->sym)) var = n->sym;
  if (!var) return array;
  astDeleteTree(array);
  return parseArrayFirstElem(var);
}

// Takes ownership of the tree and returns its address for an element or an array field; anything
// else comes back unchanged, and parseGfxBufferArg then reports it if it is no pointer. The array
// output is filled before the tree is handed to astNewAddrOf.
AstNode* addrOfBuffer(AstNode* tree, AstNode** array) {
  if (tree->cls == AST_NODECLASS_IDX) {
    if (array) *array = arrayOf(tree);
    return astNewAddrOf(tree);
  }
  if (tree->cls == AST_NODECLASS_FIELD && tree->sym && symIsArray(tree->sym)) {
    // The field tree may be needed twice, for the address and for the bound check, and a cloned
    // call would run twice. After the error a null pointer constant stands in, so parsing can go
    // on.
    if (astTreeHasCall(tree)) {
      diagError(ERR_EXPECTED_POINTER, true);
      astDeleteTree(tree);
      return astNewConstInt(0, rtlPtr(DT_ANY), nullptr);
    }
    if (array) *array = astCloneTree(tree);
    return astNewAddrOf(tree);
  }
  return tree;
}

AstNode* udtCastToPtr(AstNode* tree) {
  int err = 0;
  Symbol* cast = symFindCastOverload(rtlPtr(DT_ANY), nullptr, tree, &err, 0);
  if (err) {
    astDeleteTree(tree);
    return astNewConstInt(0, rtlPtr(DT_ANY), nullptr);
  }
  // Without a usable cast the UDT stays as it is, which lets parseGfxBufferArg name the missing
  // cast in its message.
  if (!cast) return tree;
  AstNode* call = astBuildCall(cast, tree);
  return call ? call : tree;
}

bool isUdtValue(const AstNode* tree) { return !dtypeIsPtr(tree->dtype) && dtypeBase(tree->dtype) == DT_STRUCT; }

// A blender must be FUNCTION (BYVAL ULONG, BYVAL ULONG, BYVAL ANY PTR) AS ULONG.
bool isBlender(const AstNode* tree) {
  if (dtypeBasePtr(tree->dtype) != kProcPtr || !tree->subtype) return false;
  const Symbol* proto = tree->subtype;
  if (dtypeBasePtr(proto->dtype) != DT_ULONG || proto->proc.paramCount != 3) return false;
  const Symbol* params[3];
  int i = 0;
  for (const Symbol* p = proto->proc.paramList.head; p && i < 3; p = p->next) params[i++] = p;
  // Guards the reads below should the list hold fewer entries than paramCount says.
  if (i != 3) return false;
  // For the PASCAL convention the outer two entries change places before the types are checked;
  // the middle one of three stays put.
  if (proto->proc.callConv == CALLCONV_PASCAL) std::swap(params[0], params[2]);
  for (const Symbol* p : params)
    if (p->param.paramMode != PARAM_BYVAL) return false;
  return dtypeBasePtr(params[0]->dtype) == DT_ULONG && dtypeBasePtr(params[1]->dtype) == DT_ULONG &&
         dtypeIsPtr(params[2]->dtype);
}

// What comes before a statement's first point: [target ,] [STEP].
struct Lead {
  AstNode* target = nullptr;
  bool step = false;
};

// The target is written to (allowConst 0).
Lead readLead() {
  Lead lead;
  // The target has to be read first, since it stands before STEP. If the statement goes straight
  // to its point, this gives null and consumes nothing.
  lead.target = parseGfxTargetArg(0);
  lead.step = acceptStep();
  return lead;
}

// PSET STEP (1, 2) without a colour gives 4 | 1 | 0x80000000 = 0x80000005.
int64_t pointFlags(bool step, bool colorOmitted) { return 4 | (step ? 1 : 0) | (colorOmitted ? kColorOmitted : 0); }

// PSET | PRESET [target,] [STEP] (x, y) [, color]
int psetStmt(TokenId id) {
  Lead lead = readLead();
  AstNode *x, *y;
  if (!readPoint(&x, &y)) return 0;
  AstNode* color = nullptr;
  if (lexAccept(',', 0)) {
    color = parseExprOrZero(DT_NOTYPE);
    if (!color) return 0;
  }
  int64_t flags = pointFlags(lead.step, !color);
  return rtlCallGfxPset(lead.target, x, y, color ? color : uintZero(), flags, id == TK_PRESET ? -1 : 0);
}

// LINE [target,] [[STEP] (x1, y1)] - [STEP] (x2, y2) [, [color] [, [B|BF] [, style]]]
int lineStmt(TokenId) {
  AstNode* target = nullptr;
  AstNode *x1 = nullptr, *y1 = nullptr, *x2, *y2;
  int64_t flags = 0;
  // In LINE -(x2, y2) there is neither target nor first point to read. Bit 2 is set here, for STEP
  // before the first point, and for a first point that is left out.
  if (lexPeekTokenId(0) == '-') {
    flags |= 2;
  } else {
    target = parseGfxTargetArg(0);
    bool step = acceptStep();
    if (lexPeekTokenId(0) == '(') {
      if (!readPoint(&x1, &y1)) return 0;
      if (step) flags |= 2;
    } else {
      flags |= 2;
    }
    if (lexPeekTokenId(0) != '-') {
      diagError(ERR_EXPECTED_MINUS);
      astDeleteTree(x1);
      astDeleteTree(y1);
      return 0;
    }
  }
  lexAdvance(0);
  // Together with bit 2, the zeros make a missing start the same as STEP (0, 0), so the line
  // begins at the last position.
  if (!x1) {
    x1 = astNewConstFloat(0.0, DT_SINGLE);
    y1 = astNewConstFloat(0.0, DT_SINGLE);
  }
  if (acceptStep()) flags |= 1;
  if (!readPoint(&x2, &y2)) return 0;
  AstNode* color = nullptr;
  AstNode* style = nullptr;
  int64_t mode = 0;
  if (lexAccept(',', 0)) {
    // The colour may be left empty between commas, so null is no error here, whereas a comma
    // before the style demands an expression.
    color = parseExpression();
    if (lexAccept(',', 0)) {
      if (isWordToken()) {
        std::string word = upperTokenText();
        // Another word is not consumed and mode stays 0. LINE (0, 0)-(9, 9), , BF gives mode 2 and
        // the omitted colour bit.
        if (word == "B" || word == "BF") {
          mode = word == "B" ? 1 : 2;
          lexAdvance(kKw);
        }
      }
      if (lexAccept(',', 0)) {
        style = parseExprOrZero(DT_NOTYPE);
        if (!style) return 0;
      }
    }
  }
  if (!color) flags |= kColorOmitted;
  return rtlCallGfxLine(target, x1, y1, x2, y2, color ? color : uintZero(), mode, style, flags);
}

// CIRCLE [target,] [STEP] (x, y), radius [, [color] [, [start] [, [end] [, [aspect] [, F]]]]]
int circleStmt(TokenId) {
  Lead lead = readLead();
  AstNode *x, *y;
  if (!readPoint(&x, &y)) return 0;
  expectComma();
  AstNode* radius = parseExprOrZero(DT_NOTYPE);
  if (!radius) return 0;
  AstNode* opt[4] = {nullptr, nullptr, nullptr, nullptr};  // color, start, end, aspect
  int fill = 0;
  bool more = true;
  // Each turn needs its own comma, and an operand may be empty. The first missing comma clears
  // more, so F is looked for only after all four places: CIRCLE (x, y), r, , , , , F passes four
  // commas here and the fifth below.
  for (AstNode*& operand : opt) {
    if (!(more = lexAccept(',', 0) != 0)) break;
    operand = parseExpression();
  }
  if (more && lexAccept(',', 0)) {
    if (isWordToken() && upperTokenText() == "F") {
      lexAdvance(kKw);
      fill = -1;
    } else {
      diagError(ERR_EXPECTED_EXPRESSION);
      for (AstNode* operand : opt) astDeleteTree(operand);
      return 0;
    }
  }
  int64_t flags = pointFlags(lead.step, !opt[0]);
  // The builder takes the aspect before start and end, so the operands are not passed in source
  // order.
  return rtlCallGfxEllipse(lead.target, x, y, radius, opt[0] ? opt[0] : uintZero(), opt[3], opt[1], opt[2], fill,
                           flags);
}

// PAINT [target,] [STEP] (x, y) [, [paint] [, border]]
int paintStmt(TokenId) {
  Lead lead = readLead();
  AstNode *x, *y;
  if (!readPoint(&x, &y)) return 0;
  AstNode* paint = nullptr;
  AstNode* border = nullptr;
  if (lexAccept(',', 0)) {
    paint = parseExpression();
    if (lexAccept(',', 0)) {
      border = parseExprOrZero(DT_NOTYPE);
      if (!border) return 0;
    }
  }
  // Paint and border are marked as omitted separately: PAINT (1, 2), 3 gives 4 | 0x40000000 =
  // 0x40000004.
  int64_t flags = pointFlags(lead.step, !paint) | (border ? 0 : kBorderOmitted);
  return rtlCallGfxPaint(lead.target, x, y, paint ? paint : uintZero(), border ? border : uintZero(), flags);
}

// DRAW STRING [target,] [STEP] (x, y), text [, [color] [, [font] [, mode]]]
int drawStringStmt() {
  Lead lead = readLead();
  AstNode *x, *y;
  if (!readPoint(&x, &y)) return 0;
  expectComma();
  AstNode* text = parseExprOrZero(DT_NOTYPE);
  if (!text) return 0;
  AstNode* color = nullptr;
  AstNode* font = nullptr;
  AstNode *alpha = nullptr, *blender = nullptr, *param = nullptr;
  // Without a mode word this stays 0, the value parseGfxPutMode gives for TRANS.
  int64_t mode = 0;
  if (lexAccept(',', 0)) {
    color = parseExpression();
    if (lexAccept(',', 0)) {
      font = parseGfxBufferExpr(-1, nullptr);
      if (lexAccept(',', 0) && !parseGfxPutMode(&mode, &alpha, &blender, &param)) return 0;
    }
  }
  int64_t flags = pointFlags(lead.step, !color);
  return rtlCallGfxDrawString(lead.target, x, y, text, color ? color : uintZero(), font, flags, mode, alpha, blender,
                              param);
}

// DRAW [target,] commands | DRAW STRING ...
int drawStmt(TokenId) {
  if (lexAccept(TK_STRING, kKw)) return drawStringStmt();
  // The first operand may be the target or the command text, and only a following comma tells
  // which. Whole arrays are thus let through here and refused below if no comma comes.
  AstNode* first = parseExprAllowArrays(-1);
  if (!first) {
    diagError(ERR_EXPECTED_EXPRESSION);
    return 0;
  }
  if (lexAccept(',', 0)) {
    AstNode* target = parseGfxBufferArg(first, 0, nullptr);
    AstNode* commands = parseExprOrZero(DT_NOTYPE);
    if (!commands) return 0;
    return rtlCallGfxDraw(target, commands);
  }
  if (first->cls == AST_NODECLASS_NIDXARRAY) {
    diagError(ERR_EXPECTED_INDEX, true);
    astDeleteTree(first);
    return 0;
  }
  return rtlCallGfxDraw(nullptr, first);
}

// VIEW [SCREEN] [(x1, y1)-(x2, y2) [, [fill] [, border]]] | WINDOW [SCREEN] [(x1, y1)-(x2, y2)]
int viewWindowStmt(TokenId id) {
  bool isView = id == TK_VIEW;
  int64_t flags = 0;
  if (lexPeekTokenId(0) == TK_SCREEN || lexPeekTokenId(0) == TK_SCREENQB) {
    lexAdvance(kKw);
    flags = 1;
  }
  AstNode *x1 = nullptr, *y1 = nullptr, *x2 = nullptr, *y2 = nullptr;
  AstNode *fill = nullptr, *border = nullptr;
  if (lexPeekTokenId(0) == '(') {
    if (!readPoint(&x1, &y1)) return 0;
    if (!lexAccept('-', 0)) {
      diagError(ERR_EXPECTED_MINUS);
      astDeleteTree(x1);
      astDeleteTree(y1);
      return 0;
    }
    if (!readPoint(&x2, &y2)) return 0;
    if (isView) {
      if (lexAccept(',', 0)) {
        fill = parseExpression();
        if (lexAccept(',', 0)) {
          border = parseExprOrZero(DT_NOTYPE);
          if (!border) return 0;
        }
      }
      // These bits are set only when VIEW has coordinates. Fill and border themselves are passed
      // as null when omitted, not as a zero constant.
      if (!fill) flags |= kColorOmitted;
      if (!border) flags |= kBorderOmitted;
    }
  }
  if (isView) return rtlCallGfxView(x1, y1, x2, y2, fill, border, flags);
  return rtlCallGfxWindow(x1, y1, x2, y2, flags);
}

// Tests the const bit of the value itself, not of what it points to. Null gives false, so operands
// left out can be passed in.
bool isConstVar(const AstNode* tree) { return tree && (tree->dtype & (Dtype(1) << DT_CONST_SHIFT)); }

// PALETTE [GET] [index, color | index, r, g, b] | PALETTE [GET] USING array
int paletteStmt(TokenId) {
  int isGet = lexAcceptWord("GET", kKw) ? -1 : 0;
  if (lexAccept(TK_USING, kKw)) {
    // PALETTE GET USING writes into the array, so only there is const data refused.
    AstNode* array = parseGfxBufferExpr(isGet ? 0 : -1, nullptr);
    if (!array) {
      diagError(ERR_EXPECTED_IDENTIFIER);
      return 0;
    }
    Dtype d = array->dtype;
    // The buffer is a pointer to the colours. With exactly one level the size is that of the
    // element type; with more, the elements are pointers themselves.
    int64_t levels = (d & DT_PTR_MASK) / DT_PTR_STEP;
    int64_t size = levels == 1 ? symCalcLen(dtypeDeref(d), array->subtype) : symCalcLen(rtlPtr(DT_ANY), nullptr);
    // Elements sized neither like LONG nor like LONGINT are treated as INTEGER, so a SHORT array
    // follows the INTEGER size of the target.
    if (size != symCalcLen(DT_LONG, nullptr) && size != symCalcLen(DT_LONGINT, nullptr))
      size = symCalcLen(DT_INTEGER, nullptr);
    return rtlCallGfxPaletteUsing(array, isGet, size == symCalcLen(DT_LONGINT, nullptr) ? -1 : 0);
  }
  // GET stores its results and so needs variables, while setting a palette accepts any expression.
  auto operand = [&]() -> AstNode* {
    if (!isGet) return parseExprOrZero(DT_NOTYPE);
    AstNode* var = parseVarExpression(0);
    if (!var) diagError(ERR_EXPECTED_IDENTIFIER);
    return var;
  };
  AstNode* index = parseExpression();
  AstNode *first = nullptr, *second = nullptr, *third = nullptr;
  if (index) {
    expectComma();
    if (!(first = operand())) return 0;
    // One operand after the index is a whole colour; a second one means separate components, so
    // the third is then required.
    if (lexAccept(',', 0)) {
      if (!(second = operand())) return 0;
      expectComma();
      if (!(third = operand())) return 0;
    }
  } else if (isGet) {
    // PALETTE alone is valid and passes null operands, but PALETTE GET has nothing to read without
    // an index.
    diagError(ERR_EXPECTED_EXPRESSION);
    return 0;
  }
  if (isGet && (isConstVar(first) || isConstVar(second) || isConstVar(third))) diagError(ERR_CANNOT_MODIFY_CONST, true);
  return rtlCallGfxPalette(index, first, second, third, isGet);
}

// PUT [target,] [STEP] (x, y), source [, [(x1, y1)-[STEP](x2, y2)] [, mode]]
int putStmt(TokenId) {
  Lead lead = readLead();
  AstNode *x, *y;
  if (!readPoint(&x, &y)) return 0;
  // STEP before the destination point sets bit 2 here, and STEP in the source rectangle sets bit
  // 1; pointFlags uses a different layout.
  int64_t flags = lead.step ? 2 : 0;
  expectComma();
  AstNode* source = parseGfxBufferExpr(-1, nullptr);
  if (!source) {
    diagError(ERR_EXPECTED_IDENTIFIER);
    return 0;
  }
  // The default is 5, the value parseGfxPutMode gives for XOR.
  int64_t mode = 5;
  AstNode *x1 = nullptr, *y1 = nullptr, *x2 = nullptr, *y2 = nullptr;
  AstNode *alpha = nullptr, *blender = nullptr, *param = nullptr;
  if (lexAccept(',', 0)) {
    // The comma just taken may introduce the rectangle or the mode itself. In PUT (x, y), img,
    // PSET it leads to the mode; after a rectangle a further comma is needed.
    bool modeFollows = true;
    if (lexPeekTokenId(0) == '(') {
      if (!readPoint(&x1, &y1)) return 0;
      if (!lexAccept('-', 0)) {
        diagError(ERR_EXPECTED_MINUS);
        return 0;
      }
      if (acceptStep()) flags |= 1;
      if (!readPoint(&x2, &y2)) return 0;
      modeFollows = lexAccept(',', 0) != 0;
    }
    if (modeFollows && !parseGfxPutMode(&mode, &alpha, &blender, &param)) return 0;
  }
  return rtlCallGfxPut(lead.target, x, y, source, x1, y1, x2, y2, mode, alpha, blender, param, flags);
}

// GET [source,] [STEP] (x1, y1) - [STEP] (x2, y2), dest
int getStmt(TokenId) {
  AstNode* source = parseGfxTargetArg(-1);
  int64_t flags = acceptStep() ? 2 : 0;
  AstNode *x1, *y1, *x2, *y2;
  if (!readPoint(&x1, &y1)) return 0;
  if (!lexAccept('-', 0)) {
    diagError(ERR_EXPECTED_MINUS);
    return 0;
  }
  if (acceptStep()) flags |= 1;
  if (!readPoint(&x2, &y2)) return 0;
  expectComma();
  AstNode* array = nullptr;
  // GET writes into the destination, so const data is refused, unlike for the source. The array is
  // passed along for the bound check and is null for a plain pointer.
  AstNode* dest = parseGfxBufferExpr(0, &array);
  if (!dest) {
    diagError(ERR_EXPECTED_IDENTIFIER);
    return 0;
  }
  return rtlCallGfxGet(source, x1, y1, x2, y2, dest, flags, array);
}

// SCREEN mode [, depth [, pages [, flags [, refresh]]]] | SCREEN , active, visible;
// the qb dialect: SCREEN mode [, colorswitch [, active [, visible]]]
int screenStmt(TokenId id) {
  AstNode* ops[5] = {};
  AstNode* mode = parseExpression();
  if (id == TK_SCREENQB) {
    // The colour switch of the qb dialect is parsed to keep the operand positions right, then
    // thrown away.
    if (lexAccept(',', 0)) astDeleteTree(parseExpression());
    if (lexAccept(',', 0)) ops[1] = parseExpression();
    if (lexAccept(',', 0)) ops[2] = parseExpression();
    if (mode) return rtlCallGfxScreenQB(mode, ops[1], ops[2]);
  } else {
    if (lexAccept(',', 0)) ops[1] = parseExpression();
    if (lexAccept(',', 0)) ops[2] = parseExpression();
    // Without a mode the two operands read so far are the active and visible pages, as in SCREEN ,
    // 1, 0, and the page call below takes them.
    if (mode) {
      if (lexAccept(',', 0)) ops[3] = parseExpression();
      if (lexAccept(',', 0)) ops[4] = parseExpression();
      return rtlCallGfxScreen(mode, ops[1], ops[2], ops[3], ops[4]);
    }
  }
  return rtlCallPageSet(ops[1], ops[2], 0) ? -1 : 0;
}

// POINT(x [, y [, buffer]])
AstNode* pointFunc(TokenId) {
  if (!lexAccept('(', 0)) diagError(ERR_EXPECTED_LPAREN);
  AstNode* x = parseExprOrZero(DT_NOTYPE);
  if (!x) return nullptr;
  AstNode* y = nullptr;
  AstNode* buffer = nullptr;
  if (lexAccept(',', 0)) {
    y = parseExprOrZero(DT_NOTYPE);
    if (!y) return nullptr;
    if (lexAccept(',', 0)) {
      // The comma promises a buffer, so a missing one is an error; POINT(x) alone passes null for
      // both y and buffer.
      buffer = parseGfxBufferExpr(-1, nullptr);
      if (!buffer) {
        diagError(ERR_EXPECTED_EXPRESSION);
        return nullptr;
      }
    }
  }
  expectClose();
  return rtlCallGfxPoint(buffer, x, y);
}

// IMAGECREATE(w, h [, [color] [, depth]])
AstNode* imageCreateFunc(TokenId) {
  if (!lexAccept('(', 0)) diagError(ERR_EXPECTED_LPAREN);
  AstNode* width = parseExprOrZero(DT_NOTYPE);
  if (!width) return nullptr;
  expectComma();
  AstNode* height = parseExprOrZero(DT_NOTYPE);
  if (!height) return nullptr;
  AstNode* color = nullptr;
  AstNode* depth = nullptr;
  if (lexAccept(',', 0)) {
    color = parseExpression();
    if (lexAccept(',', 0)) {
      depth = parseExprOrZero(DT_NOTYPE);
      if (!depth) return nullptr;
    }
  }
  expectClose();
  // Colour and depth stay null when omitted; the colour is marked by its flag as well.
  return rtlCallGfxImageCreate(width, height, color, depth, color ? 0 : kColorOmitted);
}

}  // namespace

AstNode* parseGfxTargetArg(int allowConst) {
  // An opening parenthesis is taken as the start of the point, so a target expression cannot begin
  // with one.
  if (lexPeekTokenId(0) == '(') return nullptr;
  AstNode* target = parseGfxBufferExpr(allowConst, nullptr);
  // The comma is required only after a real target; when STEP comes next there is none to
  // separate.
  if (target) expectComma();
  return target;
}

AstNode* parseGfxBufferExpr(int allowConst, AstNode** array) {
  AstNode* tree = parseExprAllowArrays(-1);
  return tree ? parseGfxBufferArg(tree, allowConst, array) : nullptr;
}

AstNode* parseGfxBufferArg(AstNode* tree, int allowConst, AstNode** array) {
  // Cleared first, so the caller gets null unless the buffer turns out to lie in an array.
  if (array) *array = nullptr;
  // The tests below look at the node class, which a conversion without effect would hide.
  tree = astDetachNoopConv(tree);
  if (tree->cls == AST_NODECLASS_NIDXARRAY) {
    tree = addrOfBuffer(arrayFirstElem(tree), array);
  } else {
    if (isUdtValue(tree)) tree = udtCastToPtr(tree);
    // Tested again because the cast above may already have produced a pointer.
    if (!dtypeIsPtr(tree->dtype)) tree = addrOfBuffer(tree, array);
  }
  if (!dtypeIsPtr(tree->dtype)) {
    if (isUdtValue(tree)) {
      std::string extra = std::string(" \"") + (tree->subtype && tree->subtype->name ? tree->subtype->name : "") +
                          ".cast() as any ptr\"";
      diagError(ERR_NO_MATCHING_OVERLOAD, true, extra.c_str());
    } else {
      diagError(ERR_EXPECTED_POINTER, true);
    }
    // Even after the error the address is taken, so the check below and the callers get a pointer.
    tree = astNewAddrOf(tree);
  }
  // Level 1 is the data pointed to; a const pointer to writable data is accepted.
  if (!allowConst && dtypeIsConstAt(tree->dtype, 1)) diagError(ERR_CANNOT_MODIFY_CONST, true);
  return tree;
}

// Reads the mode word of PUT and DRAW STRING, with its operands. Returns -1 on success and 0 on
// failure; outputs that a mode does not use keep the caller's values.
int parseGfxPutMode(int64_t* mode, AstNode** alpha, AstNode** blender, AstNode** param) {
  TokenId id = lexPeekTokenId(0);
  // These three have operator tokens of their own, so they are matched by id before the words are
  // compared as text.
  if (id == TK_AND || id == TK_OR || id == TK_XOR) {
    *mode = id == TK_AND ? 3 : id == TK_OR ? 4 : 5;
    lexAdvance(kKw);
    return -1;
  }
  if (!isWordToken()) {
    diagError(ERR_SYNTAX);
    return 0;
  }
  std::string word = upperTokenText();
  auto alphaValue = [&]() -> bool {
    if (!lexAccept(',', 0)) return true;
    *alpha = parseExprOrZero(DT_NOTYPE);
    return *alpha != nullptr;
  };
  if (word == "PSET" || word == "PRESET" || word == "TRANS") {
    *mode = word == "PSET" ? 1 : word == "PRESET" ? 2 : 0;
    lexAdvance(kKw);
    return -1;
  }
  if (word == "ADD") {
    lexAdvance(kKw);
    *mode = 7;
    if (lexPeekTokenId(0) != ',') {
      *alpha = astNewConstInt(255, DT_UINTEGER, nullptr);
      return -1;
    }
    return alphaValue() ? -1 : 0;
  }
  if (word == "ALPHA") {
    lexAdvance(kKw);
    *mode = 6;
    // ALPHA alone is mode 6; ALPHA, 128 becomes mode 9 with 128 as the value.
    if (lexPeekTokenId(0) != ',') return -1;
    *mode = 9;
    return alphaValue() ? -1 : 0;
  }
  if (word == "CUSTOM") {
    lexAdvance(kKw);
    *mode = 8;
    expectComma();
    *blender = parseExprOrZero(DT_NOTYPE);
    if (!*blender) return 0;
    if (lexAccept(',', 0)) {
      *param = parseExprOrZero(DT_NOTYPE);
      if (!*param) return 0;
    }
    // Checked after the optional parameter has been read, so both operands of CUSTOM are consumed
    // before a mismatch is reported.
    if (!isBlender(*blender)) {
      diagError(ERR_TYPE_MISMATCH);
      return 0;
    }
    return -1;
  }
  diagError(ERR_SYNTAX);
  return 0;
}

// The handlers start at the token after their keyword and do not skip it themselves, unlike those
// for the console, so the dispatcher behind these calls must have taken it already.
void parseGfxInstall() {
  parseBuiltinRegisterGfxStmt(TK_PSET, psetStmt);
  parseBuiltinRegisterGfxStmt(TK_PRESET, psetStmt);
  parseBuiltinRegisterGfxStmt(TK_LINE, lineStmt);
  parseBuiltinRegisterGfxStmt(TK_CIRCLE, circleStmt);
  parseBuiltinRegisterGfxStmt(TK_PAINT, paintStmt);
  parseBuiltinRegisterGfxStmt(TK_DRAW, drawStmt);
  parseBuiltinRegisterGfxStmt(TK_VIEW, viewWindowStmt);
  parseBuiltinRegisterGfxStmt(TK_WINDOW, viewWindowStmt);
  parseBuiltinRegisterGfxStmt(TK_PALETTE, paletteStmt);
  parseBuiltinRegisterGfxStmt(TK_PUT, putStmt);
  parseBuiltinRegisterGfxStmt(TK_GET, getStmt);
  parseBuiltinRegisterGfxStmt(TK_SCREEN, screenStmt);
  parseBuiltinRegisterGfxStmt(TK_SCREENQB, screenStmt);
  parseBuiltinRegisterGfxFunc(TK_POINT, pointFunc);
  parseBuiltinRegisterGfxFunc(TK_IMAGECREATE, imageCreateFunc);
}
