// Member access on user-defined types: given an object's address and its
// type, each .name of the chain is looked up in the type's member table and
// becomes a field access (plain, bitfield, array, dynamic array held in a
// descriptor inside the object), a static member variable, a constant, or a
// method call. Members of a CONST object are CONST.
#include <string>

#include "ast/ast.h"
#include "base/diag.h"
#include "parse/parse.h"
#include "symbols/sym.h"

namespace {

// Turns the names after an object's '.' into AST nodes. parseUdtMember loops: parseMemberLookup
// finds the symbol and leaves its token current, the case for the symbol's class builds the node,
// and only a struct field followed by another '.' goes round again. Fields pass through
// parseFieldAccess, which deals with an index, and parseFieldNode, which places the offset. The
// address tree handed in is used up: it becomes part of the result or is deleted.
// parseFieldChainOffset walks a similar chain for types and lengths alone and builds no nodes.
constexpr LexCheckFlags kAfterName = LEXCHECK_SUFFIXWARN;
constexpr LexCheckFlags kAfterDot = LEXCHECK_SUFFIXWARN | LEXCHECK_NOPERIOD;

AstNode* intConst(int64_t value) { return astNewConstInt(value, DT_INTEGER, nullptr); }

AstNode* addBytes(AstNode* address, AstNode* offset) {
  return astNewBop(AST_OP_ADD, address, offset, static_cast<Symbol*>(nullptr), AST_OPOPT_ALLOCRES);
}

// The pointer test comes first, so a pointer to a string type does not count as a string.
bool isStrType(Dtype dtype) { return !dtypeIsPtr(dtype) && symIsStrType(dtype); }

// t.darr(i): the element is reached through the descriptor inside the object.
AstNode* dynArrayElement(AstNode* address, Symbol* field, Dtype dtype, Symbol* subtype) {
  Symbol* descField = field->var.descVar;
  Symbol* descType = descField ? descField->subtype : nullptr;
  // Without a descriptor type there is nothing to read through; the unused address is deleted and
  // a constant 0 keeps the caller supplied with a tree.
  if (!descType) {
    astDeleteTree(address);
    return intConst(0);
  }
  // The descriptor lies inside the object, so the object's address plus the field's offset is
  // retyped as a pointer to the descriptor's struct.
  AstNode* descAddress = astNewConv(dtypeAddrOf(DT_STRUCT), descType, addBytes(address, intConst(field->offset)),
                                    AST_CONVOPT_NOPTRCHECK | AST_CONVOPT_NOCONSTWARN, nullptr);
  AstNode* descriptor = astNewDeref(descAddress, DT_STRUCT, descType, 0);
  // An object that comes from a call is evaluated once.
  AstNode* reuse = astTreeHasCall(descriptor) ? astMakeRefViaPtr(&descriptor) : nullptr;
  // The index parser gets a clone because the descriptor tree itself is used again below, and a
  // node cannot belong to two trees.
  AstNode* offset = parseDynArrayIndex(field, astCloneTree(descriptor));
  Dtype elementPtr = dtypeAddrOf(dtype & ~DT_CONST_MASK);
  // Two dereferences follow. The first reads the data pointer stored at dataOffset in the
  // descriptor, which is why the address is retyped as a pointer to an element pointer; the second
  // reads the element at that pointer plus the byte offset.
  AstNode* originAddress = astNewConv(dtypeAddrOf(elementPtr), subtype, astNewAddrOf(descriptor),
                                      AST_CONVOPT_NOPTRCHECK | AST_CONVOPT_NOCONSTWARN, nullptr);
  AstNode* origin = astNewDeref(originAddress, elementPtr, subtype, symArrayLayout().dataOffset);
  AstNode* element = astNewDeref(addBytes(origin, offset), dtype, subtype, 0);
  // The saved reference has to be evaluated before the element, which reads through it.
  return reuse ? astNewLink(reuse, element, 2) : element;
}

}  // namespace

// On success the member's token stays current and the caller advances. An unknown name is reported
// and skipped, while a token that cannot be a name is reported and left in place; both give null.
// With quiet set, nested types are returned instead of refused, which parseFieldChainOffset needs.
Symbol* parseMemberLookup(Symbol* udt, bool quiet) {
  if (!udt) {
    diagError(ERR_NOT_UDT_SYMBOL, true);
    return nullptr;
  }
  TokenClass tclass = lexPeekTokenClass(0);
  // Keywords pass as well, since a member may be spelled like one.
  if (tclass != TC_NAME && tclass != TC_KEYWORD && tclass != TC_BUILTINKW) {
    diagError(ERR_EXPECTED_IDENTIFIER);
    return nullptr;
  }
  TokenId id = lexPeekTokenId(0);
  // A type without the constructor or destructor asked for falls through to the lookup by text,
  // which then reports the missing name.
  if (id == TK_CONSTRUCTOR) {
    if (Symbol* ctor = symUdtGetCtorHead(udt)) return ctor;
  } else if (id == TK_DESTRUCTOR) {
    if (Symbol* dtor = symUdtGetDtor(udt)) return dtor;
  }
  std::string name = lexTokenText();
  SymbolChain* chain = symLookupAt(udt, name, false, true);
  Symbol* member = chain ? chain->sym : nullptr;
  if (!member) {
    diagErrorOnce(ERR_ELEMENT_NOT_DEFINED, name.c_str());
    lexAdvance(kAfterName);
    return nullptr;
  }
  switch (member->symClass) {
    case SYM_VAR:
    case SYM_CONST:
    case SYM_ENUM:
    case SYM_FIELD:
      // The access error does not stop the parse: the member is still returned, so the rest of the
      // expression is read normally.
      if (!symCheckAccess(member)) diagError(ERR_ILLEGAL_MEMBER_ACCESS);
      return member;
    case SYM_PROC: return member;
    case SYM_STRUCT:
    case SYM_TYPEDEF:
    case SYM_FWDREF:
      if (quiet) return member;
      diagErrorOnce(ERR_ELEMENT_NOT_DEFINED, name.c_str());
      lexAdvance(kAfterName);
      return nullptr;
    default: diagError(ERR_INTERNAL, false, "HMEMBERID"); return nullptr;
  }
}

AstNode* parseFieldNode(AstNode* address, AstNode* offset, Symbol* field, Dtype dtype, Symbol* subtype) {
  // A constant offset stays in the access itself, where the optimiser folds
  // it into the variable or pointer it starts from.
  if (offset->cls == AST_NODECLASS_CONST)
    return astNewField(astNewDeref(address, dtype, subtype, astConstToInt(offset, DT_INTEGER)), field);
  // An offset known only at run time, such as a variable index, is added to the address, and the
  // access itself carries 0.
  return astNewField(astNewDeref(addBytes(address, offset), dtype, subtype, 0), field);
}

// A scalar field becomes a plain access. An array gives an element when an index follows, and the
// whole array as a NIDXARRAY node when none does; a nonzero arrayFlag makes that missing index an
// error.
AstNode* parseFieldAccess(AstNode* address, Symbol* field, Dtype dtype, Symbol* subtype, int64_t arrayFlag) {
  if (field->var.dimCount == 0) return parseFieldNode(address, intConst(field->offset), field, dtype, subtype);
  // Inside an initialiser a '(' after the array's name is not taken as the start of an index.
  bool inInit = (parser.flags & PCTX_IN_INITIALIZER) != 0;
  if (lexPeekTokenId(0) != '(' || inInit) {
    if (arrayFlag) diagError(ERR_EXPECTED_INDEX, true);
    return astNewNidxArray(parseFieldNode(address, intConst(field->offset), field, dtype, subtype));
  }
  // Empty parentheses are only looked at, not consumed, so the caller still finds both of them.
  if (lexLookAheadId(1, 0) == ')') return parseFieldNode(address, intConst(field->offset), field, dtype, subtype);
  lexAdvance(0);
  AstNode* tree;
  if (field->attrib & SYM_ATTRIB_DYNAMIC) {
    tree = dynArrayElement(address, field, dtype, subtype);
  } else {
    AstNode* index = parseStaticArrayIndex(field);
    // All three parts are bytes: a field at 16 with an index part of 12 and a diff of -4 is read
    // at 16 + (12 - 4) = 24.
    AstNode* offset = addBytes(intConst(field->offset), addBytes(index, intConst(field->var.diff)));
    tree = parseFieldNode(address, offset, field, dtype, subtype);
  }
  if (!lexAccept(')', 0)) {
    diagError(ERR_EXPECTED_RPAREN);
    parseSkipUntil(')', true, 0, false);
  }
  return tree;
}

AstNode* parseUdtMember(Dtype dtype, Symbol* subtype, AstNode* address, int64_t arrayFlag, int64_t options) {
  // Taken once from the object and added to each field's type, so in a.b.c a CONST a makes both b
  // and c CONST.
  const Dtype constBits = dtype & DT_CONST_MASK;
  AstNode* tree = address;
  bool isLvalue = false;
  for (;;) {
    Symbol* member = parseMemberLookup(subtype, false);
    if (!member) {
      astDeleteTree(tree);
      return nullptr;
    }
    switch (member->symClass) {
      case SYM_FIELD: {
        lexAdvance(kAfterName);
        Dtype fieldType = member->dtype | constBits;
        Symbol* fieldSub = member->subtype;
        // The first round starts from an address, later rounds from the previous field's access;
        // parseFieldAccess wants an address, so the access is turned back into one.
        if (isLvalue) tree = astNewAddrOf(tree);
        tree = parseFieldAccess(tree, member, fieldType, fieldSub, arrayFlag);
        // An array without an index ends the chain even before a '.', because no single element
        // has been chosen.
        if (lexPeekTokenId(0) != '.' || tree->cls == AST_NODECLASS_NIDXARRAY) return tree;
        if (dtypeBasePtr(fieldType) != DT_STRUCT) {
          // Pointers report their own '.'; a plain value has no members.
          if (!dtypeIsPtr(fieldType)) diagError(ERR_NOT_UDT_SYMBOL, true);
          return tree;
        }
        lexAdvance(kAfterDot);
        isLvalue = true;
        dtype = fieldType;
        subtype = fieldSub;
        break;
      }
      // A static member does not depend on the object, so the object's tree is dropped. The name
      // is still the current token, ready for parseVarAccess.
      case SYM_VAR:
        astDeleteTree(tree);
        return parseVarAccess(member, arrayFlag);
      case SYM_CONST:
        lexAdvance(kAfterName);
        astDeleteTree(tree);
        return astNewConstFromSymbol(member);
      case SYM_ENUM: {
        lexAdvance(kAfterName);
        astDeleteTree(tree);
        // An enum is no value: every caller, PRINT too, hears of it.
        if (lexPeekTokenId(0) != '.') {
          diagError(ERR_EXPECTED_EXPRESSION);
          return nullptr;
        }
        lexAdvance(kAfterDot);
        // Only a constant of the enum can follow: the object is gone.
        TokenClass tclass = lexPeekTokenClass(0);
        if (tclass != TC_NAME && tclass != TC_KEYWORD && tclass != TC_BUILTINKW) {
          diagError(ERR_EXPECTED_IDENTIFIER);
          return nullptr;
        }
        std::string name = lexTokenText();
        SymbolChain* chain = symLookupAt(member, name, false, false);
        Symbol* constant = chain ? symChainFindByClass(chain, SYM_CONST) : nullptr;
        if (!constant) {
          diagErrorOnce(ERR_ELEMENT_NOT_DEFINED, name.c_str());
          lexAdvance(kAfterName);
          return nullptr;
        }
        lexAdvance(kAfterName);
        return astNewConstFromSymbol(constant);
      }
      case SYM_PROC: {
        // A method takes the object, not its address. After the first round the tree is already an
        // access; before that the address is dereferenced with the const bits kept, so a CONST
        // object stays CONST.
        AstNode* object = isLvalue ? tree : astNewDeref(tree, DT_STRUCT | constBits, subtype, 0);
        return parseMethodCall(member, object, options);
      }
      default:
        diagError(ERR_INTERNAL, false, "CUDTMEMBER");
        astDeleteTree(tree);
        return nullptr;
    }
  }
}

// Each step overwrites the results, so they describe the last member reached; a failed lookup
// leaves those of the member before it.
void parseFieldChainOffset(Dtype* dtype, Symbol** subtype, int64_t* length, int* strFlag, Symbol** lastField) {
  while (lexPeekTokenId(0) == '.' && dtypeBase(*dtype) == DT_STRUCT) {
    lexAdvance(LEXCHECK_NOPERIOD);
    Symbol* member = parseMemberLookup(*subtype, true);
    if (!member) return;
    lexAdvance(kAfterName);
    *lastField = member;
    // For a nested type only the subtype changes, as the loop condition has already established a
    // struct base in *dtype.
    if (member->symClass == SYM_STRUCT) {
      *subtype = member;
    } else {
      *dtype = member->dtype;
      *subtype = member->subtype;
    }
    *length = member->length;
    *strFlag = (member->stats & SYM_STATS_TYPEDEF_LENGTH) ? -1 : 0;
    if (member->symClass == SYM_CONST && isStrType(member->dtype)) {
      *strFlag = -1;
      // A string constant reports the length of its literal, or 0 without one, in place of the
      // symbol's own length, and ends the chain.
      Symbol* lit = member->con.value.lit;
      *length = lit ? lit->length : 0;
      return;
    }
  }
}
