// The memory transfer of a SANE source: the started page in strips of whole rows, read from the
// device as they are asked for (dsm/sane/sane_strips.h). The core
// (dsm/source_kit/source_session.cpp) checks the triplets, the lent buffers and the states.
#include "dsm/sane/sane_source.h"

namespace Pictavo::Dsm::Sane {

std::optional<TDCSetupMemXfer> SaneSource::BufferSizes() const {
  SANE_Parameters parameters{};
  if (FDevice && FDevice->Parameters(parameters) == SANE_STATUS_GOOD) {
    if (const auto sizes = StripBufferSizes(parameters)) return sizes;
  }
  // Parameters that make no sense fail the page at its first strip; the sizes stay sound.
  return StripBufferSizes(SANE_Parameters{SANE_FRAME_GRAY, SANE_TRUE, 1, 1, 1, 8});
}

TripletResult SaneSource::TransferStrip(TDCImageMemXfer& strip, std::span<std::uint8_t> buffer) {
  // A page that failed stays failed: asking again does not feed another sheet.
  if (FPageFailure) return FromStatus(*FPageFailure);
  if (!FStrips) {
    if (!FPageStarted) return Refused(TWCC_SEQERROR);
    FStrips = std::make_unique<SaneStrips>(*FDevice, FSettings.pixelFlavor == TWPF_VANILLA, Memory());
  }
  const StripRead read = FStrips->Next(strip, buffer);
  if (read.tooSmall) return Refused(TWCC_BADVALUE);  // nothing read: a larger buffer may follow
  if (read.status != SANE_STATUS_GOOD) {
    FStrips.reset();
    FPageStarted = false;
    FDevice->Cancel();  // nothing more of the page is handed on, and the device stops
    if (read.status == SANE_STATUS_CANCELLED) {
      EndBatch();
      return TripletResult{TWRC_CANCEL, TWCC_SUCCESS};
    }
    FPageFailure = read.status;
    return FromStatus(read.status);
  }
  if (!read.last) return kSucceeded;
  FStrips.reset();  // the frame was read to its end
  FPageStarted = false;
  return TripletResult{TWRC_XFERDONE, TWCC_SUCCESS};
}

void SaneSource::DropStrips() {
  if (!FStrips) return;
  // Left part way: the rest of the frame is not read, so the device is stopped before the
  // next page starts.
  FStrips.reset();
  FDevice->Cancel();
}

}  // namespace Pictavo::Dsm::Sane
