// The error and warning message tables, expanded from diag_messages.def: error
// N is element N - 1, warning W row W - 1 with its level.
#include <iterator>

#include "base/diag.h"

namespace {

// The numbers of the rows, in table order, so a row out of place or a gap in
// the numbering fails to compile.
constexpr int32_t ErrorRowNumbers[] = {
#define DIAG_ERROR(number, name, text) number,
#define DIAG_WARNING(number, name, level, text)
#include "base/diag_messages.def"
#undef DIAG_ERROR
#undef DIAG_WARNING
};

constexpr int32_t WarningRowNumbers[] = {
#define DIAG_ERROR(number, name, text)
#define DIAG_WARNING(number, name, level, text) number,
#include "base/diag_messages.def"
#undef DIAG_ERROR
#undef DIAG_WARNING
};

consteval bool rowsInNumberOrder() {
  if (std::size(ErrorRowNumbers) != DIAG_ERROR_COUNT || std::size(WarningRowNumbers) != DIAG_WARNING_COUNT)
    return false;
  for (size_t i = 0; i < std::size(ErrorRowNumbers); i++)
    if (ErrorRowNumbers[i] != int32_t(i + 1)) return false;
  for (size_t i = 0; i < std::size(WarningRowNumbers); i++)
    if (WarningRowNumbers[i] != int32_t(i + 1)) return false;
  return true;
}

consteval bool allTextsPresent() {
  for (const char* text : ErrorMessageTable)
    if (!text) return false;
  for (const WarningRow& row : WarningTable)
    if (!row.text || row.level < 0 || row.level > 3) return false;
  return true;
}

}  // namespace

constexpr std::array<const char*, DIAG_ERROR_COUNT> ErrorMessageTable = {
#define DIAG_ERROR(number, name, text) text,
#define DIAG_WARNING(number, name, level, text)
#include "base/diag_messages.def"
#undef DIAG_ERROR
#undef DIAG_WARNING
};

constexpr std::array<WarningRow, DIAG_WARNING_COUNT> WarningTable = {{
#define DIAG_ERROR(number, name, text)
#define DIAG_WARNING(number, name, level, text) {level, text},
#include "base/diag_messages.def"
#undef DIAG_ERROR
#undef DIAG_WARNING
}};

static_assert(rowsInNumberOrder());
static_assert(allTextsPresent());

const char* diagErrorText(int32_t number) {
  return number >= 1 && number <= DIAG_ERROR_COUNT ? ErrorMessageTable[number - 1] : "";
}
