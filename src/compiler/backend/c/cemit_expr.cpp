// C expression trees: every operand of the C back end becomes a small typed
// tree that is simplified while it is built (no-op casts, &*p, *&x, double
// negation) and printed fully parenthesised, with no precedence table. A
// tree has one owner; printing consumes it. Virtual registers become trees
// here: a REG stands for an expression not written yet, or a declared vr$N.
#include <bit>
#include <charconv>
#include <cstring>

#include "ast/ast.h"
#include "backend/c/cemit.h"
#include "base/cfg.h"
#include "base/text.h"
#include "base/util.h"

namespace {

// Nodes come from chunks of their own and go back to a free list: a free
// node is marked by its class, so the end of the pool finds the texts of
// the nodes still live.
struct ExprPool {
  std::vector<CExprNode*> chunks;  // kChunkNodes nodes each
  // Linked through nextFree. It is null both when the pool is closed and when every node of the
  // chunks is in use, and nodeFromNewChunk tells the two apart by open.
  CExprNode* freeHead;
  bool open;
  // Nodes handed out and not yet returned. It counts nodes, not trees: a sum of two constants adds
  // three.
  int64_t live;
};

ExprPool pool = {};

constexpr size_t kChunkNodes = 1024;
// A value outside the real classes, so a node in use cannot be mistaken for a free one when
// cEmitExprPoolEnd walks the chunks.
constexpr CExprClass kFreeNode = static_cast<CExprClass>(-1);

// Threads the new nodes in address order: node 0 points to node 1, and so on, and node 1023 points
// to the old list head. Growing the vector moves only the chunk pointers, so node pointers held
// elsewhere stay valid.
void addChunk() {
  auto* nodes = static_cast<CExprNode*>(utilCheckedAlloc(static_cast<int32_t>(kChunkNodes * sizeof(CExprNode))));
  for (size_t i = 0; i < kChunkNodes; i++) {
    // The allocation is raw memory, so each node is given its default values before any field of
    // it is read.
    nodes[i] = CExprNode{};
    nodes[i].cls = kFreeNode;
    nodes[i].nextFree = i + 1 < kChunkNodes ? &nodes[i + 1] : pool.freeHead;
  }
  pool.freeHead = nodes;
  pool.chunks.push_back(nodes);
}

// Addresses are cast to this type before an offset is added, so that C counts the offset in bytes
// and does not scale it by the size of the pointed-to type.
constexpr Dtype uint8Ptr = Dtype(DT_UBYTE) + DT_PTR_STEP;  // 35

const DataTypeInfo& rowInfo(DataType t) { return symDataTypeTable[t]; }

bool isFloatClass(Dtype d) { return symTypeInfo(d).dclass == DATACLASS_FLOAT; }

// The range test guards the table index, so an op outside the table simply counts as no
// comparison.
bool isComparison(int32_t op) {
  return op >= 0 && op < AST_OP_COUNT && (AstOpTable[op].flags & AST_OPFLAG_COMPARISON);
}

Dtype withoutConst(Dtype d) { return d & ~Dtype(DT_CONST_MASK); }

// A type without a case, such as one already unsigned, comes back unchanged.
DataType unsignedTwin(DataType t) {
  switch (t) {
    case DT_BYTE: return DT_UBYTE;
    case DT_SHORT: return DT_USHORT;
    case DT_INTEGER: return DT_UINTEGER;
    case DT_LONG: return DT_ULONG;
    case DT_LONGINT: return DT_ULONGINT;
    default: return t;
  }
}

bool rowSigned(DataType t) { return rowInfo(t).isSigned != 0; }

// Operator text of a unary node and whether it is written as a call.
const char* uopText(int32_t op, Dtype dtype, bool* functionForm) {
  *functionForm = true;
  bool single = withoutConst(dtype) == DT_SINGLE;
  switch (op) {
    case AST_OP_ADDROF: *functionForm = false; return "&";
    case AST_OP_DEREF: *functionForm = false; return "*";
    case AST_OP_NEG: *functionForm = false; return "-";
    case AST_OP_NOT: *functionForm = false; return "~";
    case AST_OP_ABS:
      // The helper is chosen by value kind, and its bit is recorded in helperMask at the moment
      // its name is used. Printing a tree therefore has an effect beyond the text: a new helper
      // name needs its mask bit set here too.
      switch (symTypeInfo(dtype).valueKind) {
        case VK_S64: case VK_U64:
          cEmitCtx.helperMask |= CEMIT_HELPER_ABS64;
          return "zq_Abs64";
        case VK_F32: return "__builtin_fabsf";
        case VK_F64: return "__builtin_fabs";
        default:
          cEmitCtx.helperMask |= CEMIT_HELPER_ABS32;
          return "zq_Abs32";
      }
    case AST_OP_SIN: return single ? "__builtin_sinf" : "__builtin_sin";
    case AST_OP_ASIN: return single ? "__builtin_asinf" : "__builtin_asin";
    case AST_OP_COS: return single ? "__builtin_cosf" : "__builtin_cos";
    case AST_OP_ACOS: return single ? "__builtin_acosf" : "__builtin_acos";
    case AST_OP_TAN: return single ? "__builtin_tanf" : "__builtin_tan";
    case AST_OP_ATAN: return single ? "__builtin_atanf" : "__builtin_atan";
    case AST_OP_SQRT: return single ? "__builtin_sqrtf" : "__builtin_sqrt";
    case AST_OP_LOG: return single ? "__builtin_logf" : "__builtin_log";
    case AST_OP_EXP: return single ? "__builtin_expf" : "__builtin_exp";
    case AST_OP_FLOOR: return single ? "__builtin_floorf" : "__builtin_floor";
    // With no operator text and functionForm still true, print writes just the operand between
    // brackets.
    default: return "";
  }
}

const char* bopText(int32_t op) {
  switch (op) {
    case AST_OP_ADD: return " + ";
    case AST_OP_SUB: return " - ";
    case AST_OP_MUL: return " * ";
    case AST_OP_DIV: return " / ";
    // Both divisions print alike, since C picks integer or floating division from the operand
    // types. Signed integer ones may not get this far: print asks signedDivideHelper first.
    case AST_OP_INTDIV: return " / ";
    case AST_OP_MOD: return " % ";
    case AST_OP_AND: return " & ";
    case AST_OP_OR: return " | ";
    case AST_OP_XOR: return " ^ ";
    case AST_OP_SHL: return " << ";
    case AST_OP_SHR: return " >> ";
    case AST_OP_EQ: return " == ";
    case AST_OP_GT: return " > ";
    case AST_OP_LT: return " < ";
    case AST_OP_NE: return " != ";
    case AST_OP_GE: return " >= ";
    case AST_OP_LE: return " <= ";
    default: return "";
  }
}

// The smallest signed int or long long divided by -1 traps in C: such a
// division goes through a helper that wraps the quotient and gives the
// remainder 0, unless the divisor is a constant other than -1.
const char* signedDivideHelper(const CExprNode* node) {
  if (node->op != AST_OP_INTDIV && node->op != AST_OP_MOD)
    return nullptr;
  // The test uses the result type, not the operand types: if one operand is unsigned,
  // cEmitExprResultType has made the division unsigned, and that cannot overflow.
  const DataTypeInfo& info = symTypeInfo(node->dtype);
  if (info.dclass != DATACLASS_INTEGER || !info.isSigned || (info.size != 4 && info.size != 8) ||
      dtypeIsPtr(node->dtype))
    return nullptr;
  bool wide = info.size == 8;
  int64_t divisor = node->right->value;
  // A 4-byte divisor is compared after truncation, because only its low 32 bits count: a stored
  // 4294967295 becomes -1 and takes the helper. A constant 7 returns null and prints a plain
  // operator, while a divisor held in a variable takes the helper.
  if (node->right->cls == CEXPR_CONST && (wide ? divisor : static_cast<int32_t>(divisor)) != -1)
    return nullptr;
  cEmitCtx.helperMask |= wide ? CEMIT_HELPER_SDIV64 : CEMIT_HELPER_SDIV32;
  if (node->op == AST_OP_INTDIV)
    return wide ? "zq_SDiv64" : "zq_SDiv32";
  return wide ? "zq_SMod64" : "zq_SMod32";
}

void symbolText(std::string& out, Symbol* sym) {
  // A literal's text is stored escaped. It is unescaped first, and the length passed on is one
  // more than the character count, to include the terminator: "abc" passes 4.
  if (sym->attrib & SYM_ATTRIB_LITERAL) {
    intptr_t count = 0;
    if (withoutConst(sym->dtype) == DT_WSTRING) {
      const char32_t* text = wstrUnescapeLiteralCodes(static_cast<const char16_t*>(sym->var.litText), &count);
      cEmitWstrLiteral(out, text, count + 1);
    } else {
      const char* text = zstrUnescapeLiteral(static_cast<const char*>(sym->var.litText), &count);
      cEmitStrLiteral(out, std::string_view(text, static_cast<size_t>(count)), count + 1);
    }
    return;
  }
  // Two ampersands are the GNU C form for the address of a label. Labels and procedures thus print
  // as addresses already, which is why cEmitExprAddrOf puts no address operator on them.
  if (sym->symClass == SYM_LABEL)
    out += "&&";
  else if (sym->symClass == SYM_PROC)
    out += '&';
  out += cEmitBackendName(sym);
}

// Only reads the tree; cEmitExprAppend frees it afterwards. The paren flag matters only to a
// binary operator, which drops its outer brackets when the surrounding text already delimits it,
// as in a call argument or the right side of an assignment.
void print(std::string& out, CExprNode* node, bool paren) {
  switch (node->cls) {
    case CEXPR_TEXT:
      out += node->text != nullptr ? node->text : "";
      break;
    case CEXPR_CONST:
      // A float constant keeps the bits of a double in value, even for DT_SINGLE, so it has to be
      // cast back bit by bit and not converted as an integer.
      if (isFloatClass(node->dtype)) {
        out += cEmitFloatLiteral(node->dtype, std::bit_cast<double>(node->value));
      } else {
        const DataTypeInfo& info = symTypeInfo(node->dtype);
        cEmitAppendIntLiteral(out, node->value, info.size, info.isSigned != 0);
      }
      break;
    case CEXPR_VAR:
      symbolText(out, node->sym);
      break;
    case CEXPR_CAST:
      out += '(';
      cEmitAppendTypeName(out, node->dtype, node->subtype);
      out += ')';
      // A cast binds tighter than any binary operator in C, so a sum below it needs its brackets:
      // without them the cast would apply to the left operand alone.
      print(out, node->left, true);
      break;
    case CEXPR_UOP: {
      if (node->op == AST_OP_SQRT && node->dtype == DT_SINGLE && cEmitX87Floats()) {
        // The x87's square root of a float keeps its extra bits, and gcc
        // takes the result for a float: memory rounds it.
        out += "({ volatile float rounded$ = __builtin_sqrtf( ";
        print(out, node->left, true);
        out += " ); rounded$; })";
        break;
      }
      bool functionForm;
      std::string_view op = uopText(node->op, node->dtype, &functionForm);
      // The abs helpers return a signed C type: an unsigned operand's ABS
      // keeps its own type, or what follows it (a shift, a conversion) goes signed.
      const DataTypeInfo& info = symTypeInfo(node->dtype);
      bool unsignedAbs = node->op == AST_OP_ABS && info.dclass == DATACLASS_INTEGER && !info.isSigned;
      if (unsignedAbs) {
        out += '(';
        cEmitAppendTypeName(out, node->dtype, node->subtype);
        out += ')';
      }
      out += op;
      // The operand is printed in place: a copy of it, or a bracket put in
      // front of it afterwards, at every level of nested operators would
      // cost the square of their depth.
      bool wrap = functionForm || node->left->cls == CEXPR_UOP;
      if (wrap)
        out += functionForm ? "( " : "(";
      // Remembers where the operand's text begins, so its first character can be checked once it
      // is printed.
      size_t at = out.size();
      print(out, node->left, true);
      // "-" before "-5" would read as a decrement: such an operand is wrapped too.
      if (!wrap && !op.empty() && out.size() > at && out[at] == op.back()) {
        out.insert(at, 1, '(');
        wrap = true;
      }
      if (wrap)
        out += functionForm ? " )" : ")";
      break;
    }
    case CEXPR_BOP:
      if (node->op == AST_OP_ATAN2) {
        out += node->dtype == DT_SINGLE ? "__builtin_atan2f(" : "__builtin_atan2(";
        // The commas and the call's own brackets delimit the arguments, so they are printed
        // without outer brackets.
        print(out, node->left, false);
        out += ", ";
        print(out, node->right, false);
        out += ")";
        break;
      }
      if (const char* helper = signedDivideHelper(node)) {
        out += helper;
        out += "( ";
        print(out, node->left, false);
        out += ", ";
        print(out, node->right, false);
        out += " )";
        break;
      }
      if (paren)
        out += "(";
      print(out, node->left, true);
      out += bopText(node->op);
      print(out, node->right, true);
      if (paren)
        out += ")";
      break;
    case CEXPR_VAOP:
      switch (node->op) {
        case AST_OP_VA_ARG:
          out += "__builtin_va_arg( ";
          print(out, node->left, true);
          out += ", " + cEmitTypeName(node->dtype, node->subtype) + ")";
          break;
        case AST_OP_VA_START:
        case AST_OP_VA_COPY:
          out += node->op == AST_OP_VA_START ? "__builtin_va_start( " : "__builtin_va_copy( ";
          print(out, node->left, true);
          out += ", ";
          if (node->right != nullptr)
            print(out, node->right, true);
          out += ")";
          break;
        case AST_OP_VA_END:
          out += "__builtin_va_end( ";
          print(out, node->left, true);
          out += ")";
          break;
        default:
          break;
      }
      break;
  }
}

}  // namespace

// ---- literals by type -----------------------------------------------------

std::string cEmitIntLiteral(Dtype dtype, int64_t value) {
  const DataTypeInfo& info = symTypeInfo(dtype);
  return cEmitIntLiteralOf(value, info.size, info.isSigned != 0);
}

std::string cEmitFloatLiteral(Dtype dtype, double value) {
  return cEmitFloatLiteralOf(value, (dtype & ~Dtype(DT_CONST_MASK)) == DT_SINGLE);
}

void cEmitWstrLiteral(std::string& out, const char32_t* text, int64_t length) {
  cEmitWstrLiteralOf(out, text, length, symWcharSize());
}


// ---- the node pool -------------------------------------------------------

void cEmitExprPoolInit() {
  // Opening an open pool first ends it, which frees every node: no tree built before this call may
  // be used after it.
  if (pool.open)
    cEmitExprPoolEnd();
  pool.chunks.clear();
  pool.freeHead = nullptr;
  pool.open = true;
  pool.live = 0;
}

// Trees still live need not be freed one by one, since their texts are found through the chunks.
// Trees held in cEmitCtx are not reset here, so cEmitRegExprClear has to run before this and not
// after, or it would walk freed memory.
void cEmitExprPoolEnd() {
  if (!pool.open)
    return;
  for (CExprNode* nodes : pool.chunks) {
    // A free node is skipped because cEmitExprFreeNode has already released its text.
    for (size_t i = 0; i < kChunkNodes; i++)
      if (nodes[i].cls != kFreeNode)
        std::free(nodes[i].text);
    std::free(nodes);
  }
  pool.chunks.clear();
  pool.freeHead = nullptr;
  pool.open = false;
  pool.live = 0;
}

int64_t cEmitExprLiveNodes() { return pool.live; }

namespace {

// A closed pool has no free nodes either: one test covers both.
[[gnu::noinline]] CExprNode* nodeFromNewChunk() {
  // The init leaves the free list empty, so the test below then adds the first chunk. The node
  // returned is still on the list, and cEmitExprNewNode unlinks it.
  if (!pool.open)
    cEmitExprPoolInit();
  if (pool.freeHead == nullptr)
    addChunk();
  return pool.freeHead;
}

}  // namespace

CExprNode* cEmitExprNewNode(CExprClass cls, Dtype dtype, Symbol* subtype) {
  CExprNode* node = pool.freeHead;
  if (node == nullptr) [[unlikely]]
    node = nodeFromNewChunk();
  // The link has to be read before the node is reset on the next line, which wipes nextFree.
  pool.freeHead = node->nextFree;
  *node = CExprNode{};
  node->cls = cls;
  node->dtype = dtype;
  node->subtype = subtype;
  pool.live++;
  return node;
}

// Frees this node alone and leaves its children untouched, so a caller can lift a child out and
// drop its parent. Freeing a node twice would put it on the list twice, and two later trees would
// then share it.
void cEmitExprFreeNode(CExprNode* node) {
  if (node == nullptr)
    return;
  if (node->text != nullptr) {
    std::free(node->text);
    node->text = nullptr;
  }
  node->cls = kFreeNode;
  node->nextFree = pool.freeHead;
  pool.freeHead = node;
  pool.live--;
}

void cEmitExprFreeTree(CExprNode* tree) {
  if (tree == nullptr)
    return;
  cEmitExprFreeTree(tree->left);
  cEmitExprFreeTree(tree->right);
  cEmitExprFreeNode(tree);
}

// ---- builders ------------------------------------------------------------

CExprNode* cEmitExprNewText(Dtype dtype, Symbol* subtype, std::string_view text) {
  CExprNode* node = cEmitExprNewNode(CEXPR_TEXT, dtype, subtype);
  // The node owns this buffer, and cEmitExprFreeNode releases it with std::free. The caller's text
  // may therefore be a temporary.
  node->text = zstrDupN(text);
  return node;
}

CExprNode* cEmitExprNewIntConst(int64_t value, Dtype dtype) {
  const DataTypeInfo& info = symTypeInfo(dtype);
  bool isSigned = info.isSigned != 0;
  // Constants are typed as 4 or 8 bytes only: a DT_BYTE constant becomes DT_LONG and a DT_UBYTE
  // one DT_ULONG. The value itself is stored unchanged.
  Dtype type = info.size != 8 ? (isSigned ? DT_LONG : DT_ULONG) : (isSigned ? DT_LONGINT : DT_ULONGINT);
  CExprNode* node = cEmitExprNewNode(CEXPR_CONST, type, nullptr);
  node->value = value;
  return node;
}

CExprNode* cEmitExprNewFloatConst(double value, Dtype dtype) {
  CExprNode* node = cEmitExprNewNode(CEXPR_CONST, dtype, nullptr);
  node->value = std::bit_cast<int64_t>(value);
  return node;
}

// Tells whether the symbol's C name already stands for an address, as an array's name does.
// By-reference, imported and parameter symbols are excluded first, since their dimensions or
// string type do not make the C variable itself an array.
bool cEmitSymIsCArray(Symbol* sym) {
  if (sym->attrib & (SYM_ATTRIB_PARAMVAR_BYDESC | SYM_ATTRIB_PARAMVAR_BYREF | SYM_ATTRIB_REF | SYM_ATTRIB_IMPORT))
    return false;
  if (sym->symClass == SYM_PARAM)
    return false;
  if (sym->symClass == SYM_VAR || sym->symClass == SYM_FIELD) {
    // The name of a dynamic array leads to its descriptor, so the dimension count must not be
    // looked at for it.
    if (sym->attrib & SYM_ATTRIB_DYNAMIC)
      return false;
    if (sym->var.dimCount != 0)
      return true;
  }
  // Fixed-size string types are arrays of characters in C even with no dimensions.
  Dtype d = withoutConst(sym->dtype);
  return d == DT_ZSTRING || d == DT_WSTRING || d == DT_FIXSTR;
}

namespace {

// A dynamic array is reached through its descriptor.
Symbol* storageSymbol(Symbol* sym) {
  if (sym->symClass == SYM_VAR && (sym->attrib & SYM_ATTRIB_DYNAMIC) && sym->var.descVar != nullptr)
    return sym->var.descVar;
  return sym;
}

// The node of a storage symbol whose cEmitSymIsCArray is known.
CExprNode* symbolNode(Symbol* sym, bool array) {
  CExprNode* node;
  if (sym->symClass == SYM_LABEL) {
    node = cEmitExprNewNode(CEXPR_VAR, dtypeAddrOf(DT_ANY), nullptr);
  } else if (sym->symClass == SYM_PROC) {
    node = cEmitExprNewNode(CEXPR_VAR, dtypeAddrOf(DT_FUNCTION), sym);
  } else if (array) {
    // The bare name gets no type, so the cast to an element pointer is not dropped as a no-op. An
    // array thus comes back as a CEXPR_CAST node, and the tests for CEXPR_VAR in cEmitExprFromVreg
    // do not match it.
    node = cEmitExprNewNode(CEXPR_VAR, DT_NOTYPE, nullptr);
    node->sym = sym;
    return cEmitExprNewCast(dtypeAddrOf(sym->dtype), sym->subtype, node);
  } else if (sym->stats & SYM_STATS_ARGV) {
    node = cEmitExprNewNode(CEXPR_VAR, dtypeAddrOf(dtypeAddrOf(DT_BYTE)), nullptr);
  } else {
    Dtype dtype;
    Symbol* subtype;
    symGetStorageType(sym, &dtype, &subtype);
    node = cEmitExprNewNode(CEXPR_VAR, dtype, subtype);
  }
  node->sym = sym;
  return node;
}

}  // namespace

CExprNode* cEmitExprNewSymbol(Symbol* sym) {
  // The array test has to run on the storage symbol, because a descriptor may answer differently
  // from the array it describes.
  sym = storageSymbol(sym);
  return symbolNode(sym, cEmitSymIsCArray(sym));
}

CExprNode* cEmitExprAddrOf(Symbol* sym, int64_t offset) {
  CExprNode* node = cEmitExprNewSymbol(sym);
  // These names are addresses without an operator: an array's name, an imported symbol, a
  // procedure or a label. Another ampersand would give the address of the wrong thing.
  bool isAddress = cEmitSymIsCArray(sym) || (sym->attrib & SYM_ATTRIB_IMPORT) || sym->symClass == SYM_PROC ||
                   sym->symClass == SYM_LABEL;
  if (!isAddress)
    node = cEmitExprNewUop(AST_OP_ADDROF, node);
  if (offset != 0) {
    // The offset is in bytes. For offset 8 the result reads as the address cast to a byte pointer,
    // plus 8.
    node = cEmitExprNewCast(uint8Ptr, nullptr, node);
    node = cEmitExprNewBop(AST_OP_ADD, node, cEmitExprNewIntConst(offset, DT_INTEGER));
  }
  return node;
}

// Takes over the tree and returns either it or a new node above it. The type of the result may
// differ from the one asked for, because a cast that changes nothing in C is left out.
CExprNode* cEmitExprNewCast(Dtype dtype, Symbol* subtype, CExprNode* tree) {
  if (tree->dtype == dtype && tree->subtype == subtype)
    return tree;
  bool toPtr = dtypeIsPtr(dtype), fromPtr = dtypeIsPtr(tree->dtype);
  // Two non-pointer types of the same value kind have the same C representation here, so the tree
  // keeps its old dtype and no cast is written.
  if (!toPtr && !fromPtr && rowInfo(dtypeBase(dtype)).valueKind == rowInfo(dtypeBase(tree->dtype)).valueKind)
    return tree;
  // Only the outer of two pointer casts matters, so the existing node is retyped in place. A cast
  // to an integer is not merged this way, since it can change the value.
  if (tree->cls == CEXPR_CAST && toPtr && fromPtr) {
    tree->dtype = dtype;
    tree->subtype = subtype;
    return tree;
  }
  CExprNode* node = cEmitExprNewNode(CEXPR_CAST, dtype, subtype);
  node->left = tree;
  return node;
}

// Follows C's promotions in outline: a double wins over a single, a float over an integer, and
// small integers widen to 4 bytes. For operands of up to 8 bytes the result is a plain number type
// even when one is a pointer, so an address sum must be cast back to a pointer before it is
// dereferenced, as derefAs does.
Dtype cEmitExprResultType(int32_t op, Dtype left, Dtype right) {
  if (isComparison(op))
    return DT_LONG;
  DataType l = dtypeRowType(left), r = dtypeRowType(right);
  if (l == DT_DOUBLE || r == DT_DOUBLE)
    return DT_DOUBLE;
  if (l == DT_SINGLE || r == DT_SINGLE)
    return DT_SINGLE;
  auto widen = [](DataType t) {
    return rowInfo(t).size <= 4 ? (rowSigned(t) ? DT_LONG : DT_ULONG) : t;
  };
  auto agreeSign = [&] {
    // One unsigned operand makes both unsigned. DT_BYTE with DT_ULONGINT widens to DT_LONG and
    // DT_ULONGINT, turns into DT_ULONG and DT_ULONGINT here, and ends as DT_ULONGINT once the
    // 8-byte step has raised the left one.
    if (!(rowSigned(l) && rowSigned(r))) {
      l = unsignedTwin(l);
      r = unsignedTwin(r);
    }
  };
  l = widen(l);
  r = widen(r);
  agreeSign();
  if (rowInfo(l).size == 8 || rowInfo(r).size == 8) {
    l = rowSigned(l) ? DT_LONGINT : DT_ULONGINT;
    r = rowSigned(r) ? DT_LONGINT : DT_ULONGINT;
  }
  agreeSign();
  // By now the left type carries the width and sign of the pair, so it alone is the answer.
  return l;
}

CExprNode* cEmitExprNewUop(int32_t op, CExprNode* operand) {
  Dtype type = operand->dtype;
  switch (op) {
    case AST_OP_ADDROF:
    case AST_OP_DEREF: {
      // Reported before the folding below, so the operand is noted even when the address operator
      // then disappears.
      if (op == AST_OP_ADDROF)
        cEmitNoteAddressOf(operand);
      int32_t inverse = op == AST_OP_ADDROF ? AST_OP_DEREF : AST_OP_ADDROF;
      if (operand->cls == CEXPR_UOP && operand->op == inverse) {
        CExprNode* inner = operand->left;
        // The inner tree is detached and only the operator's own node is freed. The inner tree
        // keeps its own type, which is the one the pair of operators would have led back to.
        operand->left = nullptr;
        cEmitExprFreeNode(operand);
        return inner;
      }
      type = (op == AST_OP_ADDROF ? dtypeAddrOf(type) : dtypeDeref(type)) & ~Dtype(DT_REFERENCE);
      break;
    }
    case AST_OP_NOT:
    case AST_OP_NEG:
      if (operand->cls == CEXPR_UOP && operand->op == op) {
        CExprNode* inner = operand->left;
        operand->left = nullptr;
        cEmitExprFreeNode(operand);
        return inner;
      }
      // Small operands are promoted as in C: the negation of a DT_BYTE has type DT_LONG.
      type = cEmitExprResultType(op, type, type);
      break;
    // Every other operator keeps its operand's type. That is how uopText later picks the float
    // form of a math function from the node's dtype.
    default:
      break;
  }
  CExprNode* node = cEmitExprNewNode(CEXPR_UOP, type, operand->subtype);
  node->op = op;
  node->left = operand;
  return node;
}

CExprNode* cEmitExprNewBop(int32_t op, CExprNode* left, CExprNode* right) {
  // A va_list pointer can have a C type of its own that does not match the other side, so both are
  // compared as byte pointers.
  if (isComparison(op) && dtypeIsPtr(left->dtype) && dtypeIsPtr(right->dtype) &&
      (dtypeRemappedFrom(left->dtype) == DT_VALIST || dtypeRemappedFrom(right->dtype) == DT_VALIST)) {
    left = cEmitExprNewCast(uint8Ptr, nullptr, left);
    right = cEmitExprNewCast(uint8Ptr, nullptr, right);
  }
  CExprNode* node = cEmitExprNewNode(CEXPR_BOP, cEmitExprResultType(op, left->dtype, right->dtype), nullptr);
  node->op = op;
  node->left = left;
  node->right = right;
  return node;
}

CExprNode* cEmitExprNewVaOp(int32_t op, Dtype dtype, Symbol* subtype, CExprNode* first, CExprNode* second) {
  CExprNode* node = cEmitExprNewNode(CEXPR_VAOP, dtype, subtype);
  node->op = op;
  node->left = first;
  node->right = second;
  return node;
}

std::string cEmitExprText(CExprNode* tree, bool parenthesise) {
  std::string out;
  cEmitExprAppend(out, tree, parenthesise);
  return out;
}

void cEmitExprAppend(std::string& out, CExprNode* tree, bool parenthesise) {
  if (tree == nullptr)
    return;
  // The text goes straight to the end of the caller's buffer, and the tree is gone afterwards: a
  // tree can be printed only once.
  print(out, tree, parenthesise);
  cEmitExprFreeTree(tree);
}

// ---- virtual registers ---------------------------------------------------

// REG numbers are dense from 0 in every procedure, so the expressions are
// kept by number; a second expression for a number waits in line behind it.
void cEmitRegExprSet(int64_t regNum, CExprNode* tree) {
  std::vector<CExprNode*>& slots = cEmitCtx.regSlots;
  // A negative number cannot index the slots, so its expressions live in the waiting list alone.
  if (regNum < 0) {
    cEmitCtx.regExprs.push_back(CRegExpr{regNum, tree});
    return;
  }
  if (static_cast<size_t>(regNum) >= slots.size())
    slots.resize(static_cast<size_t>(regNum) + 1, nullptr);
  // Null marks an empty slot. The first expression takes the slot and later ones queue behind it
  // in order of arrival.
  if (slots[static_cast<size_t>(regNum)] == nullptr)
    slots[static_cast<size_t>(regNum)] = tree;
  else
    cEmitCtx.regExprs.push_back(CRegExpr{regNum, tree});
}

// Hands the oldest expression for the number to the caller, who then owns it. Null means that none
// is waiting and the register must be read by its name.
CExprNode* cEmitRegExprTake(int64_t regNum) {
  std::vector<CRegExpr>& waiting = cEmitCtx.regExprs;
  auto next = [&]() -> CExprNode* {
    for (auto it = waiting.begin(); it != waiting.end(); ++it)
      if (it->regNum == regNum) {
        CExprNode* tree = it->tree;
        waiting.erase(it);
        return tree;
      }
    return nullptr;
  };
  if (regNum < 0 || static_cast<size_t>(regNum) >= cEmitCtx.regSlots.size())
    return next();
  CExprNode*& slot = cEmitCtx.regSlots[static_cast<size_t>(regNum)];
  CExprNode* tree = slot;
  // Refills the slot from the queue. After A, B and C are set for register 5, the slot holds A and
  // the list B and C: this take returns A and moves B into the slot, so an expression set later
  // still comes out after C.
  slot = tree != nullptr && !waiting.empty() ? next() : nullptr;
  return tree;
}

// Frees the expressions nobody took, then empties both stores, so register numbers can start from
// 0 again without meeting old trees.
void cEmitRegExprClear() {
  for (CExprNode*& tree : cEmitCtx.regSlots) {
    cEmitExprFreeTree(tree);
    tree = nullptr;
  }
  cEmitCtx.regSlots.clear();
  for (CRegExpr& item : cEmitCtx.regExprs)
    cEmitExprFreeTree(item.tree);
  cEmitCtx.regExprs.clear();
}

namespace {

// "vr$N", held on the stack: a register's name is written once per declaration.
struct RegName {
  // The prefix takes 3 characters and the longest 64-bit number 20 with its sign, so 23 of the 24
  // are used at most. There is no terminator: size gives the end.
  char text[24];
  size_t size;
  // The view points into this object, so it must not outlive it.
  operator std::string_view() const { return {text, size}; }
};

RegName regName(int64_t regNum) {
  RegName name;
  std::memcpy(name.text, "vr$", 3);
  name.size = static_cast<size_t>(std::to_chars(name.text + 3, name.text + sizeof name.text, regNum).ptr - name.text);
  return name;
}

// Decides whether a variable's value must be read through a pointer of the vreg's type. A C cast
// between an integer and a float converts the value, where the vreg wants the same bits, and
// strings and structs cannot be cast at all. Scalars of one class can use a plain cast.
bool needsAddress(IrVreg* v, CExprNode* e) {
  Symbol* sym = v->sym;
  DataType vb = dtypeRowType(v->dtype), eb = dtypeRowType(e->dtype);
  // This kind of va_list is exempt from the struct rule below and is used by its name.
  bool sysvList = symGetVaListKind(sym->dtype, sym->subtype) == VALIST_X86_64_SYSV;
  if (rowInfo(vb).dclass != rowInfo(eb).dclass)
    return true;
  if (vb == DT_STRING)
    return true;
  if (vb == DT_STRUCT)
    return !sysvList;
  if (eb == DT_STRING)
    return true;
  if (eb == DT_STRUCT)
    return !sysvList;
  return false;
}

// When the address is that of a variable of exactly this type, the cast is dropped and the
// dereference cancels the address operator, leaving the bare variable.
CExprNode* derefAs(IrVreg* v, CExprNode* address) {
  return cEmitExprNewUop(AST_OP_DEREF, cEmitExprNewCast(dtypeAddrOf(v->dtype), v->subtype, address));
}

// Unoptimised gcc addresses a field of a string descriptor in one
// instruction, where the byte-offset form takes three; optimised gcc folds
// either, and the byte-offset form (measured on the string-building
// benchmark) gives it the faster loop.
bool fieldWords() { return cfgGetOption(CFG_OPT_OPTLEVEL) < 1; }

// The length and size words of a string descriptor, read as integers of
// their width, are written as fields. Null for any other word.
const char* descriptorField(Dtype dtype, int64_t offset) {
  const DataTypeInfo& info = symTypeInfo(dtype);
  // In 64-bit code the length is at offset 8 and the size at 16; in 32-bit code they are at 4 and
  // 8. Offset 0, the data word, is left to isDataRead.
  int64_t word = cfgIs64Bit() ? 8 : 4;
  if (!fieldWords() || info.dclass != DATACLASS_INTEGER || dtypeIsPtr(dtype) || info.size != word)
    return nullptr;
  if (offset == word)
    return "len";
  if (offset == 2 * word)
    return "size";
  return nullptr;
}

// The data word read as a pointer or an integer of its width: a value of
// the field, cast (typed void*, so a void* needs no cast and another type
// gets one). Not for a store: the cast is no place to write to.
bool isDataRead(const IrVreg* v, bool asIs) {
  const DataTypeInfo& info = symTypeInfo(v->dtype);
  int64_t word = cfgIs64Bit() ? 8 : 4;
  return fieldWords() && !asIs && v->offset == 0 && v->indexVreg == nullptr &&
         (dtypeIsPtr(v->dtype) || (info.dclass == DATACLASS_INTEGER && info.size == word));
}

CExprNode* fieldNode(std::string text) {
  return cEmitExprNewText(cfgIs64Bit() ? Dtype(DT_LONGINT) : Dtype(DT_LONG), nullptr, text);
}

// The subtype must be null as well, because the field names are only valid on the plain descriptor
// type.
bool isDescriptorPointer(const CExprNode* e) {
  return withoutConst(e->dtype) == dtypeAddrOf(DT_STRING) && e->subtype == nullptr;
}

// The descriptor pointer that e is, perhaps through a cast to another
// pointer type (a held register keeps the cast of its first use); null,
// e untouched, when it is none.
CExprNode* takeDescriptorPointer(CExprNode*& e) {
  if (isDescriptorPointer(e)) {
    CExprNode* base = e;
    e = nullptr;
    return base;
  }
  if (e->cls == CEXPR_CAST && dtypeIsPtr(e->dtype) && isDescriptorPointer(e->left)) {
    CExprNode* base = e->left;
    // The pointer is detached first, then the cast node above it is freed alone.
    e->left = nullptr;
    cEmitExprFreeNode(e);
    e = nullptr;
    return base;
  }
  return nullptr;
}

}  // namespace

// Builds the tree that reads a vreg, or names it as a destination. With asIs the last cast is left
// out, because a C cast is no place to store to. Reading a REG takes its waiting expression, so
// calling this twice for the same vreg need not give the same tree.
CExprNode* cEmitExprFromVreg(IrVreg* v, bool asIs) {
  CExprNode* e = nullptr;
  switch (v->kind) {
    case IR_VREGTYPE_IMM:
      // A float immediate holds the bits of a double in value. A boolean is brought to 0 or 1, so
      // a stored 5 is written as 1.
      if (isFloatClass(v->dtype))
        e = cEmitExprNewFloatConst(std::bit_cast<double>(v->value), v->dtype);
      else if (v->dtype == DT_BOOLEAN)
        e = cEmitExprNewIntConst(v->value != 0 ? 1 : 0, DT_INTEGER);
      else
        e = cEmitExprNewIntConst(v->value, v->dtype);
      break;
    case IR_VREGTYPE_VAR:
    case IR_VREGTYPE_IDX:
    case IR_VREGTYPE_PTR:
      if (v->sym != nullptr) {
        bool arith = v->offset != 0 || v->indexVreg != nullptr;
        bool array = cEmitSymIsCArray(v->sym);
        bool address = arith || array;
        Symbol* storage = storageSymbol(v->sym);
        // The array test is repeated only when the storage is a descriptor and not the symbol
        // itself.
        e = symbolNode(storage, storage == v->sym ? array : cEmitSymIsCArray(storage));
        if (const char* field = descriptorField(v->dtype, v->offset);
            field != nullptr && !array && v->indexVreg == nullptr && !(storage->attrib & SYM_ATTRIB_IMPORT) &&
            e->cls == CEXPR_VAR && e->dtype == DT_STRING && e->subtype == nullptr) {
          // Printing consumes the tree, and its text becomes the front of the field access: a
          // descriptor s read at the length offset becomes s.len.
          std::string text = cEmitExprText(e, true);
          e = fieldNode(text + '.' + field);
          break;
        }
        if (isDataRead(v, asIs) && !array && !(storage->attrib & SYM_ATTRIB_IMPORT) && e->cls == CEXPR_VAR &&
            e->dtype == DT_STRING && e->subtype == nullptr) {
          std::string text = cEmitExprText(e, true) + ".data";
          e = cEmitExprNewText(dtypeAddrOf(DT_ANY), nullptr, text);
          break;
        }
        // With no offset and no index the plain variable would do, unless its type differs in a
        // way that a cast cannot bridge.
        if ((e->dtype != v->dtype || e->subtype != v->subtype) && needsAddress(v, e))
          address = true;
        if (address) {
          if (!array)
            e = cEmitExprNewUop(AST_OP_ADDROF, e);
          if (arith) {
            // Offset and index are both byte counts, so the address must lose its element type
            // first. An array's address turns into an integer, any other into a byte pointer. A
            // read at offset 4 of x thus becomes a dereference of the byte address of x plus 4,
            // cast to the vreg's pointer type.
            e = cEmitExprNewCast(array ? Dtype(DT_INTEGER) : uint8Ptr, nullptr, e);
            if (v->indexVreg != nullptr)
              e = cEmitExprNewBop(AST_OP_ADD, e, cEmitExprFromVreg(v->indexVreg, false));
            if (v->offset != 0)
              e = cEmitExprNewBop(AST_OP_ADD, e, cEmitExprNewIntConst(v->offset, DT_INTEGER));
          }
          e = derefAs(v, e);
        }
      } else {
        if (v->indexVreg != nullptr) {
          // Read without its final cast, so that a descriptor pointer can still be recognised. If
          // no field form applies, the cast is added back below.
          e = cEmitExprFromVreg(v->indexVreg, true);
          const char* field = descriptorField(v->dtype, v->offset);
          if (CExprNode* base = field != nullptr ? takeDescriptorPointer(e) : nullptr) {
            // A plain variable gives p->len; any other expression is bracketed first, because the
            // arrow binds tighter than a cast or a unary operator.
            bool plain = base->cls == CEXPR_VAR;
            std::string text = plain ? "" : "(";
            cEmitExprAppend(text, base, true);
            text += plain ? "->" : ")->";
            e = fieldNode(text + field);
            break;
          }
          e = cEmitExprNewCast(v->indexVreg->dtype, v->indexVreg->subtype, e);
          if (v->offset != 0) {
            e = cEmitExprNewCast(uint8Ptr, nullptr, e);
            e = cEmitExprNewBop(AST_OP_ADD, e, cEmitExprNewIntConst(v->offset, DT_INTEGER));
          }
        } else {
          // With neither symbol nor index, the offset itself is the absolute address.
          e = cEmitExprNewIntConst(v->offset, DT_INTEGER);
        }
        e = derefAs(v, e);
      }
      break;
    case IR_VREGTYPE_REG:
      // A waiting expression is written at this point, in place of the register. If none is left,
      // the register has been declared earlier and is read by its name, as often as needed.
      e = cEmitRegExprTake(v->regNum);
      if (e == nullptr)
        e = cEmitExprNewText(v->dtype, v->subtype, regName(v->regNum));
      break;
    case IR_VREGTYPE_OFS:
      e = cEmitExprAddrOf(v->sym, v->offset);
      break;
  }
  if (!asIs)
    e = cEmitExprNewCast(v->dtype, v->subtype, e);
  return e;
}

namespace {

// "TYPE vr$N = value;" for a REG vreg, which then reads as its name; value
// appends the initialiser's text.
template <typename Value>
void declareReg(IrVreg* dst, Value value) {
  RegName name = regName(dst->regNum);
  CEmitScratch line;
  cEmitAppendTypeName(line.text, dst->dtype, dst->subtype);
  line.text += ' ';
  line.text += std::string_view(name);
  line.text += " = ";
  // Called exactly once, between the equals sign and the semicolon. For a tree this prints and
  // frees it, so a second call would use freed nodes.
  value(line.text);
  line.text += ';';
  cEmitLine(line.text, false);
  if (cEmitCtx.registerLocals && cEmitRegisterType(dst->dtype, dst->subtype))
    cEmitRegisterCandidate(nullptr, line.text.size());
  // Queues the name as the register's expression, which the first read takes; later reads find
  // nothing waiting and build the same name themselves. The node copies the text, so the local
  // name may go out of scope.
  cEmitRegExprSet(dst->regNum, cEmitExprNewText(dst->dtype, dst->subtype, name));
}

}  // namespace

void cEmitDeclareRegText(IrVreg* dst, std::string_view text) {
  declareReg(dst, [text](std::string& out) { out += text; });
}

// Takes over the tree. A REG without declare writes no line at all: the expression waits and
// appears where the register is read, so its loads and calls happen there. A register read more
// than once must be declared, or its second read would name a variable that does not exist.
void cEmitAssignVreg(IrVreg* dst, CExprNode* tree, bool declare) {
  if (dst->kind == IR_VREGTYPE_REG) {
    if (declare)
      declareReg(dst, [tree](std::string& out) { cEmitExprAppend(out, tree, false); });
    else
      cEmitRegExprSet(dst->regNum, cEmitExprNewCast(dst->dtype, dst->subtype, tree));
    return;
  }
  // The destination is built without a final cast so that it stays assignable.
  CExprNode* d = cEmitExprFromVreg(dst, true);
  CExprNode* s = cEmitExprNewCast(dst->dtype, dst->subtype, tree);
  // Since that cast was left out, the destination's real C type may differ from the vreg's. Where
  // pointers are involved, the value is cast once more to the type actually written to, so both
  // sides agree.
  if (dtypeIsPtr(d->dtype) || dtypeIsPtr(s->dtype))
    s = cEmitExprNewCast(d->dtype, d->subtype, s);
  CEmitScratch line;
  // Each append frees its tree, so the types of both sides have to be compared before this point.
  cEmitExprAppend(line.text, d, false);
  line.text += " = ";
  cEmitExprAppend(line.text, s, false);
  line.text += ';';
  cEmitLine(line.text, false);
}
