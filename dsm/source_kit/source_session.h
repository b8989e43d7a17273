#pragma once
// The core of every source of this project: one application's session with it. The core owns
// what all sources keep alike: the session's TWAIN state (3 closed, 4 open, 5 enabled,
// 6 transfer ready, 7 transferring), moved only as protocol/triplet_states.h says; the two
// identities; the manager's entry point and the requests sent through it (MSG_XFERREADY,
// MSG_CLOSEDSREQ), one the manager did not take waiting for the next MSG_PROCESSEVENT; the
// condition DAT_STATUS reports; and the memory every handed-over block comes from.
//
// The core answers the common triplets itself and checks every other one before the source
// sees it: a triplet out of sequence is refused with TWCC_SEQERROR, one without its record with
// TWCC_BADVALUE. So each of the source's own functions below is only called in a state where
// its triplet is valid, with the record there; the state moves after it returns.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "dsm/source_interface.h"
#include "dsm/source_kit/handed_memory.h"
#include "dsm/source_kit/triplet_routing.h"
#include "protocol/transfer_records.h"
#include "protocol/triplet_states.h"

namespace Pictavo::Dsm {

class SourceSession {
 public:
  SourceSession(const SourceSession&) = delete;
  SourceSession& operator=(const SourceSession&) = delete;

  // The answer to a triplet addressed to the source; nothing leaves it as an exception.
  TW_UINT16 Handle(PDCIdentity origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);
  TSourceState State() const { return FState; }
  bool Closed() const { return FState == TSourceState::Closed; }

 protected:
  SourceSession() = default;
  virtual ~SourceSession() = default;

  // ---- The source's own part ---------------------------------------------------------------
  // DAT_IDENTITY / MSG_GET: who the source is (the manager adds the Id); nothing for a source
  // that is listed another way (DS_MultiEntry).
  virtual std::optional<TDCIdentity> OwnIdentity() const { return std::nullopt; }
  // MSG_OPENDS: opens the device and starts from its defaults (Application() and Self() are
  // known). A failure leaves the session closed.
  virtual TripletResult OpenDevice() = 0;
  // MSG_CLOSEDS, in any open state: the manager closes a source whose application went away
  // without disabling it, and nothing of the session may outlive that.
  virtual void CloseDevice() = 0;
  // DAT_CAPABILITY, with any message (an unknown one is the driver's to refuse).
  virtual TripletResult Negotiate(TW_UINT16 msg, TTWCapability& capability) = 0;
  // MSG_ENABLEDS, the session enabled: shows the dialog if asked, then tells the application
  // through RequestFromApplication (MSG_XFERREADY, or MSG_CLOSEDSREQ).
  virtual void Enable(const TDCUserInterface& userInterface) = 0;
  // MSG_DISABLEDS: the acquisition is over.
  virtual void Disable() = 0;
  // DAT_PENDINGXFERS / MSG_ENDXFER: the page is done with, transferred or not. MSG_RESET: the
  // pages left are dropped. The core then answers PendingCount().
  virtual void EndTransfer() = 0;
  virtual void ResetTransfers() = 0;
  virtual TW_UINT16 PendingCount() const = 0;
  // The image triplets.
  virtual TripletResult DescribeImage(TDCImageInfo& info) = 0;
  virtual TripletResult Layout(TW_UINT16 msg, TDCImageLayout& layout) = 0;  // GET, GETDEFAULT, SET, RESET
  // A new block in `handle` with TWRC_XFERDONE (or TWRC_CANCEL); the state moves to 7 on either.
  virtual TripletResult TransferNative(TW_HANDLE& handle) = 0;
  // ---- Memory and file transfers, for a source that offers them (ICAP_XFERMECH) -----------
  // The mechanism ICAP_XFERMECH has now: a memory or file transfer is out of sequence under
  // another one.
  virtual TW_UINT16 Mechanism() const { return TWSX_NATIVE; }
  // DAT_SETUPMEMXFER: the buffer sizes it takes; nothing for a source without memory transfers,
  // whose memory-transfer triplets are then refused as unknown.
  virtual std::optional<TDCSetupMemXfer> BufferSizes() const { return std::nullopt; }
  // DAT_IMAGEMEMXFER: the next strip or tile written into `buffer` (the application's, as long
  // as it lent it) and described in `strip` (Memory is the core's): TWRC_SUCCESS, TWRC_XFERDONE
  // for the last; a failure leaves the state where it is.
  virtual TripletResult TransferStrip(TDCImageMemXfer& strip, std::span<std::uint8_t> buffer);
  // DAT_PALETTE8: the colours of an indexed page.
  virtual TripletResult DescribePalette(TDCPalette8& palette);
  // DAT_SETUPFILEXFER names the file and its format (the core keeps them, from "TWAIN.TMP" and
  // TWFF_BMP, and refuses a format the source does not write); DAT_IMAGEFILEXFER writes the page.
  virtual bool WritesFileFormat(TW_UINT16 /*format*/) const { return false; }
  virtual TripletResult TransferFile(const std::string& fileName, TW_UINT16 format);
  // ICAP_IMAGEFILEFORMAT follows the format DAT_SETUPFILEXFER chose.
  virtual void FileFormatChosen(TW_UINT16 /*format*/) {}

  // A request the manager did not take waits for MSG_PROCESSEVENT: a source whose application
  // might otherwise never send one makes a message come.
  virtual void WakeApplication() {}

  // ---- What the core offers the source -----------------------------------------------------
  // Tells the application MSG_XFERREADY or MSG_CLOSEDSREQ through the manager.
  void RequestFromApplication(TW_UINT16 msg);
  const TDCIdentity& Self() const { return FSelf; }
  const TDCIdentity& Application() const { return FApplication; }
  // The application's window of MSG_ENABLEDS (0: none).
  THandle ParentWindow() const { return FParentWindow; }
  const HandedMemory& Memory() const { return FMemory; }

 private:
  template <class Source>
  friend TripletResult Dsm::RouteTriplet(Source&, PDCIdentity, TW_UINT32, TW_UINT16, TW_UINT16, TW_MEMREF);

  // Whether the triplet may reach the source now: as the state table lists it, or, for one it
  // leaves to the source, in any open state.
  bool ValidNow(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg) const;
  void Advance(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_UINT16 rc, const void* data) {
    FState = StateAfter(FState, dg, dat, msg, rc, data);
  }
  bool CanCallManager() const;
  bool CallManager(TW_UINT16 msg);

  // The triplets, as triplet_routing.h names them.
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
  TripletResult GetImageInfo(TDCImageInfo* info);
  TripletResult ImageLayout(TW_UINT16 msg, TDCImageLayout* layout);
  TripletResult NativeTransfer(TW_HANDLE* handle);
  TripletResult SetupMemXfer(TDCSetupMemXfer* setup);
  TripletResult MemoryTransfer(TDCImageMemXfer* strip);
  TripletResult GetPalette8(TDCPalette8* palette);
  TripletResult SetupFileXfer(TW_UINT16 msg, TDCSetupFileXfer* setup);
  TripletResult FileTransfer();

  TSourceState FState = TSourceState::Closed;
  TDCIdentity FSelf{};         // as the manager identified the source at MSG_OPENDS
  TDCIdentity FApplication{};  // the application of the session
  std::optional<TDCEntryPoint> FEntryPoint;
  HandedMemory FMemory;
  TW_UINT16 FUndeliveredRequest = MSG_NULL;
  THandle FParentWindow = 0;
  TW_UINT16 FConditionCode = TWCC_SUCCESS;
  std::string FFileName;  // the file transfer's, as DAT_SETUPFILEXFER named it
  TW_UINT16 FFileFormat = TWFF_BMP;
};

}  // namespace Pictavo::Dsm
