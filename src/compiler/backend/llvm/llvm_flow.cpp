// LLVM labels, branches, jump tables as switch, calls with the pending
// arguments of their level, and block clear and move through the memset and
// memmove intrinsics.
#include "ast/ast.h"
#include "backend/llvm/llvm.h"
#include "base/cfg.h"
#include "base/diag.h"

// An LLVM block must end in a terminator, and the block before a label is still open here. The
// fall-through is therefore written as an explicit branch: for a label L, first "br label %L",
// then the line that opens L.
void llvmEmitLabel(Symbol* label) {
  llvmEmitEchoParts({"label ", llvmEmitSymbolText(label)});
  std::string_view name = llvmEmitBackendName(label);
  llvmEmitWriteParts({"br label %", name});
  llvmEmitWriteLabelLine(name);
}

// The branch ends the current block, so a new label follows at once. Instructions emitted after
// the goto need a block to belong to, even if nothing ever jumps to it.
void llvmEmitBranch(int32_t, Symbol* label) {
  llvmEmitEchoParts({"goto ", llvmEmitSymbolText(label)});
  llvmEmitWriteParts({"br label %", llvmEmitBackendName(label)});
  llvmEmitWriteLabelLine(symNewLabelName());
}

void llvmEmitJumpPtr(IrVreg* target) {
  llvmEmitEchoParts({"jumpptr ", llvmEmitVregText(target)});
  llvmEmitLoadVreg(target);
  // indirectbr is written with an i8* operand, so the loaded target is retyped before its operand
  // text is taken. The destination list comes from the shared constant and not from this jump.
  llvmEmitSetVregDataType(target, dtypeAddrOf(DT_BYTE), nullptr);
  llvmEmitWriteParts({"indirectbr i8* ", llvmEmitOperandText(target), ", [ ", LLVM_INDIRECT_DESTS, " ]"});
  llvmEmitWriteLabelLine(symNewLabelName());
}

// The entries in values are offsets from bias: with bias 10 and values 0 and 2, the cases written
// are 10 and 12. A selector that matches no case goes to defLabel, and a count of 0 leaves a
// switch with only that default.
void llvmEmitJmpTb(IrVreg* selector, Symbol*, const int64_t* values, Symbol* const* labels, int64_t count,
                   Symbol* defLabel, int64_t bias, int64_t) {
  llvmEmitEchoParts({"jmptb ", llvmEmitVregText(selector)});
  llvmEmitLoadVreg(selector);
  // LLVM wants every case constant in the selector's own type, so the name is taken once, after
  // the load, and reused for each case.
  std::string type = llvmEmitTypeName(selector->dtype, selector->subtype);
  llvmEmitWriteParts({"switch ", type, " ", llvmEmitOperandText(selector), ", label %", llvmEmitBackendName(defLabel),
                      " ["});
  llvmCtx.indent++;
  for (int64_t i = 0; i < count; i++)
    llvmEmitWriteParts({type, " ", std::to_string(static_cast<uint64_t>(bias + values[i])), ", label %",
                        llvmEmitBackendName(labels[i])});
  llvmCtx.indent--;
  llvmEmitWriteLine("]");
  // The switch ends its block; code after it starts a fresh one.
  llvmEmitWriteLabelLine(symNewLabelName());
}

namespace {

std::string reg(IrVreg* v) { return llvmEmitOperandText(v); }

IrVreg* newTemp(Dtype dtype) { return irSharedAllocVreg(dtype, nullptr); }

// The value t handed to a call's result: a register result takes t's name
// and keeps its own type, any other is stored.
void deliverResult(IrVreg* res, IrVreg* t) {
  if (res->kind == IR_VREGTYPE_REG) {
    // The type is saved first because the copy of t on the next step overwrites the whole vreg,
    // its type included.
    Dtype d = res->dtype;
    Symbol* s = res->subtype;
    *res = *t;
    llvmEmitSetVregDataType(res, d, s);
  } else {
    llvmEmitStoreInstr(res, t);
  }
}

// C variadic calls take a single as a double.
bool isFloatArgPromotion(Dtype d) { return dtypeBasePtr(d) == DT_SINGLE; }

// Builds the call line in text while the loads, conversions and record copies of the arguments are
// written out directly, so that they all come before the call that uses them. target is the callee
// as it is printed, either a symbol name or a loaded pointer operand; proc supplies the signature
// in both cases. The pending arguments of this level are used up on return.
void callCore(std::string_view target, Symbol* proc, IrVreg* res, int64_t level) {
  Dtype rtype = proc->proc.realDtype;
  Symbol* rsub = proc->proc.realSubtype;
  // DT_NOTYPE means no separate real result type is recorded, so the declared type counts.
  if (rtype == DT_NOTYPE) {
    rtype = proc->dtype;
    rsub = proc->subtype;
  }
  // A caller may drop the result of a function. It still gets a vreg, because without one the call
  // of a non-variadic procedure would be written as returning void, against its signature.
  if (res == nullptr && dtypeBasePtr(proc->dtype) != 0)
    res = irSharedAllocVreg(rtype, rsub);
  IrVreg* t = nullptr;
  // The call line is built in the buffer of the call before, whose room
  // stays from call to call.
  static std::string spare;
  std::string text = std::move(spare);
  // The moved string still holds the text of the previous call. clear drops the characters and in
  // practice keeps the capacity.
  text.clear();
  text.reserve(192);
  // A record that comes back in registers arrives in their form first.
  std::string coerced = llvmEmitResultCoercion(proc);
  std::string carried;
  // This flag is true only until the first argument has been handled, since that argument is the
  // result's place. The loop then resets it, and the other arguments take the ordinary paths.
  bool hidden = symProcReturnsViaHiddenPtr(proc) != 0;
  std::string place;  // the hidden result's place: what the call yields
  if (res != nullptr) {
    // t is the register that ends up with the value in the procedure's result type. A result in
    // memory needs one of its own, which deliverResult stores at the end.
    t = res->kind == IR_VREGTYPE_REG ? res : irSharedAllocVreg(res->dtype, res->subtype);
    // The call returns the procedure's own result type.
    if (t == res && (t->dtype != rtype || t->subtype != rsub)) {
      t = irSharedAllocVreg(rtype, rsub);
    }
    // carried is the name the call line defines. A coerced result needs a fresh one, as t is
    // defined later by the reinterpretation and an SSA name can be defined only once. The vreg
    // allocated here serves just for its name; its type is not printed.
    carried = coerced.empty() ? llvmEmitOperandText(t) : llvmEmitOperandText(irSharedAllocVreg(DT_INTEGER, nullptr));
    if (!hidden)
      text.append(carried).append(" = ");
  }
  text += "call ";
  // A variadic procedure is called with its full function type.
  bool variadic = proc->proc.paramList.tail != nullptr && proc->proc.paramList.tail->param.paramMode == PARAM_VARARG;
  text += llvmEmitCallConvText(proc);
  if (variadic)
    text += llvmEmitProcHeader(proc, true, true);
  else if (res != nullptr)
    text += llvmEmitResultTypeText(proc);
  else
    text += "void";
  text.append(" ").append(target).append("( ");
  // The walk starts at the tail, and the tail's argument is printed first. It stops at the first
  // entry of another level, so arguments gathered for an enclosing call stay queued: with levels
  // 2, 2, 1 counted from the tail, a call at level 2 takes two and leaves the third.
  PendingArg* arg = irPendingTail();
  while (arg != nullptr && arg->level == level) {
    IrVreg* v = arg->vreg;
    llvmEmitWriteParts({"; arg ", llvmEmitVregText(v)});
    // The type that decides whether this is a va_list must be known before the load below, because
    // a list is passed by address and must not be loaded as a value. A declared parameter's type
    // takes precedence over the vreg's own.
    Dtype listType = v->dtype;
    Symbol* listSub = v->subtype;
    if (arg->param != nullptr && arg->param->param.paramMode != PARAM_VARARG)
      llvmEmitParamType(arg->param, &listType, &listSub);
    if (!hidden && llvmEmitIsSysvList(listType, listSub) && v->kind != IR_VREGTYPE_REG &&
        v->kind != IR_VREGTYPE_IMM) {
      // The list itself, as C hands it on: the callee reads on from where
      // it stands and moves it.
      Dtype at = dtypeAddrOf(DT_STRUCT);
      // Turns the vreg from the list's storage into its address, which is then typed as a pointer
      // to the record.
      llvmEmitVregForAccess(v);
      llvmEmitSetVregDataType(v, at, listSub);
      text.append(llvmEmitTypeName(at, listSub)).append(" ").append(llvmEmitOperandText(v));
      // The neighbour is fetched before the removal, as arg must not be used to find it
      // afterwards. The comma depends on that neighbour, so none is left hanging after the last
      // argument.
      PendingArg* prev = irPendingPrev(arg);
      irPendingRemove(arg);
      arg = prev;
      if (arg != nullptr && arg->level == level)
        text += ", ";
      continue;
    }
    llvmEmitLoadVreg(v);
    Dtype dtype = v->dtype;
    Symbol* subtype = v->subtype;
    std::string attr;
    if (hidden) {
      // The result's place, first of all arguments.
      dtype = dtypeAddrOf(DT_STRUCT), subtype = proc->subtype;
      attr = " sret(" + llvmEmitTypeName(DT_STRUCT, subtype) + ")";
      hidden = false;
    } else if (arg->param != nullptr && arg->param->param.paramMode != PARAM_VARARG)
      llvmEmitParamType(arg->param, &dtype, &subtype);
    else if (isFloatArgPromotion(v->dtype))
      dtype = DT_DOUBLE, subtype = nullptr;
    // The value is converted to the type the call line will name. The printed type and the operand
    // have to agree, so this comes before any operand text is taken.
    llvmEmitSetVregDataType(v, dtype, subtype);
    // Only a named parameter has a declaration to take its passing form and attributes from. The
    // hidden result place and the extra arguments of a variadic call have none.
    bool declared = arg->param != nullptr && arg->param->param.paramMode != PARAM_VARARG && attr.empty();
    // Only records travel in another form.
    LlvmRecordArg form;
    if (dtypeBasePtr(dtype) == DT_STRUCT)
      form = declared ? llvmEmitParamArgForm(proc, arg->param) : llvmEmitRecordArgForm(dtype, subtype);
    std::string record = llvmEmitTypeName(dtype, subtype);
    if (form.indirect) {
      // The record value is stored in a frame slot and the call receives the slot's address in
      // place of the value.
      std::string copy = llvmEmitFrameSlot(record);
      llvmEmitWriteParts({"store ", record, " ", llvmEmitOperandText(v), ", ", record, "* ", copy});
      text.append(form.type).append(form.attr).append(" ").append(copy);
    } else if (!form.type.empty()) {
      // This inner name hides the outer carried, which still names the call's result and is needed
      // again after the loop.
      std::string carried = llvmEmitOperandText(irSharedAllocVreg(DT_INTEGER, nullptr));
      llvmEmitReinterpret(carried, form.type, llvmEmitOperandText(v), record, form.type);
      text.append(form.type).append(" ").append(carried);
    } else {
      text += record;
      if (!attr.empty())
        text += attr;
      else if (declared)
        text += llvmEmitRegParamAttr(proc, arg->param);
      text += ' ';
      text += llvmEmitOperandText(v);
    }
    // attr is filled only for the hidden result place, so this remembers that one pointer for use
    // after the call.
    if (!attr.empty())
      place = llvmEmitOperandText(v);
    PendingArg* prev = irPendingPrev(arg);
    irPendingRemove(arg);
    arg = prev;
    if (arg != nullptr && arg->level == level)
      text += ", ";
  }
  llvmEmitWriteParts({text, " )"});
  // Hands the buffer back so that the next call can reuse its room.
  spare = std::move(text);
  // With a hidden result the call line assigned no name. carried is defined here instead, as the
  // place's address cast to the result type.
  if (res != nullptr && !place.empty()) {
    std::string type = llvmEmitTypeName(rtype, rsub);
    llvmEmitWriteParts({carried, " = bitcast ", llvmEmitTypeName(dtypeAddrOf(DT_STRUCT), proc->subtype), " ", place,
                        " to ", type});
  }
  // Converts the register form the call returned into the procedure's own type and defines t with
  // it.
  if (res != nullptr && !coerced.empty())
    llvmEmitReinterpret(llvmEmitOperandText(t), llvmEmitTypeName(rtype, rsub), carried, coerced, coerced);
  if (res != nullptr && t != res)
    deliverResult(res, t);
}

// A byte or length read of a variable's own string descriptor, read from
// its fields in place while its text covers the position; the routine
// stays the way out for the rest (no text, a temporary's flagged length).
bool ownDescRead(Symbol* proc, IrVreg* res, int64_t level) {
  std::string_view name = llvmEmitBackendName(proc);
  // The backend name may carry the @ of a global, which the comparisons below leave out.
  if (name.starts_with('@'))
    name.remove_prefix(1);
  bool length = name == "zq_StrLen";
  if (res == nullptr || (!length && name != "zq_ASC" && name != "zq_StrCharCode"))
    return false;
  // The routine must have exactly two arguments at this level, with the string at the tail and the
  // position or size next to it. Every refusal comes before the first load, so callCore then finds
  // the pending arguments as they were.
  PendingArg* first = irPendingTail();
  PendingArg* second = first != nullptr && first->level == level ? irPendingPrev(first) : nullptr;
  if (second == nullptr || second->level != level || second->param == nullptr)
    return false;
  PendingArg* third = irPendingPrev(second);
  if (third != nullptr && third->level == level)
    return false;
  IrVreg* pos = second->vreg;
  // A length read qualifies only when its second argument is the constant -1. The string must be a
  // variable's own descriptor in either case.
  if ((length && (pos->kind != IR_VREGTYPE_IMM || pos->value != -1)) || !llvmEmitIsOwnDesc(first->vreg))
    return false;
  Dtype rtype = proc->proc.realDtype == DT_NOTYPE ? proc->dtype : proc->proc.realDtype;
  // The in-place value is a plain number joined by a phi, so a record or pointer result is left to
  // the call.
  if (dtypeBasePtr(rtype) == DT_STRUCT || dtypeIsPtr(rtype))
    return false;
  IrVreg* desc = first->vreg;
  llvmEmitLoadVreg(desc);
  llvmEmitSetVregDataType(desc, dtypeAddrOf(DT_STRING), nullptr);
  Dtype posType;
  Symbol* posSub;
  llvmEmitParamType(second->param, &posType, &posSub);
  // The second parameter's type also serves as the type of the descriptor's length field, so the
  // length and the position can be compared directly.
  std::string word = llvmEmitTypeName(posType, posSub);
  std::string ret = llvmEmitTypeName(rtype, nullptr);
  std::string d = reg(desc);
  // These vregs mainly supply fresh register names. The types printed come from the text of each
  // line, which is why a DT_BYTE temporary can name an i1.
  IrVreg* lenAt = newTemp(dtypeAddrOf(posType));
  IrVreg* len = newTemp(posType);
  IrVreg* dataAt = newTemp(dtypeAddrOf(dtypeAddrOf(DT_BYTE)));
  IrVreg* data = newTemp(dtypeAddrOf(DT_BYTE));
  IrVreg* present = newTemp(DT_BYTE);
  IrVreg* ok = newTemp(DT_BYTE);
  // Field 1 of the descriptor is the length and field 0 the pointer to the text.
  llvmEmitWriteParts({reg(lenAt), " = getelementptr %ZQSTRING, %ZQSTRING* ", d, ", i32 0, i32 1"});
  llvmEmitWriteParts({reg(len), " = load ", word, ", ", word, "* ", reg(lenAt)});
  llvmEmitWriteParts({reg(dataAt), " = getelementptr %ZQSTRING, %ZQSTRING* ", d, ", i32 0, i32 0"});
  llvmEmitWriteParts({reg(data), " = load i8*, i8** ", reg(dataAt)});
  llvmEmitWriteParts({reg(present), " = icmp ne i8* ", reg(data), ", null"});
  std::string p;
  if (length) {
    IrVreg* sized = newTemp(DT_BYTE);
    // A negative length is a flagged one and goes to the call, as does a null text pointer, even
    // when the length is 0.
    llvmEmitWriteParts({reg(sized), " = icmp sge ", word, " ", reg(len), ", 0"});
    llvmEmitWriteParts({reg(ok), " = and i1 ", reg(sized), ", ", reg(present)});
  } else {
    llvmEmitLoadVreg(pos);
    llvmEmitSetVregDataType(pos, posType, posSub);
    p = reg(pos);
    IrVreg* low = newTemp(DT_BYTE);
    IrVreg* high = newTemp(DT_BYTE);
    IrVreg* inside = newTemp(DT_BYTE);
    // Positions count from 1. With a length of 3, positions 1 to 3 are read in place, while 0 and
    // 4 go to the call. A negative length fails the upper test for every position from 1 up.
    llvmEmitWriteParts({reg(low), " = icmp sge ", word, " ", p, ", 1"});
    llvmEmitWriteParts({reg(high), " = icmp sle ", word, " ", p, ", ", reg(len)});
    llvmEmitWriteParts({reg(inside), " = and i1 ", reg(low), ", ", reg(high)});
    llvmEmitWriteParts({reg(ok), " = and i1 ", reg(inside), ", ", reg(present)});
  }
  std::string inPlace = symNewLabelName(), viaCall = symNewLabelName(), done = symNewLabelName();
  llvmEmitWriteParts({"br i1 ", reg(ok), ", label %", inPlace, ", label %", viaCall});
  llvmEmitWriteLabelLine(inPlace);
  // The length was already loaded before the branch, so this block has nothing to compute for a
  // length read.
  std::string value = reg(len);
  if (!length) {
    IrVreg* at = newTemp(dtypeAddrOf(DT_BYTE));
    IrVreg* before = newTemp(dtypeAddrOf(DT_BYTE));
    IrVreg* byte = newTemp(DT_UBYTE);
    IrVreg* widened = newTemp(rtype);
    // The address moves forward by the position and then back by one, so position 3 reads the byte
    // at offset 2.
    llvmEmitWriteParts({reg(at), " = getelementptr i8, i8* ", reg(data), ", ", word, " ", p});
    llvmEmitWriteParts({reg(before), " = getelementptr i8, i8* ", reg(at), ", i32 -1"});
    llvmEmitWriteParts({reg(byte), " = load i8, i8* ", reg(before)});
    // The widening is unsigned: a byte of 200 stays 200 and does not become -56.
    llvmEmitWriteParts({reg(widened), " = zext i8 ", reg(byte), " to ", ret});
    value = reg(widened);
  }
  llvmEmitWriteParts({"br label %", done});
  llvmEmitWriteLabelLine(viaCall);
  IrVreg* called = newTemp(rtype);
  // The two arguments are still pending, and callCore removes them. Their vregs were loaded before
  // the branch, so the values are available in this block too. callCore must not open another
  // block, because the phi below names viaCall as the predecessor.
  callCore(llvmEmitBackendName(proc), proc, called, level);
  llvmEmitWriteParts({"br label %", done});
  llvmEmitWriteLabelLine(done);
  IrVreg* t = newTemp(rtype);
  llvmEmitWriteParts({reg(t), " = phi ", ret, " [ ", value, ", %", inPlace, " ], [ ", reg(called), ", %", viaCall,
                      " ]"});
  // The phi gives one value for both paths, and only this one reaches res.
  deliverResult(res, t);
  return true;
}

}  // namespace

void llvmEmitCall(Symbol* proc, int64_t, IrVreg* res, int64_t level) {
  llvmEmitEchoParts({"call ", llvmEmitSymbolText(proc), "()"});
  // A false return means nothing was emitted and the arguments are still pending, so the ordinary
  // call can take over.
  if (!ownDescRead(proc, res, level))
    callCore(llvmEmitBackendName(proc), proc, res, level);
}

// proto plays the part of proc in callCore and gives the result type, calling convention and
// parameters. The pointer is loaded before callCore runs, so its load precedes those of the
// arguments.
void llvmEmitCallPtr(Symbol* proto, IrVreg* ptr, IrVreg* res, int64_t, int64_t level) {
  llvmEmitEchoParts({"callptr ", llvmEmitVregText(ptr)});
  llvmEmitLoadVreg(ptr);
  Dtype fn = dtypeAddrOf(DT_FUNCTION);
  if (ptr->dtype != fn || ptr->subtype != proto)
    llvmEmitSetVregDataType(ptr, fn, proto);
  callCore(llvmEmitOperandText(ptr), proto, res, level);
}

// The meaning of second depends on op: for a clear it is the number of bytes, for a move it is the
// source. bytes is used only by the move, where it is printed as a constant.
void llvmEmitMem(int32_t op, IrVreg* dst, IrVreg* second, int64_t bytes) {
  std::string text = "call void ";
  if (op == AST_OP_MEMCLEAR)
    llvmEmitEchoParts({"memclear ", llvmEmitVregText(dst)});
  else if (op == AST_OP_MEMMOVE)
    llvmEmitEchoParts({"memmove ", llvmEmitVregText(dst), " <= ", llvmEmitVregText(second)});
  else {
    // Swaps and stack clears are built only for the assembly back ends.
    diagErrorEx(ERR_INTERNAL, op == AST_OP_MEMSWAP ? "MEMSWAP" : op == AST_OP_STKCLEAR ? "STKCLEAR" : "MEM", 0,
                DIAG_COMMA, nullptr);
    return;
  }
  llvmEmitLoadVreg(dst);
  llvmEmitLoadVreg(second);
  Dtype bytePtr = dtypeAddrOf(DT_BYTE);
  llvmEmitSetVregDataType(dst, bytePtr, nullptr);
  if (op == AST_OP_MEMCLEAR) {
    llvmEmitUseIntrinsic(LLVM_INTR_MEMSET);
    // The memset variant named below takes its length as an i32, so the count is converted before
    // it is printed.
    llvmEmitSetVregDataType(second, DT_LONG, nullptr);
    text += "@llvm.memset.p0i8.i32( i8* " + llvmEmitOperandText(dst) + ", i8 0, i32 " +
            llvmEmitOperandText(second) + ", ";
  } else {
    // memmove allows source and destination to overlap, which memcpy would not.
    llvmEmitUseIntrinsic(LLVM_INTR_MEMMOVE);
    llvmEmitSetVregDataType(second, bytePtr, nullptr);
    text += "@llvm.memmove.p0i8.p0i8.i32( i8* " + llvmEmitOperandText(dst) + ", i8* " +
            llvmEmitOperandText(second) + ", i32 " + std::to_string(static_cast<uint64_t>(bytes)) + ", ";
  }
  // The closing operands are common to both intrinsics: an alignment of 1, which assumes nothing
  // about the addresses, and false for not volatile.
  llvmEmitWriteParts({text, "i32 1, i1 false )"});
}

namespace {

// The list object's address as the i8* the intrinsics and va_arg take.
std::string listAddress(IrVreg* list) {
  // A list in storage is turned into its address. A register or immediate is taken to hold the
  // address already. The vreg itself is changed, so callers keep the returned text and do not ask
  // twice.
  if (list->kind != IR_VREGTYPE_REG && list->kind != IR_VREGTYPE_IMM)
    llvmEmitVregForAccess(list);
  llvmEmitSetVregDataType(list, dtypeAddrOf(DT_BYTE), nullptr);
  return "i8* " + llvmEmitOperandText(list);
}

// The x86-64 System V read of the next argument, written out as the ABI
// describes it (from the register save area while the offset is below its
// limit, else from the overflow area) rather than as a va_arg instruction,
// whose lowering at -O0 loses the list's address when it is not a local.
void sysvVaArg(const std::string& list, IrVreg* t) {
  // Floating-point values come from the vector registers and everything else from the general
  // ones. The pointer test keeps a pointer to a double among the general ones.
  bool sse = symTypeInfo(t->dtype).dclass == DATACLASS_FLOAT && !dtypeIsPtr(t->dtype);
  std::string tag = "%struct.va_list";
  llvmEmitDefineVaList();
  IrVreg* ap = newTemp(dtypeAddrOf(DT_BYTE));
  IrVreg* offsetPtr = newTemp(dtypeAddrOf(DT_BYTE));
  IrVreg* offset = newTemp(DT_LONG);
  IrVreg* fits = newTemp(DT_BYTE);
  llvmEmitWriteParts({reg(ap), " = bitcast ", list, " to ", tag, "*"});
  // Field 0 holds the offset for general registers, field 1 the one for vector registers. Both
  // count in bytes from the start of the save area.
  llvmEmitWriteParts({reg(offsetPtr), " = getelementptr ", tag, ", ", tag, "* ", reg(ap), ", i32 0, i32 ",
                      (sse ? "1" : "0")});
  llvmEmitWriteParts({reg(offset), " = load i32, i32* ", reg(offsetPtr)});
  // 6 general registers of 8 bytes, then 8 vector registers of 16.
  llvmEmitWriteParts({reg(fits), " = icmp ule i32 ", reg(offset), ", ", (sse ? "160" : "40")});
  std::string inRegs = symNewLabelName(), inMemory = symNewLabelName(), done = symNewLabelName();
  llvmEmitWriteParts({"br i1 ", reg(fits), ", label %", inRegs, ", label %", inMemory});

  llvmEmitWriteLabelLine(inRegs);
  IrVreg* saveAreaPtr = newTemp(dtypeAddrOf(DT_BYTE));
  IrVreg* saveArea = newTemp(dtypeAddrOf(DT_BYTE));
  IrVreg* regAddr = newTemp(dtypeAddrOf(DT_BYTE));
  IrVreg* nextOffset = newTemp(DT_LONG);
  llvmEmitWriteParts({reg(saveAreaPtr), " = getelementptr ", tag, ", ", tag, "* ", reg(ap), ", i32 0, i32 3"});
  llvmEmitWriteParts({reg(saveArea), " = load i8*, i8** ", reg(saveAreaPtr)});
  llvmEmitWriteParts({reg(regAddr), " = getelementptr i8, i8* ", reg(saveArea), ", i32 ", reg(offset)});
  // The offset moves on by one register slot and is stored back into the list, so the next read
  // continues behind this argument.
  llvmEmitWriteParts({reg(nextOffset), " = add i32 ", reg(offset), ", ", (sse ? "16" : "8")});
  llvmEmitWriteParts({"store i32 ", reg(nextOffset), ", i32* ", reg(offsetPtr)});
  llvmEmitWriteParts({"br label %", done});

  llvmEmitWriteLabelLine(inMemory);
  IrVreg* areaPtr = newTemp(dtypeAddrOf(DT_BYTE));
  IrVreg* memAddr = newTemp(dtypeAddrOf(DT_BYTE));
  IrVreg* nextArea = newTemp(dtypeAddrOf(DT_BYTE));
  llvmEmitWriteParts({reg(areaPtr), " = getelementptr ", tag, ", ", tag, "* ", reg(ap), ", i32 0, i32 2"});
  llvmEmitWriteParts({reg(memAddr), " = load i8*, i8** ", reg(areaPtr)});
  // Overflow slots are 8 bytes for both classes here. That is enough because llvmEmitVarArgOp
  // sends only non-records of at most 8 bytes this way.
  llvmEmitWriteParts({reg(nextArea), " = getelementptr i8, i8* ", reg(memAddr), ", i32 8"});
  llvmEmitWriteParts({"store i8* ", reg(nextArea), ", i8** ", reg(areaPtr)});
  llvmEmitWriteParts({"br label %", done});

  llvmEmitWriteLabelLine(done);
  IrVreg* addr = newTemp(dtypeAddrOf(DT_BYTE));
  IrVreg* typed = newTemp(dtypeAddrOf(t->dtype));
  std::string type = llvmEmitTypeName(t->dtype, t->subtype);
  // Both paths yield just an address, and the typed load is written once after they meet. The phi
  // names inRegs and inMemory as predecessors, so neither path may open a further block before its
  // branch.
  llvmEmitWriteParts({reg(addr), " = phi i8* [ ", reg(regAddr), ", %", inRegs, " ], [ ", reg(memAddr), ", %",
                      inMemory, " ]"});
  llvmEmitWriteParts({reg(typed), " = bitcast i8* ", reg(addr), " to ", type, "*"});
  llvmEmitWriteParts({reg(t), " = load ", type, ", ", type, "* ", reg(typed)});
}

// The 32-bit x86 read: the list points at the next argument in the caller's
// argument area, each in slots of 4 bytes. llc's own va_arg would align a
// double or a 64-bit integer to 8 bytes where Windows lays it out.
void x86VaArg(const std::string& list, IrVreg* t) {
  std::string type = llvmEmitTypeName(t->dtype, t->subtype);
  // Rounds the size up to whole 4-byte slots: 1 becomes 4, 8 stays 8 and 10 becomes 12.
  int64_t step = (symCalcLen(t->dtype, t->subtype) + 3) / 4 * 4;
  IrVreg* ap = newTemp(dtypeAddrOf(dtypeAddrOf(DT_BYTE)));
  IrVreg* cur = newTemp(dtypeAddrOf(DT_BYTE));
  IrVreg* next = newTemp(dtypeAddrOf(DT_BYTE));
  IrVreg* typed = newTemp(dtypeAddrOf(t->dtype));
  // The list object holds a single pointer, so its address is viewed as i8** to read and update
  // that pointer.
  llvmEmitWriteParts({reg(ap), " = bitcast ", list, " to i8**"});
  llvmEmitWriteParts({reg(cur), " = load i8*, i8** ", reg(ap)});
  llvmEmitWriteParts({reg(next), " = getelementptr i8, i8* ", reg(cur), ", i32 ", std::to_string(step)});
  llvmEmitWriteParts({"store i8* ", reg(next), ", i8** ", reg(ap)});
  llvmEmitWriteParts({reg(typed), " = bitcast i8* ", reg(cur), " to ", type, "*"});
  // The slot guarantees only 4-byte alignment, and without the explicit align the load of a double
  // could assume more.
  llvmEmitWriteParts({reg(t), " = load ", type, ", ", type, "* ", reg(typed), ", align 4"});
}

}  // namespace

// A missing list emits nothing, and neither does a copy without a source or a va_arg without a
// result.
void llvmEmitVarArgOp(int32_t op, IrVreg* list, IrVreg* second, IrVreg* result) {
  if (list == nullptr)
    return;
  switch (op) {
    case AST_OP_VA_START:
      llvmEmitEchoParts({"va_start ", llvmEmitVregText(list)});
      llvmEmitUseIntrinsic(LLVM_INTR_VA_START);
      llvmEmitWriteParts({"call void @llvm.va_start( ", listAddress(list), " )"});
      break;
    case AST_OP_VA_END:
      llvmEmitEchoParts({"va_end ", llvmEmitVregText(list)});
      llvmEmitUseIntrinsic(LLVM_INTR_VA_END);
      llvmEmitWriteParts({"call void @llvm.va_end( ", listAddress(list), " )"});
      break;
    case AST_OP_VA_COPY: {
      if (second == nullptr)
        return;
      llvmEmitEchoParts({"va_copy ", llvmEmitVregText(list), " <= ", llvmEmitVregText(second)});
      llvmEmitUseIntrinsic(LLVM_INTR_VA_COPY);
      // listAddress can write lines of its own, so both addresses are worked out before the call
      // line is put together.
      std::string dst = listAddress(list);
      std::string src = listAddress(second);
      llvmEmitWriteParts({"call void @llvm.va_copy( ", dst, ", ", src, " )"});
      break;
    }
    case AST_OP_VA_ARG: {
      if (result == nullptr)
        return;
      llvmEmitEchoParts({"va_arg ", llvmEmitVregText(list)});
      std::string from = listAddress(list);
      // A register result is defined directly. Any other gets a temporary register, stored into it
      // after the read.
      IrVreg* t = result->kind == IR_VREGTYPE_REG ? result : irSharedAllocVreg(result->dtype, result->subtype);
      // sysvVaArg covers only values that fit one 8-byte slot and are not records. Others fall
      // through to the tests below, and what no hand-written read covers becomes a va_arg
      // instruction.
      if (cfgGetVaListKind() == VALIST_X86_64_SYSV && symCalcLen(t->dtype, t->subtype) <= 8 &&
          dtypeBasePtr(t->dtype) != DT_STRUCT)
        sysvVaArg(from, t);
      else if (cfgGetCpuFamily() == CFG_FAMILY_X86)
        x86VaArg(from, t);
      else
        llvmEmitWriteParts({llvmEmitOperandText(t), " = va_arg ", from, ", ", llvmEmitTypeName(t->dtype, t->subtype)});
      if (t != result)
        llvmEmitStoreInstr(result, t);
      break;
    }
    default:
      break;
  }
}
