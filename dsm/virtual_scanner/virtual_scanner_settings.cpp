#include "dsm/virtual_scanner/virtual_scanner_settings.h"

#include <algorithm>
#include <cmath>

namespace Pictavo::Dsm::VirtualScanner {

namespace {

std::int32_t Dots(double inches, double dpi) {
  // At least one dot: a frame thinner than a dot still yields a row or a column.
  return std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround(inches * dpi)));
}

}  // namespace

bool QuarterTurn(TW_UINT16 orientation) { return orientation == TWOR_ROT90 || orientation == TWOR_ROT270; }

ImageGeometry ScannedImageGeometry(const ScannerSettings& settings) {
  ImageGeometry geometry{};
  geometry.scanWidth = Dots(settings.frame.right - settings.frame.left, settings.xDpi);
  geometry.scanLength = Dots(settings.frame.bottom - settings.frame.top, settings.yDpi);
  const bool turned = QuarterTurn(settings.orientation);
  geometry.width = turned ? geometry.scanLength : geometry.scanWidth;
  geometry.length = turned ? geometry.scanWidth : geometry.scanLength;
  geometry.xDpi = turned ? settings.yDpi : settings.xDpi;
  geometry.yDpi = turned ? settings.xDpi : settings.yDpi;
  return geometry;
}

}  // namespace Pictavo::Dsm::VirtualScanner
