// LLVM constants, operand texts of vregs, the readable vreg texts of the
// echo comments, and the escaping of string bytes inside c"..." constants.
#include <algorithm>
#include <charconv>
#include <cstring>

#include "backend/llvm/llvm.h"
#include "base/text.h"

namespace {

// Turns constants, vregs and string bytes into text for the LLVM output. Instruction operands go
// through llvmEmitOperandText, which sends immediates to the constant writers and symbols to their
// backend names, while llvmEmitVregText builds a looser form meant for reading. Both write
// integers and register numbers with numbered. The literal writers append to the caller's string
// and share hexByte for escapes.
constexpr char hexDigits[] = "0123456789ABCDEF";

void hexByte(std::string& out, uint32_t byte) {
  out += '\\';
  out += hexDigits[(byte >> 4) & 0xF];
  out += hexDigits[byte & 0xF];
}

bool isFloat(Dtype dtype) { return symTypeInfo(dtype).dclass == DATACLASS_FLOAT; }

}  // namespace

namespace {

constexpr char digitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// prefix followed by the decimal value, built from the end in one buffer:
// operand texts are made for every instruction written.
std::string numbered(std::string_view prefix, int64_t value) {
  // An int64_t needs at most 20 characters with its sign, so 12 remain for the prefix; a longer
  // prefix would run off the front.
  char buf[32];
  char* end = buf + sizeof buf;
  char* at = end;
  // Negating in unsigned arithmetic keeps the smallest int64_t defined: it becomes 2^63.
  uint64_t u = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  // Two digits per division: 1234 writes 34, leaves 12, and the step after the loop writes 12.
  while (u >= 100) {
    const char* pair = digitPairs + 2 * (u % 100);
    u /= 100;
    *--at = pair[1];
    *--at = pair[0];
  }
  if (u >= 10) {
    *--at = digitPairs[2 * u + 1];
    *--at = digitPairs[2 * u];
  } else {
    *--at = static_cast<char>('0' + u);
  }
  if (value < 0)
    *--at = '-';
  for (size_t i = prefix.size(); i-- > 0;)
    *--at = prefix[i];
  return std::string(at, end);
}

}  // namespace

std::string llvmEmitConstInt(int64_t value) { return numbered({}, value); }

// The integer types in the range tested take a bare number. Others need a constant expression that
// starts from a DT_INTEGER: inttoptr for pointers, trunc for narrower types.
std::string llvmEmitConstIntExpr(Dtype dtype, Symbol* subtype, int64_t value) {
  Dtype bp = dtypeBasePtr(dtype);
  if (bp >= DT_INTEGER && bp <= DT_ULONG)
    return numbered({}, value);
  std::string text = dtypeIsPtr(dtype) ? "inttoptr " : "trunc ";
  return text + "(" + llvmEmitTypeName(DT_INTEGER, nullptr) + " " + std::to_string(value) + " to " +
         llvmEmitTypeName(dtype, subtype) + ")";
}

// Writes the bits of the double, highest nibble first, so no decimal rounding occurs: 1.0 gives
// 0x3FF0000000000000.
std::string llvmEmitConstFloat(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  char buf[18] = {'0', 'x'};
  for (int i = 0; i < 16; i++)
    buf[2 + i] = hexDigits[(bits >> (60 - 4 * i)) & 0xF];
  // The buffer has no terminating zero, so the length is passed.
  return std::string(buf, sizeof buf);
}

bool llvmEmitIsStringConst(const Symbol* sym) {
  if (sym->symClass != SYM_VAR)
    return false;
  Dtype bp = dtypeBasePtr(sym->dtype);
  return bp == DT_ZSTRING || bp == DT_WSTRING || bp == DT_FIXSTR;
}

bool llvmEmitHasByteStorage(const Symbol* sym) {
  if (!llvmEmitIsStringConst(sym) || (sym->attrib & SYM_ATTRIB_REF) || sym->var.dimCount != 0)
    return false;
  Dtype st;
  Symbol* ss;
  // The declared type is a string here, but the storage type can differ, so it is tested as well.
  symGetStorageType(sym, &st, &ss);
  Dtype bp = dtypeBasePtr(st);
  return bp == DT_ZSTRING || bp == DT_WSTRING || bp == DT_FIXSTR;
}

// Offset, index and multiplier are not part of the result, so a memory vreg must have its address
// computed before its text is used as an operand.
std::string llvmEmitOperandText(const IrVreg* v) {
  switch (v->kind) {
    case IR_VREGTYPE_IMM:
      if (isFloat(v->dtype)) {
        double x = irVregImmF(v);
        // A single constant must be exactly representable as a float.
        if (dtypeBasePtr(v->dtype) == DT_SINGLE)
          x = static_cast<double>(static_cast<float>(x));
        return llvmEmitConstFloat(x);
      }
      if (dtypeIsPtr(v->dtype))
        return llvmEmitConstIntExpr(v->dtype, v->subtype, v->value);
      // TRUE arrives as -1; a boolean holds it as 1.
      if (dtypeBasePtr(v->dtype) == DT_BOOLEAN)
        return v->value != 0 ? "1" : "0";
      // This must come before the fallback, because trunc cannot produce a type wider than its
      // source.
      if (symTypeInfo(v->dtype).size == 8)
        return llvmEmitConstInt(v->value);
      return llvmEmitConstIntExpr(v->dtype, v->subtype, v->value);
    case IR_VREGTYPE_REG:
      if (v->sym == nullptr)
        return numbered("%vr", v->regNum);
      // A register that still carries a symbol stands for that symbol's address and is named
      // below.
      break;
    default:
      break;
  }
  if (v->sym == nullptr)
    return "null";
  Symbol* sym = v->sym;
  if (sym->symClass == SYM_LABEL)
    return llvmEmitLabelAddress(sym);
  // The storage is a byte array, so its address is cast to a pointer to the string type. This
  // inline form is a constant expression and suits globals only; llvmEmitVregForAccess emits an
  // instruction for locals.
  if (llvmEmitHasByteStorage(sym))
    return "bitcast (" + llvmEmitGlobalTypeText(sym) + "* " + llvmEmitBackendName(sym) + " to " +
           llvmEmitTypeName(dtypeAddrOf(sym->dtype & ~DT_CONST_MASK), nullptr) + ")";
  return llvmEmitBackendName(sym);
}

// The alias wins over the name. The view points at the symbol's own characters, so it must not
// outlive them.
std::string_view llvmEmitSymbolText(const Symbol* sym) {
  if (sym == nullptr)
    return "";
  if (sym->alias != nullptr)
    return sym->alias;
  return sym->name != nullptr ? sym->name : "";
}

// Parts are appended in a fixed order: symbol A with index vr3, offset 8 and multiplier 4 reads
// A+vr3+8*4. A negative offset reads +-4.
std::string llvmEmitVregText(const IrVreg* v) {
  if (v == nullptr)
    return "";
  // Most are a register or a variable as it is.
  bool bare = v->kind == IR_VREGTYPE_IMM || (v->indexVreg == nullptr && v->offset == 0 && v->multiplier == 0);
  if (bare && v->kind == IR_VREGTYPE_REG && v->sym == nullptr)
    return numbered("vr", v->regNum);
  if (bare && v->kind != IR_VREGTYPE_IMM)
    return std::string(llvmEmitSymbolText(v->sym));
  if (v->kind == IR_VREGTYPE_IMM && !isFloat(v->dtype))
    return numbered({}, v->value);
  std::string text;
  switch (v->kind) {
    case IR_VREGTYPE_IMM:
      if (isFloat(v->dtype)) {
        // The text of printf's %.17g, without printf's cost.
        char buf[40];
        // to_chars adds no terminating zero, so the text is taken up to the returned end.
        char* end = std::to_chars(buf, buf + sizeof buf, irVregImmF(v), std::chars_format::general, 17).ptr;
        text.assign(buf, end);
      } else {
        text = numbered({}, v->value);
      }
      break;
    case IR_VREGTYPE_REG:
      if (v->sym != nullptr)
        text = llvmEmitSymbolText(v->sym);
      else
        text = numbered("vr", v->regNum);
      break;
    default:
      text = llvmEmitSymbolText(v->sym);
      break;
  }
  if (v->kind != IR_VREGTYPE_IMM) {
    if (v->indexVreg != nullptr) {
      // Without a symbol the text starts with the index, with no leading plus.
      if (!text.empty())
        text += "+";
      text += llvmEmitVregText(v->indexVreg);
    }
    if (v->offset != 0)
      text += "+" + std::to_string(v->offset);
    if (v->multiplier != 0)
      text += "*" + std::to_string(v->multiplier);
  }
  return text;
}

// Writes exactly count encoded bytes: longer input is cut, shorter input is padded with zeros.
// With count 5, the two bytes Hi give Hi\00\00\00.
void llvmEmitZStringLiteral(std::string& out, int64_t count, const char* bytes, int64_t length) {
  int64_t n = count < length ? count : length;
  for (int64_t i = 0; i < n; i++) {
    // Going through unsigned char keeps bytes from 0x80 up from turning negative in the escape
    // test.
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (zstrCharNeedsEscape(c, '"'))
      hexByte(out, c);
    else
      out += static_cast<char>(c);
  }
  for (int64_t i = n; i < count; i++)
    out += "\\00";
}

// Here count and length are in characters, and each one fills wcharSize bytes.
void llvmEmitWStringLiteral(std::string& out, int64_t count, const char32_t* chars, int64_t length,
                            int64_t wcharSize) {
  int64_t n = count < length ? count : length;
  for (int64_t i = 0; i < n; i++) {
    uint32_t c = chars[i];
    if (zstrCharNeedsEscape(static_cast<int32_t>(c), '"')) {
      // Lowest byte first: 0x20AC with a wcharSize of 2 becomes \AC\20.
      for (int64_t b = 0; b < wcharSize; b++)
        hexByte(out, (c >> (8 * b)) & 0xFF);
    } else {
      // An unescaped character is its own low byte, and zeros fill the rest: A becomes A\00 at two
      // bytes.
      out += static_cast<char>(c);
      for (int64_t b = 1; b < wcharSize; b++)
        out += "\\00";
    }
  }
  for (int64_t i = n; i < count; i++)
    for (int64_t b = 0; b < wcharSize; b++)
      out += "\\00";
}
