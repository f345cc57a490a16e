// The node pool, generic tree operations, LINK nodes and load dispatch.
// A node is owned by exactly one parent, list or caller; freeing a node never
// frees its children, and every lowering handler frees the children it loads.
#include <sanitizer/asan_interface.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ast/ast.h"
#include "backend/ir.h"
#include "base/util.h"

AstContext ast;

namespace {

// A source-line comment that is never lowered (dead code, a module with
// errors) still owns its text.
void freeLitText(AstNode* n) {
  std::free(n->w1.text);
  n->w1.text = nullptr;
}

char* copyLitText(const char* text) {
  size_t n = std::strlen(text);
  auto* copy = static_cast<char*>(utilCheckedAlloc(static_cast<int32_t>(n + 1)));
  std::memcpy(copy, text, n + 1);
  return copy;
}

constexpr int32_t NODE_POOL_INITIAL = 8192;

// The class the module end writes into free nodes.
constexpr AstNodeClass kFreeNodeClass = static_cast<AstNodeClass>(-1);
static_assert(offsetof(AstNode, cls) + sizeof(AstNodeClass) <= offsetof(ListNode, next));

// Under the address sanitizer a free node is poisoned but for its free link,
// so that a read of a freed node is reported.
void poisonFreeNode(AstNode* n) {
  auto* bytes = reinterpret_cast<char*>(n);
  ASAN_POISON_MEMORY_REGION(bytes, offsetof(ListNode, next));
  ASAN_POISON_MEMORY_REGION(bytes + sizeof(ListNode), sizeof(AstNode) - sizeof(ListNode));
}

constexpr int32_t ASM_POOL_CHUNK = 16;

// Names of the operators as returned by astGetOpName, indexed by operator.
constexpr std::array<const char*, AST_OP_COUNT> OpNames = {
    "=",        "+=",        "-=",          "*=",           "/=",         "\\=",
    "MOD=",     "AND=",      "OR=",         "ANDALSO=",     "ORELSE=",    "XOR=",
    "EQV=",     "IMP=",      "SHL=",        "SHR=",         "^=",         "&=",
    "new=",     "new[]=",    "del=",        "del[]=",       "ADDROF",     "PTRINDEX",
    "FOR",      "STEP",      "NEXT",        "CAST",         "+",          "-",
    "*",        "/",         "\\",          "MOD",          "AND",        "OR",
    "ANDALSO",  "ORELSE",    "XOR",         "EQV",          "IMP",        "SHL",
    "SHR",      "^",         "&",           "==",           ">",          "<",
    "<>",       ">=",        "<=",          "IS",           "NOT",        "+",
    "NEG",      "HADD",      "ABS",         "SGN",          "SIN",        "ASIN",
    "COS",      "ACOS",      "TAN",         "ATAN",         "ATAN2",      "SQRT",
    "RSQRT",    "RCP",       "LOG",         "EXP",          "FLOOR",      "FIX",
    "FRAC",     "LEN",       "CONVFD2FS",   "SWZREP",       "DEREF",      "FLDDEREF",
    "NEW",      "NEW_VEC",   "DEL",         "DEL_VEC",      "TOINT",      "TOFLT",
    "TOBOOL",   "LOAD",      "LOADRES",     "SPILLREGS",    "PUSH",       "POP",
    "PUSHUDT",  "STACKALIGN", "JEQ",        "JGT",          "JLT",        "JNE",
    "JGE",      "JLE",       "JMP",         "CALL",         "LABEL",      "RET",
    "CALLFUNCT", "CALLPTR",  "JUMPPTR",     "MEMMOVE",      "MEMSWAP",    "MEMCLEAR",
    "STKCLEAR", "VA_START",  "VA_END",      "VA_COPY",      "VA_ARG",     "DBG_LINEINI",
    "DBG_LINEEND", "DBG_SCOPEINI", "DBG_SCOPEEND", "LIT_COMMENT", "LIT_ASM", "TOSIGNED",
    "TOUNSIGNED",
};
static_assert(OpNames.size() == AST_OP_COUNT);

// Load handlers by node class; null for the classes that never reach astLoad
// and, for now, for the classes whose constructors live in modules not yet
// part of the build.
constexpr std::array<AstLoadFn, AST_NODECLASS_COUNT> makeLoadTable() {
  std::array<AstLoadFn, AST_NODECLASS_COUNT> t{};
  t[AST_NODECLASS_NOP] = astLoadNop;
  t[AST_NODECLASS_LOAD] = astLoadLoad;
  t[AST_NODECLASS_ASSIGN] = astLoadAssign;
  t[AST_NODECLASS_ADDROF] = astLoadAddrOf;
  t[AST_NODECLASS_CALL] = astLoadCall;
  t[AST_NODECLASS_CALLCTOR] = astLoadCallCtor;
  t[AST_NODECLASS_MEM] = astLoadMem;
  t[AST_NODECLASS_OFFSET] = astLoadOffset;
  t[AST_NODECLASS_DECL] = astLoadDecl;
  t[AST_NODECLASS_BOP] = astLoadBop;
  t[AST_NODECLASS_UOP] = astLoadUop;
  t[AST_NODECLASS_CONV] = astLoadConv;
  t[AST_NODECLASS_BRANCH] = astLoadBranch;
  t[AST_NODECLASS_JMPTB] = astLoadJmpTb;
  t[AST_NODECLASS_LOOP] = astLoadLoop;
  t[AST_NODECLASS_IIF] = astLoadIif;
  t[AST_NODECLASS_BOUNDCHK] = astLoadBoundChk;
  t[AST_NODECLASS_PTRCHK] = astLoadPtrChk;
  t[AST_NODECLASS_SCOPEBEGIN] = astLoadScopeBegin;
  t[AST_NODECLASS_SCOPEEND] = astLoadScopeEnd;
  t[AST_NODECLASS_STACK] = astLoadStack;
  t[AST_NODECLASS_LINK] = astLoadLink;
  t[AST_NODECLASS_CONST] = astLoadConst;
  t[AST_NODECLASS_VAR] = astLoadVar;
  t[AST_NODECLASS_IDX] = astLoadIdx;
  t[AST_NODECLASS_FIELD] = astLoadField;
  t[AST_NODECLASS_DEREF] = astLoadDeref;
  t[AST_NODECLASS_LABEL] = astLoadLabel;
  t[AST_NODECLASS_NIDXARRAY] = astLoadNidxArray;
  t[AST_NODECLASS_LIT] = astLoadLit;
  t[AST_NODECLASS_ASM] = astLoadAsm;
  t[AST_NODECLASS_MACRO] = astLoadVaListOp;
  t[AST_NODECLASS_DBG] = astLoadDbg;
  return t;
}
constexpr std::array<AstLoadFn, AST_NODECLASS_COUNT> AstLoadTable = makeLoadTable();

bool isTempVar(const Symbol* sym) {
  return sym && sym->symClass == SYM_VAR && (sym->attrib & SYM_ATTRIB_TEMP);
}

// Gives a cloned LOOP or IIF its own anonymous label.
void relabelClone(AstNode* copy, AstWord& labelWord) {
  Symbol* old = labelWord.sym;
  Symbol* fresh = symLookupOrAddLabel({}, SYM_LABEL_DEFINE);
  astReplaceSymbolInTree(copy, old, fresh);
  labelWord.sym = fresh;
}

}  // namespace

void astModuleInit() {
  // No used list: it would cost two words a node; the module end finds the
  // nodes still in use by walking the chunks.
  listInit(&ast.nodePool, NODE_POOL_INITIAL, sizeof(AstNode), LF_THREAD_FREE);
  ast.emit = -1;
  ast.typeIniPending = 0;
  ast.bitfieldPending = 0;
  ast.curScope = nullptr;
  ast.optNesting = 0;
  ast.keepScopeNodes = false;
  ast.optSteps = 0;
  astProcListInit();
  astScopeModuleInit();
  astDtorListInit();
  astCallInit();
  astDataStmtInit();
  listInit(&ast.asmItemPool, ASM_POOL_CHUNK, sizeof(AstAsmItem), LF_THREAD_FREE | LF_TRACK_USED);
}

void astModuleEnd() {
  // Assembly lines of bodies that were never lowered keep their texts.
  for (void* item = listHead(&ast.asmItemPool); item; item = listNext(item)) {
    auto* a = static_cast<AstAsmItem*>(item);
    if (a->kind == 0) std::free(a->text);
  }
  listEnd(&ast.asmItemPool);
  astCallEnd();
  astDtorListEnd();
  astProcListEnd();
  // Trees that were never lowered (a module with errors, a field's default
  // value) go with the pool; the arrays that jump tables own and the symbols
  // of type initialisers' hidden scopes are released first.
  // A free node's first word (its class) is not the free link, so marking the
  // free nodes leaves the pool intact and tells them apart in the chunks.
  for (ListNode* f = ast.nodePool.freeHead; f; f = f->next) {
    ASAN_UNPOISON_MEMORY_REGION(f, sizeof(AstNode));
    reinterpret_cast<AstNode*>(f)->cls = kFreeNodeClass;
  }
  for (ListChunk* chunk = ast.nodePool.chunksHead; chunk; chunk = chunk->next) {
    char* memory = static_cast<char*>(chunk->memory);
    for (size_t i = 0; i < chunk->count; i++) {
      auto* n = reinterpret_cast<AstNode*>(memory + i * ast.nodePool.nodeSize);
      if (n->cls == AST_NODECLASS_JMPTB) astFreeJmpTbArrays(n);
      if (n->cls == AST_NODECLASS_LIT) freeLitText(n);
      if (n->cls == AST_NODECLASS_TYPEINI && n->w3.sym && !n->w3.sym->list) {
        astScopeFreeSymbols(n->w3.sym);
        n->w3.sym = nullptr;
      }
    }
  }
  listEnd(&ast.nodePool);
}

namespace {

// The pool neither tracks nor zeroes its nodes: a node comes straight off
// the free list, and only an empty list takes the call that adds a chunk.
[[gnu::noinline]] AstNode* newNodeFromNewChunk() { return static_cast<AstNode*>(listNewNodeAny(&ast.nodePool)); }

AstNode* takeNode() {
  ListNode* node = ast.nodePool.freeHead;
  if (!node) [[unlikely]]
    return newNodeFromNewChunk();
  ast.nodePool.freeHead = node->next;
  return reinterpret_cast<AstNode*>(node);
}

// Classes whose nodes own something beyond the node or are kept past a free.
constexpr uint64_t kReleaseClasses = (uint64_t{1} << AST_NODECLASS_SCOPEBEGIN) | (uint64_t{1} << AST_NODECLASS_VAR) |
                                     (uint64_t{1} << AST_NODECLASS_JMPTB) | (uint64_t{1} << AST_NODECLASS_LIT);
static_assert(AST_NODECLASS_COUNT <= 64);

}  // namespace

AstNode* astNewNode(AstNodeClass cls, Dtype dtype, Symbol* subtype) {
  AstNode* n = takeNode();
  ASAN_UNPOISON_MEMORY_REGION(n, sizeof(AstNode));
  n->cls = cls;
  n->dtype = dtype;
  n->subtype = subtype;
  n->sym = nullptr;
  n->vectorWidth = 0;
  n->left = nullptr;
  n->right = nullptr;
  return n;
}

void astFreeNode(AstNode* node) {
  if (!node) return;
  if (static_cast<uint64_t>(node->cls) < 64 && ((kReleaseClasses >> node->cls) & 1)) {
    switch (node->cls) {
      case AST_NODECLASS_SCOPEBEGIN:
        if (!ast.keepScopeNodes) break;
        if (node->w5.i) {
          node->prev = node->next = nullptr;
          return;
        }
        // No later check reads this scope's range: its symbol may go too.
        if (node->sym && node->sym->scp.scopeNode == node) node->sym->scp.scopeNode = nullptr;
        break;
      case AST_NODECLASS_VAR:
        if (isTempVar(node->sym)) astDtorListDropUse(node->sym);
        break;
      case AST_NODECLASS_JMPTB:
        astFreeJmpTbArrays(node);
        break;
      case AST_NODECLASS_LIT:
        freeLitText(node);
        break;
      default:
        break;
    }
  }
  auto* free = reinterpret_cast<ListNode*>(node);
  free->next = ast.nodePool.freeHead;
  ast.nodePool.freeHead = free;
  poisonFreeNode(node);
}

void astDeleteTree(AstNode* tree) {
  if (!tree) return;
  if (tree->cls == AST_NODECLASS_CALL) astCallDelCopyBack(tree);
  astDeleteTree(tree->left);
  astDeleteTree(tree->right);
  astFreeNode(tree);
}

AstNode* astCloneTree(AstNode* tree) {
  if (!tree) return nullptr;
  AstNode* n = astNewNode(tree->cls, tree->dtype, tree->subtype);
  AstNode* prev = n->prev;
  AstNode* next = n->next;
  *n = *tree;
  n->prev = prev;
  n->next = next;
  n->left = astCloneTree(tree->left);
  n->right = astCloneTree(tree->right);
  switch (n->cls) {
    case AST_NODECLASS_LOOP:
      relabelClone(n, n->w3);
      break;
    case AST_NODECLASS_IIF:
      relabelClone(n, n->w1);
      break;
    case AST_NODECLASS_JMPTB:
      astCloneJmpTbArrays(n);
      break;
    case AST_NODECLASS_LIT:
      if (n->w1.text) n->w1.text = copyLitText(n->w1.text);
      break;
    case AST_NODECLASS_VAR:
      if (isTempVar(n->sym)) astDtorListAddUse(n->sym);
      break;
    case AST_NODECLASS_CALL:
      astCallCloneCopyBack(tree, n);
      break;
    case AST_NODECLASS_FIELD:
      if (n->sym && n->sym->var.bits > 0) ast.bitfieldPending++;
      break;
    case AST_NODECLASS_TYPEINI:
      ast.typeIniPending++;
      n->w3.ptr = nullptr;
      break;
    default:
      break;
  }
  return n;
}

AstNode* astNewLink(AstNode* left, AstNode* right, int64_t mode) {
  if (left && left->cls == AST_NODECLASS_CALL && mode != 1) astSetType(left, 0, nullptr);
  if (right && right->cls == AST_NODECLASS_CALL && mode != 2) astSetType(right, 0, nullptr);
  if (!left) return right;
  if (!right) return left;
  AstNode* n;
  if (mode == 1)
    n = astNewNode(AST_NODECLASS_LINK, left->dtype, left->subtype);
  else if (mode == 2)
    n = astNewNode(AST_NODECLASS_LINK, right->dtype, right->subtype);
  else
    n = astNewNode(AST_NODECLASS_LINK, 0, nullptr);
  n->w1.i = mode;
  n->left = left;
  n->right = right;
  return n;
}

IrVreg* astLoadLink(AstNode* node) {
  IrVreg* l = astLoad(node->left);
  astFreeNode(node->left);
  IrVreg* r = astLoad(node->right);
  astFreeNode(node->right);
  node->left = node->right = nullptr;
  switch (node->w1.i) {
    case 1:
      return l;
    case 2:
      return r;
    default:
      return nullptr;
  }
}

AstNode* astSkipLinks(AstNode* tree) {
  while (tree && tree->cls == AST_NODECLASS_LINK) {
    if (tree->w1.i == 1)
      tree = tree->left;
    else if (tree->w1.i == 2)
      tree = tree->right;
    else
      return nullptr;
  }
  return tree;
}

AstNode* astExtractLinkResult(AstNode* tree) {
  if (!tree) return nullptr;
  if (tree->cls != AST_NODECLASS_LINK) {
    astDeleteTree(tree);
    return nullptr;
  }
  int64_t mode = tree->w1.i;
  AstNode* l = tree->left;
  AstNode* r = tree->right;
  if (mode == 1) l = astExtractLinkResult(l);
  if (mode == 2) r = astExtractLinkResult(r);
  astFreeNode(tree);
  return astNewLink(l, r, mode);
}

IrVreg* astLoad(AstNode* tree) {
  if (!tree) return nullptr;
  AstLoadFn fn = AstLoadTable[static_cast<size_t>(tree->cls)];
  return fn ? fn(tree) : nullptr;
}

int64_t astInvertRelOp(int64_t op) {
  switch (op) {
    case AST_OP_EQ: return AST_OP_NE;
    case AST_OP_NE: return AST_OP_EQ;
    case AST_OP_GT: return AST_OP_LE;
    case AST_OP_LT: return AST_OP_GE;
    case AST_OP_GE: return AST_OP_LT;
    case AST_OP_LE: return AST_OP_GT;
    default: return op;
  }
}

std::string astGetOpName(int64_t op) {
  if (op >= 0 && op < AST_OP_COUNT) return OpNames[op];
  return "OP:" + std::to_string(op);
}
