/*
 * Measures a TIFF that lies in memory and decodes its first image through libtiff. The two jobs
 * share only the signature constants' view of the format: DeclaredTiffSize walks the directory by
 * itself, without libtiff, while TiffToDib checks the signature and hands the bytes to Decode.
 * Decode opens them through callbacks over a TMemoryFile, reads the tags into a DIB header and
 * then picks one of three ways to supply rows to MakeDibBlock: indexed rows copied as they are,
 * RGB rows reordered, or a whole RGBA image. Failures come back as an empty optional or a null
 * handle.
 */
#include "twain/tiff_to_dib.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <vector>

#include "platform/dib_writer.h"
#include "protocol/global_memory.h"
#include "twain/dib_block.h"

#if !defined(_WIN32)
#include "platform/tiff_library/tiff_library.h"
#endif

namespace Pictavo {
namespace {

// Little or big-endian reads of a TIFF's header and directory.
struct TTiffBytes {
  const std::uint8_t* data;
  bool big;
  // No bounds are checked here: the caller must know that the bytes at `at` and just after it can
  // be read.
  std::uint32_t U16(std::uint64_t at) const {
    const std::uint32_t a = data[at], b = data[at + 1];
    return big ? (a << 8 | b) : (b << 8 | a);
  }
  std::uint32_t U32(std::uint64_t at) const {
    return big ? (U16(at) << 16 | U16(at + 2)) : (U16(at + 2) << 16 | U16(at));
  }
};

constexpr std::uint32_t kTagStripOffsets = 273, kTagStripByteCounts = 279;
constexpr std::uint32_t kTagTileOffsets = 324, kTagTileByteCounts = 325;
constexpr std::uint32_t kMostDirectoryEntries = 4096;
constexpr std::uint32_t kMostStrips = 1 << 20;

// A type not listed has size 0, so its entry adds nothing to the extent DeclaredTiffSize computes.
std::uint32_t TypeSize(std::uint32_t type) {
  switch (type) {
    case 1: case 2: case 6: case 7: return 1;  // BYTE, ASCII, SBYTE, UNDEFINED
    case 3: case 8: return 2;                   // SHORT, SSHORT
    case 4: case 9: case 11: case 13: return 4; // LONG, SLONG, FLOAT, IFD
    case 5: case 10: case 12: return 8;         // RATIONAL, SRATIONAL, DOUBLE
    default: return 0;
  }
}

}  // namespace

bool LooksLikeTiff(std::span<const std::uint8_t> start) {
  if (start.size() < 4) return false;
  // The number 42 is stored in the file's own byte order, hence the swapped last two bytes. A
  // BigTIFF carries 43 and is turned down.
  return (start[0] == 'I' && start[1] == 'I' && start[2] == 42 && start[3] == 0) ||
         (start[0] == 'M' && start[1] == 'M' && start[2] == 0 && start[3] == 42);
}

// Finds the furthest byte that the directory, its out-of-line values or the image data reach.
// There is no length to test against, so the memory must be readable as far as the file's own
// offsets lead.
std::optional<std::size_t> DeclaredTiffSize(const std::uint8_t* data) {
  const TTiffBytes tiff{data, data[0] == 'M'};
  const std::uint64_t directory = tiff.U32(4);
  // An offset below 8 would put the directory inside the 8-byte header.
  if (directory < 8 || directory > kMostTiffBytes) return std::nullopt;
  const std::uint32_t entries = tiff.U16(directory);
  if (entries == 0 || entries > kMostDirectoryEntries) return std::nullopt;
  // Two bytes of entry count, 12 per entry and a 4-byte link to the next directory: 10 entries at
  // offset 8 end at 134.
  std::uint64_t end = directory + 2 + 12 * std::uint64_t{entries} + 4;
  // The strips (or tiles) are the arrays of offsets and byte counts; both are needed.
  std::vector<std::uint64_t> offsets, counts;
  for (std::uint32_t i = 0; i < entries; ++i) {
    const std::uint64_t entry = directory + 2 + 12 * std::uint64_t{i};
    const std::uint32_t tag = tiff.U16(entry), type = tiff.U16(entry + 2), count = tiff.U32(entry + 4);
    const std::uint64_t bytes = std::uint64_t{TypeSize(type)} * count;
    // Values of up to 4 bytes sit in the entry itself, longer ones at the offset it holds: two
    // SHORTs are inline, three (6 bytes) are not.
    const std::uint64_t valueAt = bytes <= 4 ? entry + 8 : tiff.U32(entry + 8);
    if (valueAt + bytes > kMostTiffBytes) return std::nullopt;
    end = std::max(end, valueAt + bytes);
    const bool isOffsets = tag == kTagStripOffsets || tag == kTagTileOffsets;
    const bool isCounts = tag == kTagStripByteCounts || tag == kTagTileByteCounts;
    if (!isOffsets && !isCounts) continue;
    // The count sizes the vector below, so it is capped before anything is allocated.
    if ((type != 3 && type != 4) || count > kMostStrips) return std::nullopt;
    std::vector<std::uint64_t>& values = isOffsets ? offsets : counts;
    values.resize(count);
    for (std::uint32_t k = 0; k < count; ++k) {
      values[k] = type == 3 ? tiff.U16(valueAt + 2 * std::uint64_t{k}) : tiff.U32(valueAt + 4 * std::uint64_t{k});
    }
  }
  if (offsets.empty() || offsets.size() != counts.size()) return std::nullopt;
  // Offset and count pair up by index. Both come from at most 32 bits, so the 64-bit sum cannot
  // wrap: a strip of 1000 bytes at 200 moves the end to at least 1200.
  for (std::size_t k = 0; k < offsets.size(); ++k) end = std::max(end, offsets[k] + counts[k]);
  if (end > kMostTiffBytes) return std::nullopt;
  return static_cast<std::size_t>(end);
}

#if defined(_WIN32)

HGLOBAL TiffToDib(std::span<const std::uint8_t>) { return HGLOBAL{}; }

#else

namespace {

// libtiff reads the file from memory through these.
struct TMemoryFile {
  // Borrowed, not copied: the bytes must outlive the open TIFF.
  std::span<const std::uint8_t> bytes;
  toff_t at = 0;
};

tsize_t Read(thandle_t h, tdata_t buffer, tsize_t size) {
  auto* file = static_cast<TMemoryFile*>(h);
  if (size < 0 || file->at > file->bytes.size()) return 0;
  // Near the end the read is short: at position 90 of 100 bytes, a request for 20 yields 10.
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(size), file->bytes.size() - file->at);
  std::memcpy(buffer, file->bytes.data() + file->at, n);
  file->at += n;
  return static_cast<tsize_t>(n);
}
tsize_t Write(thandle_t, tdata_t, tsize_t) { return 0; }
toff_t Seek(thandle_t h, toff_t offset, int whence) {
  auto* file = static_cast<TMemoryFile*>(h);
  const toff_t base = whence == SEEK_CUR ? file->at : whence == SEEK_END ? file->bytes.size() : 0;
  // The position may land beyond the end; Read then returns 0.
  file->at = base + offset;
  return file->at;
}
int Close(thandle_t) { return 0; }
toff_t Size(thandle_t h) { return static_cast<TMemoryFile*>(h)->bytes.size(); }
// Returning 0 says that no mapping is available, so libtiff goes through Read.
int Map(thandle_t, tdata_t*, toff_t*) { return 0; }
void Unmap(thandle_t, tdata_t, toff_t) {}

// libtiff's own messages would go to standard error: a bad page is reported as a failed
// transfer instead.
void Quiet(const char*, const char*, va_list) {}

struct TTiffCloser {
  TIFF* tiff;
  ~TTiffCloser() {
    if (tiff) TiffLibrary().Close(tiff);
  }
};

// Returns 0, a DIB's "not specified", for a missing, non-positive, NaN or huge resolution, and for
// a unit that is neither inch nor centimetre. 300 per inch gives 300 / 0.0254 = 11811.02, rounded
// to 11811.
std::int32_t PelsPerMeter(TIFF* tiff, ttag_t tag) {
  float resolution = 0;
  std::uint16_t unit = RESUNIT_INCH;
  if (!TiffLibrary().GetField(tiff, tag, &resolution) || !(resolution > 0) || resolution > 1e6f) return 0;
  TiffLibrary().GetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
  const double perMeter = unit == RESUNIT_CENTIMETER ? resolution * 100.0 : unit == RESUNIT_INCH ? resolution / 0.0254 : 0;
  return static_cast<std::int32_t>(perMeter + 0.5);
}

HGLOBAL Decode(std::span<const std::uint8_t> bytes) {
  TiffLibrary().SetErrorHandler(Quiet);
  TiffLibrary().SetWarningHandler(Quiet);
  TMemoryFile file{bytes};
  // Declared after `file`, so it is destroyed first: libtiff may still use the callbacks while
  // closing.
  const TTiffCloser closer{TiffLibrary().ClientOpen("native transfer", "rm", &file, Read, Write, Seek, Close, Size, Map, Unmap)};
  TIFF* tiff = closer.tiff;
  if (!tiff) return HGLOBAL{};
  std::uint32_t width = 0, height = 0;
  std::uint16_t bits = 1, samples = 1, photometric = PHOTOMETRIC_MINISWHITE, planar = PLANARCONFIG_CONTIG;
  if (!TiffLibrary().GetField(tiff, TIFFTAG_IMAGEWIDTH, &width) || !TiffLibrary().GetField(tiff, TIFFTAG_IMAGELENGTH, &height)) return HGLOBAL{};
  // The limit of 2^20 keeps the casts to signed 32 bits positive and the 3 * x indexes below
  // within 32 bits.
  if (width == 0 || height == 0 || width > (1u << 20) || height > (1u << 20)) return HGLOBAL{};
  TiffLibrary().GetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  TiffLibrary().GetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  // Read without a default: if the tag is missing, the initial MINISWHITE stands.
  TiffLibrary().GetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
  TiffLibrary().GetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);

  Dib::InfoHeader header;
  header.width = static_cast<std::int32_t>(width);
  header.height = static_cast<std::int32_t>(height);
  header.xPelsPerMeter = PelsPerMeter(tiff, TIFFTAG_XRESOLUTION);
  header.yPelsPerMeter = PelsPerMeter(tiff, TIFFTAG_YRESOLUTION);

  const bool grey = photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK;
  // Scanline reads need strips with the samples interleaved; tiled or planar pages take the RGBA
  // route at the end.
  const bool stripRows = planar == PLANARCONFIG_CONTIG && !TiffLibrary().IsTiled(tiff);
  // A size of zero or an error becomes an empty buffer, which makes readRow fail.
  std::vector<std::uint8_t> scanline(static_cast<std::size_t>(std::max<tmsize_t>(TiffLibrary().ScanlineSize(tiff), 0)));
  const auto readRow = [&](std::uint32_t y) {
    return !scanline.empty() && TiffLibrary().ReadScanline(tiff, scanline.data(), y, 0) == 1;
  };

  if (stripRows && samples == 1 && (bits == 1 || bits == 8) && (grey || photometric == PHOTOMETRIC_PALETTE)) {
    header.bitCount = bits;
    const std::uint32_t entries = 1u << bits;
    std::array<std::uint32_t, 256> table{};
    if (photometric == PHOTOMETRIC_PALETTE) {
      std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
      if (!TiffLibrary().GetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue)) return HGLOBAL{};
      for (std::uint32_t i = 0; i < entries; ++i) {
        // TIFF colour maps have 16 bits a channel and the high byte is kept: red 0xFF00, green
        // 0x8000, blue 0 become 0xFF8000.
        table[i] = (std::uint32_t{red[i]} >> 8) << 16 | (std::uint32_t{green[i]} >> 8) << 8 | (std::uint32_t{blue[i]} >> 8);
      }
    } else {
      for (std::uint32_t i = 0; i < entries; ++i) {
        std::uint32_t level = bits == 1 ? i * 255 : i;
        // The pixels are copied unchanged, so the table alone carries the polarity: 8-bit index 10
        // becomes level 245 when 0 means white.
        if (photometric == PHOTOMETRIC_MINISWHITE) level = 255 - level;
        table[i] = level << 16 | level << 8 | level;
      }
    }
    // Rounded up to whole bytes: 10 pixels of 1 bit take 2.
    const std::size_t rowBytes = (std::size_t{width} * bits + 7) / 8;
    // Guards the memcpy below, which reads rowBytes from a buffer sized by libtiff.
    if (scanline.size() < rowBytes) return HGLOBAL{};
    return MakeDibBlock(header, kMostTiffBytes, std::span(table).first(entries), [&](std::uint32_t y, std::uint8_t* out) {
      if (!readRow(y)) return false;
      std::memcpy(out, scanline.data(), rowBytes);
      return true;
    });
  }
  if (stripRows && samples == 3 && bits == 8 && photometric == PHOTOMETRIC_RGB) {
    header.bitCount = 24;
    if (scanline.size() < std::size_t{width} * 3) return HGLOBAL{};
    return MakeDibBlock(header, kMostTiffBytes, {}, [&](std::uint32_t y, std::uint8_t* out) {
      if (!readRow(y)) return false;
      for (std::uint32_t x = 0; x < width; ++x) {  // RGB to the DIB's BGR
        out[3 * x] = scanline[3 * x + 2];
        out[3 * x + 1] = scanline[3 * x + 1];
        out[3 * x + 2] = scanline[3 * x];
      }
      return true;
    });
  }
  // Everything else libtiff can decode, as RGB.
  header.bitCount = 24;
  // The declared size alone must not decide an allocation: a page whose DIB would be refused
  // anyway gets no RGBA buffer of four bytes a pixel first.
  if (Dib::PackedSize(header) > kMostTiffBytes) return HGLOBAL{};
  std::vector<std::uint32_t> rgba(std::size_t{width} * height);
  // Top-left orientation puts the top row first in `rgba`, so row y starts at y * width.
  if (!TiffLibrary().ReadRGBAImageOriented(tiff, width, height, rgba.data(), ORIENTATION_TOPLEFT, 0)) return HGLOBAL{};
  return MakeDibBlock(header, kMostTiffBytes, {}, [&](std::uint32_t y, std::uint8_t* out) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint32_t pixel = rgba[std::size_t{y} * width + x];
      // libtiff packs red into the lowest byte of each pixel; its macros pick the channels, and
      // alpha is dropped.
      out[3 * x] = static_cast<std::uint8_t>(TIFFGetB(pixel));
      out[3 * x + 1] = static_cast<std::uint8_t>(TIFFGetG(pixel));
      out[3 * x + 2] = static_cast<std::uint8_t>(TIFFGetR(pixel));
    }
    return true;
  });
}

}  // namespace

HGLOBAL TiffToDib(std::span<const std::uint8_t> bytes) {
  if (!LooksLikeTiff(bytes)) return HGLOBAL{};
  // A libtiff that cannot be loaded (or a page without room) decodes nothing: native and
  // compressed transfers alike end the page as a failed one instead of throwing out of the
  // transfer loop.
  try {
    return Decode(bytes);
  } catch (const std::exception&) {
    return HGLOBAL{};
  }
}

#endif

}  // namespace Pictavo
