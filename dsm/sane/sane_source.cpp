// The control triplets of a SANE source: opening and closing the device, capabilities,
// enabling with or without the dialog, events, status and pending transfers.
#include "dsm/sane/sane_source.h"

#include "dsm/sane/sane_status.h"
#include "dsm/source_kit/scan_prompt.h"
#include "protocol/record_string.h"

namespace Pictavo::Dsm::Sane {

TDCIdentity IdentityOf(const DeviceInfo& device) {
  TDCIdentity identity{};
  identity.Version.MajorNum = 1;
  identity.Version.MinorNum = 0;
  identity.Version.Language = TWLG_USA;
  identity.Version.Country = TWCY_USA;
  StoreRecordString(identity.Version.Info, "SANE");
  identity.ProtocolMajor = 2;
  identity.ProtocolMinor = 1;
  identity.SupportedGroups = DG_CONTROL | DG_IMAGE | DF_DS2;
  StoreRecordString(identity.Manufacturer, device.vendor);
  StoreRecordString(identity.ProductFamily, device.model);
  StoreRecordString(identity.ProductName, device.name);
  return identity;
}

TripletResult SaneSource::OpenDevice() {
  if (!EnsureSane()) return Refused(TWCC_BUMMER);
  SANE_Status status = SANE_STATUS_GOOD;
  FDevice = SaneDevice::Open(FDeviceName, status);
  if (!FDevice) {
    // A device that went away since it was listed is not online any more.
    return status == SANE_STATUS_INVAL ? Refused(TWCC_CHECKDEVICEONLINE) : FromStatus(status);
  }
  FSettings = SourceSettings{};
  FDefaults = ReadDefaults(*FDevice);
  FBatchOver = true;
  return kSucceeded;
}

TripletResult SaneSource::Negotiate(TW_UINT16 msg, TTWCapability& capability) {
  CapabilityContext context{*FDevice, FSettings, FDefaults};
  return NegotiateCapability(msg, capability, context, Memory());
}

void SaneSource::Enable(const TDCUserInterface& userInterface) {
  if (userInterface.ShowUI != 0 && RunScanDialog(FDeviceName, ParentWindow()) == DialogChoice::Cancel) {
    RequestFromApplication(MSG_CLOSEDSREQ);
    return;
  }
  // Without the feeder one page lies on the glass, whatever the count.
  FPagesWanted = FeederSelected() ? FSettings.xferCount : 1;
  FPagesDone = 0;
  FBatchOver = false;
  StartPage();
  if (FBatchOver) {
    RequestFromApplication(MSG_CLOSEDSREQ);  // nothing to scan: the acquisition is over
  } else {
    RequestFromApplication(MSG_XFERREADY);
  }
}

void SaneSource::EndTransfer() {
  // The page is done with, transferred or not; the next one is started while one is wanted.
  DropStrips();
  FPageStarted = false;
  ++FPagesDone;
  if (FPagesWanted > 0) --FPagesWanted;
  if (FPageFailure || FPagesWanted == 0) {
    EndBatch();  // a failed page ends the batch: the device said something is wrong
  } else {
    StartPage();
  }
}

void SaneSource::StartPage() {
  FPageFailure.reset();
  FDevice->RememberValues();  // the device refuses its options while it scans
  const SANE_Status status = FDevice->Start();
  if (status == SANE_STATUS_GOOD) {
    FPageStarted = true;
    return;
  }
  if (status == SANE_STATUS_NO_DOCS && FPagesDone > 0) {
    EndBatch();  // the feeder is empty: the batch is complete
    return;
  }
  // Reported by this page's transfer; the device is not left half started.
  FDevice->Cancel();
  FPageFailure = status;
}

void SaneSource::EndBatch() {
  FStrips.reset();
  if (FDevice) FDevice->Cancel();
  FPageStarted = false;
  FPagesWanted = 0;
  FBatchOver = true;
}

bool SaneSource::FeederSelected() const {
  const auto kind = CurrentSourceKind(*FDevice);
  return kind && IsFeeder(*kind);
}

TW_UINT16 SaneSource::PendingCount() const {
  if (FBatchOver || FPagesWanted == 0) return 0;
  // -1 on a feeder: only the feeder knows how many sheets it holds.
  if (FPagesWanted < 0) return 0xFFFF;
  return static_cast<TW_UINT16>(FPagesWanted);
}

}  // namespace Pictavo::Dsm::Sane
