#pragma once
// JPEG encoding through libjpeg (libjpeg-turbo on Debian), for .jpg files and for the JPEG
// pages of a PDF file: grey pages as one-channel JPEG, everything else as colour.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "apps/common/raster_image.h"

namespace Pictavo::Images {

// What users of scanimage and document scanners are used to: good enough for text, a quarter
// of the size of quality 95.
inline constexpr int kDefaultJpegQuality = 85;

// The image as a JPEG (JFIF) stream; its resolution goes into the JFIF header, in dots per
// inch, when it has one. Grey images (a grey ramp of any depth, black and white included)
// become one-channel JPEG, palettes and RGB three channels. Throws std::runtime_error when
// this build has no JPEG encoder or libjpeg fails. Quality: 1 to 100.
std::vector<std::uint8_t> EncodeJpeg(const RasterImage& image, int quality);
// The JPEG into a stream open for writing, which the caller closes (and checks); `fileName`
// names it in errors.
void WriteJpeg(std::FILE* stream, const std::string& fileName, const RasterImage& image, int quality);

// Whether this build encodes JPEG at all (the Windows build has no libjpeg).
bool JpegAvailable();

}  // namespace Pictavo::Images
