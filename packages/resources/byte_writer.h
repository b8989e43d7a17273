#pragma once
// Little-endian byte output for the resource generator.
#include <cstdint>
#include <string_view>
#include <vector>

namespace Pictavo::Resources {

using TBytes = std::vector<std::uint8_t>;

inline void PutU8(TBytes& out, std::uint8_t value) { out.push_back(value); }
inline void PutU16(TBytes& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}
inline void PutU32(TBytes& out, std::uint32_t value) {
  PutU16(out, static_cast<std::uint16_t>(value));
  PutU16(out, static_cast<std::uint16_t>(value >> 16));
}
inline void PutBytes(TBytes& out, const TBytes& bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }
// ASCII text as UTF-16 code units with a terminating zero (every text here is ASCII).
inline void PutWideZ(TBytes& out, std::string_view text) {
  for (const char c : text) PutU16(out, static_cast<std::uint8_t>(c));
  PutU16(out, 0);
}
inline void PadTo4(TBytes& out) {
  while (out.size() % 4 != 0) out.push_back(0);
}
inline void SetU16(TBytes& out, std::size_t at, std::uint16_t value) {
  out[at] = static_cast<std::uint8_t>(value);
  out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace Pictavo::Resources
