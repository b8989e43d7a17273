#pragma once
// Writing images to files: PNG (libpng), BMP, PNM (Netpbm's), TIFF (libtiff; several pages in
// one file); JPEG and PDF have files of their own (jpeg_file.h, pdf_file.h).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "apps/common/raster_image.h"

namespace Pictavo::Images {

enum class FileFormat { Png, Bmp, Tiff, Jpeg, Pdf, Pnm };

// The format an output name asks for by its extension (.png, .bmp, .tif, .tiff, .jpg, .jpeg,
// .pdf, and .pnm, .pbm, .pgm, .ppm for PNM; any case).
std::optional<FileFormat> FormatOfFileName(const std::string& fileName);

// Each writer throws std::runtime_error with a message naming the file when it fails. PNG and
// BMP files carry the image's resolution when it has one.
void WritePng(const std::string& fileName, const RasterImage& image);
void WriteBmp(const std::string& fileName, const RasterImage& image);
// Writes a packed DIB as it is, behind a bitmap file header.
void WriteDibAsBmp(const std::string& fileName, std::span<const std::byte> dib);
// The same into a stream open for writing, which the caller closes (and checks, since the last
// bytes may reach the file only then); `fileName` names it in errors.
void WritePng(std::FILE* stream, const std::string& fileName, const RasterImage& image);
void WriteBmp(std::FILE* stream, const std::string& fileName, const RasterImage& image);
void WriteDibAsBmp(std::FILE* stream, const std::string& fileName, std::span<const std::byte> dib);

// Writes an image a row at a time from the top into a stream open for writing at the file's
// start, which the caller closes, so that the image never lies in memory whole. `header` gives
// everything but the pixels (kind, size, depth, palette, resolution). Each row is
// header.RowBytes() of packed samples, red first, as RasterImage::Row gives them. Finish writes
// what is left; it and WriteRow throw std::runtime_error naming `fileName` when they fail.
class RowWriter {
 public:
  virtual ~RowWriter() = default;
  virtual void WriteRow(const std::uint8_t* row) = 0;
  virtual void Finish() = 0;
};
std::unique_ptr<RowWriter> OpenPngRows(std::FILE* stream, const std::string& fileName, const RasterImage& header);
// A .bmp file stores its rows bottom up: each row is written in its place.
std::unique_ptr<RowWriter> OpenBmpRows(std::FILE* stream, const std::string& fileName, const RasterImage& header);
// A PNM file in the Netpbm format that holds the page as it is, whichever of the four
// extensions names it (as netpbm's own tools read it, by its magic number): black and white as
// PBM (P4, 1 is black), a grey ramp as PGM (P5; 4-bit grey keeps its 16 levels), colour and
// any other palette as PPM (P6). PNM keeps no resolution.
std::unique_ptr<RowWriter> OpenPnmRows(std::FILE* stream, const std::string& fileName, const RasterImage& header);
void WritePnm(std::FILE* stream, const std::string& fileName, const RasterImage& image);

// How TIFF pages are stored: compressed without loss (CCITT Group 4 for black and white,
// Deflate otherwise), or as they are.
enum class TiffCompression { Lossless, None };

// A TIFF file that takes one page after another, each with its resolution when it has one.
class TiffWriter {
 public:
  explicit TiffWriter(const std::string& fileName, TiffCompression compression = TiffCompression::Lossless);
  // Into a stream open for writing, at its start, through a descriptor of its own: nothing of
  // the file goes through the stream itself, which the caller closes after Close().
  TiffWriter(std::FILE* stream, const std::string& fileName, TiffCompression compression = TiffCompression::Lossless);
  ~TiffWriter();
  TiffWriter(const TiffWriter&) = delete;
  TiffWriter& operator=(const TiffWriter&) = delete;
  void AddPage(const RasterImage& image);
  // A page a row at a time: BeginPage with the page's header (see RowWriter), every row from the
  // top with WriteRow, then EndPage.
  void BeginPage(const RasterImage& header);
  void WriteRow(const std::uint8_t* row);
  void EndPage();
  // Writes what is left and closes the file; throws when that fails. The destructor closes a
  // file not closed yet, silently, for the paths that give the file up.
  void Close();
  int Pages() const { return FPages; }

 private:
  void FlushStrip();  // a stored page's rows gathered so far, as one strip

  struct Impl;
  std::unique_ptr<Impl> FImpl;
  std::string FFileName;
  TiffCompression FCompression;
  int FPages = 0;
  int FRow = 0;  // the next row of the page begun
  std::vector<std::uint8_t> FRowCopy;
};

}  // namespace Pictavo::Images
