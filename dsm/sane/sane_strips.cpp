#include "dsm/sane/sane_strips.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "dsm/sane/sane_lines.h"
#include "dsm/sane/sane_options.h"
#include "dsm/sane/sane_page.h"
#include "platform/pixel_runs.h"

namespace Pictavo::Dsm::Sane {
namespace {

// The size of a backend's pipe: the backend fills it while the application writes the strip
// before, where a strip of many pipes' worth would keep the two waiting for each other.
constexpr std::uint32_t kPreferredBuffer = 64 * 1024;
constexpr std::uint32_t kLargestBuffer = 16 * 1024 * 1024;
// The device's lines are read in chunks of about this many bytes (at least one line).
constexpr std::size_t kReadChunk = 64 * 1024;

bool OneFrame(const SANE_Parameters& p) { return p.format == SANE_FRAME_GRAY || p.format == SANE_FRAME_RGB; }

// One row of the page in TWAIN's memory layout.
std::size_t RowBytesOf(const PageShape& shape) {
  return (static_cast<std::size_t>(shape.width) * DeliveredBitDepth(shape.pixelType) + 7) / 8;
}

// The high byte of 16-bit sample i (in the machine's byte order) of a SANE line.
std::uint8_t High8(const SANE_Byte* line, std::size_t i) {
  std::uint16_t value = 0;
  std::memcpy(&value, line + i * 2, sizeof(value));
  return static_cast<std::uint8_t>(value >> 8);
}

}  // namespace

std::optional<TDCSetupMemXfer> StripBufferSizes(const SANE_Parameters& parameters) {
  const auto shape = ShapeOf(parameters);
  if (!shape) return std::nullopt;
  const auto row = static_cast<TW_UINT32>(RowBytesOf(*shape));  // at most a few MB (ShapeOf)
  return TDCSetupMemXfer{row, std::max(row, kLargestBuffer), std::max(row, kPreferredBuffer)};
}

SaneStrips::SaneStrips(SaneDevice& device, bool vanilla, const HandedMemory& memory)
    : FDevice(device), FVanilla(vanilla) {
  try {
    FStatus = Begin(memory);
  } catch (const std::bad_alloc&) {
    FStatus = SANE_STATUS_NO_MEM;
  }
}

SANE_Status SaneStrips::Begin(const HandedMemory& memory) {
  SANE_Status status = FDevice.Parameters(FParameters);
  if (status != SANE_STATUS_GOOD) return status;
  const auto shape = ShapeOf(FParameters);
  if (!shape) return SANE_STATUS_IO_ERROR;
  FRowBytes = RowBytesOf(*shape);
  if (OneFrame(FParameters)) {
    FLineBytes = static_cast<std::size_t>(FParameters.bytes_per_line);
    FLines.resize(std::max<std::size_t>(1, kReadChunk / FLineBytes) * FLineBytes);
    return SANE_STATUS_GOOD;
  }
  // Three passes: the page reader puts the channels together into the native page's DIB.
  PageOptions options;
  options.vanilla = FVanilla;
  options.memory = memory;
  const PageResult page = ReadPage(FDevice, options);
  if (page.status != SANE_STATUS_GOOD) return page.status;
  FWholePage.emplace(page.dib);
  FWholeLock.emplace(page.dib);
  const auto bytes = std::as_bytes(FWholeLock->Bytes());
  const auto layout = Dib::ReadPackedDib(bytes);
  if (!*FWholeLock || !layout || layout->width != shape->width) return SANE_STATUS_NO_MEM;
  FWholeLayout = *layout;
  FParameters.lines = layout->height;  // known now, also for a hand-held three-pass scan
  return SANE_STATUS_GOOD;
}

bool SaneStrips::EnsureLine() {
  while (FEnd - FStart < FLineBytes) {
    if (FFrameEnded || FStatus != SANE_STATUS_GOOD) return false;
    if (FStart > 0) {  // the part of a line read so far moves to the front
      std::memmove(FLines.data(), FLines.data() + FStart, FEnd - FStart);
      FEnd -= FStart;
      FStart = 0;
    }
    SANE_Int got = 0;
    const SANE_Status status = FDevice.Read(std::span(FLines).subspan(FEnd), got);
    if (status == SANE_STATUS_EOF) {
      FFrameEnded = true;  // a partial last line is dropped
      return false;
    }
    if (status != SANE_STATUS_GOOD) {
      FStatus = status;
      return false;
    }
    if (got < 0 || static_cast<std::size_t>(got) > FLines.size() - FEnd) {
      FStatus = SANE_STATUS_IO_ERROR;  // more than it was given room for
      return false;
    }
    if (!FStall.Continue(got)) {
      FStatus = SANE_STATUS_IO_ERROR;
      return false;
    }
    FEnd += static_cast<std::size_t>(got);
  }
  return true;
}

void SaneStrips::Drain() {
  while (EnsureLine()) ConsumeLine();
}

void SaneStrips::PutRow(std::span<std::uint8_t> row) {
  const SANE_Parameters& p = FParameters;
  const SANE_Byte* line = FLines.data() + FStart;
  if (p.format != SANE_FRAME_RGB) {
    PutLine(row, p, line, FVanilla);  // grey and lineart rows are the same as a DIB's
    return;
  }
  // TWAIN's memory strips keep SANE's RGB order (a DIB row is BGR).
  const auto samples = static_cast<std::size_t>(p.pixels_per_line) * 3;
  if (p.depth == 8) {
    std::memcpy(row.data(), line, samples);
  } else {
    for (std::size_t i = 0; i < samples; ++i) row[i] = High8(line, i);
  }
}

void SaneStrips::PutWholePageRow(std::span<std::uint8_t> row) const {
  const std::uint8_t* dib = FWholeLock->Bytes().data() + FWholeLayout.infoSize + FWholeLayout.RowOffset(FRowsMade);
  if (FWholeLayout.bitCount != 24) {
    std::memcpy(row.data(), dib, FRowBytes);
    return;
  }
  Pixels::SwapRedAndBlue(row.data(), dib, FRowBytes / 3);  // BGR to RGB
}

StripRead SaneStrips::Next(TDCImageMemXfer& strip, std::span<std::uint8_t> buffer) {
  if (FStatus != SANE_STATUS_GOOD) return {FStatus};
  const std::size_t fit = buffer.size() / FRowBytes;
  if (fit == 0) return {SANE_STATUS_GOOD, true};
  const std::int32_t top = FRowsMade;
  const bool known = FParameters.lines >= 0;
  std::size_t rows = 0;
  for (; rows < fit; ++rows) {
    if (known && FRowsMade >= FParameters.lines) break;
    const std::span<std::uint8_t> row = buffer.subspan(rows * FRowBytes, FRowBytes);
    if (FWholePage) {
      PutWholePageRow(row);
    } else if (EnsureLine()) {
      PutRow(row);
      ConsumeLine();
    } else if (FStatus != SANE_STATUS_GOOD) {
      return {FStatus};
    } else if (known && FRowsMade > 0) {
      // The frame ended before its announced height: the rest is white, as on a native page.
      std::memset(row.data(), FParameters.format == SANE_FRAME_RGB || !FVanilla ? 0xFF : 0x00, FRowBytes);
    } else {
      break;  // the end of a page of unknown height
    }
    ++FRowsMade;
  }
  if (FRowsMade == 0) return {SANE_STATUS_IO_ERROR};  // a frame without a line is no page
  bool last = false;
  if (known) {
    last = FRowsMade >= FParameters.lines;
    if (last && !FWholePage) Drain();  // what the backend sends beyond the height is dropped
  } else {
    last = !EnsureLine();  // looking one line ahead: the last strip says it is the last
  }
  if (FStatus != SANE_STATUS_GOOD) return {FStatus};
  strip.Compression = TWCP_NONE;
  strip.BytesPerRow = static_cast<TW_UINT32>(FRowBytes);
  strip.Columns = static_cast<TW_UINT32>(FParameters.pixels_per_line);
  strip.Rows = static_cast<TW_UINT32>(rows);
  strip.XOffset = 0;
  strip.YOffset = static_cast<TW_UINT32>(top);
  strip.BytesWritten = static_cast<TW_UINT32>(rows * FRowBytes);
  return {SANE_STATUS_GOOD, false, last};
}

}  // namespace Pictavo::Dsm::Sane
