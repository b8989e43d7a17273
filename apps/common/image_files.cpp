#include "apps/common/image_files.h"

#if PICTAVO_PNG_AND_TIFF
#include <png.h>
#include <tiffio.h>
#include <unistd.h>
#endif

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

namespace Pictavo::Images {
namespace {

std::runtime_error WriteError(const std::string& fileName, const std::string& why) {
  return std::runtime_error("cannot write " + fileName + ": " + why);
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

std::optional<FileFormat> FormatOfFileName(const std::string& fileName) {
  const std::size_t dot = fileName.find_last_of('.');
  if (dot == std::string::npos) return std::nullopt;
  std::string ext = fileName.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  if (ext == "png") return FileFormat::Png;
  if (ext == "bmp") return FileFormat::Bmp;
  if (ext == "tif" || ext == "tiff") return FileFormat::Tiff;
  return std::nullopt;
}

#if PICTAVO_PNG_AND_TIFF
// ---- PNG ---------------------------------------------------------------------------------
namespace {

// What one libpng encoding needs, made before it starts.
struct PngJob {
  const RasterImage* image;
  int colorType;
  const png_color* palette;
  int paletteSize;
  std::span<std::uint8_t> scratch;  // a row's room, for rows that must be rearranged
  bool bgr;                         // the image's rows are a 24-bit DIB's, blue first
};

// libpng reports errors by longjmp: this function holds nothing with a destructor and reads no
// local changed after setjmp once a jump has come, so the jump is safe. The rows go to libpng
// one at a time, straight from the image or its DIB. False when libpng failed.
bool EncodePng(std::FILE* file, const PngJob* job) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  const RasterImage& image = *job->image;
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height),
               image.bitsPerSample, job->colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (job->colorType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, job->palette, job->paletteSize);
  if (image.xPelsPerMeter > 0 && image.yPelsPerMeter > 0) {
    png_set_pHYs(png, info, static_cast<png_uint_32>(image.xPelsPerMeter), static_cast<png_uint_32>(image.yPelsPerMeter),
                 PNG_RESOLUTION_METER);
  }
  png_write_info(png, info);
  if (job->bgr) png_set_bgr(png);
  for (int y = 0; y < image.height; ++y) {
    png_write_row(png, job->bgr ? image.BgrRow(y) : image.Row(y, job->scratch));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

void WritePng(const std::string& fileName, const RasterImage& image) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(fileName.c_str(), "wb"));
  if (!file) throw WriteError(fileName, std::strerror(errno));
  WritePng(file.get(), fileName, image);
  // The last buffered bytes reach the file only at the close: a full disk shows there.
  if (std::fclose(file.release()) != 0) throw WriteError(fileName, std::strerror(errno));
}

void WritePng(std::FILE* stream, const std::string& fileName, const RasterImage& image) {

  std::vector<png_color> palette;
  for (std::uint32_t c : image.palette) {
    palette.push_back({static_cast<png_byte>(c >> 16), static_cast<png_byte>(c >> 8), static_cast<png_byte>(c)});
  }
  std::vector<std::uint8_t> scratch(image.RowBytes());
  PngJob job{};
  job.image = &image;
  job.colorType = image.kind != RasterImage::Kind::Indexed ? PNG_COLOR_TYPE_RGB
                  : image.GreyRamp()                       ? PNG_COLOR_TYPE_GRAY
                                                           : PNG_COLOR_TYPE_PALETTE;
  job.palette = palette.data();
  job.paletteSize = static_cast<int>(palette.size());
  job.scratch = scratch;
  job.bgr = image.height > 0 && image.BgrRow(0) != nullptr;
  if (!EncodePng(stream, &job)) throw WriteError(fileName, "libpng failed");
  if (std::fflush(stream) != 0) throw WriteError(fileName, std::strerror(errno));
}

#else
void WritePng(const std::string& fileName, const RasterImage&) {
  throw WriteError(fileName, "this build writes no PNG files (no libpng for Windows): name a .bmp file");
}

void WritePng(std::FILE*, const std::string& fileName, const RasterImage& image) { WritePng(fileName, image); }
#endif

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

void WriteBmp(std::FILE* stream, const std::string& fileName, const RasterImage& image) {
  const bool indexed = image.kind == RasterImage::Kind::Indexed;
  Pictavo::Dib::InfoHeader header;
  header.width = image.width;
  header.height = image.height;  // bottom-up
  header.bitCount = static_cast<std::uint16_t>(indexed ? image.bitsPerSample : 24);
  header.colorsUsed = indexed ? static_cast<std::uint32_t>(image.palette.size()) : 0;
  header.xPelsPerMeter = image.xPelsPerMeter;
  header.yPelsPerMeter = image.yPelsPerMeter;
  const std::uint64_t dibSize = Pictavo::Dib::PackedSize(header);
  if (dibSize + Pictavo::Dib::kFileHeaderSize > std::numeric_limits<std::uint32_t>::max()) {
    throw WriteError(fileName, "too large for a .bmp file");
  }
  std::vector<std::byte> dib(static_cast<std::size_t>(dibSize));
  const std::optional<Pictavo::Dib::Layout> layout = Pictavo::Dib::WriteInfo(dib, header, image.palette);
  if (!layout) throw WriteError(fileName, "not an image a .bmp file holds");

  const std::size_t rowBytes = image.RowBytes();
  std::vector<std::uint8_t> scratch(rowBytes);
  for (int y = 0; y < image.height; ++y) {
    const std::uint8_t* src = image.Row(y, scratch);
    auto* dst = reinterpret_cast<std::uint8_t*>(dib.data() + layout->infoSize + layout->RowOffset(y));
    if (indexed) {
      std::memcpy(dst, src, rowBytes);
      continue;
    }
    for (int x = 0; x < image.width; ++x) {  // files hold RGB, DIBs BGR
      dst[x * 3] = src[x * 3 + 2];
      dst[x * 3 + 1] = src[x * 3 + 1];
      dst[x * 3 + 2] = src[x * 3];
    }
  }
  const auto file = Pictavo::Dib::BmpFileHeader(dib.size(), layout->infoSize);
  WriteBytes(stream, fileName, std::as_bytes(std::span(file)), dib);
}

void WriteDibAsBmp(std::FILE* stream, const std::string& fileName, std::span<const std::byte> dib) {
  const std::optional<Pictavo::Dib::Layout> layout = Pictavo::Dib::ReadPackedDib(dib);
  if (!layout) throw WriteError(fileName, "the DIB is not one we can read");
  const std::size_t size = layout->infoSize + static_cast<std::size_t>(layout->imageSize);
  const auto header = Pictavo::Dib::BmpFileHeader(size, layout->infoSize);
  WriteBytes(stream, fileName, std::as_bytes(std::span(header)), dib.first(size));
}

#if PICTAVO_PNG_AND_TIFF
// ---- TIFF --------------------------------------------------------------------------------
struct TiffWriter::Impl {
  TIFF* tiff = nullptr;
};

TiffWriter::TiffWriter(const std::string& fileName, TiffCompression compression)
    : FImpl(std::make_unique<Impl>()), FFileName(fileName), FCompression(compression) {
  FImpl->tiff = TIFFOpen(fileName.c_str(), "w");
  if (FImpl->tiff == nullptr) throw WriteError(fileName, "libtiff cannot create it");
}

TiffWriter::TiffWriter(std::FILE* stream, const std::string& fileName, TiffCompression compression)
    : FImpl(std::make_unique<Impl>()), FFileName(fileName), FCompression(compression) {
  // libtiff closes the descriptor it is given: a copy of the stream's.
  const int descriptor = dup(fileno(stream));
  if (descriptor < 0) throw WriteError(fileName, std::strerror(errno));
  FImpl->tiff = TIFFFdOpen(descriptor, fileName.c_str(), "w");
  if (FImpl->tiff == nullptr) {
    close(descriptor);
    throw WriteError(fileName, "libtiff cannot create it");
  }
}

TiffWriter::~TiffWriter() {
  if (FImpl->tiff != nullptr) TIFFClose(FImpl->tiff);
}

void TiffWriter::Close() {
  TIFF* tiff = std::exchange(FImpl->tiff, nullptr);
  if (tiff == nullptr) return;
  // TIFFClose reports nothing: a flush that fails must not pass for a complete file.
  const bool flushed = TIFFFlush(tiff) != 0;
  TIFFClose(tiff);
  if (!flushed) throw WriteError(FFileName, "libtiff failed");
}

namespace {

// How a page is compressed: lossless always; CCITT Group 4 for black and white, which is what
// fax and document archives expect of lineart, Deflate for the rest (LZW where this libtiff
// lacks zlib).
std::uint16_t CompressionOf(const RasterImage& image, TiffCompression wanted) {
  if (wanted == TiffCompression::None) return COMPRESSION_NONE;
  if (image.kind == RasterImage::Kind::Indexed && image.bitsPerSample == 1 && image.GreyRamp() &&
      TIFFIsCODECConfigured(COMPRESSION_CCITTFAX4)) {
    return COMPRESSION_CCITTFAX4;
  }
  if (TIFFIsCODECConfigured(COMPRESSION_ADOBE_DEFLATE)) return COMPRESSION_ADOBE_DEFLATE;
  if (TIFFIsCODECConfigured(COMPRESSION_LZW)) return COMPRESSION_LZW;
  return COMPRESSION_NONE;
}

}  // namespace

void TiffWriter::AddPage(const RasterImage& image) {
  TIFF* tiff = FImpl->tiff;
  if (tiff == nullptr) throw WriteError(FFileName, "the file is closed");
  const bool indexed = image.kind == RasterImage::Kind::Indexed;
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(image.width));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(image.height));
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
  TIFFSetField(tiff, TIFFTAG_PAGENUMBER, static_cast<std::uint16_t>(FPages), static_cast<std::uint16_t>(0));
  if (image.xPelsPerMeter > 0 && image.yPelsPerMeter > 0) {  // as the DIB says it: per centimetre
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_CENTIMETER);
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, static_cast<float>(image.xPelsPerMeter / 100.0));
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, static_cast<float>(image.yPelsPerMeter / 100.0));
  }
  std::vector<std::uint16_t> red, green, blue;
  if (indexed) {
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, static_cast<std::uint16_t>(1));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, static_cast<std::uint16_t>(image.bitsPerSample));
    if (image.GreyRamp()) {
      TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    } else {
      TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
      for (std::uint32_t c : image.palette) {  // TIFF colour maps hold 16-bit samples
        red.push_back(static_cast<std::uint16_t>(((c >> 16) & 0xFF) * 257));
        green.push_back(static_cast<std::uint16_t>(((c >> 8) & 0xFF) * 257));
        blue.push_back(static_cast<std::uint16_t>((c & 0xFF) * 257));
      }
      TIFFSetField(tiff, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
    }
  } else {
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, static_cast<std::uint16_t>(3));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, static_cast<std::uint16_t>(8));
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  }
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, CompressionOf(image, FCompression));
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
  // Each row goes through a row of its own: libtiff's encoders may work in the buffer they get.
  const std::size_t rowBytes = image.RowBytes();
  std::vector<std::uint8_t> row(rowBytes);
  for (int y = 0; y < image.height; ++y) {
    const std::uint8_t* source = image.Row(y, row);
    if (source != row.data()) std::memcpy(row.data(), source, rowBytes);
    if (TIFFWriteScanline(tiff, row.data(), static_cast<std::uint32_t>(y), 0) < 0) {
      throw WriteError(FFileName, "libtiff failed");
    }
  }
  if (!TIFFWriteDirectory(tiff)) throw WriteError(FFileName, "libtiff failed");
  ++FPages;
}

#else
struct TiffWriter::Impl {};

TiffWriter::TiffWriter(const std::string& fileName, TiffCompression compression)
    : FFileName(fileName), FCompression(compression) {
  throw WriteError(fileName, "this build writes no TIFF files (no libtiff for Windows): name a .bmp file");
}

TiffWriter::TiffWriter(std::FILE*, const std::string& fileName, TiffCompression compression)
    : TiffWriter(fileName, compression) {}

TiffWriter::~TiffWriter() = default;

void TiffWriter::AddPage(const RasterImage&) {}

void TiffWriter::Close() {}
#endif

}  // namespace Pictavo::Images
