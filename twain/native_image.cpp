#include "twain/native_image.h"

#include <cstring>

#include "platform/dib_layout.h"
#include "protocol/global_memory.h"
#include "twain/tiff_to_dib.h"

namespace Pictavo {
namespace {

// A DIB larger than this in a block of unknown size is not believed.
constexpr std::uint64_t kMostDibBytes = std::uint64_t{1} << 31;

// The packed DIB's extent as its header declares it, for a block whose size nobody can tell.
std::optional<std::size_t> DeclaredDibSize(const std::uint8_t* data) {
  const Dib::Bytes header = Dib::TrustedHeader(data);
  const std::optional<Dib::Layout> layout = Dib::ReadHeader(header);
  if (!layout) return std::nullopt;
  // Compressed rows are as long as biSizeImage says; uncompressed ones as the layout computes.
  const bool compressed = layout->compression != Dib::kCompressionRgb && layout->compression != Dib::kCompressionBitfields;
  const std::uint64_t rows = compressed && !layout->Core() ? Dib::ReadU32(header, Dib::kInfoSizeImageOffset) : layout->imageSize;
  const std::uint64_t size = layout->infoSize + rows;
  if (size > kMostDibBytes) return std::nullopt;
  return static_cast<std::size_t>(size);
}

// A copy of `bytes` in a new global block.
HGLOBAL CopyToGlobal(std::span<const std::uint8_t> bytes) {
  TGlobalBlock block(GlobalAlloc(GMEM_MOVEABLE, bytes.size()));
  {
    const TGlobalLock lock(block.Handle());
    if (!lock) return HGLOBAL{};
    std::memcpy(lock.Bytes().data(), bytes.data(), bytes.size());
  }
  return block.Release();
}

}  // namespace

std::optional<THandle> TakeNativeImage(TW_HANDLE handle, const TTwainMemory& memory) {
  if (memory.KnownSize(handle)) {
    // A block of the platform's global memory (a TWAIN 1 manager's, or a TWAIN 2 manager's
    // that wraps GlobalAlloc): a DIB passes as it is, and the receiver checks it as always.
    TGlobalBlock block(handle);
    bool tiff = false;
    HGLOBAL converted{};
    {
      const TGlobalLock lock(handle);
      tiff = lock && LooksLikeTiff(lock.Bytes());
      if (tiff) converted = TiffToDib(lock.Bytes());
    }
    if (!tiff) return HandleValue(block.Release());
    if (converted == HGLOBAL{}) return std::nullopt;  // the TIFF is freed with the guard
    return HandleValue(converted);
  }
  // A heap block of the manager's own: its contents say how far they reach.
  const TTwainBlock block(memory, handle);
  const TTwainLock lock(memory, handle);
  if (!lock) return std::nullopt;
  const std::uint8_t* data = lock.Data();
  const bool tiff = LooksLikeTiff(std::span<const std::uint8_t>(data, 4));
  const std::optional<std::size_t> extent = tiff ? DeclaredTiffSize(data) : DeclaredDibSize(data);
  if (!extent) return std::nullopt;
  const std::span<const std::uint8_t> bytes(data, *extent);
  const HGLOBAL copy = tiff ? TiffToDib(bytes) : CopyToGlobal(bytes);
  if (copy == HGLOBAL{}) return std::nullopt;
  return HandleValue(copy);
}

}  // namespace Pictavo
