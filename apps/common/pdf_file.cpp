#include "apps/common/pdf_file.h"

#include <stdexcept>
#include <string>

#include "apps/common/pdf_document.h"
#include "platform/win32.h"

namespace Pictavo::Images {

#if PICTAVO_PDF
namespace {

// The coding module, loaded with the first PDF file and kept for the rest of the run (its
// documents' code must stay while any of them lives).
NewPdfDocumentProc PdfModuleEntry(const std::string& fileName) {
  static const NewPdfDocumentProc entry = [] {
    // A module that cannot be loaded is a handle below 32, as Win16's were.
    const HMODULE module = LoadLibraryA(kPdfModule);
    if (module < 32) return NewPdfDocumentProc{};
    const auto found = reinterpret_cast<NewPdfDocumentProc>(GetProcAddress(module, kNewPdfDocumentExport));
    if (found == nullptr) FreeLibrary(module);  // no use to anyone without its entry
    return found;
  }();
  if (entry == nullptr) {
    throw std::runtime_error("cannot write " + fileName + ": the PDF module (" + kPdfModule + ") is not installed");
  }
  return entry;
}

}  // namespace

struct PdfWriter::Impl {
  std::unique_ptr<PdfDocument> document;
};

bool PdfAvailable() { return true; }

PdfWriter::PdfWriter(std::FILE* stream, std::string fileName, PdfPageCoding coding)
    : FImpl(std::make_unique<Impl>()), FStream(stream), FFileName(std::move(fileName)), FCoding(coding) {
  FImpl->document.reset(PdfModuleEntry(FFileName)());
  if (!FImpl->document) throw std::runtime_error("cannot write " + FFileName + ": libqpdf made no document");
}

PdfWriter::~PdfWriter() = default;

void PdfWriter::AddPage(const RasterImage& image) {
  if (!FImpl) throw std::runtime_error("cannot write " + FFileName + ": the file is closed");
  if (image.width <= 0 || image.height <= 0) throw std::runtime_error("cannot write " + FFileName + ": an empty page");
  try {
    FImpl->document->AddPage(image, FCoding);
  } catch (const std::exception& e) {
    throw std::runtime_error("cannot write " + FFileName + ": " + e.what());
  }
  ++FPages;
}

void PdfWriter::Close() {
  if (!FImpl) return;
  const std::unique_ptr<Impl> impl = std::move(FImpl);
  try {
    impl->document->Write(FStream, FFileName);
  } catch (const std::exception& e) {
    throw std::runtime_error("cannot write " + FFileName + ": " + e.what());
  }
}

#else
struct PdfWriter::Impl {};

bool PdfAvailable() { return false; }

PdfWriter::PdfWriter(std::FILE* stream, std::string fileName, PdfPageCoding coding)
    : FStream(stream), FFileName(std::move(fileName)), FCoding(coding) {
  throw std::runtime_error("cannot write " + FFileName + ": this build writes no PDF files (no libqpdf for Windows)");
}

PdfWriter::~PdfWriter() = default;

void PdfWriter::AddPage(const RasterImage&) {}

void PdfWriter::Close() {}
#endif

}  // namespace Pictavo::Images
