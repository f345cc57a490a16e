// GOSUB, ON ... GOSUB and RETURN. The runtime form keeps a stack of buffers
// behind a per-procedure context pointer; each holds the address of its
// GOSUB's return point, and RETURN jumps there. No long jump is taken, so
// the procedure's variables keep the values the subroutine gave them under
// every optimisation level. The assembler form counts active GOSUBs and uses
// a machine CALL and RET. Either way one GOSUB variable serves a procedure.
#include "ast/ast.h"
#include "base/cfg.h"
#include "lex/lex.h"
#include "rtl/rtl.h"

namespace {

constexpr int64_t kRetErrorNumber = 16;  // RETURN without GOSUB

// The choice fixes both the type of the GOSUB variable and the code around it, so every statement
// of a procedure must get the same answer.
bool runtimeForm() {
  int64_t backend = cfgGetOption(CFG_OPT_BACKEND);
  return cfgGetOption(CFG_OPT_GOSUBSETJMP) || (backend != CFG_BACKEND_GAS && backend != CFG_BACKEND_GAS64);
}

Symbol* gosubVar(Symbol* proc) {
  astGosubEnsureVar(proc);
  return symProcGetExtension(proc)->helperVar;
}

AstNode* contextAddress(Symbol* var) { return astNewAddrOf(astNewVar(var, 0, var->dtype, nullptr)); }

// Pushes a buffer and stores the address of next, the return point, in it.
void appendPushReturnPoint(Symbol* var, Symbol* next) {
  // The push call yields the address of the new buffer, and the return point is written at its
  // start.
  AstNode* buffer = rtlCallGosubPush(contextAddress(var));
  if (!buffer) return;
  AstNode* slot = astNewDeref(buffer, dtypeAddrOf(DT_ANY), nullptr, 0);
  AstNode* address = astNewAddrOf(astNewVar(next, 0, DT_ANY, nullptr));
  astAppendStatement(astNewAssign(slot, address, 0));
}

// The code before this label ends in a jump, so only the failed test of a RETURN gets here. The
// error number is set in any case, but thrown only when error checking is on.
void appendReturnError(Symbol* errorLabel) {
  astAppendStatement(astNewLabel(errorLabel, -1));
  rtlCallErrorSetNum(astNewConstInt(kRetErrorNumber, DT_INTEGER, nullptr));
  if (cfgGetOption(CFG_OPT_ERRORCHECK)) {
    int64_t line = lexContext() ? lexContext()->lineNum : 0;
    rtlCallErrorThrow(astNewConstInt(kRetErrorNumber, DT_INTEGER, nullptr), line, cfgEnv.sourceName.c_str());
  }
}

}  // namespace

// Creates the variable on first use, and later calls keep it. It is a pointer in the runtime form
// and an integer count in the assembler form; if creation fails it stays null, and callers must
// test for that.
void astGosubEnsureVar(Symbol* proc) {
  ProcExtension* ext = symProcGetExtension(proc);
  if (ext->helperVar) return;
  Dtype dtype = runtimeForm() ? dtypeAddrOf(DT_ANY) : Dtype(DT_INTEGER);
  Symbol* var = symAddAutoVar(dtype, nullptr, 2);
  if (!var) return;
  var->stats |= SYM_STATS_DECLARED;
  ext->helperVar = var;
  astInsertStatement(astNewDecl(var, -1));
}

void astBuildGosub(Symbol* proc, Symbol* label) {
  Symbol* var = gosubVar(proc);
  if (!var) return;
  if (runtimeForm()) {
    // The label goes right behind the jump, so RETURN resumes at the statement after the GOSUB.
    Symbol* next = symAddLabelAnon();
    appendPushReturnPoint(var, next);
    astAppendStatement(astNewBranch(AST_OP_JMP, label, nullptr));
    astAppendStatement(astNewLabel(next, -1));
    return;
  }
  // The count goes up before the CALL, so a RETURN inside the subroutine already finds it
  // non-zero.
  astAppendStatement(astBuildVarInc(var, 1));
  astAppendStatement(astNewBranch(AST_OP_CALL, label, nullptr));
  label->lbl.isGosubTarget = 1;
}

void astBuildOnGosub(Symbol* proc, AstNode* dispatch, Symbol* returnLabel) {
  Symbol* var = gosubVar(proc);
  if (!var) {
    // The dispatch tree belongs to this function, so it is freed when it cannot be added.
    astDeleteTree(dispatch);
    return;
  }
  if (runtimeForm()) {
    // The subroutine returns to next, which only jumps on to returnLabel.
    Symbol* next = symAddLabelAnon();
    appendPushReturnPoint(var, next);
    astAppendStatement(dispatch);
    astAppendStatement(astNewLabel(next, -1));
    astAppendStatement(astNewBranch(AST_OP_JMP, returnLabel, nullptr));
    return;
  }
  astAppendStatement(astBuildVarInc(var, 1));
  // Pushing the address by hand lets the dispatch reach its target with a plain jump: the
  // subroutine's RET then takes returnLabel from the stack as if a CALL had put it there.
  astAppendStatement(astNewStack(AST_OP_PUSH, astNewAddrOf(astNewVar(returnLabel, 0, DT_ANY, nullptr))));
  astAppendStatement(dispatch);
}

// Returns -1 once the code is added and 0 when a needed variable or call could not be made. With a
// label, one GOSUB is dropped and control goes to that label instead of the return point.
int astBuildReturn(Symbol* proc, Symbol* label) {
  Symbol* var = gosubVar(proc);
  if (!var) return 0;
  Symbol* errorLabel = symAddLabelAnon();
  AstNode* jump = nullptr;
  if (runtimeForm()) {
    if (label) {
      AstNode* pop = rtlCallGosubPop(contextAddress(var));
      if (!pop) return 0;
      // The branch to errorLabel is taken when the test is false, so a pop result of 0 counts as
      // success.
      AstNode* test = astNewBop(AST_OP_EQ, pop, astNewConstInt(0, DT_LONG, nullptr), nullptr, 0);
      astAppendStatement(astBuildCondBranch(test, errorLabel, 0, 0));
      jump = astNewBranch(AST_OP_JMP, label, nullptr);
    } else {
      AstNode* target = rtlCallGosubReturnAddr(contextAddress(var));
      // The address is needed twice, for the null test and for the jump, while the runtime call
      // must run only once; hence the temporary.
      Symbol* temp = target ? symAddTempVar(dtypeAddrOf(DT_ANY), nullptr) : nullptr;
      if (!temp) return 0;
      astAppendStatement(astNewAssign(astNewVar(temp, 0, temp->dtype, nullptr), target, AST_ASSIGN_INIT));
      AstNode* test = astNewBop(AST_OP_NE, astNewVar(temp, 0, temp->dtype, nullptr),
                                astNewConstInt(0, dtypeAddrOf(DT_ANY), nullptr), nullptr, 0);
      astAppendStatement(astBuildCondBranch(test, errorLabel, 0, 0));
      jump = astNewBranch(AST_OP_JUMPPTR, nullptr, astNewVar(temp, 0, temp->dtype, nullptr));
    }
  } else {
    // A count of zero means that no GOSUB is active, and the test must come before the count is
    // lowered.
    AstNode* test = astNewBop(AST_OP_NE, astNewVar(var, 0, var->dtype, nullptr),
                              astNewConstInt(0, DT_INTEGER, nullptr), nullptr, 0);
    astAppendStatement(astBuildCondBranch(test, errorLabel, 0, 0));
    astAppendStatement(astBuildVarInc(var, -1));
    if (label) {
      // The return address left by the CALL is still on the stack; RET would take it off, but a
      // jump to a label has to drop it explicitly.
      astAppendStatement(astNewStack(AST_OP_POP, astNewConstInt(symPointerSize(), DT_INTEGER, nullptr)));
      jump = astNewBranch(AST_OP_JMP, label, nullptr);
    } else {
      jump = astNewBranch(AST_OP_RET, nullptr, nullptr);
    }
  }
  astAppendStatement(jump);
  appendReturnError(errorLabel);
  return -1;
}

// Reads the extension directly rather than through gosubVar, which would create a variable in a
// procedure that has no GOSUB. The assembler form has only a counter and adds nothing here.
void astBuildGosubExit(Symbol* proc) {
  if (!proc || !runtimeForm()) return;
  ProcExtension* ext = proc->proc.procExt;
  if (!ext || !ext->helperVar) return;
  astAppendStatement(rtlCallGosubExit(contextAddress(ext->helperVar)));
}
