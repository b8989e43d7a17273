// The image triplets of a SANE source: the coming image's description, the scan area, and the
// native transfer of a page.
#include <cmath>

#include "dsm/sane/sane_page.h"
#include "dsm/sane/sane_source.h"
#include "dsm/sane/sane_status.h"
#include "dsm/source_kit/units.h"
#include "protocol/fix32.h"

namespace Pictavo::Dsm::Sane {
namespace {

struct Dpi {
  double x, y;
};

Dpi DpiOf(const SaneDevice& device) {
  return {ResolutionDpi(device, Axis::X).value_or(0.0), ResolutionDpi(device, Axis::Y).value_or(0.0)};
}

TDCFrame FrameInUnits(const AreaInches& area, TW_UINT16 units, Dpi dpi) {
  const auto h = [&](double inches) { return DoubleToFix32(InchesToUnits(inches, units, dpi.x)); };
  const auto v = [&](double inches) { return DoubleToFix32(InchesToUnits(inches, units, dpi.y)); };
  return TDCFrame{h(area.left), v(area.top), h(area.right), v(area.bottom)};
}

AreaInches AreaOf(const TDCFrame& frame, TW_UINT16 units, Dpi dpi) {
  const auto h = [&](TTWFix32 value) { return UnitsToInches(Fix32ToDouble(value), units, dpi.x); };
  const auto v = [&](TTWFix32 value) { return UnitsToInches(Fix32ToDouble(value), units, dpi.y); };
  return AreaInches{h(frame.Left), v(frame.Top), h(frame.Right), v(frame.Bottom)};
}

}  // namespace

TripletResult SaneSource::DescribeImage(TDCImageInfo& info) {
  // After sane_start the parameters are the page's own; before (a page that did not start) they
  // are the backend's estimate.
  SANE_Parameters parameters{};
  const SANE_Status status = FDevice->Parameters(parameters);
  if (status != SANE_STATUS_GOOD) return FromStatus(status);
  const auto shape = ShapeOf(parameters);
  if (!shape) return Refused(TWCC_OPERATIONERROR);
  const Dpi dpi = DpiOf(*FDevice);
  info = TDCImageInfo{};
  info.XResolution = DoubleToFix32(DpiToUnits(dpi.x, FSettings.units));
  info.YResolution = DoubleToFix32(DpiToUnits(dpi.y, FSettings.units));
  info.ImageWidth = shape->width;
  info.ImageLength = shape->length;  // -1 for a hand scanner: known only at the end
  const bool colour = shape->pixelType == TWPT_RGB;
  const auto bitsPerPixel = static_cast<TW_INT16>(DeliveredBitDepth(shape->pixelType));
  const TW_INT16 bitsPerSample = colour ? 8 : bitsPerPixel;
  info.SamplesPerPixel = colour ? 3 : 1;
  for (int sample = 0; sample < info.SamplesPerPixel; ++sample) info.BitsPerSample[sample] = bitsPerSample;
  info.BitsPerPixel = bitsPerPixel;
  info.Planar = 0;
  info.PixelType = static_cast<TW_INT16>(shape->pixelType);
  info.Compression = TWCP_NONE;
  return kSucceeded;
}

TripletResult SaneSource::Layout(TW_UINT16 msg, TDCImageLayout& layout) {
  const auto describe = [&](const AreaInches& area) {
    layout.Frame = FrameInUnits(area, FSettings.units, DpiOf(*FDevice));
    layout.DocumentNumber = 1;
    layout.PageNumber = FPagesDone + 1;
    layout.FrameNumber = 1;
  };
  switch (msg) {
    case MSG_GET:
    case MSG_GETDEFAULT: {
      const auto area = msg == MSG_GET ? CurrentArea(*FDevice) : DefaultArea(*FDevice, FDefaults);
      if (!area) return Refused(TWCC_BADPROTOCOL);  // a device without a settable scan area
      describe(*area);
      return kSucceeded;
    }
    case MSG_SET: {
      const AreaInches wanted = AreaOf(layout.Frame, FSettings.units, DpiOf(*FDevice));
      // Infinite corners come from a frame in pixels of a device that has no resolution (SB-9).
      const bool finite = std::isfinite(wanted.left) && std::isfinite(wanted.top) && std::isfinite(wanted.right) &&
                          std::isfinite(wanted.bottom);
      if (!finite || !(wanted.right > wanted.left) || !(wanted.bottom > wanted.top)) return Refused(TWCC_BADVALUE);
      bool adjusted = false;
      if (!SetArea(*FDevice, wanted, adjusted)) return Refused(TWCC_BADPROTOCOL);
      const auto taken = CurrentArea(*FDevice);
      if (taken) describe(*taken);  // the application learns the area taken
      return adjusted ? TripletResult{TWRC_CHECKSTATUS, TWCC_BADVALUE} : kSucceeded;
    }
    default: {  // MSG_RESET
      RestoreDefaults(*FDevice, FDefaults, kAreaOptions);
      const auto area = CurrentArea(*FDevice);
      if (!area) return Refused(TWCC_BADPROTOCOL);
      describe(*area);
      return kSucceeded;
    }
  }
}

TripletResult SaneSource::TransferNative(TW_HANDLE& handle) {
  // A page that failed stays failed: asking again does not feed another sheet.
  if (FPageFailure) return FromStatus(*FPageFailure);
  if (!FPageStarted) return Refused(TWCC_SEQERROR);
  const Dpi dpi = DpiOf(*FDevice);
  PageOptions options;
  options.vanilla = FSettings.pixelFlavor == TWPF_VANILLA;
  options.xDpi = dpi.x;
  options.yDpi = dpi.y;
  options.memory = Memory();
  const PageResult page = ReadPage(*FDevice, options);
  FPageStarted = false;
  if (page.status != SANE_STATUS_GOOD) {
    FDevice->Cancel();  // nothing half read is handed on, and the device stops
    if (page.status == SANE_STATUS_CANCELLED) {
      EndBatch();
      return TripletResult{TWRC_CANCEL, TWCC_SUCCESS};  // the transfer is over as a done one is
    }
    FPageFailure = page.status;
    return FromStatus(page.status);
  }
  handle = page.dib;
  return TripletResult{TWRC_XFERDONE, TWCC_SUCCESS};
}

}  // namespace Pictavo::Dsm::Sane
