#include "png_file.h"

#include <exception>
#include <span>

#include "apps/common/image_files.h"
#include "apps/common/raster_image.h"

bool WriteGlyphPng(const Pictavo::Ide::TGlyph& glyph, const std::string& fileName, std::string& error) {
  // The glyph is a packed DIB: the programs' one decoder and PNG writer serve it, so its colour
  // table survives as the PNG's palette.
  const std::optional<Pictavo::Images::RasterImage> image =
      Pictavo::Images::DecodePackedDib(std::as_bytes(std::span(glyph.Dib)));
  if (!image) {
    error = "the glyph is not a bitmap that can be written as PNG";
    return false;
  }
  try {
    Pictavo::Images::WritePng(fileName, *image);
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  return true;
}
