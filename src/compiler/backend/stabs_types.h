// Stabs type descriptors, shared by the assembly back ends: the predefined
// types, the descriptor text of a symbol's type and the definitions of
// record and enum types, numbered from one counter per module.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "symbols/sym.h"

struct StabsTypeWriter {
  int64_t* nextType;                           // the module's next free type number
  const int64_t* baseNumbers;                  // per DataType, DT_COUNT entries
  void (*define)(const std::string& text);     // writes a type definition record
  std::string (*debugName)(Symbol* sym);       // a record's or enum's name

  std::string typeText(Symbol* sym, int64_t count);
  std::string baseText(Dtype dt, Symbol* sub, int64_t count, Symbol* self);
  std::string pointerText(Dtype& dt);

 private:
  void recordType(Symbol* udt, int64_t count);
  void enumType(Symbol* enm);
};

// The 17 predefined type definitions, numbered 1 to 17 in this order; the
// string descriptor's layout follows the pointer size.
std::vector<std::string> stabsPredefinedTypes(int64_t pointerBytes);
