#pragma once
// Builds packed DIBs byte by byte for tests, independently of the code under test: any
// header kind, bit count, colour table, masks and row order, and puts them in global blocks.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/win32.h"

namespace Pictavo::Test {

enum class DibHeaderKind { Core, Info, V4, V5 };  // 12, 40, 108 and 124 bytes

// What a test DIB holds, field by field: BuildDib writes exactly this.
struct DibDescription {
  int width = 1;
  int height = 1;  // rows; written negative when topDown
  std::uint16_t bitCount = 24;
  bool topDown = false;
  DibHeaderKind header = DibHeaderKind::Info;
  std::uint32_t clrUsed = 0;         // written as is (info headers)
  std::vector<std::uint32_t> table;  // 0x00RRGGBB, every entry written
  bool bitfields = false;            // BI_BITFIELDS with these masks
  std::uint32_t redMask = 0, greenMask = 0, blueMask = 0;
  // Raw pixel values, row 0 at the top: the index for 1, 4 and 8 bits, otherwise the
  // little-endian value of bitCount bits (24 and 32 bits BI_RGB: 0x00RRGGBB).
  std::vector<std::uint32_t> pixels;
};

// A description of the given size and bit count with these pixels; everything else default.
DibDescription MakeDibDescription(int width, int height, std::uint16_t bitCount, std::vector<std::uint32_t> pixels);
// `count` colours 0, step, 2 * step, ... (0x00RRGGBB, wrapping at 24 bits).
std::vector<std::uint32_t> ColourRamp(std::size_t count, std::uint32_t step);
// The colours indices stand for in a table; an index past the table reads as black, as GDI
// reads it.
std::vector<std::uint32_t> TableColours(const std::vector<std::uint32_t>& table,
                                        const std::vector<std::uint32_t>& indices);

std::uint32_t DibHeaderSize(DibHeaderKind kind);
std::size_t DibStride(int width, std::uint16_t bitCount);
// Header, masks, colour table, then the rows (padded to 4 bytes) in the order the header says.
std::vector<std::byte> BuildDib(const DibDescription& spec);
// A moveable global block holding `bytes`, unlocked.
HGLOBAL DibToGlobal(std::span<const std::byte> bytes);

}  // namespace Pictavo::Test
