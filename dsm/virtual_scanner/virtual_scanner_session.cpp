// The virtual scanner's own part of a session: opening, capabilities, enabling with or without
// the dialog, and the pages of a batch.
#include "dsm/virtual_scanner/virtual_scanner_session.h"

#include <algorithm>

#include "dsm/source_kit/scan_prompt.h"
#include "dsm/virtual_scanner/virtual_scanner.h"

namespace Pictavo::Dsm::VirtualScanner {

TripletResult ScannerSession::OpenDevice() {
  FSettings = DefaultSettings();  // every session starts from the scanner's defaults
  LoadFeeder();
  return kSucceeded;
}

TripletResult ScannerSession::Negotiate(TW_UINT16 msg, TTWCapability& capability) {
  return NegotiateCapability(msg, capability, FSettings, DeviceFacts{FSheetsLeft > 0}, Memory());
}

void ScannerSession::Enable(const TDCUserInterface& userInterface) {
  LoadFeeder();
  if (userInterface.ShowUI != 0 &&
      RunScanDialog(kVirtualScannerProductName, ParentWindow()) == DialogChoice::Cancel) {
    RequestFromApplication(MSG_CLOSEDSREQ);
  } else {
    RequestFromApplication(MSG_XFERREADY);
  }
}

void ScannerSession::WakeApplication() { Dsm::WakeApplication(ParentWindow()); }

void ScannerSession::LoadFeeder() {
  // The operator puts the stack back for every acquisition; without the feeder one sheet lies
  // on the glass.
  FSheetsLeft = FSettings.feederEnabled ? kFeederSheets : 1;
  FPagesWanted = FSettings.xferCount;
  FPagesDone = 0;
}

void ScannerSession::EndTransfer() {
  FStrips.reset();  // the rest of a memory transfer is dropped with its page
  const bool front = !SideOfPage(FPagesDone, Duplexing()).back;
  if (FSheetsLeft > 0 && !(Duplexing() && front)) --FSheetsLeft;  // a sheet leaves after its last side
  if (FPagesWanted > 0) --FPagesWanted;
  ++FPagesDone;
}

std::int32_t ScannerSession::PagesLeft() const {
  if (!Duplexing()) return FSheetsLeft;
  const bool backNext = SideOfPage(FPagesDone, true).back;
  return FSheetsLeft * 2 - (backNext ? 1 : 0);
}

TW_UINT16 ScannerSession::PendingCount() const {
  const std::int32_t left = PagesLeft();
  if (left <= 0 || FPagesWanted == 0) return 0;
  // TWAIN's -1: the feeder decides, and only the glass knows how many sheets it holds.
  if (FPagesWanted < 0) return FSettings.feederEnabled ? 0xFFFF : static_cast<TW_UINT16>(left);
  return static_cast<TW_UINT16>(std::min(FPagesWanted, left));
}

}  // namespace Pictavo::Dsm::VirtualScanner
