#include "apps/common/raster_image.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "platform/dib_writer.h"
#include "platform/pixel_runs.h"

namespace Pictavo::Images {
namespace {

// The leftmost pixel sits in the highest bits. At 1 bit, x = 10 is in byte 1, shifted down by 5;
// at 4 bits, x = 3 is the low half of byte 1.
std::uint32_t SampleAt(const std::uint8_t* row, int x, int bits) {
  switch (bits) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1u;
    case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xFu;
    default: return row[x];
  }
}

// A masked colour field as an 8-bit channel, as GDI reads it (so the files show what the
// picture shows).
std::uint8_t MaskedChannel(std::uint32_t pixel, std::uint32_t mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const std::uint32_t field = mask >> shift;
  return static_cast<std::uint8_t>(Pictavo::Dib::WidenField((pixel & mask) >> shift, static_cast<unsigned>(std::bit_width(field))));
}

}  // namespace

// The writers drop the palette when this is true, so the match must be exact and the table full
// length. White-to-black tables fail.
bool RasterImage::GreyRamp() const {
  if (kind != Kind::Indexed) return false;
  const std::size_t entries = std::size_t{1} << bitsPerSample;
  if (palette.size() != entries) return false;
  for (std::size_t i = 0; i < entries; ++i) {
    // The even step for entry i: with 16 entries, i = 5 gives 5 * 255 / 15 = 85, so the palette
    // must hold 0x555555 there.
    const std::uint32_t level = static_cast<std::uint32_t>(i * 255 / (entries - 1));
    if (palette[i] != ((level << 16) | (level << 8) | level)) return false;
  }
  return true;
}

double RasterImage::DpiOf(std::int32_t pelsPerMeter) {
  if (pelsPerMeter <= 0) return 0.0;
  constexpr double kMetresPerInch = 0.0254;
  const double dpi = pelsPerMeter * kMetresPerInch;
  const double whole = std::round(dpi);
  return std::lround(whole / kMetresPerInch) == pelsPerMeter ? whole : dpi;
}

namespace {

// Pixel x of a 16- or 32-bit DIB row as 0x00RRGGBB.
std::uint32_t MaskedPixel(const std::uint8_t* row, int x, const Pictavo::Dib::Layout& layout) {
  // Built byte by byte, low byte first, so neither alignment nor the machine's byte order matters.
  // Bytes 00 F8 make 0xF800, pure red under a red mask of 0xF800.
  const std::uint32_t pixel =
      layout.bitCount == 16 ? std::uint32_t{row[x * 2]} | (std::uint32_t{row[x * 2 + 1]} << 8)
                            : std::uint32_t{row[x * 4]} | (std::uint32_t{row[x * 4 + 1]} << 8) |
                                  (std::uint32_t{row[x * 4 + 2]} << 16) | (std::uint32_t{row[x * 4 + 3]} << 24);
  return (std::uint32_t{MaskedChannel(pixel, layout.masks.red)} << 16) |
         (std::uint32_t{MaskedChannel(pixel, layout.masks.green)} << 8) | MaskedChannel(pixel, layout.masks.blue);
}

}  // namespace

const std::uint8_t* RasterImage::Row(int y, std::span<std::uint8_t> scratch) const {
  if (dibBits == nullptr) return pixels.data() + static_cast<std::size_t>(y) * RowBytes();
  const auto* row = reinterpret_cast<const std::uint8_t*>(dibBits + dibLayout.RowOffset(y));
  if (kind == Kind::Indexed) return row;  // 1, 4 and 8 bits are stored as the files want them
  std::uint8_t* out = scratch.data();
  if (dibLayout.bitCount == 24) {
    Pictavo::Pixels::SwapRedAndBlue(out, row, static_cast<std::size_t>(width));  // BGR in the DIB, RGB in the files
    return out;
  }
  for (int x = 0; x < width; ++x) {
    const std::uint32_t rgb = MaskedPixel(row, x, dibLayout);
    out[x * 3] = static_cast<std::uint8_t>(rgb >> 16);
    out[x * 3 + 1] = static_cast<std::uint8_t>(rgb >> 8);
    out[x * 3 + 2] = static_cast<std::uint8_t>(rgb);
  }
  return out;
}

// The bits go out untouched, so the row is only right for an encoder told to expect blue first, as
// EncodePng does with png_set_bgr.
const std::uint8_t* RasterImage::BgrRow(int y) const {
  if (dibBits == nullptr || dibLayout.bitCount != 24) return nullptr;
  return reinterpret_cast<const std::uint8_t*>(dibBits + dibLayout.RowOffset(y));
}

std::uint32_t RasterImage::Pixel(int x, int y) const {
  // Rgb pixels of a DIB are settled here, as their bytes run blue first or need masks. Indexed
  // pixels and owned rows go on below.
  if (dibBits != nullptr && kind == Kind::Rgb) {
    const auto* row = reinterpret_cast<const std::uint8_t*>(dibBits + dibLayout.RowOffset(y));
    if (dibLayout.bitCount != 24) return MaskedPixel(row, x, dibLayout);
    const std::uint8_t* p = row + static_cast<std::size_t>(x) * 3;
    return (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
  }
  const std::uint8_t* row =
      dibBits != nullptr ? reinterpret_cast<const std::uint8_t*>(dibBits + dibLayout.RowOffset(y))
                         : pixels.data() + static_cast<std::size_t>(y) * RowBytes();
  if (kind == Kind::Rgb) {
    const std::uint8_t* p = row + static_cast<std::size_t>(x) * 3;
    return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
  }
  const std::uint32_t index = SampleAt(row, x, bitsPerSample);
  // An index past the palette's end reads as black instead of reaching outside the vector.
  return index < palette.size() ? palette[index] : 0;
}

std::optional<RasterImage> DecodePackedDib(std::span<const std::byte> dib) {
  const std::optional<Pictavo::Dib::Layout> layout = Pictavo::Dib::ReadPackedDib(dib);
  if (!layout) return std::nullopt;

  RasterImage image;
  image.width = layout->width;
  image.height = layout->height;
  if (layout->Indexed()) {
    image.kind = RasterImage::Kind::Indexed;
    // 1, 4 and 8 bits are written as they are; PNG and TIFF both hold them.
    image.bitsPerSample = layout->bitCount;
    // The resize below fills up short tables: a 4-bit DIB with 10 colours gets six black entries.
    // GreyRamp and the TIFF colour map rely on that full length.
    for (std::uint32_t i = 0; i < layout->colorCount; ++i) image.palette.push_back(layout->TableColor(dib, i));
    // Indexes beyond a short table read as black, as GDI shows them.
    image.palette.resize(std::size_t{1} << layout->bitCount, 0);
  } else {
    image.kind = RasterImage::Kind::Rgb;
  }
  // A core header has no resolution fields, so both values keep their 0 for unknown. Negative
  // values are turned into 0 as well.
  if (!layout->Core()) {
    image.xPelsPerMeter = std::max(0, Pictavo::Dib::ReadI32(dib, Pictavo::Dib::kInfoXPelsOffset));
    image.yPelsPerMeter = std::max(0, Pictavo::Dib::ReadI32(dib, Pictavo::Dib::kInfoYPelsOffset));
  }
  image.dibBits = dib.data() + layout->infoSize;
  image.dibLayout = *layout;
  return image;
}

namespace {
constexpr std::size_t kBandBytes = std::size_t{1} << 16;  // of DIB rows read back at a time
}  // namespace

std::optional<DeviceBitmapRows> DeviceBitmapRows::Of(HBITMAP bitmap) {
  BITMAP info{};
  if (bitmap == 0 || GetObject(bitmap, sizeof(info), &info) == 0 || info.bmWidth <= 0 || info.bmHeight <= 0) {
    return std::nullopt;
  }
  const bool mono = info.bmBitsPixel == 1;
  DeviceBitmapRows rows;
  rows.FBitmap = bitmap;
  // The whole page as a bottom-up DIB, read a band of scans at a time: scans counted from the
  // bottom are what GetDIBits numbers the same way everywhere.
  Pictavo::Dib::InfoHeader wanted;
  wanted.width = info.bmWidth;
  wanted.height = info.bmHeight;
  wanted.bitCount = mono ? 1 : 24;
  // Header and table in one block: GetDIBits writes the table of a monochrome DIB behind it.
  rows.FInfo.resize(Pictavo::Dib::kInfoHeaderSize + 2 * Pictavo::Dib::kRgbQuadSize);
  const std::optional<Pictavo::Dib::Layout> layout = Pictavo::Dib::WriteInfo(rows.FInfo, wanted);
  if (!layout) return std::nullopt;
  rows.FLayout = *layout;
  rows.FBandRows = static_cast<int>(std::clamp<std::size_t>(kBandBytes / layout->stride, 1, static_cast<std::size_t>(info.bmHeight)));

  RasterImage& header = rows.FHeader;
  header.width = info.bmWidth;
  header.height = info.bmHeight;
  if (mono) {  // the two colours GetDIBits gives the bits, asked for without any bits
    header.kind = RasterImage::Kind::Indexed;
    header.bitsPerSample = 1;
    HDC dc = GetDC(0);
    const int described = GetDIBits(dc, bitmap, 0, static_cast<UINT>(info.bmHeight), nullptr,
                                     reinterpret_cast<BITMAPINFO*>(rows.FInfo.data()), DIB_RGB_COLORS);
    ReleaseDC(0, dc);
    if (described == 0) return std::nullopt;
    for (std::uint32_t i = 0; i < layout->colorCount; ++i) header.palette.push_back(layout->TableColor(rows.FInfo, i));
  }
  rows.FRow.resize(header.RowBytes());
  return rows;
}

bool DeviceBitmapRows::ReadBand(int top) {
  const int count = std::min(FBandRows, FHeader.height - top);
  FBand.resize(FLayout.stride * static_cast<std::size_t>(count));
  const UINT start = static_cast<UINT>(FHeader.height - top - count);  // the band's lowest scan
  HDC dc = GetDC(0);
  const int lines = GetDIBits(dc, FBitmap, start, static_cast<UINT>(count), FBand.data(),
                              reinterpret_cast<BITMAPINFO*>(FInfo.data()), DIB_RGB_COLORS);
  ReleaseDC(0, dc);
  if (lines != count) {
    FBandTop = -1;
    return false;
  }
  FBandTop = top;
  FBandCount = count;
  return true;
}

const std::uint8_t* DeviceBitmapRows::Row(int y) {
  if (y < 0 || y >= FHeader.height) return nullptr;
  if (FBandTop < 0 || y < FBandTop || y >= FBandTop + FBandCount) {
    if (!ReadBand(y)) return nullptr;
  }
  // The band holds its lowest row first.
  const auto* src = reinterpret_cast<const std::uint8_t*>(
      FBand.data() + static_cast<std::size_t>(FBandTop + FBandCount - 1 - y) * FLayout.stride);
  if (FHeader.kind == RasterImage::Kind::Indexed) return src;  // 1 bit, as the files want it
  Pictavo::Pixels::SwapRedAndBlue(FRow.data(), src, static_cast<std::size_t>(FHeader.width));  // BGR in the DIB, RGB in the files
  return FRow.data();
}

std::optional<RasterImage> ReadDeviceBitmap(HBITMAP bitmap) {
  std::optional<DeviceBitmapRows> rows = DeviceBitmapRows::Of(bitmap);
  if (!rows) return std::nullopt;
  RasterImage image = rows->Header();
  const std::size_t rowBytes = image.RowBytes();
  image.pixels.resize(rowBytes * static_cast<std::size_t>(image.height));
  for (int y = 0; y < image.height; ++y) {
    const std::uint8_t* row = rows->Row(y);
    if (row == nullptr) return std::nullopt;
    std::memcpy(image.pixels.data() + static_cast<std::size_t>(y) * rowBytes, row, rowBytes);
  }
  return image;
}

}  // namespace Pictavo::Images
