// Decoding and encoding DIB pixels for the GDI stand-in, a row at a time.
#include "platform/linux/gdi_dib_pixels.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <vector>

#include "platform/linux/gdi_output_palettes.h"
#include "platform/linux/gdi_pixel_rows_avx2.h"
#include "platform/pixel_runs.h"

namespace Pictavo::Gdi {
namespace {

// Colour rows are kept as 0x00RRGGBB words, which little-endian memory holds as the B, G, R, 0
// bytes of a 32-bit DIB: such rows are copied as they are.
static_assert(std::endian::native == std::endian::little, "colour rows are copied as BGRX bytes");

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

// Rows are taken in the bitmap's order, top to bottom. A bottom-up DIB then runs the other way,
// row after row downwards in memory, which the hardware's prefetcher does not follow across
// rows: the next row is asked for while this one is converted.
void PrefetchRow(const std::byte* row, std::size_t bytes, bool forWriting) noexcept {
  for (std::size_t at = 0; at < bytes; at += 64) {
    if (forWriting) {
      __builtin_prefetch(row + at, 1);
    } else {
      __builtin_prefetch(row + at, 0);
    }
  }
}

// Monochrome rows are made from a row of 0/1 flags, a chunk at a time: computing the flags is
// a plain loop over the pixels, and eight flags become a byte in one multiplication.
constexpr int kChunk = 256;  // pixels, a multiple of 8

// `count` bytes, each with every bit turned over: the AVX2 form what it can, then the plain one.
void InvertBytes(const std::uint8_t* in, int count, std::uint8_t* out) noexcept {
  const int done = Avx2::InvertBytes(in, count, out);
  Pixels::InvertBytes(out + done, in + done, static_cast<std::size_t>(count - done));
}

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

// 32-bit pixels whose channels are whole bytes at these shifts (multiples of 8), as 0x00RRGGBB.
// The AVX2 form takes what it can of the row, this loop the rest.
void ReadByteFieldRow(const std::uint8_t* in, int width, int red, int green, int blue, std::uint32_t* colours) noexcept {
  for (int x = Avx2::ReadByteFieldRow(in, width, red / 8, green / 8, blue / 8, colours); x < width; ++x) {
    std::uint32_t pixel;
    std::memcpy(&pixel, in + static_cast<std::size_t>(x) * 4, sizeof pixel);
    colours[x] = (((pixel >> red) & 0xFF) << 16) | (((pixel >> green) & 0xFF) << 8) | ((pixel >> blue) & 0xFF);
  }
}

// ---- Writing rows for GetDIBits -----------------------------------------------------------

// A colour as a 16-bit DIB holds it, 5-5-5: the top five bits of each channel, as GDI reduces
// colours to 16 bits.
constexpr std::uint32_t FiveFiveFive(std::uint32_t rgb) noexcept {
  return ((rgb >> 9) & 0x7C00) | ((rgb >> 6) & 0x03E0) | ((rgb >> 3) & 0x001F);
}

// The bytes the eight pixels of a monochrome byte take in a DIB row of BitCount bits, for every
// byte: BitCount bytes, the pixels of black and white in that format.
template <int BitCount>
using MonoExpansion = std::array<std::array<std::uint8_t, BitCount>, 256>;

// `black` and `white` as the format holds a pixel: an index for 4 and 8 bits, the 5-5-5 word for
// 16, 0x00RRGGBB (the B, G, R, 0 bytes) for 24 and 32.
template <int BitCount>
constexpr MonoExpansion<BitCount> ExpandMono(std::uint32_t black, std::uint32_t white) noexcept {
  MonoExpansion<BitCount> table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    for (unsigned i = 0; i < 8; ++i) {
      const std::uint32_t pixel = ((byte >> (7 - i)) & 1) != 0 ? white : black;
      if constexpr (BitCount == 4) {  // two pixels a byte, the first in the top half
        table[byte][i / 2] = static_cast<std::uint8_t>(table[byte][i / 2] | (i % 2 == 0 ? pixel << 4 : pixel));
      } else {
        constexpr unsigned kPixelBytes = BitCount / 8;
        for (unsigned b = 0; b < kPixelBytes; ++b) {
          table[byte][i * kPixelBytes + b] = static_cast<std::uint8_t>(pixel >> (8 * b));
        }
      }
    }
  }
  return table;
}

constexpr MonoExpansion<4> kMonoAsVga = ExpandMono<4>(NearestVgaEntry(kBlack), NearestVgaEntry(kWhite));
constexpr MonoExpansion<8> kMonoAsCube = ExpandMono<8>(NearestCubeEntry(kBlack), NearestCubeEntry(kWhite));
constexpr MonoExpansion<16> kMonoAsWords = ExpandMono<16>(FiveFiveFive(kBlack), FiveFiveFive(kWhite));
constexpr MonoExpansion<24> kMonoAsRgb = ExpandMono<24>(kBlack, kWhite);
constexpr MonoExpansion<32> kMonoAsRgbx = ExpandMono<32>(kBlack, kWhite);

// A monochrome row, a byte (eight pixels) at a time. In the last byte the pixels beyond the
// width are taken as black, all zero bits in every format.
template <int BitCount>
void WriteExpandedMonoRow(const std::uint8_t* mono, int width, const MonoExpansion<BitCount>& table,
                          std::uint8_t* out) noexcept {
  const int whole = width / 8;
  for (int at = 0; at < whole; ++at) {
    std::memcpy(out + static_cast<std::size_t>(at) * BitCount, table[mono[at]].data(), BitCount);
  }
  const int rest = width % 8;
  if (rest == 0) return;
  const unsigned last = mono[whole] & (0xFF00u >> rest);
  const auto bytes = static_cast<std::size_t>((rest * BitCount + 7) / 8);
  std::memcpy(out + static_cast<std::size_t>(whole) * BitCount, table[last].data(), bytes);
}

// The colour rows into indexed and monochrome rows: the AVX2 forms take what they can of the row
// (a multiple of 16 pixels, so the rest starts on a whole byte), these loops the rest.
void WriteCubeRow(const std::uint32_t* colours, int width, std::uint8_t* out) noexcept {
  for (int x = Avx2::WriteCubeRow(colours, width, out); x < width; ++x) {
    out[x] = static_cast<std::uint8_t>(NearestCubeEntry(colours[x]));
  }
}

void WriteVgaRow(const std::uint32_t* colours, int width, std::uint8_t* out) noexcept {
  const int done = Avx2::WriteVgaRow(colours, width, out);
  colours += done, out += done / 2, width -= done;
  const int pairs = width / 2;
  for (int at = 0; at < pairs; ++at) {
    out[at] = static_cast<std::uint8_t>((NearestVgaEntry(colours[2 * at]) << 4) | NearestVgaEntry(colours[2 * at + 1]));
  }
  if (width % 2 != 0) out[pairs] = static_cast<std::uint8_t>(NearestVgaEntry(colours[width - 1]) << 4);
}

void WriteBrightRow(const std::uint32_t* colours, int width, std::uint8_t* out) noexcept {
  const int done = Avx2::WriteBrightRow(colours, width, out);
  colours += done, out += done / 8, width -= done;
  if (width % 8 != 0) out[width / 8] = 0;  // PackMono keeps the bits beyond the width: there are none
  PackMono(width, out, [colours](int x) { return Bright(colours[x]); });
}

void StoreLittle32(std::uint8_t* at, std::uint32_t value) noexcept { std::memcpy(at, &value, sizeof value); }

void WriteRgbRow(const std::uint32_t* colours, int width, std::uint8_t* out) noexcept {
  // Four pixels (top bytes 0) make three little-endian words: B0 G0 R0 B1 | G1 R1 B2 G2 | R2 B3 G3 R3.
  const int whole = width / 4;
  for (int at = 0; at < whole; ++at) {
    const std::uint32_t* four = colours + static_cast<std::size_t>(at) * 4;
    std::uint8_t* twelve = out + static_cast<std::size_t>(at) * 12;
    StoreLittle32(twelve, four[0] | (four[1] << 24));
    StoreLittle32(twelve + 4, (four[1] >> 8) | (four[2] << 16));
    StoreLittle32(twelve + 8, (four[2] >> 16) | (four[3] << 8));
  }
  for (int x = whole * 4; x < width; ++x) {  // B, G, R
    const std::uint32_t rgb = colours[x];
    out[3 * x] = static_cast<std::uint8_t>(rgb);
    out[3 * x + 1] = static_cast<std::uint8_t>(rgb >> 8);
    out[3 * x + 2] = static_cast<std::uint8_t>(rgb >> 16);
  }
}

void WriteWordRow(const std::uint32_t* colours, int width, std::uint8_t* out) noexcept {
  for (int x = Avx2::WriteWordRow(colours, width, out); x < width; ++x) {
    const std::uint32_t word = FiveFiveFive(colours[x]);
    out[2 * x] = static_cast<std::uint8_t>(word);
    out[2 * x + 1] = static_cast<std::uint8_t>(word >> 8);
  }
}

void WriteMonoRow(const std::uint8_t* mono, int width, std::uint8_t* out) noexcept {
  // The same format: the bits as they are, none beyond the width.
  const auto bytes = static_cast<std::size_t>((width + 7) / 8);
  std::memcpy(out, mono, bytes);
  if (width % 8 != 0) out[bytes - 1] &= static_cast<std::uint8_t>(0xFF00u >> (width % 8));
}

// Row y of the bitmap as the first `width` pixels of a DIB row of `bitCount` bits.
void WriteRow(const Bitmap& bitmap, int y, int width, std::uint16_t bitCount, std::byte* row) noexcept {
  auto* out = reinterpret_cast<std::uint8_t*>(row);
  if (bitmap.Monochrome()) {
    const std::uint8_t* mono = bitmap.MonoRow(y);
    switch (bitCount) {
      case 1: return WriteMonoRow(mono, width, out);
      case 4: {
        const int done = Avx2::WriteMonoNibbleRow(mono, width, NearestVgaEntry(kBlack), NearestVgaEntry(kWhite), out);
        return WriteExpandedMonoRow<4>(mono + done / 8, width - done, kMonoAsVga, out + done / 2);
      }
      case 8: return WriteExpandedMonoRow<8>(mono, width, kMonoAsCube, out);
      case 16: return WriteExpandedMonoRow<16>(mono, width, kMonoAsWords, out);
      case 24: return WriteExpandedMonoRow<24>(mono, width, kMonoAsRgb, out);
      default: return WriteExpandedMonoRow<32>(mono, width, kMonoAsRgbx, out);
    }
  }
  const std::uint32_t* colours = bitmap.ColourRow(y);
  switch (bitCount) {
    case 1: return WriteBrightRow(colours, width, out);
    case 4: return WriteVgaRow(colours, width, out);
    case 8: return WriteCubeRow(colours, width, out);
    case 16: return WriteWordRow(colours, width, out);
    case 24: return WriteRgbRow(colours, width, out);
    default:  // B, G, R, 0: the device's own row
      std::memcpy(out, colours, static_cast<std::size_t>(width) * 4);
      return;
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
  FByteFields = FRed.WholeByte() && FGreen.WholeByte() && FBlue.WholeByte();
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

std::vector<std::uint32_t> DibReader::WordColours(std::uint64_t pixels) const {
  constexpr std::uint64_t kWords = 0x10000;
  // Working out a table entry costs about what converting a pixel does: twice as many pixels
  // as entries make it worth it, and a caller converting a line at a time does not pay for it.
  if (FLayout.bitCount != 16 || pixels < 2 * kWords) return {};
  std::vector<std::uint32_t> colours(kWords);
  for (std::uint32_t word = 0; word < kWords; ++word) colours[word] = Rgb(FRed.Of(word), FGreen.Of(word), FBlue.Of(word));
  return colours;
}

void DibReader::RowColours(const std::byte* row, int width, std::span<const std::uint32_t> wordColours,
                           std::uint32_t* colours) const noexcept {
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
    case 24: {
      // Four pixels (B, G, R each) are three little-endian words: B0 G0 R0 B1 | G1 R1 B2 G2 | R2 B3 G3 R3.
      const int whole = width / 4;
      for (int at = 0; at < whole; ++at) {
        const std::byte* four = row + static_cast<std::size_t>(at) * 12;
        const std::uint32_t first = LoadLittle32(four), second = LoadLittle32(four + 4), third = LoadLittle32(four + 8);
        std::uint32_t* out = colours + static_cast<std::size_t>(at) * 4;
        out[0] = first & 0x00FFFFFF;
        out[1] = (first >> 24) | ((second & 0xFFFF) << 8);
        out[2] = (second >> 16) | ((third & 0xFF) << 16);
        out[3] = third >> 8;
      }
      for (int x = whole * 4; x < width; ++x) {
        const std::uint8_t* pixel = bytes + static_cast<std::size_t>(x) * 3;
        colours[x] = Rgb(pixel[2], pixel[1], pixel[0]);
      }
      break;
    }
    case 16:
      if (!wordColours.empty()) {
        const int done = Avx2::ReadWordColourRow(bytes, width, wordColours.data(), colours);
        for (int x = done; x < width; ++x) colours[x] = wordColours[LoadLittle16(row + static_cast<std::size_t>(x) * 2)];
        break;
      }
      for (int x = 0; x < width; ++x) {
        const std::uint32_t pixel = LoadLittle16(row + static_cast<std::size_t>(x) * 2);
        colours[x] = Rgb(FRed.Of(pixel), FGreen.Of(pixel), FBlue.Of(pixel));
      }
      break;
    default:  // 32
      if (FByteFields) {  // each channel a whole byte of the pixel (0x00RRGGBB among them)
        ReadByteFieldRow(bytes, width, FRed.Shift(), FGreen.Shift(), FBlue.Shift(), colours);
        break;
      }
      for (int x = 0; x < width; ++x) {
        const std::uint32_t pixel = LoadLittle32(row + static_cast<std::size_t>(x) * 4);
        colours[x] = Rgb(FRed.Of(pixel), FGreen.Of(pixel), FBlue.Of(pixel));
      }
      break;
  }
}

void DibReader::RowMono(const std::byte* row, int width, std::span<const std::uint32_t> wordColours,
                        std::uint8_t* mono) const noexcept {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(row);
  switch (FLayout.bitCount) {
    case 1: {
      // Byte for byte: each bit picks the monochrome value of its table entry, which for a
      // black and white table is the bit itself.
      const unsigned ones = FPaletteMono[1] != 0 ? 0xFFu : 0x00u;
      const unsigned zeros = FPaletteMono[0] != 0 ? 0xFFu : 0x00u;
      const int whole = width / 8;
      if (ones == zeros) {  // one colour, whatever the bits
        std::memset(mono, static_cast<int>(ones), static_cast<std::size_t>(whole));
      } else if (ones == 0xFF) {
        std::memcpy(mono, bytes, static_cast<std::size_t>(whole));
      } else {  // a table of {white, black}: every bit the other way
        InvertBytes(bytes, whole, mono);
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
      if (!wordColours.empty()) {
        PackMono(width, mono, [&](int x) { return Bright(wordColours[LoadLittle16(row + static_cast<std::size_t>(x) * 2)]); });
        break;
      }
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
  std::vector<std::uint32_t> wordColours;
  try {
    wordColours = dib.WordColours(std::uint64_t{lines} * static_cast<unsigned>(std::max(width, 0)));
  } catch (const std::bad_alloc&) {
    // Pixel by pixel then: slower, the same colours.
  }
  for (UINT step = 0; step < lines; ++step) {
    const UINT line = layout.topDown ? step : lines - 1 - step;  // the bitmap's rows top to bottom
    const int y = BitmapRow(layout, start + line);
    if (y >= bitmap.Height()) continue;
    const std::byte* row = bits + static_cast<std::size_t>(line) * layout.stride;
    if (!layout.topDown && line > 0) PrefetchRow(row - layout.stride, layout.stride, false);
    if (bitmap.Monochrome()) {
      dib.RowMono(row, width, wordColours, bitmap.MonoRow(y));
    } else {
      dib.RowColours(row, width, wordColours, bitmap.ColourRow(y));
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
  for (UINT step = 0; step < lines; ++step) {
    const UINT line = layout.topDown ? step : lines - 1 - step;  // the bitmap's rows top to bottom
    std::byte* row = bits + static_cast<std::size_t>(line) * layout.stride;
    const int y = BitmapRow(layout, start + line);
    if (y >= bitmap.Height()) {
      std::memset(row, 0, layout.stride);
      continue;
    }
    if (!layout.topDown && line > 0) PrefetchRow(row - layout.stride, layout.stride, true);
    WriteRow(bitmap, y, width, bitCount, row);
    std::memset(row + written, 0, layout.stride - written);
  }
  return static_cast<int>(lines);
}

}  // namespace Pictavo::Gdi
