// The postfix chain after a value: s[i] on strings (a character, an
// lvalue), p[i] and p->member on pointers, .member on UDT values and
// (arguments) after a procedure pointer. Null in gives null out; after an
// error the chain returns the tree built so far.
#include "ast/ast.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "parse/parse.h"

namespace {

// The tree handed back after an error, so that callers which need a node still get one and parsing
// can go on.
AstNode* intZero() { return astNewConstInt(0, DT_INTEGER, nullptr); }

bool isStrType(Dtype dtype) { return symIsStrType(dtypeBasePtr(dtype)) != 0; }

// Exactly one pointer level above a function. A pointer to a procedure pointer does not match, so
// a '(' after it is not taken as a call.
constexpr Dtype kProcPtr = DT_FUNCTION | DT_PTR_STEP;

// The pointer, checked against null at run time when -enullptr asks for it
// (or -earray, for a string's characters). The check's routine answers
// where to jump on failure, so the pointer itself comes from the check's
// temporary, not from the routine.
AstNode* checkedPointer(AstNode* pointer, int option) {
  if (!cfgGetOption(option)) return pointer;
  return astNewPtrChk(pointer);
}

// Takes the address of the UDT, not its value. The address tree is consumed on the failing path
// too: with no handler installed it is deleted, and the null result ends the chain in the callers.
AstNode* udtMember(Dtype dtype, Symbol* subtype, AstNode* address, int64_t arrayFlag) {
  if (!parseExprHandlers.udtMember) {
    diagError(ERR_ELEMENT_NOT_DEFINED);
    astDeleteTree(address);
    return nullptr;
  }
  return parseExprHandlers.udtMember(dtype, subtype, address, arrayFlag, 0);
}

// For a UDT held as a value: its address is taken here, whereas indexStep and arrowStep already
// hold one and call udtMember directly.
AstNode* memberOfValue(Dtype dtype, Symbol* subtype, AstNode* node) {
  // A call's result is reached through the temporary that holds it.
  if (node->cls == AST_NODECLASS_CALL) node = astBuildCallResult(node);
  if (!node) return nullptr;
  return udtMember(dtype, subtype, astNewAddrOf(node, AST_OP_ADDROF), -1);
}

// '[' index ']' on an object: the type's own [] operator.
AstNode* udtIndexStep(AstNode* tree, AstNode* index, bool* stop) {
  // A nonzero err keeps the general message back. On failure only the index is deleted; the
  // unchanged tree goes back to the chain.
  int err = 0;
  Symbol* op = symFindSelfOpOverload(AST_OP_PTRINDEX, tree, index, &err);
  if (!op) {
    if (!err) diagError(ERR_EXPECTED_POINTER, true);
    astDeleteTree(index);
    *stop = true;
    return tree;
  }
  AstNode* result = astBuildCall(op, tree, index);
  if (!result) return nullptr;
  // A '.' is read here because the loop in parsePtrIndexChain stops at one. With it consumed,
  // obj[i].a[j] can continue in that loop with '[' after the member.
  if (lexPeekTokenId(0) != '.') return result;
  lexAdvance(LEXCHECK_NOPERIOD);
  AstNode* member = memberOfValue(result->dtype, result->subtype, result);
  if (!member || member->cls == AST_NODECLASS_NIDXARRAY) *stop = true;
  return member;
}

// '[' index ']' on the tree; null ends the chain.
AstNode* indexStep(AstNode* tree, int64_t arrayFlag, bool* stop) {
  // Everything up to ']' is read before the type is examined, so a refused index still leaves the
  // parser behind the brackets.
  lexAdvance(0);
  AstNode* index = parseIndexExpr();
  if (!lexAccept(']', 0)) {
    diagError(ERR_SYNTAX);
    parseSkipUntil(']', true, 0, false);
  }
  Dtype dtype = tree->dtype;
  Symbol* subtype = tree->subtype;
  if (isStrType(dtype)) return parseStrIndex(dtype, tree, parseIndexToInteger(index));
  // The index goes to the operator unconverted, because overload resolution needs its own type.
  if (dtypeBasePtr(dtype) == DT_STRUCT) return udtIndexStep(tree, index, stop);
  if (!dtypeIsPtr(dtype)) {
    diagError(ERR_EXPECTED_POINTER, true);
    astDeleteTree(index);
    *stop = true;
    return tree;
  }
  Dtype element = dtypeDeref(dtype);
  // An element of type ANY or a forward reference has no length, so 0 marks it and the error path
  // below continues with INTEGER elements.
  int64_t size = dtypeBasePtr(element) == DT_ANY || dtypeBasePtr(element) == DT_FWDREF ? 0 : symCalcLen(element, subtype);
  if (size == 0) {
    diagError(ERR_INCOMPLETE_TYPE, true);
    element = DT_INTEGER;
    subtype = nullptr;
    size = symCalcLen(DT_INTEGER, nullptr);
  }
  index = parseIndexToInteger(index);
  tree = checkedPointer(tree, CFG_OPT_NULLPTRCHECK);
  // The index counts elements and the address counts bytes: with 8-byte elements, p[3] becomes p +
  // 3 * 8 = p + 24.
  AstNode* offset = astNewBop(AST_OP_MUL, index, astNewConstInt(size, DT_INTEGER, nullptr),
                              static_cast<Symbol*>(nullptr), AST_OPOPT_ALLOCRES);
  AstNode* address = astNewBop(AST_OP_ADD, tree, offset, static_cast<Symbol*>(nullptr), AST_OPOPT_ALLOCRES);
  if (!address) {
    diagError(ERR_TYPE_MISMATCH);
    *stop = true;
    return intZero();
  }
  // Without a '.' the element itself is the value. With one, the address is passed on
  // undereferenced, since udtMember wants an address.
  if (lexPeekTokenId(0) != '.') return astNewDeref(address, element, subtype, 0);
  if (dtypeBasePtr(element) != DT_STRUCT) {
    diagError(ERR_INVALID_DATA_TYPES, true);
    *stop = true;
    return address;
  }
  lexAdvance(LEXCHECK_NOPERIOD);
  AstNode* member = udtMember(element, subtype, address, arrayFlag);
  // An array member still lacking its index cannot take further postfix steps, so it ends the
  // chain.
  if (!member || member->cls == AST_NODECLASS_NIDXARRAY) *stop = true;
  return member;
}

// '->' member on a pointer to a UDT
AstNode* arrowStep(AstNode* tree, int64_t arrayFlag, bool* stop) {
  if (!dtypeIsPtr(tree->dtype)) {
    // An object reaches its member through a global -> operator.
    int err = 0;
    Symbol* op = symFindUnaryOpOverload(AST_OP_FLDDEREF, tree, &err);
    if (!op) {
      // The '->' has not been read yet. Setting stop is what ends the loop here; otherwise it
      // would meet the same token again with the same tree.
      diagError(ERR_EXPECTED_POINTER, true);
      *stop = true;
      return tree;
    }
    AstNode* call = astBuildCall(op, tree);
    if (!call) return nullptr;
    lexAdvance(LEXCHECK_NOPERIOD);
    // Stars between the arrow and the name apply to the member, not to the pointer: p->**m finds m
    // first and then dereferences it twice.
    int64_t stars = parseCountStars();
    AstNode* member = memberOfValue(call->dtype, call->subtype, call);
    if (!member) return nullptr;
    if (member->cls == AST_NODECLASS_NIDXARRAY) {
      if (stars) diagError(ERR_EXPECTED_POINTER, true);
      *stop = true;
      return member;
    }
    if (!stars) return member;
    AstNode* deref = astBuildMultiDeref(stars, member, member->dtype, member->subtype);
    if (!deref) *stop = true;
    return deref;
  }
  lexAdvance(LEXCHECK_NOPERIOD);
  Dtype target = dtypeDeref(tree->dtype);
  Symbol* subtype = tree->subtype;
  // After either error the target becomes INTEGER and parsing continues, so the stars and the
  // member name are still processed.
  if (dtypeBasePtr(target) == DT_ANY || dtypeBasePtr(target) == DT_FWDREF) {
    diagError(ERR_INCOMPLETE_TYPE, true);
    target = DT_INTEGER;
    subtype = nullptr;
  } else if (dtypeBasePtr(target) != DT_STRUCT) {
    diagError(ERR_INVALID_DATA_TYPES, true);
    target = DT_INTEGER;
    subtype = nullptr;
  }
  // The check wraps the pointer before the member is resolved from it, so it covers the address
  // that the access uses.
  tree = checkedPointer(tree, CFG_OPT_NULLPTRCHECK);
  int64_t stars = parseCountStars();
  AstNode* member = udtMember(target, subtype, tree, arrayFlag);
  if (!member) {
    *stop = true;
    return nullptr;
  }
  if (member->cls == AST_NODECLASS_NIDXARRAY) {
    if (stars) diagError(ERR_EXPECTED_POINTER, true);
    *stop = true;
    return member;
  }
  if (!stars) return member;
  AstNode* deref = astBuildMultiDeref(stars, member, member->dtype, member->subtype);
  if (!deref) *stop = true;
  return deref;
}

}  // namespace

int64_t parseCountStars() {
  int64_t count = 0;
  while (lexPeekTokenId(0) == '*') {
    lexAdvance(LEXCHECK_NOPERIOD);
    count++;
  }
  return count;
}

// Never returns null, which parseIndexToInteger relies on when it reads the node's type straight
// away.
AstNode* parseIndexExpr() {
  AstNode* index = parseExprAllowArrays(0);
  if (index) return index;
  diagError(ERR_EXPECTED_EXPRESSION);
  return intZero();
}

AstNode* parseIndexToInteger(AstNode* node) {
  if (dtypeBasePtr(node->dtype) == DT_INTEGER) return node;
  // Pointers are refused without trying a conversion. After an error the node is deleted and index
  // 0 takes its place.
  if (!dtypeIsPtr(node->dtype)) {
    if (AstNode* conv = astNewConv(DT_INTEGER, nullptr, node, 0, nullptr)) return conv;
  }
  diagError(ERR_INVALID_ARRAY_INDEX, true);
  astDeleteTree(node);
  return intZero();
}

// s[i]: the i-th character counted from 0
AstNode* parseStrIndex(Dtype dtype, AstNode* node, AstNode* index) {
  node = astRewriteStrConcat(node);
  if (node->cls == AST_NODECLASS_CALL) diagError(ERR_SYNTAX, true);
  // The string's const bits are carried over to the character, so s[i] of a const string is const
  // as well.
  const Dtype constBits = dtype & DT_CONST_MASK;
  AstNode* chars;
  // A STRING keeps its characters elsewhere and needs its data pointer; for the other string types
  // the variable's own address is the first character.
  if (dtypeBase(dtype) == DT_STRING) {
    chars = astBuildStrDataPtr(node);
  } else {
    chars = astNewAddrOf(node, AST_OP_ADDROF);
  }
  Dtype charType = DT_UBYTE;
  // Wide characters need a scaled index: if symWcharSize() is 2, s[3] lies at byte 6. Byte strings
  // use the index as it is.
  if (dtypeBase(dtype) == DT_WSTRING) {
    charType = symWcharType();
    index = astNewBop(AST_OP_MUL, index, astNewConstInt(symWcharSize(), DT_INTEGER, nullptr),
                      static_cast<Symbol*>(nullptr), AST_OPOPT_ALLOCRES);
  }
  chars = checkedPointer(chars, CFG_OPT_ARRAYBOUNDCHECK);
  chars = astNewConv(charType | DT_PTR_STEP, nullptr, chars, AST_CONVOPT_PTRERRMSG, nullptr);
  AstNode* address = astNewBop(AST_OP_ADD, chars, index, static_cast<Symbol*>(nullptr), AST_OPOPT_ALLOCRES);
  if (!address) {
    diagError(ERR_TYPE_MISMATCH);
    return astNewConstInt(0, charType, nullptr);
  }
  return astNewDeref(address, charType | constBits, nullptr, 0);
}

// The type arguments are unnamed because each step reads the type from the current tree, which
// changes as the chain grows. The loop ends on a null tree, on stop, or at a token that is neither
// '->' nor '['.
AstNode* parsePtrIndexChain(Dtype, Symbol*, AstNode* node, int64_t arrayFlag) {
  AstNode* tree = node;
  for (bool stop = false; tree && !stop;) {
    TokenId id = lexPeekTokenId(0);
    if (id == TK_ARROW) {
      tree = arrowStep(tree, arrayFlag, &stop);
    } else if (id == '[') {
      tree = indexStep(tree, arrayFlag, &stop);
    } else {
      if (id == '.' && dtypeIsPtr(tree->dtype)) diagError(ERR_NOT_UDT_SYMBOL, true);
      return tree;
    }
  }
  return tree;
}

// A nonzero isCall means the caller has already seen '(' after a procedure pointer. With 0 the
// index and arrow steps run first, and a call follows only if they end in a procedure pointer with
// '(' next, as in table[i](x).
AstNode* parseProcPtrCallOrChain(Dtype dtype, Symbol* subtype, AstNode* node, int isCall, int64_t arrayFlag) {
  if (!isCall) {
    node = parsePtrIndexChain(dtype, subtype, node, arrayFlag);
    if (!node) return nullptr;
    if (lexPeekTokenId(0) != '(' || dtypeBasePtr(node->dtype) != kProcPtr) return node;
    // The chain may have moved to another procedure type, so the prototype must come from the new
    // node.
    subtype = node->subtype;
  }
  Symbol* proto = subtype ? subtype : node->subtype;
  if (!proto) return node;
  node = checkedPointer(node, CFG_OPT_NULLPTRCHECK);
  // A prototype of type ANY yields no value: it is refused inside an expression and otherwise
  // parsed as a call statement.
  if (proto->dtype != DT_ANY) return parseCallInExpr(nullptr, proto, node, nullptr, 0);
  if (parser.flags & PCTX_IN_EXPR) {
    diagError(ERR_SYNTAX);
    astDeleteTree(node);
    return intZero();
  }
  return parseProcCall(nullptr, proto, node, nullptr, 0, 0);
}

AstNode* parsePostfixChain(AstNode* node) {
  if (!node) return nullptr;
  Dtype dtype = node->dtype;
  if (isStrType(dtype)) {
    if (lexPeekTokenId(0) == '[') return parsePtrIndexChain(dtype, node->subtype, node, -1);
    return node;
  }
  if (dtypeBasePtr(dtype) == DT_STRUCT) {
    TokenId id = lexPeekTokenId(0);
    if (id == '.') {
      lexAdvance(LEXCHECK_NOPERIOD);
      node = memberOfValue(dtype, node->subtype, node);
      if (!node) return nullptr;
      // The member's type replaces the object's, so that a pointer member can go on below, as in
      // obj.p->x.
      dtype = node->dtype;
    } else if (id == TK_ARROW || id == '[') {
      return parsePtrIndexChain(dtype, node->subtype, node, -1);
    } else {
      return node;
    }
  }
  if (dtypeIsPtr(dtype)) {
    TokenId id = lexPeekTokenId(0);
    if (id == '(') {
      if (dtypeBasePtr(dtype) == kProcPtr) return parseProcPtrCallOrChain(dtype, node->subtype, node, -1, -1);
      // For other pointers the '(' stays unread and is left to the caller.
      return node;
    }
    if (id == TK_ARROW || id == '[') return parseProcPtrCallOrChain(dtype, node->subtype, node, 0, -1);
    if (id == '.') diagError(ERR_NOT_UDT_SYMBOL, true);
  }
  return node;
}
