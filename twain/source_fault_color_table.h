#pragma once
// Source fault SF-4 (twain/SOURCE_FAULTS.md): a 1, 4 or 8-bit DIB delivered without its colour
// table. Some sources leave biClrUsed at 0 and write no table at all, so the block ends exactly
// where the bits end when no table is counted; read as it stands, the header promises a table
// that is not there and the DIB does not fit its block.
#include <cstddef>
#include <optional>
#include <vector>

#include "platform/dib_layout.h"

namespace Pictavo {

// Whether `block` is such a DIB.
bool LacksColorTable(Dib::Bytes block) noexcept;
// A copy of such a DIB with the default table for its bit count put between header and bits
// (1 bit: black and white; 4 and 8 bits: a grey ramp from black to white). Empty for every
// other block, a DIB that fits its block included.
std::optional<std::vector<std::byte>> WithDefaultColorTable(Dib::Bytes block);

}  // namespace Pictavo
