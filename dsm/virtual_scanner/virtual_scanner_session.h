#pragma once
// One application's session with the virtual scanner, on the sources' core
// (dsm/source_kit/source_session.h): what is the scanner's own are the negotiated settings, the
// sheets in the feeder and the pages of one acquisition.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "dsm/source_kit/source_session.h"
#include "dsm/virtual_scanner/virtual_scanner_caps.h"
#include "dsm/virtual_scanner/virtual_scanner_settings.h"
#include "dsm/virtual_scanner/virtual_scanner_strips.h"

namespace Pictavo::Dsm::VirtualScanner {

// Who the scanner is; the manager adds the Id.
TDCIdentity ScannerIdentity();

class ScannerSession final : public SourceSession {
 public:
  ScannerSession() = default;

 private:
  // Session (virtual_scanner_session.cpp).
  std::optional<TDCIdentity> OwnIdentity() const override { return ScannerIdentity(); }
  TripletResult OpenDevice() override;
  void CloseDevice() override { FStrips.reset(); }
  TripletResult Negotiate(TW_UINT16 msg, TTWCapability& capability) override;
  void Enable(const TDCUserInterface& userInterface) override;
  void Disable() override {}
  void EndTransfer() override;
  void ResetTransfers() override { FPagesWanted = 0; }
  TW_UINT16 PendingCount() const override;
  void WakeApplication() override;

  // Image (virtual_scanner_image.cpp).
  TripletResult DescribeImage(TDCImageInfo& info) override;
  TripletResult Layout(TW_UINT16 msg, TDCImageLayout& layout) override;
  TripletResult TransferNative(TW_HANDLE& handle) override;

  // Memory and file transfers (virtual_scanner_transfers.cpp).
  TW_UINT16 Mechanism() const override { return FSettings.xferMech; }
  std::optional<TDCSetupMemXfer> BufferSizes() const override;
  TripletResult TransferStrip(TDCImageMemXfer& strip, std::span<std::uint8_t> buffer) override;
  TripletResult DescribePalette(TDCPalette8& palette) override;
  bool WritesFileFormat(TW_UINT16 format) const override { return format == TWFF_BMP || format == TWFF_TIFF; }
  TripletResult TransferFile(const std::string& fileName, TW_UINT16 format) override;
  void FileFormatChosen(TW_UINT16 format) override { FSettings.fileFormat = format; }

  // The batch of one acquisition. With duplex (which needs the feeder) a sheet gives its front,
  // then its back, and leaves the feeder after its back.
  void LoadFeeder();
  bool Duplexing() const { return VirtualScanner::Duplexing(FSettings); }
  // The pages still in the feeder (or on the glass): both sides of each sheet with duplex.
  std::int32_t PagesLeft() const;

  ScannerSettings FSettings;
  std::int32_t FSheetsLeft = 0;
  std::int32_t FPagesWanted = 0;  // -1: until the feeder is empty
  std::uint32_t FPagesDone = 0;
  std::unique_ptr<StripSource> FStrips;  // the memory transfer of the current page, once begun
};

}  // namespace Pictavo::Dsm::VirtualScanner
