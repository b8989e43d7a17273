#include "dsm/source_kit/units.h"

namespace Pictavo::Dsm {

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

}  // namespace

double InchesToUnits(double inches, TW_UINT16 units, double dpi) { return inches * UnitsPerInch(units, dpi); }

double UnitsToInches(double length, TW_UINT16 units, double dpi) { return length / UnitsPerInch(units, dpi); }

double DpiToUnits(double dpi, TW_UINT16 units) {
  return units == TWUN_PIXELS ? dpi : dpi / UnitsPerInch(units, dpi);
}

double UnitsToDpi(double resolution, TW_UINT16 units) {
  return units == TWUN_PIXELS ? resolution : resolution * UnitsPerInch(units, resolution);
}

}  // namespace Pictavo::Dsm
