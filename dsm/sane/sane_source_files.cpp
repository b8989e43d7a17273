// The file transfer of a SANE source: the started page written into the application's file as
// its strips are read from the device (dsm/sane/sane_source_strips.cpp), never held whole.
// The core (dsm/source_kit/source_session.cpp) checks the triplets and the states, and keeps
// the file's name and format.
#include <vector>

#include "dsm/sane/sane_page.h"
#include "dsm/sane/sane_source.h"
#include "dsm/source_kit/page_file.h"

namespace Pictavo::Dsm::Sane {
namespace {

// The file holds the page the native transfer gives: its depth, its colour table, its
// resolution.
std::optional<PageFileShape> FileShapeOf(const SANE_Parameters& parameters, bool vanilla, const SaneDevice& device) {
  const std::optional<PageShape> page = ShapeOf(parameters);
  if (!page) return std::nullopt;
  PageFileShape shape;
  shape.width = page->width;
  shape.height = page->length;
  shape.bitCount = DeliveredBitDepth(page->pixelType);
  shape.table = PageColourTable(page->pixelType, vanilla);
  shape.xPelsPerMeter = PelsPerMetre(ResolutionDpi(device, Axis::X).value_or(0.0));
  shape.yPelsPerMeter = PelsPerMetre(ResolutionDpi(device, Axis::Y).value_or(0.0));
  return shape;
}

}  // namespace

TripletResult SaneSource::TransferFile(const std::string& fileName, TW_UINT16 format) {
  if (FPageFailure) return FromStatus(*FPageFailure);
  if (!FPageStarted) return Refused(TWCC_SEQERROR);
  SANE_Parameters parameters{};
  const SANE_Status status = FDevice->Parameters(parameters);
  const std::optional<PageFileShape> shape =
      status == SANE_STATUS_GOOD ? FileShapeOf(parameters, FSettings.pixelFlavor == TWPF_VANILLA, *FDevice) : std::nullopt;
  const std::optional<TDCSetupMemXfer> sizes = StripBufferSizes(parameters);
  if (!shape || !sizes) {
    // Parameters that make no sense: the page is lost, as its native transfer would be.
    FPageStarted = false;
    FDevice->Cancel();
    FPageFailure = status == SANE_STATUS_GOOD ? SANE_STATUS_IO_ERROR : status;
    return FromStatus(*FPageFailure);
  }
  // Nothing is read before the file is there: a name that cannot be written leaves the page
  // for another name or another mechanism.
  PageFile file;
  if (const TW_UINT16 failure = file.Begin(fileName, format, *shape); failure != TWCC_SUCCESS) return Refused(failure);
  const std::size_t rowBytes = PageFileRowBytes(*shape);
  std::vector<std::uint8_t> buffer(sizes->Preferred);
  // Once the page was read in part, it cannot be read again: a file that fails loses it.
  const auto lose = [this](TW_UINT16 failure) {
    DropStrips();
    FPageStarted = false;
    FPageFailure = SANE_STATUS_IO_ERROR;
    return Refused(failure);
  };
  for (;;) {
    TDCImageMemXfer strip{};
    const TripletResult read = TransferStrip(strip, buffer);
    // A read that fails or is cancelled ended the page (or the batch) already; the file goes.
    if (read.returnCode != TWRC_SUCCESS && read.returnCode != TWRC_XFERDONE) return read;
    if (strip.BytesPerRow != rowBytes || strip.Columns != static_cast<TW_UINT32>(shape->width) ||
        std::size_t{strip.Rows} * rowBytes > buffer.size()) {
      return lose(TWCC_OPERATIONERROR);
    }
    for (TW_UINT32 y = 0; y < strip.Rows; ++y) {
      const TW_UINT16 written = file.WriteRow(std::span(buffer).subspan(y * rowBytes, rowBytes));
      if (written != TWCC_SUCCESS) return lose(written);
    }
    if (read.returnCode == TWRC_XFERDONE) break;
  }
  // The page was read to its end: a file that cannot be completed loses it.
  if (const TW_UINT16 failure = file.Finish(); failure != TWCC_SUCCESS) {
    FPageFailure = SANE_STATUS_IO_ERROR;
    return Refused(failure);
  }
  return TripletResult{TWRC_XFERDONE, TWCC_SUCCESS};
}

}  // namespace Pictavo::Dsm::Sane
