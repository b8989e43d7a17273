/*
 * Turns the settings into the numbers a transfer works with: dots, turn, paper frame, sheet and
 * side. The functions keep no state, so equal settings give equal geometry wherever a page is
 * described or sent.
 */
#include "dsm/virtual_scanner/virtual_scanner_settings.h"

#include <algorithm>
#include <cmath>

#include "protocol/paper_sizes.h"

namespace Pictavo::Dsm::VirtualScanner {

namespace {

std::int32_t Dots(double inches, double dpi) {
  // At least one dot: a frame thinner than a dot still yields a row or a column.
  return std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround(inches * dpi)));
}

}  // namespace

bool QuarterTurn(TW_UINT16 orientation) { return orientation == TWOR_ROT90 || orientation == TWOR_ROT270; }

TW_UINT16 DeliveredTurn(const ScannerSettings& settings) {
  // Both count in quarter turns, and the sum wraps: orientation 3 with rotation 180 gives (3 + 2)
  // % 4 = 1.
  return static_cast<TW_UINT16>((settings.orientation + settings.rotation / 90) % 4);
}

std::optional<BedFrame> PaperFrame(TW_UINT16 twss) {
  if (twss == TWSS_NONE) return BedFrame{};
  const TPaperSize* size = FindPaperSize(twss);
  if (!size) return std::nullopt;
  return BedFrame{0.0, 0.0, size->WidthInches, size->HeightInches};
}

SheetSide SideOfPage(std::uint32_t pageIndex, bool duplex) {
  if (!duplex) return {pageIndex + 1, false};
  // Pages 0 and 1 share sheet 1; page 5 is the back of sheet 5 / 2 + 1 = 3.
  return {pageIndex / 2 + 1, pageIndex % 2 == 1};
}

ImageGeometry ScannedImageGeometry(const ScannerSettings& settings) {
  ImageGeometry geometry{};
  geometry.scanWidth = Dots(settings.frame.right - settings.frame.left, settings.xDpi);
  geometry.scanLength = Dots(settings.frame.bottom - settings.frame.top, settings.yDpi);
  const bool turned = QuarterTurn(DeliveredTurn(settings));
  geometry.width = turned ? geometry.scanLength : geometry.scanWidth;
  geometry.length = turned ? geometry.scanWidth : geometry.scanLength;
  geometry.xDpi = turned ? settings.yDpi : settings.xDpi;
  geometry.yDpi = turned ? settings.xDpi : settings.yDpi;
  return geometry;
}

}  // namespace Pictavo::Dsm::VirtualScanner
