#include "apps/pictavo-scan/page_sink.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "apps/pictavo-scan/os_services.h"

namespace Pictavo::Scan {
using namespace Pictavo::Images;

namespace {

// One '%' directive of a pattern: "%%", or "%d" with an optional zero flag and width.
struct Directive {
  std::size_t length = 0;  // 0: not a good directive
  bool percent = false;
  bool zeroPad = false;
  int width = 0;
};

constexpr int kMaxWidth = 20;  // wider than any page number

Directive ReadDirective(const std::string& pattern, std::size_t at) {
  std::size_t i = at + 1;
  if (i < pattern.size() && pattern[i] == '%') return {2, true};
  Directive d;
  if (i < pattern.size() && pattern[i] == '0') {
    d.zeroPad = true;
    ++i;
  }
  while (i < pattern.size() && pattern[i] >= '0' && pattern[i] <= '9' && d.width <= kMaxWidth) {
    d.width = d.width * 10 + (pattern[i] - '0');
    ++i;
  }
  if (i >= pattern.size() || pattern[i] != 'd' || d.width > kMaxWidth) return {};
  d.length = i + 1 - at;
  return d;
}

}  // namespace

std::optional<std::string> PatternError(const std::string& pattern) {
  if (pattern.empty()) return "the output name is empty";
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%') continue;
    const Directive d = ReadDirective(pattern, i);
    if (d.length == 0) {
      return "'" + pattern + "': only %d (also with a width, as %03d) and %% may follow a '%'";
    }
    i += d.length - 1;
  }
  return std::nullopt;
}

bool HasPageNumber(const std::string& pattern) {
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%') continue;
    const Directive d = ReadDirective(pattern, i);
    if (d.length == 0) return false;
    if (!d.percent) return true;
    i += d.length - 1;
  }
  return false;
}

std::string PageFileName(const std::string& pattern, int page) {
  std::string name;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const Directive d = pattern[i] == '%' ? ReadDirective(pattern, i) : Directive{};
    if (d.length == 0) {
      name += pattern[i];
      continue;
    }
    if (d.percent) {
      name += '%';
    } else {
      std::string number = std::to_string(page);
      if (static_cast<int>(number.size()) < d.width) {
        number.insert(0, static_cast<std::size_t>(d.width) - number.size(), d.zeroPad ? '0' : ' ');
      }
      name += number;
    }
    i += d.length - 1;
  }
  return name;
}

PageSink::PageSink(std::string pattern, FileFormat format, PageCoding coding)
    : FPattern(std::move(pattern)), FFormat(format), FOneFile(!HasPageNumber(FPattern)), FCoding(coding) {
  if (FPattern != kStandardOutput) {
    if (const auto error = PatternError(FPattern)) throw std::runtime_error(*error);
  }
}

bool HoldsManyPages(FileFormat format) { return format == FileFormat::Tiff || format == FileFormat::Pdf; }

// A file of many pages: a TIFF (pages written as they come) or a PDF (pages coded as they come,
// the file written at the end).
class PageSink::Document {
 public:
  virtual ~Document() = default;
  virtual void AddPage(const RasterImage& image) = 0;
  virtual void Close() = 0;
};

namespace {

template <class Writer>
class DocumentOf final : public PageSink::Document {
 public:
  template <class... Arguments>
  explicit DocumentOf(Arguments&&... arguments) : FWriter(std::forward<Arguments>(arguments)...) {}
  void AddPage(const RasterImage& image) override { FWriter.AddPage(image); }
  void Close() override { FWriter.Close(); }

 private:
  Writer FWriter;
};

}  // namespace

std::unique_ptr<PageSink::Document> PageSink::OpenDocument(std::FILE* stream) const {
  if (FFormat == FileFormat::Pdf) return std::make_unique<DocumentOf<PdfWriter>>(stream, FPattern, FCoding.pdf);
  return std::make_unique<DocumentOf<TiffWriter>>(stream, FPattern, FCoding.tiff);
}

PageSink::~PageSink() {
  AbandonPage();
  FDocument.reset();
  FDocumentFile.reset();  // an unfinished file is removed
}

void PageSink::WriteOneFile(std::FILE* stream, const std::string& fileName, const RasterImage& image,
                            std::span<const std::byte> rawDib) {
  switch (FFormat) {
    case FileFormat::Png: WritePng(stream, fileName, image); break;
    case FileFormat::Bmp:
      if (rawDib.empty()) {
        WriteBmp(stream, fileName, image);
      } else {
        WriteDibAsBmp(stream, fileName, rawDib);
      }
      break;
    case FileFormat::Jpeg: WriteJpeg(stream, fileName, image, FCoding.jpegQuality); break;
    case FileFormat::Tiff: {
      TiffWriter tiff(stream, fileName, FCoding.tiff);
      tiff.AddPage(image);
      tiff.Close();
      break;
    }
    case FileFormat::Pdf: {
      PdfWriter pdf(stream, fileName, FCoding.pdf);
      pdf.AddPage(image);
      pdf.Close();
      break;
    }
  }
}

void PageSink::WriteToStandardOutput(const RasterImage& image, std::span<const std::byte> rawDib) {
  // The page goes through an unnamed temporary file, so that nothing reaches standard output
  // unless the whole page was encoded.
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> temporary(std::tmpfile(), &std::fclose);
  if (!temporary) throw std::runtime_error("cannot write standard output: no temporary file can be made");
  std::vector<char> bytes;
  try {
    WriteOneFile(temporary.get(), "standard output", image, rawDib);
    if (std::fseek(temporary.get(), 0, SEEK_END) != 0) throw std::runtime_error("cannot read back the page");
    const long size = std::ftell(temporary.get());
    if (size < 0 || std::fseek(temporary.get(), 0, SEEK_SET) != 0) throw std::runtime_error("cannot read back the page");
    bytes.resize(static_cast<std::size_t>(size));
    if (std::fread(bytes.data(), 1, bytes.size(), temporary.get()) != bytes.size()) {
      throw std::runtime_error("cannot read back the page");
    }
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("cannot write standard output: ") + e.what());
  }
  UseBinaryStandardOutput();
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0) {
    throw std::runtime_error("cannot write standard output: " + std::generic_category().message(errno));
  }
}

void PageSink::CheckFirstName() const {
  if (FPattern == kStandardOutput) return;
  CheckReplaceable(FOneFile ? FPattern : PageFileName(FPattern, 1));
}

std::string PageSink::Write(const RasterImage& image, std::span<const std::byte> rawDib) {
  const int page = FPages + 1;
  if (FPattern == kStandardOutput) {
    if (FPages > 0) throw std::runtime_error("standard output takes one page; use a file name for page 2 and more");
    WriteToStandardOutput(image, rawDib);
    FPages = page;
    return "standard output";
  }
  if (FOneFile && HoldsManyPages(FFormat)) {
    if (FDocumentFailed) throw std::runtime_error("cannot write " + FPattern + ": an earlier page failed");
    try {
      if (!FDocument) {
        FDocumentFile = std::make_unique<OutputFile>(FPattern);
        FDocument = OpenDocument(FDocumentFile->Stream());
      }
      FDocument->AddPage(image);
    } catch (const std::exception& e) {
      // The writer's state after a failure is unknown: the file is given up, not written on.
      FDocumentFailed = true;
      FDocument.reset();
      FDocumentFile.reset();
      throw Named(e, TemporaryName(FPattern), FPattern);
    }
    FPages = page;
    return FPattern;
  }
  if (FOneFile && FPages > 0) {
    throw std::runtime_error(FPattern + " holds one page; use %d in the name for page " + std::to_string(page));
  }
  const std::string fileName = PageFileName(FPattern, page);
  WriteWholeFile(fileName, [&](OutputFile& file) { WriteOneFile(file.Stream(), fileName, image, rawDib); });
  FPages = page;
  return fileName;
}

void PageSink::BeginPage(const RasterImage& header) {
  if (!Streams()) throw std::runtime_error(FPattern + " takes whole pages");
  AbandonPage();
  const int page = FPages + 1;
  if (FOneFile && FPages > 0) {
    throw std::runtime_error(FPattern + " holds one page; use %d in the name for page " + std::to_string(page));
  }
  const std::string fileName = PageFileName(FPattern, page);
  FPageFile = std::make_unique<OutputFile>(fileName);  // throws naming the final name
  try {
    switch (FFormat) {
      case FileFormat::Png: FRows = Pictavo::Images::OpenPngRows(FPageFile->Stream(), fileName, header); break;
      case FileFormat::Bmp: FRows = Pictavo::Images::OpenBmpRows(FPageFile->Stream(), fileName, header); break;
      case FileFormat::Tiff:
        FPageTiff = std::make_unique<TiffWriter>(FPageFile->Stream(), fileName, FCoding.tiff);
        FPageTiff->BeginPage(header);
        break;
      case FileFormat::Jpeg:
      case FileFormat::Pdf: throw std::runtime_error(FPattern + " takes whole pages");  // Streams() says so
    }
  } catch (const std::exception& e) {
    const std::string temporary = FPageFile->Temporary();
    AbandonPage();
    throw Named(e, temporary, fileName);
  }
}

void PageSink::WriteRow(const std::uint8_t* row) {
  if (!FPageFile) throw std::runtime_error("no page is being written");
  try {
    if (FRows) {
      FRows->WriteRow(row);
    } else {
      FPageTiff->WriteRow(row);
    }
  } catch (const std::exception& e) {
    const std::string temporary = FPageFile->Temporary(), final = FPageFile->Final();
    AbandonPage();
    throw Named(e, temporary, final);
  }
}

std::string PageSink::EndPage() {
  if (!FPageFile) throw std::runtime_error("no page is being written");
  const std::string temporary = FPageFile->Temporary(), final = FPageFile->Final();
  try {
    if (FRows) {
      FRows->Finish();
    } else {
      FPageTiff->EndPage();
      FPageTiff->Close();
    }
  } catch (const std::exception& e) {
    AbandonPage();
    throw Named(e, temporary, final);
  }
  FRows.reset();
  FPageTiff.reset();
  const std::unique_ptr<OutputFile> file = std::move(FPageFile);
  file->Publish();  // throws naming the final name; nothing is left then
  ++FPages;
  return final;
}

void PageSink::AbandonPage() {
  FRows.reset();
  FPageTiff.reset();
  FPageFile.reset();  // closed, and its temporary name removed
}

void PageSink::Adopt(const std::string& file, const std::string& final) {
  try {
    CheckReplaceable(final);
    std::filesystem::rename(file, final);
  } catch (const std::exception& e) {
    Discard(file);
    throw std::runtime_error("cannot write " + final + ": " + e.what());
  }
  ++FPages;
}

void PageSink::Finish() {
  if (!FDocument) return;
  try {
    FDocument->Close();  // a TIFF's last directory, a PDF's every page
  } catch (const std::exception& e) {
    FDocument.reset();
    FDocumentFile.reset();
    throw Named(e, TemporaryName(FPattern), FPattern);
  }
  FDocument.reset();
  const std::unique_ptr<OutputFile> file = std::move(FDocumentFile);
  file->Publish();
}

}  // namespace Pictavo::Scan
