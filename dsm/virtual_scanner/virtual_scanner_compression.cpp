/*
 * Chooses how a page's memory strips are coded and codes the whole page into one byte vector.
 * StripCompression turns down a requested coding that does not suit the transfer or pixel type,
 * and CodePage runs the coder it is told to. Both coders pull rows from PageRows from the top down
 * through a single row buffer, so the pixels are never held together. JPEG goes directly to
 * memory; Group 4 is written as an in-memory TIFF, which is then reopened to take out its bare
 * strip.
 */
#include "dsm/virtual_scanner/virtual_scanner_compression.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "dsm/virtual_scanner/virtual_scanner_dib.h"

#if !defined(_WIN32)
#include <cstdio>
#include <stdexcept>

#include <jpeglib.h>

#include "platform/tiff_library/tiff_library.h"
#endif

namespace Pictavo::Dsm::VirtualScanner {
namespace {

#if !defined(_WIN32)

// What users of document scanners get by default: text stays sharp, the page a tenth its size.
constexpr int kJpegQuality = 90;

struct TJpegFailed : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// libjpeg requires that error_exit does not return, as its code relies on the call ending the
// work. The throw takes control to the catch in CodeJpeg.
[[noreturn]] void JpegFail(j_common_ptr) { throw TJpegFailed("JPEG"); }

std::vector<std::uint8_t> CodeJpeg(const ScannerSettings& settings, PageRows& rows) {
  const ImageGeometry image = ScannedImageGeometry(settings);
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  errors.error_exit = JpegFail;
  unsigned char* out = nullptr;
  unsigned long size = 0;
  std::vector<std::uint8_t> coded;
  try {
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &out, &size);
    const bool colour = settings.pixelType == TWPT_RGB;
    info.image_width = static_cast<JDIMENSION>(image.width);
    info.image_height = static_cast<JDIMENSION>(image.length);
    info.input_components = colour ? 3 : 1;
    info.in_color_space = colour ? JCS_RGB : JCS_GRAYSCALE;
    // Derives the coded colour space from in_color_space and resets the density fields, so it has
    // to stand after the former and before the latter.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, kJpegQuality, TRUE);
    info.density_unit = 1;  // dots per inch
    // JFIF densities are whole numbers; adding 0.5 before the cast rounds to the nearest, so 299.7
    // becomes 300 rather than 299.
    info.X_density = static_cast<UINT16>(image.xDpi + 0.5);
    info.Y_density = static_cast<UINT16>(image.yDpi + 0.5);
    jpeg_start_compress(&info, TRUE);
    std::vector<std::uint8_t> row(rows.RowBytes());
    for (std::int32_t y = 0; y < image.length; ++y) {
      rows.Make(y, row);
      JSAMPROW line = row.data();
      jpeg_write_scanlines(&info, &line, 1);
    }
    // Flushes the last coded bytes and sets out and size to their final values; neither may be
    // used for the result before this.
    jpeg_finish_compress(&info);
    coded.assign(out, out + size);
  } catch (const TJpegFailed&) {
    coded.clear();
  }
  jpeg_destroy_compress(&info);
  std::free(out);
  return coded;
}

// libtiff writes and reads the one-strip TIFF the Group 4 data is coded in, in memory.
struct TMemoryTiff {
  std::vector<std::uint8_t> bytes;
  toff_t at = 0;
};
tsize_t TiffRead(thandle_t h, tdata_t buffer, tsize_t size) {
  auto* file = static_cast<TMemoryTiff*>(h);
  // A read at or past the end gives 0, and one that crosses it is shortened: with 10 bytes held
  // and the position at 8, asking for 4 returns 2.
  if (size < 0 || file->at >= file->bytes.size()) return 0;
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(size), file->bytes.size() - file->at);
  std::memcpy(buffer, file->bytes.data() + file->at, n);
  file->at += n;
  return static_cast<tsize_t>(n);
}
tsize_t TiffWrite(thandle_t h, tdata_t buffer, tsize_t size) {
  auto* file = static_cast<TMemoryTiff*>(h);
  if (size < 0) return 0;
  const auto n = static_cast<std::size_t>(size);
  // Grows only when the write passes the end, so libtiff can go back and patch bytes it wrote
  // earlier. With 8 bytes held, writing 8 at position 4 overwrites four and leaves 12.
  if (file->bytes.size() < file->at + n) file->bytes.resize(file->at + n);
  std::memcpy(file->bytes.data() + file->at, buffer, n);
  file->at += n;
  return size;
}
toff_t TiffSeek(thandle_t h, toff_t offset, int whence) {
  auto* file = static_cast<TMemoryTiff*>(h);
  // Any whence other than SEEK_CUR and SEEK_END counts from the start. A position past the end is
  // accepted; the next write fills the gap with zeros.
  const toff_t base = whence == SEEK_CUR ? file->at : whence == SEEK_END ? file->bytes.size() : 0;
  file->at = base + offset;
  return file->at;
}
// Nothing to release: the bytes belong to CodeGroup4's local TMemoryTiff and must survive the
// close to be read back.
int TiffClose(thandle_t) { return 0; }
toff_t TiffSize(thandle_t h) { return static_cast<TMemoryTiff*>(h)->bytes.size(); }
// Returning 0 reports that the file cannot be mapped, so libtiff falls back on TiffRead.
int TiffMap(thandle_t, tdata_t*, toff_t*) { return 0; }
void TiffUnmap(thandle_t, tdata_t, toff_t) {}

// Closed on every way out: a row that cannot be made or memory that runs out throws past it.
struct TTiffCloser {
  void operator()(TIFF* tiff) const { TiffLibrary().Close(tiff); }
};
using TTiffHandle = std::unique_ptr<TIFF, TTiffCloser>;

// The TIFF keeps the address of file for its callbacks, so file must outlive the handle, including
// the writes made while closing.
TTiffHandle OpenTiff(TMemoryTiff& file, const char* mode) {
  return TTiffHandle(TiffLibrary().ClientOpen("virtual scanner page", mode, &file, TiffRead, TiffWrite, TiffSeek, TiffClose,
                                              TiffSize, TiffMap, TiffUnmap));
}

std::vector<std::uint8_t> CodeGroup4(const ScannerSettings& settings, PageRows& rows) {
  const ImageGeometry image = ScannedImageGeometry(settings);
  TMemoryTiff file;
  TTiffHandle tiff = OpenTiff(file, "w");
  if (!tiff) return {};
  const auto width = static_cast<std::uint32_t>(image.width), length = static_cast<std::uint32_t>(image.length);
  TiffLibrary().SetField(tiff.get(), TIFFTAG_IMAGEWIDTH, width);
  TiffLibrary().SetField(tiff.get(), TIFFTAG_IMAGELENGTH, length);
  TiffLibrary().SetField(tiff.get(), TIFFTAG_BITSPERSAMPLE, 1);
  TiffLibrary().SetField(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, 1);
  TiffLibrary().SetField(tiff.get(), TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
  TiffLibrary().SetField(tiff.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);  // codes the bits as they are
  // As many rows per strip as the page has puts all the data in strip 0, the only one read back
  // below.
  TiffLibrary().SetField(tiff.get(), TIFFTAG_ROWSPERSTRIP, length);
  // Large enough for both sides: Make fills the row as PageRows lays it out, and libtiff reads its
  // own scanline size, which it can compute only once width, bits and samples are set.
  std::vector<std::uint8_t> row(std::max(rows.RowBytes(), static_cast<std::size_t>(TiffLibrary().ScanlineSize(tiff.get()))));
  bool written = true;
  for (std::uint32_t y = 0; y < length && written; ++y) {
    rows.Make(static_cast<std::int32_t>(y), row);
    written = TiffLibrary().WriteScanline(tiff.get(), row.data(), y, 0) == 1;
  }
  tiff.reset();  // writes the directory
  if (!written) return {};
  // Closing leaves the position wherever the last write ended, but the second open expects the
  // TIFF header at byte 0.
  file.at = 0;
  tiff = OpenTiff(file, "r");
  if (!tiff) return {};
  std::vector<std::uint8_t> coded;
  if (const tmsize_t size = TiffLibrary().RawStripSize(tiff.get(), 0); size > 0) {
    coded.resize(static_cast<std::size_t>(size));
    // The raw read skips decoding and yields the Group 4 bytes as stored; a short read discards
    // them all.
    if (TiffLibrary().ReadRawStrip(tiff.get(), 0, coded.data(), size) != size) coded.clear();
  }
  return coded;
}
#endif

}  // namespace

TW_UINT16 StripCompression(const ScannerSettings& settings) {
  if (settings.xferMech != TWSX_MEMORY) return TWCP_NONE;
  const std::uint16_t bits = BitsPerPixel(settings);
  // JPEG needs 8-bit samples, so grey at 4 bits falls through to TWCP_NONE, as does an 8-bit page
  // that is not grey.
  if (settings.compression == TWCP_JPEG && (bits == 24 || (settings.pixelType == TWPT_GRAY && bits == 8))) {
    return TWCP_JPEG;
  }
  if (settings.compression == TWCP_GROUP4 && settings.pixelType == TWPT_BW) return TWCP_GROUP4;
  return TWCP_NONE;
}

std::vector<std::uint8_t> CodePage(TW_UINT16 compression, const ScannerSettings& settings, PageRows& rows) {
#if defined(_WIN32)
  static_cast<void>(compression), static_cast<void>(settings), static_cast<void>(rows);
  return {};
#else
  // Turns exceptions from the coders into the empty result; TWCP_NONE, for which there is no
  // coder, ends there too.
  try {
    if (compression == TWCP_JPEG) return CodeJpeg(settings, rows);
    if (compression == TWCP_GROUP4) return CodeGroup4(settings, rows);
  } catch (const std::exception&) {
    // libtiff could not be loaded, or memory ran out: no coded page (the strip is refused).
  }
  return {};
#endif
}

}  // namespace Pictavo::Dsm::VirtualScanner
