#pragma once
// A palette glyph: a bitmap resource (a packed DIB), checked and readable pixel by pixel.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/dib_layout.h"

namespace Pictavo::Ide {

struct TGlyph {
  int Width = 0;
  int Height = 0;
  int BitCount = 0;
  int Colors = 0;                 // entries of the colour table
  std::vector<std::uint8_t> Dib;  // the packed DIB, copied out of the package

  // 0x00RRGGBB of the pixel at (x, y), row 0 at the top; x and y must be inside the glyph.
  std::uint32_t Pixel(int x, int y) const;
  // The colour-table index of the pixel for 1, 4 and 8 bits; -1 for 24 and 32 bits.
  int PixelIndex(int x, int y) const;
  // 0x00RRGGBB of colour-table entry `index` (below Colors).
  std::uint32_t TableColor(int index) const;
  // The glyph as a .bmp file.
  std::vector<std::uint8_t> BmpFile() const;

 private:
  friend std::optional<TGlyph> ReadGlyph(std::span<const std::uint8_t> dib, std::string* why);
  const std::uint8_t* Row(int y) const;  // row y, row 0 at the top
  Pictavo::Dib::Layout FLayout;          // of Dib
};

// Glyphs larger than this are not palette glyphs but damaged or foreign resources.
constexpr int kMaxGlyphSide = 256;

// Reads an uncompressed DIB of 1, 4, 8, 24 or 32 bits per pixel with a BITMAPINFOHEADER (or a
// longer header of the same start). nullopt, with the reason in `why`, for anything else or for
// a DIB shorter than its header, colour table and rows need.
std::optional<TGlyph> ReadGlyph(std::span<const std::uint8_t> dib, std::string* why = nullptr);

}  // namespace Pictavo::Ide
