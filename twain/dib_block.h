#pragma once
// A decoded page into a new packed DIB, row by row: shared by the decoders of the pages that
// come as files (TIFF native transfers, JPEG and Group 4 memory pages).
#include <cstdint>
#include <optional>
#include <span>

#include "platform/dib_writer.h"
#include "platform/win32.h"
#include "protocol/global_memory.h"

namespace Pictavo {

// A new global block with a DIB of this header and table, its rows filled by row(y, out) (y
// from the top, out a row of the DIB's stride; false abandons the page); nil when the DIB
// would exceed mostBytes or a row failed.
template <class FillRow>
HGLOBAL MakeDibBlock(const Dib::InfoHeader& header, std::uint64_t mostBytes, std::span<const std::uint32_t> table,
                     FillRow&& row) {
  const std::uint64_t size = Dib::PackedSize(header);
  if (size == 0 || size > mostBytes) return HGLOBAL{};
  TGlobalBlock block(GlobalAlloc(GHND, static_cast<SIZE_T>(size)));
  {
    const TGlobalLock lock(block.Handle());
    if (!lock) return HGLOBAL{};
    const auto bytes = std::as_writable_bytes(lock.Bytes());
    const std::optional<Dib::Layout> layout = Dib::WriteInfo(bytes, header, table);
    if (!layout) return HGLOBAL{};
    for (std::int32_t y = 0; y < header.height; ++y) {
      std::byte* out = bytes.data() + layout->infoSize + layout->RowOffset(y);
      if (!row(static_cast<std::uint32_t>(y), reinterpret_cast<std::uint8_t*>(out))) return HGLOBAL{};
    }
  }
  return block.Release();
}

}  // namespace Pictavo
