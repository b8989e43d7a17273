/*
 * Turns the bytes of a packed bitmap into a glyph that can be read pixel by pixel or written out
 * as a .bmp file. ReadGlyph checks the header fields, lets the shared DIB layout code measure the
 * colour table and rows, then copies the bytes they need. The pixel readers do not check their
 * coordinates and rely on the layout stored with that copy.
 */
#include "platform/ide/glyph.h"

#include <cstring>

#include "platform/dib_writer.h"

namespace Pictavo::Ide {

namespace {

std::optional<TGlyph> Refuse(std::string* why, const char* reason) {
  if (why != nullptr) *why = reason;
  return std::nullopt;
}

// Blue comes first in memory: the bytes 0x10, 0x20, 0x30 give 0x302010.
std::uint32_t BgrAt(const std::uint8_t* at) {
  return (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[1]) << 8) | at[0];
}

}  // namespace

std::optional<TGlyph> ReadGlyph(std::span<const std::uint8_t> dib, std::string* why) {
  namespace D = Pictavo::Dib;
  const D::Bytes bytes = std::as_bytes(dib);
  // The glyph's own limits first, each with its reason; the layout itself is dib_layout.h's.
  if (dib.size() < D::kInfoHeaderSize) return Refuse(why, "shorter than a bitmap header");
  const std::uint32_t headerSize = D::ReadU32(bytes, 0);
  if (headerSize < D::kInfoHeaderSize || headerSize > dib.size() || !D::KnownHeaderSize(headerSize)) {
    return Refuse(why, "not a BITMAPINFOHEADER bitmap");
  }
  const std::int32_t width = D::ReadI32(bytes, D::kInfoWidthOffset);
  const std::int32_t height = D::ReadI32(bytes, D::kInfoHeightOffset);
  const int bitCount = D::ReadU16(bytes, D::kInfoBitCountOffset);
  if (D::ReadU16(bytes, D::kInfoPlanesOffset) != 1) return Refuse(why, "more than one plane");
  if (D::ReadU32(bytes, D::kInfoCompressionOffset) != D::kCompressionRgb) return Refuse(why, "compressed");
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32) {
    return Refuse(why, "unsupported bits per pixel");
  }
  // Compared before negating: the most negative height has no positive twin.
  if (width <= 0 || width > kMaxGlyphSide || height == 0 || height < -kMaxGlyphSide || height > kMaxGlyphSide) {
    return Refuse(why, "width or height out of range");
  }
  const std::uint32_t colorsUsed = D::ReadU32(bytes, D::kInfoClrUsedOffset);
  // At 4 bits the limit is 1 << 4 = 16 entries. The deeper formats skip this test because their
  // pixels hold colours, not indexes.
  if (bitCount <= 8 && colorsUsed > (1u << bitCount)) return Refuse(why, "more colours than the bit depth allows");
  const std::optional<D::Layout> layout = D::ReadPackedDib(bytes);
  if (!layout) return Refuse(why, "shorter than its colour table and rows");
  TGlyph glyph;
  glyph.Width = layout->width;
  glyph.Height = layout->height;
  glyph.BitCount = layout->bitCount;
  glyph.Colors = static_cast<int>(layout->colorCount);
  // Header, colour table and rows only: bytes that follow them in the resource are not copied.
  const std::size_t needed = layout->infoSize + static_cast<std::size_t>(layout->imageSize);
  glyph.Dib.assign(dib.begin(), dib.begin() + static_cast<std::ptrdiff_t>(needed));
  glyph.FLayout = *layout;
  return glyph;
}

// The address is worked out from Dib on each call, so a copied or moved glyph reads its own bytes.
const std::uint8_t* TGlyph::Row(int y) const { return Dib.data() + FLayout.infoSize + FLayout.RowOffset(y); }

int TGlyph::PixelIndex(int x, int y) const {
  if (BitCount > 8) return -1;
  const auto* row = reinterpret_cast<const std::byte*>(Row(y));
  return static_cast<int>(Pictavo::Dib::ReadIndex(row, static_cast<std::size_t>(x), static_cast<unsigned>(BitCount)));
}

std::uint32_t TGlyph::TableColor(int index) const {
  return FLayout.TableColor(std::as_bytes(std::span(Dib)), static_cast<std::uint32_t>(index));
}

std::uint32_t TGlyph::Pixel(int x, int y) const {
  // At 24 bits, x = 5 starts at byte 15 of the row; at 32 bits it starts at byte 20, and the
  // fourth byte of the pixel is ignored.
  if (BitCount >= 24) return BgrAt(Row(y) + static_cast<std::size_t>(x) * static_cast<std::size_t>(BitCount / 8));
  const int index = PixelIndex(x, y);
  // An index past a short colour table shows black, as GDI does.
  return index < Colors ? TableColor(index) : 0;
}

std::vector<std::uint8_t> TGlyph::BmpFile() const {
  const auto header = Pictavo::Dib::BmpFileHeader(Dib.size(), FLayout.infoSize);
  std::vector<std::uint8_t> file(header.size() + Dib.size());
  std::memcpy(file.data(), header.data(), header.size());
  // An empty vector may return a null pointer, which memcpy must not be given even for zero bytes.
  if (!Dib.empty()) std::memcpy(file.data() + header.size(), Dib.data(), Dib.size());
  return file;
}

}  // namespace Pictavo::Ide
