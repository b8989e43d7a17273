/*
 * Hands out one page over repeated calls to Next, which takes one of three paths: padded whole
 * rows, tiles cut from a buffered band, or runs of a page coded in full. The row and tile paths
 * share the cursor FRowsMade, which MakeRow advances, so rows are made once and in order. The
 * caller repeats Next until TWRC_XFERDONE; nothing rewinds, so another page needs a new object.
 */
#include "dsm/virtual_scanner/virtual_scanner_strips.h"

#include <algorithm>
#include <cstring>

#include "dsm/virtual_scanner/virtual_scanner_compression.h"

namespace Pictavo::Dsm::VirtualScanner {
namespace {

constexpr std::uint32_t kPreferredBuffer = 256 * 1024;
constexpr std::uint32_t kLargestBuffer = 16 * 1024 * 1024;

// Rounds up to a multiple of 4: 107 bytes become 110 & ~3 = 108.
std::size_t PaddedRow(std::size_t bytes) { return (bytes + 3) & ~std::size_t{3}; }

// A partly filled byte counts as whole: 850 columns at 1 bit take 857 / 8 = 107 bytes.
std::size_t BytesOf(std::uint32_t columns, std::uint16_t bits) { return (std::size_t{columns} * bits + 7) / 8; }

}  // namespace

// Pages count from 1 here, but the chart's index from 0. FRows is built from FChart and FRowBytes
// from FRows, so their declaration order in the class must stay.
StripSource::StripSource(std::uint32_t pageNumber, const ScannerSettings& settings)
    : FChart(ScannedChart(settings, pageNumber - 1)),
      FRows(FChart, settings, true),
      FImage(ScannedImageGeometry(settings)),
      FSettings(settings),
      FBits(BitsPerPixel(settings)),
      FRowBytes(FRows.RowBytes()) {}

TDCSetupMemXfer StripSource::BufferSizes(const ScannerSettings& settings) {
  const ImageGeometry image = ScannedImageGeometry(settings);
  const std::uint16_t bits = BitsPerPixel(settings);
  // Tile rows are not padded: a full tile at 24 bits takes 192 * 64 = 12288 bytes. A strip needs
  // one padded row, 2552 bytes for 850 pixels.
  const std::size_t least = settings.tiles ? BytesOf(kTileSize, bits) * kTileSize
                                           : PaddedRow(BytesOf(static_cast<std::uint32_t>(image.width), bits));
  const auto minimum = static_cast<TW_UINT32>(std::min<std::size_t>(least, kLargestBuffer));
  // The std::max calls keep the minimum from exceeding the other two sizes when a single row is
  // larger than the preferred buffer.
  return TDCSetupMemXfer{minimum, std::max(minimum, kLargestBuffer), std::max(minimum, kPreferredBuffer)};
}

void StripSource::MakeRow(std::span<std::uint8_t> row) { FRows.Make(static_cast<std::int32_t>(FRowsMade++), row); }

TripletResult StripSource::Next(TDCImageMemXfer& strip, std::span<std::uint8_t> buffer) {
  const auto width = static_cast<std::uint32_t>(FImage.width);
  const auto length = static_cast<std::uint32_t>(FImage.length);
  strip.Compression = StripCompression(FSettings);
  if (strip.Compression != TWCP_NONE) return NextCoded(strip, buffer);
  if (!FSettings.tiles) {
    const std::size_t stride = PaddedRow(FRowBytes);
    const std::size_t fit = buffer.size() / stride;
    if (fit == 0) return Refused(TWCC_BADVALUE);
    // The last strip carries what remains: at 2552 bytes a row, 256 KiB fits 102 rows, so a page
    // of 1169 ends with a twelfth strip of 47.
    const auto rows = static_cast<std::uint32_t>(std::min<std::size_t>(fit, length - FRowsMade));
    strip.BytesPerRow = static_cast<TW_UINT32>(stride);
    strip.Columns = width;
    strip.Rows = rows;
    strip.XOffset = 0;
    strip.YOffset = FRowsMade;
    strip.BytesWritten = static_cast<TW_UINT32>(stride * rows);
    for (std::uint32_t r = 0; r < rows; ++r) MakeRow(buffer.subspan(r * stride, stride));
    return TripletResult{FRowsMade >= length ? TWRC_XFERDONE : TWRC_SUCCESS, TWCC_SUCCESS};
  }
  if (FNextTileX == 0) {
    // The next band of rows, from which its tiles are cut.
    FBandTop = FRowsMade;
    FBandRows = std::min(kTileSize, length - FRowsMade);
    FBand.assign(PaddedRow(FRowBytes) * FBandRows, 0);
    for (std::uint32_t r = 0; r < FBandRows; ++r) {
      MakeRow(std::span(FBand).subspan(r * PaddedRow(FRowBytes), PaddedRow(FRowBytes)));
    }
  }
  const std::uint32_t columns = std::min(kTileSize, width - FNextTileX);
  const std::size_t tileRow = BytesOf(columns, FBits);
  if (buffer.size() < tileRow * FBandRows) return Refused(TWCC_BADVALUE);
  const std::size_t first = BytesOf(FNextTileX, FBits);  // kTileSize keeps every tile on a byte
  for (std::uint32_t r = 0; r < FBandRows; ++r) {
    std::memcpy(buffer.data() + r * tileRow, FBand.data() + r * PaddedRow(FRowBytes) + first, tileRow);
  }
  strip.BytesPerRow = static_cast<TW_UINT32>(tileRow);
  strip.Columns = columns;
  strip.Rows = FBandRows;
  strip.XOffset = FNextTileX;
  strip.YOffset = FBandTop;
  strip.BytesWritten = static_cast<TW_UINT32>(tileRow * FBandRows);
  FNextTileX += columns;
  if (FNextTileX >= width) FNextTileX = 0;
  // FRowsMade reaches the length as soon as the last band is made, so the page ends only once that
  // band's rightmost tile has also gone.
  const bool last = FNextTileX == 0 && FRowsMade >= length;
  return TripletResult{last ? TWRC_XFERDONE : TWRC_SUCCESS, TWCC_SUCCESS};
}

TripletResult StripSource::NextCoded(TDCImageMemXfer& strip, std::span<std::uint8_t> buffer) {
  // Coding draws on FRows and happens once per page; the flag, unlike a test for empty data, keeps
  // a failed coding from being tried again.
  if (!FCodedReady) {
    FCoded = CodePage(strip.Compression, FSettings, FRows);
    FCodedReady = true;
  }
  if (FCoded.empty()) return Refused(TWCC_LOWMEMORY);
  // An empty buffer would yield a successful run of zero bytes, and the transfer would never
  // advance.
  if (buffer.empty()) return Refused(TWCC_BADVALUE);
  // A run of the coded page; the strip's place is the whole page's, as the data decides it.
  const std::size_t bytes = std::min(buffer.size(), FCoded.size() - FCodedSent);
  std::memcpy(buffer.data(), FCoded.data() + FCodedSent, bytes);
  FCodedSent += bytes;
  strip.BytesPerRow = 0;
  strip.Columns = static_cast<TW_UINT32>(FImage.width);
  strip.Rows = static_cast<TW_UINT32>(FImage.length);
  strip.XOffset = 0;
  strip.YOffset = 0;
  strip.BytesWritten = static_cast<TW_UINT32>(bytes);
  return TripletResult{FCodedSent >= FCoded.size() ? TWRC_XFERDONE : TWRC_SUCCESS, TWCC_SUCCESS};
}

}  // namespace Pictavo::Dsm::VirtualScanner
