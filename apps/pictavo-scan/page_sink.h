#pragma once
// Where the scanned pages go: one file a page named by the --out pattern, every page in one
// TIFF or PDF file when the pattern has no page number, or one page to standard output ("-").
//
// Every file is written whole or not at all (whole_file.h): a failure never leaves a truncated
// file under the name the user asked for, and a name that is no regular file (a FIFO, a
// device) is never replaced.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "apps/common/image_files.h"
#include "apps/common/jpeg_file.h"
#include "apps/common/pdf_file.h"
#include "apps/common/raster_image.h"
#include "apps/pictavo-scan/whole_file.h"

namespace Pictavo::Scan {
using Pictavo::Images::FileFormat;
using Pictavo::Images::FormatOfFileName;
using Pictavo::Images::RasterImage;
using Pictavo::Images::TiffWriter;

// The --out name that means standard output.
inline constexpr std::string_view kStandardOutput = "-";

// Patterns: "%d" is the page number, with printf's zero flag and width ("%03d" gives 007);
// "%%" is a percent sign. Any other '%' is an error, which PatternError describes (nullopt:
// the pattern is good).
std::optional<std::string> PatternError(const std::string& pattern);
bool HasPageNumber(const std::string& pattern);
// The pattern for page `page`; the pattern must be good.
std::string PageFileName(const std::string& pattern, int page);

// How the pages are coded, where their format leaves a choice.
struct PageCoding {
  Pictavo::Images::TiffCompression tiff = Pictavo::Images::TiffCompression::Lossless;
  int jpegQuality = Pictavo::Images::kDefaultJpegQuality;  // .jpg files
  Pictavo::Images::PdfPageCoding pdf;                      // PDF pages
};

// A format whose pages may share one file.
bool HoldsManyPages(FileFormat format);

class PageSink {
 public:
  // `format` is the format of every page; for a file pattern it is the one its name asks for.
  PageSink(std::string pattern, FileFormat format, PageCoding coding = {});
  ~PageSink();  // a multi-page file not finished is left under its temporary name no more
  PageSink(const PageSink&) = delete;
  PageSink& operator=(const PageSink&) = delete;

  // Before the scan: throws std::runtime_error when the first page's name is something no page
  // may replace (whole_file.h). Later pages' names are checked as they are written.
  void CheckFirstName() const;
  // Writes page number Pages()+1 and returns where it went; throws std::runtime_error naming
  // the file and the reason. Pages() counts only pages that were written whole.
  // `rawDib`, when not empty, is the DIB as received: a .bmp file takes it byte for byte.
  std::string Write(const RasterImage& image, std::span<const std::byte> rawDib = {});
  // A JPEG page the source coded itself: `file` is the whole .jpg, written as it is (never
  // decoded and coded again). Throws like Write, and for any format but JPEG.
  std::string WriteCoded(std::span<const std::uint8_t> file);
  FileFormat Format() const { return FFormat; }
  // A page written as its rows come, never held whole: BeginPage with its header (everything
  // but the pixels, see Images::RowWriter), WriteRow for every row from the top, then EndPage,
  // which returns where it went; AbandonPage gives a page up (nothing of it is left). Each
  // throws like Write. A file a page takes the rows as they come. Standard output gets the page
  // only once it is whole: the rows are encoded into an unnamed temporary file, copied out at
  // EndPage. A multi-page TIFF could not take back a page that fails halfway without losing
  // the pages before it: the page's rows are spooled to a file beside it and go into the TIFF
  // at EndPage. A page whose height is not known yet (a header height of 0: hand scanners) is
  // spooled likewise (beside its file, or unnamed for standard output) and written at EndPage,
  // when its rows are counted. JPEG and PDF pages are coded whole.
  bool Streams() const { return FFormat != FileFormat::Jpeg && FFormat != FileFormat::Pdf; }
  void BeginPage(const RasterImage& header);
  void WriteRow(const std::uint8_t* row);
  std::string EndPage();
  void AbandonPage();
  // A page that is a whole file already (a file transfer's, written by the source): it takes
  // `final` as the next page's name. Throws like Write; the file is removed then.
  void Adopt(const std::string& file, const std::string& final);
  // Gives a multi-page file its final name once its last page is in; throws like Write.
  // Nothing to do for the other outputs, whose every page is final when written.
  void Finish();
  int Pages() const { return FPages; }

  // The writer of the one TIFF or PDF file of every page.
  class Document;

 private:
  std::unique_ptr<Document> OpenDocument(std::FILE* stream) const;
  void WriteOneFile(std::FILE* stream, const std::string& fileName, const RasterImage& image,
                    std::span<const std::byte> rawDib);
  // One page as a file of its own (or standard output), written by `write` into the stream it
  // is given under the name it is given.
  std::string WriteFileOfAPage(const std::function<void(std::FILE*, const std::string&)>& write);
  void WriteToStandardOutput(const std::function<void(std::FILE*, const std::string&)>& write);

  std::string FPattern;
  FileFormat FFormat;
  bool FOneFile;
  PageCoding FCoding;
  std::unique_ptr<OutputFile> FDocumentFile;  // the one TIFF or PDF file of every page, while it is written
  std::unique_ptr<Document> FDocument;        // its writer
  bool FDocumentFailed = false;               // a writer that failed once is not trusted again
  // The page being streamed: its file (or standard output's temporary file) and the writer
  // into it; or, for the multi-page TIFF, the spool of its rows.
  void OpenRowWriter(std::FILE* stream, const std::string& fileName, const RasterImage& header);
  struct Spool;
  void BeginSpool(const RasterImage& header, const std::string& besideName);
  std::string EndSpooledPage();
  void AddSpooledPage(Spool& spool);
  struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  std::unique_ptr<OutputFile> FPageFile;
  std::unique_ptr<std::FILE, CloseFile> FOutputPage;  // standard output's
  std::unique_ptr<Spool> FSpool;
  std::unique_ptr<Pictavo::Images::RowWriter> FRows;
  std::unique_ptr<TiffWriter> FPageTiff;
  int FPages = 0;
};

}  // namespace Pictavo::Scan
