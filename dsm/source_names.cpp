#include "dsm/source_names.h"

#include <algorithm>

#include "protocol/twain_records.h"

namespace Pictavo::Dsm {

bool IsUsableSourceName(std::string_view name) {
  return !name.empty() && name.size() <= TW_STR32_CHARS && std::none_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

}  // namespace Pictavo::Dsm
