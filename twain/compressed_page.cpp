// Compressed memory pages into files, and files into DIBs.
#include "twain/compressed_page.h"

#include <array>
#include <cstring>
#include <limits>
#include <new>
#include <span>
#include <utility>

#include "platform/dib_layout.h"
#include "protocol/global_memory.h"
#include "twain/jpeg_to_dib.h"
#include "twain/memory_page.h"
#include "twain/tiff_to_dib.h"

namespace Pictavo {
namespace {

// A little-endian TIFF written into a block of its final size: the header, the Group 4 data
// at offset 8, then one directory.
class TTiffWriter {
 public:
  explicit TTiffWriter(std::span<std::uint8_t> out) : FOut(out) {}
  void U16(std::uint32_t value) {
    FOut[FAt++] = static_cast<std::uint8_t>(value);
    FOut[FAt++] = static_cast<std::uint8_t>(value >> 8);
  }
  void U32(std::uint32_t value) {
    U16(value & 0xFFFF);
    U16(value >> 16);
  }
  void Bytes(std::span<const std::uint8_t> bytes) {
    if (!bytes.empty()) std::memcpy(FOut.data() + FAt, bytes.data(), bytes.size());
    FAt += bytes.size();
  }
  void Skip(std::size_t bytes) { FAt += bytes; }
  // One directory entry of a single SHORT or LONG value, or of an offset to elsewhere.
  void Entry(std::uint16_t tag, std::uint16_t type, std::uint32_t value) {
    U16(tag);
    U16(type);
    U32(1);
    if (type == kShort) {
      U16(value);
      U16(0);
    } else {
      U32(value);
    }
  }
  static constexpr std::uint16_t kShort = 3, kLong = 4, kRational = 5;

 private:
  std::span<std::uint8_t> FOut;
  std::size_t FAt = 0;
};

// TW_FIX32 dots per inch as a TIFF RATIONAL: numerator and denominator.
std::array<std::uint32_t, 2> Rational(TTWFix32 dpi) {
  const std::int64_t value = std::int64_t{dpi.Whole} * 65536 + dpi.Frac;
  if (value <= 0) return {0, 1};
  return {static_cast<std::uint32_t>(value), 65536};
}

std::string_view WrapGroup4(const TDCImageInfo& info, bool chocolate, std::vector<std::uint8_t>& bytes) {
  if (info.ImageWidth <= 0 || info.ImageLength <= 0) return "a Group 4 page needs its width and height";
  if (info.BitsPerPixel != 1) return "Group 4 data of a page that is not black and white";
  constexpr std::uint16_t kEntries = 14;
  const std::uint64_t dataSize = bytes.size();
  const std::uint64_t dataEnd = 8 + dataSize + (dataSize & 1);
  const std::uint64_t rationals = dataEnd + 2 + 12 * kEntries + 4;
  if (rationals + 16 > std::numeric_limits<std::uint32_t>::max()) return "the Group 4 page is too large for a TIFF";
  std::vector<std::uint8_t> file;
  try {
    file.resize(static_cast<std::size_t>(rationals + 16));
  } catch (const std::bad_alloc&) {
    return "the page does not fit in memory";
  }
  TTiffWriter w(file);
  w.U16('I' | 'I' << 8);
  w.U16(42);
  w.U32(static_cast<std::uint32_t>(dataEnd));
  w.Bytes(bytes);
  w.Skip(dataSize & 1);  // a directory starts on a word
  bytes.clear();
  bytes.shrink_to_fit();
  using T = TTiffWriter;
  w.U16(kEntries);
  w.Entry(254, T::kLong, 0);  // NewSubfileType: a page of its own
  w.Entry(256, T::kLong, static_cast<std::uint32_t>(info.ImageWidth));
  w.Entry(257, T::kLong, static_cast<std::uint32_t>(info.ImageLength));
  w.Entry(258, T::kShort, 1);  // BitsPerSample
  w.Entry(259, T::kShort, 4);  // Compression: CCITT T.6
  w.Entry(262, T::kShort, chocolate ? 1 : 0);  // Photometric: BlackIsZero or WhiteIsZero
  w.Entry(273, T::kLong, 8);  // StripOffsets: one strip, the whole page
  w.Entry(277, T::kShort, 1);  // SamplesPerPixel
  w.Entry(278, T::kLong, static_cast<std::uint32_t>(info.ImageLength));  // RowsPerStrip
  w.Entry(279, T::kLong, static_cast<std::uint32_t>(dataSize));  // StripByteCounts
  w.Entry(282, T::kRational, static_cast<std::uint32_t>(rationals));
  w.Entry(283, T::kRational, static_cast<std::uint32_t>(rationals + 8));
  w.Entry(293, T::kLong, 0);  // T6Options: no uncompressed mode
  w.Entry(296, T::kShort, 2);  // ResolutionUnit: inch
  w.U32(0);  // no further directory
  for (const TTWFix32& dpi : {info.XResolution, info.YResolution}) {
    const auto [numerator, denominator] = Rational(dpi);
    w.U32(numerator);
    w.U32(denominator);
  }
  bytes = std::move(file);
  return {};
}

}  // namespace

TPctCompression DeliveredCompression(std::uint16_t twcp) {
  if (twcp == TWCP_JPEG) return cpJpeg;
  if (twcp == TWCP_GROUP4) return cpGroup4;
  return cpUnknown;
}

std::string_view MakeCompressedPageFile(TPctCompression compression, const TDCImageInfo& info, bool chocolate,
                                        std::vector<std::uint8_t>& bytes) {
  switch (compression) {
    case cpJpeg:
      // Every JPEG stream starts with its SOI marker and the next marker; the rest is the
      // decoder's (or the application's) to judge.
      if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8 || bytes[2] != 0xFF) return "the page is no JPEG stream";
      return {};
    case cpGroup4:
      return WrapGroup4(info, chocolate, bytes);
    default:
      return "the page's compression is not one this system delivers";
  }
}

bool CompressedPageDecodable(TPctCompression compression) {
  // Group 4 pages are read as the TIFF they are wrapped in, where this build reads TIFF.
#if defined(_WIN32)
  constexpr bool tiff = false;  // TiffToDib: sources on Windows deliver DIBs
#else
  constexpr bool tiff = true;
#endif
  if (compression == cpGroup4) return tiff;
  if (compression == cpJpeg) return JpegDecoderAvailable();
  return false;
}

HGLOBAL DecodeCompressedPage(TPctCompression compression, std::span<const std::uint8_t> file, const TDCImageInfo& info,
                             std::uint64_t mostBytes) {
  // The TIFF carries the page's resolution.
  if (compression == cpGroup4) return TiffToDib(file);
  if (compression != cpJpeg) return HGLOBAL{};
  const HGLOBAL dib = JpegToDib(file, mostBytes);
  const TGlobalLock lock(dib);
  if (!lock || lock.Bytes().size() < Dib::kInfoHeaderSize) return dib;
  const auto header = std::as_writable_bytes(lock.Bytes());
  for (const auto& [offset, dpi] : {std::pair{Dib::kInfoXPelsOffset, info.XResolution},
                                    std::pair{Dib::kInfoYPelsOffset, info.YResolution}}) {
    std::int32_t perMetre = 0;
    std::memcpy(&perMetre, header.data() + offset, sizeof perMetre);
    if (perMetre == 0) {
      perMetre = PelsPerMetre(dpi);
      std::memcpy(header.data() + offset, &perMetre, sizeof perMetre);
    }
  }
  return dib;
}

}  // namespace Pictavo
