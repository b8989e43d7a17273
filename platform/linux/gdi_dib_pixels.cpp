// Decoding and encoding DIB pixels for the GDI stand-in.
#include "platform/linux/gdi_dib_pixels.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>

namespace Pictavo::Gdi {
namespace {

constexpr std::uint32_t Rgb(unsigned red, unsigned green, unsigned blue) noexcept {
  return (red << 16) | (green << 8) | blue;
}

// A colour channel coded by `mask`, widened to 0..255 with rounding (5 bits: 16 -> 132).
constexpr unsigned Channel(std::uint32_t pixel, std::uint32_t mask) noexcept {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const std::uint64_t top = mask >> shift;
  const std::uint64_t value = (pixel & mask) >> shift;
  return static_cast<unsigned>((value * 255 + top / 2) / top);
}

constexpr std::uint32_t ReadLittle(const std::byte* at, int bytes) noexcept {
  std::uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | std::to_integer<std::uint32_t>(at[i]);
  return value;
}

// Whether scans [start, start + lines) all exist in the DIB (no overflow on the way).
constexpr bool ScansInside(const Dib::Layout& layout, UINT start, UINT lines) noexcept {
  const auto height = static_cast<UINT>(layout.height);
  return start <= height && lines <= height - start;
}

// The bitmap row (0 at the top) on which a DIB scan lands.
constexpr int BitmapRow(const Dib::Layout& layout, UINT scan) noexcept {
  const auto row = static_cast<int>(scan);
  return layout.topDown ? row : layout.height - 1 - row;
}

const std::byte* ScanBits(const std::byte* bits, const Dib::Layout& layout, UINT line) noexcept {
  return bits + static_cast<std::size_t>(line) * layout.stride;
}

// The palettes GetDIBits describes its indexed output with.
constexpr std::array<std::uint32_t, 2> kMonoTable{kBlack, kWhite};
constexpr std::array<std::uint32_t, 16> kVgaTable{
    Rgb(0, 0, 0),     Rgb(128, 0, 0),     Rgb(0, 128, 0),     Rgb(128, 128, 0),  Rgb(0, 0, 128), Rgb(128, 0, 128),
    Rgb(0, 128, 128), Rgb(192, 192, 192), Rgb(128, 128, 128), Rgb(255, 0, 0),    Rgb(0, 255, 0), Rgb(255, 255, 0),
    Rgb(0, 0, 255),   Rgb(255, 0, 255),   Rgb(0, 255, 255),   Rgb(255, 255, 255)};
// A 6x6x6 colour cube (blue fastest), then 40 greys between its own six.
constexpr std::array<std::uint32_t, 256> MakeCubeTable() noexcept {
  std::array<std::uint32_t, 256> table{};
  std::size_t at = 0;
  for (unsigned red = 0; red < 6; ++red)
    for (unsigned green = 0; green < 6; ++green)
      for (unsigned blue = 0; blue < 6; ++blue) table[at++] = Rgb(red * 51, green * 51, blue * 51);
  for (unsigned grey = 1; at < table.size(); ++grey) {
    const unsigned level = grey * 255 / 41;
    table[at++] = Rgb(level, level, level);
  }
  return table;
}
constexpr std::array<std::uint32_t, 256> kCubeTable = MakeCubeTable();

unsigned NearestIndex(std::span<const std::uint32_t> table, std::uint32_t rgb) noexcept {
  const auto distance = [rgb](std::uint32_t other) {
    const int red = static_cast<int>((rgb >> 16) & 0xFF) - static_cast<int>((other >> 16) & 0xFF);
    const int green = static_cast<int>((rgb >> 8) & 0xFF) - static_cast<int>((other >> 8) & 0xFF);
    const int blue = static_cast<int>(rgb & 0xFF) - static_cast<int>(other & 0xFF);
    return red * red + green * green + blue * blue;
  };
  const auto nearest = std::min_element(table.begin(), table.end(),
                                        [&](std::uint32_t a, std::uint32_t b) { return distance(a) < distance(b); });
  return static_cast<unsigned>(nearest - table.begin());
}

// Where the index of pixel x sits in a row of 1-, 4- or 8-bit pixels (leftmost pixel in the
// most significant bits).
struct IndexPlace {
  std::size_t byte;
  int shift;
};
constexpr IndexPlace PlaceOfIndex(int x, int bitCount) noexcept {
  const int perByte = 8 / bitCount;
  return {static_cast<std::size_t>(x / perByte), (perByte - 1 - x % perByte) * bitCount};
}

void WriteIndex(std::byte* row, int x, std::uint16_t bitCount, unsigned index) noexcept {
  const IndexPlace place = PlaceOfIndex(x, bitCount);
  row[place.byte] |= static_cast<std::byte>(index << place.shift);
}

}  // namespace

// ---- Reading a caller's DIB ---------------------------------------------------------------

std::optional<DibReader> DibReader::FromInfo(const void* info, UINT usage) {
  if (usage != DIB_RGB_COLORS) return std::nullopt;
  const Dib::Bytes bytes = Dib::TrustedInfo(info);
  const std::optional<Dib::Layout> layout = Dib::ReadInfo(bytes);
  if (!layout) return std::nullopt;
  DibReader reader(*layout);
  try {
    reader.table_.reserve(layout->colorCount);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  for (std::uint32_t i = 0; i < layout->colorCount; ++i) reader.table_.push_back(layout->TableColor(bytes, i));
  return reader;
}

unsigned DibReader::Index(const std::byte* row, int x) const noexcept {
  const IndexPlace place = PlaceOfIndex(x, layout_.bitCount);
  return (std::to_integer<unsigned>(row[place.byte]) >> place.shift) & ((1u << layout_.bitCount) - 1);
}

std::uint32_t DibReader::Rgb(const std::byte* row, int x) const noexcept {
  const auto column = static_cast<std::size_t>(x);
  switch (layout_.bitCount) {
    case 24: {
      const std::byte* pixel = row + column * 3;  // B, G, R
      return Gdi::Rgb(std::to_integer<unsigned>(pixel[2]), std::to_integer<unsigned>(pixel[1]),
                      std::to_integer<unsigned>(pixel[0]));
    }
    case 16:
    case 32: {
      const int bytes = layout_.bitCount / 8;
      const std::uint32_t pixel = ReadLittle(row + column * static_cast<std::size_t>(bytes), bytes);
      const Dib::ColorMasks& masks = layout_.masks;
      return Gdi::Rgb(Channel(pixel, masks.red), Channel(pixel, masks.green), Channel(pixel, masks.blue));
    }
    default: {
      const unsigned index = Index(row, x);
      return index < table_.size() ? table_[index] : kBlack;
    }
  }
}

bool DibReader::MonoBit(const std::byte* row, int x) const noexcept {
  return MonoBitOf(Rgb(row, x));
}

int CopyDibLines(Bitmap& bitmap, const DibReader& dib, UINT start, UINT lines, const std::byte* bits) noexcept {
  const Dib::Layout& layout = dib.Layout();
  if (bits == nullptr || lines == 0 || !ScansInside(layout, start, lines)) return 0;
  const int width = std::min(layout.width, bitmap.Width());
  for (UINT line = 0; line < lines; ++line) {
    const int y = BitmapRow(layout, start + line);
    if (y >= bitmap.Height()) continue;
    const std::byte* row = ScanBits(bits, layout, line);
    for (int x = 0; x < width; ++x) {
      if (bitmap.Monochrome()) {
        bitmap.SetBit(x, y, dib.MonoBit(row, x));
      } else {
        bitmap.SetRgb(x, y, dib.Rgb(row, x));
      }
    }
  }
  return static_cast<int>(lines);
}

// ---- Writing a DIB for GetDIBits ----------------------------------------------------------

std::span<const std::uint32_t> OutputColorTable(std::uint16_t bitCount) noexcept {
  switch (bitCount) {
    case 1:
      return kMonoTable;
    case 4:
      return kVgaTable;
    case 8:
      return kCubeTable;
    default:
      return {};
  }
}

int CopyBitmapLines(const Bitmap& bitmap, const Dib::Layout& layout, UINT start, UINT lines, std::byte* bits) noexcept {
  if (bits == nullptr || lines == 0 || !ScansInside(layout, start, lines)) return 0;
  const std::span<const std::uint32_t> table = OutputColorTable(layout.bitCount);
  for (UINT line = 0; line < lines; ++line) {
    std::byte* row = bits + static_cast<std::size_t>(line) * layout.stride;
    std::memset(row, 0, layout.stride);  // black, and clean padding
    const int y = BitmapRow(layout, start + line);
    if (y >= bitmap.Height()) continue;
    const int width = std::min(layout.width, bitmap.Width());
    for (int x = 0; x < width; ++x) {
      const std::uint32_t rgb = bitmap.Rgb(x, y);
      const auto column = static_cast<std::size_t>(x);
      switch (layout.bitCount) {
        case 1:
          WriteIndex(row, x, 1, bitmap.Bit(x, y) ? 1 : 0);
          break;
        case 4:
        case 8:
          WriteIndex(row, x, layout.bitCount, NearestIndex(table, rgb));
          break;
        default: {
          const std::size_t bytes = layout.bitCount / 8u;  // 24: B, G, R; 32: B, G, R, 0
          std::byte* pixel = row + column * bytes;
          pixel[0] = static_cast<std::byte>(rgb & 0xFF);
          pixel[1] = static_cast<std::byte>((rgb >> 8) & 0xFF);
          pixel[2] = static_cast<std::byte>((rgb >> 16) & 0xFF);
          break;
        }
      }
    }
  }
  return static_cast<int>(lines);
}

}  // namespace Pictavo::Gdi
