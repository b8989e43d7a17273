// TWAIN states 2 to 5: the manager, the choice and listing of sources, opening, enabling,
// disabling and closing a source, and the start of an acquisition.
#include <optional>
#include <string>
#include <utility>

#include "platform/ascii_text.h"
#include "protocol/record_string.h"
#include "twain/source_callback.h"
#include "twain/twain.h"

namespace Pictavo {

namespace {
constexpr TW_BOOL kUserInterfaceOn = 0xFFFF;  // all bits set, as sources written for TWAIN 1.x expect
constexpr TW_BOOL kUserInterfaceOff = 0;
// Source fault SF-9: the most sources one walk of the manager's list takes. Far more than any
// machine has installed; a manager that answers GETNEXT with success for ever ends there.
constexpr int kMostSourcesListed = 1024;

std::string_view OrEmpty(const char* text) { return text ? std::string_view(text) : std::string_view(); }
}  // namespace

TTwain::TTwain(THandle ParentWnd, std::uint16_t MajorNum, std::uint16_t MinorNum, std::uint16_t Language,
               std::uint16_t Country, const char* Info, std::uint16_t ProtocolMajor, std::uint16_t ProtocolMinor,
               std::int32_t SupportedGroups, const char* Manufacturer, const char* ProductFamily,
               const char* ProductName)
    : FParentWnd(ParentWnd) {
  AppID.Version.MajorNum = MajorNum;
  AppID.Version.MinorNum = MinorNum;
  AppID.Version.Language = Language;
  AppID.Version.Country = Country;
  StoreRecordString(AppID.Version.Info, OrEmpty(Info));
  AppID.ProtocolMajor = ProtocolMajor;
  AppID.ProtocolMinor = ProtocolMinor;
  // The engine speaks TWAIN 2 (entry point, memory functions, callbacks) with a manager that
  // does, and TWAIN 1 with one that does not: it always says so.
  AppID.SupportedGroups = static_cast<TW_UINT32>(SupportedGroups) | DF_APP2;
  StoreRecordString(AppID.Manufacturer, OrEmpty(Manufacturer));
  StoreRecordString(AppID.ProductFamily, OrEmpty(ProductFamily));
  StoreRecordString(AppID.ProductName, OrEmpty(ProductName));
}

bool TTwain::DCOpenDSM() {
  // DF_DSM2 is the manager's answer of this session, not a left-over of the last one.
  AppID.SupportedGroups &= ~DF_DSM2;
  switch (CallManager(DAT_PARENT, MSG_OPENDSM, &FParentWnd)) {
    case TWRC_SUCCESS:
      DSMOpen = true;
      TakeManagerEntryPoint();
      break;
    case TWRC_FAILURE:
      DSMOpen = false;
      ExplainError(FParentWnd, nullptr);
      break;
    default:  // a code the request does not define: the manager's state is unknown, so nothing changes
      break;
  }
  return DSMOpen;
}

bool TTwain::DCCloseDSM() {
  if (DSMOpen && CallManager(DAT_PARENT, MSG_CLOSEDSM, &FParentWnd) != TWRC_SUCCESS) {
    FStepRefused = true;
    ExplainError(FParentWnd, nullptr);
  }
  DSMOpen = false;  // whatever the manager answered: the engine will not talk to it again
  ForgetManager();
  return DSMOpen;
}

void TTwain::TakeManagerEntryPoint() {
  FMemory = TTwainMemory();
  if ((AppID.SupportedGroups & DF_DSM2) == 0) return;  // a TWAIN 1 manager: global memory
  TDCEntryPoint entry{};
  entry.Size = sizeof(entry);
  // A TWAIN 2 manager that refuses is talked to as a TWAIN 1 one: nothing to explain.
  if (CallManager(DAT_ENTRYPOINT, MSG_GET, &entry) == TWRC_SUCCESS) FMemory = TTwainMemory(entry);
}

void TTwain::ForgetManager() {
  if (FCallbackRegistered) ListenForSourceEvents(AppID.Id, 0);
  FCallbackRegistered = false;
  FMemory = TTwainMemory();
}

void TTwain::RegisterSourceCallback() {
  FCallbackRegistered = false;
  // Only a TWAIN 2 source of a TWAIN 2 manager calls back, and only while the engine has a
  // window to hear it on (an acquisition's).
  if ((SourceID.SupportedGroups & DF_DS2) == 0 || !FMemory.ManagersFunctions() || FNotifyWnd == 0) return;
  ListenForSourceEvents(AppID.Id, FNotifyWnd);
  TTWCallback2 callback2{};
  callback2.CallBackProc = reinterpret_cast<TW_MEMREF>(&SourceEventCallback);
  callback2.RefCon = AppID.Id;
  if (CallSource(DG_CONTROL, DAT_CALLBACK2, MSG_REGISTER_CALLBACK, &callback2) == TWRC_SUCCESS) {
    FCallbackRegistered = true;
    return;
  }
  TTWCallback callback{};
  callback.CallBackProc = callback2.CallBackProc;
  callback.RefCon = AppID.Id;
  FCallbackRegistered = CallSource(DG_CONTROL, DAT_CALLBACK, MSG_REGISTER_CALLBACK, &callback) == TWRC_SUCCESS;
  // Without a callback the source is driven through MSG_PROCESSEVENT, as a TWAIN 1 source.
  if (!FCallbackRegistered) ListenForSourceEvents(AppID.Id, 0);
}

TW_UINT16 TTwain::DCSelectDS() {
  TDCIdentity identity{};
  CallManager(DAT_IDENTITY, MSG_GETDEFAULT, &identity);  // only preselects the dialog: its result does not matter
  const TW_UINT16 result = CallManager(DAT_IDENTITY, MSG_USERSELECT, &identity);
  if (result == TWRC_SUCCESS) {
    SourceID = identity;
  } else if (result != TWRC_CANCEL) {
    ExplainError(FParentWnd, "");
  }
  return result;
}

bool TTwain::WalkSources(const std::function<void(const TDCIdentity&)>& visit) {
  TDCIdentity identity{};
  int listed = 0;
  TW_UINT16 result = CallManager(DAT_IDENTITY, MSG_GETFIRST, &identity);
  for (; result == TWRC_SUCCESS; result = CallManager(DAT_IDENTITY, MSG_GETNEXT, &identity)) {
    visit(identity);
    if (++listed == kMostSourcesListed) return true;  // the next GETFIRST starts the list afresh
  }
  // Any other answer (TWRC_ENDOFLIST, or a refusal) ends the walk without a box: a caller that
  // needs the whole list asks whether it was.
  return result == TWRC_ENDOFLIST;
}

int TTwain::CountDSs(TStringList& List) {
  return CountDSs(List, nullptr);
}

int TTwain::CountDSs(TStringList& List, std::optional<std::string>* DefaultSource) {
  if (DefaultSource != nullptr) DefaultSource->reset();
  List.Clear();
  FOpenedDSM = false;
  FSourcesListed = false;
  if (!DSMOpen) FOpenedDSM = DCOpenDSM();
  if (DSMOpen) {
    FSourcesListed =
        WalkSources([&List](const TDCIdentity& identity) { List.Add(RecordString(identity.ProductName)); });
    if (DefaultSource != nullptr) *DefaultSource = AskDefaultSource();
    if (FOpenedDSM) DCCloseDSM();
    FOpenedDSM = false;
  }
  return List.Count();
}

bool TTwain::DCOpenDS() {
  if (DSOpen) return true;
  SourceID.Id = 0;
  const std::string wanted(RecordString(FSourceName));
  // Source fault SF-5: the name is looked up ignoring case, but sent as the manager listed it,
  // for managers that compare names exactly. An exact match wins over one in another case.
  std::optional<std::string> listed;
  // The walk runs to its end, also after a match, so that the manager's enumeration is never
  // left half way.
  WalkSources([&](const TDCIdentity& identity) {
    const std::string_view name = RecordString(identity.ProductName);
    if (!SameTextAscii(name, wanted)) return;
    if (!listed || name == wanted) listed = std::string(name);
  });
  // A name that no installed source carries asks, like an empty one, for the default source,
  // unless the application wants that one source only: it tells its user itself.
  FSourceNotInstalled = FNamedSourceOnly && !wanted.empty() && !listed;
  if (FSourceNotInstalled) return false;
  StoreRecordString(SourceID.ProductName, listed ? std::string_view(*listed) : std::string_view());
  if (CallManager(DAT_IDENTITY, MSG_OPENDS, &SourceID) == TWRC_SUCCESS) {
    DSOpen = true;
    RegisterSourceCallback();
  } else {
    ExplainError(FParentWnd, "");
  }
  return DSOpen;
}

void TTwain::DCCloseDS() {
  if (!DSOpen) return;
  if (CallManager(DAT_IDENTITY, MSG_CLOSEDS, &SourceID) == TWRC_SUCCESS) {
    DSOpen = false;
    if (FCallbackRegistered) ListenForSourceEvents(AppID.Id, 0);
    FCallbackRegistered = false;
  } else {
    FStepRefused = true;
    ExplainError(FParentWnd, "<E_CLOSEDS>");
  }
}

bool TTwain::DCEnableDS(bool ShowUI) {
  bool enabled = false;
  if (DSOpen) {
    TDCUserInterface ui{};
    ui.ShowUI = ShowUI ? kUserInterfaceOn : kUserInterfaceOff;
    ui.ModalUI = ui.ShowUI;
    ui.hParent = HandleFromValue<TW_HANDLE>(FParentWnd);
    // TWRC_CHECKSTATUS (the source cannot run without its dialog) counts as a refusal too.
    enabled = CallSource(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui) == TWRC_SUCCESS;
    if (!enabled) ExplainError(FParentWnd, "<E_ENABLEDS>");
  }
  DSEnabled = enabled;
  return DSEnabled;
}

void TTwain::DCDisableDS() {
  if (!DSOpen) return;
  TDCUserInterface ui{};
  ui.ShowUI = kUserInterfaceOff;
  ui.ModalUI = kUserInterfaceOff;
  ui.hParent = HandleFromValue<TW_HANDLE>(FParentWnd);
  if (CallSource(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui) == TWRC_SUCCESS) {
    DSEnabled = false;
  } else {
    FStepRefused = true;
    ExplainError(FParentWnd, "<E_DISABLEDS>");
  }
}

void TTwain::DCTerminate() {
  const bool wasGoingDown = std::exchange(FGoingDown, true);
  // A transfer that is ready or running is ended first: a source in state 6 or 7 refuses to
  // be disabled.
  LeaveTransferStates();
  // Always all three: the guard of each decides whether anything is sent.
  DCDisableDS();
  DCCloseDS();
  DCCloseDSM();
  FGoingDown = wasGoingDown;
}

void TTwain::EndConversation() {
  if (FAcquisitionRuns) EndAcquisition(aeStopped);  // the application ends it while it runs
  DCTerminate();
  LeaveTransferStates();
  if (State() == TTwainState::SourceEnabled) {
    TDCUserInterface ui{};
    ui.hParent = HandleFromValue<TW_HANDLE>(FParentWnd);
    CallSource(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
  }
  if (State() == TTwainState::SourceOpen) CallManager(DAT_IDENTITY, MSG_CLOSEDS, &SourceID);
  if (State() == TTwainState::ManagerOpen) CallManager(DAT_PARENT, MSG_CLOSEDSM, &FParentWnd);
  if (State() < TTwainState::ManagerOpen) ForgetManager();
  // The flags follow what was closed.
  if (State() < TTwainState::SourceEnabled) DSEnabled = false;
  if (State() < TTwainState::SourceOpen) DSOpen = false;
  if (State() < TTwainState::ManagerOpen) DSMOpen = false;
}

bool TTwain::DoOpenDS() {
  FOpenedDSM = false;
  FOpenedDS = false;
  if (!DSMOpen) FOpenedDSM = DCOpenDSM();
  if (DSMOpen && !DSOpen) {
    FOpenedDS = DCOpenDS();
    if (!DSOpen) DoUnOpenDS();
  }
  return DSOpen;
}

void TTwain::DoUnOpenDS() {
  if (FOpenedDS) DCCloseDS();
  if (FOpenedDSM) DCCloseDSM();
  FOpenedDS = false;
  FOpenedDSM = false;
}

std::optional<std::string> TTwain::AskDefaultSource() {
  TDCIdentity identity{};
  if (CallManager(DAT_IDENTITY, MSG_GETDEFAULT, &identity) != TWRC_SUCCESS) return std::nullopt;
  return std::string(RecordString(identity.ProductName));
}

std::optional<std::string> TTwain::DefaultSourceName() {
  const bool opened = !DSMOpen && DCOpenDSM();
  if (!DSMOpen) return std::nullopt;
  std::optional<std::string> name = AskDefaultSource();
  if (opened) DCCloseDSM();
  return name;
}

void TTwain::DCAcquire(bool ShowUI, THandle NotifyWnd) {
  FNotifyWnd = NotifyWnd;
  FLastCondition = TWCC_SUCCESS;
  FRefusedSettings.clear();
  FSourceNotInstalled = false;
  FAcquisitionEnd = aeNone;
  FPagesTransferred = 0;
  FAcquisitionRuns = true;
  // A start that fails has ended the acquisition; the refusal was explained.
  if (!DCOpenDSM()) return EndAcquisition(aeFailed);
  if (!DCOpenDS()) return EndAcquisition(aeFailed);  // the manager stays open until DCTerminate
  // With its own dialog and FastUI the source keeps its settings: the user sets them there,
  // the number of images included, so the application has asked for none.
  FPagesAskedFor = -1;
  if (!ShowUI || !FFastUI) {
    FPagesAskedFor = FXferCount;
    DCConfigureDS();
  }
  // The mechanism is the application's, not a setting the user makes in the source's dialog:
  // it is negotiated whoever configures the rest.
  NegotiateTransfer();
  if (!DCEnableDS(ShowUI)) {
    EndAcquisition(aeFailed);
    DCCloseDS();
    DCCloseDSM();
  }
}

}  // namespace Pictavo
