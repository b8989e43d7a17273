#pragma once
// Lengths and resolutions in the unit the application works in (ICAP_UNITS). A source keeps
// its own values in units that do not change with ICAP_UNITS (inches, dots per inch) and
// converts at the boundary with these.
#include "protocol/twain_records.h"

namespace Pictavo::Dsm {

// Lengths: a pixel is one dot at the resolution of its axis (dpi).
double InchesToUnits(double inches, TW_UINT16 units, double dpi);
double UnitsToInches(double length, TW_UINT16 units, double dpi);
// Resolutions: dots per unit. "Dots per pixel" means nothing, so in pixel units a resolution is
// given and taken in dots per inch.
double DpiToUnits(double dpi, TW_UINT16 units);
double UnitsToDpi(double resolution, TW_UINT16 units);

}  // namespace Pictavo::Dsm
