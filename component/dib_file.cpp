// SaveDibToBmpFile: a DIB handle as a .bmp file.
#include <cstdio>
#include <limits>

#include "component/pictavo.h"
#include "platform/dib_layout.h"
#include "platform/dib_writer.h"
#include "protocol/global_memory.h"

namespace Pictavo {

bool SaveDibToBmpFile(THandle hDIB, const std::string& fileName) {
  if (hDIB == 0) return false;
  const TGlobalLock lock(HandleFromValue<HGLOBAL>(hDIB));
  const auto block = std::as_bytes(lock.Bytes());
  // Only what the header describes, and only when all of it lies inside the block.
  const std::optional<Dib::Layout> layout = Dib::ReadPackedDib(block);
  if (!lock || !layout) return false;
  const std::size_t size = layout->infoSize + static_cast<std::size_t>(layout->imageSize);
  if (size > std::numeric_limits<std::uint32_t>::max() - Dib::kFileHeaderSize) return false;  // no .bmp holds it
  const auto header = Dib::BmpFileHeader(size, layout->infoSize);
  std::FILE* file = std::fopen(fileName.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(header.data(), 1, header.size(), file) == header.size() &&
                       std::fwrite(block.data(), 1, size, file) == size;
  // The last bytes reach the file only at the close: a full disk shows there.
  const bool closed = std::fclose(file) == 0;
  if (written && closed) return true;
  std::remove(fileName.c_str());
  return false;
}

}  // namespace Pictavo
