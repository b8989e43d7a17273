#pragma once
// CCITT Group 4 (T.6) coding of a black-and-white image, as fax machines and document archives
// store lineart, through libtiff's encoder: the raw strip of a one-strip TIFF made in memory.
#include <cstdint>
#include <vector>

#include "apps/common/raster_image.h"

namespace Pictavo::Images {

// The image's 1-bit rows coded as they are: a 0 bit is coded as a white run, a 1 bit as a
// black run (a reader that gives 1 for black gets the rows back unchanged). Throws
// std::runtime_error when the image is not 1 bit or libtiff fails.
std::vector<std::uint8_t> EncodeFaxG4(const RasterImage& image);

}  // namespace Pictavo::Images
