// The control triplets of a SANE source: opening and closing the device, capabilities,
// enabling with or without the dialog, events, status and pending transfers.
#include "dsm/sane/sane_source.h"

#include "dsm/sane/sane_status.h"
#include "dsm/virtual_scanner/virtual_scanner_dialog.h"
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

TW_UINT16 SaneSource::Handle(PDCIdentity origin, const TDCIdentity& self, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                             TW_MEMREF data) {
  if (dg == DG_CONTROL && (dat == DAT_ENTRYPOINT || (dat == DAT_IDENTITY && msg == MSG_OPENDS))) FSelf = self;
  return AnswerTriplet(*this, FConditionCode, origin, dg, dat, msg, data);
}

TripletResult SaneSource::SetEntryPoint(const TDCEntryPoint* entryPoint) {
  if (FState != TSourceState::Closed) return Refused(TWCC_MAXCONNECTIONS);
  if (!entryPoint || entryPoint->Size < sizeof(TDCEntryPoint)) return kNoData;
  FEntryPoint = *entryPoint;
  return kSucceeded;
}

TripletResult SaneSource::OpenDS(const TDCIdentity* application, const TDCIdentity* /*identity*/) {
  if (FState != TSourceState::Closed) return Refused(TWCC_MAXCONNECTIONS);
  if (!application) return kNoData;
  if (!EnsureSane()) return Refused(TWCC_BUMMER);
  SANE_Status status = SANE_STATUS_GOOD;
  FDevice = SaneDevice::Open(FDeviceName, status);
  if (!FDevice) {
    // A device that went away since it was listed is not online any more.
    return status == SANE_STATUS_INVAL ? Refused(TWCC_CHECKDEVICEONLINE) : FromStatus(status);
  }
  FApplication = *application;
  FSettings = SourceSettings{};
  FDefaults = ReadDefaults(*FDevice);
  FUndeliveredRequest = MSG_NULL;
  FBatchOver = true;
  FState = TSourceState::Open;
  return kSucceeded;
}

TripletResult SaneSource::CloseDS() {
  // Accepted in every open state: the manager closes a source whose application went away.
  if (FState == TSourceState::Closed) return kOutOfSequence;
  FDevice.reset();  // sane_cancel, then sane_close
  FState = TSourceState::Closed;
  FUndeliveredRequest = MSG_NULL;
  FEntryPoint.reset();
  return kSucceeded;
}

TripletResult SaneSource::Capability(TW_UINT16 msg, TTWCapability* capability) {
  if (!InState(TSourceState::Open, TSourceState::Transferring)) return kOutOfSequence;
  if ((msg == MSG_SET || msg == MSG_RESET) && FState != TSourceState::Open) return kOutOfSequence;
  if (!capability) return kNoData;
  CapabilityContext context{*FDevice, FSettings, FDefaults};
  return NegotiateCapability(msg, *capability, context);
}

TripletResult SaneSource::EnableDS(const TDCUserInterface* userInterface) {
  if (FState != TSourceState::Open) return kOutOfSequence;
  if (!userInterface) return kNoData;
  FState = TSourceState::Enabled;
  if (userInterface->ShowUI != 0 && VirtualScanner::RunScanDialog(FDeviceName) == VirtualScanner::DialogChoice::Cancel) {
    RequestFromApplication(MSG_CLOSEDSREQ);
    return kSucceeded;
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
  return kSucceeded;
}

TripletResult SaneSource::DisableDS() {
  if (FState != TSourceState::Enabled) return kOutOfSequence;
  EndBatch();
  FState = TSourceState::Open;
  FUndeliveredRequest = MSG_NULL;
  return kSucceeded;
}

TripletResult SaneSource::ProcessEvent(TDCEvent* event) {
  constexpr TripletResult kNotOurs{TWRC_NOTDSEVENT, TWCC_SUCCESS};
  if (!InState(TSourceState::Enabled, TSourceState::Transferring)) return kOutOfSequence;
  if (!event) return kNoData;
  event->TWMessage = MSG_NULL;
  if (FUndeliveredRequest == MSG_NULL) return kNotOurs;
  const TW_UINT16 request = FUndeliveredRequest;
  FUndeliveredRequest = MSG_NULL;
  if (FEntryPoint) {
    RequestFromApplication(request);
    return kNotOurs;
  }
  if (request == MSG_XFERREADY) FState = TSourceState::TransferReady;
  event->TWMessage = request;
  return TripletResult{TWRC_DSEVENT, TWCC_SUCCESS};
}

TripletResult SaneSource::GetStatus(TDCStatus* status) { return ReportCondition(status, FConditionCode); }

TripletResult SaneSource::PendingXfers(TW_UINT16 msg, TDCPendingXfers* pending) {
  if (!pending) return kNoData;
  switch (msg) {
    case MSG_GET:
      if (!InState(TSourceState::Open, TSourceState::Transferring)) return kOutOfSequence;
      break;
    case MSG_ENDXFER:
      if (!InState(TSourceState::TransferReady, TSourceState::Transferring)) return kOutOfSequence;
      // The page is done with, transferred or not; the next one is started while one is wanted.
      FPageStarted = false;
      ++FPagesDone;
      if (FPagesWanted > 0) --FPagesWanted;
      if (FPageFailure || FPagesWanted == 0) {
        EndBatch();  // a failed page ends the batch: the device said something is wrong
      } else {
        StartPage();
      }
      FState = PendingCount() == 0 ? TSourceState::Enabled : TSourceState::TransferReady;
      break;
    case MSG_RESET:
      if (FState != TSourceState::TransferReady) return kOutOfSequence;
      EndBatch();
      FState = TSourceState::Enabled;
      break;
    default:
      return Refused(TWCC_BADPROTOCOL);  // MSG_STOPFEEDER: the feeder runs to the count
  }
  pending->Count = PendingCount();
  pending->EOJ = 0;
  return kSucceeded;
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
  if (FDevice) FDevice->Cancel();
  FPageStarted = false;
  FPagesWanted = 0;
  FBatchOver = true;
}

bool SaneSource::FeederSelected() const { return CurrentSourceKind(*FDevice) == SourceKind::Feeder; }

TW_UINT16 SaneSource::PendingCount() const {
  if (FBatchOver || FPagesWanted == 0) return 0;
  // -1 on a feeder: only the feeder knows how many sheets it holds.
  if (FPagesWanted < 0) return 0xFFFF;
  return static_cast<TW_UINT16>(FPagesWanted);
}

void SaneSource::RequestFromApplication(TW_UINT16 msg) {
  const TSourceState before = FState;
  if (msg == MSG_XFERREADY) FState = TSourceState::TransferReady;
  if (!CallManager(msg)) {
    FState = before;
    FUndeliveredRequest = msg;
  }
}

bool SaneSource::CallManager(TW_UINT16 msg) {
  if (!FEntryPoint || !FEntryPoint->DSM_Entry) return false;
  return FEntryPoint->DSM_Entry(&FSelf, &FApplication, DG_CONTROL, DAT_NULL, msg, nullptr) == TWRC_SUCCESS;
}

}  // namespace Pictavo::Dsm::Sane
