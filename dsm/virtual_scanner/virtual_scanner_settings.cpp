/*
 * Converts lengths and resolutions between the scanner's inches and the application's unit, and
 * derives the coming image's size in dots. Both directions of each conversion use the same factor,
 * so a value set and read back agrees up to rounding. The geometry is measured along the bed's
 * axes first and turned afterwards.
 */
#include "dsm/virtual_scanner/virtual_scanner_settings.h"

#include <algorithm>
#include <cmath>

namespace Pictavo::Dsm::VirtualScanner {

namespace {

// How many of a unit make one inch; pixels depend on the axis' resolution.
double UnitsPerInch(TW_UINT16 units, double dpi) {
  switch (units) {
    case TWUN_CENTIMETERS:
      return 2.54;
    case TWUN_PICAS:
      return 6.0;
    case TWUN_POINTS:
      return 72.0;
    case TWUN_TWIPS:
      return 1440.0;
    case TWUN_PIXELS:
      return dpi;
    default:  // TWUN_INCHES
      return 1.0;
  }
}

// Rounds to the nearest dot: 11.69 inches at 100 dpi give 1169.
std::int32_t Dots(double inches, double dpi) {
  // At least one dot: a frame thinner than a dot still yields a row or a column.
  return std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround(inches * dpi)));
}

}  // namespace

double InchesToUnits(double inches, TW_UINT16 units, double dpi) { return inches * UnitsPerInch(units, dpi); }

double UnitsToInches(double length, TW_UINT16 units, double dpi) { return length / UnitsPerInch(units, dpi); }

// A resolution divides where a length multiplies: 300 dpi is about 118.11 dots per centimetre.
// Without the pixel case the result would be dpi / dpi, always 1.
double DpiToUnits(double dpi, TW_UINT16 units) {
  return units == TWUN_PIXELS ? dpi : dpi / UnitsPerInch(units, dpi);
}

double UnitsToDpi(double resolution, TW_UINT16 units) {
  return units == TWUN_PIXELS ? resolution : resolution * UnitsPerInch(units, resolution);
}

// TWAIN numbers these units consecutively from 0 (inches) to 5 (pixels), so one comparison covers
// them.
bool IsKnownUnit(TW_UINT16 units) { return units <= TWUN_PIXELS; }

bool QuarterTurn(TW_UINT16 orientation) { return orientation == TWOR_ROT90 || orientation == TWOR_ROT270; }

ImageGeometry ScannedImageGeometry(const ScannerSettings& settings) {
  ImageGeometry geometry{};
  geometry.scanWidth = Dots(settings.frame.right - settings.frame.left, settings.xDpi);
  geometry.scanLength = Dots(settings.frame.bottom - settings.frame.top, settings.yDpi);
  const bool turned = QuarterTurn(settings.orientation);
  // The default frame at 100 dpi is 850 x 1169 dots; TWOR_ROT90 delivers 1169 x 850.
  geometry.width = turned ? geometry.scanLength : geometry.scanWidth;
  geometry.length = turned ? geometry.scanWidth : geometry.scanLength;
  geometry.xDpi = turned ? settings.yDpi : settings.xDpi;
  geometry.yDpi = turned ? settings.xDpi : settings.yDpi;
  return geometry;
}

}  // namespace Pictavo::Dsm::VirtualScanner
