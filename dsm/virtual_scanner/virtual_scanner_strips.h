#pragma once
// The strips and tiles of the virtual scanner's memory transfers: the page's rows made as the
// strips are asked for, so that no more than a strip (or a band of tiles) of the page is ever
// in memory, at any resolution.
//
// Strips are whole rows, each padded to 4 bytes, as many as fit the buffer; tiles (ICAP_TILES)
// are kTileSize pixels square, the right and bottom ones smaller, a band at a time. Samples go
// as TWAIN sends them: red first, the leftmost pixel in the high bits. A compressed page goes
// as runs of its coded bytes (virtual_scanner_compression.h).
#include <cstdint>
#include <span>
#include <vector>

#include "dsm/source_kit/triplet_result.h"
#include "dsm/virtual_scanner/virtual_scanner_chart.h"
#include "dsm/virtual_scanner/virtual_scanner_dib.h"
#include "protocol/transfer_records.h"

namespace Pictavo::Dsm::VirtualScanner {

class StripSource {
 public:
  static constexpr std::uint32_t kTileSize = 64;

  StripSource(std::uint32_t pageNumber, const ScannerSettings& settings);
  StripSource(const StripSource&) = delete;
  StripSource& operator=(const StripSource&) = delete;

  // The buffers the scanner takes: one strip row (or tile) at least, its preferred size a few
  // hundred kilobytes.
  static TDCSetupMemXfer BufferSizes(const ScannerSettings& settings);
  // Writes the next strip or tile into `buffer` and describes it in `strip`: TWRC_SUCCESS, or
  // TWRC_XFERDONE for the last; a buffer too small for one is refused.
  TripletResult Next(TDCImageMemXfer& strip, std::span<std::uint8_t> buffer);

 private:
  void MakeRow(std::span<std::uint8_t> row);  // the next row of the page, red first
  // A compressed page: the next run of its coded bytes.
  TripletResult NextCoded(TDCImageMemXfer& strip, std::span<std::uint8_t> buffer);

  Canvas FChart;
  PageRows FRows;
  ImageGeometry FImage;
  ScannerSettings FSettings;
  std::uint16_t FBits;
  std::size_t FRowBytes;
  std::uint32_t FRowsMade = 0;
  // Tiles: the band of rows the current row of tiles is cut from, and the next tile's column.
  std::vector<std::uint8_t> FBand;
  std::uint32_t FBandTop = 0;
  std::uint32_t FBandRows = 0;
  std::uint32_t FNextTileX = 0;
  // A compressed page, coded whole at its first strip, and how much of it has gone.
  bool FCodedReady = false;
  std::vector<std::uint8_t> FCoded;
  std::size_t FCodedSent = 0;
};

}  // namespace Pictavo::Dsm::VirtualScanner
