// Constants and default values. A CONST keeps its value in word 1: a 64-bit
// integer for the integer class and pointers, the bits of a double for
// SINGLE and DOUBLE. Every constant is made as LONGINT or DOUBLE and then
// converted, so that one place decides how values change with the type.
#include <cmath>
#include <cstring>

#include "ast/ast.h"
#include "backend/ir.h"
#include "zq.h"

namespace {

// Decides which member of word 1 is valid: w1.f for this class, w1.i for the others.
bool isFloatType(Dtype d) { return symTypeInfo(d).dclass == DATACLASS_FLOAT; }

// Copies the text before releasing the runtime string, so s must not be used afterwards. A null
// string or null data gives an empty text.
std::string takeRuntimeText(ZQSTRING* s) {
  std::string text;
  // The top bit of len is masked off so that it cannot be taken as part of the size.
  if (s && s->data) text.assign(s->data, static_cast<size_t>(s->len & INTPTR_MAX));
  zq_hStrDelTemp(s);
  return text;
}

// One buffer for all calls of astConstToWstr: the next call overwrites the text, so a caller that
// needs it longer has to copy it. It holds 64 characters and the terminator.
char16_t WideTextBuffer[65];

}  // namespace

AstNode* astNewConstInt(int64_t value, Dtype dtype, Symbol* subtype) {
  AstNode* n = astNewNode(AST_NODECLASS_CONST, DT_LONGINT, nullptr);
  n->w1.i = value;
  // To a plain integer type the conversion is the range check and the new
  // value, as the converter would do it.
  switch (subtype ? Dtype{DT_ANY} : dtype) {
    case DT_BYTE: case DT_UBYTE: case DT_SHORT: case DT_USHORT: case DT_INTEGER: case DT_UINTEGER:
    case DT_LONG: case DT_ULONG: case DT_ULONGINT:
      // The range check has to see the original value, so it precedes the conversion. The node's
      // type changes last, because until then it describes the value as LONGINT.
      astCheckConstConvRange(dtype, n);
      astConvConstValue(dtype, n);
      n->dtype = dtype;
      return n;
    default:
      return astNewConv(dtype, subtype, n, AST_CONVOPT_NOPTRCHECK, nullptr);
  }
}

AstNode* astNewConstFloat(double value, Dtype dtype) {
  AstNode* n = astNewNode(AST_NODECLASS_CONST, DT_DOUBLE, nullptr);
  n->w1.f = value;
  return astNewConv(dtype, nullptr, n, 0, nullptr);
}

// value must point at eight readable bytes, holding a double for a float type and a 64-bit integer
// otherwise. A SINGLE is therefore read as a double too; memcpy avoids any demand on alignment.
AstNode* astNewConstOfType(const void* value, Dtype dtype, Symbol* subtype) {
  if (isFloatType(dtype)) {
    double f;
    std::memcpy(&f, value, sizeof f);
    return astNewConstFloat(f, dtype);
  }
  int64_t i;
  std::memcpy(&i, value, sizeof i);
  return astNewConstInt(i, dtype, subtype);
}

AstNode* astNewConstFromSymbol(Symbol* constant) {
  Dtype b = dtypeBasePtr(constant->dtype);
  // String constants have no CONST node; they become a reference to the literal's symbol.
  if (b == DT_ZSTRING || b == DT_WSTRING) {
    Symbol* lit = constant->con.value.lit;
    return astNewVar(lit, 0, lit->dtype, lit->subtype);
  }
  return astNewConstOfType(&constant->con.value, constant->dtype, constant->subtype);
}

AstNode* astNewStrLiteral(const char* text) {
  // A string_view must not be built from a null pointer, so null is turned into an empty literal.
  std::string_view view = text ? std::string_view(text) : std::string_view();
  Symbol* lit = symAllocStrConst(view, -1);
  if (!lit) return nullptr;
  return astNewVar(lit, 0, lit->dtype, lit->subtype);
}

AstNode* astNewWstrLiteral(const char16_t* text) {
  std::u16string_view view = text ? std::u16string_view(text) : std::u16string_view();
  Symbol* lit = symAllocWstrConst(view, -1);
  if (!lit) return nullptr;
  return astNewVar(lit, 0, lit->dtype, lit->subtype);
}

// Constness is dropped first, so a const type gets the same default as the plain one. Strings get
// an empty literal, numbers and pointers zero, and a type of DT_NOTYPE an INTEGER zero.
AstNode* astBuildDefaultValue(Dtype dtype, Symbol* subtype) {
  Dtype d = dtype & ~DT_CONST_MASK;
  if (d == DT_NOTYPE) d = DT_INTEGER;
  switch (dtypeBasePtr(d)) {
    case DT_ANY: return astNewConstInt(0, DT_INTEGER, nullptr);
    case DT_ZSTRING: case DT_STRING: case DT_FIXSTR: return astNewStrLiteral(nullptr);
    case DT_WSTRING: return astNewWstrLiteral(nullptr);
    case DT_STRUCT:
      // The field-by-field initialiser tree is built by the type-initialiser
      // module; until it is part of the build a UDT has no default tree.
      return nullptr;
    default: break;
  }
  if (isFloatType(d)) return astNewConstFloat(0.0, d);
  return astNewConstInt(0, d, subtype);
}

// Yields an immediate and no code of its own. The node stays with the caller.
IrVreg* astLoadConst(AstNode* node) {
  if (!ast.emit) return nullptr;
  BackendTable& ir = irActive();
  Dtype d = node->dtype & ~DT_CONST_MASK & DT_BASEPTR_MASK;
  if (isFloatType(node->dtype)) return ir.irAllocVregImmF(d, node->subtype, node->w1.f);
  return ir.irAllocVregImm(d, node->subtype, node->w1.i);
}

// Consumes node in both outcomes. A failed conversion returns 0, which cannot be told from a real
// zero. dtype should be an integer type, since w1.i is read afterwards.
int64_t astConstToInt(AstNode* node, Dtype dtype) {
  AstNode* n = astNewConv(dtype, nullptr, node, 0, nullptr);
  if (!n) {
    astDeleteTree(node);
    return 0;
  }
  int64_t value = n->w1.i;
  astDeleteTree(n);
  return value;
}

int64_t astConstGetInt(AstNode* node) {
  if (isFloatType(node->dtype)) {
    // Rounds by the current floating-point mode; under the default, ties go to the even number, so
    // 2.5 gives 2 and 3.5 gives 4.
    double r = std::nearbyint(node->w1.f);
    // 2^63 itself does not fit an int64_t, so the upper limit is exclusive. NaN fails both
    // comparisons and, like any value out of range, ends as INT64_MIN.
    if (r >= -9223372036854775808.0 && r < 9223372036854775808.0) return static_cast<int64_t>(r);
    return INT64_MIN;
  }
  return node->w1.i;
}

double astConstGetFloat(AstNode* node) {
  if (isFloatType(node->dtype)) return node->w1.f;
  if (symTypeInfo(node->dtype).isSigned) return static_cast<double>(node->w1.i);
  // Unsigned values are reinterpreted first: stored bits of -1 in a ULONGINT give about 1.8e19,
  // not -1.0.
  return static_cast<double>(static_cast<uint64_t>(node->w1.i));
}

// Formats through the runtime library, so a folded constant reads as the running program would
// print it. The node is freed; the text is the caller's own copy.
std::string astConstToStr(AstNode* node) {
  Dtype b = dtypeBasePtr(node->dtype);
  ZQSTRING* s;
  if (b == DT_DOUBLE)
    s = zq_DoubleToStr(node->w1.f);
  else if (b == DT_SINGLE)
    s = zq_FloatToStr(static_cast<float>(astRoundToSingle(node->w1.f)));
  else if (b == DT_BOOLEAN)
    s = zq_BoolToStr(node->w1.i != 0 ? -1 : 0);
  else if (symTypeInfo(node->dtype).isSigned)
    s = zq_LongintToStr(node->w1.i);
  else
    s = zq_ULongintToStr(static_cast<uint64_t>(node->w1.i));
  astFreeNode(node);
  return takeRuntimeText(s);
}

std::string astConstToStrQB(AstNode* node) {
  Dtype b = dtypeBasePtr(node->dtype);
  // Booleans have no separate QB form here and take the ordinary path, which also frees the node.
  if (b == DT_BOOLEAN) return astConstToStr(node);
  ZQSTRING* s;
  if (b == DT_DOUBLE)
    s = zq_DoubleToStrQB(node->w1.f);
  else if (b == DT_SINGLE)
    s = zq_FloatToStrQB(static_cast<float>(astRoundToSingle(node->w1.f)));
  else if (symTypeInfo(node->dtype).isSigned)
    s = zq_LongintToStrQB(node->w1.i);
  else
    s = zq_ULongintToStrQB(static_cast<uint64_t>(node->w1.i));
  astFreeNode(node);
  return takeRuntimeText(s);
}

const char16_t* astConstToWstr(AstNode* node) {
  Dtype b = dtypeBasePtr(node->dtype);
  wchar_t* s;
  if (b == DT_DOUBLE)
    s = zq_DoubleToWstr(node->w1.f);
  else if (b == DT_SINGLE)
    s = zq_FloatToWstr(static_cast<float>(astRoundToSingle(node->w1.f)));
  else if (b == DT_BOOLEAN)
    s = zq_BoolToWstr(node->w1.i != 0 ? -1 : 0);
  else if (symTypeInfo(node->dtype).isSigned)
    s = zq_LongintToWstr(node->w1.i);
  else
    s = zq_ULongintToWstr(static_cast<uint64_t>(node->w1.i));
  size_t n = 0;
  // The number texts are plain ASCII, so every character fits 16 bits.
  if (s)
    for (; n < 64 && s[n]; n++) WideTextBuffer[n] = static_cast<char16_t>(s[n]);
  WideTextBuffer[n] = 0;
  zq_WstrDelete(s);
  astFreeNode(node);
  return WideTextBuffer;
}

int astIsConstZero(AstNode* node) {
  if (isFloatType(node->dtype)) return node->w1.f == 0.0 ? -1 : 0;
  return node->w1.i == 0 ? -1 : 0;
}

// Unsigned types qualify whatever their bits are, so a value with the top bit set is not mistaken
// for a negative one. A NaN does not qualify.
int astIsConstNonNegative(AstNode* node) {
  if (isFloatType(node->dtype)) return node->w1.f >= 0.0 ? -1 : 0;
  if (!symTypeInfo(node->dtype).isSigned) return -1;
  return node->w1.i >= 0 ? -1 : 0;
}

int astIsConstBoolValue(AstNode* node) {
  if (!node || node->cls != AST_NODECLASS_CONST) return 0;
  int64_t v = astConstGetInt(node);
  return (v == 0 || v == -1) ? -1 : 0;
}

AstNode* astConvConstQuiet(Dtype dtype, Symbol* subtype, AstNode* node) {
  // Only the type tag changes, to the 64-bit type of the same signedness; the bits in w1 stay as
  // they are. The converter then starts from the full-width value instead of the narrower type.
  node->dtype = symTypeInfo(node->dtype).isSigned ? DT_LONGINT : DT_ULONGINT;
  node->subtype = nullptr;
  // The raised nesting count must cover just this conversion, so it is lowered again before
  // returning, even when the result is null.
  ast.optNesting++;
  AstNode* n = astNewConv(dtype, subtype, node, AST_CONVOPT_NOPTRCHECK, nullptr);
  ast.optNesting--;
  return n;
}
