#include "apps/common/image_files.h"

#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/dib_writer.h"
#include "platform/pixel_runs.h"
#include "platform/tiff_library/tiff_library.h"

namespace Pictavo::Images {
namespace {

std::runtime_error WriteError(const std::string& fileName, const std::string& why) {
  return std::runtime_error("cannot write " + fileName + ": " + why);
}

// Ignores what fclose returns, so it suits only the paths that already throw. WritePng's good path
// releases the pointer and checks the close itself.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// The rows the stream writers put together for one write: about what a source hands over at a
// time (a SANE backend's pipe holds 64 KiB). A writer that gathers much more leaves the device
// waiting while it writes, and then waits itself while the device catches up; much less costs
// write calls.
constexpr std::size_t kWriteBytes = 64 * 1024;

// A whole image through a row writer, from the top.
void WriteEveryRow(RowWriter& rows, const RasterImage& image) {
  std::vector<std::uint8_t> scratch(image.RowBytes());
  for (int y = 0; y < image.height; ++y) rows.WriteRow(image.Row(y, scratch));
  rows.Finish();
}

}  // namespace

std::optional<FileFormat> FormatOfFileName(const std::string& fileName) {
  const std::size_t dot = fileName.find_last_of('.');
  if (dot == std::string::npos) return std::nullopt;
  std::string ext = fileName.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  if (ext == "png") return FileFormat::Png;
  if (ext == "bmp") return FileFormat::Bmp;
  if (ext == "tif" || ext == "tiff") return FileFormat::Tiff;
  if (ext == "jpg" || ext == "jpeg") return FileFormat::Jpeg;
  if (ext == "pdf") return FileFormat::Pdf;
  if (ext == "pnm" || ext == "pbm" || ext == "pgm" || ext == "ppm") return FileFormat::Pnm;
  return std::nullopt;
}

// ---- PNG ---------------------------------------------------------------------------------
namespace {

// A PNG written a row at a time into a stream the caller owns. libpng reports errors by
// longjmp: each call sets its own jump target in a frame that holds nothing with a destructor,
// and a jump there becomes an exception once the frame is left.
class PngRows final : public RowWriter {
 public:
  // `bgr`: the rows come blue first, as a 24-bit DIB stores them.
  PngRows(std::FILE* stream, const std::string& fileName, const RasterImage& header, bool bgr)
      : FStream(stream), FFileName(fileName) {
    for (std::uint32_t c : header.palette) {
      FPalette.push_back({static_cast<png_byte>(c >> 16), static_cast<png_byte>(c >> 8), static_cast<png_byte>(c)});
    }
    const int colorType = header.kind != RasterImage::Kind::Indexed ? PNG_COLOR_TYPE_RGB
                          : header.GreyRamp()                       ? PNG_COLOR_TYPE_GRAY
                                                                    : PNG_COLOR_TYPE_PALETTE;
    if (!Begin(header, colorType, bgr)) {
      Destroy();
      throw WriteError(fileName, "libpng failed");
    }
  }
  ~PngRows() override { Destroy(); }

  void WriteRow(const std::uint8_t* row) override {
    if (!Row(row)) throw WriteError(FFileName, "libpng failed");
  }
  void Finish() override {
    const bool ended = End();
    Destroy();
    if (!ended) throw WriteError(FFileName, "libpng failed");
    if (std::fflush(FStream) != 0) throw WriteError(FFileName, std::strerror(errno));
  }

 private:
  bool Begin(const RasterImage& header, int colorType, bool bgr) {
    FPng = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (FPng == nullptr) return false;
    FInfo = png_create_info_struct(FPng);
    if (FInfo == nullptr || setjmp(png_jmpbuf(FPng))) return false;
    png_init_io(FPng, FStream);
    png_set_IHDR(FPng, FInfo, static_cast<png_uint_32>(header.width), static_cast<png_uint_32>(header.height),
                 header.bitsPerSample, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
      png_set_PLTE(FPng, FInfo, FPalette.data(), static_cast<int>(FPalette.size()));
    }
    if (header.xPelsPerMeter > 0 && header.yPelsPerMeter > 0) {
      png_set_pHYs(FPng, FInfo, static_cast<png_uint_32>(header.xPelsPerMeter),
                   static_cast<png_uint_32>(header.yPelsPerMeter), PNG_RESOLUTION_METER);
    }
    png_write_info(FPng, FInfo);
    if (bgr) png_set_bgr(FPng);
    return true;
  }
  bool Row(const std::uint8_t* row) {
    if (setjmp(png_jmpbuf(FPng))) return false;
    png_write_row(FPng, row);
    return true;
  }
  bool End() {
    if (setjmp(png_jmpbuf(FPng))) return false;
    png_write_end(FPng, nullptr);
    return true;
  }
  void Destroy() {
    if (FPng != nullptr) png_destroy_write_struct(&FPng, &FInfo);
  }

  std::FILE* FStream;
  std::string FFileName;
  png_structp FPng = nullptr;
  png_infop FInfo = nullptr;
  std::vector<png_color> FPalette;
};

}  // namespace

std::unique_ptr<RowWriter> OpenPngRows(std::FILE* stream, const std::string& fileName, const RasterImage& header) {
  return std::make_unique<PngRows>(stream, fileName, header, false);
}

void WritePng(const std::string& fileName, const RasterImage& image) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(fileName.c_str(), "wb"));
  if (!file) throw WriteError(fileName, std::strerror(errno));
  WritePng(file.get(), fileName, image);
  // The last buffered bytes reach the file only at the close: a full disk shows there.
  if (std::fclose(file.release()) != 0) throw WriteError(fileName, std::strerror(errno));
}

void WritePng(std::FILE* stream, const std::string& fileName, const RasterImage& image) {
  // The rows go to libpng one at a time, straight from the image or its DIB.
  const bool bgr = image.height > 0 && image.BgrRow(0) != nullptr;
  PngRows png(stream, fileName, image, bgr);
  std::vector<std::uint8_t> scratch(image.RowBytes());
  for (int y = 0; y < image.height; ++y) png.WriteRow(bgr ? image.BgrRow(y) : image.Row(y, scratch));
  png.Finish();
}

// ---- BMP ---------------------------------------------------------------------------------
namespace {

void WriteBytes(std::FILE* stream, const std::string& fileName, std::span<const std::byte> header,
                std::span<const std::byte> body) {
  if (std::fwrite(header.data(), 1, header.size(), stream) != header.size() ||
      std::fwrite(body.data(), 1, body.size(), stream) != body.size() || std::fflush(stream) != 0) {
    throw WriteError(fileName, std::strerror(errno));
  }
}

// A writer into a stream, as a writer into a file of that name.
template <class Write>
void IntoFile(const std::string& fileName, Write write) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(fileName.c_str(), "wb"));
  if (!file) throw WriteError(fileName, std::strerror(errno));
  write(file.get());
  if (std::fclose(file.release()) != 0) throw WriteError(fileName, std::strerror(errno));
}

}  // namespace

void WriteBmp(const std::string& fileName, const RasterImage& image) {
  IntoFile(fileName, [&](std::FILE* stream) { WriteBmp(stream, fileName, image); });
}

void WriteDibAsBmp(const std::string& fileName, std::span<const std::byte> dib) {
  IntoFile(fileName, [&](std::FILE* stream) { WriteDibAsBmp(stream, fileName, dib); });
}

namespace {

// A .bmp file stores its rows bottom up: the headers are written first, then the rows in bands
// of about kWriteBytes, each band put together bottom up and written at its place in the
// stream, which starts the file: a few large writes a page, and never the page in memory.
class BmpRows final : public RowWriter {
 public:
  BmpRows(std::FILE* stream, const std::string& fileName, const RasterImage& header)
      : FStream(stream), FFileName(fileName), FHeader(header) {
    const bool indexed = header.kind == RasterImage::Kind::Indexed;
    Pictavo::Dib::InfoHeader info;
    info.width = header.width;
    info.height = header.height;  // bottom-up
    info.bitCount = static_cast<std::uint16_t>(indexed ? header.bitsPerSample : 24);
    info.colorsUsed = indexed ? static_cast<std::uint32_t>(header.palette.size()) : 0;
    info.xPelsPerMeter = header.xPelsPerMeter;
    info.yPelsPerMeter = header.yPelsPerMeter;
    const std::uint64_t dibSize = Pictavo::Dib::PackedSize(info);
    if (dibSize + Pictavo::Dib::kFileHeaderSize > std::numeric_limits<std::uint32_t>::max()) {
      throw WriteError(fileName, "too large for a .bmp file");
    }
    const std::uint64_t tableEnd = Pictavo::Dib::kInfoHeaderSize + std::uint64_t{Pictavo::Dib::TableEntries(info)} * 4;
    std::vector<std::byte> head(static_cast<std::size_t>(tableEnd));
    const std::optional<Pictavo::Dib::Layout> layout = Pictavo::Dib::WriteInfo(head, info, header.palette);
    if (!layout) throw WriteError(fileName, "not an image a .bmp file holds");
    FLayout = *layout;
    const auto file = Pictavo::Dib::BmpFileHeader(dibSize, layout->infoSize);
    FBitsAt = static_cast<long>(file.size() + layout->infoSize);
    FBandRows = std::clamp<std::size_t>(kWriteBytes / layout->stride, 1, static_cast<std::size_t>(std::max(header.height, 1)));
    FBand.assign(FBandRows * layout->stride, 0);  // the rows' padding stays zero
    StartBand();
    if (std::fwrite(file.data(), 1, file.size(), FStream) != file.size() ||
        std::fwrite(head.data(), 1, layout->infoSize, FStream) != layout->infoSize) {
      Fail();
    }
  }

  void WriteRow(const std::uint8_t* row) override {
    if (FNext >= FHeader.height) throw WriteError(FFileName, "more rows than the image has");
    // The band's rows lie bottom up: the first row of the band is its last.
    const std::size_t slot = FBandCount - 1 - static_cast<std::size_t>(FNext - FBandFirst);
    std::uint8_t* out = FBand.data() + slot * FLayout.stride;
    if (FHeader.kind == RasterImage::Kind::Indexed) {
      std::memcpy(out, row, FHeader.RowBytes());
    } else {
      Pictavo::Pixels::SwapRedAndBlue(out, row, static_cast<std::size_t>(FHeader.width));  // files hold RGB, DIBs BGR
    }
    if (static_cast<std::size_t>(++FNext - FBandFirst) == FBandCount) WriteBand();
  }
  void Finish() override {
    if (FNext != FHeader.height) throw WriteError(FFileName, "the image lacks rows");
    if (std::fflush(FStream) != 0) Fail();
  }

 private:
  [[noreturn]] void Fail() const { throw WriteError(FFileName, std::strerror(errno)); }

  void StartBand() {
    FBandFirst = FNext;
    FBandCount = std::min(FBandRows, static_cast<std::size_t>(std::max(FHeader.height - FBandFirst, 0)));
  }
  void WriteBand() {
    // The band's last row is the lowest in the file, where the band begins.
    const long at = FBitsAt + static_cast<long>(FLayout.RowOffset(FBandFirst + static_cast<int>(FBandCount) - 1));
    const std::size_t bytes = FBandCount * FLayout.stride;
    if (std::fseek(FStream, at, SEEK_SET) != 0 || std::fwrite(FBand.data(), 1, bytes, FStream) != bytes) Fail();
    StartBand();
  }

  std::FILE* FStream;
  std::string FFileName;
  RasterImage FHeader;
  Pictavo::Dib::Layout FLayout;
  long FBitsAt = 0;
  int FNext = 0;
  std::vector<std::uint8_t> FBand;  // FBandRows rows of the file's stride
  std::size_t FBandRows = 0;
  int FBandFirst = 0;          // the band's first (top) row in the image
  std::size_t FBandCount = 0;  // the rows the band takes: FBandRows, fewer for the last
};

}  // namespace

std::unique_ptr<RowWriter> OpenBmpRows(std::FILE* stream, const std::string& fileName, const RasterImage& header) {
  return std::make_unique<BmpRows>(stream, fileName, header);
}

void WriteBmp(std::FILE* stream, const std::string& fileName, const RasterImage& image) {
  BmpRows bmp(stream, fileName, image);
  WriteEveryRow(bmp, image);
}

void WriteDibAsBmp(std::FILE* stream, const std::string& fileName, std::span<const std::byte> dib) {
  const std::optional<Pictavo::Dib::Layout> layout = Pictavo::Dib::ReadPackedDib(dib);
  if (!layout) throw WriteError(fileName, "the DIB is not one we can read");
  const std::size_t size = layout->infoSize + static_cast<std::size_t>(layout->imageSize);
  const auto header = Pictavo::Dib::BmpFileHeader(size, layout->infoSize);
  WriteBytes(stream, fileName, std::as_bytes(std::span(header)), dib.first(size));
}

// ---- PNM ---------------------------------------------------------------------------------
namespace {

// Rows gather in a band of about kWriteBytes and go to the stream a band at a time.
class PnmRows final : public RowWriter {
 public:
  enum class Coding { Copy, Invert, Nibbles, Palette };

  PnmRows(std::FILE* stream, const std::string& fileName, const RasterImage& header)
      : FStream(stream), FFileName(fileName), FHeader(header) {
    char magic = '6';
    int maxValue = 255;
    std::size_t fileRowBytes = static_cast<std::size_t>(header.width) * 3;
    if (header.kind == RasterImage::Kind::Rgb) {
      FCoding = Coding::Copy;
    } else if (header.bitsPerSample == 1 && (header.palette == kBlackWhite || header.palette == kWhiteBlack)) {
      magic = '4';
      FCoding = header.palette == kBlackWhite ? Coding::Invert : Coding::Copy;  // PBM: 1 is black
      fileRowBytes = header.RowBytes();
    } else if (header.GreyRamp() && (header.bitsPerSample == 8 || header.bitsPerSample == 4)) {
      magic = '5';
      maxValue = (1 << header.bitsPerSample) - 1;
      FCoding = header.bitsPerSample == 8 ? Coding::Copy : Coding::Nibbles;
      fileRowBytes = static_cast<std::size_t>(header.width);
    } else {
      FCoding = Coding::Palette;
    }
    FFileRowBytes = fileRowBytes;
    const std::string head = magic == '4' ? "P4\n" + std::to_string(header.width) + " " + std::to_string(header.height) + "\n"
                                          : std::string("P") + magic + "\n" + std::to_string(header.width) + " " +
                                                std::to_string(header.height) + "\n" + std::to_string(maxValue) + "\n";
    FBand.resize(std::max(kWriteBytes / std::max<std::size_t>(fileRowBytes, 1), std::size_t{1}) * fileRowBytes);
    if (std::fwrite(head.data(), 1, head.size(), FStream) != head.size()) Fail();
  }

  void WriteRow(const std::uint8_t* row) override {
    if (FNext >= FHeader.height) throw WriteError(FFileName, "more rows than the image has");
    std::uint8_t* out = FBand.data() + FFilled;
    const auto width = static_cast<std::size_t>(FHeader.width);
    switch (FCoding) {
      case Coding::Copy: std::memcpy(out, row, FFileRowBytes); break;
      case Coding::Invert: Pictavo::Pixels::InvertBytes(out, row, FFileRowBytes); break;
      case Coding::Nibbles:
        for (std::size_t x = 0; x < width; ++x) out[x] = static_cast<std::uint8_t>(x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0F);
        break;
      case Coding::Palette:
        for (std::size_t x = 0; x < width; ++x) {
          const std::size_t bits = static_cast<std::size_t>(FHeader.bitsPerSample);
          const unsigned shift = static_cast<unsigned>(8 - bits - (x * bits) % 8);
          const std::size_t index = (row[x * bits / 8] >> shift) & ((1u << bits) - 1);
          const std::uint32_t colour = index < FHeader.palette.size() ? FHeader.palette[index] : 0;
          out[x * 3] = static_cast<std::uint8_t>(colour >> 16);
          out[x * 3 + 1] = static_cast<std::uint8_t>(colour >> 8);
          out[x * 3 + 2] = static_cast<std::uint8_t>(colour);
        }
        break;
    }
    if (const unsigned tail = static_cast<unsigned>(width % 8); FCoding == Coding::Invert && tail != 0) {
      out[FFileRowBytes - 1] &= static_cast<std::uint8_t>(0xFF00u >> tail);  // the bits past the last pixel stay 0
    }
    ++FNext;
    FFilled += FFileRowBytes;
    if (FFilled == FBand.size()) WriteBand();
  }
  void Finish() override {
    if (FNext != FHeader.height) throw WriteError(FFileName, "the image lacks rows");
    WriteBand();
    if (std::fflush(FStream) != 0) Fail();
  }

 private:
  static inline const std::vector<std::uint32_t> kBlackWhite{0x000000, 0xFFFFFF};
  static inline const std::vector<std::uint32_t> kWhiteBlack{0xFFFFFF, 0x000000};

  [[noreturn]] void Fail() const { throw WriteError(FFileName, std::strerror(errno)); }
  void WriteBand() {
    if (FFilled > 0 && std::fwrite(FBand.data(), 1, FFilled, FStream) != FFilled) Fail();
    FFilled = 0;
  }

  std::FILE* FStream;
  std::string FFileName;
  RasterImage FHeader;
  Coding FCoding = Coding::Copy;
  std::size_t FFileRowBytes = 0;
  std::vector<std::uint8_t> FBand;
  std::size_t FFilled = 0;
  int FNext = 0;
};

}  // namespace

std::unique_ptr<RowWriter> OpenPnmRows(std::FILE* stream, const std::string& fileName, const RasterImage& header) {
  return std::make_unique<PnmRows>(stream, fileName, header);
}

void WritePnm(std::FILE* stream, const std::string& fileName, const RasterImage& image) {
  PnmRows pnm(stream, fileName, image);
  WriteEveryRow(pnm, image);
}

// ---- TIFF --------------------------------------------------------------------------------
struct TiffWriter::Impl {
  TIFF* tiff = nullptr;
  // A stored page: its rows gather in `strip` until it is full.
  bool stored = false;
  std::vector<std::uint8_t> strip;
  std::size_t rowBytes = 0;
  std::size_t rowsInStrip = 0;
  std::uint32_t stripIndex = 0;
};

TiffWriter::TiffWriter(const std::string& fileName, TiffCompression compression)
    : FImpl(std::make_unique<Impl>()), FFileName(fileName), FCompression(compression) {
  FImpl->tiff = TiffLibrary().Open(fileName.c_str(), "w");
  if (FImpl->tiff == nullptr) throw WriteError(fileName, "libtiff cannot create it");
}

TiffWriter::TiffWriter(std::FILE* stream, const std::string& fileName, TiffCompression compression)
    : FImpl(std::make_unique<Impl>()), FFileName(fileName), FCompression(compression) {
  // libtiff closes the descriptor it is given: a copy of the stream's.
  const int descriptor = dup(fileno(stream));
  if (descriptor < 0) throw WriteError(fileName, std::strerror(errno));
  FImpl->tiff = TiffLibrary().FdOpen(descriptor, fileName.c_str(), "w");
  if (FImpl->tiff == nullptr) {
    close(descriptor);
    throw WriteError(fileName, "libtiff cannot create it");
  }
}

TiffWriter::~TiffWriter() {
  if (FImpl->tiff != nullptr) TiffLibrary().Close(FImpl->tiff);
}

void TiffWriter::Close() {
  TIFF* tiff = std::exchange(FImpl->tiff, nullptr);
  if (tiff == nullptr) return;
  // TIFFClose reports nothing: a flush that fails must not pass for a complete file.
  const bool flushed = TiffLibrary().Flush(tiff) != 0;
  TiffLibrary().Close(tiff);
  if (!flushed) throw WriteError(FFileName, "libtiff failed");
}

namespace {

// How a page is compressed: lossless always; CCITT Group 4 for black and white, which is what
// fax and document archives expect of lineart, Deflate for the rest (LZW where this libtiff
// lacks zlib).
std::uint16_t CompressionOf(const RasterImage& image, TiffCompression wanted) {
  if (wanted == TiffCompression::None) return COMPRESSION_NONE;
  if (image.kind == RasterImage::Kind::Indexed && image.bitsPerSample == 1 && image.GreyRamp() &&
      TiffLibrary().IsCODECConfigured(COMPRESSION_CCITTFAX4)) {
    return COMPRESSION_CCITTFAX4;
  }
  if (TiffLibrary().IsCODECConfigured(COMPRESSION_ADOBE_DEFLATE)) return COMPRESSION_ADOBE_DEFLATE;
  if (TiffLibrary().IsCODECConfigured(COMPRESSION_LZW)) return COMPRESSION_LZW;
  return COMPRESSION_NONE;
}

}  // namespace

void TiffWriter::BeginPage(const RasterImage& image) {
  TIFF* tiff = FImpl->tiff;
  if (tiff == nullptr) throw WriteError(FFileName, "the file is closed");
  const bool indexed = image.kind == RasterImage::Kind::Indexed;
  TiffLibrary().SetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(image.width));
  TiffLibrary().SetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(image.height));
  TiffLibrary().SetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TiffLibrary().SetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  TiffLibrary().SetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
  TiffLibrary().SetField(tiff, TIFFTAG_PAGENUMBER, static_cast<std::uint16_t>(FPages), static_cast<std::uint16_t>(0));
  if (image.xPelsPerMeter > 0 && image.yPelsPerMeter > 0) {  // as the DIB says it: per centimetre
    TiffLibrary().SetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_CENTIMETER);
    TiffLibrary().SetField(tiff, TIFFTAG_XRESOLUTION, static_cast<float>(image.xPelsPerMeter / 100.0));
    TiffLibrary().SetField(tiff, TIFFTAG_YRESOLUTION, static_cast<float>(image.yPelsPerMeter / 100.0));
  }
  if (indexed) {
    TiffLibrary().SetField(tiff, TIFFTAG_SAMPLESPERPIXEL, static_cast<std::uint16_t>(1));
    TiffLibrary().SetField(tiff, TIFFTAG_BITSPERSAMPLE, static_cast<std::uint16_t>(image.bitsPerSample));
    if (image.GreyRamp()) {
      TiffLibrary().SetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    } else {
      TiffLibrary().SetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
      // TIFF colour maps hold 16-bit samples, 2^bits of each (libtiff copies them).
      const std::size_t entries = std::size_t{1} << image.bitsPerSample;
      std::vector<std::uint16_t> red(entries), green(entries), blue(entries);
      for (std::size_t i = 0; i < image.palette.size() && i < entries; ++i) {
        const std::uint32_t c = image.palette[i];
        red[i] = static_cast<std::uint16_t>(((c >> 16) & 0xFF) * 257);
        green[i] = static_cast<std::uint16_t>(((c >> 8) & 0xFF) * 257);
        blue[i] = static_cast<std::uint16_t>((c & 0xFF) * 257);
      }
      TiffLibrary().SetField(tiff, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
    }
  } else {
    TiffLibrary().SetField(tiff, TIFFTAG_SAMPLESPERPIXEL, static_cast<std::uint16_t>(3));
    TiffLibrary().SetField(tiff, TIFFTAG_BITSPERSAMPLE, static_cast<std::uint16_t>(8));
    TiffLibrary().SetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  }
  const std::uint16_t compression = CompressionOf(image, FCompression);
  TiffLibrary().SetField(tiff, TIFFTAG_COMPRESSION, compression);
  FRow = 0;
  FImpl->stored = compression == COMPRESSION_NONE;
  if (FImpl->stored) {
    // Stored rows are put together in strips of about kWriteBytes and handed to libtiff
    // whole: a write for many rows instead of one a row through its encoder.
    const std::size_t rowBytes = std::max<std::size_t>(image.RowBytes(), 1);
    const auto height = static_cast<std::size_t>(std::max(image.height, 1));
    const std::size_t rowsPerStrip = std::clamp<std::size_t>(kWriteBytes / rowBytes, 1, height);
    TiffLibrary().SetField(tiff, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(rowsPerStrip));
    FImpl->strip.assign(rowsPerStrip * image.RowBytes(), 0);
    FImpl->rowBytes = image.RowBytes();
    FImpl->rowsInStrip = 0;
    FImpl->stripIndex = 0;
    return;
  }
  TiffLibrary().SetField(tiff, TIFFTAG_ROWSPERSTRIP, TiffLibrary().DefaultStripSize(tiff, 0));
  FRowCopy.assign(image.RowBytes(), 0);
}

void TiffWriter::FlushStrip() {
  if (FImpl->rowsInStrip == 0) return;
  const auto bytes = static_cast<tmsize_t>(FImpl->rowsInStrip * FImpl->rowBytes);
  if (TiffLibrary().WriteRawStrip(FImpl->tiff, FImpl->stripIndex, FImpl->strip.data(), bytes) != bytes) {
    throw WriteError(FFileName, "libtiff failed");
  }
  ++FImpl->stripIndex;
  FImpl->rowsInStrip = 0;
}

void TiffWriter::WriteRow(const std::uint8_t* row) {
  TIFF* tiff = FImpl->tiff;
  if (tiff == nullptr) throw WriteError(FFileName, "the file is closed");
  if (FImpl->stored) {
    std::memcpy(FImpl->strip.data() + FImpl->rowsInStrip * FImpl->rowBytes, row, FImpl->rowBytes);
    ++FRow;
    if (++FImpl->rowsInStrip * FImpl->rowBytes >= FImpl->strip.size()) FlushStrip();
    return;
  }
  // Each row goes through a row of its own: libtiff's encoders may work in the buffer they get.
  std::memcpy(FRowCopy.data(), row, FRowCopy.size());
  if (TiffLibrary().WriteScanline(tiff, FRowCopy.data(), static_cast<std::uint32_t>(FRow++), 0) < 0) {
    throw WriteError(FFileName, "libtiff failed");
  }
}

void TiffWriter::EndPage() {
  TIFF* tiff = FImpl->tiff;
  if (tiff != nullptr && FImpl->stored) FlushStrip();  // the short last strip
  if (tiff == nullptr || !TiffLibrary().WriteDirectory(tiff)) throw WriteError(FFileName, "libtiff failed");
  ++FPages;
}

void TiffWriter::AddPage(const RasterImage& image) {
  BeginPage(image);
  std::vector<std::uint8_t> scratch(image.RowBytes());
  for (int y = 0; y < image.height; ++y) WriteRow(image.Row(y, scratch));
  EndPage();
}

}  // namespace Pictavo::Images
