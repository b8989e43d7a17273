#pragma once
// Which scanned pages are blank, for --skip-blank: the backs of one-sided sheets in a duplex
// batch, separator sheets, the empty glass.
//
// The rule: a dot is ink when it is darker than mid-grey (its luma, 0.299 R + 0.587 G +
// 0.114 B, below 128 of 255). The outer kBlankMarginPercent of each side is not looked at,
// since the sheet's edges, its shadow and punched holes show there. A page is blank when
// ink covers less than kBlankInkPercent of what is left: a line of typed text at 150 dpi
// is about ten times that.
#include "apps/common/raster_image.h"

namespace Pictavo::Scan {

inline constexpr double kBlankMarginPercent = 5.0;
inline constexpr double kBlankInkPercent = 0.1;

// The share of the page, without its margins, that is ink, in percent (0 for an empty image).
double InkCoveragePercent(const Pictavo::Images::RasterImage& image);
bool IsBlankPage(const Pictavo::Images::RasterImage& image);

}  // namespace Pictavo::Scan
