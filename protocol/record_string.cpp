/*
 * Moves text in and out of fixed-size TWAIN string fields; the views that reading returns point
 * into the field itself, so they last only as long as it does.
 */
#include "protocol/record_string.h"

#include <algorithm>
#include <cstring>

namespace Pictavo {

namespace {

template <std::size_t N>
std::string_view FieldText(const char (&field)[N]) {
  const auto end = std::find(std::begin(field), std::end(field), '\0');
  return std::string_view(field, static_cast<std::size_t>(end - std::begin(field)));
}

}  // namespace

std::string_view RecordString(const TW_STR32& field) { return FieldText(field); }
std::string_view RecordString(const TW_STR255& field) { return FieldText(field); }

bool StoreWholeRecordString(TW_STR255& field, std::string_view text) {
  std::memset(field, 0, sizeof(field));
  // The field is already cleared, so a refusal leaves it empty. An embedded zero is refused
  // because reading would stop there and give a shorter name.
  if (text.size() >= sizeof(field) || text.find('\0') != std::string_view::npos) return false;
  if (!text.empty()) std::memcpy(field, text.data(), text.size());
  return true;
}

void StoreRecordString(TW_STR32& field, std::string_view text) {
  const std::size_t length = std::min(text.size(), TW_STR32_CHARS);
  std::memset(field, 0, sizeof(field));
  if (length > 0) std::memcpy(field, text.data(), length);  // an empty view may have no data at all
}

}  // namespace Pictavo
