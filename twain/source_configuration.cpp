// Applying the stored settings to a freshly opened source, and the capability probe.
#include "protocol/global_memory.h"
#include "protocol/record_string.h"
#include "twain/send_setting.h"
#include "twain/twain.h"

namespace Pictavo {

void TTwain::DCConfigureDS() {
  // Resolutions and units first, so that the layout the handler sees is in the configured units.
  SetXRes(FXRes);
  SetYRes(FYRes);
  SetUnits(FUnits);

  // The source's default layout (not its current one) goes to the handler, and back as it left it.
  TDCImageLayout layout{};
  if (CallSource(DG_IMAGE, DAT_IMAGELAYOUT, MSG_GETDEFAULT, &layout) == TWRC_SUCCESS && FOnLayout) {
    FOnLayout(FOwner, &layout);
    // Deliberately unchecked: a source that refuses the layout scans with its own.
    CallSource(DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &layout);
  }

  SetCapaOneValue(CAP_XFERCOUNT, TWTY_INT16, FXferCount);  // always sent, whatever its value
  // Each stored field goes straight through its table.
  SendStoredSetting(*this, TTwainSettings::Indicators);
  SendStoredSetting(*this, TTwainSettings::PixelType);
  SendStoredSetting(*this, TTwainSettings::BitDepth);
  SendStoredSetting(*this, TTwainSettings::BDReduction);
  SendStoredSetting(*this, TTwainSettings::Orientation);
  SendStoredSetting(*this, TTwainSettings::PixelFlavor);
  SendStoredSetting(*this, TTwainSettings::LightPath);

  // The document settings. The feeder before its automatic feeding, which needs it; the paper
  // size after the layout above, so that an explicit paper size decides the frame (the source
  // makes its frame follow the size) over the default layout an OnLayout handler sends back.
  SendStoredSetting(*this, TTwainSettings::FeederEnabled);
  SendStoredSetting(*this, TTwainSettings::AutoFeed);
  SendStoredSetting(*this, TTwainSettings::DuplexEnabled);
  SendStoredSetting(*this, TTwainSettings::PaperSize);
  SendImageControl(*this, kBrightnessTable, FBrightness);
  SendImageControl(*this, kContrastTable, FContrast);
  SendImageControl(*this, kThresholdTable, FThreshold);
  SendImageControl(*this, kRotationTable, FRotation);
}

namespace {

// Closes, however the probe is left, what the probe opened itself.
class TProbeCloser {
 public:
  explicit TProbeCloser(TTwain& twain) : FTwain(twain) {}
  ~TProbeCloser() {
    if (OpenedDS) FTwain.DCCloseDS();
    if (OpenedDSM) FTwain.DCCloseDSM();
  }
  TProbeCloser(const TProbeCloser&) = delete;
  TProbeCloser& operator=(const TProbeCloser&) = delete;

  bool OpenedDSM = false;
  bool OpenedDS = false;

 private:
  TTwain& FTwain;
};

}  // namespace

void TTwain::DCTestDS() {
  TProbeCloser closer(*this);
  if (!DSMOpen) closer.OpenedDSM = DCOpenDSM();
  if (DSMOpen && !DSOpen) {
    // The source named by FSourceName, or the default source; DCOpenDS reports a refusal.
    SourceID.Id = 0;
    StoreRecordString(SourceID.ProductName, {});
    closer.OpenedDS = DCOpenDS();
  }
  if (!DSOpen) return;
  TTWCapability capability{};
  capability.Cap = ICAP_XFERMECH;
  capability.ConType = TWON_DONTCARE16;
  capability.hContainer = TW_HANDLE{};
  if (CallSource(DG_CONTROL, DAT_CAPABILITY, MSG_GET, &capability) == TWRC_SUCCESS) {
    const TTwainBlock unread(FMemory, capability.hContainer);  // the answer alone matters
  } else {
    ExplainError(FParentWnd, "<GETCAPABILITY>");
  }
}

}  // namespace Pictavo
