// Source fault SF-4: the default colour table of an indexed DIB that came without one.
#include "twain/source_fault_color_table.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace Pictavo {
namespace {

constexpr std::size_t kClrUsedOffset = 32;
constexpr std::size_t kRgbQuadSize = 4;

// Entry i of the default table of an n-entry table: evenly spaced greys from black to white,
// which for two entries are black and white.
std::byte GreyLevel(std::uint32_t i, std::uint32_t entries) {
  return static_cast<std::byte>(i * 255 / (entries - 1));
}

}  // namespace

std::optional<std::vector<std::byte>> WithDefaultColorTable(Dib::Bytes block) {
  const std::optional<Dib::Layout> layout = Dib::ReadHeader(block);
  // Only info headers of indexed, uncoded DIBs whose biClrUsed is 0: the header then counts
  // the full table of 2^bits entries.
  if (!layout || layout->Core() || !layout->Indexed() || layout->compression != Dib::kCompressionRgb) {
    return std::nullopt;
  }
  if (Dib::ReadU32(block, kClrUsedOffset) != 0) return std::nullopt;
  // The bits must end exactly at the block's end: anything else is a DIB cut short, not one
  // without a table.
  if (block.size() < layout->colorTableOffset || block.size() - layout->colorTableOffset != layout->imageSize) {
    return std::nullopt;
  }
  const std::uint32_t entries = layout->colorCount;
  try {
    std::vector<std::byte> repaired(block.size() + std::size_t{entries} * kRgbQuadSize);
    std::copy_n(block.begin(), layout->colorTableOffset, repaired.begin());
    std::byte* table = repaired.data() + layout->colorTableOffset;
    for (std::uint32_t i = 0; i < entries; ++i) {
      const std::byte grey = GreyLevel(i, entries);
      const std::byte quad[kRgbQuadSize] = {grey, grey, grey, std::byte{0}};  // blue, green, red, reserved
      std::memcpy(table + std::size_t{i} * kRgbQuadSize, quad, kRgbQuadSize);
    }
    std::copy(block.begin() + static_cast<std::ptrdiff_t>(layout->colorTableOffset), block.end(),
              table + std::size_t{entries} * kRgbQuadSize);
    return repaired;
  } catch (const std::bad_alloc&) {
    return std::nullopt;  // refused like any DIB that cannot be used
  }
}

}  // namespace Pictavo
