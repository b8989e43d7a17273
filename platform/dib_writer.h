#pragma once
// Writing packed DIBs: the 40-byte info header, the colour table behind it, and the file header
// of a .bmp file. Every DIB this system makes (the virtual scanner's pages, the requests handed
// to GetDIBits, .bmp files, the palette glyph) is written here, and its layout is the one that
// dib_layout.h reads back, so writer and reader cannot disagree about strides or offsets.
// Platform-neutral and header-only: it writes little-endian bytes, never a struct.
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>

#include "platform/dib_layout.h"

namespace Pictavo::Dib {

using WritableBytes = std::span<std::byte>;

// What a BITMAPINFOHEADER of a BI_RGB DIB says.
struct InfoHeader {
  std::int32_t width = 0;   // pixels
  std::int32_t height = 0;  // rows
  bool topDown = false;     // written as a negative height
  std::uint16_t bitCount = 24;
  std::uint32_t colorsUsed = 0;  // biClrUsed: 0 for the full table of an indexed DIB
  std::int32_t xPelsPerMeter = 0;
  std::int32_t yPelsPerMeter = 0;
  // biSizeImage; by default the rows' bytes. An icon's header, for one, counts its mask too.
  std::optional<std::uint32_t> sizeImage;
};

constexpr void WriteU16(WritableBytes out, std::size_t offset, std::uint16_t value) noexcept {
  out[offset] = static_cast<std::byte>(value & 0xFF);
  out[offset + 1] = static_cast<std::byte>(value >> 8);
}
constexpr void WriteU32(WritableBytes out, std::size_t offset, std::uint32_t value) noexcept {
  WriteU16(out, offset, static_cast<std::uint16_t>(value & 0xFFFF));
  WriteU16(out, offset + 2, static_cast<std::uint16_t>(value >> 16));
}

// The bytes of the rows (stride * height; 0 when the size is not sane).
constexpr std::uint64_t RowsSize(const InfoHeader& header) noexcept {
  if (header.width <= 0 || header.height <= 0) return 0;
  return RowStride(static_cast<std::uint64_t>(header.width), header.bitCount) *
         static_cast<std::uint64_t>(header.height);
}

// Entries of the colour table behind the header, as dib_layout.h counts them.
constexpr std::uint32_t TableEntries(const InfoHeader& header) noexcept {
  if (header.colorsUsed != 0) return header.colorsUsed;
  return header.bitCount <= 8 ? (1u << header.bitCount) : 0;
}

// Header, colour table and rows of a packed DIB with this header.
constexpr std::uint64_t PackedSize(const InfoHeader& header) noexcept {
  return kInfoHeaderSize + std::uint64_t{TableEntries(header)} * kRgbQuadSize + RowsSize(header);
}

// Writes the 40-byte header into the start of `out` (at least 40 bytes).
constexpr void WriteInfoHeader(WritableBytes out, const InfoHeader& header) noexcept {
  for (std::size_t i = 0; i < kInfoHeaderSize; ++i) out[i] = std::byte{0};
  const std::uint64_t rows = RowsSize(header);
  WriteU32(out, 0, kInfoHeaderSize);
  WriteU32(out, kInfoWidthOffset, static_cast<std::uint32_t>(header.width));
  WriteU32(out, kInfoHeightOffset, static_cast<std::uint32_t>(header.topDown && header.height > 0 ? -header.height : header.height));
  WriteU16(out, kInfoPlanesOffset, 1);
  WriteU16(out, kInfoBitCountOffset, header.bitCount);
  WriteU32(out, kInfoCompressionOffset, kCompressionRgb);
  WriteU32(out, kInfoSizeImageOffset,
           header.sizeImage.value_or(rows > std::numeric_limits<std::uint32_t>::max()
                                         ? 0
                                         : static_cast<std::uint32_t>(rows)));
  WriteU32(out, kInfoXPelsOffset, static_cast<std::uint32_t>(header.xPelsPerMeter));
  WriteU32(out, kInfoYPelsOffset, static_cast<std::uint32_t>(header.yPelsPerMeter));
  WriteU32(out, kInfoClrUsedOffset, header.colorsUsed);
}

// Writes colour-table entry `index` (0x00RRGGBB) of a table starting at `tableOffset`.
constexpr void WriteTableColor(WritableBytes out, std::size_t tableOffset, std::size_t index,
                               std::uint32_t rgb) noexcept {
  const std::size_t at = tableOffset + index * kRgbQuadSize;
  out[at] = static_cast<std::byte>(rgb & 0xFF);              // blue
  out[at + 1] = static_cast<std::byte>((rgb >> 8) & 0xFF);   // green
  out[at + 2] = static_cast<std::byte>((rgb >> 16) & 0xFF);  // red
  out[at + 3] = std::byte{0};
}

// Writes the header and the colour table (0x00RRGGBB, at most as many entries as the header
// counts; the rest are left as they are) into the start of `block`, and gives the layout that
// dib_layout.h reads from them. Nothing is written, and nothing comes back, when the header
// describes no DIB that dib_layout.h accepts or when the header and table do not fit `block`.
constexpr std::optional<Layout> WriteInfo(WritableBytes block, const InfoHeader& header,
                                          std::span<const std::uint32_t> table = {}) noexcept {
  std::array<std::byte, kInfoHeaderSize> head{};
  WriteInfoHeader(head, header);
  const std::optional<Layout> layout = ReadHeader(head);
  if (!layout || block.size() < layout->infoSize || table.size() > layout->colorCount) return std::nullopt;
  for (std::size_t i = 0; i < head.size(); ++i) block[i] = head[i];
  for (std::size_t i = 0; i < table.size(); ++i) WriteTableColor(block, layout->colorTableOffset, i, table[i]);
  return layout;
}

// The BITMAPFILEHEADER of a .bmp file that holds a packed DIB of `dibSize` bytes whose pixel
// bits start `infoSize` bytes into it. Sizes beyond 32 bits are the caller's to refuse.
constexpr std::array<std::byte, kFileHeaderSize> BmpFileHeader(std::uint64_t dibSize, std::uint64_t infoSize) noexcept {
  std::array<std::byte, kFileHeaderSize> file{};
  file[0] = std::byte{'B'};
  file[1] = std::byte{'M'};
  WriteU32(file, 2, static_cast<std::uint32_t>(kFileHeaderSize + dibSize));
  WriteU32(file, 10, static_cast<std::uint32_t>(kFileHeaderSize + infoSize));
  return file;
}

}  // namespace Pictavo::Dib
