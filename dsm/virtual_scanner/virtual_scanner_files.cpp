#include "dsm/virtual_scanner/virtual_scanner_files.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

#include "platform/dib_layout.h"
#include "platform/dib_writer.h"

namespace Pictavo::Dsm::VirtualScanner {
namespace {

void Put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// A little-endian TIFF: header, pixel rows top-down, then the IFD with what lies beyond it
// (bits per sample, resolutions, colour map). The DIB's rows are read where they are.
std::vector<std::uint8_t> TiffOf(std::span<const std::byte> dib, const Dib::Layout& layout) {
  const auto width = static_cast<std::uint32_t>(layout.width);
  const auto height = static_cast<std::uint32_t>(layout.height);
  const std::uint16_t bits = layout.bitCount;
  const std::size_t rowBytes = (std::size_t{width} * bits + 7) / 8;
  std::vector<std::uint8_t> out{'I', 'I', 42, 0, 0, 0, 0, 0};
  const std::size_t pixels = out.size();
  for (std::uint32_t y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const std::uint8_t*>(dib.data() + layout.infoSize + layout.RowOffset(static_cast<std::int32_t>(y)));
    for (std::size_t i = 0; i < rowBytes; ++i) {
      // TIFF RGB is red first; a DIB stores blue first.
      out.push_back(bits == 24 ? row[i - i % 3 + 2 - i % 3] : row[i]);
    }
  }
  if (out.size() % 2 != 0) out.push_back(0);
  const bool rgb = bits == 24;
  const bool palette = layout.Indexed() && [&] {
    // The grey ramp (black at 0) is a grey image; any other table a palette.
    const std::uint32_t top = layout.colorCount - 1;
    for (std::uint32_t i = 0; i < layout.colorCount; ++i) {
      const std::uint32_t level = top == 0 ? 0 : i * 255 / top;
      if (layout.TableColor(dib, i) != (level << 16 | level << 8 | level)) return true;
    }
    return false;
  }();
  // Values that do not fit an entry's four bytes follow the IFD.
  const std::uint16_t entries = palette ? 13 : 12;
  const std::size_t ifd = out.size();
  const std::size_t extra = ifd + 2 + std::size_t{entries} * 12 + 4;
  const std::size_t bitsAt = extra, xResAt = bitsAt + 6, yResAt = xResAt + 8, mapAt = yResAt + 8;
  out[4] = static_cast<std::uint8_t>(ifd);
  out[5] = static_cast<std::uint8_t>(ifd >> 8);
  out[6] = static_cast<std::uint8_t>(ifd >> 16);
  out[7] = static_cast<std::uint8_t>(ifd >> 24);
  Put16(out, entries);
  const auto entry = [&out](std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
    Put16(out, tag);
    Put16(out, type);
    Put32(out, count);
    Put32(out, value);
  };
  constexpr std::uint16_t kShort = 3, kLong = 4, kRational = 5;
  entry(256, kLong, 1, width);                                    // ImageWidth
  entry(257, kLong, 1, height);                                   // ImageLength
  entry(258, kShort, rgb ? 3 : 1, rgb ? static_cast<std::uint32_t>(bitsAt) : bits);  // BitsPerSample
  entry(259, kShort, 1, 1);                                       // Compression: none
  entry(262, kShort, 1, rgb ? 2 : palette ? 3 : 1);               // Photometric
  entry(273, kLong, 1, static_cast<std::uint32_t>(pixels));       // StripOffsets
  entry(277, kShort, 1, rgb ? 3 : 1);                             // SamplesPerPixel
  entry(278, kLong, 1, height);                                   // RowsPerStrip
  entry(279, kLong, 1, static_cast<std::uint32_t>(rowBytes * height));  // StripByteCounts
  entry(282, kRational, 1, static_cast<std::uint32_t>(xResAt));   // XResolution
  entry(283, kRational, 1, static_cast<std::uint32_t>(yResAt));   // YResolution
  entry(296, kShort, 1, 2);                                       // ResolutionUnit: inch
  if (palette) entry(320, kShort, 3u << bits, static_cast<std::uint32_t>(mapAt));  // ColorMap
  Put32(out, 0);  // no further IFD
  for (int i = 0; i < 3; ++i) Put16(out, 8);
  // The DIB keeps pixels per metre; TIFF wants them per inch: metres * 10000 / 254.
  const auto perMetre = [&dib](std::size_t offset) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | std::to_integer<std::uint32_t>(dib[offset + static_cast<std::size_t>(i)]);
    return value;
  };
  Put32(out, perMetre(Dib::kInfoXPelsOffset) * 254);
  Put32(out, 10000);
  Put32(out, perMetre(Dib::kInfoYPelsOffset) * 254);
  Put32(out, 10000);
  if (palette) {
    const std::uint32_t count = 1u << bits;
    for (int channel = 2; channel >= 0; --channel) {  // all reds, then greens, then blues
      for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t colour = i < layout.colorCount ? layout.TableColor(dib, i) : 0;
        Put16(out, ((colour >> (8 * channel)) & 0xFF) * 257);
      }
    }
  }
  return out;
}

}  // namespace

bool WritePageFile(const std::string& fileName, TW_UINT16 format, std::span<const std::byte> dib) {
  const std::optional<Dib::Layout> layout = Dib::ReadPackedDib(dib);
  if (!layout) return false;
  std::vector<std::uint8_t> bytes;
  if (format == TWFF_TIFF) {
    bytes = TiffOf(dib, *layout);
  } else {
    const std::size_t size = layout->infoSize + static_cast<std::size_t>(layout->imageSize);
    const auto header = Dib::BmpFileHeader(size, layout->infoSize);
    for (std::byte b : header) bytes.push_back(std::to_integer<std::uint8_t>(b));
    for (std::size_t i = 0; i < size; ++i) bytes.push_back(std::to_integer<std::uint8_t>(dib[i]));
  }
  std::FILE* file = std::fopen(fileName.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const bool closed = std::fclose(file) == 0;
  if (written && closed) return true;
  std::remove(fileName.c_str());
  return false;
}

}  // namespace Pictavo::Dsm::VirtualScanner
