/*
 * Turns a symbol's type into stabs descriptor text. typeText settles descriptors, references and
 * array bounds, then hands over to baseText, which peels off pointer levels and names what remains
 * by number. A record or enum is defined through the define callback on first use and its number
 * kept in the symbol, so later uses write only the number. recordType returns to typeText for its
 * fields, which makes the walk recursive. New numbers come from the shared *nextType, which has to
 * start above the predefined 17.
 */
#include "backend/stabs_types.h"

namespace {

std::string plainName(const Symbol* sym) { return sym->name != nullptr ? sym->name : ""; }

}  // namespace

// The position of void matters: the "7" written by baseText and typeText refers to it. With 8-byte
// pointers the string record is 24 bytes, with data at bit 0, len at bit 64 and size at bit 128.
std::vector<std::string> stabsPredefinedTypes(int64_t pointerBytes) {
  std::string p = std::to_string(8 * pointerBytes);
  std::string data = pointerBytes == 8 ? "*2" : "15";
  return {"integer:t1=-1",   "void:t7=-11",      "byte:t2=-6",     "ubyte:t3=-5",   "char:t4=-2",
          "short:t5=-3",     "ushort:t6=-7",     "uinteger:t8=-8", "longint:t9=-31", "ulongint:t10=-32",
          "single:t11=-12",  "double:t12=-13",
          "string:t13=s" + std::to_string(3 * pointerBytes) + "data:" + data + ",0," + p + ";len:1," + p + "," + p +
              ";size:1," + std::to_string(16 * pointerBytes) + "," + p + ";;",
          "fixstr:t14=-2",   "pchar:t15=*4;",    "boolean:t16=@s8;-16", "va_list:t17=-11"};
}

std::string StabsTypeWriter::pointerText(Dtype& dt) {
  std::string text;
  // Strips dt in place, so the caller goes on with the pointee. Two levels with the counter at 18
  // give "18=*19=*", to which the base type must be appended.
  while (dtypeIsPtr(dt)) {
    dt = dtypeDeref(dt);
    text += std::to_string((*nextType)++) + "=*";
  }
  return text;
}

std::string StabsTypeWriter::baseText(Dtype dt, Symbol* sub, int64_t count, Symbol* self) {
  std::string text;
  if (dtypeIsPtr(dt))
    text += pointerText(dt);
  switch (dtypeBase(dt)) {
    case DT_ENUM:
      if (sub == nullptr || sub->symClass != SYM_ENUM) {
        text += std::to_string(baseNumbers[DT_ENUM]);
        break;
      }
      if (sub->enm.debugTypeNo <= 0)
        enumType(sub);
      text += std::to_string(sub->enm.debugTypeNo);
      break;
    case DT_STRUCT: {
      // Without a subtype the symbol itself may be the record.
      Symbol* udt = sub != nullptr ? sub : self;
      if (udt == nullptr || udt->symClass != SYM_STRUCT) {
        text += "7";
        break;
      }
      if (udt->udt.debugTypeNo <= 0)
        recordType(udt, count);
      text += std::to_string(udt->udt.debugTypeNo);
      break;
    }
    case DT_FUNCTION:
      text += std::to_string((*nextType)++) + "=f" + typeText(sub, 0);
      break;
    case DT_FWDREF:
      text += "7";
      break;
    default: {
      auto index = static_cast<size_t>(dtypeBase(dt));
      text += std::to_string(index < static_cast<size_t>(DT_COUNT) ? baseNumbers[index] : 0);
      break;
    }
  }
  return text;
}

std::string StabsTypeWriter::typeText(Symbol* sym, int64_t dims) {
  if (sym == nullptr)
    return "7";
  std::string text;
  Dtype dt;
  Symbol* sub;
  int64_t count = 0;
  if (sym->attrib & SYM_ATTRIB_PARAMVAR_BYDESC) {
    dt = DT_STRUCT;
    sub = sym->var.descType;
    count = sym->var.dimCount;
  } else {
    dt = dtypeBasePtr(sym->dtype);
    sub = sym->subtype;
    if (sym->symClass == SYM_VAR || sym->symClass == SYM_FIELD) {
      if (sym->attrib & SYM_ATTRIB_REF)
        dt = dtypeAddrOf(dt);
      if (sym->var.dimCount >= 1) {
        text += std::to_string((*nextType)++) + "=";
        // Without a count the declared bounds are used, one "ar1" range per dimension under a
        // single type number. A count of 3 gives "ar1;0;2;" instead.
        if (dims < 1) {
          for (int64_t d = 0; d < sym->var.dimCount && sym->var.dims != nullptr; d++)
            text += "ar1;" + std::to_string(sym->var.dims[d].lbound) + ";" +
                    std::to_string(sym->var.dims[d].ubound) + ";";
        } else {
          text += "ar1;0;" + std::to_string(dims - 1) + ";";
        }
      }
      if ((sym->attrib & SYM_ATTRIB_DESCRIPTOR) && sym->var.describes != nullptr)
        count = sym->var.describes->var.dimCount;
    }
  }
  if (count < 0)
    count = 1;
  // Fixed-length text is an array of its characters.
  Dtype bp = dtypeBasePtr(dt);
  if ((sym->symClass == SYM_VAR || sym->symClass == SYM_FIELD) && !dtypeIsPtr(bp) &&
      (bp == DT_ZSTRING || bp == DT_FIXSTR || bp == DT_WSTRING) && sym->length > 0) {
    // The length is in bytes: 20 bytes of 4-byte characters give the range 0 to 4.
    int64_t unit = bp == DT_WSTRING ? symWcharSize() : 1;
    return text + std::to_string((*nextType)++) + "=ar1;0;" + std::to_string(sym->length / unit - 1) + ";" +
           baseText(dt, sub, count, sym);
  }
  return text + baseText(dt, sub, count, sym);
}

void StabsTypeWriter::recordType(Symbol* udt, int64_t dims) {
  // The number is stored before the fields are walked, so a field that leads back to this record
  // finds it and the recursion ends.
  udt->udt.debugTypeNo = (*nextType)++;
  std::string text = debugName(udt) + ":Tt" + std::to_string(udt->udt.debugTypeNo) + "=s" +
                     std::to_string(udt->length);
  for (Symbol* field = symUdtFirstField(udt); field != nullptr; field = symUdtNextField(field)) {
    if (field->attrib & SYM_ATTRIB_DYNAMIC)
      continue;
    // Stabs wants bits: a 5-bit field at byte 4, bit position 3, gives "35,5".
    int64_t bitOffset = 8 * field->offset + (field->var.bits != 0 ? field->var.bitPos : 0);
    int64_t bitSize = field->var.bits != 0 ? field->var.bits : 8 * symGetVarTotalSize(field);
    text += plainName(field) + ":" + typeText(field, dims) + "," + std::to_string(bitOffset) + "," +
            std::to_string(bitSize) + ";";
  }
  define(text + ";");
}

void StabsTypeWriter::enumType(Symbol* enm) {
  enm->enm.debugTypeNo = (*nextType)++;
  std::string text = debugName(enm) + ":T" + std::to_string(enm->enm.debugTypeNo) + "=e";
  for (Symbol* c = symEnumFirstConst(enm); c != nullptr; c = symNextConst(c))
    text += plainName(c) + ":" + std::to_string(c->con.value.i) + ",";
  define(text + ";");
}
