#pragma once
// Writing images to files: PNG (libpng), BMP, TIFF (libtiff; several pages in one file).
#include <cstddef>
#include <memory>
#include <span>
#include <string>

#include "apps/common/raster_image.h"

namespace Pictavo::Images {

enum class FileFormat { Png, Bmp, Tiff };

// The format an output name asks for by its extension (.png, .bmp, .tif, .tiff; any case).
std::optional<FileFormat> FormatOfFileName(const std::string& fileName);

// Each writer throws std::runtime_error with a message naming the file when it fails.
void WritePng(const std::string& fileName, const RasterImage& image);
void WriteBmp(const std::string& fileName, const RasterImage& image);
// Writes a packed DIB as it is, behind a bitmap file header.
void WriteDibAsBmp(const std::string& fileName, std::span<const std::byte> dib);

// A TIFF file that takes one page after another.
class TiffWriter {
 public:
  explicit TiffWriter(const std::string& fileName);
  ~TiffWriter();
  TiffWriter(const TiffWriter&) = delete;
  TiffWriter& operator=(const TiffWriter&) = delete;
  void AddPage(const RasterImage& image);
  int Pages() const { return FPages; }

 private:
  struct Impl;
  std::unique_ptr<Impl> FImpl;
  std::string FFileName;
  int FPages = 0;
};

}  // namespace Pictavo::Images
