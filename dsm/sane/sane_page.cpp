#include "dsm/sane/sane_page.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <span>
#include <thread>
#include <vector>

#include "dsm/sane/sane_lines.h"
#include "dsm/sane/sane_options.h"
#include "dsm/sane/sane_stall.h"
#include "platform/dib_writer.h"
#include "protocol/global_memory.h"

namespace Pictavo::Dsm::Sane {
namespace {

// A line longer than this is no scanner's: 1200 dpi over a metre in 16-bit colour is ~280 KB.
constexpr SANE_Int kMaxBytesPerLine = 16 * 1024 * 1024;
constexpr std::int32_t kMaxPixelsPerLine = 1'000'000;

std::uint32_t ColoursOf(TW_UINT16 pixelType) {
  switch (pixelType) {
    case TWPT_BW:
      return 2;
    case TWPT_GRAY:
      return 256;
    default:
      return 0;
  }
}

// The channel a frame carries: 0 red, 1 green, 2 blue; -1 all of them (GRAY, RGB).
int ChannelOf(SANE_Frame frame) {
  switch (frame) {
    case SANE_FRAME_RED:
      return 0;
    case SANE_FRAME_GREEN:
      return 1;
    case SANE_FRAME_BLUE:
      return 2;
    default:
      return -1;
  }
}

// The bytes one line's pixels take in SANE's format.
std::uint64_t PixelBytes(const SANE_Parameters& p) {
  const std::uint64_t samples = static_cast<std::uint64_t>(p.pixels_per_line) * (p.format == SANE_FRAME_RGB ? 3 : 1);
  return (samples * static_cast<std::uint64_t>(p.depth) + 7) / 8;
}

bool Usable(const SANE_Parameters& p) {
  const bool knownFormat = p.format == SANE_FRAME_GRAY || p.format == SANE_FRAME_RGB || ChannelOf(p.format) >= 0;
  if (!knownFormat) return false;
  // 1-bit samples are lineart; in colour, or one channel of three, they are not offered.
  if (p.depth != 1 && p.depth != 8 && p.depth != 16) return false;
  if (p.depth == 1 && p.format != SANE_FRAME_GRAY) return false;
  if (p.pixels_per_line <= 0 || p.pixels_per_line > kMaxPixelsPerLine) return false;
  if (p.bytes_per_line <= 0 || p.bytes_per_line > kMaxBytesPerLine) return false;
  if (p.lines < -1 || p.lines == 0) return false;
  return PixelBytes(p) <= static_cast<std::uint64_t>(p.bytes_per_line);
}

// The rows of the coming DIB, top row first. With a known height they are the DIB's own
// rows, written in place; otherwise they are collected and copied into the DIB at the end.
class PageCanvas {
 public:
  PageCanvas(const PageShape& shape, const PageOptions& options)
      : FShape(shape),
        FOptions(options),
        FStride(static_cast<std::size_t>(Dib::RowStride(static_cast<std::uint64_t>(shape.width), DeliveredBitDepth(shape.pixelType)))) {}

  SANE_Status Begin() {
    if (FShape.length < 0) return SANE_STATUS_GOOD;
    if (FStride * static_cast<std::uint64_t>(FShape.length) > FOptions.maxImageBytes) return SANE_STATUS_NO_MEM;
    return Allocate(FShape.length) ? SANE_STATUS_GOOD : SANE_STATUS_NO_MEM;
  }

  // Row y from the top; empty when there is no room for it.
  std::span<std::uint8_t> Row(std::int32_t y) {
    if (FLock) {
      if (y >= FShape.length) return {};
      return FRows.subspan(static_cast<std::size_t>(FShape.length - 1 - y) * FStride, FStride);
    }
    const std::size_t end = (static_cast<std::size_t>(y) + 1) * FStride;
    if (end > FOptions.maxImageBytes) return {};
    if (FCollected.size() < end) FCollected.resize(end, 0);
    return std::span<std::uint8_t>(FCollected).subspan(static_cast<std::size_t>(y) * FStride, FStride);
  }

  // The DIB of `rows` rows; rows the scan did not reach are white.
  HGLOBAL Finish(std::int32_t rows) {
    if (!FLock) {
      if (rows <= 0 || !Allocate(rows)) return HGLOBAL{};
      for (std::int32_t y = 0; y < rows; ++y) {
        std::memcpy(Row(y).data(), FCollected.data() + static_cast<std::size_t>(y) * FStride, FStride);
      }
      FCollected = {};
    }
    for (std::int32_t y = rows; y < FShape.length; ++y) std::memset(Row(y).data(), WhiteByte(), FStride);
    FLock.reset();
    return FBlock->Release();
  }

 private:
  Dib::InfoHeader Header(std::int32_t rows) const {
    Dib::InfoHeader header;
    header.width = FShape.width;
    header.height = rows;
    header.bitCount = DeliveredBitDepth(FShape.pixelType);
    header.colorsUsed = ColoursOf(FShape.pixelType);
    header.xPelsPerMeter = PelsPerMetre(FOptions.xDpi);
    header.yPelsPerMeter = PelsPerMetre(FOptions.yDpi);
    return header;
  }

  bool Allocate(std::int32_t rows) {
    FShape.length = rows;
    const Dib::InfoHeader header = Header(rows);
    const std::uint64_t size = Dib::PackedSize(header);
    if (size > std::numeric_limits<DWORD>::max()) return false;
    FBlock.emplace(FOptions.memory.Twain(), FOptions.memory.Allocate(static_cast<std::size_t>(size)));
    if (!*FBlock) return false;
    FLock.emplace(FOptions.memory.Twain(), FBlock->Handle());
    if (!*FLock || FLock->Bytes(static_cast<std::size_t>(size)).size() < size) return false;
    const auto bytes = std::as_writable_bytes(FLock->Bytes(static_cast<std::size_t>(size)).first(static_cast<std::size_t>(size)));
    const std::optional<Dib::Layout> layout = Dib::WriteInfo(bytes, header, Table());
    if (!layout) return false;
    FRows = FLock->Bytes(static_cast<std::size_t>(size)).subspan(layout->infoSize, static_cast<std::size_t>(layout->imageSize));
    return true;
  }

  std::vector<std::uint32_t> Table() const { return PageColourTable(FShape.pixelType, FOptions.vanilla); }

  std::uint8_t WhiteByte() const {
    if (FShape.pixelType == TWPT_RGB) return 0xFF;
    return FOptions.vanilla ? 0x00 : 0xFF;  // vanilla: zero is lightest
  }

  PageShape FShape;
  PageOptions FOptions;
  std::size_t FStride;
  std::optional<TTwainBlock> FBlock;  // of FOptions.memory
  std::optional<TTwainLock> FLock;
  std::span<std::uint8_t> FRows;
  std::vector<std::uint8_t> FCollected;
};

TW_UINT16 DeliveredPixelType(const SANE_Parameters& p) {
  if (p.format == SANE_FRAME_GRAY) return p.depth == 1 ? TWPT_BW : TWPT_GRAY;
  return TWPT_RGB;
}

struct FrameRead {
  SANE_Status status;
  std::int32_t rows;
};

// Reads are at least this large, as scanimage's: a read a line costs a pipe round trip and a
// backend call per line, thousands a page.
constexpr std::size_t kReadBytes = 64 * 1024;

// Reads one frame to its end, many lines a read, into the canvas.
FrameRead ReadFrame(SaneDevice& device, const SANE_Parameters& p, PageCanvas& canvas, bool vanilla) {
  const auto lineBytes = static_cast<std::size_t>(p.bytes_per_line);
  std::vector<SANE_Byte> chunk(std::max<std::size_t>(kReadBytes / lineBytes, 1) * lineBytes);
  std::size_t filled = 0;  // bytes in the chunk, the last line perhaps partial
  std::int32_t rows = 0;
  bool full = false;  // no room for more rows: the rest of the frame is read and dropped
  StallGuard stall;
  for (;;) {
    SANE_Int got = 0;
    const SANE_Status status = device.Read(std::span(chunk).subspan(filled), got);
    if (status == SANE_STATUS_EOF) return {SANE_STATUS_GOOD, rows};  // a partial last line is dropped
    if (status != SANE_STATUS_GOOD) return {status, rows};
    if (!stall.Continue(got)) return {SANE_STATUS_IO_ERROR, rows};
    filled += static_cast<std::size_t>(got);
    const std::size_t lines = filled / lineBytes;
    for (std::size_t i = 0; i < lines && !full; ++i) {
      const std::span<std::uint8_t> row = canvas.Row(rows);
      if (row.empty()) {
        // A known height is reached: more lines are the backend's excess. An unknown one that
        // outgrows the limit is too large an image.
        if (p.lines < 0) return {SANE_STATUS_NO_MEM, rows};
        full = true;
        break;
      }
      PutLine(row, p, chunk.data() + i * lineBytes, vanilla);
      ++rows;
    }
    // A partial line waits at the front for the rest of its bytes.
    const std::size_t used = lines * lineBytes;
    if (used > 0 && used < filled) std::memmove(chunk.data(), chunk.data() + used, filled - used);
    filled -= used;
  }
}

// The page whose first frame the caller started, frame by frame.
PageResult ReadFrames(SaneDevice& device, const PageOptions& options) {
  SANE_Parameters first{};
  SANE_Status status = device.Parameters(first);
  if (status != SANE_STATUS_GOOD) return {status};
  const auto shape = ShapeOf(first);
  if (!shape) return {SANE_STATUS_IO_ERROR};
  PageCanvas canvas(*shape, options);
  status = canvas.Begin();
  if (status != SANE_STATUS_GOOD) return {status};

  SANE_Parameters p = first;
  std::int32_t rows = 0;
  bool channels[3] = {false, false, false};
  for (int frame = 0;; ++frame) {
    if (frame > 0) {
      status = device.Start();
      if (status != SANE_STATUS_GOOD) return {status};
      status = device.Parameters(p);
      if (status != SANE_STATUS_GOOD) return {status};
      // Every pass scans the same area: a frame of another size cannot be one of its channels.
      if (!Usable(p) || ChannelOf(p.format) < 0 || p.pixels_per_line != first.pixels_per_line ||
          (first.lines >= 0 && p.lines != first.lines)) {
        return {SANE_STATUS_IO_ERROR};
      }
    }
    const int channel = ChannelOf(p.format);
    if (channel >= 0) {
      if (channels[channel]) return {SANE_STATUS_IO_ERROR};  // the same pass twice
      channels[channel] = true;
    }
    const FrameRead read = ReadFrame(device, p, canvas, options.vanilla);
    if (read.status != SANE_STATUS_GOOD) return {read.status};
    // The first pass of a hand-held three-pass scan decides the height; the others fill it.
    rows = frame == 0 ? read.rows : std::min(rows, read.rows);
    const bool complete = channel < 0 || (channels[0] && channels[1] && channels[2]);
    if (complete) break;
    if (p.last_frame) return {SANE_STATUS_IO_ERROR};  // channels missing
  }
  // A frame that ended before its first line is no page; one that ended later is padded.
  if (rows <= 0) return {SANE_STATUS_IO_ERROR};
  const HGLOBAL dib = canvas.Finish(rows);
  if (dib == HGLOBAL{}) return {SANE_STATUS_NO_MEM};
  return {SANE_STATUS_GOOD, dib};
}

}  // namespace

std::vector<std::uint32_t> PageColourTable(TW_UINT16 pixelType, bool vanilla) {
  // Chocolate: index 0 is black. Lineart's two entries are the ends of the grey ramp.
  const std::uint32_t colours = ColoursOf(pixelType);
  std::vector<std::uint32_t> table(colours);
  for (std::uint32_t i = 0; i < colours; ++i) {
    std::uint32_t level = colours == 2 ? i * 255 : i;
    if (vanilla) level = 255 - level;
    table[i] = level * 0x010101u;
  }
  return table;
}

std::int32_t PelsPerMetre(double dpi) { return static_cast<std::int32_t>(std::lround(dpi / 0.0254)); }

std::optional<PageShape> ShapeOf(const SANE_Parameters& parameters) {
  if (!Usable(parameters)) return std::nullopt;
  return PageShape{DeliveredPixelType(parameters), parameters.pixels_per_line, parameters.lines};
}

PageResult ReadPage(SaneDevice& device, const PageOptions& options) {
  // Memory running out while the page is put together drops it as a failed read would: the
  // caller stops the device and ends the batch.
  try {
    return ReadFrames(device, options);
  } catch (const std::bad_alloc&) {
    return {SANE_STATUS_NO_MEM};
  }
}

}  // namespace Pictavo::Dsm::Sane
