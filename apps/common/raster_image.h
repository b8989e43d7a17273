#pragma once
// An image ready for an image file: rows top-down, samples packed as the file formats want
// them. Made from a packed DIB (what a native transfer delivers), whose rows it reads where
// they lie, or from a device bitmap (the component's picture), whose rows it holds.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/dib_layout.h"
#include "platform/win32.h"

namespace Pictavo::Images {

struct RasterImage {
  enum class Kind { Indexed, Rgb };
  Kind kind = Kind::Rgb;
  int width = 0;
  int height = 0;
  int bitsPerSample = 8;               // Indexed: 1, 4 or 8; Rgb: 8 (three samples a pixel)
  std::vector<std::uint32_t> palette;  // Indexed: 0x00RRGGBB by index
  // The resolution the image was made at, in pixels per metre; 0 where nobody said.
  std::int32_t xPelsPerMeter = 0;
  std::int32_t yPelsPerMeter = 0;
  // Either the rows themselves, top-down, each RowBytes() long, no padding...
  std::vector<std::uint8_t> pixels;
  // ...or the packed DIB they are read from (DecodePackedDib): its pixel bits and layout.
  const std::byte* dibBits = nullptr;
  Pictavo::Dib::Layout dibLayout;

  std::size_t RowBytes() const {
    const std::size_t bits = static_cast<std::size_t>(width) * (kind == Kind::Rgb ? 24 : bitsPerSample);
    return (bits + 7) / 8;
  }
  // The palette is black to white in even steps: the image is plain grey (or black and white).
  bool GreyRamp() const;
  // The resolution in dots per inch, 0 where nobody said. A DIB holds whole pixels per metre,
  // so 300 dpi arrives as 11811 (299.9994 dpi): the whole number of dots per inch that gives
  // the same pixels per metre is taken for it, so that a page keeps its size.
  double XDpi() const { return DpiOf(xPelsPerMeter); }
  double YDpi() const { return DpiOf(yPelsPerMeter); }
  static double DpiOf(std::int32_t pelsPerMeter);
  // The colour of pixel (x, y) as 0x00RRGGBB, whatever the kind.
  std::uint32_t Pixel(int x, int y) const;
  // Row y (0 at the top) as the files want it: RowBytes() of packed samples, red first. The
  // row lies in the image or in its DIB, or, where its samples had to be rearranged, in
  // `scratch`, which must hold RowBytes() bytes.
  const std::uint8_t* Row(int y, std::span<std::uint8_t> scratch) const;
  // Row y as a 24-bit DIB stores it, blue first, for encoders that take that order; null where
  // the rows are not such a DIB's.
  const std::uint8_t* BgrRow(int y) const;
};

// Reads a packed DIB (header, colour table, bits) without copying its rows: the image reads
// them from `dib`, which must outlive it. Nothing is read outside `dib`; a DIB that does not fit
// its block, or that uses a coding we do not read, gives nothing.
std::optional<RasterImage> DecodePackedDib(std::span<const std::byte> dib);

// A device bitmap read back a band of rows at a time, as the files want its rows: 1 bit for a
// monochrome bitmap, 24 bits (red first) otherwise. A page is written from it row by row
// without a second copy of the page beside the bitmap.
class DeviceBitmapRows {
 public:
  // Nothing for a handle that is no bitmap, or an empty one.
  static std::optional<DeviceBitmapRows> Of(HBITMAP bitmap);

  // Everything but the pixels (no resolution: a device bitmap has none).
  const RasterImage& Header() const { return FHeader; }
  // Row y (0 at the top) as the files want it, Header().RowBytes() long, valid until the next
  // call; rows taken from the top down are read a band at a time. Null when GDI fails.
  const std::uint8_t* Row(int y);

 private:
  DeviceBitmapRows() = default;
  bool ReadBand(int top);

  HBITMAP FBitmap = 0;
  RasterImage FHeader;
  std::vector<std::byte> FInfo;  // the header (of the whole page, bottom-up) and its table
  Pictavo::Dib::Layout FLayout;
  int FBandRows = 0;  // rows a band holds
  int FBandTop = -1;  // the page row of the band's first row; -1 before the first band
  int FBandCount = 0;
  std::vector<std::byte> FBand;  // a band's rows as GetDIBits wrote them, the lowest first
  std::vector<std::uint8_t> FRow;
};

// Reads a device bitmap back whole: 1 bit for a monochrome bitmap, 24 bits otherwise.
std::optional<RasterImage> ReadDeviceBitmap(HBITMAP bitmap);

}  // namespace Pictavo::Images
