/*
 * Codes a 1-bit image by having libtiff write a one-strip TIFF into a byte vector, then reopening
 * that vector and lifting out the strip's compressed bytes. The callbacks share one MemoryFile,
 * whose position moves with each read, write and seek. The writing handle must be closed before
 * the reading one opens, and the MemoryFile must outlive both. A failure at either stage ends in a
 * std::runtime_error.
 */
#include "apps/common/fax_g4.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>

namespace Pictavo::Images {
namespace {

// A TIFF file in memory, for TIFFClientOpen: libtiff writes it and reads it back through these.
struct MemoryFile {
  std::vector<std::uint8_t> bytes;
  std::uint64_t at = 0;
};

// A read near the end is cut short: with 10 bytes held and the position at 8, a request for 4
// copies 2. At the end it gives 0, past it -1.
tmsize_t ReadMemory(thandle_t handle, void* buffer, tmsize_t size) {
  auto& file = *static_cast<MemoryFile*>(handle);
  if (size < 0 || file.at > file.bytes.size()) return -1;
  const std::uint64_t count = std::min<std::uint64_t>(static_cast<std::uint64_t>(size), file.bytes.size() - file.at);
  std::memcpy(buffer, file.bytes.data() + file.at, static_cast<std::size_t>(count));
  file.at += count;
  return static_cast<tmsize_t>(count);
}

tmsize_t WriteMemory(thandle_t handle, void* buffer, tmsize_t size) {
  auto& file = *static_cast<MemoryFile*>(handle);
  if (size < 0) return -1;
  const std::uint64_t end = file.at + static_cast<std::uint64_t>(size);
  if (end > file.bytes.max_size()) return -1;
  // Grows only when the write ends past the current size, so going back to patch an earlier offset
  // keeps all that follows. After a seek past the end, the gap is filled with zeros.
  if (end > file.bytes.size()) file.bytes.resize(static_cast<std::size_t>(end));
  std::memcpy(file.bytes.data() + file.at, buffer, static_cast<std::size_t>(size));
  file.at = end;
  return size;
}

toff_t SeekMemory(thandle_t handle, toff_t offset, int whence) {
  auto& file = *static_cast<MemoryFile*>(handle);
  const std::uint64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? file.at : file.bytes.size();
  file.at = base + offset;  // libtiff seeks forward only from a known base
  return file.at;
}

// Nothing to release: the bytes belong to the MemoryFile and stay there for the second open.
int CloseMemory(thandle_t) { return 0; }
toff_t SizeOfMemory(thandle_t handle) { return static_cast<MemoryFile*>(handle)->bytes.size(); }
// Returning 0 says there is no mapping, so libtiff falls back on ReadMemory.
int MapNothing(thandle_t, void**, toff_t*) { return 0; }
void UnmapNothing(thandle_t, void*, toff_t) {}

struct TiffCloser {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using OwnedTiff = std::unique_ptr<TIFF, TiffCloser>;

OwnedTiff OpenMemory(MemoryFile& file, const char* mode) {
  // Rewinds but keeps the bytes, which is how the "r" open finds what the "w" open wrote.
  file.at = 0;
  return OwnedTiff(TIFFClientOpen("g4", mode, &file, ReadMemory, WriteMemory, SeekMemory, CloseMemory,
                                  SizeOfMemory, MapNothing, UnmapNothing));
}

std::runtime_error Failed() { return std::runtime_error("libtiff failed to code the page in CCITT Group 4"); }

}  // namespace

std::vector<std::uint8_t> EncodeFaxG4(const RasterImage& image) {
  // The palette is not consulted: the bits alone decide black and white.
  if (image.kind != RasterImage::Kind::Indexed || image.bitsPerSample != 1 || image.width <= 0 ||
      image.height <= 0) {
    throw std::runtime_error("only a black-and-white image is coded in CCITT Group 4");
  }
  if (!TIFFIsCODECConfigured(COMPRESSION_CCITTFAX4)) throw std::runtime_error("this libtiff has no CCITT Group 4");
  MemoryFile file;
  {
    const OwnedTiff tiff = OpenMemory(file, "w");
    if (!tiff) throw Failed();
    TIFF* t = tiff.get();
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(image.width));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(image.height));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, static_cast<std::uint16_t>(1));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, static_cast<std::uint16_t>(1));
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);  // 0 is white, as the coding has it
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(image.height));  // one strip: one stream
    std::vector<std::uint8_t> row(image.RowBytes());
    for (int y = 0; y < image.height; ++y) {
      const std::uint8_t* source = image.Row(y, row);
      // Row may return a pointer into the image instead of filling the scratch row. The copy keeps
      // libtiff, which takes a mutable buffer, away from the const image.
      if (source != row.data()) std::memcpy(row.data(), source, row.size());
      if (TIFFWriteScanline(t, row.data(), static_cast<std::uint32_t>(y), 0) < 0) throw Failed();
    }
    if (!TIFFWriteDirectory(t)) throw Failed();
  }
  const OwnedTiff tiff = OpenMemory(file, "r");
  if (!tiff || TIFFNumberOfStrips(tiff.get()) != 1) throw Failed();
  const tmsize_t size = TIFFRawStripSize(tiff.get(), 0);
  if (size <= 0) throw Failed();
  std::vector<std::uint8_t> coded(static_cast<std::size_t>(size));
  // The raw read skips the decoder, so the strip comes out still coded.
  if (TIFFReadRawStrip(tiff.get(), 0, coded.data(), size) != size) throw Failed();
  return coded;
}

}  // namespace Pictavo::Images
