#pragma once
// The native transfer's image: the scanned chart turned by the orientation and converted to the
// pixel type and bit depth, as a packed DIB in a global memory block (a 40-byte info header, a
// colour table for 1, 4 and 8 bits, then the rows bottom-up, each padded to 4 bytes).
//
// Colour tables: black and white for 1 bit; the grey ramp for GRAY; for PALETTE the 16 colours
// of the standard VGA palette (4 bits), or a 6x6x6 colour cube and 40 greys (8 bits). A vanilla
// pixel flavour inverts the samples of BW and GRAY images against that same table.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "dsm/source_kit/handed_memory.h"
#include "dsm/virtual_scanner/virtual_scanner_chart.h"
#include "dsm/virtual_scanner/virtual_scanner_settings.h"
#include "platform/win32.h"

namespace Pictavo::Dsm::VirtualScanner {

std::uint16_t BitsPerPixel(const ScannerSettings& settings);
// The chart of page `pageIndex` (0 for the first) of a batch as these settings scan it: the
// side of its sheet, the light path and the image controls; every transfer scans this one.
Canvas ScannedChart(const ScannerSettings& settings, std::uint32_t pageIndex);
// The colour table of the page's DIB (none beyond 8 bits): the grey ramp, or the palette.
std::vector<Rgb> ColourTableOf(const ScannerSettings& settings);

// The page's rows, made one at a time from the top, the leftmost pixel in the high bits below 8
// bits, and 24-bit samples blue first as a DIB stores them or, with `redFirst`, as TWAIN sends
// them in memory transfers: what the native page holds, a memory transfer's strips and a file
// transfer's file are made of the same rows. Rows are made in order, each once; `row` holds at
// least RowBytes() and is written up to its end.
class PageRows {
 public:
  // The chart must outlive it.
  PageRows(const Canvas& chart, const ScannerSettings& settings, bool redFirst = false);
  ~PageRows();
  PageRows(const PageRows&) = delete;
  PageRows& operator=(const PageRows&) = delete;
  void Make(std::int32_t y, std::span<std::uint8_t> row);
  std::size_t RowBytes() const;

 private:
  struct Maker;
  std::unique_ptr<Maker> FMaker;
};
// The bytes of the DIB for these settings: header, colour table and rows.
std::uint64_t DibSize(const ScannerSettings& settings);

// The chart must have the frame's size as it lies on the bed (ImageGeometry::scanWidth and
// scanLength). Returns 0 when the block cannot be allocated.
HGLOBAL BuildDib(const Canvas& chart, const ScannerSettings& settings, const HandedMemory& memory);

}  // namespace Pictavo::Dsm::VirtualScanner
