#pragma once
// Colour rows of a device bitmap (0x00RRGGBB words) into 1-, 4- and 8-bit DIB rows with AVX2,
// 8 or 16 pixels at a time, pixel for pixel what the maps of gdi_output_palettes.h and
// MonoBitOf give. Each function converts the longest prefix of the row it can and returns its
// length in pixels (a multiple of 16), so the caller converts the rest one pixel at a time and
// always starts on a whole byte. On a CPU without AVX2, or a build for another architecture,
// they convert nothing and return 0.
//
// They exist because a nearest-colour search per pixel is the slowest step of reading a page
// back from a colour bitmap (GetDIBits into 4 or 8 bits), several times a plain copy of it.
#include <cstdint>

namespace Pictavo::Gdi::Avx2 {

// Whether this CPU (and the system) runs AVX2, and tests have not forbidden it
// (Win32::AllowVectorPixelLoops).
bool Available() noexcept;

// Luminance of 128 or more is 1 (white); the first pixel goes into the top bit of out[0].
int WriteBrightRow(const std::uint32_t* colours, int width, std::uint8_t* out) noexcept;
// The nearest VGA entry, two pixels a byte, the first in the top half.
int WriteVgaRow(const std::uint32_t* colours, int width, std::uint8_t* out) noexcept;
// The nearest cube entry, a byte a pixel.
int WriteCubeRow(const std::uint32_t* colours, int width, std::uint8_t* out) noexcept;

// 5-5-5 words, the top five bits of each channel, two bytes a pixel, little-endian.
int WriteWordRow(const std::uint32_t* colours, int width, std::uint8_t* out) noexcept;

// A monochrome row (first pixel in the top bit) into a 4-bit row, `black` and `white` the
// indexes its two values take. Returns the pixels done, a multiple of 64.
int WriteMonoNibbleRow(const std::uint8_t* mono, int width, unsigned black, unsigned white, std::uint8_t* out) noexcept;

// The other way, a caller's DIB rows into colour rows.
// 32-bit pixels whose channels are whole bytes, at byte `red`, `green` and `blue` (0 to 3) of
// the pixel, as 0x00RRGGBB. Returns the pixels done, a multiple of 8.
int ReadByteFieldRow(const std::uint8_t* in, int width, int red, int green, int blue, std::uint32_t* colours) noexcept;
// 16-bit pixels (little-endian) as the colours of their values in `wordColours` (65536 of
// them). Returns the pixels done, a multiple of 8.
int ReadWordColourRow(const std::uint8_t* in, int width, const std::uint32_t* wordColours, std::uint32_t* colours) noexcept;
// `count` bytes with every bit turned over. Returns the bytes done, a multiple of 32.
int InvertBytes(const std::uint8_t* in, int count, std::uint8_t* out) noexcept;

}  // namespace Pictavo::Gdi::Avx2
