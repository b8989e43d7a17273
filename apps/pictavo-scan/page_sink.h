#pragma once
// Where the scanned pages go: one file a page named by the --out pattern, or every page in one
// TIFF file when the pattern has no %d.
#include <cstddef>
#include <memory>
#include <span>
#include <string>

#include "apps/common/image_files.h"
#include "apps/common/raster_image.h"

namespace Pictavo::Scan {
using Pictavo::Images::FileFormat;
using Pictavo::Images::FormatOfFileName;
using Pictavo::Images::RasterImage;
using Pictavo::Images::TiffWriter;

// The pattern with every "%d" replaced by the page number. Nothing else in it is interpreted.
std::string PageFileName(const std::string& pattern, int page);

class PageSink {
 public:
  explicit PageSink(std::string pattern);
  ~PageSink();

  // Writes page number Pages()+1 and returns the file it went to; throws std::runtime_error.
  // `rawDib`, when not empty, is the DIB as received: a .bmp file takes it byte for byte.
  std::string Write(const RasterImage& image, std::span<const std::byte> rawDib = {});
  int Pages() const { return FPages; }

 private:
  std::string FPattern;
  FileFormat FFormat;
  bool FOneFile;
  std::unique_ptr<TiffWriter> FTiff;
  int FPages = 0;
};

}  // namespace Pictavo::Scan
