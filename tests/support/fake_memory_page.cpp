/*
 * Builds the pages a test queues for the fake manager's memory transfers, cutting image data into
 * strips, tiles or runs of coded bytes. Striped and tiled pages take tightly packed top-down rows
 * and go through MakeStrip, which copies a rectangle row by row and fills in the header describing
 * it. Compressed pages slice the coded stream without looking at its content. In each case the
 * pieces stand in sending order and the last one carries TWRC_XFERDONE, so anything that reorders
 * them has to happen before that mark is set.
 */
#include "tests/support/fake_memory_page.h"

#include <algorithm>
#include <cstring>

namespace Pictavo::Test {

using namespace Pictavo;

TDCImageInfo PageInfo(TW_UINT16 pixelType, int bitsPerPixel, int width, int height) {
  TDCImageInfo info{};
  info.XResolution.Whole = 100;
  info.YResolution.Whole = 100;
  info.ImageWidth = width;
  info.ImageLength = height;
  const bool colour = pixelType == TWPT_RGB;
  info.SamplesPerPixel = colour ? 3 : 1;
  // An RGB page has three samples of 8 bits whatever bitsPerPixel says, so callers should pass 24
  // for it; otherwise the one sample holds all the pixel's bits.
  for (int s = 0; s < info.SamplesPerPixel; ++s) info.BitsPerSample[s] = static_cast<TW_INT16>(colour ? 8 : bitsPerPixel);
  info.BitsPerPixel = static_cast<TW_INT16>(bitsPerPixel);
  info.PixelType = static_cast<TW_INT16>(pixelType);
  info.Compression = TWCP_NONE;
  return info;
}

// Rounds up to whole bytes: 10 pixels of 1 bit are (10 + 7) / 8 = 2 bytes, 3 pixels of 24 bits are
// 79 / 8 = 9. Rows are not aligned to 4 bytes as in a DIB.
std::size_t RowBytes(const TDCImageInfo& info) {
  return (static_cast<std::size_t>(info.ImageWidth) * static_cast<std::size_t>(info.BitsPerPixel) + 7) / 8;
}

namespace {

// The bytes of columns [x, x + columns) of a packed row; x is on a byte.
std::vector<std::uint8_t> Cut(const std::uint8_t* row, const TDCImageInfo& info, std::uint32_t x, std::uint32_t columns) {
  // Columns become a byte offset: x = 16 at 1 bit per pixel starts at byte 2. The division drops a
  // remainder, which is why x has to fall on a byte.
  const std::size_t first = std::size_t{x} * static_cast<std::size_t>(info.BitsPerPixel) / 8;
  const std::size_t bytes = (std::size_t{columns} * static_cast<std::size_t>(info.BitsPerPixel) + 7) / 8;
  return std::vector<std::uint8_t>(row + first, row + first + bytes);
}

FakeStrip MakeStrip(const TDCImageInfo& info, const std::vector<std::uint8_t>& rows, std::uint32_t x, std::uint32_t y,
                    std::uint32_t columns, std::uint32_t count, std::uint32_t bytesPerRow) {
  const std::size_t rowBytes = RowBytes(info);
  const std::size_t own = (std::size_t{columns} * static_cast<std::size_t>(info.BitsPerPixel) + 7) / 8;
  // A bytesPerRow of 0, or one too small for the columns, falls back to the row's own size, so
  // pixel data is never cut off by the stride.
  const std::uint32_t stride = std::max<std::uint32_t>(bytesPerRow, static_cast<std::uint32_t>(own));
  FakeStrip strip;
  strip.Header.Compression = TWCP_NONE;
  strip.Header.BytesPerRow = stride;
  strip.Header.Columns = columns;
  strip.Header.Rows = count;
  strip.Header.XOffset = x;
  strip.Header.YOffset = y;
  for (std::uint32_t r = 0; r < count; ++r) {
    // The source row is found with the full page's row size, not the tile's, since a tile is only
    // part of each row.
    std::vector<std::uint8_t> part = Cut(rows.data() + (y + r) * rowBytes, info, x, columns);
    // A tile ending within a byte carries only its own pixels' bits.
    if (const auto rest = columns * static_cast<std::uint32_t>(info.BitsPerPixel) % 8; rest != 0) {
      // The mask keeps the leading bits. For 5 columns of 1 bit, 0xFF00 >> 5 is 0x07F8, whose low
      // byte 0xF8 keeps the top five. Only the copy made by Cut changes, not the caller's rows.
      part.back() = static_cast<std::uint8_t>(part.back() & (0xFF00u >> rest));
    }
    part.resize(stride, 0xA5);  // padding a reader must skip
    strip.Bytes.insert(strip.Bytes.end(), part.begin(), part.end());
  }
  // Padding is counted too, so this equals the number of rows times the stride.
  strip.Header.BytesWritten = static_cast<TW_UINT32>(strip.Bytes.size());
  return strip;
}

}  // namespace

FakeMemoryPage FakeMemoryPage::Striped(const TDCImageInfo& info, const std::vector<std::uint8_t>& rows,
                                       std::uint32_t rowsPerStrip, std::uint32_t bytesPerRow, bool bottomFirst) {
  FakeMemoryPage page;
  page.Info = info;
  const auto height = static_cast<std::uint32_t>(info.ImageLength);
  // rowsPerStrip must be above zero, or y would never advance.
  for (std::uint32_t y = 0; y < height; y += rowsPerStrip) {
    // Five rows in strips of two give 2, 2 and 1.
    const std::uint32_t count = std::min(rowsPerStrip, height - y);
    page.Strips.push_back(
        MakeStrip(info, rows, 0, y, static_cast<std::uint32_t>(info.ImageWidth), count, bytesPerRow));
  }
  // Reversed before the final code is set, so TWRC_XFERDONE lands on the strip sent last, here the
  // topmost. Each strip keeps its own YOffset, which tells the reader where it belongs.
  if (bottomFirst) std::reverse(page.Strips.begin(), page.Strips.end());
  if (!page.Strips.empty()) page.Strips.back().Code = TWRC_XFERDONE;
  return page;
}

// tileColumns times the bits per pixel must make whole bytes, because every tile after the first
// in a row starts at a multiple of it. Both tile sizes must be above zero.
FakeMemoryPage FakeMemoryPage::Tiled(const TDCImageInfo& info, const std::vector<std::uint8_t>& rows,
                                     std::uint32_t tileColumns, std::uint32_t tileRows) {
  FakeMemoryPage page;
  page.Info = info;
  const auto width = static_cast<std::uint32_t>(info.ImageWidth);
  const auto height = static_cast<std::uint32_t>(info.ImageLength);
  for (std::uint32_t y = 0; y < height; y += tileRows) {
    for (std::uint32_t x = 0; x < width; x += tileColumns) {
      // Tiles at the right and bottom edges shrink to what is left: a width of 20 in tiles of 8
      // gives 8, 8 and 4 columns. Passing 0 leaves the rows unpadded.
      page.Strips.push_back(
          MakeStrip(info, rows, x, y, std::min(tileColumns, width - x), std::min(tileRows, height - y), 0));
    }
  }
  // An image without pixels yields no tiles, and back() on an empty vector is undefined.
  if (!page.Strips.empty()) page.Strips.back().Code = TWRC_XFERDONE;
  return page;
}

FakeMemoryPage FakeMemoryPage::Compressed(const TDCImageInfo& info, const std::vector<std::uint8_t>& coded,
                                          std::size_t perStrip) {
  FakeMemoryPage page;
  page.Info = info;
  // Ten coded bytes with perStrip 4 make runs of 4, 4 and 2; perStrip must be above zero.
  // BytesPerRow and the offsets keep their zero defaults.
  for (std::size_t at = 0; at < coded.size(); at += perStrip) {
    FakeStrip strip;
    strip.Header.Compression = info.Compression;
    // The place of a compressed run is the page's: its data decide where its rows go.
    strip.Header.Columns = static_cast<TW_UINT32>(info.ImageWidth);
    strip.Header.Rows = static_cast<TW_UINT32>(info.ImageLength);
    const std::size_t end = std::min(coded.size(), at + perStrip);
    strip.Bytes.assign(coded.begin() + static_cast<std::ptrdiff_t>(at), coded.begin() + static_cast<std::ptrdiff_t>(end));
    strip.Header.BytesWritten = static_cast<TW_UINT32>(strip.Bytes.size());
    page.Strips.push_back(std::move(strip));
  }
  if (!page.Strips.empty()) page.Strips.back().Code = TWRC_XFERDONE;
  return page;
}

}  // namespace Pictavo::Test
