// Source fault SF-4: the default colour table of an indexed DIB that came without one.
#include "twain/source_fault_color_table.h"

#include <algorithm>
#include <new>

#include "platform/dib_writer.h"

namespace Pictavo {
namespace {

// Entry i of the default table of an n-entry table: evenly spaced greys from black to white,
// which for two entries are black and white.
std::uint32_t GreyLevel(std::uint32_t i, std::uint32_t entries) { return i * 255 / (entries - 1); }

}  // namespace

bool LacksColorTable(Dib::Bytes block) noexcept {
  const std::optional<Dib::Layout> layout = Dib::ReadHeader(block);
  // Only info headers of indexed, uncoded DIBs whose biClrUsed is 0: the header then counts
  // the full table of 2^bits entries.
  if (!layout || layout->Core() || !layout->Indexed() || layout->compression != Dib::kCompressionRgb) return false;
  if (Dib::ReadU32(block, Dib::kInfoClrUsedOffset) != 0) return false;
  // The bits must end exactly at the block's end: anything else is a DIB cut short, not one
  // without a table.
  return block.size() >= layout->colorTableOffset && block.size() - layout->colorTableOffset == layout->imageSize;
}

std::optional<std::vector<std::byte>> WithDefaultColorTable(Dib::Bytes block) {
  if (!LacksColorTable(block)) return std::nullopt;
  const std::optional<Dib::Layout> layout = Dib::ReadHeader(block);
  const std::uint32_t entries = layout->colorCount;
  try {
    std::vector<std::byte> repaired(block.size() + std::size_t{entries} * Dib::kRgbQuadSize);
    std::copy_n(block.begin(), layout->colorTableOffset, repaired.begin());
    for (std::uint32_t i = 0; i < entries; ++i) {
      Dib::WriteTableColor(repaired, layout->colorTableOffset, i, GreyLevel(i, entries) * 0x010101u);
    }
    std::copy(block.begin() + static_cast<std::ptrdiff_t>(layout->colorTableOffset), block.end(),
              repaired.begin() + static_cast<std::ptrdiff_t>(layout->colorTableOffset + std::size_t{entries} * Dib::kRgbQuadSize));
    return repaired;
  } catch (const std::bad_alloc&) {
    return std::nullopt;  // refused like any DIB that cannot be used
  }
}

}  // namespace Pictavo
