#pragma once
// One application's session with the virtual scanner: its TWAIN state (3 closed, 4 open,
// 5 enabled, 6 transfer ready, 7 transferring), the negotiated settings, the sheets in the
// feeder, and the condition code that DAT_STATUS reports. Each triplet has one method named
// after it (dsm/source_kit/triplet_routing.h); a triplet out of sequence is refused with
// TWCC_SEQERROR.
#include <cstdint>
#include <optional>

#include "dsm/source_interface.h"
#include "dsm/source_kit/triplet_routing.h"
#include "dsm/virtual_scanner/virtual_scanner_caps.h"
#include "dsm/virtual_scanner/virtual_scanner_settings.h"
#include "protocol/triplet_states.h"

namespace Pictavo::Dsm::VirtualScanner {

// Who the scanner is; the manager adds the Id.
TDCIdentity ScannerIdentity();

class ScannerSession {
 public:
  TW_UINT16 Handle(PDCIdentity origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);

 private:
  template <class Source>
  friend TripletResult Dsm::RouteTriplet(Source&, PDCIdentity, TW_UINT32, TW_UINT16, TW_UINT16, TW_MEMREF);

  // Whether TWAIN allows the triplet in the session's state (protocol/triplet_states.h).
  bool ValidNow(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg) const { return ListedAsValidIn(FState, dg, dat, msg); }
  // The state a successful answer leads to.
  void Advance(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_UINT16 rc, const void* data) {
    FState = StateAfter(FState, dg, dat, msg, rc, data);
  }

  // Control triplets (virtual_scanner_session.cpp).
  TripletResult GetIdentity(TDCIdentity* identity) const;
  TripletResult SetEntryPoint(const TDCEntryPoint* entryPoint);
  TripletResult OpenDS(const TDCIdentity* application, const TDCIdentity* self);
  TripletResult CloseDS();
  TripletResult Capability(TW_UINT16 msg, TTWCapability* capability);
  TripletResult EnableDS(const TDCUserInterface* userInterface);
  TripletResult DisableDS();
  TripletResult ProcessEvent(TDCEvent* event);
  TripletResult GetStatus(TDCStatus* status);
  TripletResult PendingXfers(TW_UINT16 msg, TDCPendingXfers* pending);

  // Image triplets (virtual_scanner_image.cpp).
  TripletResult GetImageInfo(TDCImageInfo* info) const;
  TripletResult ImageLayout(TW_UINT16 msg, TDCImageLayout* layout);
  TripletResult NativeTransfer(TW_HANDLE* handle);

  // Requests to the application through the manager: MSG_XFERREADY, MSG_CLOSEDSREQ. One the
  // manager did not take is handed over at the next MSG_PROCESSEVENT.
  void RequestFromApplication(TW_UINT16 msg);
  bool CallManager(TW_UINT16 msg);

  // The batch of one acquisition.
  void LoadFeeder();
  void FinishPage();
  TW_UINT16 PendingCount() const;

  TSourceState FState = TSourceState::Closed;
  TDCIdentity FSelf{};         // as the manager identified the scanner at MSG_OPENDS
  TDCIdentity FApplication{};  // the application of the session
  std::optional<TDCEntryPoint> FEntryPoint;
  ScannerSettings FSettings;
  std::int32_t FSheetsLeft = 0;
  std::int32_t FPagesWanted = 0;  // -1: until the feeder is empty
  std::uint32_t FPagesDone = 0;
  TW_UINT16 FUndeliveredRequest = MSG_NULL;
  std::uint32_t FParentWindow = 0;  // the application's window of MSG_ENABLEDS
  TW_UINT16 FConditionCode = TWCC_SUCCESS;
};

}  // namespace Pictavo::Dsm::VirtualScanner
