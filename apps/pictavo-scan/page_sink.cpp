#include "apps/pictavo-scan/page_sink.h"

#include <stdexcept>

namespace Pictavo::Scan {
using namespace Pictavo::Images;

std::string PageFileName(const std::string& pattern, int page) {
  std::string name;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern.compare(i, 2, "%d") == 0) {
      name += std::to_string(page);
      ++i;
    } else {
      name += pattern[i];
    }
  }
  return name;
}

PageSink::PageSink(std::string pattern) : FPattern(std::move(pattern)) {
  const std::optional<FileFormat> format = FormatOfFileName(FPattern);
  if (!format) throw std::runtime_error("cannot tell the file format of " + FPattern);
  FFormat = *format;
  FOneFile = FPattern.find("%d") == std::string::npos;
}

PageSink::~PageSink() = default;

std::string PageSink::Write(const RasterImage& image, std::span<const std::byte> rawDib) {
  const int page = FPages + 1;
  if (FOneFile && FFormat == FileFormat::Tiff) {
    if (!FTiff) FTiff = std::make_unique<TiffWriter>(FPattern);
    FTiff->AddPage(image);
    FPages = page;
    return FPattern;
  }
  if (FOneFile && FPages > 0) {
    throw std::runtime_error(FPattern + " holds one page; use %d in the name for page " + std::to_string(page));
  }
  const std::string fileName = PageFileName(FPattern, page);
  switch (FFormat) {
    case FileFormat::Png: WritePng(fileName, image); break;
    case FileFormat::Bmp:
      if (rawDib.empty()) {
        WriteBmp(fileName, image);
      } else {
        WriteDibAsBmp(fileName, rawDib);
      }
      break;
    case FileFormat::Tiff: {
      TiffWriter tiff(fileName);
      tiff.AddPage(image);
      break;
    }
  }
  FPages = page;
  return fileName;
}

}  // namespace Pictavo::Scan
