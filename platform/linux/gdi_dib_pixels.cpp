// Decoding and encoding DIB pixels for the GDI stand-in, a row at a time.
#include "platform/linux/gdi_dib_pixels.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <new>
#include <cstring>
#include <vector>

namespace Pictavo::Gdi {
namespace {

// Colour rows are kept as 0x00RRGGBB words, which little-endian memory holds as the B, G, R, 0
// bytes of a 32-bit DIB: such rows are copied as they are.
static_assert(std::endian::native == std::endian::little, "colour rows are copied as BGRX bytes");

constexpr std::uint32_t Rgb(unsigned red, unsigned green, unsigned blue) noexcept {
  return (red << 16) | (green << 8) | blue;
}

// MonoBitOf without the division: the luminance (299 R + 587 G + 114 B) / 1000 is 128 or more.
constexpr bool BrightChannels(unsigned red, unsigned green, unsigned blue) noexcept {
  return 299 * red + 587 * green + 114 * blue >= 128000;
}
constexpr bool Bright(std::uint32_t rgb) noexcept {
  return BrightChannels((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}
static_assert(Bright(0x808080) == MonoBitOf(0x808080) && Bright(0x7F7F7F) == MonoBitOf(0x7F7F7F));

std::uint32_t LoadLittle16(const std::byte* at) noexcept {
  return std::to_integer<std::uint32_t>(at[0]) | (std::to_integer<std::uint32_t>(at[1]) << 8);
}
std::uint32_t LoadLittle32(const std::byte* at) noexcept {
  std::uint32_t value;
  std::memcpy(&value, at, sizeof value);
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

// Monochrome rows are made from a row of 0/1 flags, a chunk at a time: computing the flags is
// a plain loop over the pixels, and eight flags become a byte in one multiplication.
constexpr int kChunk = 256;  // pixels, a multiple of 8

// Packs `count` flags, the first into the top bit of mono[0]; the bits of the last byte beyond
// `count` are kept.
void PackFlags(const std::uint8_t* flags, int count, std::uint8_t* mono) noexcept {
  const int whole = count / 8;
  for (int at = 0; at < whole; ++at) {
    std::uint64_t eight;
    std::memcpy(&eight, flags + at * 8, sizeof eight);
    mono[at] = static_cast<std::uint8_t>((eight * 0x8040201008040201ull) >> 56);  // flag 0 to bit 7
  }
  const int rest = count % 8;
  if (rest == 0) return;
  unsigned byte = 0;
  for (int i = 0; i < rest; ++i) byte |= static_cast<unsigned>(flags[whole * 8 + i]) << (7 - i);
  const unsigned kept = 0xFFu >> rest;
  mono[whole] = static_cast<std::uint8_t>(byte | (mono[whole] & kept));
}

// Fills flags for pixels [x, x + count) with `flag(x)` and packs them, chunk by chunk.
template <class FlagOf>
void PackMono(int width, std::uint8_t* mono, FlagOf flag) noexcept {
  std::uint8_t flags[kChunk];
  for (int start = 0; start < width; start += kChunk) {
    const int count = std::min(kChunk, width - start);
    for (int i = 0; i < count; ++i) flags[i] = flag(start + i) ? 1 : 0;
    PackFlags(flags, count, mono + start / 8);
  }
}

// ---- The palettes GetDIBits describes its indexed output with -----------------------------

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

constexpr int Square(int value) noexcept { return value * value; }

// The nearest entry of the cube table (squared distance; the first entry of equal distance),
// worked out from the table's make-up instead of searching it. The cube is a grid, so its
// nearest entry takes the nearest level channel by channel (levels 51 apart: never a tie).
// The nearest grey is the one nearest to the colour's mean, since the distance to grey L is
// the sum of squares plus 3 (L - mean)^2 (the lower grey where two are as near). The cube
// entries come first in the table, so a grey wins only when strictly nearer. Every term is
// looked up by channel or by the channels' sum:
//   grey distance - cube distance = sum of (v^2 - cube error(v)) + (3 L^2 - 2 L sum).
class CubeMap {
 public:
  CubeMap() noexcept {
    for (int v = 0; v < 256; ++v) {
      const int level = (v + 25) / 51;
      FRed[v] = static_cast<std::uint8_t>(level * 36);
      FGreen[v] = static_cast<std::uint8_t>(level * 6);
      FBlue[v] = static_cast<std::uint8_t>(level);
      FSquareLessError[v] = Square(v) - Square(v - level * 51);
    }
    for (int sum = 0; sum < kSums; ++sum) {
      int best = 0;
      for (int k = 1; k < kGreys; ++k) {
        if (std::abs(3 * GreyLevel(k) - sum) < std::abs(3 * GreyLevel(best) - sum)) best = k;
      }
      const int level = GreyLevel(best);
      FGrey[sum] = static_cast<std::uint8_t>(kCubeEntries + best);
      FGreyTerm[sum] = 3 * level * level - 2 * level * sum;
    }
  }
  unsigned Nearest(std::uint32_t rgb) const noexcept {
    const unsigned red = (rgb >> 16) & 0xFF, green = (rgb >> 8) & 0xFF, blue = rgb & 0xFF;
    const unsigned sum = red + green + blue;
    const int greyLessCube = FSquareLessError[red] + FSquareLessError[green] + FSquareLessError[blue] + FGreyTerm[sum];
    return greyLessCube < 0 ? FGrey[sum] : static_cast<unsigned>(FRed[red] + FGreen[green] + FBlue[blue]);
  }

 private:
  static constexpr int kCubeEntries = 216;
  static constexpr int kGreys = 40;
  static constexpr int kSums = 3 * 255 + 1;
  static constexpr int GreyLevel(int k) noexcept { return static_cast<int>(kCubeTable[kCubeEntries + k] & 0xFF); }
  std::uint8_t FRed[256];
  std::uint8_t FGreen[256];
  std::uint8_t FBlue[256];
  int FSquareLessError[256];
  std::uint8_t FGrey[kSums];  // the grey entry nearest to a colour of this channel sum
  int FGreyTerm[kSums];
};

// The nearest entry of the VGA table, from its make-up: the eight colours of levels 0 and 128
// (a grid, indexes 0 to 6 and 8), the eight of levels 0 and 255 (indexes 0 and 9 to 15), and
// silver (index 7). Each grid's nearest takes the nearer level channel by channel; at 64 both
// levels are as near and 0 wins, as its entry comes first. Of the three candidates the nearest
// wins, the lower index where they are as near. Each channel's share is looked up.
class VgaMap {
 public:
  VgaMap() noexcept {
    for (int v = 0; v < 256; ++v) {
      const bool half = v > 64, full = v > 127;
      FHalf[v] = static_cast<unsigned>(Square(v - (half ? 128 : 0)));
      FFull[v] = static_cast<unsigned>(Square(v - (full ? 255 : 0)));
      FSilver[v] = static_cast<unsigned>(Square(v - 192));
      FHalfBit[v] = half ? 1 : 0;
      FFullBit[v] = full ? 1 : 0;
    }
  }
  unsigned Nearest(std::uint32_t rgb) const noexcept {
    const unsigned red = (rgb >> 16) & 0xFF, green = (rgb >> 8) & 0xFF, blue = rgb & 0xFF;
    const unsigned halfBits = FHalfBit[red] | (FHalfBit[green] << 1) | (FHalfBit[blue] << 2);
    const unsigned fullBits = FFullBit[red] | (FFullBit[green] << 1) | (FFullBit[blue] << 2);
    // (distance, index) as one number: the smallest is the nearest entry, the lower index
    // of two as near.
    const unsigned half = (FHalf[red] + FHalf[green] + FHalf[blue]) << 4 | (halfBits == 7 ? 8 : halfBits);
    const unsigned full = (FFull[red] + FFull[green] + FFull[blue]) << 4 | (fullBits == 0 ? 0 : 8 + fullBits);
    const unsigned silver = (FSilver[red] + FSilver[green] + FSilver[blue]) << 4 | 7;
    return std::min(std::min(half, full), silver) & 0xF;
  }

 private:
  unsigned FHalf[256];
  unsigned FFull[256];
  unsigned FSilver[256];
  unsigned FHalfBit[256];
  unsigned FFullBit[256];
};

// ---- Writing rows for GetDIBits -----------------------------------------------------------

// Indexes of a colour bitmap's row by the map's nearest colour; a monochrome bitmap's two
// colours are looked up once.
// The indexes of the eight pixels of a monochrome byte, as the bytes of a row hold them (8 of
// 8 bits, or 4 of 4 bits, in memory order), for every byte.
using MonoExpansion = std::array<std::uint64_t, 256>;
template <class Map>
MonoExpansion ExpandMono(const Map& map, std::uint16_t bitCount) noexcept {
  const unsigned indexes[2] = {map.Nearest(kBlack), map.Nearest(kWhite)};
  MonoExpansion expansion{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    std::uint8_t bytes[8] = {};
    for (unsigned i = 0; i < 8; ++i) {
      const unsigned index = indexes[(byte >> (7 - i)) & 1];
      if (bitCount == 8) {
        bytes[i] = static_cast<std::uint8_t>(index);
      } else {
        bytes[i / 2] = static_cast<std::uint8_t>(bytes[i / 2] | (i % 2 == 0 ? index << 4 : index));
      }
    }
    std::memcpy(&expansion[byte], bytes, sizeof bytes);
  }
  return expansion;
}

template <class Map>
void WriteIndexedRow(const Bitmap& bitmap, int y, int width, std::uint16_t bitCount, const Map& map,
                     const MonoExpansion& expanded, std::byte* row) noexcept {
  auto* out = reinterpret_cast<std::uint8_t*>(row);
  if (bitmap.Monochrome()) {
    const std::uint8_t* mono = bitmap.MonoRow(y);
    // Eight pixels of a monochrome byte at a time: 8 bytes of 8-bit indexes, or 4 of 4-bit.
    const int whole = width / 8;
    const std::size_t outBytes = bitCount;  // per 8 pixels
    for (int at = 0; at < whole; ++at) {
      std::memcpy(out + static_cast<std::size_t>(at) * outBytes, &expanded[mono[at]], outBytes);
    }
    const unsigned indexes[2] = {map.Nearest(kBlack), map.Nearest(kWhite)};
    for (int x = whole * 8; x < width; ++x) {
      const unsigned index = indexes[(mono[x / 8] >> (7 - x % 8)) & 1];
      if (bitCount == 8) {
        out[x] = static_cast<std::uint8_t>(index);
      } else if (x % 2 == 0) {
        out[x / 2] = static_cast<std::uint8_t>(index << 4);
      } else {
        out[x / 2] = static_cast<std::uint8_t>(out[x / 2] | index);
      }
    }
    return;
  }
  const std::uint32_t* colours = bitmap.ColourRow(y);
  if (bitCount == 8) {
    for (int x = 0; x < width; ++x) out[x] = static_cast<std::uint8_t>(map.Nearest(colours[x]));
    return;
  }
  const int pairs = width / 2;
  for (int at = 0; at < pairs; ++at) {
    const unsigned left = map.Nearest(colours[2 * at]);
    const unsigned right = map.Nearest(colours[2 * at + 1]);
    out[at] = static_cast<std::uint8_t>((left << 4) | right);
  }
  if (width % 2 != 0) out[pairs] = static_cast<std::uint8_t>(map.Nearest(colours[width - 1]) << 4);
}

void WriteMonoRow(const Bitmap& bitmap, int y, int width, std::byte* row) noexcept {
  auto* out = reinterpret_cast<std::uint8_t*>(row);
  if (bitmap.Monochrome()) {  // the same format: the bits as they are, none beyond the width
    const auto bytes = static_cast<std::size_t>((width + 7) / 8);
    std::memcpy(out, bitmap.MonoRow(y), bytes);
    if (width % 8 != 0) out[bytes - 1] &= static_cast<std::uint8_t>(0xFF00u >> (width % 8));
    return;
  }
  const std::uint32_t* colours = bitmap.ColourRow(y);
  if (width % 8 != 0) out[width / 8] = 0;  // PackMono keeps the bits beyond the width: there are none
  PackMono(width, out, [colours](int x) { return Bright(colours[x]); });
}

void WriteTrueColourRow(const Bitmap& bitmap, int y, int width, std::uint16_t bitCount, std::byte* row) noexcept {
  if (bitmap.Monochrome()) {
    const std::uint8_t* mono = bitmap.MonoRow(y);
    auto* out = reinterpret_cast<std::uint8_t*>(row);
    if (bitCount == 32) {  // B, G, R, 0
      auto* pixels = reinterpret_cast<std::uint32_t*>(out);
      for (int x = 0; x < width; ++x) pixels[x] = ((mono[x / 8] >> (7 - x % 8)) & 1) != 0 ? kWhite : kBlack;
      return;
    }
    for (int x = 0; x < width; ++x) {  // B, G, R
      const auto level = static_cast<std::uint8_t>(0u - ((mono[x / 8] >> (7 - x % 8)) & 1u));
      out[3 * x] = level;
      out[3 * x + 1] = level;
      out[3 * x + 2] = level;
    }
    return;
  }
  const std::uint32_t* colours = bitmap.ColourRow(y);
  if (bitCount == 32) {  // B, G, R, 0: the device's own row
    std::memcpy(row, colours, static_cast<std::size_t>(width) * 4);
    return;
  }
  for (int x = 0; x < width; ++x) {
    const std::uint32_t rgb = colours[x];
    std::byte* pixel = row + static_cast<std::size_t>(x) * 3;
    pixel[0] = static_cast<std::byte>(rgb & 0xFF);
    pixel[1] = static_cast<std::byte>((rgb >> 8) & 0xFF);
    pixel[2] = static_cast<std::byte>((rgb >> 16) & 0xFF);
  }
}

}  // namespace

// ---- Reading a caller's DIB ---------------------------------------------------------------

MaskedChannel::MaskedChannel(std::uint32_t mask) : FMask(mask) {
  if (mask != 0) {
    FShift = std::countr_zero(mask);
    FTop = mask >> FShift;
  }
  if (FTop > 0xFFFF) return;  // Wide()
  FTable.resize(static_cast<std::size_t>(FTop) + 1);
  for (std::uint32_t value = 0; value <= FTop; ++value) FTable[value] = static_cast<std::uint8_t>(Widen(value));
}

DibReader::DibReader(const Dib::Layout& layout, Dib::Bytes info)
    : FLayout(layout), FRed(layout.masks.red), FGreen(layout.masks.green), FBlue(layout.masks.blue) {
  const std::uint32_t entries = std::min<std::uint32_t>(layout.colorCount, Dib::kMaxColorTable);
  for (std::uint32_t i = 0; i < entries; ++i) FPalette[i] = layout.TableColor(info, i);
  for (std::size_t i = 0; i < FPalette.size(); ++i) FPaletteMono[i] = Bright(FPalette[i]) ? 1 : 0;
  const Dib::ColorMasks plain{0x00FF0000, 0x0000FF00, 0x000000FF};
  FPlainMasks = layout.masks.red == plain.red && layout.masks.green == plain.green && layout.masks.blue == plain.blue;
  FWideMasks = FRed.Wide() || FGreen.Wide() || FBlue.Wide();
}

std::optional<DibReader> DibReader::FromInfo(const void* info, UINT usage) {
  if (usage != DIB_RGB_COLORS) return std::nullopt;
  const Dib::Bytes bytes = Dib::TrustedInfo(info);
  const std::optional<Dib::Layout> layout = Dib::ReadInfo(bytes);
  if (!layout) return std::nullopt;
  try {
    return DibReader(*layout, bytes);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

void DibReader::RowColours(const std::byte* row, int width, std::uint32_t* colours) const noexcept {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(row);
  switch (FLayout.bitCount) {
    case 1: {
      const int whole = width / 8;
      for (int at = 0; at < whole; ++at) {
        const unsigned byte = bytes[at];
        std::uint32_t* eight = colours + at * 8;
        for (int i = 0; i < 8; ++i) eight[i] = FPalette[(byte >> (7 - i)) & 1];
      }
      for (int x = whole * 8; x < width; ++x) colours[x] = FPalette[(bytes[x / 8] >> (7 - x % 8)) & 1];
      break;
    }
    case 4: {
      const int whole = width / 2;
      for (int at = 0; at < whole; ++at) {
        colours[2 * at] = FPalette[bytes[at] >> 4];
        colours[2 * at + 1] = FPalette[bytes[at] & 0xF];
      }
      if (width % 2 != 0) colours[width - 1] = FPalette[bytes[whole] >> 4];
      break;
    }
    case 8:
      for (int x = 0; x < width; ++x) colours[x] = FPalette[bytes[x]];
      break;
    case 24:
      for (int x = 0; x < width; ++x) {
        const std::uint8_t* pixel = bytes + static_cast<std::size_t>(x) * 3;  // B, G, R
        colours[x] = Rgb(pixel[2], pixel[1], pixel[0]);
      }
      break;
    case 16:
      for (int x = 0; x < width; ++x) {
        const std::uint32_t pixel = LoadLittle16(row + static_cast<std::size_t>(x) * 2);
        colours[x] = Rgb(FRed.Of(pixel), FGreen.Of(pixel), FBlue.Of(pixel));
      }
      break;
    default:  // 32
      if (FPlainMasks) {
        std::memcpy(colours, row, static_cast<std::size_t>(width) * 4);
        for (int x = 0; x < width; ++x) colours[x] &= 0x00FFFFFF;
        break;
      }
      for (int x = 0; x < width; ++x) {
        const std::uint32_t pixel = LoadLittle32(row + static_cast<std::size_t>(x) * 4);
        colours[x] = Rgb(FRed.Of(pixel), FGreen.Of(pixel), FBlue.Of(pixel));
      }
      break;
  }
}

void DibReader::RowMono(const std::byte* row, int width, std::uint8_t* mono) const noexcept {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(row);
  switch (FLayout.bitCount) {
    case 1: {
      // Byte for byte: each bit picks the monochrome value of its table entry, which for a
      // black and white table is the bit itself.
      const unsigned ones = FPaletteMono[1] != 0 ? 0xFFu : 0x00u;
      const unsigned zeros = FPaletteMono[0] != 0 ? 0xFFu : 0x00u;
      const int whole = width / 8;
      if (ones == 0xFF && zeros == 0) {
        std::memcpy(mono, bytes, static_cast<std::size_t>(whole));
      } else {
        for (int at = 0; at < whole; ++at) {
          mono[at] = static_cast<std::uint8_t>((bytes[at] & ones) | (~bytes[at] & zeros));
        }
      }
      const int rest = width % 8;
      if (rest != 0) {
        const unsigned source = (bytes[whole] & ones) | (~bytes[whole] & zeros);
        const unsigned taken = 0xFF00u >> rest;
        mono[whole] = static_cast<std::uint8_t>((source & taken) | (mono[whole] & ~taken & 0xFF));
      }
      break;
    }
    case 4:
      PackMono(width, mono, [&](int x) { return FPaletteMono[(bytes[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0xF] != 0; });
      break;
    case 8:
      PackMono(width, mono, [&](int x) { return FPaletteMono[bytes[x]] != 0; });
      break;
    case 24:
      PackMono(width, mono, [bytes](int x) {
        const std::uint8_t* pixel = bytes + static_cast<std::size_t>(x) * 3;
        return BrightChannels(pixel[2], pixel[1], pixel[0]);
      });
      break;
    case 16:
      PackMono(width, mono, [&](int x) {
        const std::uint32_t pixel = LoadLittle16(row + static_cast<std::size_t>(x) * 2);
        return BrightChannels(FRed.Of(pixel), FGreen.Of(pixel), FBlue.Of(pixel));
      });
      break;
    default:  // 32
      PackMono(width, mono, [&](int x) {
        const std::uint32_t pixel = LoadLittle32(row + static_cast<std::size_t>(x) * 4);
        return BrightChannels(FRed.Of(pixel), FGreen.Of(pixel), FBlue.Of(pixel));
      });
      break;
  }
}

int CopyDibLines(Bitmap& bitmap, const DibReader& dib, UINT start, UINT lines, const std::byte* bits) noexcept {
  const Dib::Layout& layout = dib.Layout();
  if (bits == nullptr || lines == 0 || !ScansInside(layout, start, lines)) return 0;
  const int width = std::min(layout.width, bitmap.Width());
  for (UINT line = 0; line < lines; ++line) {
    const int y = BitmapRow(layout, start + line);
    if (y >= bitmap.Height()) continue;
    const std::byte* row = bits + static_cast<std::size_t>(line) * layout.stride;
    if (bitmap.Monochrome()) {
      dib.RowMono(row, width, bitmap.MonoRow(y));
    } else {
      dib.RowColours(row, width, bitmap.ColourRow(y));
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
  const int width = std::min(layout.width, bitmap.Width());
  const std::uint16_t bitCount = layout.bitCount;
  // What the pixels inside the bitmap take of a row; the rest (padding, and columns beyond the
  // bitmap) is black.
  const std::size_t written = static_cast<std::size_t>((std::uint64_t{static_cast<unsigned>(width)} * bitCount + 7) / 8);
  static const CubeMap cube;  // made once: the tables never change
  static const VgaMap vga;
  static const MonoExpansion cubeExpanded = ExpandMono(cube, 8);
  static const MonoExpansion vgaExpanded = ExpandMono(vga, 4);
  const MonoExpansion& expanded = bitCount == 4 ? vgaExpanded : cubeExpanded;
  for (UINT line = 0; line < lines; ++line) {
    std::byte* row = bits + static_cast<std::size_t>(line) * layout.stride;
    const int y = BitmapRow(layout, start + line);
    if (y >= bitmap.Height()) {
      std::memset(row, 0, layout.stride);
      continue;
    }
    switch (bitCount) {
      case 1:
        WriteMonoRow(bitmap, y, width, row);
        break;
      case 4:
        WriteIndexedRow(bitmap, y, width, bitCount, vga, expanded, row);
        break;
      case 8:
        WriteIndexedRow(bitmap, y, width, bitCount, cube, expanded, row);
        break;
      default:
        WriteTrueColourRow(bitmap, y, width, bitCount, row);
        break;
    }
    std::memset(row + written, 0, layout.stride - written);
  }
  return static_cast<int>(lines);
}

}  // namespace Pictavo::Gdi
