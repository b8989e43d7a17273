#pragma once
// The layout of a device-independent bitmap as its header describes it (dib_writer.h writes
// them): where the colour
// table and the pixel bits lie, how long a row is, how pixels are coded. One reader serves
// the DIB conversion of the component and the Linux GDI, so both accept and refuse the same
// DIBs. Platform-neutral and header-only: it reads little-endian bytes, never a struct.
//
// What a usable DIB is (anything else is refused):
// - a core header (12 bytes) or an info header of 40, 52, 56, 108 or 124 bytes (the longer ones
//   start like the 40-byte one; 52 and more carry the colour masks inside the header);
// - width > 0, height != 0 (negative: top-down; core headers hold 16-bit unsigned sizes and
//   are always bottom-up);
// - 1, 4, 8, 16, 24 or 32 bits per pixel (core: 1, 4, 8, 24);
// - BI_RGB, or BI_BITFIELDS for 16 and 32 bits. Run-length coded DIBs (BI_RLE4/8) are refused:
//   their extent is known only by decoding them, a native transfer never delivers them, and
//   the GDI stand-in has no decoder for them; JPEG/PNG payloads likewise;
// - at most 256 colour-table entries, and for indexed DIBs at most 2^bits (GDI's own limit).
//   A longer table has no use and would not survive a 16-bit colour count.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>

namespace Pictavo::Dib {

inline constexpr std::uint32_t kCoreHeaderSize = 12;
inline constexpr std::uint32_t kInfoHeaderSize = 40;
inline constexpr std::uint32_t kCompressionRgb = 0;
inline constexpr std::uint32_t kCompressionBitfields = 3;
inline constexpr std::uint32_t kMaxColorTable = 256;
inline constexpr std::size_t kMaskBytes = 12;  // red, green, blue masks behind a 40-byte header
inline constexpr std::size_t kRgbQuadSize = 4;  // blue, green, red, reserved
inline constexpr std::size_t kFileHeaderSize = 14;  // BITMAPFILEHEADER, in front of a DIB in a .bmp file

// Where the fields lie. An info header (BITMAPINFOHEADER and the longer ones that start like it):
inline constexpr std::size_t kInfoWidthOffset = 4;        // LONG biWidth
inline constexpr std::size_t kInfoHeightOffset = 8;       // LONG biHeight; negative: top-down
inline constexpr std::size_t kInfoPlanesOffset = 12;      // WORD biPlanes
inline constexpr std::size_t kInfoBitCountOffset = 14;    // WORD biBitCount
inline constexpr std::size_t kInfoCompressionOffset = 16; // DWORD biCompression
inline constexpr std::size_t kInfoSizeImageOffset = 20;   // DWORD biSizeImage
inline constexpr std::size_t kInfoXPelsOffset = 24;       // LONG biXPelsPerMeter
inline constexpr std::size_t kInfoYPelsOffset = 28;       // LONG biYPelsPerMeter
inline constexpr std::size_t kInfoClrUsedOffset = 32;     // DWORD biClrUsed
inline constexpr std::size_t kInfoClrImportantOffset = 36;
inline constexpr std::size_t kInfoMasksOffset = 40;       // the BI_BITFIELDS masks, red, green, blue
// A core header (BITMAPCOREHEADER):
inline constexpr std::size_t kCoreWidthOffset = 4;  // WORD bcWidth
inline constexpr std::size_t kCoreHeightOffset = 6;  // WORD bcHeight
inline constexpr std::size_t kCorePlanesOffset = 8;
inline constexpr std::size_t kCoreBitCountOffset = 10;  // WORD bcBitCount

// Bytes in a row of `width` pixels of `bitCount` bits: rows are padded to 32 bits.
constexpr std::uint64_t RowStride(std::uint64_t width, unsigned bitCount) noexcept {
  return (width * bitCount + 31) / 32 * 4;
}

// The index of pixel x in a row of 1-, 4- or 8-bit pixels (the leftmost in the high bits).
constexpr unsigned ReadIndex(const std::byte* row, std::size_t x, unsigned bitCount) noexcept {
  const std::size_t bit = x * bitCount;
  const unsigned shift = 8 - bitCount - static_cast<unsigned>(bit % 8);
  return (std::to_integer<unsigned>(row[bit / 8]) >> shift) & ((1u << bitCount) - 1);
}
// Ors the index of pixel x into a row of 1-, 4- or 8-bit pixels that was cleared before.
constexpr void OrIndex(std::byte* row, std::size_t x, unsigned bitCount, unsigned index) noexcept {
  const std::size_t bit = x * bitCount;
  const unsigned shift = 8 - bitCount - static_cast<unsigned>(bit % 8);
  row[bit / 8] |= static_cast<std::byte>(index << shift);
}

using Bytes = std::span<const std::byte>;

// Little-endian field reads; the caller has checked that the field lies inside `bytes`.
constexpr std::uint16_t ReadU16(Bytes bytes, std::size_t offset) noexcept {
  return static_cast<std::uint16_t>(std::to_integer<unsigned>(bytes[offset]) |
                                    (std::to_integer<unsigned>(bytes[offset + 1]) << 8));
}
constexpr std::uint32_t ReadU32(Bytes bytes, std::size_t offset) noexcept {
  return static_cast<std::uint32_t>(ReadU16(bytes, offset)) |
         (static_cast<std::uint32_t>(ReadU16(bytes, offset + 2)) << 16);
}
constexpr std::int32_t ReadI32(Bytes bytes, std::size_t offset) noexcept {
  return static_cast<std::int32_t>(ReadU32(bytes, offset));
}

// A colour field of a 16- or 32-bit pixel, `bits` wide and shifted down, as an 8-bit channel,
// the way GDI reads masked pixels: the field's bits become the channel's top bits and repeat
// below them (5 bits: 31 gives 255, 16 gives 132, 3 gives 24); a wider field keeps its top 8
// bits. Fields of 4 bits and more repeat once, as GDI does; the rare narrower ones repeat until
// the byte is full, so that a field's largest value is 255 at any width.
constexpr unsigned WidenField(std::uint32_t value, unsigned bits) noexcept {
  if (bits == 0) return 0;
  if (bits >= 8) return static_cast<unsigned>(value >> (bits - 8)) & 0xFF;
  const unsigned top = static_cast<unsigned>(value << (8 - bits)) & 0xFF;
  unsigned channel = top;
  for (unsigned shift = bits; shift < 8; shift += bits) channel |= top >> shift;
  return channel;
}
static_assert(WidenField(31, 5) == 255 && WidenField(16, 5) == 132 && WidenField(3, 5) == 24 && WidenField(63, 6) == 255 &&
              WidenField(1, 1) == 255 && WidenField(5, 3) == 0xB6);

struct ColorMasks {
  std::uint32_t red = 0;
  std::uint32_t green = 0;
  std::uint32_t blue = 0;
};

struct Layout {
  std::uint32_t headerSize = 0;
  std::int32_t width = 0;   // pixels, > 0
  std::int32_t height = 0;  // rows, > 0 (the header's sign is in topDown)
  bool topDown = false;
  std::uint16_t bitCount = 0;
  std::uint32_t compression = kCompressionRgb;
  ColorMasks masks;                  // how 16- and 32-bit pixels code their colours
  std::uint32_t colorCount = 0;      // entries in the colour table
  std::uint32_t colorEntrySize = 4;  // RGBQUAD; 3 (RGBTRIPLE) behind a core header
  std::size_t colorTableOffset = 0;  // from the start of the header
  std::size_t infoSize = 0;          // header + masks + colour table: where a packed DIB's bits start
  std::size_t stride = 0;            // bytes per row, padded to 4
  std::uint64_t imageSize = 0;       // stride * height

  bool Core() const noexcept { return headerSize == kCoreHeaderSize; }
  // Where image row y (0 at the top, whatever the order of storage) starts behind the bits' start.
  std::size_t RowOffset(std::int32_t y) const noexcept {
    const std::int32_t stored = topDown ? y : height - 1 - y;
    return static_cast<std::size_t>(stored) * stride;
  }
  bool Indexed() const noexcept { return bitCount <= 8; }
  // The colour table entry `index` as 0x00RRGGBB; the caller keeps index < colorCount and
  // passes the info part (header, masks and table) that was read.
  std::uint32_t TableColor(Bytes info, std::uint32_t index) const noexcept {
    const std::size_t at = colorTableOffset + std::size_t{index} * colorEntrySize;
    const std::uint32_t blue = std::to_integer<std::uint32_t>(info[at]);
    const std::uint32_t green = std::to_integer<std::uint32_t>(info[at + 1]);
    const std::uint32_t red = std::to_integer<std::uint32_t>(info[at + 2]);
    return (red << 16) | (green << 8) | blue;
  }
};

constexpr bool KnownHeaderSize(std::uint32_t size) noexcept {
  return size == kCoreHeaderSize || size == kInfoHeaderSize || size == 52 || size == 56 || size == 108 || size == 124;
}

constexpr bool AllowedBitCount(std::uint16_t bits, bool core) noexcept {
  switch (bits) {
    case 1:
    case 4:
    case 8:
    case 24:
      return true;
    case 16:
    case 32:
      return !core;
    default:
      return false;
  }
}

constexpr ColorMasks DefaultMasks(std::uint16_t bits) noexcept {
  if (bits == 16) return {0x7C00, 0x03E0, 0x001F};  // 5-5-5
  return {0x00FF0000, 0x0000FF00, 0x000000FF};
}

// Reads everything the header itself says; needs only the header's bytes. The colour table
// and the bits are not looked at (see ReadInfo and ReadPackedDib for those).
constexpr std::optional<Layout> ReadHeader(Bytes header) noexcept {
  if (header.size() < 4) return std::nullopt;
  Layout layout;
  layout.headerSize = ReadU32(header, 0);
  if (!KnownHeaderSize(layout.headerSize) || header.size() < layout.headerSize) return std::nullopt;

  std::uint32_t clrUsed = 0;
  if (layout.Core()) {
    layout.width = ReadU16(header, kCoreWidthOffset);
    layout.height = ReadU16(header, kCoreHeightOffset);
    layout.bitCount = ReadU16(header, kCoreBitCountOffset);
    layout.colorEntrySize = 3;
  } else {
    layout.width = ReadI32(header, kInfoWidthOffset);
    const std::int32_t height = ReadI32(header, kInfoHeightOffset);
    if (height == std::numeric_limits<std::int32_t>::min()) return std::nullopt;  // no positive twin
    layout.topDown = height < 0;
    layout.height = height < 0 ? -height : height;
    layout.bitCount = ReadU16(header, kInfoBitCountOffset);
    layout.compression = ReadU32(header, kInfoCompressionOffset);
    clrUsed = ReadU32(header, kInfoClrUsedOffset);
  }
  if (layout.width <= 0 || layout.height <= 0) return std::nullopt;
  if (!AllowedBitCount(layout.bitCount, layout.Core())) return std::nullopt;

  layout.masks = DefaultMasks(layout.bitCount);
  layout.colorTableOffset = layout.headerSize;
  if (layout.compression == kCompressionBitfields) {
    if (layout.bitCount != 16 && layout.bitCount != 32) return std::nullopt;
    // The masks follow a 40-byte header; the longer headers hold them at the same place.
    if (layout.headerSize == kInfoHeaderSize) layout.colorTableOffset += kMaskBytes;
  } else if (layout.compression != kCompressionRgb) {
    return std::nullopt;
  }

  const std::uint32_t indexedColors = layout.Indexed() ? (1u << layout.bitCount) : 0;
  if (clrUsed > kMaxColorTable || (layout.Indexed() && clrUsed > indexedColors)) return std::nullopt;
  layout.colorCount = clrUsed != 0 ? clrUsed : indexedColors;
  layout.infoSize = layout.colorTableOffset + std::size_t{layout.colorCount} * layout.colorEntrySize;

  // width * bits fits 64 bits easily (2^31 * 32); the image size is checked before multiplying.
  const std::uint64_t stride = RowStride(static_cast<std::uint64_t>(layout.width), layout.bitCount);
  const auto height64 = static_cast<std::uint64_t>(layout.height);
  if (stride > std::numeric_limits<std::uint64_t>::max() / height64) return std::nullopt;
  if (stride > std::numeric_limits<std::size_t>::max()) return std::nullopt;
  layout.stride = static_cast<std::size_t>(stride);
  layout.imageSize = stride * height64;
  return layout;
}

// The header and the masks and colour table behind it, all inside `info`.
constexpr std::optional<Layout> ReadInfo(Bytes info) noexcept {
  std::optional<Layout> layout = ReadHeader(info);
  if (!layout || info.size() < layout->infoSize) return std::nullopt;
  if (layout->compression == kCompressionBitfields) {
    layout->masks = {ReadU32(info, kInfoMasksOffset), ReadU32(info, kInfoMasksOffset + 4),
                     ReadU32(info, kInfoMasksOffset + 8)};
  }
  return layout;
}

// A packed DIB: header, masks, colour table and every row of bits, all inside `block`.
constexpr std::optional<Layout> ReadPackedDib(Bytes block) noexcept {
  std::optional<Layout> layout = ReadInfo(block);
  if (!layout || block.size() - layout->infoSize < layout->imageSize) return std::nullopt;
  return layout;
}

// The header, and the info part (header, masks, colour table), of a DIB whose extent nobody
// told us, as a pointer-taking Win32 call gets it: the caller vouches for the bytes the header
// describes. Empty when the header is not one we can read.
inline Bytes TrustedHeader(const void* header) noexcept {
  if (header == nullptr) return {};
  const auto* bytes = static_cast<const std::byte*>(header);
  const std::uint32_t headerSize = ReadU32(Bytes(bytes, 4), 0);
  return KnownHeaderSize(headerSize) ? Bytes(bytes, headerSize) : Bytes{};
}

inline Bytes TrustedInfo(const void* info) noexcept {
  const Bytes header = TrustedHeader(info);
  const std::optional<Layout> layout = ReadHeader(header);
  return layout ? Bytes(header.data(), layout->infoSize) : Bytes{};
}

}  // namespace Pictavo::Dib
