// The control triplets of the virtual scanner's session: identity, opening and closing,
// capabilities, enabling with or without the dialog, events, status and pending transfers.
#include <algorithm>

#include "dsm/virtual_scanner/virtual_scanner_dialog.h"
#include "dsm/virtual_scanner/virtual_scanner_session.h"

namespace Pictavo::Dsm::VirtualScanner {

TripletResult ScannerSession::GetIdentity(TDCIdentity* identity) const {
  if (!identity) return kNoData;
  const TW_UINT32 id = identity->Id;  // the manager's to assign
  *identity = ScannerIdentity();
  identity->Id = id;
  return kSucceeded;
}

TripletResult ScannerSession::SetEntryPoint(const TDCEntryPoint* entryPoint) {
  // The manager sends its entry point before each opening; while a session runs it belongs to
  // that session's application, and a second one cannot be served.
  if (FState != TSourceState::Closed) return Refused(TWCC_MAXCONNECTIONS);
  if (!entryPoint || entryPoint->Size < sizeof(TDCEntryPoint)) return kNoData;
  FEntryPoint = *entryPoint;
  return kSucceeded;
}

TripletResult ScannerSession::OpenDS(const TDCIdentity* application, const TDCIdentity* self) {
  if (FState != TSourceState::Closed) return Refused(TWCC_MAXCONNECTIONS);
  if (!application || !self) return kNoData;
  FApplication = *application;
  FSelf = *self;
  FSettings = DefaultSettings();  // every session starts from the scanner's defaults
  FUndeliveredRequest = MSG_NULL;
  FState = TSourceState::Open;
  LoadFeeder();
  return kSucceeded;
}

TripletResult ScannerSession::CloseDS() {
  // Accepted in every open state: the manager closes a source whose application went away
  // without disabling it, and nothing of the session may outlive that.
  if (FState == TSourceState::Closed) return kOutOfSequence;
  FState = TSourceState::Closed;
  FUndeliveredRequest = MSG_NULL;
  FEntryPoint.reset();
  return kSucceeded;
}

TripletResult ScannerSession::Capability(TW_UINT16 msg, TTWCapability* capability) {
  // Before the state check, which knows no other message: one is a protocol error.
  if (!IsCapabilityMessage(msg)) return kUnknownTriplet;
  // Capabilities are negotiated while the source is open and not enabled; they can be read in
  // every state from then on.
  if (!ValidNow(DG_CONTROL, DAT_CAPABILITY, msg)) return kOutOfSequence;
  if (!capability) return kNoData;
  return NegotiateCapability(msg, *capability, FSettings, DeviceFacts{FSheetsLeft > 0});
}

TripletResult ScannerSession::EnableDS(const TDCUserInterface* userInterface) {
  if (!ValidNow(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS)) return kOutOfSequence;
  if (!userInterface) return kNoData;
  LoadFeeder();
  FParentWindow = HandleValue(userInterface->hParent);
  Advance(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, TWRC_SUCCESS, userInterface);
  const bool showDialog = userInterface->ShowUI != 0;
  if (showDialog && RunScanDialog(HandleValue(userInterface->hParent)) == DialogChoice::Cancel) {
    RequestFromApplication(MSG_CLOSEDSREQ);
  } else {
    RequestFromApplication(MSG_XFERREADY);
  }
  return kSucceeded;
}

TripletResult ScannerSession::DisableDS() {
  // A transfer in progress is ended first.
  if (!ValidNow(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS)) return kOutOfSequence;
  Advance(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, TWRC_SUCCESS, nullptr);
  FUndeliveredRequest = MSG_NULL;
  return kSucceeded;
}

TripletResult ScannerSession::ProcessEvent(TDCEvent* event) {
  constexpr TripletResult kNotOurs{TWRC_NOTDSEVENT, TWCC_SUCCESS};
  if (!ValidNow(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT)) return kOutOfSequence;
  if (!event) return kNoData;
  event->TWMessage = MSG_NULL;  // the prompt runs on the terminal: no window message is ours
  if (FUndeliveredRequest == MSG_NULL) return kNotOurs;
  const TW_UINT16 request = FUndeliveredRequest;
  FUndeliveredRequest = MSG_NULL;
  if (FEntryPoint) {
    RequestFromApplication(request);  // the manager may take it now
    return kNotOurs;
  }
  // A manager without callbacks hears of the request the way TWAIN 1 sources tell it.
  if (request == MSG_XFERREADY) FState = TSourceState::TransferReady;
  event->TWMessage = request;
  return TripletResult{TWRC_DSEVENT, TWCC_SUCCESS};
}

TripletResult ScannerSession::GetStatus(TDCStatus* status) { return ReportCondition(status, FConditionCode); }

TripletResult ScannerSession::PendingXfers(TW_UINT16 msg, TDCPendingXfers* pending) {
  if (!pending) return kNoData;
  if (msg != MSG_GET && msg != MSG_ENDXFER && msg != MSG_RESET) {
    return Refused(TWCC_BADPROTOCOL);  // MSG_STOPFEEDER: the feeder runs to the count
  }
  if (!ValidNow(DG_CONTROL, DAT_PENDINGXFERS, msg)) return kOutOfSequence;
  if (msg == MSG_ENDXFER) FinishPage();  // in state 6 the page that was not transferred is dropped
  if (msg == MSG_RESET) FPagesWanted = 0;
  pending->Count = PendingCount();
  pending->EOJ = 0;
  Advance(DG_CONTROL, DAT_PENDINGXFERS, msg, TWRC_SUCCESS, pending);
  return kSucceeded;
}

void ScannerSession::RequestFromApplication(TW_UINT16 msg) {
  // The state moves before the call, so that a manager that answers at once sees it.
  const TSourceState before = FState;
  if (msg == MSG_XFERREADY) FState = TSourceState::TransferReady;
  if (!CallManager(msg)) {
    FState = before;
    FUndeliveredRequest = msg;
    WakeApplication(FParentWindow);  // so that a MSG_PROCESSEVENT comes to take it
  }
}

bool ScannerSession::CallManager(TW_UINT16 msg) {
  if (!FEntryPoint || !FEntryPoint->DSM_Entry) return false;
  return FEntryPoint->DSM_Entry(&FSelf, &FApplication, DG_CONTROL, DAT_NULL, msg, nullptr) == TWRC_SUCCESS;
}

void ScannerSession::LoadFeeder() {
  // The operator puts the stack back for every acquisition; without the feeder one sheet lies
  // on the glass.
  FSheetsLeft = FSettings.feederEnabled ? kFeederSheets : 1;
  FPagesWanted = FSettings.xferCount;
  FPagesDone = 0;
}

void ScannerSession::FinishPage() {
  if (FSheetsLeft > 0) --FSheetsLeft;
  if (FPagesWanted > 0) --FPagesWanted;
  ++FPagesDone;
}

TW_UINT16 ScannerSession::PendingCount() const {
  if (FSheetsLeft <= 0 || FPagesWanted == 0) return 0;
  // TWAIN's -1: the feeder decides, and only the glass knows how many sheets it holds.
  if (FPagesWanted < 0) return FSettings.feederEnabled ? 0xFFFF : static_cast<TW_UINT16>(FSheetsLeft);
  return static_cast<TW_UINT16>(std::min(FPagesWanted, FSheetsLeft));
}

}  // namespace Pictavo::Dsm::VirtualScanner
