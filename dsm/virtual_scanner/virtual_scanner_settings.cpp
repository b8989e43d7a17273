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

std::int32_t Dots(double inches, double dpi) {
  // At least one dot: a frame thinner than a dot still yields a row or a column.
  return std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround(inches * dpi)));
}

}  // namespace

double Fix32ToDouble(TTWFix32 value) { return value.Whole + value.Frac / 65536.0; }

TTWFix32 DoubleToFix32(double value) {
  constexpr double kLowest = -32768.0;
  constexpr double kHighest = 32767.0 + 65535.0 / 65536.0;
  const double clamped = std::isnan(value) ? 0.0 : std::clamp(value, kLowest, kHighest);
  const auto scaled = static_cast<std::int32_t>(std::lround(std::clamp(clamped * 65536.0, -2147483648.0, 2147483647.0)));
  // An arithmetic split: -0.5 is Whole -1 and Frac 0x8000, as TWAIN counts.
  return TTWFix32{static_cast<TW_INT16>(scaled >> 16), static_cast<TW_UINT16>(scaled & 0xFFFF)};
}

TW_UINT32 Fix32Bits(TTWFix32 value) {
  return static_cast<TW_UINT16>(value.Whole) | (static_cast<TW_UINT32>(value.Frac) << 16);
}

TTWFix32 Fix32FromBits(TW_UINT32 bits) {
  return TTWFix32{static_cast<TW_INT16>(bits & 0xFFFF), static_cast<TW_UINT16>(bits >> 16)};
}

double InchesToUnits(double inches, TW_UINT16 units, double dpi) { return inches * UnitsPerInch(units, dpi); }

double UnitsToInches(double length, TW_UINT16 units, double dpi) { return length / UnitsPerInch(units, dpi); }

double DpiToUnits(double dpi, TW_UINT16 units) {
  return units == TWUN_PIXELS ? dpi : dpi / UnitsPerInch(units, dpi);
}

double UnitsToDpi(double resolution, TW_UINT16 units) {
  return units == TWUN_PIXELS ? resolution : resolution * UnitsPerInch(units, resolution);
}

bool IsKnownUnit(TW_UINT16 units) { return units <= TWUN_PIXELS; }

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
