#pragma once
// A page as a memory or file transfer of the fake manager delivers it (FakeDsm::QueueMemoryPage,
// QueueFilePage): the image information, the buffer sizes, and the strips exactly as the
// source reports them, lies included.
//
//   FakeMemoryPage page = FakeMemoryPage::Striped(GreyInfo(5, 3), rows, /*rowsPerStrip=*/2);
//   page.Strips.back().Header.Rows = 9;   // the last strip claims rows beyond the image
//   fake.QueueMemoryPage(page);
#include <cstdint>
#include <vector>

#include "protocol/transfer_records.h"

namespace Pictavo::Test {

struct FakeStrip {
  Pictavo::TDCImageMemXfer Header{};  // as answered; Memory is the application's, left alone
  std::vector<std::uint8_t> Bytes;    // copied into the buffer, at most its length
  Pictavo::TW_UINT16 Code = Pictavo::TWRC_SUCCESS;  // XFERDONE for the last
};

struct FakeMemoryPage {
  Pictavo::TDCImageInfo Info{};
  Pictavo::TDCSetupMemXfer Setup{1024, 1 << 20, 64 * 1024};
  std::vector<FakeStrip> Strips;
  Pictavo::TDCPalette8 Palette{};  // answered to DAT_PALETTE8

  // Rows (top-down, each RowBytes(info) long, no padding) cut into strips of `rowsPerStrip`
  // rows (the last may be shorter), each row padded to `bytesPerRow` (0: no padding), sent
  // top first or bottom first.
  static FakeMemoryPage Striped(const Pictavo::TDCImageInfo& info, const std::vector<std::uint8_t>& rows,
                                std::uint32_t rowsPerStrip, std::uint32_t bytesPerRow = 0, bool bottomFirst = false);
  // The same rows cut into tiles of tileColumns x tileRows pixels (the right and bottom ones
  // smaller), row of tiles by row of tiles.
  static FakeMemoryPage Tiled(const Pictavo::TDCImageInfo& info, const std::vector<std::uint8_t>& rows,
                              std::uint32_t tileColumns, std::uint32_t tileRows);
  // A compressed page (info.Compression) as runs of `perStrip` bytes of its coded stream.
  static FakeMemoryPage Compressed(const Pictavo::TDCImageInfo& info, const std::vector<std::uint8_t>& coded,
                                   std::size_t perStrip);
};

// Image information of an uncompressed page.
Pictavo::TDCImageInfo PageInfo(Pictavo::TW_UINT16 pixelType, int bitsPerPixel, int width, int height);
std::size_t RowBytes(const Pictavo::TDCImageInfo& info);

}  // namespace Pictavo::Test
