// Run-time checks of array indexes and dereferenced pointers: the checked
// value is stored into a temporary once, a runtime routine checks it, and a
// non-null result is the address the program jumps to (the runtime's error
// handling); otherwise the temporary's value is used.
#include "ast/ast.h"
#include "backend/ir.h"
#include "base/cfg.h"
#include "lex/lex.h"
#include "rtl/rtl.h"
#include "symbols/sym.h"

namespace {

// Describes the statement being built. Statements can nest, so astStmtBegin hands the previous
// mark to its caller, who must give it back to astStmtEnd.
AstStmtMark stmtMark;

// Makes the check node and its temporary but leaves right empty, since the runtime call put there
// has to read that temporary. On failure the expression stays with the caller.
AstNode* newCheck(AstNodeClass cls, AstNode* checked, Symbol** temp) {
  *temp = symAddTempVar(checked->dtype, checked->subtype);
  if (!*temp) return nullptr;
  AstNode* n = astNewNode(cls, checked->dtype, checked->subtype);
  n->left = checked;
  n->sym = *temp;
  return n;
}

AstNode* tempVar(Symbol* temp) { return astNewVar(temp, 0, temp->dtype, temp->subtype); }

// The store must come before the check call, because the tree in right reads the temporary.
// Evaluating the expression just once also keeps its side effects from being repeated.
IrVreg* loadCheck(AstNode* node, int64_t assignOptions) {
  if (!node->left || !node->right) return nullptr;
  Symbol* temp = node->sym;
  AstNode* store = astNewAssign(tempVar(temp), node->left, assignOptions);
  // The store now owns this subtree; clearing the link keeps it from being freed a second time
  // with the node.
  node->left = nullptr;
  if (store) {
    astLoad(store);
    astDeleteTree(store);
  }
  IrVreg* result = astLoad(node->right);
  astDeleteTree(node->right);
  node->right = nullptr;
  if (ast.emit) {
    BackendTable& ir = irActive();
    Symbol* ok = symAddLabelAnon();
    IrVreg* zero = ir.irAllocVregImm(DT_INTEGER, nullptr, 0);
    // A null result branches to ok and carries on. Otherwise execution falls into the jump through
    // the returned address.
    ir.irEmitBop(AST_OP_EQ, result, zero, nullptr, ok);
    ir.irEmitJumpPtr(result);
    ir.irEmitLabelNoFlush(ok);
  }
  AstNode* value = tempVar(temp);
  IrVreg* v = astLoad(value);
  astDeleteTree(value);
  return v;
}

}  // namespace

AstNode* astNewBoundChk(AstNode* index, AstNode* lbound, AstNode* ubound) {
  return astNewBoundChkAt(index, lbound, ubound, lexContext()->lineNum, cfgEnv.sourceName.c_str());
}

// Takes ownership of all three trees. When index and lower bound are constants the check is
// settled here: with bounds 0 to 9, index 5 comes back bare and index 12 gives null, which the
// caller must treat as out of range.
AstNode* astNewBoundChkAt(AstNode* index, AstNode* lbound, AstNode* ubound, int64_t line, const char* module) {
  if (lbound && lbound->cls == AST_NODECLASS_CONST) {
    if (index->cls == AST_NODECLASS_CONST) {
      int64_t i = astConstGetInt(index);
      // Both bounds are inclusive.
      bool out = i < astConstGetInt(lbound) || astConstGetInt(ubound) < i;
      astDeleteTree(lbound);
      astDeleteTree(ubound);
      if (out) {
        astDeleteTree(index);
        return nullptr;
      }
      return index;
    }
    // A constant lower bound of zero is passed to the runtime call builder as null.
    if (astConstGetInt(lbound) == 0) {
      astDeleteTree(lbound);
      lbound = nullptr;
    }
  }
  Symbol* temp = nullptr;
  AstNode* n = newCheck(AST_NODECLASS_BOUNDCHK, index, &temp);
  // With no temporary to be had, the index is returned without a check.
  if (!n) return index;
  n->right = rtlCallArrayBoundChk(tempVar(temp), lbound, ubound, line, module);
  return n;
}

AstNode* astNewPtrChk(AstNode* ptr) {
  return astNewPtrChkAt(ptr, lexContext()->lineNum, cfgEnv.sourceName.c_str());
}

AstNode* astNewPtrChkAt(AstNode* ptr, int64_t line, const char* module) {
  if (ptr->cls == AST_NODECLASS_CONST) return ptr;
  Symbol* temp = nullptr;
  AstNode* n = newCheck(AST_NODECLASS_PTRCHK, ptr, &temp);
  if (!n) return ptr;
  n->right = rtlCallNullPtrChk(tempVar(temp), line, module);
  return n;
}

IrVreg* astLoadBoundChk(AstNode* node) { return loadCheck(node, AST_ASSIGN_INIT); }

IrVreg* astLoadPtrChk(AstNode* node) { return loadCheck(node, AST_ASSIGN_INIT | AST_ASSIGN_NOCHECK); }

// A statement that is not resumable gets a null proc, which makes astStmtResumePoints hand out no
// labels for it.
AstStmtMark astStmtBegin(bool resumable) {
  AstStmtMark outer = stmtMark;
  AstNode* proc = resumable ? ast.curProc : nullptr;
  stmtMark = {proc, proc ? proc->right : nullptr, nullptr, nullptr};
  return outer;
}

void astStmtEnd(const AstStmtMark& outer) {
  // Labels are placed only if a check asked for them and the procedure is still the same. The
  // retry label goes right after the statement that was last at the start, hence ahead of this
  // statement's code, and the next label goes behind that code.
  if (stmtMark.retry && stmtMark.proc == ast.curProc) {
    astInsertLabelAfter(stmtMark.retry, stmtMark.before);
    astAppendStatement(astNewLabel(stmtMark.next, 1));
  }
  stmtMark = outer;
}

// Both results stay null unless resuming is enabled, the dialect has it and a resumable statement
// of the current procedure is open.
void astStmtResumePoints(Symbol** retry, Symbol** next) {
  *retry = *next = nullptr;
  if (!cfgGetOption(CFG_OPT_RESUMEERROR) || !cfgDialectHas(DIALECT_RESUME)) return;
  if (!stmtMark.proc || stmtMark.proc != ast.curProc) return;
  // The pair is created on first request and then shared by all checks in the statement.
  if (!stmtMark.retry) {
    stmtMark.retry = symLookupOrAddLabel({}, 0);
    stmtMark.next = symLookupOrAddLabel({}, 0);
  }
  *retry = stmtMark.retry;
  *next = stmtMark.next;
}
