#pragma once
// FakeDsm: a scriptable TWAIN Data Source Manager with installed sources, for tests.
//
// Creating one makes it the current fake (fakes nest; the previous one returns when it ends),
// registers the in-process module "TWAIN_32.DLL" with its "DSM_Entry" export, and binds
// Pictavo::DSM_Entry to FakeDsm::Entry. Its destructor undoes all three. Options choose less.
//
//   Pictavo::Test::FakeDsm fake;
//   fake.AddSource("Flatbed").Capability(ICAP_UNITS, FakeContainer::OneValue(TWTY_UINT16, 0));
//   fake.On(DG_CONTROL, DAT_PARENT, MSG_OPENDSM).Return(TWRC_FAILURE).Condition(TWCC_BUMMER).Once();
//   ... drive the engine ...
//   EXPECT_THAT(fake.Texts(), ElementsAre("CONTROL/PARENT/OPENDSM - parent=7", ...));
//
// Behaviour without a script (a small TWAIN state machine, states 2 to 7):
//   PARENT OPENDSM/CLOSEDSM      open/close the manager; out of sequence: FAILURE, TWCC_SEQERROR.
//                                OPENDSM assigns the application's Id (1, 2, ...).
//   IDENTITY GETFIRST/GETNEXT    walk the installed sources, then TWRC_ENDOFLIST.
//   IDENTITY GETDEFAULT          the default source (SetDefaultSource, else the first added).
//   IDENTITY USERSELECT          the scripted choice (SelectOnUserSelect / CancelUserSelect),
//                                else the source the record names, else the default source.
//   IDENTITY OPENDS              an empty ProductName opens the default source; a name is
//                                looked up ignoring ASCII case (exactly after
//                                CompareNamesExactly); fills the whole identity (Ids
//                                101, 102, ... by order of AddSource). Unknown name: TWCC_NODS.
//   IDENTITY CLOSEDS             closes the open source (state 4 only).
//   USERINTERFACE ENABLEDS/DISABLEDS   state 4 <-> 5 (DISABLEDS from 5 only).
//   EVENT PROCESSEVENT           the next QueueEvent answer, else TWRC_NOTDSEVENT / MSG_NULL;
//                                MSG_XFERREADY moves to state 6.
//   IMAGE IMAGEINFO GET          in states 6 and 7: a small image description.
//   IMAGE IMAGENATIVEXFER GET    in state 6: the next queued transfer (QueueImage, QueueNewImage,
//                                QueueTransferHandle, QueueTransferResult); XFERDONE and CANCEL
//                                move to state 7. Nothing queued: FAILURE, TWCC_BUMMER.
//   PENDINGXFERS ENDXFER         in states 6 and 7: the next QueuePendingCounts value, else the
//                                number of queued transfers still to end (XFERDONE or CANCEL);
//                                0 goes back to state 5, anything else to state 6.
//   PENDINGXFERS RESET           in state 6 only: drops every queued transfer (freeing the
//                                images queued with QueueImage/QueueNewImage) and the queued
//                                counts; back to state 5.
//   CAPABILITY GET               the source's container for the capability (Capability, or
//                                SetCapability for every source), built into a new global block
//                                that the caller owns; unknown capability: TWCC_BADCAP. Every
//                                source knows ICAP_XFERMECH (one-value TWSX_NATIVE).
//   CAPABILITY SET               in state 4: accepted; the value becomes a one-value answer
//                                (ICAP_XFERMECH other than native: see OfferTransfers).
//   IMAGELAYOUT GETDEFAULT/GET/SET  in state 4: the default (0,0)-(8.5,11) layout / the current
//                                one / records the new one.
//   STATUS GET                   the condition code of the last answer (then TWCC_SUCCESS again).
//   A triplet addressed to a source other than the open one: FAILURE, TWCC_BADDEST.
//   A triplet for the open source outside the states TWAIN allows it in (the one table of
//   protocol/triplet_states.h, which also gives each answer's next state): FAILURE,
//   TWCC_SEQERROR, as the manager refuses it.
//
// Scripts: On(DG, DAT, MSG) adds an answer. With Return() the fake's own handling is skipped and
// that code is answered; without it the fake answers as above. Fill() then writes into pData;
// Condition() sets what the following STATUS reports. Answers repeat until replaced (the newest
// repeating answer wins) unless Once() or Times(n): one-shot answers are used first, in the
// order they were added. ForCap(cap) or When(predicate) narrow an answer.
//
// The log records every triplet in arrival order (Log(), Texts(), Dump()). Its compact text is
//   "<DG>/<DAT>/<MSG> <dest>[ <payload>]", dest "S" for a source, "-" for none, e.g.
//   "CONTROL/CAPABILITY/SET S ICAP_UNITS=1 (UINT16)", "CONTROL/IDENTITY/OPENDS - \"Flatbed\"",
//   "CONTROL/USERINTERFACE/ENABLEDS S ShowUI=65535 ModalUI=65535 hParent=7",
//   "IMAGE/IMAGELAYOUT/SET S frame=0,0,8.5,11", "CONTROL/PARENT/OPENDSM - parent=7",
//   "CONTROL/EVENT/PROCESSEVENT S message=512", "CONTROL/CAPABILITY/GET S ICAP_UNITS".
//
// The application identity: every triplet's pOrigin must be the record (same address, same Id)
// given at the application's MSG_OPENDSM; an origin first seen with a non-zero Id, or a known
// one whose Id changed, is a violation. Violations fail the running test (ADD_FAILURE) and are
// listed by Violations().
//
// The fake never frees a block it handed out: containers and DIBs belong to the caller.
// HandedOutContainers() lists the container handles it gave; LiveHandedOutContainers() counts
// those still allocated (exact as long as the platform does not reuse handles).
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/fake_memory_page.h"
#include "tests/support/win32_test_hooks.h"
#include "protocol/fix32.h"
#include "protocol/triplet_states.h"
#include "protocol/twain_records.h"
#include "twain/dsm_entry.h"

namespace Pictavo::Test {

using Pictavo::TW_UINT16;
using Pictavo::TW_UINT32;

// A capability container as a source answers it; built into a fresh global block on each GET.
struct FakeContainer {
  enum class HandleKind { Block, Nil, Unlockable };

  TW_UINT16 ConType = 0;
  std::vector<std::uint8_t> Bytes;
  HandleKind Handle = HandleKind::Block;

  static FakeContainer OneValue(TW_UINT16 itemType, TW_UINT32 item);
  static FakeContainer Enumeration(TW_UINT16 itemType, const std::vector<TW_UINT32>& items, TW_UINT32 currentIndex,
                                   TW_UINT32 defaultIndex = 0);
  static FakeContainer Range(TW_UINT16 itemType, TW_UINT32 min, TW_UINT32 max, TW_UINT32 step, TW_UINT32 defaultValue,
                             TW_UINT32 currentValue);
  static FakeContainer Array(TW_UINT16 itemType, const std::vector<TW_UINT32>& items);
  // Any bytes under any container type (malformed containers for bounds tests).
  static FakeContainer Raw(TW_UINT16 conType, std::vector<std::uint8_t> bytes);
  // A success that hands back a nil handle, or a handle that cannot be locked.
  static FakeContainer NilHandle(TW_UINT16 conType);
  static FakeContainer UnlockableHandle(TW_UINT16 conType);
  // The same container in a block cut to its first `size` bytes.
  FakeContainer TruncatedTo(std::size_t size) const;
};

// A TW_FIX32 value as its raw 32 bits (Whole low, Frac high).
inline TW_UINT32 Fix32(double value) { return Pictavo::Fix32Bits(Pictavo::DoubleToFix32(value)); }

// One triplet received, its payload decoded.
struct LoggedTriplet {
  TW_UINT32 DG = 0;
  TW_UINT16 DAT = 0;
  TW_UINT16 MSG = 0;
  bool ToSource = false;    // a destination was given
  std::string DestName;     // its ProductName
  TW_UINT32 DestId = 0;
  TW_UINT16 Result = 0;     // the code the fake answered
  const void* Origin = nullptr;
  TW_UINT32 OriginId = 0;

  std::string Identity;     // IDENTITY OPENDS/CLOSEDS/USERSELECT: the record's ProductName
  TW_UINT32 IdentityId = 0;
  THandle ParentWindow = 0;    // PARENT: the window pData points to (a whole handle)
  TW_UINT16 ShowUI = 0;        // USERINTERFACE
  TW_UINT16 ModalUI = 0;
  THandle hParent = 0;
  TW_UINT16 Cap = 0;           // CAPABILITY
  TW_UINT16 ConType = 0;
  TW_UINT16 ItemType = 0;
  std::optional<TW_UINT32> Value;  // SET with a one-value container
  Pictavo::TDCFrame Frame{};       // IMAGELAYOUT SET
  std::uint32_t Message = 0;       // EVENT: the application's message number
  TW_UINT16 ConditionCode = 0;     // STATUS: the condition code answered
  TW_UINT32 MemoryFlags = 0;       // IMAGEMEMXFER: the buffer lent
  TW_UINT32 MemoryLength = 0;
  std::string FileName;            // SETUPFILEXFER
  TW_UINT16 FileFormat = 0;

  std::string Text() const;
};

std::string TripletName(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg);  // "CONTROL/PARENT/OPENDSM"
std::string CapabilityName(TW_UINT16 cap);                             // "ICAP_UNITS", else "0x1234"
std::string ItemTypeName(TW_UINT16 itemType);                          // "UINT16"

// An installed source.
class FakeSource {
 public:
  Pictavo::TDCIdentity Identity{};

  FakeSource& Capability(TW_UINT16 cap, FakeContainer container);
  FakeSource& DefaultLayout(const Pictavo::TDCImageLayout& layout);
  std::string Name() const;

 private:
  friend class FakeDsm;
  std::map<TW_UINT16, FakeContainer> FCapabilities;
  Pictavo::TDCImageLayout FDefaultLayout{};
  Pictavo::TDCImageLayout FCurrentLayout{};
};

class FakeDsm;

// One scripted answer (see the header comment).
class FakeAnswer {
 public:
  FakeAnswer& Return(TW_UINT16 code);
  FakeAnswer& Condition(TW_UINT16 conditionCode);
  FakeAnswer& Fill(std::function<void(Pictavo::TW_MEMREF pData)> fill);
  FakeAnswer& Once() { return Times(1); }
  FakeAnswer& Times(int count);
  FakeAnswer& ForCap(TW_UINT16 cap);
  FakeAnswer& When(std::function<bool(const LoggedTriplet&)> predicate);
  int Uses() const { return FUses; }  // how often it answered

 private:
  friend class FakeDsm;
  TW_UINT32 FDG = 0;
  TW_UINT16 FDAT = 0;
  TW_UINT16 FMSG = 0;
  std::optional<TW_UINT16> FReturn;
  std::optional<TW_UINT16> FCondition;
  std::function<void(Pictavo::TW_MEMREF)> FFill;
  std::function<bool(const LoggedTriplet&)> FWhen;
  int FRemaining = -1;  // -1: repeats
  int FUses = 0;
};

class FakeDsm {
 public:
  struct Options {
    bool RegisterModule = true;  // "TWAIN_32.DLL" for LoadLibraryA
    bool ExportEntry = true;     // the module exports "DSM_Entry"
    bool BindEntry = true;       // Pictavo::DSM_Entry = Entry while the fake lives
  };

  FakeDsm();
  explicit FakeDsm(Options options);
  ~FakeDsm();
  FakeDsm(const FakeDsm&) = delete;
  FakeDsm& operator=(const FakeDsm&) = delete;

  // The entry point: routes to the current fake (fails every triplet when there is none).
  static TW_UINT16 TWAIN_CALL Entry(Pictavo::PDCIdentity pOrigin, Pictavo::PDCIdentity pDest, TW_UINT32 DG,
                                    TW_UINT16 DAT, TW_UINT16 MSG, Pictavo::TW_MEMREF pData);
  static FakeDsm* Current();

  // ---- Installed sources ----
  FakeSource& AddSource(std::string_view productName, std::string_view manufacturer = "Pictavo Tests",
                        std::string_view productFamily = "Fake Sources");
  FakeSource& Source(std::string_view productName);  // by exact name; ADD_FAILURE when absent
  void SetDefaultSource(std::string_view productName);
  void SelectOnUserSelect(std::string_view productName);  // the user picks this one
  void CancelUserSelect();                                 // the user cancels the dialog
  void SetCapability(TW_UINT16 cap, FakeContainer container);  // for every source
  // CAPABILITY GET of `cap` is refused (TWRC_FAILURE, TWCC_CAPUNSUPPORTED) and still hands
  // out a container block, as some sources do; the block is counted as handed out.
  void RefuseCapabilityWithContainer(TW_UINT16 cap) { FRefusedWithContainer.push_back(cap); }
  // MSG_OPENDS finds a source only by its exact ProductName, as some managers do.
  void CompareNamesExactly() { FExactNames = true; }
  // A TWAIN 2 manager with TWAIN 2 sources, as the TWAIN Working Group's is on Linux: DF_DSM2
  // for a DF_APP2 application, DAT_ENTRYPOINT with memory functions of its own heap (plain
  // heap blocks, which GlobalLock does not know), DF_DS2 sources that take a callback
  // (DAT_CALLBACK2 unless `callback2` is false, then only DAT_CALLBACK) and hand out their
  // capability containers from that heap.
  void SpeakTwain2(bool callback2 = true);
  // The registered callback's source signals `message` (DAT_NULL) from another thread; false
  // when no callback is registered. An MSG_XFERREADY takes the source to state 6.
  bool SignalFromAnotherThread(TW_UINT16 message);
  bool CallbackRegistered() const { return FCallback != nullptr; }
  // XFERDONE with a block of the manager's heap holding these bytes (a DIB, a TIFF, ...); the
  // application frees it with DSM_MemFree.
  Pictavo::TW_HANDLE QueueHeapImage(const std::vector<std::uint8_t>& bytes);
  static std::size_t LiveHeapBlocks();
  // The bytes of a live block of the manager's heap, nullptr for any other handle.
  static void* HeapBlock(Pictavo::TW_HANDLE handle);

  // ---- Scripts ----
  FakeAnswer& On(TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG);
  void ClearScripts() { FScripts.clear(); }

  // ---- Transfers and events ----
  void QueueEvent(TW_UINT16 code, TW_UINT16 twMessage);
  void QueueImage(Pictavo::TW_HANDLE dib);                     // XFERDONE with this handle
  Pictavo::TW_HANDLE QueueNewImage(int width = 4, int height = 2);  // an 8-bit grey DIB, queued
  void QueueTransferHandle(THandle handleValue);               // XFERDONE with any handle value
  void QueueTransferResult(TW_UINT16 code);                    // CANCEL, FAILURE or another code
  void QueuePendingCounts(std::vector<TW_UINT16> counts);      // answers of ENDXFER
  // A source that ignores CAP_XFERCOUNT and never knows how many pages remain: with nothing
  // queued, every native transfer scans a new page (an 8-bit grey DIB) and every MSG_ENDXFER
  // answers Count 0xFFFF; only MSG_RESET stops it. After kEndlessPageLimit pages the fake
  // fails the test and answers 0, so that an engine without a bound ends all the same.
  void ScanEndlessly();
  static constexpr int kEndlessPageLimit = 1000;
  // Memory transfers: IMAGEINFO describes the first queued page, SETUPMEMXFER gives its sizes,
  // PALETTE8 its palette, and each IMAGEMEMXFER answers its next strip (the last ends the
  // page). MSG_ENDXFER drops a page begun and not finished.
  // A source takes ICAP_XFERMECH other than TWSX_NATIVE only once it offers these transfers:
  // OfferTransfers(), or a page queued for them.
  void OfferTransfers() { FOffersTransfers = true; }
  void QueueMemoryPage(FakeMemoryPage page);
  // File transfers: SETUPFILEXFER SET names the file; IMAGEFILEXFER writes these bytes to it
  // and answers `code` (nothing is written unless XFERDONE).
  void QueueFilePage(std::vector<std::uint8_t> bytes, TW_UINT16 code = Pictavo::TWRC_XFERDONE);
  std::size_t QueuedMemoryPages() const { return FMemoryPages.size(); }
  std::size_t QueuedTransfers() const { return FTransfers.size(); }
  std::size_t QueuedEvents() const { return FEvents.size(); }

  // ---- What crossed the boundary ----
  const std::vector<LoggedTriplet>& Log() const { return FLog; }
  std::vector<std::string> Texts() const;
  std::vector<std::string> SourceTexts() const;  // only triplets addressed to a source, STATUS left out
  std::string Dump() const;                      // one text per line, for failure messages
  int Count(TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG) const;
  void ClearLog() { FLog.clear(); }
  const std::vector<std::string>& Violations() const { return FViolations; }

  // ---- The fake's own state ----
  int TwainState() const;  // 2 to 7
  std::string OpenSourceName() const;
  const std::vector<Pictavo::TW_HANDLE>& HandedOutContainers() const { return FHandedOut; }
  std::size_t LiveHandedOutContainers() const;

 private:
  struct Transfer {
    TW_UINT16 Code;
    THandle Handle;  // written as a whole TW_HANDLE
    bool Owned;  // a block the source frees when MSG_RESET drops the page
  };

  TW_UINT16 Handle(Pictavo::PDCIdentity pOrigin, Pictavo::PDCIdentity pDest, TW_UINT32 DG, TW_UINT16 DAT,
                   TW_UINT16 MSG, Pictavo::TW_MEMREF pData);
  TW_UINT16 Answer(LoggedTriplet& triplet, Pictavo::PDCIdentity pOrigin, Pictavo::PDCIdentity pDest,
                   Pictavo::TW_MEMREF pData);
  FakeAnswer* FindScript(const LoggedTriplet& triplet);
  void CheckOrigin(const LoggedTriplet& triplet, Pictavo::PDCIdentity pOrigin);
  void Violation(const std::string& what);

  TW_UINT16 Manager(TW_UINT16 DAT, TW_UINT16 MSG, Pictavo::PDCIdentity pOrigin, Pictavo::TW_MEMREF pData);
  TW_UINT16 ToSource(const LoggedTriplet& triplet, Pictavo::TW_MEMREF pData);
  TW_UINT16 Capability(const LoggedTriplet& triplet, Pictavo::TW_MEMREF pData);
  // Memory and file transfers (fake_dsm_transfers.cpp); nullopt: not one of their triplets.
  std::optional<TW_UINT16> Transfers(const LoggedTriplet& triplet, Pictavo::TW_MEMREF pData);
  TW_UINT16 Strip(Pictavo::TW_MEMREF pData);
  std::size_t PagesStillToEnd() const;
  static LoggedTriplet DecodeTriplet(Pictavo::PDCIdentity pOrigin, Pictavo::PDCIdentity pDest, TW_UINT32 DG,
                                     TW_UINT16 DAT, TW_UINT16 MSG, Pictavo::TW_MEMREF pData);
  TW_UINT16 Fail(TW_UINT16 condition);
  FakeSource* FindSource(std::string_view name, bool ignoreCase);
  FakeSource* DefaultSource();
  FakeSource* OpenSource();

  Options FOptions;
  FakeDsm* FPrevious = nullptr;
  Pictavo::TDSMEntryProc FPreviousEntry = nullptr;

  std::deque<FakeSource> FSources;
  std::string FDefaultSource;
  std::optional<std::string> FUserChoice;  // empty string: cancel
  std::map<TW_UINT16, FakeContainer> FCapabilities;

  std::deque<FakeAnswer> FScripts;
  std::deque<std::pair<TW_UINT16, TW_UINT16>> FEvents;
  std::deque<Transfer> FTransfers;
  std::deque<TW_UINT16> FPendingCounts;
  std::deque<FakeMemoryPage> FMemoryPages;
  std::size_t FNextStrip = 0;
  bool FMemoryPageBegun = false;
  bool FOffersTransfers = false;
  std::deque<std::pair<std::vector<std::uint8_t>, TW_UINT16>> FFilePages;
  std::string FFileName;
  bool FEndless = false;
  bool FExactNames = false;
  std::vector<TW_UINT16> FRefusedWithContainer;
  bool FTwain2 = false;
  bool FCallback2 = true;
  Pictavo::TDSMEntryProc FCallback = nullptr;
  TW_UINTPTR FRefCon = 0;
  Pictavo::TDCIdentity FCallbackApp{};  // the application as the manager knows it
  // Containers out of the heap in TWAIN 2 mode, of global memory otherwise.
  Pictavo::TW_HANDLE NewContainerBlock(std::size_t size);
  int FEndlessPages = 0;

  // State machine.
  bool FManagerOpen = false;
  int FOpenSource = -1;  // index into FSources
  Pictavo::TSourceState FSourceState = Pictavo::TSourceState::Closed;
  std::size_t FWalk = 0;
  TW_UINT16 FCondition = 0;
  TW_UINT32 FNextAppId = 1;
  struct Session {
    TW_UINT32 Id = 0;
    bool Open = false;  // this application has the manager open
  };
  std::map<const void*, Session> FOrigins;  // known application identities
  const void* FSourceOwner = nullptr;        // the application that opened the source

  std::vector<LoggedTriplet> FLog;
  std::vector<std::string> FViolations;
  std::vector<Pictavo::TW_HANDLE> FHandedOut;
};

#if !defined(_WIN32)  // the Linux stand-in's modules only
// Makes "TWAIN_32.DLL" absent for the length of a scope: no registered module, and the real
// libtwain_32.so built beside the test programs is not found on disk either.
class NoManagerInstalled {
 public:
  NoManagerInstalled() {
    Pictavo::Win32::UnregisterModule("TWAIN_32.DLL");
    Pictavo::Win32::SetModuleMissing("TWAIN_32.DLL", true);
  }
  ~NoManagerInstalled() { Pictavo::Win32::SetModuleMissing("TWAIN_32.DLL", false); }
  NoManagerInstalled(const NoManagerInstalled&) = delete;
  NoManagerInstalled& operator=(const NoManagerInstalled&) = delete;
};
#endif

}  // namespace Pictavo::Test
