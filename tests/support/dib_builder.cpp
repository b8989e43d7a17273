/*
 * Turns a DibDescription into the bytes of a packed DIB and can copy them into a global block.
 * BuildDib first works out every offset from the header kind, the masks and the table length, then
 * allocates the whole buffer once and writes fields, colours and pixels into place. Both writers
 * at the top store into space that must already exist. The pixels come in top row first, and the
 * row order of the result is settled only when they are stored.
 */
#include "tests/support/dib_builder.h"

#include <cstring>
#include <stdexcept>
#include <utility>

namespace Pictavo::Test {
namespace {

// Stores the low `bytes` bytes of the value, lowest first: 0x0102 with two bytes becomes 02 01. It
// never grows the buffer, so the caller has to size it beforehand.
void Put(std::vector<std::byte>& out, std::size_t at, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<std::byte>(value >> (8 * i));
}

void PutPixel(std::vector<std::byte>& out, std::size_t rowStart, int x, std::uint16_t bits, std::uint32_t value) {
  if (bits >= 8) {
    Put(out, rowStart + static_cast<std::size_t>(x) * (bits / 8u), value, bits / 8);
    return;
  }
  const int perByte = 8 / bits;
  // The leftmost pixel takes the highest bits. With 4 bits there are 2 pixels per byte: x = 0
  // shifts by 4 and x = 1 by 0.
  const int shift = (perByte - 1 - x % perByte) * bits;
  // Neighbours share this byte, so the value is ORed in, which relies on the buffer starting out
  // as zeros.
  out[rowStart + static_cast<std::size_t>(x / perByte)] |= static_cast<std::byte>(value << shift);
}

}  // namespace

DibDescription MakeDibDescription(int width, int height, std::uint16_t bitCount, std::vector<std::uint32_t> pixels) {
  DibDescription spec;
  spec.width = width;
  spec.height = height;
  spec.bitCount = bitCount;
  spec.pixels = std::move(pixels);
  return spec;
}

std::vector<std::uint32_t> ColourRamp(std::size_t count, std::uint32_t step) {
  std::vector<std::uint32_t> colours;
  for (std::size_t i = 0; i < count; ++i) colours.push_back((static_cast<std::uint32_t>(i) * step) & 0xFFFFFF);
  return colours;
}

std::vector<std::uint32_t> TableColours(const std::vector<std::uint32_t>& table,
                                        const std::vector<std::uint32_t>& indices) {
  std::vector<std::uint32_t> colours;
  for (std::uint32_t index : indices) colours.push_back(index < table.size() ? table[index] : 0x000000);
  return colours;
}

std::uint32_t DibHeaderSize(DibHeaderKind kind) {
  switch (kind) {
    case DibHeaderKind::Core:
      return 12;
    case DibHeaderKind::Info:
      return 40;
    case DibHeaderKind::V4:
      return 108;
    case DibHeaderKind::V5:
      return 124;
  }
  return 0;
}

std::size_t DibStride(int width, std::uint16_t bitCount) {
  // Rounds the row up to whole 32-bit units: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 is 3
  // units, so 12 bytes.
  return (static_cast<std::size_t>(width) * bitCount + 31) / 32 * 4;
}

std::vector<std::byte> BuildDib(const DibDescription& spec) {
  if (spec.pixels.size() != static_cast<std::size_t>(spec.width) * static_cast<std::size_t>(spec.height)) {
    throw std::invalid_argument("BuildDib: one pixel value per pixel");
  }
  const bool core = spec.header == DibHeaderKind::Core;
  const std::size_t headerSize = DibHeaderSize(spec.header);
  // Only the 40-byte header has its masks behind it and so pushes the table back by 12 bytes; the
  // longer headers hold them inside.
  const std::size_t maskBytes = spec.bitfields && spec.header == DibHeaderKind::Info ? 12 : 0;
  const std::size_t entrySize = core ? 3 : 4;
  const std::size_t tableOffset = headerSize + maskBytes;
  const std::size_t bitsOffset = tableOffset + spec.table.size() * entrySize;
  const std::size_t stride = DibStride(spec.width, spec.bitCount);
  // The vector is zero-filled, which gives the row padding, the fourth byte of table entries and
  // the header fields not written below their value.
  std::vector<std::byte> out(bitsOffset + stride * static_cast<std::size_t>(spec.height));

  Put(out, 0, static_cast<std::uint32_t>(headerSize), 4);
  if (core) {
    Put(out, 4, static_cast<std::uint32_t>(spec.width), 2);
    Put(out, 6, static_cast<std::uint32_t>(spec.height), 2);
    Put(out, 8, 1, 2);
    Put(out, 10, spec.bitCount, 2);
  } else {
    Put(out, 4, static_cast<std::uint32_t>(spec.width), 4);
    Put(out, 8, static_cast<std::uint32_t>(spec.topDown ? -spec.height : spec.height), 4);
    Put(out, 12, 1, 2);
    Put(out, 14, spec.bitCount, 2);
    Put(out, 16, spec.bitfields ? 3u : 0u, 4);
    Put(out, 20, static_cast<std::uint32_t>(stride * static_cast<std::size_t>(spec.height)), 4);
    Put(out, 32, spec.clrUsed, 4);
    if (spec.bitfields) {  // behind a 40-byte header, inside the longer ones: the same offsets
      Put(out, 40, spec.redMask, 4);
      Put(out, 44, spec.greenMask, 4);
      Put(out, 48, spec.blueMask, 4);
    }
  }
  for (std::size_t i = 0; i < spec.table.size(); ++i) {
    const std::uint32_t rgb = spec.table[i];
    const std::size_t at = tableOffset + i * entrySize;
    Put(out, at, rgb & 0xFF, 1);              // blue
    Put(out, at + 1, (rgb >> 8) & 0xFF, 1);   // green
    Put(out, at + 2, (rgb >> 16) & 0xFF, 1);  // red
  }
  for (int y = 0; y < spec.height; ++y) {
    // Bottom-up storage mirrors the rows: with a height of 3, row 0 is stored as row 2.
    const int storedRow = spec.topDown ? y : spec.height - 1 - y;
    const std::size_t rowStart = bitsOffset + static_cast<std::size_t>(storedRow) * stride;
    for (int x = 0; x < spec.width; ++x) {
      PutPixel(out, rowStart, x, spec.bitCount,
               spec.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(spec.width) +
                           static_cast<std::size_t>(x)]);
    }
  }
  return out;
}

// The caller owns the returned block and has to free it or pass it on.
HGLOBAL DibToGlobal(std::span<const std::byte> bytes) {
  const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  if (block == 0) throw std::runtime_error("DibToGlobal: GlobalAlloc failed");
  void* data = GlobalLock(block);
  std::memcpy(data, bytes.data(), bytes.size());
  GlobalUnlock(block);
  return block;
}

}  // namespace Pictavo::Test
