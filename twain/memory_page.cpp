// Checking and assembling the strips of a memory transfer.
#include "twain/memory_page.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "platform/dib_writer.h"

namespace Pictavo {
namespace {

// What an application lends when the source prefers no size, and the most it lends at all:
// a strip buffer is a few hundred rows, never a page.
constexpr std::uint32_t kDefaultStripBuffer = 256 * 1024;
constexpr std::uint32_t kLargestStripBuffer = 64 * 1024 * 1024;
// The most a compressed page may hold, whatever its size: a TIFF's offsets reach 4 GiB, and a
// page compressed to a gigabyte is a source gone wrong.
constexpr std::uint64_t kMostCompressedPage = std::uint64_t{1} << 30;

bool Compressed(std::uint16_t compression) { return compression != TWCP_NONE; }

// The compressions whose strips pass through as they are; every other one is refused.
bool PassesThrough(std::uint16_t compression) { return compression == TWCP_JPEG || compression == TWCP_GROUP4; }

std::uint64_t RowBytes(std::uint64_t columns, std::uint16_t bitsPerPixel) { return (columns * bitsPerPixel + 7) / 8; }

// The pixel depths a DIB holds the way TWAIN delivers them, per pixel type.
bool Assemblable(const TDCImageInfo& info) {
  if (info.Planar != 0) return false;
  switch (info.PixelType) {
    case TWPT_BW:
      return info.BitsPerPixel == 1;
    case TWPT_GRAY:
    case TWPT_PALETTE:
      return info.BitsPerPixel == 1 || info.BitsPerPixel == 4 || info.BitsPerPixel == 8;
    case TWPT_RGB:
      return info.BitsPerPixel == 24 && info.SamplesPerPixel == 3;
    default:
      return false;
  }
}

}  // namespace

std::int32_t PelsPerMetre(TTWFix32 dpi) {
  const double value = dpi.Whole + dpi.Frac / 65536.0;
  return value > 0 ? static_cast<std::int32_t>(value / 0.0254 + 0.5) : 0;
}

std::optional<std::uint32_t> ChooseStripBufferSize(const TDCSetupMemXfer& setup) {
  // TWON_DONTCARE32 (and 0) say "any": within our own bounds then.
  const auto given = [](TW_UINT32 value) { return value != 0 && value != TWON_DONTCARE32; };
  const std::uint32_t minimum = given(setup.MinBufSize) ? setup.MinBufSize : 1;
  const std::uint32_t maximum = given(setup.MaxBufSize) ? std::min(setup.MaxBufSize, kLargestStripBuffer)
                                                        : kLargestStripBuffer;
  if (minimum > maximum) return std::nullopt;
  const std::uint32_t preferred = given(setup.Preferred) ? setup.Preferred : kDefaultStripBuffer;
  return std::clamp(preferred, minimum, maximum);
}

TMemoryPage::TMemoryPage(const TDCImageInfo& info, const TMemoryPageColours& colours, bool assemble)
    : FInfo(info), FColours(colours), FAssemble(assemble) {
  FCompression = info.Compression;
  if (info.ImageWidth <= 0) {
    FRefusal = "the image has no width";
    return;
  }
  if (info.BitsPerPixel <= 0 || info.BitsPerPixel > 64) {
    FRefusal = "the image has no sensible pixel depth";
    return;
  }
  FWidth = static_cast<std::uint32_t>(info.ImageWidth);
  FBitsPerPixel = static_cast<std::uint16_t>(info.BitsPerPixel);
  // TWAIN gives -1 for a height the source learns only at the end (a hand scanner, a feeder
  // with length detection); every other value below 1 describes no image.
  if (info.ImageLength > 0) {
    FHeight = static_cast<std::uint32_t>(info.ImageLength);
  } else if (info.ImageLength != -1) {
    FRefusal = "the image has no height";
    return;
  }
  if (info.PixelType != TWPT_PALETTE || FColours.Palette) FColourTable = ColourTable();
  if (Compressed(FCompression)) {
    if (!PassesThrough(FCompression)) FRefusal = "the strips are compressed in a way this system does not read";
    // However a source compresses, its page is never more than twice its pixels' bytes, and a
    // megabyte for the headers and tables of a small one: beyond that it is not a page.
    const std::uint64_t rowBytes = RowBytes(FWidth, FBitsPerPixel), rows = FHeight.value_or(kMaxUnknownRows);
    FMostCompressedBytes = rowBytes > kMostCompressedPage / rows
                               ? kMostCompressedPage
                               : std::min<std::uint64_t>(rowBytes * rows * 2 + (1u << 20), kMostCompressedPage);
    return;
  }
  if (!FAssemble) return;
  if (!Assemblable(info)) {
    FRefusal = "the pixel type and depth make no DIB";
    return;
  }
  if (info.PixelType == TWPT_PALETTE && !FColours.Palette) {
    FRefusal = "the source gave no palette";
    return;
  }
  if (FHeight && !AllocateDib(*FHeight)) FRefusal = "the page does not fit in memory";
}

TMemoryPage::~TMemoryPage() {
  if (FDib) GlobalFree(FDib);
}

std::vector<std::uint32_t> TMemoryPage::ColourTable() const {
  std::vector<std::uint32_t> table;
  if (!Indexed()) return table;
  const std::uint32_t entries = 1u << FBitsPerPixel;
  if (FInfo.PixelType == TWPT_PALETTE) {
    const TDCPalette8& palette = *FColours.Palette;
    const std::uint32_t count = std::min<std::uint32_t>({palette.NumColors, entries, 256});
    for (std::uint32_t i = 0; i < count; ++i) {
      const TDCElement8& e = palette.Colors[i];
      std::uint32_t red = e.Channel1, green = e.Channel2, blue = e.Channel3;
      if (palette.PaletteType == TWPA_GRAY) green = blue = red;
      if (palette.PaletteType == TWPA_CMY) red = 255 - red, green = 255 - green, blue = 255 - blue;
      table.push_back((red << 16) | (green << 8) | blue);
    }
    return table;
  }
  // Black and white, and grey: the ramp from black to white.
  for (std::uint32_t i = 0; i < entries; ++i) {
    const std::uint32_t level = i * 255 / (entries - 1);
    table.push_back((level << 16) | (level << 8) | level);
  }
  return table;
}

bool TMemoryPage::AllocateDib(std::uint32_t height) {
  Dib::InfoHeader header;
  header.width = static_cast<std::int32_t>(FWidth);
  header.height = static_cast<std::int32_t>(height);
  header.bitCount = FBitsPerPixel;
  const std::vector<std::uint32_t>& table = FColourTable;
  header.colorsUsed = static_cast<std::uint32_t>(table.size());
  // The resolution the source scanned at, as the native page's header has it.
  header.xPelsPerMeter = PelsPerMetre(FInfo.XResolution);
  header.yPelsPerMeter = PelsPerMetre(FInfo.YResolution);
  if (FWidth > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()) ||
      height > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
    return false;
  }
  const std::uint64_t size = Dib::PackedSize(header);
  if (size == 0 || size > std::numeric_limits<DWORD>::max() || size > std::numeric_limits<SIZE_T>::max()) return false;
  TGlobalBlock block(GlobalAlloc(GHND, static_cast<SIZE_T>(size)));
  const TGlobalLock lock(block.Handle());
  if (!lock || lock.Bytes().size() < size) return false;
  const std::optional<Dib::Layout> layout = Dib::WriteInfo(std::as_writable_bytes(lock.Bytes()), header, table);
  if (!layout) return false;
  FLayout = *layout;
  FDib = block.Release();
  return true;
}

std::string_view TMemoryPage::Check(const TDCImageMemXfer& strip, std::uint32_t bufferLength) const {
  if (strip.BytesWritten > bufferLength) return "the source wrote more bytes than its buffer holds";
  if (strip.Compression != FCompression) return "the strip's compression is not the page's";
  if (Compressed(FCompression)) {
    // A run of the compressed page: its bytes are all there is to check until the page is
    // whole (source fault SF-11).
    if (FOutOfMemory) return "the page does not fit in memory";
    if (FDoneBytes + std::uint64_t{strip.BytesWritten} > FMostCompressedBytes) {
      return "the compressed page grows beyond any page of its size";
    }
    return {};
  }
  if (strip.Columns == 0 || strip.Rows == 0) {
    // A strip with nothing in it moves nothing; it must not claim bytes either.
    return strip.BytesWritten == 0 ? std::string_view() : "an empty strip carries bytes";
  }
  if (strip.XOffset >= FWidth || strip.Columns > FWidth - strip.XOffset) return "the strip reaches past the image's width";
  if (FHeight) {
    if (strip.YOffset >= *FHeight || strip.Rows > *FHeight - strip.YOffset) return "the strip reaches past the image's height";
  } else {
    // Of an image whose height is still unknown only whole rows come, in order.
    if (strip.XOffset != 0 || strip.Columns != FWidth) return "a page of unknown height comes in tiles";
    if (strip.YOffset != FRowsSoFar) return "a page of unknown height comes out of order";
    if (strip.Rows > kMaxUnknownRows - FRowsSoFar) return "the page of unknown height grows too long";
  }
  // A tile starts on a byte; samples of less than a byte are not shifted into place.
  if (std::uint64_t{strip.XOffset} * FBitsPerPixel % 8 != 0) return "the strip starts within a byte";
  const std::uint64_t rowBytes = RowBytes(strip.Columns, FBitsPerPixel);
  if (strip.BytesPerRow < rowBytes) return "the strip's rows are shorter than its pixels";
  // Every row but the last spans BytesPerRow; the last may end with its pixels.
  const std::uint64_t needed = std::uint64_t{strip.BytesPerRow} * (strip.Rows - 1) + rowBytes;
  if (needed > strip.BytesWritten) return "the strip holds fewer bytes than its rows";
  const std::uint64_t pixels = std::uint64_t{strip.Columns} * strip.Rows;
  if (FHeight && FPixelsCovered + pixels > std::uint64_t{FWidth} * *FHeight) {
    return "the strips cover more than the image";
  }
  return {};
}

void TMemoryPage::CopyRow(std::span<const std::uint8_t> source, std::uint32_t xOffset, std::uint32_t columns,
                          std::span<std::uint8_t> target) const {
  const std::size_t first = static_cast<std::size_t>(std::uint64_t{xOffset} * FBitsPerPixel / 8);
  if (FBitsPerPixel == 24) {
    // TWAIN sends red first; a DIB stores blue first.
    std::uint8_t* out = target.data() + first;
    const std::uint8_t* in = source.data();
    for (std::uint32_t x = 0; x < columns; ++x, in += 3, out += 3) {
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
    }
    return;
  }
  const std::uint64_t bits = std::uint64_t{columns} * FBitsPerPixel;
  const std::size_t whole = static_cast<std::size_t>(bits / 8);
  std::memcpy(target.data() + first, source.data(), whole);
  if (const unsigned rest = static_cast<unsigned>(bits % 8); rest != 0) {
    // A tile ending within a byte: only its own pixels' bits of the last byte are its.
    const auto mask = static_cast<std::uint8_t>(0xFF00u >> rest);
    std::uint8_t& out = target[first + whole];
    out = static_cast<std::uint8_t>((out & ~mask) | (source[whole] & mask));
  }
}

void TMemoryPage::Accept(const TDCImageMemXfer& strip, std::span<const std::uint8_t> data) {
  if (Compressed(FCompression)) {
    FDoneBytes += strip.BytesWritten;
    if (!FAssemble || FOutOfMemory) return;
    try {
      FCompressedBytes.insert(FCompressedBytes.end(), data.begin(), data.end());
    } catch (const std::bad_alloc&) {
      // The page is lost, not the application: its next strip is refused.
      FOutOfMemory = true;
      FCompressedBytes = {};
    }
    return;
  }
  if (strip.Columns == 0 || strip.Rows == 0) return;
  // The pixels' bytes, padding left out, as TotalBytes() counts them.
  FDoneBytes += static_cast<std::int64_t>(RowBytes(strip.Columns, FBitsPerPixel) * strip.Rows);
  FPixelsCovered += std::uint64_t{strip.Columns} * strip.Rows;
  if (!FHeight) FRowsSoFar += strip.Rows;
  if (!FAssemble) return;
  const auto stride = static_cast<std::size_t>(Dib::RowStride(FWidth, FBitsPerPixel));
  if (!FHeight) {
    for (std::uint32_t r = 0; r < strip.Rows; ++r) {
      FRows.resize(FRows.size() + stride);
      CopyRow(data.subspan(std::size_t{r} * strip.BytesPerRow), 0, strip.Columns, std::span(FRows).last(stride));
    }
    return;
  }
  const TGlobalLock lock(FDib);
  if (!lock) return;
  const auto bits = lock.Bytes().subspan(FLayout.infoSize);
  for (std::uint32_t r = 0; r < strip.Rows; ++r) {
    const auto y = static_cast<std::int32_t>(strip.YOffset + r);
    CopyRow(data.subspan(std::size_t{r} * strip.BytesPerRow), strip.XOffset, strip.Columns,
            bits.subspan(FLayout.RowOffset(y), stride));
  }
}

bool TMemoryPage::Empty(const TDCImageMemXfer& strip) const {
  if (Compressed(FCompression)) return strip.BytesWritten == 0;
  return strip.Rows == 0 || strip.Columns == 0;
}

std::vector<std::uint8_t> TMemoryPage::TakeCompressed() {
  if (!FAssemble || !Compressed(FCompression) || !Complete() || !FRefusal.empty()) return {};
  return std::move(FCompressedBytes);
}

bool TMemoryPage::Complete() const {
  if (Compressed(FCompression)) return FDoneBytes > 0 && !FOutOfMemory;
  if (!FHeight) return FRowsSoFar > 0;
  return FPixelsCovered == std::uint64_t{FWidth} * *FHeight;
}

std::int64_t TMemoryPage::TotalBytes() const {
  if (Compressed(FCompression) || !FHeight) return -1;
  return static_cast<std::int64_t>(RowBytes(FWidth, FBitsPerPixel) * *FHeight);
}

HGLOBAL TMemoryPage::TakeDib() {
  if (!FAssemble || !Complete() || !FRefusal.empty()) return HGLOBAL{};
  if (!FHeight) {
    // The height is known now: the rows go into a DIB of their number, bottom row first.
    if (!AllocateDib(FRowsSoFar)) return HGLOBAL{};
    const TGlobalLock lock(FDib);
    if (!lock) return HGLOBAL{};
    const auto bits = lock.Bytes().subspan(FLayout.infoSize);
    const std::size_t stride = FLayout.stride;
    for (std::uint32_t y = 0; y < FRowsSoFar; ++y) {
      std::memcpy(bits.data() + FLayout.RowOffset(static_cast<std::int32_t>(y)), FRows.data() + y * stride, stride);
    }
    FRows.clear();
    FRows.shrink_to_fit();
  }
  const HGLOBAL dib = FDib;
  FDib = HGLOBAL{};
  return dib;
}

}  // namespace Pictavo
