// The image triplets of the virtual scanner's session: the coming image's description, the
// frame on the bed, and the native transfer of a page.
#include <algorithm>
#include <cmath>
#include <new>

#include "dsm/virtual_scanner/virtual_scanner_chart.h"
#include "dsm/virtual_scanner/virtual_scanner_compression.h"
#include "dsm/virtual_scanner/virtual_scanner_dib.h"
#include "dsm/virtual_scanner/virtual_scanner_progress.h"
#include "dsm/virtual_scanner/virtual_scanner_session.h"

namespace Pictavo::Dsm::VirtualScanner {

namespace {

TDCFrame FrameInUnits(const BedFrame& frame, const ScannerSettings& settings) {
  const auto horizontal = [&](double inches) {
    return DoubleToFix32(InchesToUnits(inches, settings.units, settings.xDpi));
  };
  const auto vertical = [&](double inches) {
    return DoubleToFix32(InchesToUnits(inches, settings.units, settings.yDpi));
  };
  return TDCFrame{horizontal(frame.left), vertical(frame.top), horizontal(frame.right), vertical(frame.bottom)};
}

BedFrame FrameInInches(const TDCFrame& frame, const ScannerSettings& settings) {
  const auto horizontal = [&](TTWFix32 value) {
    return UnitsToInches(Fix32ToDouble(value), settings.units, settings.xDpi);
  };
  const auto vertical = [&](TTWFix32 value) {
    return UnitsToInches(Fix32ToDouble(value), settings.units, settings.yDpi);
  };
  return BedFrame{horizontal(frame.Left), vertical(frame.Top), horizontal(frame.Right), vertical(frame.Bottom)};
}

void DescribeLayout(TDCImageLayout& layout, const BedFrame& frame, const ScannerSettings& settings,
                    std::uint32_t pageNumber) {
  layout.Frame = FrameInUnits(frame, settings);
  layout.DocumentNumber = 1;
  layout.PageNumber = pageNumber;
  layout.FrameNumber = 1;
}

// A frame reaching beyond the bed is cut to it, as real scanners do (TWRC_CHECKSTATUS); one
// that is empty, inverted or wholly off the bed cannot be scanned.
TripletResult TakeFrame(ScannerSettings& settings, const BedFrame& wanted) {
  if (!(wanted.right > wanted.left) || !(wanted.bottom > wanted.top)) return Refused(TWCC_BADVALUE);
  const BedFrame taken{std::clamp(wanted.left, 0.0, kBedWidthInches), std::clamp(wanted.top, 0.0, kBedHeightInches),
                       std::clamp(wanted.right, 0.0, kBedWidthInches),
                       std::clamp(wanted.bottom, 0.0, kBedHeightInches)};
  if (!(taken.right > taken.left) || !(taken.bottom > taken.top)) return Refused(TWCC_BADVALUE);
  settings.frame = taken;
  // The slack covers the rounding of a TW_FIX32 in centimetres or points.
  constexpr double kSlackInches = 1e-4;
  const bool cut = std::abs(taken.left - wanted.left) > kSlackInches || std::abs(taken.top - wanted.top) > kSlackInches ||
                   std::abs(taken.right - wanted.right) > kSlackInches ||
                   std::abs(taken.bottom - wanted.bottom) > kSlackInches;
  return cut ? TripletResult{TWRC_CHECKSTATUS, TWCC_BADVALUE} : kSucceeded;
}

}  // namespace

TripletResult ScannerSession::DescribeImage(TDCImageInfo& info) {
  const ImageGeometry image = ScannedImageGeometry(FSettings);
  info = TDCImageInfo{};
  info.XResolution = DoubleToFix32(DpiToUnits(image.xDpi, FSettings.units));
  info.YResolution = DoubleToFix32(DpiToUnits(image.yDpi, FSettings.units));
  info.ImageWidth = image.width;
  info.ImageLength = image.length;
  const bool colour = FSettings.pixelType == TWPT_RGB;
  info.SamplesPerPixel = colour ? 3 : 1;
  const std::uint16_t bitsPerPixel = BitsPerPixel(FSettings);
  for (int sample = 0; sample < info.SamplesPerPixel; ++sample) {
    info.BitsPerSample[sample] = static_cast<TW_INT16>(colour ? 8 : bitsPerPixel);
  }
  info.BitsPerPixel = static_cast<TW_INT16>(bitsPerPixel);
  info.Planar = 0;  // samples are interleaved
  info.PixelType = static_cast<TW_INT16>(FSettings.pixelType);
  info.Compression = StripCompression(FSettings);
  return kSucceeded;
}

TripletResult ScannerSession::Layout(TW_UINT16 msg, TDCImageLayout& layout) {
  switch (msg) {
    case MSG_GET:
    case MSG_GETDEFAULT:
      DescribeLayout(layout, msg == MSG_GET ? FSettings.frame : BedFrame{}, FSettings, FPagesDone + 1);
      return kSucceeded;
    case MSG_SET: {
      const TripletResult result = TakeFrame(FSettings, FrameInInches(layout.Frame, FSettings));
      // A frame of the application's own is no paper size (TWAIN's rule).
      if (result.returnCode != TWRC_FAILURE) FSettings.paperSize = TWSS_NONE;
      // The numbers are the scanner's to count; the application learns the frame taken.
      if (result.returnCode != TWRC_FAILURE) DescribeLayout(layout, FSettings.frame, FSettings, FPagesDone + 1);
      return result;
    }
    default:  // MSG_RESET
      FSettings.frame = BedFrame{};
      FSettings.paperSize = TWSS_NONE;
      DescribeLayout(layout, FSettings.frame, FSettings, FPagesDone + 1);
      return kSucceeded;
  }
}

TripletResult ScannerSession::TransferNative(TW_HANDLE& handle) {
  const ImageGeometry image = ScannedImageGeometry(FSettings);
  const auto dots = static_cast<std::uint64_t>(image.width) * static_cast<std::uint64_t>(image.length);
  // The page stays in the feeder after a refusal: MSG_ENDXFER drops it, or a smaller frame or
  // resolution in the next session scans it.
  if (dots > kMaxImagePixels) return Refused(TWCC_LOWMEMORY);
  HGLOBAL dib{};
  {
    const Canvas chart = ScannedChart(FSettings, FPagesDone);
    dib = BuildDib(chart, FSettings, Memory());
  }
  if (!dib) return Refused(TWCC_LOWMEMORY);
  handle = dib;
  if (FSettings.indicators) ShowPageProgress(FPagesDone + 1, image.width, image.length);
  return TripletResult{TWRC_XFERDONE, TWCC_SUCCESS};
}

}  // namespace Pictavo::Dsm::VirtualScanner
