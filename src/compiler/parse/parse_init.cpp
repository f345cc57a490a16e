// Initializers of variables, fields and parameters: scalar expressions,
// nested brace lists per array dimension and parenthesised field lists,
// built into one TYPEINI tree.
#include "ast/ast.h"
#include "base/diag.h"
#include "parse/parse.h"
#include "symbols/sym.h"

namespace {

// Reads an initializer and lays its values out by byte offset in one tree. parseVarInitializer
// prepares the context and starts parseInitArrayLevel, which recurses once per dimension and hands
// each element to parseInitScalar or parseInitUdtValue. The latter goes back to
// parseInitArrayLevel for each field, pointing the same context at the field and restoring it
// afterwards. A false result travels up to parseVarInitializer, which then deletes the tree,
// unless a field list can be reread as one value.
struct InitializerCtx {
  Symbol* sym;
  Dtype dtype;
  Symbol* subtype;
  // Dimension being read, -1 outside any brace; raised on '{' and lowered on '}'.
  int64_t dim;
  AstNode* tree;
  int64_t options;
  // Last expression parsed, kept so that a failed first field can be taken as the value of the
  // whole type.
  AstNode* lastExpr;
  int64_t nesting;
};

constexpr int64_t kNoCount = 0x1, kHasCtor = 0x2, kAssignMode = 0x4;

void parseInitSetType(InitializerCtx& ctx, Dtype dtype, Symbol* subtype) {
  if (dtype == DT_NOTYPE) {
    ctx.dtype = ctx.sym->dtype;
    ctx.subtype = ctx.sym->subtype;
  } else {
    ctx.dtype = dtype;
    ctx.subtype = subtype;
  }
}

int64_t dimCountOf(const Symbol* sym) {
  // Parameters and other symbols count as having no dimensions, as does a count of zero or below.
  return (sym->symClass == SYM_VAR || sym->symClass == SYM_FIELD) ? (sym->var.dimCount > 0 ? sym->var.dimCount : 0) : 0;
}

int64_t elementBytes(const InitializerCtx& ctx) {
  // A reference takes the room of a pointer; text buffers take their length from the symbol, since
  // the type does not carry it.
  if (ctx.sym->attrib & SYM_ATTRIB_REF) return symPointerSize();
  Dtype b = dtypeBasePtr(ctx.dtype);
  if (b == DT_ZSTRING || b == DT_WSTRING || b == DT_FIXSTR) return ctx.sym->length;
  return symCalcLen(ctx.dtype, ctx.subtype);
}

bool parseInitAddValue(InitializerCtx& ctx, AstNode* expr, bool silent) {
  // No default value exists for a type without fields.
  if (!expr) return false;
  ctx.lastExpr = expr;
  bool converted = false;
  Dtype want = ctx.dtype & ~DT_CONST_MASK;
  if (dtypeBasePtr(expr->dtype) != dtypeBasePtr(want) || expr->subtype != ctx.subtype) {
    // Literal strings keep their own type: static data and assignment take them as they are.
    bool strToStr = symIsStrType(want) && symIsStrType(expr->dtype) && !dtypeIsPtr(want);
    if (!strToStr) {
      AstNode* conv = astNewConv(want, ctx.subtype, expr, AST_CONVOPT_NOUPCAST, nullptr);
      if (!conv) {
        // The expression is neither reported nor deleted here: ctx.lastExpr still points to it and
        // parseInitUdtValue may use it again.
        if (silent) return false;
        diagError(ERR_INVALID_DATA_TYPES, true);
        astDeleteTree(expr);
        conv = astBuildDefaultValue(want, ctx.subtype);
      }
      expr = conv;
      converted = true;
    }
  }
  astTypeIniAddAssign(ctx.tree, expr, ctx.sym, ctx.dtype, ctx.subtype, converted ? 0 : -1);
  return true;
}

bool parseInitScalar(InitializerCtx& ctx, bool silent) {
  // The expected type is parser-wide state, so it is put back after the expression, or an
  // enclosing one would be parsed against the wrong type.
  Dtype savedDtype = parser.expectedDtype;
  Symbol* savedSubtype = parser.expectedSubtype;
  parser.expectedDtype = ctx.dtype & ~DT_CONST_MASK;
  parser.expectedSubtype = ctx.subtype;
  AstNode* expr = parseExpression();
  parser.expectedDtype = savedDtype;
  parser.expectedSubtype = savedSubtype;
  if (!expr) {
    diagError(ERR_EXPECTED_EXPRESSION);
    parseSkipUntil(',', false, 0, true);
    expr = astBuildDefaultValue(ctx.dtype & ~DT_CONST_MASK, ctx.subtype);
  }
  return parseInitAddValue(ctx, expr, silent);
}

bool parseInitArrayLevel(InitializerCtx& ctx, bool silent);

bool parseInitUdtValue(InitializerCtx& ctx) {
  Symbol* udt = ctx.subtype;
  if (ctx.options & kHasCtor) {
    AstNode* expr = parseExpression();
    if (!expr) {
      diagError(ERR_EXPECTED_EXPRESSION);
      expr = astNewConstInt(0, DT_INTEGER, nullptr);
    }
    int constructs = 0;
    AstNode* built = astBuildUdtLet(ctx.sym, expr, -1, &constructs);
    if (!built) return false;
    // A constructor call builds the element in place; any other result is stored like an ordinary
    // value.
    if (constructs) {
      astTypeIniAddCtorCall(ctx.tree, ctx.sym, built, ctx.dtype, ctx.subtype);
      return true;
    }
    return parseInitAddValue(ctx, built, false);
  }
  if (lexPeekTokenId(0) != '(') {
    if (ctx.nesting == 0) return parseInitScalar(ctx, false);
  }
  bool paren = lexAccept('(', 0) != 0;
  if (!paren) return parseInitScalar(ctx, false);
  AstNode* scopeItem = astTypeIniScopeBegin(ctx.tree, ctx.sym, 0);
  (void)scopeItem;
  InitializerCtx saved = ctx;
  // Field offsets are relative to the type, the tree's offset is not: a struct starting at 16 puts
  // a field with offset 8 at 24.
  int64_t base = astTypeIniOffset(ctx.tree);
  ctx.nesting++;
  Symbol* field = symUdtFirstField(udt);
  bool firstElement = true;
  bool ok = true;
  for (;;) {
    if (!field) {
      diagError(ERR_TOO_MANY_EXPRESSIONS);
      break;
    }
    if (!firstElement) {
      // If the struct starts at 16, the last field ended at 20 and the next has offset 8, the gap
      // is 16 + 8 - 20 = 4 bytes of padding.
      int64_t gap = base + field->offset - astTypeIniOffset(ctx.tree);
      if (gap > 0) {
        astTypeIniAddPad(ctx.tree, gap);
      }
    }
    astTypeIniSetOffset(ctx.tree, base + field->offset);
    if (!symCheckAccess(field)) diagError(ERR_ILLEGAL_MEMBER_ACCESS);
    ctx.sym = field;
    ctx.dim = -1;
    ctx.dtype = field->dtype;
    ctx.subtype = field->subtype;
    ctx.options = (ctx.options & ~kHasCtor) | (symDtypeHasCtor(field->dtype, field->subtype) ? kHasCtor : 0) |
                  kAssignMode;
    ctx.lastExpr = nullptr;
    // Failure is silent for the first field only, since only then can the parenthesised value
    // still turn out to be the whole type.
    if (!parseInitArrayLevel(ctx, firstElement)) {
      if (firstElement && ctx.lastExpr) {
        // Not a field list after all: the whole value is one UDT expression.
        AstNode* expr = ctx.lastExpr;
        // Restored first, so that the value is checked against the type itself and not against its
        // first field.
        ctx = saved;
        if (!lexAccept(')', 0)) {
          diagError(ERR_EXPECTED_RPAREN);
          parseSkipUntil(')', true, 0, false);
        }
        astTypeIniDropLast(ctx.tree);
        astTypeIniSetOffset(ctx.tree, base);
        return parseInitAddValue(ctx, expr, true);
      }
      diagError(ERR_INVALID_DATA_TYPES, true);
      ok = false;
      break;
    }
    firstElement = false;
    // A union takes one value, for its first member; the next value goes to
    // what follows the union. Bitfields share their container's offset.
    Symbol* nextField = symUdtNextLayoutField(field);
    // With base 0, a 4-byte first union member moves the offset to 4; the other members at 0 are
    // passed over and a field at 8 is next.
    if (field->var.bits == 0)
      while (nextField && (nextField->symClass != SYM_FIELD ||
                           base + nextField->offset < astTypeIniOffset(ctx.tree)))
        nextField = symUdtNextLayoutField(nextField);
    while (nextField && nextField->symClass != SYM_FIELD) nextField = symUdtNextLayoutField(nextField);
    field = nextField;
    if (lexPeekTokenId(0) != ',') break;
    // A nested list leaves the surplus comma to the ')' check below; the outermost one steps over
    // it and reports too many expressions.
    if (saved.nesting != 0 && !field) break;
    lexAdvance(0);
  }
  if (!lexAccept(')', 0)) {
    diagError(ERR_EXPECTED_RPAREN);
    parseSkipUntil(')', true, 0, false);
  } else {
    astTypeIniScopeEnd(ctx.tree, saved.sym);
  }
  ctx = InitializerCtx{saved.sym, saved.dtype, saved.subtype, saved.dim, ctx.tree, saved.options, ctx.lastExpr,
                       saved.nesting};
  int64_t end = base + symCalcLen(DT_STRUCT, udt);
  // Fields without a value become padding: 8 bytes written of a 24-byte type leave 16. The offset
  // then stands at the end, where the next array element starts.
  int64_t rest = end - astTypeIniOffset(ctx.tree);
  if (rest > 0) astTypeIniAddPad(ctx.tree, rest);
  astTypeIniSetOffset(ctx.tree, end);
  return ok;
}

bool parseInitArrayLevel(InitializerCtx& ctx, bool silent) {
  int64_t dims = dimCountOf(ctx.sym);
  bool open = false;
  if (lexPeekTokenId(0) == '{') {
    lexAdvance(0);
    ctx.dim++;
    if (ctx.dim >= dims) {
      diagError(dims == 0 ? ERR_EXPECTED_ARRAY : ERR_TOO_MANY_EXPRESSIONS);
      parseSkipUntil('}', true, 0, false);
      ctx.dim--;
      return false;
    }
    open = true;
  } else if (ctx.dim < dims - 1) {
    diagError(ERR_EXPECTED_LBRACE);
    ctx.dim++;
    open = true;
  }
  if (open) astTypeIniScopeBegin(ctx.tree, ctx.sym, -1);

  // A symbol without dimensions reads one value and leaves a following comma to the caller. Bounds
  // are inclusive, so 0 to 3 expects 4.
  int64_t expected = 1;
  bool unknown = false;
  if (ctx.dim >= 0) {
    const ArrayDimension& d = ctx.sym->var.dims[ctx.dim];
    if (d.ubound == SYM_ELLIPSIS_BOUND) {
      unknown = true;
    } else {
      expected = d.ubound - d.lbound + 1;
    }
  }
  int64_t read = 0;
  for (;;) {
    bool ok;
    if (ctx.dim < dims - 1) {
      ok = parseInitArrayLevel(ctx, silent);
    } else if (dtypeBase(ctx.dtype) != DT_STRUCT || dtypeIsPtr(ctx.dtype)) {
      ok = parseInitScalar(ctx, silent);
    } else {
      int64_t savedOptions = ctx.options;
      if (open) ctx.options &= ~kAssignMode;
      ok = parseInitUdtValue(ctx);
      ctx.options = savedOptions;
    }
    if (!ok) return false;
    ++read;
    // Surplus values are not read: for two elements, {1, 2, 3} stops at the second comma, where
    // the '}' check reports the error.
    if ((!unknown && read >= expected) || lexPeekTokenId(0) != ',') break;
    lexAdvance(0);
  }
  if (unknown) {
    // An ellipsis bound gets its size from the values read, so nothing is missing afterwards; the
    // size must be set before the descriptor and the size check use it.
    symSetArrayDimElements(ctx.sym, ctx.dim, read);
    symVarAddDescriptor(ctx.sym);
    ArrayDimension* all = ctx.sym->var.dims;
    bool onStack = !(ctx.sym->attrib & (SYM_ATTRIB_SHARED | SYM_ATTRIB_STATIC));
    if (!symCheckArraySize(dims, all, elementBytes(ctx), onStack)) {
      diagError(ERR_ARRAY_TOO_BIG);
      symSetArrayDimElements(ctx.sym, ctx.dim, 1);
    }
    expected = read;
  }
  int64_t missing = expected - read;
  if (missing > 0) {
    // One missing element stands for all inner ones: for 3 rows of 4 with one row given, 2 * 4 = 8
    // elements are filled.
    int64_t count = missing * symCalcArrayElements(ctx.sym, ctx.dim + 1);
    if (ctx.options & kHasCtor) {
      // Elements with constructors cannot be left as padding; they need an accessible default
      // constructor.
      Symbol* ctor = ctx.subtype ? symUdtGetDefaultCtor(ctx.subtype) : nullptr;
      if (!symDtypeHasDefaultCtor(ctx.dtype, ctx.subtype)) {
        diagError(ERR_NO_DEFAULT_CTOR);
      } else if (ctor && !symCheckAccess(ctor)) {
        diagError(ERR_DEFAULT_CTOR_ACCESS);
      }
      astTypeIniAddCtorList(ctx.tree, ctx.sym, count, ctx.dtype, ctx.subtype);
    } else {
      int64_t bytes = count * elementBytes(ctx);
      astTypeIniAddPad(ctx.tree, bytes);
      astTypeIniSetOffset(ctx.tree, astTypeIniOffset(ctx.tree) + bytes);
    }
  }
  if (open) {
    astTypeIniScopeEnd(ctx.tree, ctx.sym);
    if (!lexAccept('}', 0)) {
      diagError(ERR_EXPECTED_RBRACE);
      parseSkipUntil('}', true, 0, false);
    }
    ctx.dim--;
  }
  return true;
}

}  // namespace

AstNode* parseVarInitializer(Symbol* sym, int64_t options, Dtype dtype, Symbol* subtype) {
  if (sym->attrib & (SYM_ATTRIB_DYNAMIC | SYM_ATTRIB_COMMON | SYM_ATTRIB_PARAMVAR_BYDESC)) {
    diagError(ERR_DYNAMIC_ARRAY_INIT, true);
    return nullptr;
  }
  InitializerCtx ctx{};
  ctx.sym = sym;
  ctx.dim = -1;
  ctx.options = options;
  parseInitSetType(ctx, dtype, subtype);
  ctx.tree = astTypeIniBegin(ctx.dtype, ctx.subtype, (sym->attrib & SYM_ATTRIB_LOCAL) ? -1 : 0,
                             sym->symClass == SYM_FIELD ? sym->offset : 0);
  if (symDtypeHasCtor(ctx.dtype, ctx.subtype)) ctx.options |= kHasCtor;
  bool ok;
  if (sym->symClass == SYM_VAR || sym->symClass == SYM_FIELD) {
    ok = parseInitArrayLevel(ctx, false);
  } else if (dtypeBase(ctx.dtype) == DT_STRUCT && !dtypeIsPtr(ctx.dtype)) {
    ok = parseInitUdtValue(ctx);
  } else {
    ok = parseInitScalar(ctx, false);
  }
  // The tree is closed on failure too, before it is deleted; on success it passes to the caller.
  astTypeIniEnd(ctx.tree, options & kNoCount);
  if (ok) return ctx.tree;
  astTypeIniDelete(ctx.tree);
  return nullptr;
}
