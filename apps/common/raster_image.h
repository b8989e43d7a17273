#pragma once
// A decoded image, ready for an image file: rows top-down, samples packed as the file formats
// want them. Made from a packed DIB (what a native transfer delivers) or from a device bitmap
// (the component's picture).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace Pictavo::Images {

struct RasterImage {
  enum class Kind { Indexed, Rgb };
  Kind kind = Kind::Rgb;
  int width = 0;
  int height = 0;
  int bitsPerSample = 8;               // Indexed: 1, 4 or 8; Rgb: 8 (three samples a pixel)
  std::vector<std::uint32_t> palette;  // Indexed: 0x00RRGGBB by index
  std::vector<std::uint8_t> pixels;    // rows top-down, each RowBytes() long, no padding

  std::size_t RowBytes() const {
    const std::size_t bits = static_cast<std::size_t>(width) * (kind == Kind::Rgb ? 24 : bitsPerSample);
    return (bits + 7) / 8;
  }
  // The palette is black to white in even steps: the image is plain grey (or black and white).
  bool GreyRamp() const;
  // The colour of pixel (x, y) as 0x00RRGGBB, whatever the kind.
  std::uint32_t Pixel(int x, int y) const;
};

// Decodes a packed DIB (header, colour table, bits). Nothing is read outside `dib`; a DIB that
// does not fit its block, or that uses a coding we do not read, gives nothing.
std::optional<RasterImage> DecodePackedDib(std::span<const std::byte> dib);

// Reads a device bitmap back: 1 bit for a monochrome bitmap, 24 bits otherwise.
std::optional<RasterImage> ReadDeviceBitmap(HBITMAP bitmap);

}  // namespace Pictavo::Images
