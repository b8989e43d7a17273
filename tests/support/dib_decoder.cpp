/*
 * Checks a packed DIB against the one layout it accepts and unpacks it into a DecodedDib.
 * DecodeDib validates the header before it uses any size taken from it, then checks that the table
 * and all rows fit, and only then reads samples. The values end up top row first whatever the
 * stored order, so Value and Colour need no knowledge of it.
 */
#include "tests/support/dib_decoder.h"

#include <limits>

#include "tests/support/dib_builder.h"

namespace Pictavo::Test {
namespace {

constexpr std::size_t kHeaderSize = 40;

// Walks from the last byte to the first, so the bytes 34 12 read as 0x1234. The caller checks the
// bounds.
std::uint32_t Load(std::span<const std::byte> bytes, std::size_t at, int width) {
  std::uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) {
    value = value << 8 | std::to_integer<std::uint32_t>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

}  // namespace

std::uint32_t DecodedDib::Colour(std::int32_t x, std::int32_t y) const {
  const std::uint32_t value = Value(x, y);
  if (bitCount > 8) return value;
  return value < table.size() ? table[value] : kNoColour;
}

bool DecodedDib::IndexesInTable() const {
  if (bitCount > 8) return true;
  for (const std::uint32_t value : values) {
    if (value >= table.size()) return false;
  }
  return true;
}

std::optional<DecodedDib> DecodeDib(std::span<const std::byte> block) {
  if (block.size() < kHeaderSize || Load(block, 0, 4) != kHeaderSize || Load(block, 12, 2) != 1) return std::nullopt;
  DecodedDib dib;
  dib.blockSize = block.size();
  dib.width = static_cast<std::int32_t>(Load(block, 4, 4));
  dib.height = static_cast<std::int32_t>(Load(block, 8, 4));
  dib.bitCount = static_cast<std::uint16_t>(Load(block, 14, 2));
  dib.compression = Load(block, 16, 4);
  dib.xPelsPerMeter = static_cast<std::int32_t>(Load(block, 24, 4));
  dib.yPelsPerMeter = static_cast<std::int32_t>(Load(block, 28, 4));
  dib.clrUsed = Load(block, 32, 4);
  const unsigned bits = dib.bitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return std::nullopt;
  // The smallest 32-bit height has no positive counterpart, so negating it in Rows() would
  // overflow.
  if (dib.compression != 0 || dib.width <= 0 || dib.height == 0 ||
      dib.height == std::numeric_limits<std::int32_t>::min()) {
    return std::nullopt;
  }
  const std::size_t fullTable = bits <= 8 ? std::size_t{1} << bits : 0;
  if (dib.clrUsed > (bits <= 8 ? fullTable : 256)) return std::nullopt;
  // A clrUsed of 0 means a full table for indexed images, 256 entries at 8 bits, and no table at
  // 24 bits.
  const std::size_t entries = dib.clrUsed != 0 ? dib.clrUsed : fullTable;
  const std::size_t stride = DibStride(dib.width, dib.bitCount);
  const auto rows = static_cast<std::size_t>(dib.Rows());
  const std::size_t bitsOffset = kHeaderSize + entries * 4;
  // Dividing the space left by the stride avoids a product of stride and rows that could overflow.
  if (block.size() < bitsOffset || (block.size() - bitsOffset) / stride < rows) return std::nullopt;
  dib.dibSize = bitsOffset + stride * rows;

  for (std::size_t i = 0; i < entries; ++i) dib.table.push_back(Load(block, kHeaderSize + i * 4, 3));
  const auto width = static_cast<std::size_t>(dib.width);
  const std::size_t usedBytes = (width * bits + 7) / 8;
  dib.values.resize(width * rows);
  for (std::size_t y = 0; y < rows; ++y) {
    const std::size_t stored = dib.height > 0 ? rows - 1 - y : y;  // bottom-up: the top row comes last
    const std::size_t row = bitsOffset + stored * stride;
    for (std::size_t x = 0; x < width; ++x) {
      std::uint32_t value;
      if (bits == 24) {
        value = Load(block, row + x * 3, 3);
      } else {
        const std::size_t bit = x * bits;
        // Samples are packed from the high bits down: at 4 bits, x = 1 starts at bit 4, so the
        // shift is 8 - 4 - 4 = 0 and the mask 15.
        value = (std::to_integer<std::uint32_t>(block[row + bit / 8]) >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
      }
      dib.values[y * width + x] = value;
    }
    for (std::size_t pad = usedBytes; pad < stride; ++pad) {
      if (block[row + pad] != std::byte{0}) dib.paddingZero = false;
    }
  }
  return dib;
}

}  // namespace Pictavo::Test
