/*
 * Measures what share of a page's dots is dark and calls the page blank when that share stays
 * under the limit. InkCoveragePercent cuts a margin off each side and tests the remaining dots by
 * luma; IsBlankPage compares its answer with kBlankInkPercent.
 */
#include "apps/pictavo-scan/blank_pages.h"

#include <cstdint>
#include <vector>

namespace Pictavo::Scan {
using Pictavo::Images::RasterImage;
namespace {

constexpr int kInkBelowLuma = 128;

// Luma in whole numbers: 0.299, 0.587 and 0.114 in thousandths.
int Luma(std::uint32_t rgb) {
  const int red = static_cast<int>((rgb >> 16) & 0xFF);
  const int green = static_cast<int>((rgb >> 8) & 0xFF);
  const int blue = static_cast<int>(rgb & 0xFF);
  // The weights add up to 1000, so white comes out as exactly 255.
  return (299 * red + 587 * green + 114 * blue) / 1000;
}

bool IsInk(std::uint32_t rgb) { return Luma(rgb) < kInkBelowLuma; }

// Rounds down: a width of 1650 gives 82, so columns 82 to 1567 are looked at.
int Margin(int length) { return static_cast<int>(length * kBlankMarginPercent / 100.0); }

}  // namespace

double InkCoveragePercent(const RasterImage& image) {
  const int left = Margin(image.width);
  const int top = Margin(image.height);
  const int right = image.width - left;
  const int bottom = image.height - top;
  // Nothing left between the margins: returning here avoids a division by zero, and IsBlankPage
  // then takes the image as blank.
  if (right <= left || bottom <= top) return 0.0;
  std::vector<std::uint8_t> scratch(image.RowBytes());
  std::uint64_t ink = 0;
  for (int y = top; y < bottom; ++y) {
    if (image.kind == RasterImage::Kind::Rgb) {
      const std::uint8_t* row = image.Row(y, scratch);
      for (int x = left; x < right; ++x) {
        const std::uint8_t* dot = row + static_cast<std::size_t>(x) * 3;
        ink += IsInk((std::uint32_t{dot[0]} << 16) | (std::uint32_t{dot[1]} << 8) | dot[2]) ? 1 : 0;
      }
      continue;
    }
    for (int x = left; x < right; ++x) ink += IsInk(image.Pixel(x, y)) ? 1 : 0;
  }
  const double area = static_cast<double>(right - left) * static_cast<double>(bottom - top);
  return 100.0 * static_cast<double>(ink) / area;
}

bool IsBlankPage(const RasterImage& image) { return InkCoveragePercent(image) < kBlankInkPercent; }

}  // namespace Pictavo::Scan
