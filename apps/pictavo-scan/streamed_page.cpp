#include "apps/pictavo-scan/streamed_page.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "protocol/transfer_records.h"

namespace Pictavo::Scan {
namespace {

std::int32_t PelsPerMetre(TTWFix32 dpi) {
  const double value = dpi.Whole + dpi.Frac / 65536.0;
  return value > 0 ? static_cast<std::int32_t>(std::lround(value / 0.0254)) : 0;
}

RasterImage HeaderOf(const Pictavo::TPctStrip& strip) {
  const TDCImageInfo& info = *strip.Info;
  if (strip.Compression != TWCP_NONE || info.Planar != 0) throw std::runtime_error("the page's strips are not plain rows");
  RasterImage header;
  header.width = info.ImageWidth;
  header.height = std::max(info.ImageLength, 0);
  header.xPelsPerMeter = PelsPerMetre(info.XResolution);
  header.yPelsPerMeter = PelsPerMetre(info.YResolution);
  if (info.BitsPerPixel == 24 && info.SamplesPerPixel == 3) {
    header.kind = RasterImage::Kind::Rgb;
    header.bitsPerSample = 8;
  } else if ((info.BitsPerPixel == 1 || info.BitsPerPixel == 4 || info.BitsPerPixel == 8) && !strip.Colours.empty()) {
    header.kind = RasterImage::Kind::Indexed;
    header.bitsPerSample = info.BitsPerPixel;
    header.palette.assign(strip.Colours.begin(), strip.Colours.end());
  } else {
    throw std::runtime_error("a page of " + std::to_string(info.BitsPerPixel) + " bits a pixel has no file format here");
  }
  return header;
}

}  // namespace

StreamedPage::StreamedPage(PageSink& sink, const Pictavo::TPctStrip& first) : FSink(sink), FHeader(HeaderOf(first)) {
  // A height of 0 (HeaderOf): the sink spools the rows until the page has come, and counts them.
  FUnknownHeight = first.Info->ImageLength <= 0;
  FSink.BeginPage(FHeader);
}

StreamedPage::~StreamedPage() {
  if (!FFinished) FSink.AbandonPage();
}

void StreamedPage::Take(const Pictavo::TPctStrip& strip) {
  // The engine has held the strip against the page: it lies within it, on a byte.
  const std::size_t rowBytes = FHeader.RowBytes();
  const unsigned bits = static_cast<unsigned>(strip.Info->BitsPerPixel);
  const std::size_t first = std::size_t{strip.XOffset} * bits / 8;
  // Strips of whole rows in order, what nearly every source sends, go to the file straight from
  // the strip: no row is copied or held.
  const bool wholeRows = strip.XOffset == 0 && strip.Columns == static_cast<std::uint32_t>(FHeader.width);
  const unsigned tail = static_cast<unsigned>(std::size_t{strip.Columns} * bits % 8);
  for (std::uint32_t r = 0; r < strip.Rows; ++r) {
    const std::uint32_t y = strip.YOffset + r;
    if (y < FNext) continue;  // a row written already cannot change
    const auto part = strip.Row(r);
    if (wholeRows && y == FNext && FPending.empty()) {
      WriteWholeRow(part, tail);
      continue;
    }
    PendingRow& row = FPending[y];
    if (row.bytes.empty()) row.bytes.assign(rowBytes, 0);
    const std::size_t whole = std::size_t{strip.Columns} * bits / 8;
    std::copy_n(part.begin(), std::min(whole, rowBytes - first), row.bytes.begin() + static_cast<std::ptrdiff_t>(first));
    if (tail != 0) {
      const auto mask = static_cast<std::uint8_t>(0xFF00u >> tail);
      std::uint8_t& out = row.bytes[first + whole];
      out = static_cast<std::uint8_t>((out & ~mask) | (part[whole] & mask));
    }
    row.columns += strip.Columns;
  }
  Flush();
}

void StreamedPage::WriteWholeRow(std::span<const std::uint8_t> row, unsigned tailBits) {
  if (tailBits == 0) {
    FSink.WriteRow(row.data());
  } else {
    // The bits past the last pixel are the source's: the file gets them cleared, as a row put
    // together from parts has them.
    FTailRow.assign(row.begin(), row.end());
    FTailRow.back() &= static_cast<std::uint8_t>(0xFF00u >> tailBits);
    FSink.WriteRow(FTailRow.data());
  }
  ++FNext;
}

void StreamedPage::Flush() {
  const auto width = static_cast<std::uint32_t>(FHeader.width);
  for (auto it = FPending.begin(); it != FPending.end() && it->first == FNext && it->second.columns >= width;) {
    FSink.WriteRow(it->second.bytes.data());
    ++FNext;
    it = FPending.erase(it);
  }
}

std::string StreamedPage::Finish() {
  Flush();
  if (FUnknownHeight) {
    if (!FPending.empty()) throw std::runtime_error("the page's rows did not all come");
    FHeader.height = static_cast<int>(FNext);  // the height is known now
  }
  if (FNext != static_cast<std::uint32_t>(FHeader.height)) throw std::runtime_error("the page's rows did not all come");
  FFinished = true;
  return FSink.EndPage();
}

}  // namespace Pictavo::Scan
