// The fake manager's entry, scripts and state machine.
#include "tests/support/fake_dsm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

#include "platform/ascii_text.h"
#include "protocol/global_memory.h"
#include "protocol/record_string.h"
#include "tests/support/dib_builder.h"
#include "tests/support/win32_test_hooks.h"

namespace Pictavo::Test {

using namespace Pictavo;

namespace {

// The manager that the static entry point forwards to. Each FakeDsm puts itself here and its
// destructor puts the former one back, so nested managers behave like a stack.
FakeDsm* gCurrent = nullptr;

constexpr const char* kModuleName = "TWAIN_32.DLL";
constexpr TW_UINT32 kFirstSourceId = 101;
// A handle value no block of the platform carries: GlobalLock refuses it.
constexpr TW_UINT32 kUnlockableHandle = 0x7FFFFFF1;

std::string FieldText(const TW_STR32& field) { return std::string(Pictavo::RecordString(field)); }

// The TWAIN 2 manager's heap: blocks are plain heap pointers, as a Linux manager hands them
// out. The set tells live blocks from freed or forged ones (any thread may allocate).
struct FakeHeap {
  std::mutex lock;
  std::set<void*> live;
};
// Created at first use and not deleted, so it can still be used while static objects are
// destroyed. It is shared by every FakeDsm in the process.
FakeHeap& Heap() {
  static FakeHeap* heap = new FakeHeap;
  return *heap;
}
// Blocks come zeroed. A size of 0 still takes one byte, so that a null handle means only that
// memory ran out.
TW_HANDLE TWAIN_CALL HeapAllocate(TW_UINT32 size) {
  void* block = std::calloc(size == 0 ? 1 : size, 1);
  if (!block) return TW_HANDLE{};
  const std::lock_guard guard(Heap().lock);
  Heap().live.insert(block);
  return reinterpret_cast<TW_HANDLE>(block);
}
// The block leaves the set before it is freed. The other way round, another thread could be given
// the same address and register it, and this call would then erase the live entry. A null handle
// fails the test too, as the set never holds one.
void TWAIN_CALL HeapFree(TW_HANDLE handle) {
  void* block = reinterpret_cast<void*>(handle);
  {
    const std::lock_guard guard(Heap().lock);
    if (Heap().live.erase(block) == 0) {
      ADD_FAILURE() << "DSM_MemFree of a block the manager's heap does not hold";
      return;
    }
  }
  std::free(block);
}
// Keeps no lock count: a live block's handle is its address, and a block that is not in the set
// gives null. That is why HeapUnlock has nothing to undo.
TW_MEMREF TWAIN_CALL HeapLock(TW_HANDLE handle) {
  void* block = reinterpret_cast<void*>(handle);
  const std::lock_guard guard(Heap().lock);
  return Heap().live.contains(block) ? block : nullptr;
}
void TWAIN_CALL HeapUnlock(TW_HANDLE) {}

// The results that finish a page. MSG_ENDXFER counts these when it works out how many are left; a
// queued TWRC_FAILURE is not counted.
bool EndsTransfer(TW_UINT16 code) { return code == TWRC_XFERDONE || code == TWRC_CANCEL; }

}  // namespace

// ---- Sources and scripts -------------------------------------------------------------------

FakeSource& FakeSource::Capability(TW_UINT16 cap, FakeContainer container) {
  FCapabilities[cap] = std::move(container);
  return *this;
}

// Sets only the default. The current layout takes it over at the next MSG_OPENDS, so a change made
// while the source is open does not show in MSG_GET.
FakeSource& FakeSource::DefaultLayout(const TDCImageLayout& layout) {
  FDefaultLayout = layout;
  return *this;
}

std::string FakeSource::Name() const { return FieldText(Identity.ProductName); }

FakeAnswer& FakeAnswer::Return(TW_UINT16 code) {
  FReturn = code;
  return *this;
}

FakeAnswer& FakeAnswer::Condition(TW_UINT16 conditionCode) {
  FCondition = conditionCode;
  return *this;
}

// The function runs after the normal or scripted answer has been made and is given pData as the
// caller passed it, so it can overwrite what the manager wrote.
FakeAnswer& FakeAnswer::Fill(std::function<void(TW_MEMREF)> fill) {
  FFill = std::move(fill);
  return *this;
}

// A positive count is used up one call at a time, after which the script no longer matches; 0
// never matches, and a negative count has no limit.
FakeAnswer& FakeAnswer::Times(int count) {
  FRemaining = count;
  return *this;
}

FakeAnswer& FakeAnswer::ForCap(TW_UINT16 cap) {
  return When([cap](const LoggedTriplet& triplet) { return triplet.Cap == cap; });
}

// Conditions add up: a second one is joined to the first, and both must hold. ForCap goes through
// here, so it can be combined with a further predicate.
FakeAnswer& FakeAnswer::When(std::function<bool(const LoggedTriplet&)> predicate) {
  if (FWhen) {
    FWhen = [first = std::move(FWhen), second = std::move(predicate)](const LoggedTriplet& triplet) {
      return first(triplet) && second(triplet);
    };
  } else {
    FWhen = std::move(predicate);
  }
  return *this;
}

// ---- Life ----------------------------------------------------------------------------------

FakeDsm::FakeDsm() : FakeDsm(Options{}) {}

// Registering the module and binding the global DSM_Entry pointer are separate options. With
// RegisterModule but without ExportEntry, the module is there with an empty export list.
FakeDsm::FakeDsm(Options options) : FOptions(options), FPrevious(gCurrent), FPreviousEntry(DSM_Entry) {
  gCurrent = this;
  if (FOptions.RegisterModule) {
    Win32::ModuleExports exports;
    if (FOptions.ExportEntry) exports.emplace_back("DSM_Entry", reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&FakeDsm::Entry)));
    Win32::RegisterModule(kModuleName, std::move(exports));
  }
  if (FOptions.BindEntry) DSM_Entry = &FakeDsm::Entry;
}

// Puts back what the constructor found, so managers must be destroyed in the reverse order of
// their creation. Otherwise gCurrent and DSM_Entry would return to an object that is already gone
// or no longer current.
FakeDsm::~FakeDsm() {
  if (FOptions.BindEntry) DSM_Entry = FPreviousEntry;
  if (FOptions.RegisterModule) Win32::UnregisterModule(kModuleName);
  gCurrent = FPrevious;
}

FakeDsm* FakeDsm::Current() { return gCurrent; }

// A plain function pointer carries no object, so the call is routed through gCurrent. With no
// manager alive the test fails, but the caller still gets an ordinary TWRC_FAILURE.
TW_UINT16 TWAIN_CALL FakeDsm::Entry(PDCIdentity pOrigin, PDCIdentity pDest, TW_UINT32 DG, TW_UINT16 DAT,
                                    TW_UINT16 MSG, TW_MEMREF pData) {
  if (gCurrent == nullptr) {
    ADD_FAILURE() << "DSM_Entry called with no FakeDsm alive: " << TripletName(DG, DAT, MSG);
    return TWRC_FAILURE;
  }
  return gCurrent->Handle(pOrigin, pDest, DG, DAT, MSG, pData);
}

FakeSource& FakeDsm::AddSource(std::string_view productName, std::string_view manufacturer,
                               std::string_view productFamily) {
  FakeSource& source = FSources.emplace_back();
  TDCIdentity& id = source.Identity;
  // The new source is already in the list, so the first gets 101 + (1 - 1) = 101 and the second
  // 102.
  id.Id = kFirstSourceId + static_cast<TW_UINT32>(FSources.size() - 1);
  id.Version.MajorNum = 1;
  id.Version.MinorNum = 0;
  id.Version.Language = TWLG_USA;
  id.Version.Country = TWCY_USA;
  Pictavo::StoreRecordString(id.Version.Info, "1.0");
  id.ProtocolMajor = 1;
  id.ProtocolMinor = 9;
  // DF_DS2 is set here for sources added after SpeakTwain2, which itself marks those added before
  // it. The two calls can therefore come in either order.
  id.SupportedGroups = DG_CONTROL | DG_IMAGE | (FTwain2 ? DF_DS2 : 0);
  Pictavo::StoreRecordString(id.Manufacturer, manufacturer);
  Pictavo::StoreRecordString(id.ProductFamily, productFamily);
  Pictavo::StoreRecordString(id.ProductName, productName);
  // A letter page, in inches.
  source.FDefaultLayout.Frame.Right.Whole = 8;
  // Frac counts 1/65536 parts, so 0x8000 is one half and the page is 8.5 by 11.
  source.FDefaultLayout.Frame.Right.Frac = 0x8000;
  source.FDefaultLayout.Frame.Bottom.Whole = 11;
  source.FDefaultLayout.DocumentNumber = 1;
  source.FDefaultLayout.PageNumber = 1;
  source.FDefaultLayout.FrameNumber = 1;
  source.FCurrentLayout = source.FDefaultLayout;
  return source;
}

// A reference has to be returned even for an unknown name. The test is failed and a blank source
// is added to the list to refer to.
FakeSource& FakeDsm::Source(std::string_view productName) {
  if (FakeSource* source = FindSource(productName, false)) return *source;
  ADD_FAILURE() << "no fake source named " << productName;
  return FSources.emplace_back();
}

void FakeDsm::SetDefaultSource(std::string_view productName) { FDefaultSource = productName; }
void FakeDsm::SelectOnUserSelect(std::string_view productName) { FUserChoice = std::string(productName); }
// FUserChoice has three meanings: not set lets MSG_USERSELECT pick by itself, an empty name is a
// cancelled dialog, and any other name is the user's choice.
void FakeDsm::CancelUserSelect() { FUserChoice = std::string(); }
void FakeDsm::SetCapability(TW_UINT16 cap, FakeContainer container) { FCapabilities[cap] = std::move(container); }

// Returns the stored script for the caller to refine. The order of the calls matters when several
// scripts match; FindScript holds the rules.
FakeAnswer& FakeDsm::On(TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG) {
  FakeAnswer& answer = FScripts.emplace_back();
  answer.FDG = DG;
  answer.FDAT = DAT;
  answer.FMSG = MSG;
  return answer;
}

void FakeDsm::QueueEvent(TW_UINT16 code, TW_UINT16 twMessage) { FEvents.emplace_back(code, twMessage); }
// Marked as owned: the fake source frees the image if MSG_RESET drops it. Once delivered it has
// left the queue and is the application's to free. Handles queued by value alone are not freed
// here.
void FakeDsm::QueueImage(TW_HANDLE dib) { FTransfers.push_back({TWRC_XFERDONE, HandleValue(dib), true}); }
void FakeDsm::QueueTransferHandle(THandle handleValue) { FTransfers.push_back({TWRC_XFERDONE, handleValue, false}); }
void FakeDsm::QueueTransferResult(TW_UINT16 code) { FTransfers.push_back({code, 0, false}); }
// Added to the counts already waiting. As long as some are left, MSG_ENDXFER reports them instead
// of the real number of queued pages.
void FakeDsm::QueuePendingCounts(std::vector<TW_UINT16> counts) {
  FPendingCounts.insert(FPendingCounts.end(), counts.begin(), counts.end());
}

void FakeDsm::ScanEndlessly() { FEndless = true; }

TW_HANDLE FakeDsm::QueueNewImage(int width, int height) {
  // An 8-bit grey bottom-up DIB: info header, 256 grey entries, rows padded to 4 bytes.
  const std::size_t stride = DibStride(width, 8);
  // For a 4 by 2 image: 40 header bytes, 1024 for the table and two rows of 4, which makes 1072.
  const std::size_t size = sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD) + stride * height;
  const HGLOBAL dib = GlobalAlloc(GHND, size);
  auto* bytes = static_cast<std::uint8_t*>(GlobalLock(dib));
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = 8;
  std::memcpy(bytes, &header, sizeof header);
  auto* table = bytes + sizeof header;
  for (int i = 0; i < 256; ++i) {
    const RGBQUAD grey{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    std::memcpy(table + i * sizeof(RGBQUAD), &grey, sizeof grey);
  }
  auto* pixels = table + 256 * sizeof(RGBQUAD);
  // Neighbouring bytes differ, so shifted or swapped rows show up: 0, 37, 74 and so on, wrapping
  // at 256 (byte 7 is 259, stored as 3). Padding bytes are filled as well.
  for (std::size_t i = 0; i < stride * height; ++i) pixels[i] = static_cast<std::uint8_t>(i * 37);
  GlobalUnlock(dib);
  QueueImage(dib);
  // The handle is returned for comparison. The image itself is already queued and belongs to the
  // queue.
  return dib;
}

// ---- Dispatch ------------------------------------------------------------------------------

TW_UINT16 FakeDsm::Handle(PDCIdentity pOrigin, PDCIdentity pDest, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG,
                          TW_MEMREF pData) {
  // Each call is decoded, checked and logged before it is answered, so the log is in order of
  // arrival, and a call made from inside an answer comes after the one that caused it.
  LoggedTriplet triplet = DecodeTriplet(pOrigin, pDest, DG, DAT, MSG, pData);
  CheckOrigin(triplet, pOrigin);
  const std::size_t index = FLog.size();
  FLog.push_back(triplet);
  // The answer works on the local triplet and not on the log's entry, which could move when a
  // nested call adds to the log.
  const TW_UINT16 result = Answer(triplet, pOrigin, pDest, pData);
  FLog[index].Result = result;  // by index: a nested call may have grown the log
  if (DAT == DAT_STATUS && pData != nullptr) FLog[index].ConditionCode = static_cast<TDCStatus*>(pData)->ConditionCode;
  return result;
}

// Scripts with a limited count come first, oldest first, so they play out in the order written.
// Then the unlimited ones are tried, newest first, so a later one overrides an earlier one. A
// Times(1) script thus answers one call, and the unlimited script for the same triplet answers the
// next.
FakeAnswer* FakeDsm::FindScript(const LoggedTriplet& triplet) {
  auto matches = [&triplet](const FakeAnswer& answer) {
    return answer.FRemaining != 0 && answer.FDG == triplet.DG && answer.FDAT == triplet.DAT &&
           answer.FMSG == triplet.MSG && (!answer.FWhen || answer.FWhen(triplet));
  };
  for (FakeAnswer& answer : FScripts) {
    if (answer.FRemaining > 0 && matches(answer)) return &answer;
  }
  for (auto it = FScripts.rbegin(); it != FScripts.rend(); ++it) {
    if (it->FRemaining < 0 && matches(*it)) return &*it;
  }
  return nullptr;
}

TW_UINT16 FakeDsm::Answer(LoggedTriplet& triplet, PDCIdentity pOrigin, PDCIdentity pDest, TW_MEMREF pData) {
  FakeAnswer* script = FindScript(triplet);
  TW_UINT16 result = 0;
  if (script != nullptr) {
    // Counted before anything is answered, so a nested call of the same triplet from FFill already
    // finds this use spent.
    if (script->FRemaining > 0) --script->FRemaining;
    ++script->FUses;
  }
  // A scripted return code replaces the state machine altogether: no record is filled and the
  // session's state does not move. A script without one lets the normal answer run and only adds
  // its Fill and Condition below.
  if (script != nullptr && script->FReturn) {
    result = *script->FReturn;
    // A scripted refusal without a condition reports the generic one.
    FCondition = result == TWRC_FAILURE ? TWCC_BUMMER : TWCC_SUCCESS;
  } else if (pDest == nullptr) {
    result = Manager(triplet.DAT, triplet.MSG, pOrigin, pData);
  } else if (triplet.DAT == DAT_STATUS) {
    // There is a single condition code for the manager and its sources, so a status request
    // addressed to a source is answered in the same place.
    result = Manager(triplet.DAT, triplet.MSG, pOrigin, pData);
  } else {
    FakeSource* open = OpenSource();
    // The order decides the condition: with no source open it is TWCC_SEQERROR, and only when one
    // is open can a wrong Id give TWCC_BADDEST.
    if (open == nullptr) {
      result = Fail(TWCC_SEQERROR);
    } else if (pDest->Id != open->Identity.Id) {
      result = Fail(TWCC_BADDEST);
    } else {
      result = ToSource(triplet, pData);
    }
  }
  if (script != nullptr) {
    // Runs last, so the script's fill and condition win over what the normal answer left.
    if (script->FFill) script->FFill(pData);
    if (script->FCondition) FCondition = *script->FCondition;
  }
  return result;
}

TW_UINT16 FakeDsm::Fail(TW_UINT16 condition) {
  FCondition = condition;
  return TWRC_FAILURE;
}

// Fails the test and keeps the text, but does not change the answer: the call is still handled as
// usual.
void FakeDsm::Violation(const std::string& what) {
  FViolations.push_back(what);
  ADD_FAILURE() << "FakeDsm: " << what;
}

// Applications are told apart by the address of their identity record, and the Id in the record
// must match the one stored for that address.
void FakeDsm::CheckOrigin(const LoggedTriplet& triplet, PDCIdentity pOrigin) {
  const std::string name = TripletName(triplet.DG, triplet.DAT, triplet.MSG);
  if (pOrigin == nullptr) return Violation(name + " without an application identity");
  const auto known = FOrigins.find(pOrigin);
  if (known == FOrigins.end()) {
    // A new identity starts with Id 0; one that carries an Id was copied from another record.
    if (pOrigin->Id != 0) Violation(name + " from an identity the manager never opened (Id " +
                                    std::to_string(pOrigin->Id) + ")");
    // The record is remembered with the Id it came with, even a wrong one, so that one stray
    // identity is reported once and not at each later call.
    FOrigins[pOrigin] = {pOrigin->Id, false};
    return;
  }
  // If MSG_OPENDSM gave the record Id 3, then 3 is accepted from then on. 0 is accepted only after
  // the session is closed, and any other value is reported.
  const TW_UINT32 expected = known->second.Id;
  const bool opening = triplet.DAT == DAT_PARENT && triplet.MSG == MSG_OPENDSM && !known->second.Open;
  // A closed identity may start afresh with Id 0 (a new engine in the same place).
  if (pOrigin->Id == expected || (pOrigin->Id == 0 && (opening || !known->second.Open))) return;
  Violation(name + " from the application identity with Id " + std::to_string(pOrigin->Id) + ", expected " +
            std::to_string(expected));
}

// ---- The manager ---------------------------------------------------------------------------

FakeSource* FakeDsm::FindSource(std::string_view name, bool ignoreCase) {
  for (FakeSource& source : FSources) {
    const std::string own = source.Name();
    if (ignoreCase ? SameTextAscii(own, name) : own == name) return &source;
  }
  return nullptr;
}

// A default name that matches no source is not an error: the first source in the list is taken.
// Null means there are no sources at all.
FakeSource* FakeDsm::DefaultSource() {
  if (!FDefaultSource.empty()) {
    if (FakeSource* source = FindSource(FDefaultSource, false)) return source;
  }
  return FSources.empty() ? nullptr : &FSources.front();
}

// The open source is kept as an index, negative when none is open, so callers must check for null
// first.
FakeSource* FakeDsm::OpenSource() {
  return FOpenSource >= 0 ? &FSources[static_cast<std::size_t>(FOpenSource)] : nullptr;
}

TW_UINT16 FakeDsm::Manager(TW_UINT16 DAT, TW_UINT16 MSG, PDCIdentity pOrigin, TW_MEMREF pData) {
  // Answered before any session check, so an application can ask why its MSG_OPENDSM failed. Since
  // reading clears the code, a second request in a row gets TWCC_SUCCESS.
  if (DAT == DAT_STATUS && MSG == MSG_GET) {
    if (pData == nullptr) return Fail(TWCC_BADVALUE);
    auto* status = static_cast<TDCStatus*>(pData);
    status->ConditionCode = FCondition;
    status->Reserved = 0;
    FCondition = TWCC_SUCCESS;  // reading the status clears it
    return TWRC_SUCCESS;
  }
  auto& session = FOrigins[pOrigin];
  // A TWAIN 2 manager takes MSG_OPENDSM and MSG_CLOSEDSM without a window, as on Linux.
  if (pData == nullptr && !(FTwain2 && DAT == DAT_PARENT)) return Fail(TWCC_BADVALUE);
  if (DAT == DAT_PARENT && MSG == MSG_OPENDSM) {
    if (session.Open) return Fail(TWCC_SEQERROR);
    session.Open = true;
    // The new Id goes into both the table and the application's record, where CheckOrigin compares
    // them. Opening again after a close gives a new number.
    session.Id = FNextAppId++;
    pOrigin->Id = session.Id;
    // DF_DSM2 is answered only when both sides speak TWAIN 2: the manager through SpeakTwain2 and
    // the application through DF_APP2.
    if (FTwain2 && (pOrigin->SupportedGroups & DF_APP2) != 0) pOrigin->SupportedGroups |= DF_DSM2;
    FCondition = TWCC_SUCCESS;
    return TWRC_SUCCESS;
  }
  if (!session.Open) return Fail(TWCC_SEQERROR);
  if (DAT == DAT_PARENT && MSG == MSG_CLOSEDSM) {
    // Only the application that opened the source is held back. Another application can close its
    // own session meanwhile.
    if (FOpenSource >= 0 && FSourceOwner == pOrigin) return Fail(TWCC_SEQERROR);
    session.Open = false;
    FCondition = TWCC_SUCCESS;
    return TWRC_SUCCESS;
  }
  // A manager that does not speak TWAIN 2 skips this and refuses the triplet below with
  // TWCC_BADPROTOCOL.
  if (DAT == DAT_ENTRYPOINT && MSG == MSG_GET && FTwain2) {
    auto* entry = static_cast<TDCEntryPoint*>(pData);
    // The caller must fill in Size beforehand; a smaller record would be written past its end.
    if (entry->Size < sizeof(TDCEntryPoint)) return Fail(TWCC_BADVALUE);
    entry->DSM_Entry = &FakeDsm::Entry;
    entry->DSM_MemAllocate = HeapAllocate;
    entry->DSM_MemFree = HeapFree;
    entry->DSM_MemLock = HeapLock;
    entry->DSM_MemUnlock = HeapUnlock;
    FCondition = TWCC_SUCCESS;
    return TWRC_SUCCESS;
  }
  if (DAT != DAT_IDENTITY) return Fail(TWCC_BADPROTOCOL);
  auto* identity = static_cast<TDCIdentity*>(pData);
  FakeSource* source = nullptr;
  switch (MSG) {
    case MSG_GETFIRST:
      // Starts the walk again and falls through to hand out the first source. The position is one
      // per manager, so two applications walking at once share it.
      FWalk = 0;
      [[fallthrough]];
    case MSG_GETNEXT:
      // At the end of the list, or with no sources, the caller's record is left untouched.
      if (FWalk >= FSources.size()) {
        FCondition = TWCC_SUCCESS;
        return TWRC_ENDOFLIST;
      }
      *identity = FSources[FWalk++].Identity;
      FCondition = TWCC_SUCCESS;
      return TWRC_SUCCESS;
    case MSG_GETDEFAULT:
      source = DefaultSource();
      if (source == nullptr) return Fail(TWCC_NODS);
      *identity = source->Identity;
      FCondition = TWCC_SUCCESS;
      return TWRC_SUCCESS;
    case MSG_USERSELECT:
      if (FUserChoice && FUserChoice->empty()) {
        FCondition = TWCC_SUCCESS;
        return TWRC_CANCEL;
      }
      // A scripted choice must exist, or the answer is TWCC_NODS. Without one, the name already in
      // the record is looked up, as if the dialog had it selected, and the default source is used
      // if there is no such name.
      source = FUserChoice ? FindSource(*FUserChoice, false) : FindSource(FieldText(identity->ProductName), false);
      if (source == nullptr && !FUserChoice) source = DefaultSource();
      if (source == nullptr) return Fail(TWCC_NODS);
      *identity = source->Identity;
      FCondition = TWCC_SUCCESS;
      return TWRC_SUCCESS;
    case MSG_OPENDS: {
      // One source can be open at a time, whichever application opened it.
      if (FOpenSource >= 0) return Fail(TWCC_MAXCONNECTIONS);
      const std::string wanted = FieldText(identity->ProductName);
      // A record without a product name opens the default source. Names are compared without
      // regard to case unless FExactNames is set.
      source = wanted.empty() ? DefaultSource() : FindSource(wanted, !FExactNames);
      if (source == nullptr) return Fail(TWCC_NODS);
      *identity = source->Identity;
      for (std::size_t i = 0; i < FSources.size(); ++i) {
        if (&FSources[i] == source) FOpenSource = static_cast<int>(i);
      }
      FSourceOwner = pOrigin;
      FSourceState = TSourceState::Open;
      // The layout starts afresh with each opening. Capabilities set during an earlier session
      // stay in the source as they were.
      source->FCurrentLayout = source->FDefaultLayout;
      FCondition = TWCC_SUCCESS;
      return TWRC_SUCCESS;
    }
    case MSG_CLOSEDS:
      // Closing is accepted from state 4 only, so an enabled or transferring source must first be
      // brought back. Then the Id must be that of the open source.
      if (FOpenSource < 0 || FSourceState != TSourceState::Open) return Fail(TWCC_SEQERROR);
      if (identity->Id != OpenSource()->Identity.Id) return Fail(TWCC_BADDEST);
      FOpenSource = -1;
      FSourceOwner = nullptr;
      FSourceState = TSourceState::Closed;
      // The registration ends with the session, so SignalFromAnotherThread does nothing until a
      // new callback is registered.
      FCallback = nullptr;
      FCondition = TWCC_SUCCESS;
      return TWRC_SUCCESS;
    default:
      return Fail(TWCC_BADPROTOCOL);
  }
}

// ---- The open source -----------------------------------------------------------------------

TW_UINT16 FakeDsm::ToSource(const LoggedTriplet& triplet, TW_MEMREF pData) {
  const TW_UINT32 DG = triplet.DG;
  const TW_UINT16 DAT = triplet.DAT;
  const TW_UINT16 MSG = triplet.MSG;
  // Every triplet carries a record but the file transfer.
  const TTripletRule* listed = FindTripletRule(DG, DAT, MSG);
  if (pData == nullptr && (listed == nullptr || listed->FCarriesRecord)) return Fail(TWCC_BADVALUE);
  FakeSource& source = *OpenSource();
  // Success here means that the condition is cleared. The code may still be another one, such as
  // TWRC_NOTDSEVENT.
  auto succeed = [this](TW_UINT16 code = TWRC_SUCCESS) {
    FCondition = TWCC_SUCCESS;
    return code;
  };
  // A triplet out of sequence is refused as the manager refuses it.
  if (const TTripletRule* rule = FindTripletRule(DG, DAT, MSG); rule && !AllowsState(*rule, FSourceState)) {
    return Fail(TWCC_SEQERROR);
  }
  // Transfers has the first say. An empty result means that it did not take the triplet, and the
  // handlers below go on.
  if (const auto answer = Transfers(triplet, pData)) return *answer;
  // The state a successful answer leads to.
  auto advance = [&](TW_UINT16 code) {
    // The next state is worked out with pData in hand, so a handler must fill its record first:
    // MSG_ENDXFER and MSG_RESET write Count before they call this.
    FSourceState = StateAfter(FSourceState, DG, DAT, MSG, code, pData);
    return succeed(code);
  };
  if (DG == DG_CONTROL && DAT == DAT_CAPABILITY) return Capability(triplet, pData);
  if (DG == DG_CONTROL && (DAT == DAT_CALLBACK || DAT == DAT_CALLBACK2) && MSG == MSG_REGISTER_CALLBACK) {
    if (!FTwain2 || (DAT == DAT_CALLBACK2 && !FCallback2)) return Fail(TWCC_BADPROTOCOL);
    const bool two = DAT == DAT_CALLBACK2;
    const TW_MEMREF procedure = two ? static_cast<TTWCallback2*>(pData)->CallBackProc
                                    : static_cast<TTWCallback*>(pData)->CallBackProc;
    FCallback = reinterpret_cast<TDSMEntryProc>(procedure);
    FRefCon = two ? static_cast<TTWCallback2*>(pData)->RefCon : static_cast<TTWCallback*>(pData)->RefCon;
    // Copied now, because the callback is later called with this identity, while FSourceOwner only
    // points into the application's own record.
    FCallbackApp = *static_cast<const TDCIdentity*>(FSourceOwner);
    return succeed();
  }
  if (DG == DG_CONTROL && DAT == DAT_USERINTERFACE) {
    if (MSG == MSG_ENABLEDS || MSG == MSG_DISABLEDS) return advance(TWRC_SUCCESS);
    return Fail(TWCC_SEQERROR);
  }
  if (DG == DG_CONTROL && DAT == DAT_EVENT && MSG == MSG_PROCESSEVENT) {
    auto* event = static_cast<TDCEvent*>(pData);
    // Cleared first, so that an empty queue leaves MSG_NULL and not whatever the caller's record
    // held.
    event->TWMessage = MSG_NULL;
    if (FEvents.empty()) return succeed(TWRC_NOTDSEVENT);
    const auto [code, message] = FEvents.front();
    FEvents.pop_front();
    event->TWMessage = message;
    // The queued message itself moves the state, so a transfer can follow in the next call.
    FSourceState = StateAfterRequest(FSourceState, message);
    return succeed(code);
  }
  // While a memory page is queued, its own description is given instead of the fixed one below.
  if (DG == DG_IMAGE && DAT == DAT_IMAGEINFO && MSG == MSG_GET && !FMemoryPages.empty()) {
    *static_cast<TDCImageInfo*>(pData) = FMemoryPages.front().Info;
    return succeed();
  }
  if (DG == DG_IMAGE && DAT == DAT_IMAGEINFO && MSG == MSG_GET) {
    // A fixed 4 by 2 grey image at 100 dots per inch. It does not follow the size of the image
    // queued for the native transfer.
    auto* info = static_cast<TDCImageInfo*>(pData);
    *info = TDCImageInfo{};
    info->XResolution.Whole = 100;
    info->YResolution.Whole = 100;
    info->ImageWidth = 4;
    info->ImageLength = 2;
    info->SamplesPerPixel = 1;
    info->BitsPerSample[0] = 8;
    info->BitsPerPixel = 8;
    info->PixelType = static_cast<TW_INT16>(TWPT_GRAY);
    return succeed();
  }
  if (DG == DG_IMAGE && DAT == DAT_IMAGENATIVEXFER && MSG == MSG_GET) {
    // An endless source makes its next image only when the queue is empty, one for each transfer.
    // The pages are counted for the limit in MSG_ENDXFER.
    if (FTransfers.empty() && FEndless) {
      ++FEndlessPages;
      QueueNewImage();
    }
    if (FTransfers.empty()) return Fail(TWCC_BUMMER);
    const Transfer transfer = FTransfers.front();
    FTransfers.pop_front();
    // Only a finished transfer writes the handle; after a cancel the caller's variable keeps its
    // value.
    if (transfer.Code == TWRC_XFERDONE) std::memcpy(pData, &transfer.Handle, sizeof transfer.Handle);
    // A failure uses up its queue entry but leaves the state at 6, so the application can still
    // end the page with MSG_ENDXFER.
    if (transfer.Code == TWRC_FAILURE) return Fail(TWCC_BUMMER);
    return advance(transfer.Code);
  }
  if (DG == DG_CONTROL && DAT == DAT_PENDINGXFERS && MSG == MSG_ENDXFER) {
    // A memory page begun and not finished is dropped, as a source drops the rest of it; in
    // state 6 the page not transferred at all is dropped as well.
    const bool untransferred = FSourceState == TSourceState::TransferReady && FTransfers.empty();
    if ((FMemoryPageBegun || untransferred) && !FMemoryPages.empty()) {
      FMemoryPages.pop_front();
    } else if (untransferred && !FFilePages.empty()) {
      FFilePages.pop_front();
    }
    FNextStrip = 0;
    FMemoryPageBegun = false;
    // Scripted counts come first, then 0xFFFF for an endless source, then the pages really left.
    // With three images queued, the first was taken off at its transfer, so ending it reports 2.
    TW_UINT16 count = 0;
    if (!FPendingCounts.empty()) {
      count = FPendingCounts.front();
      FPendingCounts.pop_front();
    } else if (FEndless) {
      count = 0xFFFF;
      // A count of 0 ends the application's loop, so a loop without a bound fails the test instead
      // of running forever.
      if (FEndlessPages >= kEndlessPageLimit) {
        ADD_FAILURE() << "the endless source scanned " << FEndlessPages << " pages: the transfer loop has no bound";
        count = 0;
      }
    } else {
      count = static_cast<TW_UINT16>(
          std::count_if(FTransfers.begin(), FTransfers.end(), [](const Transfer& t) { return EndsTransfer(t.Code); }) +
          PagesStillToEnd());
    }
    auto* pending = static_cast<TDCPendingXfers*>(pData);
    pending->Count = count;
    return advance(TWRC_SUCCESS);
  }
  if (DG == DG_CONTROL && DAT == DAT_PENDINGXFERS && MSG == MSG_RESET) {
    // State 6 only: a transfer under way (7) is ended with MSG_ENDXFER first.
    // The source drops every page it still holds; images it made for them are its own to free.
    for (const Transfer& transfer : FTransfers) {
      // Frees only what QueueImage marked as owned. A handle queued by value may not be a global
      // block at all, and one from QueueHeapImage belongs to the manager's heap.
      if (transfer.Owned) GlobalFree(HandleFromValue<HGLOBAL>(transfer.Handle));
    }
    FTransfers.clear();
    FPendingCounts.clear();
    FMemoryPages.clear();
    FFilePages.clear();
    FNextStrip = 0;
    FMemoryPageBegun = false;
    static_cast<TDCPendingXfers*>(pData)->Count = 0;
    return advance(TWRC_SUCCESS);
  }
  if (DG == DG_IMAGE && DAT == DAT_IMAGELAYOUT) {
    auto* layout = static_cast<TDCImageLayout*>(pData);
    switch (MSG) {
      case MSG_GETDEFAULT:
        *layout = source.FDefaultLayout;
        return succeed();
      case MSG_GET:
        *layout = source.FCurrentLayout;
        return succeed();
      case MSG_SET:
        // Stored as it comes, without checking or cutting the frame, and the default stays as it
        // was.
        source.FCurrentLayout = *layout;
        return succeed();
      default:
        break;
    }
  }
  return Fail(TWCC_BADPROTOCOL);
}

// For MSG_SET the value was already read from the container when the triplet was decoded, so the
// handler works with set.Value; none there means that no value could be taken from it.
TW_UINT16 FakeDsm::Capability(const LoggedTriplet& set, TW_MEMREF pData) {
  const TW_UINT16 MSG = set.MSG;
  FakeSource& source = *OpenSource();
  auto* capability = static_cast<TTWCapability*>(pData);
  if (MSG == MSG_SET) {
    if (!set.Value) return Fail(TWCC_BADVALUE);
    // Transfer mechanisms other than native are refused unless the fake was told to offer them.
    if (capability->Cap == ICAP_XFERMECH && *set.Value != TWSX_NATIVE && !FOffersTransfers) return Fail(TWCC_BADVALUE);
    // The whole stored container is replaced by a single value. A capability that was an
    // enumeration therefore answers later queries with one value.
    source.FCapabilities[capability->Cap] = FakeContainer::OneValue(set.ItemType, *set.Value);
    FCondition = TWCC_SUCCESS;
    return TWRC_SUCCESS;
  }
  // The three get messages share one stored container: current and default are not told apart
  // here.
  if (MSG != MSG_GET && MSG != MSG_GETCURRENT && MSG != MSG_GETDEFAULT) return Fail(TWCC_BADPROTOCOL);
  // Fails and yet hands out a container, for callers that must free it even after a refusal. It
  // goes into FHandedOut like the others, so a forgotten one is counted.
  if (std::find(FRefusedWithContainer.begin(), FRefusedWithContainer.end(), capability->Cap) !=
      FRefusedWithContainer.end()) {
    const TW_HANDLE block = NewContainerBlock(sizeof(TTWOneValue));
    FHandedOut.push_back(block);
    capability->ConType = TWON_ONEVALUE;
    capability->hContainer = block;
    return Fail(TWCC_CAPUNSUPPORTED);
  }
  const FakeContainer* container = nullptr;
  // Declared outside the lookup because `container` may point to it until the end of the function.
  FakeContainer native = FakeContainer::OneValue(TWTY_UINT16, TWSX_NATIVE);
  // The source's own value wins over the one shared by all sources. ICAP_XFERMECH always has an
  // answer, native, even if nothing was set.
  if (auto own = source.FCapabilities.find(capability->Cap); own != source.FCapabilities.end()) {
    container = &own->second;
  } else if (auto shared = FCapabilities.find(capability->Cap); shared != FCapabilities.end()) {
    container = &shared->second;
  } else if (capability->Cap == ICAP_XFERMECH) {
    container = &native;
  } else {
    return Fail(TWCC_BADCAP);
  }
  capability->ConType = container->ConType;
  switch (container->Handle) {
    case FakeContainer::HandleKind::Nil:
      capability->hContainer = 0;
      break;
    // A handle that is not null but cannot be locked, for the caller's failure path. It is not
    // recorded as handed out, since there is nothing to free.
    case FakeContainer::HandleKind::Unlockable:
      capability->hContainer = HandleFromValue<TW_HANDLE>(kUnlockableHandle);
      break;
    case FakeContainer::HandleKind::Block: {
      const TW_HANDLE block = NewContainerBlock(container->Bytes.size());
      // The block must be locked by the side that allocated it: a TWAIN 2 block is a heap pointer
      // and not a global handle.
      if (FTwain2) {
        if (void* data = HeapLock(block); data && !container->Bytes.empty()) {
          std::memcpy(data, container->Bytes.data(), container->Bytes.size());
        }
      } else if (const Pictavo::TGlobalLock lock(block); lock && !container->Bytes.empty()) {
        std::memcpy(lock.Bytes().data(), container->Bytes.data(), container->Bytes.size());
      }
      // From here on the caller has to free the block; the list only keeps the handle for
      // counting.
      FHandedOut.push_back(block);
      capability->hContainer = block;
      break;
    }
  }
  FCondition = TWCC_SUCCESS;
  return TWRC_SUCCESS;
}

// ---- State ---------------------------------------------------------------------------------

int FakeDsm::TwainState() const {
  if (FOpenSource >= 0) return static_cast<int>(FSourceState);
  const bool open = std::any_of(FOrigins.begin(), FOrigins.end(), [](const auto& o) { return o.second.Open; });
  return open ? 3 : 2;
}

std::string FakeDsm::OpenSourceName() const {
  return FOpenSource >= 0 ? FSources[static_cast<std::size_t>(FOpenSource)].Name() : std::string();
}

// Counts the containers that are still allocated, so 0 means the callers freed them all. Every
// handle is judged by the current mode, so SpeakTwain2 belongs before the first container is
// handed out.
std::size_t FakeDsm::LiveHandedOutContainers() const {
  return static_cast<std::size_t>(std::count_if(FHandedOut.begin(), FHandedOut.end(), [this](TW_HANDLE h) {
    return FTwain2 ? HeapLock(h) != nullptr : GlobalSize(h) != 0;
  }));
}

// ---- TWAIN 2 -------------------------------------------------------------------------------

void FakeDsm::SpeakTwain2(bool callback2) {
  FTwain2 = true;
  FCallback2 = callback2;
  for (FakeSource& source : FSources) source.Identity.SupportedGroups |= DF_DS2;
}

// Both ways give zeroed memory; GHND is moveable and zero-filled.
TW_HANDLE FakeDsm::NewContainerBlock(std::size_t size) {
  return FTwain2 ? HeapAllocate(static_cast<TW_UINT32>(size)) : GlobalAlloc(GHND, size);
}

// Returns false when no callback is registered or no source is open. Otherwise the callback runs
// on a new thread while this one waits for it, so a callback that waits for the calling thread
// would deadlock.
bool FakeDsm::SignalFromAnotherThread(TW_UINT16 message) {
  if (FCallback == nullptr || OpenSource() == nullptr) return false;
  TDCIdentity source = OpenSource()->Identity;
  TDCIdentity app = FCallbackApp;
  const TDSMEntryProc callback = FCallback;
  const TW_UINTPTR refCon = FRefCon;
  TW_UINT16 result = TWRC_FAILURE;
  std::thread([&] {
    result = callback(&source, &app, DG_CONTROL, DAT_NULL, message, reinterpret_cast<TW_MEMREF>(refCon));
  }).join();
  if (result != TWRC_SUCCESS) ADD_FAILURE() << "the application's callback answered " << result;
  // Moved only after the callback has returned, so during the callback the source is still in
  // state 5, and a transfer started from inside it is out of sequence.
  if (message == MSG_XFERREADY && FSourceState == TSourceState::Enabled) FSourceState = TSourceState::TransferReady;
  return true;
}

// Not marked as owned, because MSG_RESET frees with GlobalFree and this block comes from the
// manager's heap. A dropped one therefore stays in LiveHeapBlocks.
TW_HANDLE FakeDsm::QueueHeapImage(const std::vector<std::uint8_t>& bytes) {
  const TW_HANDLE block = HeapAllocate(static_cast<TW_UINT32>(bytes.size()));
  if (!bytes.empty()) std::memcpy(HeapLock(block), bytes.data(), bytes.size());
  FTransfers.push_back({TWRC_XFERDONE, HandleValue(block), false});
  return block;
}

void* FakeDsm::HeapBlock(TW_HANDLE handle) { return HeapLock(handle); }

// Counts the blocks of the whole process, including those left by earlier managers, so compare it
// with a count taken beforehand.
std::size_t FakeDsm::LiveHeapBlocks() {
  const std::lock_guard guard(Heap().lock);
  return Heap().live.size();
}

}  // namespace Pictavo::Test
