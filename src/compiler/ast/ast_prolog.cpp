// Code that a procedure body gets without the source spelling it out: the
// profiling call, the error-location bookkeeping, the result load, the
// construction of a type's base and fields in its constructors and their
// destruction in its destructor; the module procedures that construct and
// destroy global objects, and the exit procedures of static objects.
#include <algorithm>
#include <vector>

#include "ast/ast.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "rtl/rtl.h"

namespace {

// Procedure stats: the body was completed without errors.

AstNode* varOf(Symbol* sym) { return astNewVar(sym, 0, DT_NOTYPE, nullptr); }

// Inserts tree after head and returns the new head; a null tree changes nothing.
AstNode* insertAfterHead(AstNode* tree, AstNode* head) {
  // A call builder that yields no tree leaves the head where it was, so callers can chain
  // insertions without testing for null.
  if (!tree) return head;
  AstNode* placed = astInsertStatementAfter(tree, head);
  // Returning the inserted node keeps a run of insertions in call order, because the next one goes
  // after it and not directly after the old head. If the insertion gives nothing back, the old
  // head stays the anchor.
  return placed ? placed : head;
}

// The variable of the hidden THIS parameter.
Symbol* instanceParamVar(Symbol* proc) {
  // The instance mark is on the parameter; its variable carries only the mode.
  for (Symbol* p = proc->proc.paramList.head; p; p = p->next)
    if (p->symClass == SYM_PARAM && (p->attrib & SYM_ATTRIB_INSTANCEPARAM) && p->param.paramVar)
      return p->param.paramVar;
  // Reached when no marked parameter has a variable yet; a local that carries the mark itself is
  // accepted instead. Callers must still cope with null.
  for (Symbol* s = proc->proc.localList.head; s; s = s->next)
    if (s->symClass == SYM_VAR && (s->attrib & SYM_ATTRIB_INSTANCEPARAM)) return s;
  return nullptr;
}

// Callers use a null result to mean that the type needs no destruction, so a missing type or a
// type without an extension block counts as trivially destroyed.
Symbol* dtorOf(const Symbol* udt) {
  return udt && udt->udt.udtExt ? udt->udt.udtExt->dtorComplete : nullptr;
}

Symbol* defaultCtorOf(const Symbol* udt) {
  return udt && udt->udt.udtExt ? udt->udt.udtExt->defaultCtor : nullptr;
}

}  // namespace

void astAddResultDecl(Symbol* proc, Symbol* resultVar) {
  (void)proc;
  // Cleared at the start, so that a function that never sets its result
  // returns the type's default value; a type not known yet has no clear.
  bool known = dtypeBase(resultVar->dtype) != DT_FWDREF;
  astInsertStatement(astNewDecl(resultVar, known ? -1 : 0));
}

// Declares the variables through which the body reaches its parameters. Returns -1 on success and
// 0 at the first name that cannot be declared; parameters handled before that one keep their
// variables.
int astProcAddParamVars(Symbol* proc) {
  // The hidden result variable is added before the declared parameters, ahead of the loop that may
  // stop early.
  if (dtypeBasePtr(proc->dtype) == DT_STRUCT) symAddHiddenResultParamVar(proc);
  std::vector<Symbol*> params;
  for (Symbol* p = proc->proc.paramList.head; p; p = p->next)
    if (p->symClass == SYM_PARAM) params.push_back(p);
  // Pascal convention reverses the walk, so parameters a, b, c get their variables in the order c,
  // b, a. The list on the procedure itself is not touched, since only the local vector is
  // reversed.
  if (proc->proc.callConv == CALLCONV_PASCAL) std::reverse(params.begin(), params.end());
  int32_t position = 0;
  for (Symbol* p : params) {
    position++;
    // A vararg parameter takes up a position but has no variable, so its paramVar is not set here.
    if (p->param.paramMode == PARAM_VARARG) continue;
    Symbol* v = symAddParamVar(p);
    if (!v) {
      diagErrorAtParam(proc, position, p->name, ERR_DUPLICATED_DEFINITION);
      return 0;
    }
    // instanceParamVar skips a marked parameter until this link is set, so code that needs THIS
    // must be built after this step.
    p->param.paramVar = v;
  }
  return -1;
}

AstNode* astProcAddProfileCall(AstNode* head) {
  if (!cfgGetOption(CFG_OPT_PROFILE) || cfgGetOption(CFG_OPT_TARGET) == CFG_SYS_DOS) return head;
  return insertAfterHead(rtlCallProfileMcount(), head);
}

// The head part goes right after the given node while the tail part is appended at the current end
// of the statements, so the body must already be in place when this is called. The returned head
// is the last node inserted at the start.
AstNode* astProcAddErrLocation(AstNode* head, Symbol* proc) {
  head = astProcAddErrLocationHead(head, proc);
  astProcAddErrLocationTail(proc);
  return head;
}

AstNode* astProcAddErrLocationHead(AstNode* head, Symbol* proc) {
  if (cfgGetOption(CFG_OPT_ERRLOCATION)) {
    const char* module = cfgEnv.sourceName.c_str();
    // Moving head forward here puts the function-name call behind the module-name call.
    head = insertAfterHead(rtlCallErrorSetModName(proc, astNewStrLiteral(module)), head);
    head = insertAfterHead(rtlCallErrorSetFuncName(proc, astNewStrLiteral(proc->name ? proc->name : "")), head);
  }
  return head;
}

// Puts back what was saved at entry, function name before module name, the reverse of the order at
// the head. It looks at the saved variables and not at the compiler option, so a procedure with
// nothing saved gets no code. Clearing each field after use keeps a second call from restoring
// twice.
void astProcAddErrLocationTail(Symbol* proc) {
  ProcExtension* ext = proc->proc.procExt;
  if (!ext) return;
  if (ext->savedFuncName) {
    astAppendStatement(rtlCallErrorSetFuncName(nullptr, varOf(ext->savedFuncName)));
    ext->savedFuncName = nullptr;
  }
  if (ext->savedModName) {
    astAppendStatement(rtlCallErrorSetModName(nullptr, varOf(ext->savedModName)));
    ext->savedModName = nullptr;
  }
  if (ext->savedErrHandler) {
    rtlCallErrorSetHandler(varOf(ext->savedErrHandler), 0);
    ext->savedErrHandler = nullptr;
  }
}

// Default-constructs a by-value object result before the body runs, so that assignments to the
// result meet a constructed object. Results returned by reference and non-object results leave the
// head unchanged.
AstNode* astProcInitResultObject(AstNode* head, Symbol* proc) {
  ProcExtension* ext = proc->proc.procExt;
  if (!ext || !ext->resultVar || (proc->pattrib & SYM_PATTRIB_RETURNS_BYREF)) return head;
  if (dtypeBasePtr(proc->dtype) != DT_STRUCT) return head;
  // Set by RETURN only: the result is constructed there.
  if ((ext->bodyFlags & (SYM_BODY_RETURN | SYM_BODY_ASSIGN)) == SYM_BODY_RETURN) return head;
  Symbol* udt = proc->subtype;
  if (defaultCtorOf(udt))
    return insertAfterHead(astBuildDefaultCtorCall(udt, astBuildResultAccess(proc, ext->resultVar)), head);
  // Without a default constructor this is an error only if the type has some constructor; a plain
  // structure passes silently and gets no call.
  if (symHasCtor(ext->resultVar)) diagError(ERR_RESULT_NO_DEFAULT_CTOR);
  return head;
}

// Appends the node that hands the result variable to the caller, so it belongs after the
// statements that set the result. A procedure without a result variable gets nothing.
void astProcAddResultLoad(Symbol* proc) {
  ProcExtension* ext = proc->proc.procExt;
  if (!ext || !ext->resultVar) return;
  Symbol* result = ext->resultVar;
  bool byRef = (proc->pattrib & SYM_PATTRIB_RETURNS_BYREF) != 0;
  // A by-reference string result takes this path too, because what is loaded then is the reference
  // and not a string that needs a temporary copy.
  if (byRef || dtypeBasePtr(proc->dtype) != DT_STRING) {
    // The real type, where one is set, replaces the declared one for both the variable access and
    // the load, so the two agree.
    Dtype real = proc->proc.realDtype ? proc->proc.realDtype : proc->dtype;
    astAppendStatement(astNewLoad(astNewVar(result, 0, real, proc->subtype), real, -1));
    return;
  }
  // A string returned by value is handed over as a temporary made from the result variable. With
  // the GAS backend that call is itself the final statement; other backends need it wrapped in a
  // load.
  AstNode* temp = rtlCallStrAllocTempResult(varOf(result));
  if (cfgGetOption(CFG_OPT_BACKEND) == CFG_BACKEND_GAS)
    astAppendStatement(temp);
  else
    astAppendStatement(astNewLoad(temp, proc->dtype, -1));
}

// Up to two labels and nothing else counts as empty. Label, label gives -1; a third label, or one
// node of another class, gives 0. A body with no statements at all is also empty.
int astProcBodyIsEmpty(AstNode* procNode) {
  int count = 0;
  for (AstNode* s = procNode->left; s; s = s->next) {
    if (s->cls != AST_NODECLASS_LABEL || ++count > 2) return 0;
  }
  return -1;
}

// ---------------------------------------------------------------------------
// Destructors of types: fields last first, then the base

AstNode* astBuildArrayElementLoop(int isCtor, Symbol* self, Symbol* field) {
  // With a field, self is the object holding the array; with a null field, self is the array
  // variable itself, as for global and static arrays.
  Symbol* holder = field ? field : self;
  int64_t n = holder->var.elements;
  Dtype elType = holder->dtype;
  Symbol* elSub = holder->subtype;
  int64_t size = symCalcLen(elType, elSub);
  Symbol* counter = symAddTempVar(DT_INTEGER, nullptr);
  Symbol* label = symAddLabelAnon();
  Symbol* ptr = symAddTempVar(dtypeAddrOf(elType), elSub);
  if (!counter || !label || !ptr) return nullptr;
  // Construction runs upwards from offset 0, destruction downwards from the last element. For 5
  // elements of 8 bytes the destructor loop starts at (5 - 1) * 8 = 32 and steps the pointer back
  // by one element a round.
  int64_t start = isCtor ? 0 : (n - 1) * size;
  AstNode* element = field ? astBuildSymbolAccess(self, field, start) : astBuildSymbolAccess(self, nullptr, start);
  // The access is retyped to the element, so that the address taken next is a pointer to one
  // element and matches ptr.
  if (element) astSetType(element, elType, elSub);
  AstNode* tree = astBuildVarAssign(ptr, astNewAddrOf(element, AST_OP_ADDROF), 0);
  // The counter counts rounds and is not an index: it runs up to n in both directions, and ptr
  // alone decides which element is handled. The test sits at the bottom, so the body runs before
  // the first comparison and n must be at least 1.
  tree = astBuildAssignThenLabel(tree, counter, label, 0, -1);
  AstNode* object = astBuildVarDeref(ptr);
  AstNode* call = isCtor ? astBuildElementCtorCall(elSub, object)
                         : astBuildDtorCall(elSub, object, 0);
  tree = astNewLink(tree, call, 0);
  tree = astNewLink(tree, astBuildVarInc(ptr, isCtor ? 1 : -1), 0);
  return astBuildIncAndBranch(tree, counter, label, astNewConstInt(n, DT_INTEGER, nullptr));
}

// Chooses the cleanup by the field's shape. Array cases come before the plain ones because dtype
// is the element type: a fixed array of strings tested as a plain string would have just its first
// element released.
void astBuildFieldDestroy(Symbol* self, Symbol* field) {
  AstNode* access = astBuildSymbolAccess(self, field, 0);
  AstNode* tree = nullptr;
  bool isArray = field->var.dimCount != 0;
  if (isArray && (field->attrib & SYM_ATTRIB_DYNAMIC)) {
    tree = rtlCallArrayErase(access, -1, 0);
  } else if (isArray && dtypeBasePtr(field->dtype) == DT_STRING) {
    tree = rtlCallArrayErase(access, 0, 0);
  } else if (isArray && dtypeBasePtr(field->dtype) == DT_STRUCT && dtorOf(field->subtype)) {
    // The loop builds its own access from self and field, so the one made above is unused here and
    // must be deleted; the last branch does so for the same reason.
    astDeleteTree(access);
    tree = astBuildArrayElementLoop(0, self, field);
  } else if (dtypeBasePtr(field->dtype) == DT_STRING) {
    tree = rtlCallStrDelete(access);
  } else if (dtypeBasePtr(field->dtype) == DT_STRUCT && dtorOf(field->subtype)) {
    tree = astBuildDtorCall(field->subtype, access, 0);
  } else {
    astDeleteTree(access);
  }
  if (tree) astAppendStatement(tree);
}

void astBuildDtorFieldDestroys(Symbol* udt, Symbol* dtor) {
  Symbol* self = instanceParamVar(dtor);
  if (!self) return;
  // Walking from the tail destroys fields in reverse order of declaration: a, b, c go as c, b, a.
  // The base field is left out because astBuildDtorBaseCall handles it afterwards, and reference
  // and descriptor fields own nothing to destroy on their own account.
  for (Symbol* f = udt->udt.memberList.tail; f; f = f->prev) {
    if (f->symClass != SYM_FIELD || f == udt->udt.baseField) continue;
    if (f->attrib & (SYM_ATTRIB_REF | SYM_ATTRIB_DESCRIPTOR)) continue;
    astBuildFieldDestroy(self, f);
  }
}

void astBuildDtorBaseCall(Symbol* udt, Symbol* dtor) {
  Symbol* base = udt->udt.baseField;
  Symbol* self = instanceParamVar(dtor);
  if (!base || !self) return;
  Symbol* baseDtor = dtorOf(base->subtype);
  if (!baseDtor) return;
  // Access is checked before the abstract test, so an inaccessible destructor is reported even
  // where no call would be built. After the error the call is still appended.
  if (!symCheckAccess(baseDtor)) diagError(ERR_BASE_PRIVATE_DTOR);
  if (baseDtor->pattrib & SYM_PATTRIB_ABSTRACT) return;
  astAppendStatement(astBuildDtorCall(base->subtype, astBuildSymbolAccess(self, base, 0), -1));
}

// Fields go before the base, the mirror image of astProcAddCtorPrologue, so the base part is still
// whole while the derived fields are being destroyed.
void astProcAddDtorEpilogue(Symbol* proc) {
  Symbol* udt = proc->parent;
  if (!udt || udt->symClass != SYM_STRUCT) return;
  astBuildDtorFieldDestroys(udt, proc);
  astBuildDtorBaseCall(udt, proc);
}

// Appends a delete of the object that THIS refers to. It must follow the destruction code, and
// does nothing for a type without a complete destructor.
void astProcAddSelfDelete(Symbol* proc) {
  Symbol* udt = proc->parent;
  Symbol* self = instanceParamVar(proc);
  if (!udt || udt->symClass != SYM_STRUCT || !self || !dtorOf(udt)) return;
  AstNode* address = astNewAddrOf(astBuildSymbolAccess(self, nullptr, 0), AST_OP_ADDROF);
  if (AstNode* del = astBuildDelete(AST_OP_DEL, address)) astAppendStatement(del);
}

// ---------------------------------------------------------------------------
// Constructors of types: base, fields, virtual-table pointer

namespace {

// Field stats: declared without initialisation; a member of a union.
// Dimensions a dynamic-array field's bounds can give.
constexpr int64_t kMaxFieldDims = 8;

AstNode* fieldAccess(Symbol* self, Symbol* field) { return astBuildSymbolAccess(self, field, 0); }

}  // namespace

// Builds the store of the type's table address into the pointer at offset 0 of the object. Returns
// null for a type without a virtual table.
AstNode* astBuildVptrInit(Symbol* udt, Symbol* proc) {
  if (!udt || !(udt->stats & SYM_STATS_HASVTABLE) || !udt->udt.udtExt || !udt->udt.udtExt->vtableVar) return nullptr;
  Symbol* self = instanceParamVar(proc);
  if (!self) return nullptr;
  const Dtype anyPtr = DT_ANY + DT_PTR_STEP;
  AstNode* slot = astBuildFieldAccess(astBuildSymbolAccess(self, nullptr, 0), 0, anyPtr, nullptr, nullptr);
  AstNode* table = astNewAddrOf(varOf(udt->udt.udtExt->vtableVar), AST_OP_ADDROF);
  // The stored address skips two pointer-sized entries at the start of the table: 16 bytes with
  // 8-byte pointers, 8 bytes with 4-byte ones. Code that lays out or reads the table must keep to
  // the same offset.
  table = astNewBop(AST_OP_ADD, table, astNewConstInt(2 * symPointerSize(), DT_INTEGER, nullptr), nullptr,
                    AST_OPOPT_ALLOCRES);
  table = astNewConv(anyPtr, nullptr, table, AST_CONVOPT_NOPTRCHECK, nullptr);
  if (!slot || !table) return nullptr;
  return astNewAssign(slot, table, AST_ASSIGN_INIT);
}

// Initialises a field that has no initialiser: a default constructor call where the type has one,
// otherwise zeroes. Null means that nothing is to be done, either because the field is declared
// without initialisation or because it is a dynamic array, which is set up through its separate
// descriptor field.
AstNode* astBuildFieldDefaultInit(Symbol* self, Symbol* field) {
  bool isArray = field->var.dimCount != 0;
  if ((isArray && (field->attrib & SYM_ATTRIB_DYNAMIC)) || (field->stats & SYM_STATS_ANYINI)) return nullptr;
  if (dtypeBasePtr(field->dtype) == DT_STRUCT && symHasDefaultCtor(field)) {
    if (isArray) return astBuildArrayElementLoop(-1, self, field);
    return astBuildDefaultCtorCall(field->subtype, fieldAccess(self, field));
  }
  // A bit field is assigned zero instead of being cleared as memory, since a clear works on whole
  // bytes and would wipe neighbouring bit fields in the same storage.
  if (field->var.bits > 0)
    return astNewAssign(fieldAccess(self, field), astNewConstInt(0, DT_UINTEGER, nullptr), AST_ASSIGN_INIT);
  return astNewMem(AST_OP_MEMCLEAR, fieldAccess(self, field),
                   astNewConstInt(symGetVarTotalSize(field), DT_INTEGER, nullptr), 0);
}

// Clears a run of neighbouring union members in one go and reports where the run ends. The first
// field must itself be a union member; otherwise next would equal first and the caller's loop
// would not advance.
AstNode* astBuildUnionClear(Symbol* self, Symbol* first, Symbol** next) {
  int64_t extent = 0;
  Symbol* f = first;
  for (; f && f->symClass == SYM_FIELD && (f->stats & SYM_STATS_INUNION); f = f->next) {
    // The reach is measured from the first field, not from each field's own start. With first at
    // offset 8, a 4-byte field at 8 reaches 4 and an 8-byte field at 12 reaches 12, so 12 bytes
    // are cleared.
    int64_t reach = symGetVarTotalSize(f) + f->offset - first->offset;
    if (reach > extent) extent = reach;
  }
  *next = f;
  return astNewMem(AST_OP_MEMCLEAR, fieldAccess(self, first), astNewConstInt(extent, DT_INTEGER, nullptr), 0);
}

AstNode* astBuildCtorBaseInit(Symbol* udt, Symbol* ctor) {
  Symbol* base = udt->udt.baseField;
  Symbol* self = instanceParamVar(ctor);
  if (!base || !self) return nullptr;
  ProcExtension* ext = ctor->proc.procExt;
  if (ext && ext->pendingNode) {
    AstNode* init = ext->pendingNode;
    // The explicit base initialiser is taken off the procedure before it is expanded, so it is
    // used once.
    ext->pendingNode = nullptr;
    // The expansion starts from the whole object and not from the base field.
    return astTypeIniExpand(astBuildSymbolAccess(self, nullptr, 0), init, 0, AST_ASSIGN_INIT);
  }
  Symbol* baseType = base->subtype;
  Symbol* baseCtor = defaultCtorOf(baseType);
  if (baseCtor && !symCheckAccess(baseCtor))
    diagError(ERR_BASE_PRIVATE_CTOR);
  else if (!baseCtor && baseType && baseType->udt.udtExt && baseType->udt.udtExt->ctorHead)
    diagError(ERR_MISSING_BASE_INIT);
  // Also reached after either error, so tree building carries on. A base without constructors is
  // legal here and is simply cleared.
  return astBuildFieldDefaultInit(self, base);
}

AstNode* astBuildCtorFieldInits(Symbol* udt, Symbol* ctor) {
  Symbol* self = instanceParamVar(ctor);
  if (!self) return nullptr;
  AstNode* tree = nullptr;
  // The loop header has no step because each path moves f itself; the union path jumps over a
  // whole run of fields.
  for (Symbol* f = udt->udt.memberList.head; f;) {
    if (f->symClass != SYM_FIELD || f == udt->udt.baseField) {
      f = f->next;
      continue;
    }
    if (f->stats & SYM_STATS_INUNION) {
      Symbol* next = nullptr;
      tree = astNewLink(tree, astBuildUnionClear(self, f, &next), 0);
      f = next;
      continue;
    }
    AstNode* part = nullptr;
    AstNode* desc = nullptr;
    if (!f->var.initTree && f->var.describes)  // an array field's descriptor
      desc = astBuildArrayDescTypeIni(f, f->var.describes, fieldAccess(self, f->var.describes));
    // The descriptor initialiser is built fresh, while a declared initialiser is cloned further
    // down, because the field's tree is shared by the constructors of the type and must survive
    // this one.
    if (desc)
      part = astTypeIniExpand(astBuildSymbolAccess(self, nullptr, 0), desc, 0, AST_ASSIGN_INIT);
    else if (!f->var.initTree)
      part = astBuildFieldDefaultInit(self, f);
    else if (f->var.dimCount != 0 && (f->attrib & SYM_ATTRIB_DYNAMIC))
      part = astBuildDynFieldRedim(self, f);
    else  // the initialiser carries the field's offset in the object
      part = astTypeIniExpand(astBuildSymbolAccess(self, nullptr, 0), astTypeIniClone(f->var.initTree), 0,
                               AST_ASSIGN_INIT);
    tree = astNewLink(tree, part, 0);
    f = f->next;
  }
  return tree;
}

// Turns the bounds kept in a dynamic array field's initialiser into a run-time REDIM. It works on
// a clone, so the field's own tree stays available to other constructors.
AstNode* astBuildDynFieldRedim(Symbol* self, Symbol* field) {
  AstNode* copy = astTypeIniClone(field->var.initTree);
  if (!copy) return nullptr;
  AstNode* bounds[2 * kMaxFieldDims] = {};
  int64_t count = 0;
  for (AstNode* item = copy->left; item && count < 2 * kMaxFieldDims; item = item->right) {
    if (item->cls != AST_NODECLASS_TYPEINI_ASSIGN || !item->left) continue;
    bounds[count++] = item->left;
    // Detaching the bound keeps it alive when the rest of the clone is deleted below.
    item->left = nullptr;
  }
  astTypeIniDelete(copy);
  int clear = (field->stats & SYM_STATS_ANYINI) ? 0 : -1;
  // A dimension takes two expressions, so 4 bounds make 2 dimensions. With fewer than 2 there is
  // nothing to dimension, and a bound already detached has to be freed here.
  if (count < 2) {
    for (int64_t i = 0; i < count; i++) astDeleteTree(bounds[i]);
    return nullptr;
  }
  return rtlCallArrayRedim(fieldAccess(self, field), count / 2, bounds, 0, clear);
}

void astProcAddCtorPrologue(AstNode* procNode, Symbol* proc) {
  Symbol* udt = proc->parent;
  if (!udt || udt->symClass != SYM_STRUCT) return;
  AstNode* tree = astNewLink(astBuildCtorBaseInit(udt, proc), astBuildCtorFieldInits(udt, proc), 0);
  // The table pointer is set last because a base constructor stores its own type's table in the
  // object; setting it earlier would leave the base's table in place.
  tree = astNewLink(tree, astBuildVptrInit(udt, proc), 0);
  if (!tree) return;
  // Inserting behind the node before the first code node keeps whatever precedes the code in front
  // of the construction.
  AstNode* first = astFirstCodeNode(procNode);
  astInsertStatementAfter(tree, first ? first->prev : nullptr);
}

// ---------------------------------------------------------------------------
// Global objects

void astAddGlobalInstance(Symbol* sym, AstNode* init, int64_t needsDtor) {
  // Records are kept in the order of registration, which later fixes construction order and, read
  // backwards, destruction order. The record holds init until the constructor procedure consumes
  // it; the two counters decide whether each module procedure is made at all.
  auto* rec = static_cast<AstGlobalInstance*>(listNewNode(&ast.globInstPool));
  rec->sym = sym;
  rec->init = init;
  rec->needsDtor = needsDtor;
  sym->stats |= SYM_STATS_GLOBALINSTANCE;
  if (init) ast.globCtorCount++;
  if (needsDtor) ast.globDtorCount++;
}

// Creates the module procedure, queues it as constructor or destructor and opens its body. The
// caller adds the statements and must close it with astProcEnd.
AstNode* astNewGlobalCtorDtorProc(int isCtor) {
  const char* name = symNewLabelName();
  Symbol* proc = symNew(0, nullptr, symGlobalList(), nullptr, SYM_PROC, name, isCtor ? "_GLOBAL__I" : "_GLOBAL__D",
                        0, nullptr, SYM_ATTRIB_PRIVATE, 0);
  if (!proc) return nullptr;
  proc->proc.callConv = CALLCONV_CDECL;
  if (isCtor)
    symQueueModuleCtor(proc);
  else
    symQueueModuleDtor(proc);
  proc->stats |= SYM_STATS_QUEUED | SYM_STATS_BODYCOMPLETE;
  return astProcBegin(proc, 0);
}

// Destroys a whole variable, global or static. The array tests come first because dtype describes
// the element: an array of objects tested as a structure would get a single destructor call.
void astBuildInstanceDestroy(Symbol* sym) {
  AstNode* tree = nullptr;
  if (sym->var.dimCount != 0 && (sym->attrib & SYM_ATTRIB_DYNAMIC))
    tree = rtlCallArrayErase(varOf(sym), -1, 0);
  else if (sym->var.dimCount != 0)
    tree = astBuildArrayElementLoop(0, sym, nullptr);
  else if (dtypeBasePtr(sym->dtype) == DT_STRUCT)
    tree = astBuildDtorCall(sym->subtype, varOf(sym), 0);
  else
    tree = astBuildVarDestructor(sym, 0);
  if (tree) astAppendStatement(tree);
}

void astGlobalInstanceInit(Symbol* sym, AstNode* init) {
  // The expansion gets a clone and the original is deleted afterwards, so this function consumes
  // init and the caller must drop its pointer.
  if (AstNode* tree = astTypeIniToSymbol(sym, astTypeIniClone(init), 0, AST_ASSIGN_INIT)) astAppendStatement(tree);
  astTypeIniDelete(init);
}

void astBuildGlobalCtorDtorProcs() {
  if (ast.globCtorCount > 0) {
    if (!astNewGlobalCtorDtorProc(-1)) return;
    for (auto* rec = static_cast<AstGlobalInstance*>(listHead(&ast.globInstPool)); rec;
         rec = static_cast<AstGlobalInstance*>(listNext(rec)))
      if (rec->init) {
        astGlobalInstanceInit(rec->sym, rec->init);
        rec->init = nullptr;
      }
    astProcEnd(0);
  }
  if (ast.globDtorCount > 0) {
    if (!astNewGlobalCtorDtorProc(0)) return;
    // Destruction walks from the tail: if A, B and C are registered and B needs no destructor, C
    // is destroyed first and then A.
    for (auto* rec = static_cast<AstGlobalInstance*>(listTail(&ast.globInstPool)); rec;
         rec = static_cast<AstGlobalInstance*>(listPrev(rec)))
      if (rec->needsDtor) astBuildInstanceDestroy(rec->sym);
    astProcEnd(0);
  }
}

// ---------------------------------------------------------------------------
// Static objects of procedures: each gets a hidden procedure, registered to
// run at program exit, that destroys it.

namespace {

struct StaticDtor {
  Symbol* owner;  // the procedure that declares the object
  Symbol* proc;   // the hidden destructor procedure
  Symbol* var;
};

// In recording order; a procedure's records leave when it is emitted.
std::vector<StaticDtor> staticDtors;

}  // namespace

// The records hold plain symbol pointers, so they must not outlive the symbols they refer to.
void astStaticDtorsReset() { staticDtors.clear(); }

// Declares the hidden procedure and records what it will destroy, but gives it no body;
// astProcEmitStaticDtors builds that later for the owner. Returns null, with nothing recorded, if
// the symbol cannot be created.
Symbol* astProcAddStaticDtor(Symbol* sym) {
  const char* name = symNewLabelName();
  Symbol* proc = symNew(0, nullptr, symGlobalList(), nullptr, SYM_PROC, name, name, 0, nullptr, SYM_ATTRIB_PRIVATE,
                        0);
  if (!proc) return nullptr;
  proc->proc.callConv = CALLCONV_CDECL;
  proc->proc.paramList.owner = proc;
  proc->stats |= SYM_STATS_QUEUED;
  symProcCalcRealResult(proc);
  // The owner is the key for the later lookup, so astProcEmitStaticDtors must be called with this
  // same symbol or the record stays behind.
  Symbol* owner = ast.curProc ? ast.curProc->sym : symCtx().currentProc;
  staticDtors.push_back({owner, proc, sym});
  sym->stats |= SYM_STATS_GLOBALINSTANCE;
  return proc;
}

void astProcEmitStaticDtors(Symbol* owner) {
  // The owner's records are moved out before any body is built, so a record added meanwhile cannot
  // invalidate the loop. Recording order is kept, and records of other procedures stay in the
  // list.
  std::vector<StaticDtor> mine;
  for (auto it = staticDtors.begin(); it != staticDtors.end();) {
    if (it->owner == owner) {
      mine.push_back(*it);
      it = staticDtors.erase(it);
    } else {
      ++it;
    }
  }
  for (const StaticDtor& d : mine) {
    AstNode* node = astProcBegin(d.proc, 0);
    astBuildInstanceDestroy(d.var);
    // The procedure is loaded only if closing it succeeded and its body is marked complete.
    if (astProcEnd(0) && (d.proc->stats & SYM_STATS_BODYCOMPLETE)) astLoadProc(node, -1);
  }
}
