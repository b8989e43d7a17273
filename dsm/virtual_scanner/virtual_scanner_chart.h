#pragma once
// The test chart on the virtual scanner's glass: drawn fresh for every page into an RGB canvas
// of the scanned frame's size, so that each setting shows in the image.
//
// From the top: an asymmetric "F" in the top-left corner (rotation and mirroring show), the
// colour bars red, green, blue, cyan, magenta, yellow, black and white on a black band, a grey
// ramp from black to white, line pairs 1 to 4 dots wide (vertical above, horizontal below), and
// the page number as large seven-segment digits. Corners other than the mark's stay white.
#include <cstdint>
#include <span>
#include <vector>

#include "protocol/twain_records.h"

namespace Pictavo::Dsm::VirtualScanner {

struct Rgb {
  std::uint8_t red;
  std::uint8_t green;
  std::uint8_t blue;
  friend constexpr bool operator==(const Rgb&, const Rgb&) = default;
};

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};

class Canvas {
 public:
  Canvas(std::int32_t width, std::int32_t height, Rgb background);  // throws std::bad_alloc when memory is short

  std::int32_t Width() const { return FWidth; }
  std::int32_t Height() const { return FHeight; }
  // Fills the half-open rectangle [left, right) x [top, bottom), clipped to the canvas.
  void Fill(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom, Rgb colour);
  // Red, green and blue per dot, rows top down without padding.
  std::span<std::uint8_t> Pixels() { return FPixels; }
  std::span<const std::uint8_t> Pixels() const { return FPixels; }

 private:
  std::int32_t FWidth;
  std::int32_t FHeight;
  std::vector<std::uint8_t> FPixels;
};

Canvas DrawTestChart(std::uint32_t pageNumber, std::int32_t width, std::int32_t height);

// Light through the sheet from behind (TWLP_TRANSMISSIVE) passes an amber film base, as with a
// colour negative: every colour is multiplied by the base's tint, so white turns amber.
constexpr Rgb kFilmBaseTint{255, 190, 120};
void ApplyLightPath(Canvas& canvas, TW_UINT16 lightPath);

}  // namespace Pictavo::Dsm::VirtualScanner
