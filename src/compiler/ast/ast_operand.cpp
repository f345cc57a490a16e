// Operands of binary operators that are not plain numbers: string literals
// folded at compile time, strings kept as string-typed operations, pointer
// arithmetic scaled by the element size, user-defined types retried through
// their conversions, and the truth tests behind the mixed-boolean warning.
#include <string>

#include "ast/ast.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "base/text.h"
#include "rtl/rtl.h"

namespace {

int typeClass(Dtype d) { return symTypeInfo(d).dclass; }
bool isComparison(int64_t op) { return (AstOpTable[op].flags & AST_OPFLAG_COMPARISON) != 0; }
bool isPlain(Dtype d, Dtype base) { return dtypeBasePtr(d) == base; }

// The comparison result c mapped to a truth value for op.
int64_t truthOfCompare(int64_t op, int c) {
  // An op that is not a comparison leaves r false and so gives 0. True is -1, with all bits set;
  // for example LE with c = 0 gives -1.
  bool r = false;
  switch (op) {
    case AST_OP_EQ: r = c == 0; break;
    case AST_OP_NE: r = c != 0; break;
    case AST_OP_LT: r = c < 0; break;
    case AST_OP_GT: r = c > 0; break;
    case AST_OP_LE: r = c <= 0; break;
    case AST_OP_GE: r = c >= 0; break;
    default: break;
  }
  return r ? -1 : 0;
}

const char* narrowText(const Symbol* lit) { return lit->var.litText ? static_cast<const char*>(lit->var.litText) : ""; }
const char16_t* wideText(const Symbol* lit) {
  return lit->var.litText ? static_cast<const char16_t*>(lit->var.litText) : u"";
}

// Bytes map one to one onto the first 256 code points.
std::u16string widen(std::string_view s) {
  std::u16string w;
  w.reserve(s.size());
  // Going through unsigned char keeps bytes above 127 from being sign-extended: 0xE9 becomes
  // 0x00E9, not 0xFFE9.
  for (unsigned char c : s) w.push_back(static_cast<char16_t>(c));
  return w;
}

// The decoded text up to its first NUL, as a wide string holds it.
std::string decodedNarrow(const Symbol* lit) {
  intptr_t n = 0;
  const char* d = zstrUnescapeLiteral(narrowText(lit), &n);
  return std::string(d ? d : "");
}

// The whole decoded text, as the runtime compares narrow strings.
std::string decodedNarrowWhole(const Symbol* lit) {
  intptr_t n = 0;
  const char* d = zstrUnescapeLiteral(narrowText(lit), &n);
  // The length n is passed on, so embedded NULs take part. A literal decoding to a, NUL, b gives
  // three characters here but just "a" in decodedNarrow.
  return d ? std::string(d, static_cast<size_t>(n)) : std::string();
}

std::u16string decodedWide(const Symbol* lit) {
  if (isPlain(lit->dtype, DT_WSTRING)) {
    intptr_t n = 0;
    const char16_t* d = wstrUnescapeLiteral(wideText(lit), &n);
    return std::u16string(d ? d : u"");
  }
  // A narrow literal is unescaped first and widened afterwards, so it is cut at its first NUL just
  // like a wide one.
  return widen(decodedNarrow(lit));
}

// Characters of a literal without its terminator.
int64_t literalChars(const Symbol* lit) {
  // A wide literal's length counts bytes including the terminator: "abc" with 2-byte characters
  // has length 8, and 8 / 2 - 1 = 3. A narrow "abc" has length 4, giving 3 as well.
  if (isPlain(lit->dtype, DT_WSTRING)) return lit->length / symWcharSize() - 1;
  return lit->length - 1;
}

// Replaces the bits under DT_BASEPTR_MASK and keeps the others; dropTopConst also clears the const
// bit at DT_CONST_SHIFT.
Dtype retyped(Dtype d, Dtype base, bool dropTopConst) {
  Dtype t = (d & ~DT_BASEPTR_MASK) | base;
  if (dropTopConst) t &= ~(Dtype{1} << DT_CONST_SHIFT);
  return t;
}

bool isTextType(Dtype d) {
  Dtype b = dtypeBasePtr(d);
  return b == DT_ZSTRING || b == DT_WSTRING || b == DT_STRING || b == DT_FIXSTR;
}

}  // namespace

// Both operands must be literals, as their symbols are used unchecked. Both trees are consumed
// even when no constant can be allocated and null comes back.
AstNode* astFoldStrLitConcat(AstNode* left, AstNode* right) {
  Symbol* l = astGetLiteralSymbol(left);
  Symbol* r = astGetLiteralSymbol(right);
  std::string text = std::string(narrowText(l)) + narrowText(r);
  // The joined text is still escaped, so its size can exceed the number of characters it stands
  // for. The count therefore comes from literalChars and not from text.size().
  Symbol* lit = symAllocStrConst(text, literalChars(l) + literalChars(r));
  astDeleteTree(left);
  astDeleteTree(right);
  if (!lit) return nullptr;
  return astNewVar(lit, 0, lit->dtype, lit->subtype);
}

AstNode* astFoldWstrLitConcat(AstNode* left, AstNode* right) {
  Symbol* l = astGetLiteralSymbol(left);
  Symbol* r = astGetLiteralSymbol(right);
  auto stored = [](const Symbol* s) {
    // Unlike decodedWide, this widens a narrow literal without unescaping it, because the joined
    // literal is stored in escaped form again.
    return isPlain(s->dtype, DT_WSTRING) ? std::u16string(wideText(s)) : widen(narrowText(s));
  };
  std::u16string text = stored(l) + stored(r);
  Symbol* lit = symAllocWstrConst(text, literalChars(l) + literalChars(r));
  astDeleteTree(left);
  astDeleteTree(right);
  if (!lit) return nullptr;
  return astNewVar(lit, 0, lit->dtype, lit->subtype);
}

// Consumes both operands and leaves an INTEGER constant. A prefix sorts before the longer text:
// "ab" against "abc" makes c negative, so LT gives -1 and GE gives 0.
AstNode* astFoldStrLitCompare(int64_t op, AstNode* left, AstNode* right) {
  std::string a = decodedNarrowWhole(astGetLiteralSymbol(left));
  std::string b = decodedNarrowWhole(astGetLiteralSymbol(right));
  int c = a.compare(b);
  astDeleteTree(left);
  astDeleteTree(right);
  return astNewConstInt(truthOfCompare(op, c), DT_INTEGER, nullptr);
}

// Accepts a mix of wide and narrow literals, since decodedWide brings both to char16_t. Text after
// a first NUL plays no part, unlike in the narrow fold.
AstNode* astFoldWstrLitCompare(int64_t op, AstNode* left, AstNode* right) {
  std::u16string a = decodedWide(astGetLiteralSymbol(left));
  std::u16string b = decodedWide(astGetLiteralSymbol(right));
  int c = a.compare(0, std::u16string::npos, b);
  astDeleteTree(left);
  astDeleteTree(right);
  return astNewConstInt(truthOfCompare(op, c), DT_INTEGER, nullptr);
}

// Replaces each operand that is not text by a runtime conversion call, in place. The choice is not
// symmetric: a number to the right of a WSTRING becomes wide, while a number to the left of one
// becomes a narrow string.
void astConcatOperandsToStr(AstNode** left, AstNode** right) {
  bool leftWide = *left && isPlain((*left)->dtype, DT_WSTRING);
  for (AstNode** side : {left, right}) {
    if (!*side || isTextType((*side)->dtype)) continue;
    AstNode* text = side == right && leftWide ? rtlCallToWstr(*side) : rtlCallToStr(*side, 0);
    if (!text) {
      // The error is reported here and a string literal takes the operand's place, so that
      // building the concatenation can go on.
      diagError(ERR_TYPE_MISMATCH);
      text = astNewStrLiteral(nullptr);
    }
    *side = text;
  }
}

// Returns -1 when an operand of this type may stand beside a pointer under op. Pointer minus
// pointer gets 0 here; astNewPtrArith is what builds that difference.
int astCheckPtrOperand(int64_t op, Dtype other, int otherClass) {
  if (otherClass != DATACLASS_INTEGER) return 0;
  // The class alone does not rule these strings out, so they are tested by type.
  if (isPlain(other, DT_ZSTRING) || isPlain(other, DT_WSTRING)) return 0;
  switch (op) {
    case AST_OP_ADD: case AST_OP_SUB: return dtypeIsPtr(other) ? 0 : -1;
    case AST_OP_ANDALSO: case AST_OP_ORELSE: return -1;
    default: return isComparison(op) ? -1 : 0;
  }
}

// Builds arithmetic on pointer p and operand o, where reversed means that o stood on the left in
// the source. With 4-byte elements p + 3 adds 12 bytes, and addresses 1012 and 1000 differ by 3.
// The early checks return null before either tree is touched.
AstNode* astNewPtrArith(int64_t op, AstNode* p, AstNode* o, int reversed) {
  if (typeClass(o->dtype) != DATACLASS_INTEGER || isPlain(o->dtype, DT_ZSTRING) || isPlain(o->dtype, DT_WSTRING))
    return nullptr;
  int64_t n = symCalcDerefLen(p->dtype, p->subtype);
  // Without a positive element size there is nothing to scale by, and the pointer difference below
  // would divide by zero.
  if (n <= 0) return nullptr;
  if (dtypeIsPtr(o->dtype)) {
    if (op != AST_OP_SUB || dtypeBasePtr(o->dtype) != dtypeBasePtr(p->dtype) || o->subtype != p->subtype)
      return nullptr;
    // Keep the operands in source order: pointer minus pointer.
    AstNode* first = reversed ? o : p;
    AstNode* second = reversed ? p : o;
    // Both addresses become plain integers first, so the subtraction counts bytes and is not
    // scaled as pointer arithmetic again.
    AstNode* a = astNewConv(DT_INTEGER, nullptr, first, 0, nullptr);
    AstNode* b = astNewConv(DT_INTEGER, nullptr, second, 0, nullptr);
    AstNode* diff = astNewBop(AST_OP_SUB, a, b, nullptr, AST_OPOPT_ALLOCRES);
    return astNewBop(AST_OP_INTDIV, diff, astNewConstInt(n, DT_INTEGER, nullptr), nullptr, AST_OPOPT_ALLOCRES);
  }
  if (op != AST_OP_ADD && op != AST_OP_SUB) return nullptr;
  // An integer minus a pointer has no meaning, whereas integer plus pointer is accepted and built
  // with the pointer on the left.
  if (op == AST_OP_SUB && reversed) return nullptr;
  // The index is converted before the multiplication, so that it and the element size meet as
  // INTEGER.
  if (dtypeBasePtr(o->dtype) != DT_INTEGER) {
    o = astNewConv(DT_INTEGER, nullptr, o, 0, nullptr);
    if (!o) return nullptr;
  }
  AstNode* scaled = astNewBop(AST_OP_MUL, o, astNewConstInt(n, DT_INTEGER, nullptr), nullptr, AST_OPOPT_ALLOCRES);
  if (!scaled) return nullptr;
  return astNewBop(op, p, scaled, nullptr, AST_OPOPT_ALLOCRES);
}

// Turns a dereferenced wide string into a single wide character by retyping the node in place.
// Returns -1 on success; otherwise 0, with node and *dtype unchanged.
int astRetypeWcharDeref(AstNode* operand, Dtype* dtype) {
  if (operand->cls != AST_NODECLASS_DEREF) return 0;
  AstNode* addr = operand->left;
  // A dereference of a variable marked SYM_STATS_WSTRALLOC stays a string.
  if (addr && addr->cls == AST_NODECLASS_VAR && addr->sym && (addr->sym->stats & SYM_STATS_WSTRALLOC)) return 0;
  Dtype t = (operand->dtype & ~DT_BASEPTR_MASK) | symWcharType();
  operand->dtype = t;
  *dtype = t;
  return -1;
}

// Type, class and tree are updated together so that the caller's three views of the operand agree.
// Bits of *dtype outside the base and pointer mask survive.
void astBopConvOperand(Dtype t, Dtype* dtype, int* dclass, AstNode** operand) {
  *dtype = (*dtype & ~DT_BASEPTR_MASK) | dtypeBasePtr(t);
  *dclass = typeClass(t);
  *operand = astNewConv(*dtype, nullptr, *operand, 0, nullptr);
}

// The type is compared whole, so d must come without const or pointer bits: a const ULONGINT would
// fall through to INTEGER. LONGINT stays as it is on a 32-bit target, where INTEGER is narrower.
Dtype astIntTypeForFloatOperand(Dtype d) {
  if (d == DT_UINTEGER || d == DT_ULONGINT) return d;
  if (d == DT_LONGINT) return cfgIs64Bit() ? DT_INTEGER : DT_LONGINT;
  return DT_INTEGER;
}

int astIsBoolLike(AstNode* n) {
  if (!n) return 0;
  if (isPlain(n->dtype, DT_BOOLEAN)) return -1;
  if (n->cls == AST_NODECLASS_CONST && astIsConstBoolValue(n)) return -1;
  return astIsRelationalBop(n);
}

// Returns -1 when exactly one side is BOOLEAN and the mix deserves a warning. A BOOLEAN variable
// with an INTEGER variable does; with a comparison, or when the BOOLEAN side is itself a boolean
// constant, it does not.
int astCheckMixedBool(AstNode* l, AstNode* r) {
  bool lb = isPlain(l->dtype, DT_BOOLEAN);
  bool rb = isPlain(r->dtype, DT_BOOLEAN);
  auto constBool = [](AstNode* n) { return n->cls == AST_NODECLASS_CONST && astIsConstBoolValue(n); };
  if (lb && !rb) return (!constBool(l) && !astIsBoolLike(r)) ? -1 : 0;
  if (rb && !lb) return (!astIsBoolLike(l) && !constBool(r)) ? -1 : 0;
  return 0;
}

namespace {

// A one-character slice of a string variable (MID(s, p, 1), LEFT(s, 1))
// against another or against a literal of at most one character: the
// character codes compare instead, -1 standing for the empty string, so
// that no string is built.
bool charLiteralCode(AstNode* n, int64_t* code) {
  Symbol* lit = astGetLiteralSymbol(n);
  if (!lit || dtypeBasePtr(lit->dtype) != DT_ZSTRING) return false;
  intptr_t length = 0;
  const char* text = zstrUnescapeLiteral(static_cast<const char*>(lit->var.litText), &length);
  // The length counts decoded characters, so an escape sequence standing for one character still
  // qualifies.
  if (length > 1) return false;
  *code = length == 1 ? static_cast<unsigned char>(text[0]) : -1;
  return true;
}

// Replaces both operands by their codes, or returns false with both untouched. For LEFT(s, 1) =
// "A" the slice's code is compared with 65. The empty string's -1 lies below every code from 0 to
// 255, so the ordering operators hold too.
bool compareOneChar(AstNode** lp, AstNode** rp) {
  int64_t codes[2] = {};
  bool literal[2] = {charLiteralCode(*lp, &codes[0]), charLiteralCode(*rp, &codes[1])};
  if (literal[0] && literal[1]) return false;
  // Both sides are checked before anything is deleted, because after a false return the caller
  // passes the same trees to the full string comparison.
  for (int side = 0; side < 2; ++side)
    if (!literal[side] && !rtlIsCharSlice(side == 0 ? *lp : *rp)) return false;
  AstNode* sides[2] = {*lp, *rp};
  AstNode* codeOf[2] = {};
  for (int side = 0; side < 2; ++side) {
    if (literal[side]) {
      astDeleteTree(sides[side]);
      codeOf[side] = astNewConstInt(codes[side], DT_LONG, nullptr);
    } else {
      codeOf[side] = rtlCallCharCodeOfSlice(sides[side]);
    }
  }
  *lp = codeOf[0];
  *rp = codeOf[1];
  return true;
}

}  // namespace

// Returning 0 tells the caller to go on building op from *lp and *rp, which may have been
// replaced. Returning -1 ends the work: *result is the finished node, or null if the operands are
// refused. Several paths leave *stringFlag alone, so the caller must initialise it.
int astBopStrOperands(int64_t op, AstNode** lp, AstNode** rp, AstNode** result, int* stringFlag) {
  AstNode* l = *lp;
  AstNode* r = *rp;
  Dtype lt = l->dtype;
  Dtype rt = r->dtype;
  bool lw = isPlain(lt, DT_WSTRING);
  bool rw = isPlain(rt, DT_WSTRING);
  bool lz = isPlain(lt, DT_ZSTRING);
  bool rz = isPlain(rt, DT_ZSTRING);
  // Two ZSTRINGs count as strings. Beside a number, a ZSTRING keeps its own class and reaches the
  // last case below, where it is read as one byte.
  int lc = lz && rz ? DATACLASS_STRING : typeClass(lt);
  int rc = lz && rz ? DATACLASS_STRING : typeClass(rt);
  *result = nullptr;

  if (lw || rw) {
    bool same = dtypeBasePtr(lt) == dtypeBasePtr(rt);
    AstNode* other = lw ? r : l;
    bool flag = same || typeClass(other->dtype) == DATACLASS_STRING || isPlain(other->dtype, DT_ZSTRING);
    if (!flag) {
      AstNode* w = lw ? l : r;
      Dtype d;
      // A wide string beside a number works only as a single character. The new type d is dropped
      // here, so the caller has to take it from the node.
      return astRetypeWcharDeref(w, &d) ? 0 : -1;
    }
    *stringFlag = 1;
    bool literals = astGetLiteralSymbol(l) && astGetLiteralSymbol(r);
    if (op == AST_OP_ADD) {
      // A wide and a narrow literal are folded only where wide characters take 2 bytes; elsewhere
      // the pair goes to the runtime concatenation below.
      if (literals && (same || symWcharSize() == 2)) {
        *result = astFoldWstrLitConcat(l, r);
        return -1;
      }
      if (!same) {
        *result = rtlCallWstrConcat(l, lt, r, rt);
        return -1;
      }
      // Two wide operands stay in place for the caller to join; the left one loses its top-level
      // const, the right one keeps it.
      l->dtype = retyped(lt, DT_WSTRING, true);
      r->dtype = retyped(rt, DT_WSTRING, false);
      return 0;
    }
    if (isComparison(op)) {
      if (literals) {
        *result = astFoldWstrLitCompare(op, l, r);
        return -1;
      }
      *lp = rtlCallWstrCompare(l, r);
      *rp = astNewConstInt(0, DT_INTEGER, nullptr);
      // The caller still applies op, now to the runtime's result and 0: a < b becomes compare(a,
      // b) < 0.
      return *lp ? 0 : -1;
    }
    return -1;
  }

  if (lc == DATACLASS_STRING || rc == DATACLASS_STRING) {
    // A ZSTRING beside a real string is accepted although its class is not string; a number beside
    // one is refused.
    if (lc != DATACLASS_STRING && !lz) return -1;
    if (rc != DATACLASS_STRING && !rz) return -1;
    bool literals = lz && rz && astGetLiteralSymbol(l) && astGetLiteralSymbol(r);
    if (op == AST_OP_ADD) {
      if (literals) {
        *result = astFoldStrLitConcat(l, r);
        return -1;
      }
      // The operands keep their own types: a ZSTRING or fixed-length operand
      // is later passed to the concatenation with its own size, which a
      // node retyped to STRING would lose (it would read as a descriptor).
      AstNode* n = astNewNode(AST_NODECLASS_BOP, DT_STRING, nullptr);
      // The node is filled in by hand, with the operator in w1 and the options in w2, and handed
      // back as finished.
      n->left = l;
      n->right = r;
      n->w1.i = op;
      n->w2.i = cfgGetOption(CFG_OPT_BACKEND) == CFG_BACKEND_GCC ? int64_t{AST_OPOPT_ALLOCRES} : 0;
      *result = n;
      return -1;
    }
    if (isComparison(op)) {
      if (literals) {
        *result = astFoldStrLitCompare(op, l, r);
        return -1;
      }
      if (compareOneChar(lp, rp)) {
        *stringFlag = 0;
        // The operands are now character codes, so the caller compares plain numbers; a code call
        // that could not be built ends the attempt.
        return *lp && *rp ? 0 : -1;
      }
      *lp = rtlCallStrCompare(l, lt, r, rt);
      *rp = astNewConstInt(0, DT_INTEGER, nullptr);
      *stringFlag = 0;
      return *lp ? 0 : -1;
    }
    return -1;
  }

  if (lz || rz) {
    AstNode* z = lz ? l : r;
    // Only a dereference can be reread as its first byte: with p pointing at "A", *p = 65 compares
    // 65 with 65.
    if (z->cls != AST_NODECLASS_DEREF) return -1;
    z->dtype = retyped(z->dtype, DT_UBYTE, false);
  }
  return 0;
}

namespace {

// One conversion attempt on copies, so that the operands stay intact for
// the next one.
AstNode* tryConverted(int64_t op, AstNode* l, AstNode* r, bool convertLeft, Dtype t, Symbol* s, AstWord ex,
                      int64_t options) {
  AstNode* side = astCloneTree(convertLeft ? l : r);
  AstNode* conv = astNewConv(t, s, side, 0, nullptr);
  if (!conv) {
    astDeleteTree(side);
    return nullptr;
  }
  // The second copy is made after the conversion has succeeded, so a failed conversion has just
  // one copy to free.
  AstNode* other = astCloneTree(convertLeft ? r : l);
  // The converted side keeps its place, since operators such as subtraction do not commute.
  AstNode* result = convertLeft ? astNewBop(op, conv, other, ex, options) : astNewBop(op, other, conv, ex, options);
  return result;
}

// Tries conversions in order and takes the first that yields a node: the other operand to the
// user-defined type, then that type to the other operand's, then that type to ANY. The originals
// are freed only on success; after null the caller still owns them.
AstNode* udtAttempts(int64_t op, AstNode* l, AstNode* r, AstWord ex, int64_t options, bool udtLeft) {
  struct Attempt {
    bool convertLeft;
    bool toAny;
    bool keepUdtConv;
  };
  // For a user-defined type on the left, the ANY attempt passes the caller's options unchanged;
  // the remaining attempts in both tables add AST_OPOPT_NOUDTCONV.
  const Attempt left[] = {{false, false, false}, {true, false, false}, {true, true, true}};
  const Attempt right[] = {{true, false, false}, {false, false, false}, {false, true, false}};
  for (const Attempt& a : udtLeft ? left : right) {
    AstNode* target = a.convertLeft ? r : l;
    Dtype t = a.toAny ? Dtype{DT_ANY} : target->dtype;
    Symbol* s = a.toAny ? nullptr : target->subtype;
    int64_t opts = a.keepUdtConv ? options : options | AST_OPOPT_NOUDTCONV;
    if (AstNode* n = tryConverted(op, l, r, a.convertLeft, t, s, ex, opts)) {
      astDeleteTree(l);
      astDeleteTree(r);
      return n;
    }
  }
  return nullptr;
}

}  // namespace

AstNode* astBopUdtLeft(int64_t op, AstNode* left, AstNode* right, AstWord ex, int64_t options) {
  return udtAttempts(op, left, right, ex, options, true);
}

AstNode* astBopUdtRight(int64_t op, AstNode* left, AstNode* right, AstWord ex, int64_t options) {
  return udtAttempts(op, left, right, ex, options, false);
}

// ---------------------------------------------------------------------------
// Self-operators

AstNode* astMakeRefViaPtr(AstNode** expr) {
  // Saves the operand's address in a temporary and makes *expr a dereference of it. The returned
  // store must run before *expr is used. If no temporary is available, *expr is unchanged.
  AstNode* e = *expr;
  Symbol* temp = symAddTempVar(dtypeAddrOf(e->dtype), e->subtype);
  if (!temp) return nullptr;
  // The type is read before e is handed to the address-of node.
  Dtype dtype = e->dtype;
  Symbol* subtype = e->subtype;
  AstNode* store = astNewAssign(astNewVar(temp, 0, DT_NOTYPE, nullptr), astNewAddrOf(e, AST_OP_ADDROF), 0);
  *expr = astNewDeref(astNewVar(temp, 0, DT_NOTYPE, nullptr), dtype, subtype, 0);
  return store;
}

// Builds d op= v as d = d op v, taking the plain operator from the table, unless a structure has
// an overload of its own. Null operands and operators outside the self-operator range give null.
AstNode* astNewSelfOp(int64_t op, AstNode* d, AstNode* v, AstWord ex, int64_t options) {
  if (!d || !v || op < AST_OP_ADD_SELF || op > AST_OP_CONCAT_SELF) return nullptr;
  if (dtypeBasePtr(d->dtype) == DT_STRUCT) {
    int err = 0;
    if (Symbol* member = symFindSelfOpOverload(static_cast<int>(op), d, v, &err)) {
      // A forbidden access is reported, yet the call is still built.
      if (!symCheckAccess(member)) diagError(ERR_ILLEGAL_MEMBER_ACCESS);
      return astBuildCall(member, d, v);
    }
    // An error in the lookup stops here, whereas simply finding no overload falls through to the
    // general form.
    if (err) return nullptr;
  }
  AstNode* head = nullptr;
  // The destination is used twice, once read and once written, so a call inside it would run
  // twice. Taking its address once makes a(f()) += 1 call f a single time.
  if (astTreeHasCall(d)) {
    head = astMakeRefViaPtr(&d);
    if (!head) return nullptr;
  }
  AstNode* operation = astNewBop(AstOpTable[op].pairedOp, astCloneTree(d), v, ex, options | AST_OPOPT_ALLOCRES);
  AstNode* assign = operation ? astNewAssign(d, operation, 0) : nullptr;
  if (!assign) {
    astDeleteTree(head);
    return nullptr;
  }
  // The address store is linked ahead of the assignment that dereferences it; head is null when
  // the destination holds no call.
  return astNewLink(head, assign, 0);
}
