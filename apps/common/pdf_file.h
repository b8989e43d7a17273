#pragma once
// A PDF file that takes one scanned page after another (libqpdf): each page the size of the
// scanned area at its resolution, its image drawn over the whole page. Black and white pages
// are coded CCITT Group 4; grey and colour pages Flate (lossless) or JPEG; palette pages keep
// their palette, Flate-coded, whatever is asked (JPEG would smear the drawings they hold).
#include <cstdio>
#include <memory>
#include <string>

#include "apps/common/jpeg_file.h"
#include "apps/common/raster_image.h"

namespace Pictavo::Images {

struct PdfPageCoding {
  bool jpeg = false;  // grey and colour pages as JPEG rather than Flate
  int jpegQuality = kDefaultJpegQuality;
};

class PdfWriter {
 public:
  // Into a stream open for writing, which the caller closes (and checks) after Close();
  // `fileName` names it in errors. Nothing is written before Close(): the pages are coded as
  // they come and kept.
  PdfWriter(std::FILE* stream, std::string fileName, PdfPageCoding coding = {});
  ~PdfWriter();
  PdfWriter(const PdfWriter&) = delete;
  PdfWriter& operator=(const PdfWriter&) = delete;
  // Throws std::runtime_error naming the file when the page cannot be coded.
  void AddPage(const RasterImage& image);
  // Writes the file with every page into the stream; throws std::runtime_error naming it when
  // that fails.
  void Close();
  int Pages() const { return FPages; }

 private:
  struct Impl;
  std::unique_ptr<Impl> FImpl;
  [[maybe_unused]] std::FILE* FStream;  // written to at Close(); unused where there is no libqpdf
  std::string FFileName;
  PdfPageCoding FCoding;
  int FPages = 0;
};

// Whether this build writes PDF files at all (the Windows build has no libqpdf).
bool PdfAvailable();

}  // namespace Pictavo::Images
