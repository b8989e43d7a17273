#include "platform/ide/glyph.h"

#include <cstdlib>

namespace Pictavo::Ide {

namespace {

std::uint32_t U32(std::span<const std::uint8_t> d, std::size_t at) {
  return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (static_cast<std::uint32_t>(d[at + 3]) << 24);
}
std::uint16_t U16(std::span<const std::uint8_t> d, std::size_t at) {
  return static_cast<std::uint16_t>(d[at] | (d[at + 1] << 8));
}

constexpr std::size_t kInfoHeaderSize = 40;

struct TLayout {
  std::size_t HeaderSize;
  std::size_t RowBytes;
  bool TopDown;
};

TLayout LayoutOf(const TGlyph& glyph) {
  const std::size_t headerSize = U32(glyph.Dib, 0);
  const std::int32_t height = static_cast<std::int32_t>(U32(glyph.Dib, 8));
  const std::size_t rowBytes = ((static_cast<std::size_t>(glyph.Width) * glyph.BitCount + 31) / 32) * 4;
  return {headerSize, rowBytes, height < 0};
}

std::optional<TGlyph> Refuse(std::string* why, const char* reason) {
  if (why != nullptr) *why = reason;
  return std::nullopt;
}

}  // namespace

std::optional<TGlyph> ReadGlyph(std::span<const std::uint8_t> dib, std::string* why) {
  if (dib.size() < kInfoHeaderSize) return Refuse(why, "shorter than a bitmap header");
  const std::size_t headerSize = U32(dib, 0);
  if (headerSize < kInfoHeaderSize || headerSize > dib.size()) return Refuse(why, "not a BITMAPINFOHEADER bitmap");
  const std::int32_t width = static_cast<std::int32_t>(U32(dib, 4));
  const std::int32_t height = static_cast<std::int32_t>(U32(dib, 8));
  const int bitCount = U16(dib, 14);
  const std::uint32_t compression = U32(dib, 16);
  const std::uint32_t colorsUsed = U32(dib, 32);
  if (U16(dib, 12) != 1) return Refuse(why, "more than one plane");
  if (compression != 0) return Refuse(why, "compressed");
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32) {
    return Refuse(why, "unsupported bits per pixel");
  }
  // std::abs of INT32_MIN is undefined: compare before negating.
  if (width <= 0 || width > kMaxGlyphSide || height == 0 || height < -kMaxGlyphSide || height > kMaxGlyphSide) {
    return Refuse(why, "width or height out of range");
  }
  const std::uint32_t fullTable = bitCount <= 8 ? (1u << bitCount) : 0;
  if (bitCount <= 8 && colorsUsed > fullTable) return Refuse(why, "more colours than the bit depth allows");
  const std::uint32_t colors = colorsUsed != 0 ? colorsUsed : fullTable;
  // Sizes stay far below overflow: width and height are at most 256 and colours at most 2^32-1
  // only for 24 and 32 bits, where the table is checked against the size below in 64 bits.
  const std::uint64_t rowBytes = ((static_cast<std::uint64_t>(width) * bitCount + 31) / 32) * 4;
  const std::uint64_t needed =
      headerSize + static_cast<std::uint64_t>(colors) * 4 + rowBytes * static_cast<std::uint64_t>(std::abs(height));
  if (needed > dib.size()) return Refuse(why, "shorter than its colour table and rows");
  TGlyph glyph;
  glyph.Width = width;
  glyph.Height = std::abs(height);
  glyph.BitCount = bitCount;
  glyph.Colors = static_cast<int>(colors);
  glyph.Dib.assign(dib.begin(), dib.begin() + static_cast<std::ptrdiff_t>(needed));
  return glyph;
}

namespace {

std::uint32_t BgrAt(std::span<const std::uint8_t> d, std::size_t at) {
  return (static_cast<std::uint32_t>(d[at + 2]) << 16) | (static_cast<std::uint32_t>(d[at + 1]) << 8) | d[at];
}

}  // namespace

std::size_t TGlyph::RowStart(int y) const {
  const TLayout layout = LayoutOf(*this);
  const std::size_t row = layout.TopDown ? static_cast<std::size_t>(y) : static_cast<std::size_t>(Height - 1 - y);
  return layout.HeaderSize + static_cast<std::size_t>(Colors) * 4 + row * layout.RowBytes;
}

int TGlyph::PixelIndex(int x, int y) const {
  if (BitCount > 8) return -1;
  const std::size_t bit = static_cast<std::size_t>(x) * static_cast<std::size_t>(BitCount);
  const unsigned byte = Dib[RowStart(y) + bit / 8];
  const unsigned shift = 8 - static_cast<unsigned>(BitCount) - static_cast<unsigned>(bit % 8);
  return static_cast<int>((byte >> shift) & ((1u << BitCount) - 1));
}

std::uint32_t TGlyph::TableColor(int index) const { return BgrAt(Dib, LayoutOf(*this).HeaderSize + index * 4u); }

std::uint32_t TGlyph::Pixel(int x, int y) const {
  if (BitCount >= 24) return BgrAt(Dib, RowStart(y) + static_cast<std::size_t>(x) * (BitCount / 8));
  const int index = PixelIndex(x, y);
  // An index past a short colour table shows black, as GDI does.
  return index < Colors ? TableColor(index) : 0;
}

std::vector<std::uint8_t> TGlyph::BmpFile() const {
  const TLayout layout = LayoutOf(*this);
  const std::uint32_t bitsOffset = static_cast<std::uint32_t>(14 + layout.HeaderSize + Colors * 4);
  const std::uint32_t fileSize = static_cast<std::uint32_t>(14 + Dib.size());
  std::vector<std::uint8_t> file = {'B', 'M'};
  for (const std::uint32_t v : {fileSize, 0u, bitsOffset}) {
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  file.insert(file.end(), Dib.begin(), Dib.end());
  return file;
}

}  // namespace Pictavo::Ide
