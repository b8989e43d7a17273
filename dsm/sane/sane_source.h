#pragma once
// One SANE device as a TWAIN source, for one application at a time: its TWAIN state (3 closed,
// 4 open, 5 enabled, 6 transfer ready, 7 transferring), the open device, the settings the
// source keeps, the batch of one acquisition and the condition DAT_STATUS reports. Each
// triplet has one method named after it (dsm/source_kit/triplet_routing.h); one out of
// sequence is refused with TWCC_SEQERROR.
//
// A page is started (sane_start) when the source becomes ready to transfer it: at
// MSG_ENABLEDS and at MSG_ENDXFER while more pages are wanted. So DAT_IMAGEINFO describes the
// page from sane_get_parameters after sane_start, and an empty feeder (SANE_STATUS_NO_DOCS)
// ends the batch with a pending count of 0 instead of a failed transfer. A failure to start is
// reported by the transfer of that page. MSG_ENDXFER ending the batch, MSG_RESET, disabling and
// closing call sane_cancel: the device is never left scanning.
#include <optional>
#include <string>

#include "dsm/sane/sane_caps.h"
#include "dsm/sane/sane_device.h"
#include "dsm/sane/sane_options.h"
#include "dsm/sane/sane_runtime.h"
#include "dsm/sane/sane_status.h"
#include "dsm/source_interface.h"
#include "dsm/source_kit/triplet_routing.h"
#include "protocol/triplet_states.h"

namespace Pictavo::Dsm::Sane {

// A SANE status as a triplet's answer (dsm/sane/sane_status.h).
inline TripletResult FromStatus(SANE_Status status) {
  const TwainOutcome outcome = OutcomeOf(status);
  return TripletResult{outcome.returnCode, outcome.conditionCode};
}

// The source's identity for the device; the manager adds the Id.
TDCIdentity IdentityOf(const DeviceInfo& device);

class SaneSource {
 public:
  explicit SaneSource(std::string deviceName) : FDeviceName(std::move(deviceName)) {}

  TW_UINT16 Handle(PDCIdentity origin, const TDCIdentity& self, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                   TW_MEMREF data);
  bool Closed() const { return FState == TSourceState::Closed; }

 private:
  template <class Source>
  friend TripletResult Dsm::RouteTriplet(Source&, PDCIdentity, TW_UINT32, TW_UINT16, TW_UINT16, TW_MEMREF);

  bool InState(TSourceState first, TSourceState last) const { return FState >= first && FState <= last; }

  // Control triplets (sane_source.cpp).
  TripletResult SetEntryPoint(const TDCEntryPoint* entryPoint);
  // The source's own identity is the one pDest carries (Handle).
  TripletResult OpenDS(const TDCIdentity* application, const TDCIdentity* identity);
  TripletResult CloseDS();
  // Every message goes to NegotiateCapability, an unknown one too (sane_caps.cpp).
  TripletResult Capability(TW_UINT16 msg, TTWCapability* capability);
  TripletResult EnableDS(const TDCUserInterface* userInterface);
  TripletResult DisableDS();
  TripletResult ProcessEvent(TDCEvent* event);
  TripletResult GetStatus(TDCStatus* status);
  TripletResult PendingXfers(TW_UINT16 msg, TDCPendingXfers* pending);

  // Image triplets (sane_source_image.cpp).
  TripletResult GetImageInfo(TDCImageInfo* info);
  TripletResult ImageLayout(TW_UINT16 msg, TDCImageLayout* layout);
  TripletResult NativeTransfer(TW_HANDLE* handle);

  void RequestFromApplication(TW_UINT16 msg);
  bool CallManager(TW_UINT16 msg);

  // The batch of one acquisition.
  void StartPage();
  void EndBatch();
  bool FeederSelected() const;
  TW_UINT16 PendingCount() const;

  std::string FDeviceName;
  TSourceState FState = TSourceState::Closed;
  TDCIdentity FSelf{};
  TDCIdentity FApplication{};
  std::optional<TDCEntryPoint> FEntryPoint;
  std::optional<SaneDevice> FDevice;
  SourceSettings FSettings;
  OptionDefaults FDefaults;
  TW_UINT16 FUndeliveredRequest = MSG_NULL;
  TW_UINT16 FConditionCode = TWCC_SUCCESS;

  // Batch.
  int FPagesWanted = 0;      // -1: until the feeder is empty
  unsigned FPagesDone = 0;
  bool FPageStarted = false;
  std::optional<SANE_Status> FPageFailure;  // the page could not be started or read
  bool FBatchOver = true;
};

}  // namespace Pictavo::Dsm::Sane
