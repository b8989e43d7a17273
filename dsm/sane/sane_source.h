#pragma once
// One SANE device as a TWAIN source, for one application at a time, on the sources' core
// (dsm/source_kit/source_session.h): what is its own are the open device, the settings the
// source keeps and the batch of one acquisition.
//
// A page is started (sane_start) when the source becomes ready to transfer it: at
// MSG_ENABLEDS and at MSG_ENDXFER while more pages are wanted. So DAT_IMAGEINFO describes the
// page from sane_get_parameters after sane_start (backend fault SB-4), and an empty feeder
// (SANE_STATUS_NO_DOCS) ends the batch with a pending count of 0 instead of a failed transfer.
// A failure to start is reported by the transfer of that page. MSG_ENDXFER ending the batch, MSG_RESET, disabling and
// closing call sane_cancel: the device is never left scanning.
#include <memory>
#include <optional>
#include <string>

#include "dsm/sane/sane_caps.h"
#include "dsm/sane/sane_device.h"
#include "dsm/sane/sane_options.h"
#include "dsm/sane/sane_runtime.h"
#include "dsm/sane/sane_status.h"
#include "dsm/sane/sane_strips.h"
#include "dsm/source_kit/source_session.h"

namespace Pictavo::Dsm::Sane {

// A SANE status as a triplet's answer (dsm/sane/sane_status.h).
inline TripletResult FromStatus(SANE_Status status) {
  const TwainOutcome outcome = OutcomeOf(status);
  return TripletResult{outcome.returnCode, outcome.conditionCode};
}

// The source's identity for the device; the manager adds the Id.
TDCIdentity IdentityOf(const DeviceInfo& device);

class SaneSource final : public SourceSession {
 public:
  explicit SaneSource(std::string deviceName) : FDeviceName(std::move(deviceName)) {}

 private:
  // Session (sane_source.cpp).
  TripletResult OpenDevice() override;
  void CloseDevice() override {
    FStrips.reset();
    FDevice.reset();  // sane_cancel, then sane_close
  }
  TripletResult Negotiate(TW_UINT16 msg, TTWCapability& capability) override;
  void Enable(const TDCUserInterface& userInterface) override;
  void Disable() override { EndBatch(); }
  void EndTransfer() override;
  void ResetTransfers() override { EndBatch(); }
  TW_UINT16 PendingCount() const override;

  // Image (sane_source_image.cpp).
  TripletResult DescribeImage(TDCImageInfo& info) override;
  TripletResult Layout(TW_UINT16 msg, TDCImageLayout& layout) override;
  TripletResult TransferNative(TW_HANDLE& handle) override;

  // Memory transfers (sane_source_strips.cpp).
  TW_UINT16 Mechanism() const override { return FSettings.xferMech; }
  std::optional<TDCSetupMemXfer> BufferSizes() const override;
  TripletResult TransferStrip(TDCImageMemXfer& strip, std::span<std::uint8_t> buffer) override;
  // A page the application leaves before its strips are all read.
  void DropStrips();

  // File transfers, written from the same strips (sane_source_files.cpp).
  bool WritesFileFormat(TW_UINT16 format) const override { return format == TWFF_BMP || format == TWFF_TIFF; }
  TripletResult TransferFile(const std::string& fileName, TW_UINT16 format) override;
  void FileFormatChosen(TW_UINT16 format) override { FSettings.fileFormat = format; }

  // The batch of one acquisition.
  void StartPage();
  void EndBatch();
  bool FeederSelected() const;

  std::string FDeviceName;
  std::optional<SaneDevice> FDevice;
  SourceSettings FSettings;
  OptionDefaults FDefaults;

  // Batch.
  int FPagesWanted = 0;      // -1: until the feeder is empty
  unsigned FPagesDone = 0;
  bool FPageStarted = false;
  std::optional<SANE_Status> FPageFailure;  // the page could not be started or read
  bool FBatchOver = true;
  // The memory transfer of the current page, once its first strip was asked for; it reads
  // from FDevice, so it goes first.
  std::unique_ptr<SaneStrips> FStrips;
};

}  // namespace Pictavo::Dsm::Sane
