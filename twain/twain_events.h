#pragma once
// The events the engine fires itself, and the records of the events it has the component fire
// during a transfer; their sender is always the owning component.
#include <cstdint>
#include <span>

#include "platform/framework/classes.h"
#include "platform/framework/closure.h"
#include "protocol/setting_types.h"
#include "protocol/twain_records.h"

namespace Pictavo {

using TPctLayoutEvent = TClosure<TObject*, PDCImageLayout>;  // the handler may change the layout in place

// One strip or tile of a memory transfer, checked against the page's image information before
// it is handed on: it lies within the page, and Data holds Rows rows of BytesPerRow bytes (the
// last row may be cut to its pixels' bytes). Rows are top-down, samples as TWAIN gives them
// (red first for RGB, the leftmost pixel in the high bits). Valid only during the event.
struct TPctStrip {
  std::uint32_t PageNumber;  // 1 for the acquisition's first page
  const TDCImageInfo* Info;  // the page's; ImageLength -1 while the source cannot tell the height
  std::uint16_t Compression;  // TWCP_NONE, or the page's compression (Data is then a run of it)
  std::uint32_t XOffset;
  std::uint32_t YOffset;
  std::uint32_t Columns;
  std::uint32_t Rows;
  std::uint32_t BytesPerRow;
  std::span<const std::uint8_t> Data;
  // Pages of up to 8 bits a pixel: the colour of each sample value (0x00RRGGBB), as the page's
  // DIB would hold them (the source's palette, or the ramp from black to white).
  std::span<const std::uint32_t> Colours;
  // The row r (0 to Rows - 1) of an uncompressed strip: its Columns pixels' bytes.
  std::span<const std::uint8_t> Row(std::uint32_t r) const {
    const std::size_t bytes = (std::size_t{Columns} * static_cast<std::uint16_t>(Info->BitsPerPixel) + 7) / 8;
    return Data.subspan(std::size_t{r} * BytesPerRow, bytes);
  }
};
using TPctStripEvent = TClosure<TObject*, const TPctStrip&>;

// How far the current page has come: in memory transfers after every strip, for the other
// mechanisms at the start (Done 0) and at the end of the page (Done = Total). Done rises
// monotonically and ends at Total once the page is complete; Total is -1 while unknown.
struct TPctProgress {
  std::uint32_t PageNumber;
  std::int64_t Done;   // bytes
  std::int64_t Total;  // bytes; -1: not known yet
  bool Finished;       // the last report of a page that arrived whole
};
using TPctProgressEvent = TClosure<TObject*, const TPctProgress&>;

// A whole page of a compressed memory transfer, as the bytes of a file in its format: for
// cpJpeg the JPEG (JFIF) stream the source sent, for cpGroup4 a TIFF holding the source's
// CCITT Group 4 data with the page's width, height, resolution and photometric (from the
// pixel flavour). Written to disk as they are, they are a .jpg or a .tif file. Valid only
// during the event.
struct TPctCompressedPage {
  std::uint32_t PageNumber;  // 1 for the acquisition's first page
  const TDCImageInfo* Info;  // the page's, as the source described it
  TPctCompression Compression;
  std::span<const std::uint8_t> Bytes;
};
using TPctCompressedPageEvent = TClosure<TObject*, const TPctCompressedPage&>;

// A page a file transfer delivered: the file the source wrote.
using TPctFileEvent = TClosure<TObject*, const char*>;

}  // namespace Pictavo
