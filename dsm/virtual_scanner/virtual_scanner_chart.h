#pragma once
// The test chart on the virtual scanner's glass: drawn fresh for every page onto a canvas of
// the scanned frame's size, so that each setting shows in the image.
//
// From the top: an asymmetric "F" in the top-left corner (rotation and mirroring show), the
// colour bars red, green, blue, cyan, magenta, yellow, black and white on a black band, a grey
// ramp from black to white, line pairs 1 to 4 dots wide (vertical above, horizontal below), and
// the page number as large seven-segment digits. Corners other than the mark's stay white.
//
// The back of a sheet (duplex) shows the mark, a black band from the mark to the right margin
// across the top (as high as half the mark), and the sheet number where the front has its page
// number, in the same place and size; nothing else.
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

// The chart as the rectangles it is drawn with, each filled over the ones before it. Lines
// through it, a row or a column, are made when they are read: a page never lies in memory whole,
// so a page costs its DIB, not three bytes a dot more.
class Canvas {
 public:
  Canvas(std::int32_t width, std::int32_t height, Rgb background);

  std::int32_t Width() const { return FWidth; }
  std::int32_t Height() const { return FHeight; }
  // Fills the half-open rectangle [left, right) x [top, bottom), clipped to the canvas.
  void Fill(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom, Rgb colour);
  // Gives every colour drawn so far, and the background, as `tint` lets it through.
  void Tint(Rgb tint);
  // Replaces every colour drawn so far, and the background, by what `change` makes of it.
  template <class Change>
  void Recolour(Change change) {
    for (Rectangle& r : FRectangles) r.colour = change(r.colour);
    FLastBand = -1;
  }
  // The dots of row y, left to right (Width() of them), and of column x, top to bottom
  // (Height() of them). Lines between the same rectangle edges are made once; true when the
  // line read is the same as the one read before it.
  bool ReadRow(std::int32_t y, std::span<Rgb> dots) const;
  bool ReadColumn(std::int32_t x, std::span<Rgb> dots) const;

 private:
  struct Rectangle {
    std::int32_t left, top, right, bottom;
    Rgb colour;
  };
  // A line along one axis: the rectangles crossing it, painted in order.
  bool ReadLine(bool row, std::int32_t at, std::span<Rgb> dots) const;

  std::int32_t FWidth;
  std::int32_t FHeight;
  std::vector<Rectangle> FRectangles;  // the first covers the canvas with its background
  // The rectangles' edges across each axis, sorted, made when first needed: a line's band.
  std::int32_t BandOf(bool row, std::int32_t at) const;
  mutable std::vector<std::int32_t> FRowEdges;     // tops and bottoms
  mutable std::vector<std::int32_t> FColumnEdges;  // lefts and rights
  // The last line made, for the next one between the same edges.
  mutable std::vector<Rgb> FLastLine;
  mutable std::int32_t FLastBand = -1;  // the band of edges it lies in; -1: none
  mutable bool FLastWasRow = true;
};

// The front of page `number`, or the back of sheet `number`.
Canvas DrawTestChart(std::uint32_t number, std::int32_t width, std::int32_t height, bool back = false);

// ICAP_BRIGHTNESS and ICAP_CONTRAST (-1000 to 1000 each, 0 leaving the chart as it is), on
// each of red, green and blue alike:
//   out = clamp(round(128 + (in - 128) * (1000 + contrast) / 1000 + 255 * brightness / 1000), 0, 255)
// so contrast -1000 makes every dot mid-grey, +1000 doubles every distance from it, and
// brightness +1000 makes the page white, -1000 black.
Rgb ImageControlled(Rgb colour, double brightness, double contrast);
void ApplyImageControls(Canvas& canvas, double brightness, double contrast);

// Light through the sheet from behind (TWLP_TRANSMISSIVE) passes an amber film base, as with a
// colour negative: every colour is multiplied by the base's tint, so white turns amber.
constexpr Rgb kFilmBaseTint{255, 190, 120};
void ApplyLightPath(Canvas& canvas, TW_UINT16 lightPath);

}  // namespace Pictavo::Dsm::VirtualScanner
