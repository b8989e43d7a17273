/*
 * Turns a finished packed DIB back into a page file: the layout read from its header gives the
 * shape, and the rows then go one by one through Begin, WriteRow and Finish, where the first
 * failure ends the work and is returned.
 */
#include "dsm/virtual_scanner/virtual_scanner_files.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "dsm/source_kit/page_file.h"
#include "platform/dib_layout.h"
#include "platform/pixel_runs.h"

namespace Pictavo::Dsm::VirtualScanner {

TW_UINT16 WritePageFile(const std::string& fileName, TW_UINT16 format, std::span<const std::byte> dib) {
  const std::optional<Dib::Layout> layout = Dib::ReadPackedDib(dib);
  if (!layout) return TWCC_LOWMEMORY;
  PageFileShape shape;
  shape.width = layout->width;
  shape.height = layout->height;
  shape.bitCount = layout->bitCount;
  for (std::uint32_t i = 0; i < layout->colorCount; ++i) shape.table.push_back(layout->TableColor(dib, i));
  shape.xPelsPerMeter = Dib::ReadI32(dib, Dib::kInfoXPelsOffset);
  shape.yPelsPerMeter = Dib::ReadI32(dib, Dib::kInfoYPelsOffset);
  PageFile file;
  if (const TW_UINT16 failure = file.Begin(fileName, format, shape); failure != TWCC_SUCCESS) return failure;
  // The page file takes rows as a memory transfer sends them: colour red first.
  std::vector<std::uint8_t> row(PageFileRowBytes(shape));
  for (std::int32_t y = 0; y < layout->height; ++y) {
    // RowOffset counts from the end of the header and colour table, hence infoSize; y runs from
    // the image's top, so in a bottom-up DIB y = 0 is the row stored last.
    const auto* bits = reinterpret_cast<const std::uint8_t*>(dib.data() + layout->infoSize + layout->RowOffset(y));
    if (shape.bitCount == 24) {
      // The DIB holds blue first; the count is in pixels, three bytes each.
      Pixels::SwapRedAndBlue(row.data(), bits, row.size() / 3);
    } else {
      std::copy_n(bits, row.size(), row.begin());
    }
    if (const TW_UINT16 failure = file.WriteRow(row); failure != TWCC_SUCCESS) return failure;
  }
  return file.Finish();
}

}  // namespace Pictavo::Dsm::VirtualScanner
