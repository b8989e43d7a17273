#pragma once
// Reads packed DIBs back for tests, byte by byte and independently of the code under test: the
// tests' one decoder, the twin of dib_builder.h. It reads what the system delivers (a 40-byte
// info header, one plane, BI_RGB, 1, 4, 8 or 24 bits, the colour table, then the rows in the
// order the height's sign gives) and refuses anything else or anything that does not fit.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace Pictavo::Test {

struct DecodedDib {
  std::int32_t width = 0;
  std::int32_t height = 0;  // as stored: positive for bottom-up
  std::uint16_t bitCount = 0;
  std::uint32_t compression = 0;
  std::uint32_t clrUsed = 0;
  std::int32_t xPelsPerMeter = 0;
  std::int32_t yPelsPerMeter = 0;
  std::size_t blockSize = 0;  // the bytes given to the decoder
  std::size_t dibSize = 0;    // the bytes its header, table and rows take
  bool paddingZero = true;    // every row's padding bytes are 0
  std::vector<std::uint32_t> table;   // 0x00RRGGBB
  std::vector<std::uint32_t> values;  // the raw sample, top row first: an index, or 0x00RRGGBB for 24 bits

  std::int32_t Rows() const { return height < 0 ? -height : height; }
  std::uint32_t Value(std::int32_t x, std::int32_t y) const {
    return values[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
  }
  // Resolved through the table; an index past the table gives kNoColour.
  std::uint32_t Colour(std::int32_t x, std::int32_t y) const;
  std::uint32_t Grey(std::int32_t x, std::int32_t y) const { return Colour(x, y) & 0xFF; }
  // Whether every index lies inside the table (always true for 24 bits).
  bool IndexesInTable() const;
};

inline constexpr std::uint32_t kNoColour = 0xFF000000u;  // never a 0x00RRGGBB colour

std::optional<DecodedDib> DecodeDib(std::span<const std::byte> block);

}  // namespace Pictavo::Test
