#include "dsm/source_kit/source_session.h"

#include <cstring>

#include "protocol/global_memory.h"
#include "protocol/record_string.h"

namespace Pictavo::Dsm {

TW_UINT16 SourceSession::Handle(PDCIdentity origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
  return AnswerTriplet(*this, FConditionCode, origin, dg, dat, msg, data);
}

bool SourceSession::ValidNow(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg) const {
  if (FindTripletRule(dg, dat, msg) != nullptr) return ListedAsValidIn(FState, dg, dat, msg);
  return FState != TSourceState::Closed;
}

TripletResult SourceSession::GetIdentity(TDCIdentity* identity) const {
  const std::optional<TDCIdentity> own = OwnIdentity();
  if (!own) return kUnknownTriplet;
  if (!identity) return kNoData;
  const TW_UINT32 id = identity->Id;  // the manager's to assign
  *identity = *own;
  identity->Id = id;
  return kSucceeded;
}

TripletResult SourceSession::SetEntryPoint(const TDCEntryPoint* entryPoint) {
  // The manager sends its entry point before each opening; while a session runs it belongs to
  // that session's application, and a second one cannot be served.
  if (FState != TSourceState::Closed) return Refused(TWCC_MAXCONNECTIONS);
  if (!entryPoint || entryPoint->Size < sizeof(TDCEntryPoint)) return kNoData;
  FEntryPoint = *entryPoint;
  // From now on every block handed over comes from the manager's memory functions.
  FMemory = HandedMemory(TTwainMemory(*entryPoint));
  return kSucceeded;
}

TripletResult SourceSession::OpenDS(const TDCIdentity* application, const TDCIdentity* self) {
  if (FState != TSourceState::Closed) return Refused(TWCC_MAXCONNECTIONS);
  if (!application || !self) return kNoData;
  FApplication = *application;
  FSelf = *self;
  FUndeliveredRequest = MSG_NULL;
  FFileName.clear();  // every session starts from TWAIN's file name and format
  FFileFormat = TWFF_BMP;
  const TripletResult result = OpenDevice();
  Advance(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, result.returnCode, self);
  return result;
}

TripletResult SourceSession::CloseDS() {
  if (FState == TSourceState::Closed) return kOutOfSequence;
  CloseDevice();
  Advance(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, TWRC_SUCCESS, nullptr);
  FUndeliveredRequest = MSG_NULL;
  FEntryPoint.reset();
  FMemory = HandedMemory();  // the next manager gives its own, or none
  return kSucceeded;
}

TripletResult SourceSession::Capability(TW_UINT16 msg, TTWCapability* capability) {
  // Negotiated while the source is open and not enabled; read in every state from then on.
  if (!ValidNow(DG_CONTROL, DAT_CAPABILITY, msg)) return kOutOfSequence;
  if (!capability) return kNoData;
  return Negotiate(msg, *capability);
}

TripletResult SourceSession::EnableDS(const TDCUserInterface* userInterface) {
  if (!ValidNow(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS)) return kOutOfSequence;
  if (!userInterface) return kNoData;
  FParentWindow = HandleValue(userInterface->hParent);
  // Enabled before the source tells anything: a manager that answers a request at once sees
  // the state it belongs to.
  Advance(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, TWRC_SUCCESS, userInterface);
  Enable(*userInterface);
  return kSucceeded;
}

TripletResult SourceSession::DisableDS() {
  if (!ValidNow(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS)) return kOutOfSequence;
  Disable();
  Advance(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, TWRC_SUCCESS, nullptr);
  FUndeliveredRequest = MSG_NULL;
  return kSucceeded;
}

TripletResult SourceSession::ProcessEvent(TDCEvent* event) {
  constexpr TripletResult kNotOurs{TWRC_NOTDSEVENT, TWCC_SUCCESS};
  if (!ValidNow(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT)) return kOutOfSequence;
  if (!event) return kNoData;
  event->TWMessage = MSG_NULL;  // no window message is the source's own
  if (FUndeliveredRequest == MSG_NULL) return kNotOurs;
  const TW_UINT16 request = FUndeliveredRequest;
  FUndeliveredRequest = MSG_NULL;
  if (CanCallManager()) {
    RequestFromApplication(request);  // the manager may take it now
    return kNotOurs;
  }
  // A manager without callbacks (no entry point, or one without DSM_Entry) hears of the
  // request the way TWAIN 1 sources tell it: otherwise it would wait for it for ever.
  FState = StateAfterRequest(FState, request);
  event->TWMessage = request;
  return TripletResult{TWRC_DSEVENT, TWCC_SUCCESS};
}

TripletResult SourceSession::GetStatus(TDCStatus* status) {
  // In every state: the manager asks why an opening failed.
  return ReportCondition(status, FConditionCode);
}

TripletResult SourceSession::PendingXfers(TW_UINT16 msg, TDCPendingXfers* pending) {
  if (!pending) return kNoData;
  if (msg != MSG_GET && msg != MSG_ENDXFER && msg != MSG_RESET) {
    return Refused(TWCC_BADPROTOCOL);  // MSG_STOPFEEDER: the feeder runs to the count
  }
  if (!ValidNow(DG_CONTROL, DAT_PENDINGXFERS, msg)) return kOutOfSequence;
  if (msg == MSG_ENDXFER) EndTransfer();  // in state 6 the page that was not transferred is dropped
  if (msg == MSG_RESET) ResetTransfers();
  pending->Count = PendingCount();
  pending->EOJ = 0;
  Advance(DG_CONTROL, DAT_PENDINGXFERS, msg, TWRC_SUCCESS, pending);
  return kSucceeded;
}

TripletResult SourceSession::GetImageInfo(TDCImageInfo* info) {
  if (!ValidNow(DG_IMAGE, DAT_IMAGEINFO, MSG_GET)) return kOutOfSequence;
  if (!info) return kNoData;
  return DescribeImage(*info);
}

TripletResult SourceSession::ImageLayout(TW_UINT16 msg, TDCImageLayout* layout) {
  if (msg != MSG_GET && msg != MSG_GETDEFAULT && msg != MSG_SET && msg != MSG_RESET) return kUnknownTriplet;
  if (!ValidNow(DG_IMAGE, DAT_IMAGELAYOUT, msg)) return kOutOfSequence;
  if (!layout) return kNoData;
  return Layout(msg, *layout);
}

TripletResult SourceSession::NativeTransfer(TW_HANDLE* handle) {
  if (!ValidNow(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET)) return kOutOfSequence;
  if (!handle) return kNoData;
  TW_HANDLE block{};
  const TripletResult result = TransferNative(block);
  if (result.returnCode == TWRC_XFERDONE) {
    std::memcpy(handle, &block, sizeof(TW_HANDLE));  // the application's variable need not be aligned
  }
  Advance(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, result.returnCode, handle);
  return result;
}

// ---- Memory and file transfers ------------------------------------------------------------
namespace {
constexpr std::string_view kDefaultFileName = "TWAIN.TMP";  // TWAIN's name until the application gives one
}  // namespace

TripletResult SourceSession::TransferStrip(TDCImageMemXfer&, std::span<std::uint8_t>) { return kUnknownTriplet; }
TripletResult SourceSession::DescribePalette(TDCPalette8&) { return kUnknownTriplet; }
TripletResult SourceSession::TransferFile(const std::string&, TW_UINT16) { return kUnknownTriplet; }

TripletResult SourceSession::SetupMemXfer(TDCSetupMemXfer* setup) {
  const std::optional<TDCSetupMemXfer> sizes = BufferSizes();
  if (!sizes) return kUnknownTriplet;
  if (!ValidNow(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET)) return kOutOfSequence;
  if (!setup) return kNoData;
  *setup = *sizes;
  return kSucceeded;
}

TripletResult SourceSession::MemoryTransfer(TDCImageMemXfer* strip) {
  if (!BufferSizes()) return kUnknownTriplet;
  if (!ValidNow(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET) || Mechanism() != TWSX_MEMORY) return kOutOfSequence;
  if (!strip) return kNoData;
  const TDCMemory memory = strip->Memory;
  // The application lends the buffer (TWMF_APPOWNS), as a pointer or as a handle to lock.
  if ((memory.Flags & TWMF_APPOWNS) == 0 || memory.TheMem == nullptr) return Refused(TWCC_BADVALUE);
  const bool handle = (memory.Flags & TWMF_HANDLE) != 0;
  // A handle of the conversation's memory: locked as the application allocated it (through the
  // manager's memory functions under a TWAIN 2 manager, whose heap blocks have no size to check:
  // the application vouches for the Length it lends).
  const TTwainLock lock(FMemory.Twain(), handle ? HandleOfMemRef(memory.TheMem) : TW_HANDLE{});
  if (handle && (!lock || lock.Bytes(memory.Length).size() < memory.Length)) return Refused(TWCC_BADVALUE);
  const std::span<std::uint8_t> buffer = handle ? lock.Bytes(memory.Length).first(memory.Length)
                                                : std::span(static_cast<std::uint8_t*>(memory.TheMem), memory.Length);
  TDCImageMemXfer answer{};
  const TripletResult result = TransferStrip(answer, buffer);
  if (result.returnCode == TWRC_FAILURE) return result;
  answer.Memory = memory;
  *strip = answer;
  Advance(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, result.returnCode, strip);
  return result;
}

TripletResult SourceSession::GetPalette8(TDCPalette8* palette) {
  if (!ValidNow(DG_IMAGE, DAT_PALETTE8, MSG_GET)) return kOutOfSequence;
  if (!palette) return kNoData;
  return DescribePalette(*palette);
}

TripletResult SourceSession::SetupFileXfer(TW_UINT16 msg, TDCSetupFileXfer* setup) {
  if (msg != MSG_GET && msg != MSG_GETDEFAULT && msg != MSG_SET && msg != MSG_RESET) return kUnknownTriplet;
  if (!WritesFileFormat(TWFF_BMP) && !WritesFileFormat(TWFF_TIFF)) return kUnknownTriplet;
  if (!ValidNow(DG_CONTROL, DAT_SETUPFILEXFER, msg)) return kOutOfSequence;
  if (!setup) return kNoData;
  if (msg == MSG_SET) {
    const std::string_view name = RecordString(setup->FileName);
    if (name.empty() || !WritesFileFormat(setup->Format)) return Refused(TWCC_BADVALUE);
    FFileName = name;
    FFileFormat = setup->Format;
    FileFormatChosen(FFileFormat);
    return kSucceeded;
  }
  if (msg == MSG_RESET) {
    FFileName = kDefaultFileName;
    FFileFormat = TWFF_BMP;
    FileFormatChosen(FFileFormat);
  }
  const bool defaults = msg == MSG_GETDEFAULT;
  const std::string current = FFileName.empty() ? std::string(kDefaultFileName) : FFileName;
  *setup = TDCSetupFileXfer{};
  StoreWholeRecordString(setup->FileName, defaults ? kDefaultFileName : std::string_view(current));
  setup->Format = defaults ? TWFF_BMP : FFileFormat;
  return kSucceeded;
}

TripletResult SourceSession::FileTransfer() {
  if (!WritesFileFormat(TWFF_BMP) && !WritesFileFormat(TWFF_TIFF)) return kUnknownTriplet;
  if (!ValidNow(DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET) || Mechanism() != TWSX_FILE) return kOutOfSequence;
  const TripletResult result = TransferFile(FFileName.empty() ? std::string(kDefaultFileName) : FFileName, FFileFormat);
  Advance(DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, result.returnCode, nullptr);
  return result;
}

void SourceSession::RequestFromApplication(TW_UINT16 msg) {
  // The state moves before the call, so that a manager that answers at once sees it.
  const TSourceState before = FState;
  FState = StateAfterRequest(FState, msg);
  if (!CallManager(msg)) {
    FState = before;
    FUndeliveredRequest = msg;
    WakeApplication();  // so that a MSG_PROCESSEVENT comes to take it
  }
}

bool SourceSession::CanCallManager() const { return FEntryPoint && FEntryPoint->DSM_Entry; }

bool SourceSession::CallManager(TW_UINT16 msg) {
  if (!CanCallManager()) return false;
  return FEntryPoint->DSM_Entry(&FSelf, &FApplication, DG_CONTROL, DAT_NULL, msg, nullptr) == TWRC_SUCCESS;
}

}  // namespace Pictavo::Dsm
