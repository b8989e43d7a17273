/*
 * Checks a name's length in bytes, not in displayed characters, and looks for control characters.
 */
#include "dsm/source_names.h"

#include "dsm/control_characters.h"
#include "protocol/twain_records.h"

namespace Pictavo::Dsm {

bool IsUsableSourceName(std::string_view name) {
  return !name.empty() && name.size() <= TW_STR32_CHARS && !HasControlCharacters(name);
}

}  // namespace Pictavo::Dsm
