#pragma once
// The PDF coding itself (libqpdf), in a module of its own, libpictavo-pdf.so: libqpdf and what
// it needs (GnuTLS among them) are ten shared objects and most of a run's start-up relocations,
// so only a program that writes a PDF file loads them, when PdfWriter opens its first file.
#include <cstdio>
#include <string>

#include "apps/common/pdf_file.h"
#include "apps/common/raster_image.h"

namespace Pictavo::Images {

class PdfDocument {
 public:
  virtual ~PdfDocument() = default;
  // Codes the page and keeps it; throws std::runtime_error (without the file's name) when it
  // cannot be coded.
  virtual void AddPage(const RasterImage& image, const PdfPageCoding& coding) = 0;
  // Writes the file with every page into the stream, which the caller closes; `fileName`
  // names it in qpdf's own messages. Throws std::runtime_error when that fails.
  virtual void Write(std::FILE* stream, const std::string& fileName) = 0;
};

// The module's one export: a new, empty document the caller owns (nullptr when qpdf fails).
using NewPdfDocumentProc = PdfDocument* (*)();
inline constexpr const char* kPdfModule = "pictavo-pdf.dll";  // libpictavo-pdf.so on Linux
inline constexpr const char* kNewPdfDocumentExport = "PictavoNewPdfDocument";

}  // namespace Pictavo::Images
