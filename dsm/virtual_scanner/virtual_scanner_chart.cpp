#include "dsm/virtual_scanner/virtual_scanner_chart.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace Pictavo::Dsm::VirtualScanner {

namespace {

constexpr std::array<Rgb, 8> kColourBars{{
    {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 255, 255}, {255, 0, 255}, {255, 255, 0}, kBlack, kWhite,
}};

// Segments a to g of a seven-segment digit, one bit each (a = bit 0), for the digits 0 to 9.
constexpr std::array<std::uint8_t, 10> kSegmentsOfDigit{0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

struct Box {
  std::int32_t left, top, right, bottom;
};

// The "F": a stem with a long arm at the top and a shorter one in the middle.
void DrawOrientationMark(Canvas& canvas, std::int32_t x, std::int32_t y, std::int32_t size) {
  const std::int32_t stroke = std::max(1, size / 4);
  canvas.Fill(x, y, x + stroke, y + size, kBlack);
  canvas.Fill(x, y, x + size, y + stroke, kBlack);
  canvas.Fill(x, y + size * 3 / 8, x + size * 2 / 3, y + size * 3 / 8 + stroke, kBlack);
}

void DrawColourBars(Canvas& canvas, const Box& band, std::int32_t border) {
  canvas.Fill(band.left, band.top, band.right, band.bottom, kBlack);
  const std::int32_t width = band.right - band.left;
  for (std::size_t i = 0; i < kColourBars.size(); ++i) {
    const auto bar = static_cast<std::int32_t>(i);
    const std::int32_t left = band.left + width * bar / 8;
    const std::int32_t right = band.left + width * (bar + 1) / 8;
    canvas.Fill(left + border, band.top + border, right - border, band.bottom - border, kColourBars[i]);
  }
}

void DrawGreyRamp(Canvas& canvas, const Box& band) {
  const std::int32_t span = std::max(1, band.right - band.left - 1);
  for (std::int32_t x = band.left; x < band.right; ++x) {
    const auto level = static_cast<std::uint8_t>((x - band.left) * 255 / span);
    canvas.Fill(x, band.top, x + 1, band.bottom, Rgb{level, level, level});
  }
}

// Four groups of black and white line pairs, 1, 2, 3 and 4 dots wide: vertical lines in the
// upper half of the band show the horizontal resolution, horizontal ones below the vertical.
void DrawLinePairs(Canvas& canvas, const Box& band) {
  const std::int32_t middle = (band.top + band.bottom) / 2;
  const std::int32_t groupWidth = (band.right - band.left) / 4;
  for (std::int32_t group = 0; group < 4; ++group) {
    const std::int32_t lineWidth = group + 1;
    const std::int32_t left = band.left + group * groupWidth;
    const std::int32_t right = left + groupWidth - lineWidth;  // a white gap between the groups
    for (std::int32_t x = left; x + lineWidth <= right; x += 2 * lineWidth) {
      canvas.Fill(x, band.top, x + lineWidth, middle, kBlack);
    }
    for (std::int32_t y = middle + lineWidth; y + lineWidth <= band.bottom; y += 2 * lineWidth) {
      canvas.Fill(left, y, right, y + lineWidth, kBlack);
    }
  }
}

void DrawDigit(Canvas& canvas, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
               std::uint8_t segments) {
  const std::int32_t t = std::max(1, width / 5);
  const std::int32_t half = y + height / 2;
  const std::array<Box, 7> segmentBoxes{{
      {x + t, y, x + width - t, y + t},                           // a: top
      {x + width - t, y + t, x + width, half},                    // b: upper right
      {x + width - t, half, x + width, y + height - t},           // c: lower right
      {x + t, y + height - t, x + width - t, y + height},         // d: bottom
      {x, half, x + t, y + height - t},                           // e: lower left
      {x, y + t, x + t, half},                                    // f: upper left
      {x + t, half - t / 2, x + width - t, half - t / 2 + t},     // g: middle
  }};
  for (std::size_t s = 0; s < segmentBoxes.size(); ++s) {
    if (segments & (1u << s)) {
      const Box& box = segmentBoxes[s];
      canvas.Fill(box.left, box.top, box.right, box.bottom, kBlack);
    }
  }
}

// Centred in the area and at most 60% of the page wide, so that the bottom corners stay white.
void DrawPageNumber(Canvas& canvas, const Box& area, std::uint32_t pageNumber) {
  const std::string digits = std::to_string(pageNumber);
  const auto count = static_cast<std::int32_t>(digits.size());
  const std::int32_t widest = canvas.Width() * 3 / 5;
  // A digit is half as wide as it is high, with a quarter of its width between digits.
  const std::int32_t heightForWidth = widest * 8 / (count * 4 + (count - 1));
  const std::int32_t height = std::min(area.bottom - area.top, heightForWidth);
  const std::int32_t width = height / 2;
  const std::int32_t gap = width / 4;
  if (width < 1) return;  // too small a page to carry a number
  const std::int32_t total = count * width + (count - 1) * gap;
  std::int32_t x = (canvas.Width() - total) / 2;
  const std::int32_t y = area.top + (area.bottom - area.top - height) / 2;
  for (const char digit : digits) {
    DrawDigit(canvas, x, y, width, height, kSegmentsOfDigit[static_cast<std::size_t>(digit - '0')]);
    x += width + gap;
  }
}

}  // namespace

Canvas::Canvas(std::int32_t width, std::int32_t height, Rgb background)
    : FWidth(std::max(0, width)), FHeight(std::max(0, height)) {
  Fill(0, 0, FWidth, FHeight, background);
}

void Canvas::Fill(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom, Rgb colour) {
  left = std::clamp(left, 0, FWidth);
  right = std::clamp(right, 0, FWidth);
  top = std::clamp(top, 0, FHeight);
  bottom = std::clamp(bottom, 0, FHeight);
  if (left >= right || top >= bottom) return;
  FRectangles.push_back({left, top, right, bottom, colour});
  FLastBand = -1;
  FRowEdges.clear();
  FColumnEdges.clear();
}

void Canvas::Tint(Rgb tint) {
  for (Rectangle& r : FRectangles) {
    r.colour = Rgb{static_cast<std::uint8_t>(r.colour.red * tint.red / 255),
                   static_cast<std::uint8_t>(r.colour.green * tint.green / 255),
                   static_cast<std::uint8_t>(r.colour.blue * tint.blue / 255)};
  }
  FLastBand = -1;
}

// The band of `at` between the rectangles' edges across the line: the number of edges at or
// before it. Lines of one band cross the same rectangles (no edge lies between them), so the
// band's first line serves the others.
std::int32_t Canvas::BandOf(bool row, std::int32_t at) const {
  std::vector<std::int32_t>& edges = row ? FRowEdges : FColumnEdges;
  if (edges.empty()) {
    for (const Rectangle& r : FRectangles) {
      edges.push_back(row ? r.top : r.left);
      edges.push_back(row ? r.bottom : r.right);
    }
    std::sort(edges.begin(), edges.end());
  }
  return static_cast<std::int32_t>(std::upper_bound(edges.begin(), edges.end(), at) - edges.begin());
}

bool Canvas::ReadRow(std::int32_t y, std::span<Rgb> dots) const { return ReadLine(true, y, dots); }
bool Canvas::ReadColumn(std::int32_t x, std::span<Rgb> dots) const { return ReadLine(false, x, dots); }

bool Canvas::ReadLine(bool row, std::int32_t at, std::span<Rgb> dots) const {
  const std::int32_t length = row ? FWidth : FHeight;
  const std::int32_t band = BandOf(row, at);
  const bool same = FLastBand == band && FLastWasRow == row && FLastLine.size() == static_cast<std::size_t>(length);
  if (!same) {
    FLastLine.assign(static_cast<std::size_t>(length), kBlack);
    for (const Rectangle& r : FRectangles) {
      const std::int32_t low = row ? r.top : r.left;
      const std::int32_t high = row ? r.bottom : r.right;
      if (at < low || at >= high) continue;
      const std::int32_t from = row ? r.left : r.top;
      const std::int32_t to = row ? r.right : r.bottom;
      std::fill(FLastLine.begin() + from, FLastLine.begin() + to, r.colour);
    }
    FLastBand = band;
    FLastWasRow = row;
  }
  std::copy_n(FLastLine.begin(), std::min(dots.size(), FLastLine.size()), dots.begin());
  return same;
}

Canvas DrawTestChart(std::uint32_t number, std::int32_t width, std::int32_t height, bool back) {
  Canvas canvas(width, height, kWhite);
  const std::int32_t shorter = std::min(width, height);
  const std::int32_t margin = std::max(1, shorter / 40);
  const std::int32_t markSize = std::max(3, shorter / 6);
  DrawOrientationMark(canvas, margin, margin, markSize);

  const Box bars{margin, 2 * margin + markSize, width - margin, 2 * margin + markSize + height * 15 / 100};
  const Box ramp{margin, bars.bottom + margin, width - margin, bars.bottom + margin + height / 10};
  const Box lines{margin, ramp.bottom + margin, width - margin, ramp.bottom + margin + height * 12 / 100};
  if (back) {
    canvas.Fill(2 * margin + markSize, margin, width - margin, margin + markSize / 2, kBlack);
  } else {
    DrawColourBars(canvas, bars, std::max(1, shorter / 200));
    DrawGreyRamp(canvas, ramp);
    DrawLinePairs(canvas, lines);
  }
  DrawPageNumber(canvas, Box{margin, lines.bottom + margin, width - margin, height - margin}, number);
  return canvas;
}

Rgb ImageControlled(Rgb colour, double brightness, double contrast) {
  const auto channel = [&](std::uint8_t in) {
    const double out = 128.0 + (in - 128.0) * (1000.0 + contrast) / 1000.0 + 255.0 * brightness / 1000.0;
    return static_cast<std::uint8_t>(std::clamp(std::lround(out), 0L, 255L));
  };
  return Rgb{channel(colour.red), channel(colour.green), channel(colour.blue)};
}

void ApplyImageControls(Canvas& canvas, double brightness, double contrast) {
  if (brightness == 0.0 && contrast == 0.0) return;  // the chart as it is
  canvas.Recolour([&](Rgb colour) { return ImageControlled(colour, brightness, contrast); });
}

void ApplyLightPath(Canvas& canvas, TW_UINT16 lightPath) {
  if (lightPath != TWLP_TRANSMISSIVE) return;  // reflected light shows the chart as it is
  canvas.Tint(kFilmBaseTint);
}

}  // namespace Pictavo::Dsm::VirtualScanner
