// Expression trees: the node record, its classes and operators, the layer's
// module state, and the constructors, utilities and load handlers of the
// core node kinds. Every node comes from one pool per module; a node has one
// owner, and lowering frees each node right after its value was taken.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/list.h"
#include "symbols/sym.h"

struct IrVreg;
struct AstNode;

// ---------------------------------------------------------------------------
// Nodes, operator table and load dispatch (ast_node.cpp)

enum AstNodeClass : int64_t {
  AST_NODECLASS_NOP = 0,
  AST_NODECLASS_LOAD,
  AST_NODECLASS_ASSIGN,
  AST_NODECLASS_BOP,
  AST_NODECLASS_UOP,
  AST_NODECLASS_CONV,
  AST_NODECLASS_ADDROF,
  AST_NODECLASS_BRANCH,
  AST_NODECLASS_JMPTB,
  AST_NODECLASS_CALL,
  AST_NODECLASS_CALLCTOR,
  AST_NODECLASS_STACK,
  AST_NODECLASS_MEM,
  AST_NODECLASS_LOOP,
  AST_NODECLASS_COMP,
  AST_NODECLASS_LINK,
  AST_NODECLASS_CONST,
  AST_NODECLASS_VAR,
  AST_NODECLASS_IDX,
  AST_NODECLASS_FIELD,
  AST_NODECLASS_DEREF,
  AST_NODECLASS_LABEL,
  AST_NODECLASS_ARG,
  AST_NODECLASS_OFFSET,
  AST_NODECLASS_DECL,
  AST_NODECLASS_NIDXARRAY,
  AST_NODECLASS_IIF,
  AST_NODECLASS_LIT,
  AST_NODECLASS_ASM,
  AST_NODECLASS_DATASTMT,
  AST_NODECLASS_DBG,
  AST_NODECLASS_BOUNDCHK,
  AST_NODECLASS_PTRCHK,
  AST_NODECLASS_SCOPEBEGIN,
  AST_NODECLASS_SCOPEEND,
  AST_NODECLASS_SCOPE_BREAK,
  AST_NODECLASS_TYPEINI,
  AST_NODECLASS_TYPEINI_PAD,
  AST_NODECLASS_TYPEINI_ASSIGN,
  AST_NODECLASS_TYPEINI_CTORCALL,
  AST_NODECLASS_TYPEINI_CTORLIST,
  AST_NODECLASS_TYPEINI_SCOPEINI,
  AST_NODECLASS_TYPEINI_SCOPEEND,
  AST_NODECLASS_PROC,
  AST_NODECLASS_MACRO,
};
inline constexpr int AST_NODECLASS_COUNT = 45;

// Operator numbers; shared with the back ends, the symbol table and the parser.
enum AstOp : int64_t {
  AST_OP_ASSIGN = 0,
  AST_OP_ADD_SELF,
  AST_OP_SUB_SELF,
  AST_OP_MUL_SELF,
  AST_OP_DIV_SELF,
  AST_OP_INTDIV_SELF,
  AST_OP_MOD_SELF,
  AST_OP_AND_SELF,
  AST_OP_OR_SELF,
  AST_OP_ANDALSO_SELF,
  AST_OP_ORELSE_SELF,
  AST_OP_XOR_SELF,
  AST_OP_EQV_SELF,
  AST_OP_IMP_SELF,
  AST_OP_SHL_SELF,
  AST_OP_SHR_SELF,
  AST_OP_POW_SELF,
  AST_OP_CONCAT_SELF,
  AST_OP_NEW_SELF,
  AST_OP_NEW_VEC_SELF,
  AST_OP_DEL_SELF,
  AST_OP_DEL_VEC_SELF,
  AST_OP_ADDROF,
  AST_OP_PTRINDEX,
  AST_OP_FOR,
  AST_OP_STEP,
  AST_OP_NEXT,
  AST_OP_CAST,
  AST_OP_ADD,
  AST_OP_SUB,
  AST_OP_MUL,
  AST_OP_DIV,
  AST_OP_INTDIV,
  AST_OP_MOD,
  AST_OP_AND,
  AST_OP_OR,
  AST_OP_ANDALSO,
  AST_OP_ORELSE,
  AST_OP_XOR,
  AST_OP_EQV,
  AST_OP_IMP,
  AST_OP_SHL,
  AST_OP_SHR,
  AST_OP_POW,
  AST_OP_CONCAT,
  AST_OP_EQ,
  AST_OP_GT,
  AST_OP_LT,
  AST_OP_NE,
  AST_OP_GE,
  AST_OP_LE,
  AST_OP_IS,
  AST_OP_NOT,
  AST_OP_PLUS,
  AST_OP_NEG,
  AST_OP_HADD,
  AST_OP_ABS,
  AST_OP_SGN,
  AST_OP_SIN,
  AST_OP_ASIN,
  AST_OP_COS,
  AST_OP_ACOS,
  AST_OP_TAN,
  AST_OP_ATAN,
  AST_OP_ATAN2,
  AST_OP_SQRT,
  AST_OP_RSQRT,
  AST_OP_RCP,
  AST_OP_LOG,
  AST_OP_EXP,
  AST_OP_FLOOR,
  AST_OP_FIX,
  AST_OP_FRAC,
  AST_OP_LEN,
  AST_OP_CONVFD2FS,
  AST_OP_SWZREP,
  AST_OP_DEREF,
  AST_OP_FLDDEREF,
  AST_OP_NEW,
  AST_OP_NEW_VEC,
  AST_OP_DEL,
  AST_OP_DEL_VEC,
  AST_OP_TOINT,
  AST_OP_TOFLT,
  AST_OP_TOBOOL,
  AST_OP_LOAD,
  AST_OP_LOADRES,
  AST_OP_SPILLREGS,
  AST_OP_PUSH,
  AST_OP_POP,
  AST_OP_PUSHUDT,
  AST_OP_STACKALIGN,
  AST_OP_JEQ,
  AST_OP_JGT,
  AST_OP_JLT,
  AST_OP_JNE,
  AST_OP_JGE,
  AST_OP_JLE,
  AST_OP_JMP,
  AST_OP_CALL,
  AST_OP_LABEL,
  AST_OP_RET,
  AST_OP_CALLFUNCT,
  AST_OP_CALLPTR,
  AST_OP_JUMPPTR,
  AST_OP_MEMMOVE,
  AST_OP_MEMSWAP,
  AST_OP_MEMCLEAR,
  AST_OP_STKCLEAR,
  AST_OP_VA_START,
  AST_OP_VA_END,
  AST_OP_VA_COPY,
  AST_OP_VA_ARG,
  AST_OP_DBG_LINEINI,
  AST_OP_DBG_LINEEND,
  AST_OP_DBG_SCOPEINI,
  AST_OP_DBG_SCOPEEND,
  AST_OP_LIT_COMMENT,
  AST_OP_LIT_ASM,
  AST_OP_TOSIGNED,
  AST_OP_TOUNSIGNED,
};
inline constexpr int AST_OP_COUNT = 121;

// Flags of an operator row.
enum AstOpFlags : uint32_t {
  AST_OPFLAG_MEMBERONLY = 0x1,  // declarable only as a member of a type
  AST_OPFLAG_COMMUTATIVE = 0x2,
  AST_OPFLAG_SELF = 0x4,        // self or assignment form: no result type
  AST_OPFLAG_COMPARISON = 0x8,
};

struct AstOpInfo {
  int64_t op;               // the row's own number
  AstNodeClass nodeClass;   // class of the node that carries the operator
  uint32_t flags;           // AstOpFlags
  const char* text;         // shown to the user; null for the last two rows
  int64_t pairedOp;         // self <-> plain form; 0 for none
};

inline constexpr std::array<AstOpInfo, AST_OP_COUNT> AstOpTable = {{
    {AST_OP_ASSIGN, AST_NODECLASS_ASSIGN, 0x5, "let", 0},
    {AST_OP_ADD_SELF, AST_NODECLASS_BOP, 0x5, "+=", AST_OP_ADD},
    {AST_OP_SUB_SELF, AST_NODECLASS_BOP, 0x5, "-=", AST_OP_SUB},
    {AST_OP_MUL_SELF, AST_NODECLASS_BOP, 0x5, "*=", AST_OP_MUL},
    {AST_OP_DIV_SELF, AST_NODECLASS_BOP, 0x5, "/=", AST_OP_DIV},
    {AST_OP_INTDIV_SELF, AST_NODECLASS_BOP, 0x5, "\\=", AST_OP_INTDIV},
    {AST_OP_MOD_SELF, AST_NODECLASS_BOP, 0x5, "mod=", AST_OP_MOD},
    {AST_OP_AND_SELF, AST_NODECLASS_BOP, 0x5, "and=", AST_OP_AND},
    {AST_OP_OR_SELF, AST_NODECLASS_BOP, 0x5, "or=", AST_OP_OR},
    {AST_OP_ANDALSO_SELF, AST_NODECLASS_BOP, 0x5, "andalso=", AST_OP_ANDALSO},
    {AST_OP_ORELSE_SELF, AST_NODECLASS_BOP, 0x5, "orelse=", AST_OP_ORELSE},
    {AST_OP_XOR_SELF, AST_NODECLASS_BOP, 0x5, "xor=", AST_OP_XOR},
    {AST_OP_EQV_SELF, AST_NODECLASS_BOP, 0x5, "eqv=", AST_OP_EQV},
    {AST_OP_IMP_SELF, AST_NODECLASS_BOP, 0x5, "imp=", AST_OP_IMP},
    {AST_OP_SHL_SELF, AST_NODECLASS_BOP, 0x5, "shl=", AST_OP_SHL},
    {AST_OP_SHR_SELF, AST_NODECLASS_BOP, 0x5, "shr=", AST_OP_SHR},
    {AST_OP_POW_SELF, AST_NODECLASS_BOP, 0x5, "pow=", AST_OP_POW},
    {AST_OP_CONCAT_SELF, AST_NODECLASS_BOP, 0x5, "&=", AST_OP_CONCAT},
    {AST_OP_NEW_SELF, AST_NODECLASS_MEM, 0x1, "new", 0},
    {AST_OP_NEW_VEC_SELF, AST_NODECLASS_MEM, 0x1, "new[]", 0},
    {AST_OP_DEL_SELF, AST_NODECLASS_MEM, 0x5, "delete", 0},
    {AST_OP_DEL_VEC_SELF, AST_NODECLASS_MEM, 0x5, "delete[]", 0},
    {AST_OP_ADDROF, AST_NODECLASS_ADDROF, 0x1, "@", 0},
    {AST_OP_PTRINDEX, AST_NODECLASS_BOP, 0x1, "[]", 0},
    {AST_OP_FOR, AST_NODECLASS_COMP, 0x5, "for", 0},
    {AST_OP_STEP, AST_NODECLASS_COMP, 0x5, "step", 0},
    {AST_OP_NEXT, AST_NODECLASS_COMP, 0x1, "next", 0},
    {AST_OP_CAST, AST_NODECLASS_CONV, 0x1, "cast", 0},
    {AST_OP_ADD, AST_NODECLASS_BOP, 0x2, "+", AST_OP_ADD_SELF},
    {AST_OP_SUB, AST_NODECLASS_BOP, 0, "-", AST_OP_SUB_SELF},
    {AST_OP_MUL, AST_NODECLASS_BOP, 0x2, "*", AST_OP_MUL_SELF},
    {AST_OP_DIV, AST_NODECLASS_BOP, 0, "/", AST_OP_DIV_SELF},
    {AST_OP_INTDIV, AST_NODECLASS_BOP, 0, "\\", AST_OP_INTDIV_SELF},
    {AST_OP_MOD, AST_NODECLASS_BOP, 0, "mod", AST_OP_MOD_SELF},
    {AST_OP_AND, AST_NODECLASS_BOP, 0x2, "and", AST_OP_AND_SELF},
    {AST_OP_OR, AST_NODECLASS_BOP, 0x2, "or", AST_OP_OR_SELF},
    {AST_OP_ANDALSO, AST_NODECLASS_BOP, 0x2, "andalso", AST_OP_ANDALSO_SELF},
    {AST_OP_ORELSE, AST_NODECLASS_BOP, 0x2, "orelse", AST_OP_ORELSE_SELF},
    {AST_OP_XOR, AST_NODECLASS_BOP, 0x2, "xor", AST_OP_XOR_SELF},
    {AST_OP_EQV, AST_NODECLASS_BOP, 0, "eqv", AST_OP_EQV_SELF},
    {AST_OP_IMP, AST_NODECLASS_BOP, 0, "imp", AST_OP_IMP_SELF},
    {AST_OP_SHL, AST_NODECLASS_BOP, 0, "shl", AST_OP_SHL_SELF},
    {AST_OP_SHR, AST_NODECLASS_BOP, 0, "shr", AST_OP_SHR_SELF},
    {AST_OP_POW, AST_NODECLASS_BOP, 0, "pow", AST_OP_POW_SELF},
    {AST_OP_CONCAT, AST_NODECLASS_BOP, 0, "&", AST_OP_CONCAT_SELF},
    {AST_OP_EQ, AST_NODECLASS_COMP, 0xa, "=", 0},
    {AST_OP_GT, AST_NODECLASS_COMP, 0x8, ">", 0},
    {AST_OP_LT, AST_NODECLASS_COMP, 0x8, "<", 0},
    {AST_OP_NE, AST_NODECLASS_COMP, 0xa, "<>", 0},
    {AST_OP_GE, AST_NODECLASS_COMP, 0x8, ">=", 0},
    {AST_OP_LE, AST_NODECLASS_COMP, 0x8, "<=", 0},
    {AST_OP_IS, AST_NODECLASS_COMP, 0, "is", 0},
    {AST_OP_NOT, AST_NODECLASS_UOP, 0, "not", 0},
    {AST_OP_PLUS, AST_NODECLASS_UOP, 0, "+", 0},
    {AST_OP_NEG, AST_NODECLASS_UOP, 0, "-", 0},
    {AST_OP_HADD, AST_NODECLASS_UOP, 0, "HADD", 0},
    {AST_OP_ABS, AST_NODECLASS_UOP, 0, "abs", 0},
    {AST_OP_SGN, AST_NODECLASS_UOP, 0, "sgn", 0},
    {AST_OP_SIN, AST_NODECLASS_UOP, 0, "sin", 0},
    {AST_OP_ASIN, AST_NODECLASS_UOP, 0, "asin", 0},
    {AST_OP_COS, AST_NODECLASS_UOP, 0, "cos", 0},
    {AST_OP_ACOS, AST_NODECLASS_UOP, 0, "acos", 0},
    {AST_OP_TAN, AST_NODECLASS_UOP, 0, "tan", 0},
    {AST_OP_ATAN, AST_NODECLASS_UOP, 0, "atan", 0},
    {AST_OP_ATAN2, AST_NODECLASS_BOP, 0, "atn2", 0},
    {AST_OP_SQRT, AST_NODECLASS_UOP, 0, "sqr", 0},
    {AST_OP_RSQRT, AST_NODECLASS_UOP, 0, "rsqrt", 0},
    {AST_OP_RCP, AST_NODECLASS_UOP, 0, "rcp", 0},
    {AST_OP_LOG, AST_NODECLASS_UOP, 0, "log", 0},
    {AST_OP_EXP, AST_NODECLASS_UOP, 0, "exp", 0},
    {AST_OP_FLOOR, AST_NODECLASS_UOP, 0, "int", 0},
    {AST_OP_FIX, AST_NODECLASS_UOP, 0, "fix", 0},
    {AST_OP_FRAC, AST_NODECLASS_UOP, 0, "frac", 0},
    {AST_OP_LEN, AST_NODECLASS_UOP, 0, "len", 0},
    {AST_OP_CONVFD2FS, AST_NODECLASS_UOP, 0, "convd2s", 0},
    {AST_OP_SWZREP, AST_NODECLASS_UOP, 0, "swzrep", 0},
    {AST_OP_DEREF, AST_NODECLASS_ADDROF, 0, "*", 0},
    {AST_OP_FLDDEREF, AST_NODECLASS_ADDROF, 0, "->", 0},
    {AST_OP_NEW, AST_NODECLASS_MEM, 0, "new", AST_OP_NEW_SELF},
    {AST_OP_NEW_VEC, AST_NODECLASS_MEM, 0, "new[]", AST_OP_NEW_VEC_SELF},
    {AST_OP_DEL, AST_NODECLASS_MEM, 0, "delete", AST_OP_DEL_SELF},
    {AST_OP_DEL_VEC, AST_NODECLASS_MEM, 0, "delete[]", AST_OP_DEL_VEC_SELF},
    {AST_OP_TOINT, AST_NODECLASS_CONV, 0, "cint", 0},
    {AST_OP_TOFLT, AST_NODECLASS_CONV, 0, "cflt", 0},
    {AST_OP_TOBOOL, AST_NODECLASS_CONV, 0, "cbool", 0},
    {AST_OP_LOAD, AST_NODECLASS_LOAD, 0, "load", 0},
    {AST_OP_LOADRES, AST_NODECLASS_LOAD, 0, "lres", 0},
    {AST_OP_SPILLREGS, AST_NODECLASS_ASSIGN, 0, "spill", 0},
    {AST_OP_PUSH, AST_NODECLASS_STACK, 0, "push", 0},
    {AST_OP_POP, AST_NODECLASS_STACK, 0, "pop", 0},
    {AST_OP_PUSHUDT, AST_NODECLASS_STACK, 0, "pudt", 0},
    {AST_OP_STACKALIGN, AST_NODECLASS_STACK, 0, "stka", 0},
    {AST_OP_JEQ, AST_NODECLASS_BRANCH, 0, "jeq", 0},
    {AST_OP_JGT, AST_NODECLASS_BRANCH, 0, "jgt", 0},
    {AST_OP_JLT, AST_NODECLASS_BRANCH, 0, "jlt", 0},
    {AST_OP_JNE, AST_NODECLASS_BRANCH, 0, "jne", 0},
    {AST_OP_JGE, AST_NODECLASS_BRANCH, 0, "jge", 0},
    {AST_OP_JLE, AST_NODECLASS_BRANCH, 0, "jle", 0},
    {AST_OP_JMP, AST_NODECLASS_BRANCH, 0, "jmp", 0},
    {AST_OP_CALL, AST_NODECLASS_BRANCH, 0, "call", 0},
    {AST_OP_LABEL, AST_NODECLASS_BRANCH, 0, "lbl", 0},
    {AST_OP_RET, AST_NODECLASS_BRANCH, 0, "ret", 0},
    {AST_OP_CALLFUNCT, AST_NODECLASS_CALL, 0, "calf", 0},
    {AST_OP_CALLPTR, AST_NODECLASS_CALL, 0, "calp", 0},
    {AST_OP_JUMPPTR, AST_NODECLASS_CALL, 0, "jmpp", 0},
    {AST_OP_MEMMOVE, AST_NODECLASS_MEM, 0, "mmov", 0},
    {AST_OP_MEMSWAP, AST_NODECLASS_MEM, 0, "mswp", 0},
    {AST_OP_MEMCLEAR, AST_NODECLASS_MEM, 0, "mclr", 0},
    {AST_OP_STKCLEAR, AST_NODECLASS_MEM, 0, "stkc", 0},
    {AST_OP_VA_START, AST_NODECLASS_MACRO, 0, "va_start", 0},
    {AST_OP_VA_END, AST_NODECLASS_MACRO, 0, "va_end", 0},
    {AST_OP_VA_COPY, AST_NODECLASS_MACRO, 0, "va_copy", 0},
    {AST_OP_VA_ARG, AST_NODECLASS_MACRO, 0, "va_arg", 0},
    {AST_OP_DBG_LINEINI, AST_NODECLASS_DBG, 0, "lini", 0},
    {AST_OP_DBG_LINEEND, AST_NODECLASS_DBG, 0, "lend", 0},
    {AST_OP_DBG_SCOPEINI, AST_NODECLASS_DBG, 0, "sini", 0},
    {AST_OP_DBG_SCOPEEND, AST_NODECLASS_DBG, 0, "send", 0},
    {AST_OP_LIT_COMMENT, AST_NODECLASS_LIT, 0, "rem", 0},
    {AST_OP_LIT_ASM, AST_NODECLASS_LIT, 0, "asm", 0},
    {AST_OP_TOSIGNED, AST_NODECLASS_NOP, 0, nullptr, 0},
    {AST_OP_TOUNSIGNED, AST_NODECLASS_NOP, 0, nullptr, 0},
}};

namespace astdetail {
consteval bool opRowsInOrder() {
  for (int i = 0; i < AST_OP_COUNT; i++)
    if (AstOpTable[i].op != i) return false;
  return true;
}
}  // namespace astdetail
static_assert(astdetail::opRowsInOrder(), "AstOpTable row i must describe operator i");

// One class-specific word of a node: integer, symbol, node, text or double,
// as the node's class lays them out.
union AstWord {
  int64_t i;
  double f;
  Symbol* sym;
  AstNode* node;
  char* text;
  void* ptr;
};

inline AstWord astWordOf(int64_t value) {
  AstWord w;
  w.i = value;
  return w;
}

struct AstNode {
  AstNodeClass cls;
  Dtype dtype;          // 0 = no value; 0x80000000 = no type given
  Symbol* subtype;      // UDT, enum or prototype completing the dtype
  Symbol* sym;          // the symbol the node refers to, by class
  int64_t vectorWidth;  // lanes merged by the vectoriser; 0 for scalars
  AstWord w1, w2, w3, w4, w5, w6, w7, w8, w9;
  AstNode* left;
  AstNode* right;
  AstNode* prev;  // statement-list links
  AstNode* next;
};
static_assert(std::is_trivially_copyable_v<AstNode>);

// One record of the temporary-destructor list.
struct AstDtorRecord {
  Symbol* temp;
  int64_t marker;  // 0 statement level, >0 a sub-expression marker, -1 discarded
  int64_t uses;    // VAR nodes that refer to the temporary
};
static_assert(std::is_trivially_copyable_v<AstDtorRecord>);

// One item of an inline-assembly line.
struct AstAsmItem {
  int64_t kind;  // 0 text, 1 symbol reference
  union {
    char* text;  // owned
    Symbol* sym;
  };
  AstAsmItem* next;
};

inline constexpr int64_t AST_DTORMARK_DISCARDED = -1;

// The tree layer's module state: one instance, reset per source module.
struct AstContext {
  LinkedList nodePool;
  AstNode* procHead;
  AstNode* procTail;
  AstNode* curProc;          // body that receives statements
  LinkedList callTempPool;
  LinkedList globInstPool;
  int64_t globCtorCount;
  int64_t globDtorCount;
  Symbol* dataDescType;
  Symbol* dataLastTable;
  Symbol* dataFirstTable;
  Symbol* dataLastLabel;
  AstNode* curScope;         // innermost SCOPEBEGIN, else the current PROC
  int64_t emit;              // non-zero while load handlers call the back end
  int64_t typeIniPending;
  int64_t bitfieldPending;
  LinkedList dtorPool;
  int64_t* markStack;
  int64_t markCount;
  int64_t markCapacity;
  int64_t lastMarker;
  int64_t flushTemps;        // destroy statement temporaries after each statement
  LinkedList asmItemPool;
  int64_t optNesting;        // silences constant-overflow warnings while > 0
  // While a stretch of module-level code is lowered: the begins of scopes
  // that hold a named label are kept (the pool releases them), as the checks
  // of later jumps to it read their ranges.
  bool keepScopeNodes;
  int64_t optSteps;          // nodes looked at below a node by the optimiser's rules: for tests
};
extern AstContext ast;

using AstLoadFn = IrVreg* (*)(AstNode*);

void astModuleInit();
void astModuleEnd();
[[nodiscard]] AstNode* astNewNode(AstNodeClass cls, Dtype dtype, Symbol* subtype);
void astFreeNode(AstNode* node);
void astDeleteTree(AstNode* tree);
AstNode* astCloneTree(AstNode* tree);
AstNode* astNewLink(AstNode* left, AstNode* right, int64_t mode);
IrVreg* astLoadLink(AstNode* node);
AstNode* astSkipLinks(AstNode* tree);
AstNode* astExtractLinkResult(AstNode* tree);
IrVreg* astLoad(AstNode* tree);
int64_t astInvertRelOp(int64_t op);
std::string astGetOpName(int64_t op);

// ---------------------------------------------------------------------------
// Procedures, statement lists and lowering (ast_proc.cpp)

void astProcListInit();
void astProcListEnd();
AstNode* astNewProcNode();
void astDelProcNode(AstNode* node);
AstNode* astProcBegin(Symbol* proc, int64_t moduleLevel);
int astProcEnd(int64_t callEnd);
AstNode* astAppendStatement(AstNode* tree);
AstNode* astInsertStatementAfter(AstNode* tree, AstNode* after);
// A LABEL after the statement after (null: at the body's start).
void astInsertLabelAfter(Symbol* label, AstNode* after);
void astInsertStatement(AstNode* tree);
AstNode* astFirstCodeNode(AstNode* procNode);
AstNode* astProcessStatement(AstNode* tree);
void astLoadProc(AstNode* procNode, int64_t emit);
void astLoadPendingProcs();
// At the end of a source line: module-level code that is complete (no block
// open) is written out so far, when the back end can set it aside between
// the procedures that end meanwhile. The rest follows at the module's end.
void astModuleLevelLineEnd(bool blockOpen);
// Module-level code has been written out in part: what goes at the start of
// its body went there when the first part was written.
bool astModuleLevelBegun();
// Gives the variables of a symbol list their place: declarations of the
// temporaries for the C back end, frame space for the others.
void astDeclareScopeLocals(Symbol* first);

// ---------------------------------------------------------------------------
// Constants and default values (ast_const.cpp)

AstNode* astNewConstInt(int64_t value, Dtype dtype, Symbol* subtype);
AstNode* astNewConstFloat(double value, Dtype dtype);
AstNode* astNewConstOfType(const void* value, Dtype dtype, Symbol* subtype);
AstNode* astNewConstFromSymbol(Symbol* constant);
AstNode* astNewStrLiteral(const char* text);
AstNode* astNewWstrLiteral(const char16_t* text);
AstNode* astBuildDefaultValue(Dtype dtype, Symbol* subtype);
IrVreg* astLoadConst(AstNode* node);
int64_t astConstToInt(AstNode* node, Dtype dtype);
int64_t astConstGetInt(AstNode* node);
double astConstGetFloat(AstNode* node);
std::string astConstToStr(AstNode* node);
// The text of the classic dialect's number-to-text routines: " 5", "-.25".
std::string astConstToStrQB(AstNode* node);
const char16_t* astConstToWstr(AstNode* node);
int astIsConstZero(AstNode* node);
int astIsConstNonNegative(AstNode* node);
int astIsConstBoolValue(AstNode* node);
AstNode* astConvConstQuiet(Dtype dtype, Symbol* subtype, AstNode* node);

// ---------------------------------------------------------------------------
// Variables, indexes, fields, dereferences and other leaves (ast_leaf.cpp)

AstNode* astNewVar(Symbol* sym, int64_t offset, Dtype dtype, Symbol* subtype);
IrVreg* astLoadVar(AstNode* node);
AstNode* astNewIdx(AstNode* base, AstNode* index);
IrVreg* astLoadIdx(AstNode* node);
AstNode* astNewDeref(AstNode* address, Dtype dtype, Symbol* subtype, int64_t offset);
IrVreg* astLoadDeref(AstNode* node);
AstNode* astNewField(AstNode* access, Symbol* field);
IrVreg* astLoadField(AstNode* node);
AstNode* astExpandBitfields(AstNode* tree);
// Bitfield arithmetic (ast_bitfield.cpp): the mask of bits (at a position),
// the new value of a whole container after a store, and a bitfield's value.
AstNode* astBitfieldMask(int64_t bits);
AstNode* astBitfieldMaskAt(int64_t bits, int64_t position);
AstNode* astBitfieldStore(Symbol* field, AstNode* container, AstNode* value);
AstNode* astBitfieldLoad(Symbol* field, AstNode* container);
void astForgetBitfields(AstNode* tree);
AstNode* astNewLabel(Symbol* label, int64_t flush);
IrVreg* astLoadLabel(AstNode* node);
AstNode* astNewLit(const char* text);
IrVreg* astLoadLit(AstNode* node);
AstAsmItem* astAsmAddText(AstAsmItem* prev, const char* text);
AstAsmItem* astAsmAddSymbol(AstAsmItem* prev, Symbol* sym);
AstNode* astNewAsm(AstAsmItem* first);
IrVreg* astLoadAsm(AstNode* node);

// ast_valist.cpp: variadic-list operations. VA_ARG of a promoted type reads
// the promoted type and converts it back.
AstNode* astNewVaListOp(int64_t op, AstNode* list, AstNode* second, Dtype dtype, Symbol* subtype);
IrVreg* astLoadVaListOp(AstNode* node);
AstNode* astNewDbg(int64_t op, int64_t data1, int64_t data2);
IrVreg* astLoadDbg(AstNode* node);
AstNode* astNewNop();
IrVreg* astLoadNop(AstNode* node);
AstNode* astNewNidxArray(AstNode* array);
IrVreg* astLoadNidxArray(AstNode* node);
AstNode* astUnwrapNidxArray(AstNode* node);
AstNode* astNewLoad(AstNode* operand, Dtype dtype, int64_t isResult);
IrVreg* astLoadLoad(AstNode* node);
AstNode* astNewStack(int64_t op, AstNode* operand);
IrVreg* astLoadStack(AstNode* node);

// ---------------------------------------------------------------------------
// Tree utilities and the temporary-destructor list (ast_util.cpp)

void astDtorListInit();
void astDtorListEnd();
int astVarNeedsTempDtor(Symbol* sym);
void astDtorListAdd(Symbol* temp);
void astDtorListAddUse(Symbol* temp);
void astDtorListDropUse(Symbol* temp);
void astDtorListRemove(Symbol* temp);
void astDtorListMarkPush(int64_t marker);  // 0 asks for a new marker
int64_t astDtorListMarkPop();
AstNode* astDtorListFlush(int64_t marker);  // 0 = statement level
void astDtorListRelease(int64_t marker);
void astDtorListDiscard(int64_t marker);
void astDtorListRemark(int64_t from, int64_t to);

void astSetType(AstNode* node, Dtype dtype, Symbol* subtype);
int astIsTreeEqual(AstNode* a, AstNode* b);
int astIsTreeEqualStrict(AstNode* a, AstNode* b);
int astTreeHasCall(AstNode* tree);
int astTreeMayAccessSymbol(Symbol* sym, AstNode* tree);
void astReplaceSymbolInTree(AstNode* tree, Symbol* oldSym, Symbol* newSym);
void astResolveFwdRefInTree(AstNode* tree, Symbol* fwd, Dtype dtype, Symbol* subtype);
int astIsConst(AstNode* tree);
Symbol* astGetLiteralSymbol(AstNode* tree);
int astIsRelationalBop(AstNode* tree);
bool astIsInvertibleRelBop(AstNode* tree);
int64_t astGetExprSize(AstNode* tree, int* isFixedLen);
int astExprRefersToLocal(AstNode* tree);
int astIsPtrCompatible(Dtype dtype, Symbol* subtype, int64_t matchMode, AstNode* expr);
void astCheckConstConvRange(Dtype dtype, AstNode* constant);
AstNode* astRewriteStrConcat(AstNode* tree);
// keepTemps 0 (a statement's own condition): the statement's temporaries
// are released before the jump; -1 inside a larger tree, whose temporaries
// must live on past the branch.
AstNode* astBuildCondBranch(AstNode* cond, Symbol* label, int64_t branchIfTrue,
                            int64_t keepTemps);
int astIsAddressable(AstNode* tree);

// ---------------------------------------------------------------------------
// Branches (ast_branch.cpp)

AstNode* astNewBranch(int64_t op, Symbol* label, AstNode* operand);
IrVreg* astLoadBranch(AstNode* node);

// JMPTB words: 1 values, 2 labels (both owned arrays of count entries),
// 3 count, 4 default label, 5 bias, 6 span; sym = the table variable of the
// 32-bit assembly back end. Values are relative to the bias.
AstNode* astBuildJumpTable(Symbol* selectorVar, const int64_t* values, Symbol* const* labels, int64_t count,
                           Symbol* defaultLabel, int64_t bias, int64_t span);
AstNode* astNewJmpTb(AstNode* selector, Symbol* tableVar, const int64_t* values, Symbol* const* labels,
                     int64_t count, Symbol* defaultLabel, int64_t bias, int64_t span);
IrVreg* astLoadJmpTb(AstNode* node);
int64_t astCalcJmpTbOffset(int64_t bias, Dtype dtype);
void astFreeJmpTbArrays(AstNode* node);
void astCloneJmpTbArrays(AstNode* copy);

AstNode* astNewLoop(Symbol* label, AstNode* tree);
IrVreg* astLoadLoop(AstNode* node);

// IIF: sym = result temporary, left = result expression, right =
// LINK(condition branch, LINK(true part, false part)), w1 = false label.
AstNode* astNewIif(AstNode* cond, AstNode* trueExpr, int64_t trueMarker, AstNode* falseExpr, int64_t falseMarker);
IrVreg* astLoadIif(AstNode* node);
int astIifResultType(Dtype dtype1, Symbol* subtype1, Dtype dtype2, Symbol* subtype2, Dtype* dtype,
                     Symbol** subtype);

// ---------------------------------------------------------------------------
// Binary operators and their constant folding (ast_bop.cpp)

enum AstBopFlags : int64_t {
  AST_OPOPT_ALLOCRES = 0x1,
  AST_OPOPT_LPTRARITH = 0x2,
  AST_OPOPT_RPTRARITH = 0x4,
  AST_OPOPT_NOUDTCONV = 0x8,
};

// ex: the branch label of a compare-and-branch, or for ANDALSO and ORELSE
// the temporaries marker of the right operand (astWordOf(marker)).
AstNode* astNewBop(int64_t op, AstNode* left, AstNode* right, AstWord ex, int64_t options);
inline AstNode* astNewBop(int64_t op, AstNode* left, AstNode* right, Symbol* label,
                          int64_t options) {
  AstWord ex;
  ex.i = 0;
  ex.sym = label;
  return astNewBop(op, left, right, ex, options);
}
IrVreg* astLoadBop(AstNode* node);
AstNode* astFoldBop(int64_t op, Dtype dtype, Symbol* subtype, AstNode* left, AstNode* right);

// ---------------------------------------------------------------------------
// String, pointer and user-defined-type operands (ast_operand.cpp)

AstNode* astFoldStrLitConcat(AstNode* left, AstNode* right);
AstNode* astFoldWstrLitConcat(AstNode* left, AstNode* right);
AstNode* astFoldStrLitCompare(int64_t op, AstNode* left, AstNode* right);
AstNode* astFoldWstrLitCompare(int64_t op, AstNode* left, AstNode* right);
void astConcatOperandsToStr(AstNode** left, AstNode** right);
int astCheckPtrOperand(int64_t op, Dtype other, int otherClass);
AstNode* astNewPtrArith(int64_t op, AstNode* pointer, AstNode* other, int reversed);
int astRetypeWcharDeref(AstNode* operand, Dtype* dtype);
void astBopConvOperand(Dtype t, Dtype* dtype, int* dclass, AstNode** operand);
Dtype astIntTypeForFloatOperand(Dtype d);
int astIsBoolLike(AstNode* node);
int astCheckMixedBool(AstNode* left, AstNode* right);
AstNode* astBopUdtLeft(int64_t op, AstNode* left, AstNode* right, AstWord ex, int64_t options);
AstNode* astBopUdtRight(int64_t op, AstNode* left, AstNode* right, AstWord ex, int64_t options);
// The string rules of a binary operation. -1: the operation ends with
// *result (a folded literal, or null when refused); 0: it goes on with the
// operands as re-typed, *stringFlag set when it continues as a string
// operation.
int astBopStrOperands(int64_t op, AstNode** left, AstNode** right, AstNode** result, int* stringFlag);

// ---------------------------------------------------------------------------
// Optimiser (ast_opt.cpp)

AstNode* astOptimizeTree(AstNode* tree);
// Merges runs of adjacent float stores into vector operations (32-bit back
// end in SSE mode); the statements merged away become NOPs.
void astVectorize(AstNode* body);
AstNode* astOptimizeSelfAssign(AstNode* tree);
// Adds delta to the byte offset of the memory access the tree denotes: -1,
// or 0 when it has no such place.
int astTreeAddOffset(AstNode* tree, int64_t delta);
int astStrConcatIsSafe(AstNode* dst, AstNode* value);
AstNode* astOptStrAssign(AstNode* assign);

// Self-operators (ast_operand.cpp): += and its relatives as d = d op v, with
// d evaluated once.
AstNode* astNewSelfOp(int64_t op, AstNode* dst, AstNode* value, AstWord ex, int64_t options);
// Puts the address of *expr into a new pointer temporary and makes *expr a
// DEREF of it; returns the assignment of the temporary.
AstNode* astMakeRefViaPtr(AstNode** expr);

// ---------------------------------------------------------------------------
// Scopes and jumps across initialisations (ast_scope.cpp)
//
// SCOPEBEGIN words: 1 enclosing scope node, 2 serial at the begin, 3 serial
// after the end, 4 the symbol list current before it, 6 non-zero for the
// body of a loop. SCOPE_BREAK: sym the
// label, words 1 scope node, 2 scope level, 3 source line, 4 serial, 5 the
// body statement holding the jump; left the JMP.

AstNode* astScopeBegin();
void astScopeEnd(AstNode* scopeNode);
void astScopeDestroyLocals(Symbol* last);
// Marks a scope as the body of a loop, run once per turn.
void astScopeSetLoopBody(AstNode* scopeNode);
// The initialisation of a string declared in a loop body, which keeps its
// buffer from turn to turn in a hidden variable of the procedure; null when
// the declaration does not qualify (the caller initialises as usual).
AstNode* astLoopStrInit(Symbol* var, AstNode* init);
// A plain local string stored into the string result on the way out gives
// its buffer over instead of a copy (ast_resultmove.cpp).
void astMoveStringResults(AstNode* procNode);
// Forgets the kept buffers of a procedure that ends.
void astScopeProcEnd(AstNode* procNode);
IrVreg* astLoadScopeBegin(AstNode* node);
IrVreg* astLoadScopeEnd(AstNode* node);
AstNode* astNewScopeBreak(Symbol* label);
void astProcAddScopeBreak(AstNode* br);
int astCheckScopeBreaks(AstNode* procNode);
// At module level, before the end: once no jump waits for a label or for
// the end, checks the jumps whose checks report nothing, and drops them from
// the list.
void astCheckScopeBreaksSoFar(AstNode* procNode);
// A module starts: no module-level jumps are known.
void astScopeModuleInit();
// A label is defined: the module-level jumps waiting for it can be checked.
void astScopeLabelDefined(Symbol* label);
int astCheckScopeBreak(AstNode* procNode, AstNode* br);
void astCheckScopeCrossing(AstNode* br, Symbol* scope, int64_t lo, int64_t hi);
void astCheckBranchIntoScopes(AstNode* br, Symbol* stop);
AstNode* astInsertScopeDtors(Symbol* scope, int64_t lo, int64_t hi, AstNode* after);
void astBreakDestroyBackward(AstNode* br);
void astBreakDestroyOuter(AstNode* br, int finalStep);
Symbol* astFindCommonScope(AstNode* scopeNode, Symbol* scope);
int astLabelInOtherProc(Symbol* proc, Symbol* label);
void astReportBranchError(int32_t number, AstNode* br, Symbol* var);
void astReportBranchWarning(int32_t number, AstNode* br, Symbol* var);
Symbol* astScopeBeginHidden(Symbol** saved, AstNode* typeIni);
void astScopeEndHidden(Symbol* scope, Symbol* saved);
void astScopeCloneIntoTree(Symbol* scope, AstNode* tree);
void astScopeFreeSymbols(Symbol* scope);

// ---------------------------------------------------------------------------
// Ready-made trees (ast_build.cpp)

AstNode* astBuildVarAssignInt(Symbol* sym, int64_t value, int64_t options);
AstNode* astBuildVarAssign(Symbol* sym, AstNode* expr, int64_t options);
AstNode* astBuildVarDeref(Symbol* sym);
AstNode* astBuildPtrVarDeref(Symbol* sym);
AstNode* astBuildVarInc(Symbol* sym, int64_t n);
AstNode* astNewNullPtrOfType(Symbol* udt);
AstNode* astBuildOffsetAccess(AstNode* expr, AstNode* offset, Dtype dtype, Symbol* subtype, Symbol* field);
AstNode* astBuildFieldAccess(AstNode* expr, int64_t offset, Dtype dtype, Symbol* subtype, Symbol* field);
AstNode* astBuildSymbolAccess(Symbol* sym, Symbol* field, int64_t offset);
AstNode* astBuildAssignThenLabel(AstNode* tree, Symbol* counter, Symbol* label, int64_t value, int64_t flush);
AstNode* astBuildIncAndBranch(AstNode* tree, Symbol* counter, Symbol* label, AstNode* limit);
AstNode* astBuildCountedLoopHead(AstNode* tree, Symbol* counter, Symbol* loopLabel, Symbol* exitLabel,
                                 AstNode* count, int64_t flush);
AstNode* astBuildCountedLoopTail(AstNode* tree, Symbol* counter, Symbol* loopLabel, Symbol* exitLabel,
                                 int64_t flush);
AstNode* astBuildCall(Symbol* proc, AstNode* arg1 = nullptr, AstNode* arg2 = nullptr, AstNode* arg3 = nullptr);
AstNode* astBuildVirtualCallTarget(Symbol* proc, AstNode* object);
AstNode* astBuildDtorCall(Symbol* udt, AstNode* object, int64_t nonVirtual);
AstNode* astBuildVarDestructor(Symbol* var, int64_t checkAccess);
AstNode* astBuildExprDestructor(AstNode* expr);
AstNode* astFoldArrayBound(AstNode* array, AstNode* dimension, int isLbound);
AstNode* astBuildMultiDeref(int64_t count, AstNode* expr, Dtype dtype, Symbol* subtype);
// A fresh wide buffer sized for expr in ptrVar, and expr stored into it.
AstNode* astBuildWstrDup(Symbol* ptrVar, AstNode* expr, int64_t options);
AstNode* astBuildDefaultCtorCall(Symbol* udt, AstNode* object);
// The default constructor on one element of a loop over an array's elements.
AstNode* astBuildElementCtorCall(Symbol* udt, AstNode* object);
// isCtor: -1 when the result is a constructor call whose object astAddCallArg
// supplies later, 0 when the value itself comes back for a plain assignment.
AstNode* astBuildCopyCtorCall(Symbol* udt, AstNode* value, int64_t mode, int* isCtor);
AstNode* astRetargetCallCtor(AstNode* callCtor);
AstNode* astBuildUdtLet(Symbol* object, AstNode* value, int64_t mode, int* isCtor);
AstNode* astAddCallArg(AstNode* call, AstNode* object);
AstNode* astBuildVarAddrOf(Symbol* sym);
// MEMCLEAR of the variable; null for a STATIC one.
AstNode* astBuildVarClear(Symbol* sym);
// The result of a function as its body sees it: through the hidden pointer
// when the caller supplies the place.
AstNode* astBuildResultAccess(Symbol* proc, Symbol* resultVar);
// LBOUND or UBOUND (keyword: the LBOUND token selects the lower bound),
// folded when the bounds are known.
AstNode* astBuildArrayBoundQuery(AstNode* array, AstNode* dimension, int32_t keyword);
// One constructor list over every element of the array.
AstNode* astBuildCtorListTypeIni(Symbol* array);
// The initialiser of an array's descriptor; null for EXTERN and COMMON
// arrays. arrayExpr null: the array variable itself.
AstNode* astBuildArrayDescTypeIni(Symbol* desc, Symbol* array, AstNode* arrayExpr);
// The body of an implicit special member of udt (kind SYM_IMPL_...).
void astBuildImplicitBody(Symbol* udt, Symbol* proc, int kind);
// Fills the symbol table's hooks that give a type's run-time type record and
// virtual table their static contents (ast_vtable.cpp).
void astInstallVtableBuilders();

// ---------------------------------------------------------------------------
// Procedure prologues and epilogues, global objects (ast_prolog.cpp)

// One global object that needs construction or destruction; kept in
// registration order in globInstPool.
struct AstGlobalInstance {
  Symbol* sym;
  AstNode* init;  // its initialiser (TYPEINI), or null
  int64_t needsDtor;
};

int astProcAddParamVars(Symbol* proc);
// Declares a function's result variable at the start of its body.
void astAddResultDecl(Symbol* proc, Symbol* resultVar);
AstNode* astProcAddProfileCall(AstNode* head);
AstNode* astProcAddErrLocation(AstNode* head, Symbol* proc);
// Its two parts: the names set at the body's start, and what the body
// restores at its end.
AstNode* astProcAddErrLocationHead(AstNode* head, Symbol* proc);
void astProcAddErrLocationTail(Symbol* proc);
AstNode* astProcInitResultObject(AstNode* head, Symbol* proc);
void astProcAddResultLoad(Symbol* proc);
int astProcBodyIsEmpty(AstNode* procNode);
AstNode* astBuildArrayElementLoop(int isCtor, Symbol* self, Symbol* field);
void astBuildFieldDestroy(Symbol* self, Symbol* field);
void astBuildDtorFieldDestroys(Symbol* udt, Symbol* dtor);
void astBuildDtorBaseCall(Symbol* udt, Symbol* dtor);
void astProcAddDtorEpilogue(Symbol* proc);
void astProcAddSelfDelete(Symbol* proc);
AstNode* astBuildVptrInit(Symbol* udt, Symbol* proc);
AstNode* astBuildFieldDefaultInit(Symbol* self, Symbol* field);
AstNode* astBuildUnionClear(Symbol* self, Symbol* first, Symbol** next);
AstNode* astBuildCtorBaseInit(Symbol* udt, Symbol* ctor);
AstNode* astBuildCtorFieldInits(Symbol* udt, Symbol* ctor);
void astProcAddCtorPrologue(AstNode* procNode, Symbol* proc);
void astAddGlobalInstance(Symbol* sym, AstNode* init, int64_t needsDtor);
AstNode* astNewGlobalCtorDtorProc(int isCtor);
void astBuildInstanceDestroy(Symbol* sym);
void astGlobalInstanceInit(Symbol* sym, AstNode* init);
void astBuildGlobalCtorDtorProcs();
// A dynamic-array field's REDIM to the bounds its initialiser holds: a
// TYPEINI whose ASSIGN items are the lower and upper bound of each
// dimension in turn.
AstNode* astBuildDynFieldRedim(Symbol* self, Symbol* field);
// The hidden procedure that destroys the static object sym at program exit;
// the caller registers it (rtlCallAtExit of its address). It is emitted
// with the procedure that declares the object.
Symbol* astProcAddStaticDtor(Symbol* sym);
void astProcEmitStaticDtors(Symbol* owner);
void astStaticDtorsReset();

// ---------------------------------------------------------------------------
// Unary operators and math intrinsics (ast_uop.cpp)

AstNode* astNewUop(int64_t op, AstNode* operand);
IrVreg* astLoadUop(AstNode* node);
AstNode* astFoldUop(int64_t op, Dtype dtype, Symbol* subtype, AstNode* node);
int64_t astIntSign(int64_t value);

// ---------------------------------------------------------------------------
// Conversions (ast_conv.cpp)

enum AstConvFlags : int64_t {
  AST_CONVOPT_INTONLY = 0x1,
  AST_CONVOPT_EXPLICIT = 0x2,
  AST_CONVOPT_PTRERRMSG = 0x4,
  AST_CONVOPT_NOPTRCHECK = 0x8,
  AST_CONVOPT_NOCONSTWARN = 0x10,
  AST_CONVOPT_NOFUNCPTRWARN = 0x20,
  AST_CONVOPT_EXACTCAST = 0x40,
  AST_CONVOPT_NOUPCAST = 0x80,
};

AstNode* astNewConv(Dtype dtype, Symbol* subtype, AstNode* expr, int64_t options,
                    int64_t* errNum);
IrVreg* astLoadConv(AstNode* node);
void astConvConstValue(Dtype dtype, AstNode* node);
// The double rounded to single precision (infinite beyond its range), so that
// it converts to float without leaving the float range.
double astRoundToSingle(double v);
int64_t astCheckConvPtr(Dtype dtype, Symbol* subtype, Dtype srcType, AstNode* expr,
                        int64_t options);
int64_t astConvPtrDiagnostic(Dtype dtype, Dtype srcType, AstNode* expr, int64_t options);
int64_t astConvPtrErrNum(int64_t options);
int astApplyCastOverload(AstNode** result, Dtype dtype, Symbol* subtype, AstNode* expr,
                         int64_t options);
AstNode* astTryOverloadedCast(Dtype dtype, Symbol* subtype, AstNode* expr);
int astTryUdtStrCast(AstNode** expr);
int astCanConvImplicit(Dtype dtype, Symbol* subtype, AstNode* expr);
void astConvUpdateFD2FS(AstNode* conv, Dtype consumerType, int singleFlag);
AstNode* astSkipRetypeConv(AstNode* node);
AstNode* astSkipNoopConv(AstNode* node);
AstNode* astDetachNoopConv(AstNode* node);
AstNode* astStripConvs(AstNode* node);
AstNode* astStripConvsFree(AstNode* node);

// ---------------------------------------------------------------------------
// Assignment (ast_assign.cpp)

enum AstAssignFlags : int64_t {
  AST_ASSIGN_NOCHECK = 0x10,     // no const-qualifier or pointer checks
  AST_ASSIGN_NOOVERLOAD = 0x20,  // no LET or CAST operator lookup
  AST_ASSIGN_INIT = 0x40,        // the destination holds no value yet
};

AstNode* astNewAssign(AstNode* dst, AstNode* value, int64_t options);
IrVreg* astLoadAssign(AstNode* node);
int astCheckAssignTypes(AstNode* dst, AstNode* value, int strict);
int astCheckAssignToType(Dtype dtype, Symbol* subtype, AstNode* value, int strict);
int astTypeMatchesExpr(Dtype dtype, Symbol* subtype, AstNode* expr);
// Both pointer and const checks of a scalar store; false after ERR_INVALID_ASSIGN or
// when the store is refused without a message.
int astCheckPtrConstAssign(AstNode* dst, Dtype dstDtype, AstNode* value, Dtype valueDtype);
AstNode* astBuildUdtCopy(AstNode* dst, AstNode* value);

// ---------------------------------------------------------------------------
// Calls and call temporaries (ast_call.cpp)

// A STRING temporary passed in place of a fixed-length string, copied back
// into the target once the call returns.
struct AstCallTemp {
  Symbol* temp;
  AstNode* target;  // owned copy of the argument as given
  AstCallTemp* next;
};
static_assert(std::is_trivially_copyable_v<AstCallTemp>);

// Class words of a CALL node: w1 rtlMode, w2 argCount, w3 paramCursor,
// w4 lastArg, w5 copyBacks, w6 resultTemp. left: procedure-pointer
// expression; right: first ARG in push order.
inline int64_t& astCallRtlMode(AstNode* call) { return call->w1.i; }
inline int64_t& astCallArgCount(AstNode* call) { return call->w2.i; }
inline Symbol*& astCallParamCursor(AstNode* call) { return call->w3.sym; }
inline AstNode*& astCallLastArg(AstNode* call) { return call->w4.node; }
inline AstCallTemp*& astCallCopyBacks(AstNode* call) {
  return reinterpret_cast<AstCallTemp*&>(call->w5.ptr);
}
inline Symbol*& astCallResultTemp(AstNode* call) { return call->w6.sym; }

void astCallInit();
void astCallEnd();
AstNode* astNewCall(Symbol* proc, AstNode* procPtrExpr);
AstNode* astNewCallCtor(AstNode* ctorCall, AstNode* object);
IrVreg* astLoadCall(AstNode* node);
IrVreg* astLoadCallCtor(AstNode* node);
AstNode* astCallResultViaTemp(AstNode* call);
AstNode* astBuildCallResult(AstNode* call);
AstNode* astDerefCallResult(AstNode* call);
int astIsByrefCallDeref(AstNode* node);
AstNode* astTakeLeftAndFree(AstNode* node);
AstNode* astCallAsStatement(AstNode* call);
AstNode* astBuildCallAllDefaults(Symbol* proc);
AstCallTemp* astCallAddCopyBack(AstNode* call, Symbol* tempSym, AstNode* target);
void astCallCloneCopyBack(AstNode* source, AstNode* copy);
void astCallDelCopyBack(AstNode* call);
void astCallReplaceSymbol(AstNode* call, Symbol* oldSym, Symbol* newSym);
void astLoadCallCopyBack(AstNode* call);
// True when the procedure's UDT result travels through a hidden pointer.
int astProcReturnsViaHiddenPtr(const Symbol* proc);

// ---------------------------------------------------------------------------
// Call arguments and parameter matching (ast_arg.cpp)

// Class words of an ARG node: w1 passMode (-1 none, 1 BYVAL), w2 udtPushLen.
// sym: the parameter; left: the argument; right: the next ARG.
inline int64_t& astArgPassMode(AstNode* arg) { return arg->w1.i; }
inline int64_t& astArgUdtPushLen(AstNode* arg) { return arg->w2.i; }

AstNode* astNewArg(AstNode* call, AstNode* expr, Dtype dtype, int64_t passMode);
AstNode* astReplaceFirstArg(AstNode* call, AstNode* expr, int64_t passMode);
int astMatchArgToParam(AstNode* call, Symbol* param, AstNode* arg);
AstNode* astParamDefaultArg(Symbol* param);

// ---------------------------------------------------------------------------
// Addresses, offsets and declarations (ast_addr.cpp)

// op is always AST_OP_ADDROF; callers may pass it.
AstNode* astNewAddrOf(AstNode* expr, int64_t op = AST_OP_ADDROF);
IrVreg* astLoadAddrOf(AstNode* node);
AstNode* astNewOffset(AstNode* varOrIdx);
IrVreg* astLoadOffset(AstNode* node);
int64_t astGetStaticOffset(AstNode* varOrIdx);
void astDropNullPtrCheck(AstNode* deref);
AstNode* astNewDecl(Symbol* sym, int64_t withInit);
IrVreg* astLoadDecl(AstNode* node);
AstNode* astBuildDefaultInit(Symbol* sym);
// Each element of a static array constructed, from the first on.
AstNode* astBuildDeclCtorLoop(Symbol* sym);

// ---------------------------------------------------------------------------
// Memory blocks, NEW and DELETE (ast_mem.cpp)

// Class words of a MEM node: w1 byte count (0 for MEMCLEAR), w2 operator.
AstNode* astNewMem(int64_t op, AstNode* dst, AstNode* src, int64_t bytes);
IrVreg* astLoadMem(AstNode* node);
// The byte size of count elements of size bytes plus a header; false when it
// does not fit the target's unsigned pointer-sized word.
[[nodiscard]] bool astNewArraySize(uint64_t count, uint64_t size, uint64_t header, uint64_t* total);

// ---------------------------------------------------------------------------
// Shared tree builders that calls and assignments use; their own module
// defines them (until it is part of the build, ast_pending.cpp stands in).

AstNode* astBuildVarClear(AstNode* var);
AstNode* astBuildStrDataPtr(AstNode* str);
// NEW and NEW[]: the allocation, the element-count header of an array whose
// elements need destruction, and the initialisation, skipped when the
// allocation failed (ptrVar then holds null). The caller links VAR(ptrVar)
// behind the tree as its value. Null when the allocation call cannot be
// built or a constant count is too large (ERR_ARRAY_TOO_BIG).
AstNode* astBuildNew(int64_t op, Symbol* ptrVar, AstNode* count, AstNode* init, Dtype dtype, Symbol* subtype,
                     int64_t doInit, AstNode* placement);
// DELETE and DELETE[] of ptr: nothing for a null pointer; destruction of the
// element (for DELETE[] of every element, last first) and the release.
AstNode* astBuildDelete(int64_t op, AstNode* ptr);

// ---------------------------------------------------------------------------
// Type initialisers (ast_typeini.cpp)
//
// A TYPEINI root lists, in byte-offset order, what is stored into an object:
// root left = first item, item right = next item; while building, the root's
// right is the last item. Root words: w1 current offset, w2 bytes covered,
// w3 hidden scope symbol, w4 the scope current before it. Item words: w1
// offset, w2 bytes (PAD, ASSIGN, CTORCALL) or element count (CTORLIST); a
// SCOPEINI item keeps its array-level flag in w3.

AstNode* astTypeIniBegin(Dtype dtype, Symbol* subtype, int64_t noScope, int64_t baseOffset);
AstNode* astTypeIniAddAssign(AstNode* tree, AstNode* expr, Symbol* sym, Dtype dtype, Symbol* subtype,
                             int64_t upcastCheck);
AstNode* astTypeIniAddPad(AstNode* tree, int64_t bytes);
AstNode* astTypeIniAddCtorCall(AstNode* tree, Symbol* sym, AstNode* ctorCall, Dtype dtype, Symbol* subtype);
AstNode* astTypeIniAddCtorList(AstNode* tree, Symbol* sym, int64_t count, Dtype dtype, Symbol* subtype);
AstNode* astTypeIniScopeBegin(AstNode* tree, Symbol* sym, int64_t isArrayLevel);
AstNode* astTypeIniScopeEnd(AstNode* tree, Symbol* sym);
void astTypeIniEnd(AstNode* tree, int64_t noCount);
void astTypeIniDropLast(AstNode* tree);
void astTypeIniCopyTail(AstNode* dst, AstNode* src, int64_t from);
void astTypeIniReplaceItem(AstNode* tree, int64_t index, AstNode* expr);
AstNode* astTypeIniExpand(AstNode* target, AstNode* tree, int64_t dropPending, int64_t assignOptions);
AstNode* astTypeIniToSymbol(Symbol* sym, AstNode* tree, int64_t dropPending, int64_t assignOptions);
AstNode* astTypeIniExpandPending(AstNode* tree);
void astTypeIniToStaticData(AstNode* tree, Symbol* sym);
int astTypeIniIsConst(AstNode* tree);
int astTypeIniIsConstTree(AstNode* node);
int astTreeHasLocalVar(AstNode* tree, uint64_t attribMask);
AstNode* astTypeIniClone(AstNode* tree);
AstNode* astTypeIniUnwrapSingle(AstNode* tree);
void astTypeIniDelete(AstNode* tree);
inline int64_t astTypeIniOffset(const AstNode* tree) { return tree->w1.i; }
inline void astTypeIniSetOffset(AstNode* tree, int64_t offset) { tree->w1.i = offset; }

// ---------------------------------------------------------------------------
// Run-time checks of indexes and pointers (ast_check.cpp)

// A bound-checked index: a constant index is checked at once and returned
// (null when outside the bounds; the caller reports it); otherwise a
// BOUNDCHK node. lbound null: the index starts at 0.
AstNode* astNewBoundChk(AstNode* index, AstNode* lbound, AstNode* ubound);
AstNode* astNewBoundChkAt(AstNode* index, AstNode* lbound, AstNode* ubound, int64_t line, const char* module);
// A null-checked pointer; a constant pointer is returned unchecked.
AstNode* astNewPtrChk(AstNode* ptr);
AstNode* astNewPtrChkAt(AstNode* ptr, int64_t line, const char* module);
IrVreg* astLoadBoundChk(AstNode* node);
IrVreg* astLoadPtrChk(AstNode* node);

// Where RESUME and RESUME NEXT go after a failed check: the start and the
// end of the statement being parsed, which the parser marks. The labels
// are made on first request (null where RESUME cannot follow); the end of
// the statement places them.
struct AstStmtMark {
  AstNode* proc;
  AstNode* before;  // the body's last statement when this one began
  Symbol* retry;
  Symbol* next;
};
// Gives back the enclosing statement's mark; a statement that is not
// resumable hands out no labels.
AstStmtMark astStmtBegin(bool resumable);
void astStmtEnd(const AstStmtMark& outer);
void astStmtResumePoints(Symbol** retry, Symbol** next);

// ---------------------------------------------------------------------------
// GOSUB and RETURN (ast_gosub.cpp)
//
// With the C and LLVM back ends (or -z gosub-setjmp) each GOSUB pushes a
// runtime jump buffer filled by setjmp and RETURN jumps back through it;
// the assembly back ends count active GOSUBs and use a machine CALL and RET.
// The per-procedure GOSUB variable is the extension's helperVar.

void astGosubEnsureVar(Symbol* proc);
void astBuildGosub(Symbol* proc, Symbol* label);
// dispatch: the jump table to the targets; returnLabel: the statement after.
void astBuildOnGosub(Symbol* proc, AstNode* dispatch, Symbol* returnLabel);
// label null: a plain RETURN. Appends its statements; 0 when a runtime call
// could not be built.
int astBuildReturn(Symbol* proc, Symbol* label);
void astBuildGosubExit(Symbol* proc);

// ---------------------------------------------------------------------------
// DATA tables (ast_data.cpp)
//
// A DATASTMT head counts its items in w1 and holds the first item in left
// and the last in right; an item keeps its kind in w1 and its expression in
// left, the next item in right.

void astDataStmtInit();
AstNode* astDataStmtBegin();
// expr null adds the link item.
AstNode* astDataStmtAdd(AstNode* head, AstNode* expr);
// Builds the table of the list and chains it after the module's last one;
// the items are freed, the head stays the caller's.
void astDataStmtEnd(AstNode* head);
// The table variable of a label (RESTORE), or of the DATA statement being
// closed (label null, count records).
Symbol* astDataStmtLabelSym(Symbol* label, int64_t count);
// A label was defined: RESTORE to it starts at the next DATA statement.
void astDataLabelDefined(Symbol* label);
// At the module's end: the table of every label that no DATA statement
// followed directly links to the next one, or ends the data.
void astDataStmtModuleEnd();
