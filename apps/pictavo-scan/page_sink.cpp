/*
 * Turns pages into files named from a pattern, or into standard output, taking each page whole or
 * row by row. A page becomes a file of its own, or joins one TIFF or PDF when the pattern has no
 * page number. Rows come as BeginPage, WriteRow for each row, then EndPage; they are spooled first
 * when the height is unknown or the page joins a shared document. FPages counts the finished pages
 * and gives the next number, so it rises after a page has succeeded. A shared document appears
 * under its name only through Finish.
 */
#include "apps/pictavo-scan/page_sink.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <type_traits>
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

// Reads the directive whose '%' stands at `at`. "%03d" gives zeroPad, width 3 and length 4, the
// length counting the '%' and the 'd'. Anything malformed, a '%' at the end of the pattern
// included, comes back with length 0.
Directive ReadDirective(const std::string& pattern, std::size_t at) {
  std::size_t i = at + 1;
  if (i < pattern.size() && pattern[i] == '%') return {2, true};
  Directive d;
  if (i < pattern.size() && pattern[i] == '0') {
    d.zeroPad = true;
    ++i;
  }
  // Reading digits stops once the width passes kMaxWidth, so a long run of digits cannot overflow
  // the int: "%999d" stops at 99 and is refused below.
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
    // The loop's own ++i takes the last step: "%03d" at 0 moves i to 3, and the next round starts
    // at 4.
    i += d.length - 1;
  }
  return std::nullopt;
}

// Looks for the first %d, passing over "%%". The constructor calls this before PatternError has
// judged the pattern, so a malformed directive must be answered too, here with false.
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

// Builds the name of one page: "scan%03d.png" and page 7 give "scan007.png", while "%3d" pads with
// spaces. The width is a minimum, so page 1234 keeps its four digits under %03d. A '%' that starts
// no good directive is copied as it stands.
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

// HasPageNumber reads the member FPattern because the parameter has been moved from by then;
// FPattern must therefore stay declared before FOneFile in the class. A bad pattern throws here,
// before any page is taken.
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
  // A page of `header` whose rows `stream` holds from its start, read a row at a time.
  virtual void AddSpooledPage(const RasterImage& header, std::FILE* stream) = 0;
  // Comes once, after the last page and before the file is published.
  virtual void Close() = 0;
};

namespace {

// Gives TiffWriter and PdfWriter one interface, so that the sink can hold either as its open
// document.
template <class Writer>
class DocumentOf final : public PageSink::Document {
 public:
  template <class... Arguments>
  explicit DocumentOf(Arguments&&... arguments) : FWriter(std::forward<Arguments>(arguments)...) {}
  void AddPage(const RasterImage& image) override { FWriter.AddPage(image); }
  void AddSpooledPage(const RasterImage& header, std::FILE* stream) override {
    // Decided at compile time: for PdfWriter the row-by-row branch is not instantiated, so that
    // class needs no BeginPage, WriteRow or EndPage of this shape.
    if constexpr (std::is_same_v<Writer, TiffWriter>) {
      std::vector<std::uint8_t> row(header.RowBytes());
      FWriter.BeginPage(header);
      for (int y = 0; y < header.height; ++y) {
        if (std::fread(row.data(), 1, row.size(), stream) != row.size()) throw std::runtime_error("cannot read back the page");
        FWriter.WriteRow(row.data());
      }
      FWriter.EndPage();
    } else {
      throw std::logic_error("pages of this file are coded whole");  // Streams() says so
    }
  }
  void Close() override { FWriter.Close(); }

 private:
  Writer FWriter;
};

}  // namespace

// The rows of a page spooled until it has come: beside its file, or unnamed for standard output.
struct PageSink::Spool {
  // One of `file` and `unnamed` is set, by BeginSpool; Stream() picks whichever it is.
  std::unique_ptr<OutputFile> file;
  std::unique_ptr<std::FILE, CloseFile> unnamed;
  RasterImage header;
  // Rows received so far. It becomes the height when the header gave none, and is checked against
  // the height otherwise.
  int rows = 0;
  std::FILE* Stream() const { return file ? file->Stream() : unnamed.get(); }
};

// Anything but PDF gets a TIFF writer, so callers ask HoldsManyPages first.
std::unique_ptr<PageSink::Document> PageSink::OpenDocument(std::FILE* stream) const {
  if (FFormat == FileFormat::Pdf) return std::make_unique<DocumentOf<PdfWriter>>(stream, FPattern, FCoding.pdf);
  return std::make_unique<DocumentOf<TiffWriter>>(stream, FPattern, FCoding.tiff);
}

// Drops whatever was not completed: a page without EndPage, a shared document without Finish. The
// document goes before its file because its writer works on that file's stream.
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
      // A BMP is made from the source's own DIB when the caller has it; the other formats ignore
      // rawDib and encode the image.
      if (rawDib.empty()) {
        WriteBmp(stream, fileName, image);
      } else {
        WriteDibAsBmp(stream, fileName, rawDib);
      }
      break;
    case FileFormat::Pnm: WritePnm(stream, fileName, image); break;
    case FileFormat::Jpeg: WriteJpeg(stream, fileName, image, FCoding.jpegQuality); break;
    case FileFormat::Tiff: {
      // A TIFF or PDF of a single page, for numbered names and standard output; the shared
      // document does not come this way.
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

namespace {

// A page encoded into `temporary` goes to standard output a chunk at a time.
void CopyToStandardOutput(std::FILE* temporary) {
  // The stream was just written: it has to be flushed and repositioned before it may be read.
  if (std::fflush(temporary) != 0 || std::fseek(temporary, 0, SEEK_SET) != 0) {
    throw std::runtime_error("cannot write standard output: cannot read back the page");
  }
  UseBinaryStandardOutput();
  std::vector<char> chunk(64 * 1024);
  for (;;) {
    const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), temporary);
    if (got > 0 && std::fwrite(chunk.data(), 1, got, stdout) != got) break;
    // A short read means the end or an error, and ferror tells which.
    if (got < chunk.size()) {
      if (std::ferror(temporary) != 0) throw std::runtime_error("cannot write standard output: cannot read back the page");
      // Bytes may still sit in stdout's buffer, so success is reported only once the flush has
      // gone through.
      if (std::fflush(stdout) == 0) return;
      break;
    }
  }
  throw std::runtime_error("cannot write standard output: " + std::generic_category().message(errno));
}

std::FILE* StandardOutputTemporary() {
  std::FILE* temporary = std::tmpfile();
  if (temporary == nullptr) throw std::runtime_error("cannot write standard output: no temporary file can be made");
  return temporary;
}

}  // namespace

void PageSink::WriteToStandardOutput(const std::function<void(std::FILE*, const std::string&)>& write) {
  // The page goes through an unnamed temporary file, so that nothing reaches standard output
  // unless the whole page was encoded.
  const std::unique_ptr<std::FILE, CloseFile> temporary(StandardOutputTemporary());
  // The copy stays outside this try: its errors already begin with "cannot write standard output",
  // and would get that prefix twice.
  try {
    write(temporary.get(), "standard output");
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("cannot write standard output: ") + e.what());
  }
  CopyToStandardOutput(temporary.get());
}

void PageSink::CheckFirstName() const {
  if (FPattern == kStandardOutput) return;
  CheckReplaceable(FOneFile ? FPattern : PageFileName(FPattern, 1));
}

// Writes a whole page and returns the name it went to. The shared document is opened by its first
// page, so a scan without pages creates no file; every other case goes to WriteFileOfAPage.
std::string PageSink::Write(const RasterImage& image, std::span<const std::byte> rawDib) {
  if (FPattern != kStandardOutput && FOneFile && HoldsManyPages(FFormat)) {
    const int page = FPages + 1;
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
  return WriteFileOfAPage(
      [&](std::FILE* stream, const std::string& fileName) { WriteOneFile(stream, fileName, image, rawDib); });
}

// Writes the bytes unchanged, with no decoding, but names and counts the page as Write does for a
// page file.
std::string PageSink::WriteCoded(std::span<const std::uint8_t> file) {
  if (FFormat != FileFormat::Jpeg) throw std::runtime_error("only a JPEG page is written as its source coded it");
  return WriteFileOfAPage([&](std::FILE* stream, const std::string& fileName) {
    if (!file.empty() && std::fwrite(file.data(), 1, file.size(), stream) != file.size()) {
      throw std::runtime_error("cannot write " + fileName + ": " + std::generic_category().message(errno));
    }
  });
}

// The common way for a page with a file of its own: it settles the destination and the page
// number, and `write` fills the stream it is given.
std::string PageSink::WriteFileOfAPage(const std::function<void(std::FILE*, const std::string&)>& write) {
  const int page = FPages + 1;
  if (FPattern == kStandardOutput) {
    if (FPages > 0) throw std::runtime_error("standard output takes one page; use a file name for page 2 and more");
    WriteToStandardOutput(write);
    FPages = page;
    return "standard output";
  }
  // Page 2 would get the same name as page 1 and take its place.
  if (FOneFile && FPages > 0) {
    throw std::runtime_error(FPattern + " holds one page; use %d in the name for page " + std::to_string(page));
  }
  const std::string fileName = PageFileName(FPattern, page);
  WriteWholeFile(fileName, [&](OutputFile& out) { write(out.Stream(), fileName); });
  FPages = page;
  return fileName;
}

// Sets FRows for PNG, BMP and PNM, and FPageTiff for TIFF. WriteRow and EndPage test FRows and
// otherwise use FPageTiff, so one of the two must be set when this returns.
void PageSink::OpenRowWriter(std::FILE* stream, const std::string& fileName, const RasterImage& header) {
  switch (FFormat) {
    case FileFormat::Png: FRows = Pictavo::Images::OpenPngRows(stream, fileName, header); break;
    case FileFormat::Bmp: FRows = Pictavo::Images::OpenBmpRows(stream, fileName, header); break;
    case FileFormat::Pnm: FRows = Pictavo::Images::OpenPnmRows(stream, fileName, header); break;
    case FileFormat::Tiff:
      FPageTiff = std::make_unique<TiffWriter>(stream, fileName, FCoding.tiff);
      FPageTiff->BeginPage(header);
      break;
    case FileFormat::Jpeg:
    case FileFormat::Pdf: throw std::runtime_error(fileName + " takes whole pages");  // Streams() says so
  }
}

// An empty besideName stands for standard output. FSpool is assigned last, so a temporary file
// that cannot be made leaves no half-built spool behind.
void PageSink::BeginSpool(const RasterImage& header, const std::string& besideName) {
  auto spool = std::make_unique<Spool>();
  if (besideName.empty()) {
    spool->unnamed.reset(StandardOutputTemporary());
  } else {
    spool->file = std::make_unique<OutputFile>(besideName + ".rows");  // never published: it goes with the page
  }
  spool->header = header;
  FSpool = std::move(spool);
}

// Opens a page whose rows follow through WriteRow. A page still open from before is given up. A
// height of 0 or less means unknown: the row writers are opened only with a known height, so such
// a page is spooled and its rows are counted.
void PageSink::BeginPage(const RasterImage& header) {
  if (!Streams()) throw std::runtime_error(FPattern + " takes whole pages");
  AbandonPage();
  const int page = FPages + 1;
  const bool heightKnown = header.height > 0;
  if (FPattern == kStandardOutput) {
    if (FPages > 0) throw std::runtime_error("standard output takes one page; use a file name for page 2 and more");
    if (!heightKnown) return BeginSpool(header, "");
    FOutputPage.reset(StandardOutputTemporary());
    try {
      OpenRowWriter(FOutputPage.get(), "standard output", header);
    } catch (const std::exception& e) {
      AbandonPage();
      throw std::runtime_error(std::string("cannot write standard output: ") + e.what());
    }
    return;
  }
  // Spooled even when the height is known: the shared document is not touched before EndPage, so a
  // page broken off halfway costs none of the pages already in it.
  if (FOneFile && HoldsManyPages(FFormat)) {
    if (FDocumentFailed) throw std::runtime_error("cannot write " + FPattern + ": an earlier page failed");
    return BeginSpool(header, FPattern);
  }
  if (FOneFile && FPages > 0) {
    throw std::runtime_error(FPattern + " holds one page; use %d in the name for page " + std::to_string(page));
  }
  const std::string fileName = PageFileName(FPattern, page);
  if (!heightKnown) return BeginSpool(header, fileName);
  FPageFile = std::make_unique<OutputFile>(fileName);  // throws naming the final name
  try {
    OpenRowWriter(FPageFile->Stream(), fileName, header);
  } catch (const std::exception& e) {
    // Copied now, because AbandonPage destroys FPageFile.
    const std::string temporary = FPageFile->Temporary();
    AbandonPage();
    throw Named(e, temporary, fileName);
  }
}

// Takes the next row, which must hold the RowBytes() of the header given to BeginPage. A failure
// gives up the whole page, so further rows need a new BeginPage.
void PageSink::WriteRow(const std::uint8_t* row) {
  if (FSpool) {
    const std::size_t bytes = FSpool->header.RowBytes();
    if (std::fwrite(row, 1, bytes, FSpool->Stream()) != bytes) {
      // The reason is read before AbandonPage, whose closing of files may change errno.
      const std::string why = std::generic_category().message(errno);
      AbandonPage();
      throw std::runtime_error("cannot write " + (FPattern == kStandardOutput ? "standard output" : FPattern) + ": " + why);
    }
    ++FSpool->rows;
    return;
  }
  if (!FPageFile && !FOutputPage) throw std::runtime_error("no page is being written");
  // Both names are copied before a failure can release FPageFile; an empty `final` marks standard
  // output in the handler.
  const std::string temporary = FPageFile ? FPageFile->Temporary() : "", final = FPageFile ? FPageFile->Final() : "";
  try {
    if (FRows) {
      FRows->WriteRow(row);
    } else {
      FPageTiff->WriteRow(row);
    }
  } catch (const std::exception& e) {
    AbandonPage();
    if (final.empty()) throw std::runtime_error(std::string("cannot write standard output: ") + e.what());
    throw Named(e, temporary, final);
  }
}

// The spooled page's rows go into the TIFF of every page, which opens with its first page.
void PageSink::AddSpooledPage(Spool& spool) {
  try {
    if (!FDocument) {
      FDocumentFile = std::make_unique<OutputFile>(FPattern);
      FDocument = OpenDocument(FDocumentFile->Stream());
    }
    // The rows are read from the stream's current position: EndSpooledPage has rewound it.
    FDocument->AddSpooledPage(spool.header, spool.Stream());
  } catch (const std::exception& e) {
    // The writer's state after a failure is unknown: the file is given up, not written on.
    FDocumentFailed = true;
    FDocument.reset();
    FDocumentFile.reset();
    throw Named(e, TemporaryName(FPattern), FPattern);
  }
}

std::string PageSink::EndSpooledPage() {
  // The spool is taken out of FSpool first. Otherwise the BeginPage below would delete it through
  // AbandonPage, and WriteRow and EndPage would go on treating the page as spooled.
  const std::unique_ptr<Spool> spool = std::move(FSpool);
  if (spool->header.height <= 0) spool->header.height = spool->rows;  // counted now
  // With a height of 1200 announced, 1100 rows are an error; with none announced, the count itself
  // is the height and only an empty page fails.
  if (spool->rows != spool->header.height || spool->rows == 0) throw std::runtime_error("the page's rows did not all come");
  if (std::fflush(spool->Stream()) != 0 || std::fseek(spool->Stream(), 0, SEEK_SET) != 0) {
    throw std::runtime_error("cannot write " + FPattern + ": cannot read back the page");
  }
  if (FOneFile && HoldsManyPages(FFormat) && FPattern != kStandardOutput) {
    AddSpooledPage(*spool);  // throws naming the file
    ++FPages;
    return FPattern;
  }
  // A page of unknown height: its height known, it goes the way of any page.
  BeginPage(spool->header);
  std::vector<std::uint8_t> row(spool->header.RowBytes());
  // Replays the rows through the ordinary path. The height is now positive, so BeginPage has
  // opened a real writer instead of another spool.
  for (int y = 0; y < spool->header.height; ++y) {
    if (std::fread(row.data(), 1, row.size(), spool->Stream()) != row.size()) {
      AbandonPage();
      throw std::runtime_error("cannot write " + FPattern + ": cannot read back the page");
    }
    WriteRow(row.data());
  }
  return EndPage();
}

// Completes the open page and returns where it went. The page is counted after it has been copied
// or published, so a failure leaves its number free for the next one.
std::string PageSink::EndPage() {
  if (FSpool) return EndSpooledPage();
  if (!FPageFile && !FOutputPage) throw std::runtime_error("no page is being written");
  const std::string temporary = FPageFile ? FPageFile->Temporary() : "", final = FPageFile ? FPageFile->Final() : "";
  try {
    if (FRows) {
      FRows->Finish();
    } else {
      // This TIFF holds the one page, so its writer is closed along with it.
      FPageTiff->EndPage();
      FPageTiff->Close();
    }
  } catch (const std::exception& e) {
    AbandonPage();
    if (final.empty()) throw std::runtime_error(std::string("cannot write standard output: ") + e.what());
    throw Named(e, temporary, final);
  }
  // The writers go before the stream they write to is copied or published.
  FRows.reset();
  FPageTiff.reset();
  if (FOutputPage) {
    // Held locally from here, so the temporary file is closed even when the copy throws, and the
    // sink has no open page left.
    const std::unique_ptr<std::FILE, CloseFile> page = std::move(FOutputPage);
    CopyToStandardOutput(page.get());
    ++FPages;
    return "standard output";
  }
  const std::unique_ptr<OutputFile> file = std::move(FPageFile);
  file->Publish();  // throws naming the final name; nothing is left then
  ++FPages;
  return final;
}

// Gives up the open page, if there is one; with none it does nothing. Writers go before their
// streams. The shared document and FPages stay as they are, so earlier pages are unaffected.
void PageSink::AbandonPage() {
  FRows.reset();
  FPageTiff.reset();
  FPageFile.reset();  // closed, and its temporary name removed
  FOutputPage.reset();
  FSpool.reset();
}

// Takes a file that is already complete as the next page, by renaming it to `final`. The check
// comes first because a rename replaces what has that name. Both names must be on one file system,
// or the rename throws; after any failure the file is handed to Discard.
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

// Completes the shared document after the last page. It does nothing when none is open: pages with
// files of their own are already published, and a document that failed has been dropped.
void PageSink::Finish() {
  if (!FDocument) return;
  try {
    FDocument->Close();  // a TIFF's last directory, a PDF's every page
  } catch (const std::exception& e) {
    FDocument.reset();
    FDocumentFile.reset();
    throw Named(e, TemporaryName(FPattern), FPattern);
  }
  // The writer is released before the file it wrote into is published.
  FDocument.reset();
  const std::unique_ptr<OutputFile> file = std::move(FDocumentFile);
  file->Publish();
}

}  // namespace Pictavo::Scan
