// TPictavo's life: construction, loading, destruction, and the engine it creates on demand.
#include "component/message_hook_chain.h"
#include "component/pictavo.h"
#include "component/pictavo_settings.h"
#include "platform/framework/sysutils.h"
#include "protocol/record_string.h"

#include <cstring>

namespace Pictavo {
namespace {

// The application's TWAIN identity, as every engine presents it to the manager.
constexpr TW_UINT16 AppVersionMajor = 1;
constexpr TW_UINT16 AppVersionMinor = 1;
constexpr TW_UINT16 AppLanguage = TWLG_ITN;
constexpr TW_UINT16 AppCountry = TWCY_USA;
constexpr const char* AppVersionInfo = "1.1";
constexpr TW_UINT16 AppProtocolMajor = 1;  // TWAIN 1.6
constexpr TW_UINT16 AppProtocolMinor = 6;
constexpr TW_INT32 AppSupportedGroups = DG_CONTROL | DG_IMAGE;

// A zero-terminated copy of at most the 33 characters a TWAIN identity string keeps.
struct TIdentityString {
  explicit TIdentityString(std::string_view text) { StoreRecordString(chars, text); }
  const char* c_str() const { return chars; }
  TW_STR32 chars = {};
};

}  // namespace

// The identity fields start at their defaults through their initialisers, the settings at
// their descriptors' defaults.
TPictavo::TPictavo(TComponent* AOwner) : TComponent(AOwner) {
  TPictavoSettings::StartAtDefaults(*this);
  FDSMLib.Bind();  // TDsmLibrary::DefaultLibraries()
  FWindow.Allocate(TWndMethod::Of<&TPictavo::WndProc>(this));
  picture.reset(new TBitmap());
  FSources.reset(new TStringList());
}

void TPictavo::SetDataSourceManager(TPctDataSourceManager Value) {
  if (Value == FDataSourceManager) return;
  CloseTwain();
  // From inside a handler the engine is still on the stack, calling the loaded manager: the
  // library cannot go from under it.
  if (FTwain) throw EInvalidOperation("the Data Source Manager cannot change while an acquisition runs");
  FDataSourceManager = Value;
  static constexpr const char* kTwainDsmOnly[] = {TDsmLibrary::kTwainDsm};
  static constexpr const char* kTwain32Only[] = {TDsmLibrary::kTwain32};
  if (Value == dsmTwainDsm) {
    FDSMLib.Bind(kTwainDsmOnly);
  } else if (Value == dsmTwain32) {
    FDSMLib.Bind(kTwain32Only);
  } else {
    FDSMLib.Bind();
  }
}

TPictavo::~TPictavo() {
  // The conversation ends and the hook is restored before the library the engine calls goes.
  CloseTwain();
  FDSMLib.Release();
  picture.reset();
  FWindow.Release();
  FSources.reset();
}

void TPictavo::Loaded() {
  TComponent::Loaded();
  if (!IsTwainPresent()) return;
  OpenTwain();
  CountDSs();
  CloseTwain();  // no engine stays behind, not even one that existed before
}

HWND TPictavo::ParentWindow() const {
  // The owner form wins over the main form, and the main form over the hidden window.
  if (const auto* form = dynamic_cast<const TForm*>(Owner())) return form->Handle();
  if (Application != nullptr && Application->MainForm() != nullptr) return Application->MainForm()->Handle();
  return FWindow.Handle();
}

TPictavo::TKeepAlive::TKeepAlive(TPictavo& component) : FBusy(component), FComponent(component) {
  ++FComponent.FInUse;
}

TPictavo::TKeepAlive::~TKeepAlive() {
  if (--FComponent.FInUse == 0 && FComponent.FClosePending) FComponent.CloseTwain();
  // FBusy ends after this body: a Free() asked for meanwhile destroys the component then.
}

void TPictavo::OpenTwain() {
  // The existing engine keeps its identity, parent window and settings. A close that waits
  // for the engine to return is called off: the caller wants the engine to stay.
  FClosePending = false;
  if (FTwain) return;
  const TIdentityString manufacturer(FManufacturer);
  const TIdentityString productFamily(FProductFamily);
  const TIdentityString productName(FProductName);
  FParentWnd = HandleValue(ParentWindow());
  FTwain.reset(new TTwain(FParentWnd, AppVersionMajor, AppVersionMinor, AppLanguage, AppCountry, AppVersionInfo,
                          AppProtocolMajor, AppProtocolMinor, AppSupportedGroups, manufacturer.c_str(),
                          productFamily.c_str(), productName.c_str()));
  LinkMessageHook(AppMessageHook(), FOldOnMessage);

  TTwain& engine = *FTwain;
  TPictavoSettings::CopyToEngine(*this, engine);
  engine.FTransferOptions = FTransferOptions;
  engine.FCompressedPagesTaken = static_cast<bool>(FOnCompressedPage);
  engine.FOwner = this;
  engine.FOnLayout = FOnLayout;
  std::memcpy(engine.FSourceName, FSourceName, sizeof FSourceName);
  engine.FNamedSourceOnly = FTheSourceOnly;
}

void TPictavo::CloseTwain() {
  if (!FTwain) return;
  if (FInUse > 0) {
    // The engine is still on the stack: a running acquisition ends after the current page,
    // and TKeepAlive closes the engine once it has returned.
    FClosePending = true;
    FTwain->StopAcquisition();
    return;
  }
  FClosePending = false;
  UnlinkMessageHook(AppMessageHook(), FOldOnMessage);
  FTwain->EndConversation();
  // What the engine learnt stays readable; an engine that never acquired leaves it as it was.
  if (FTwain->AcquisitionEnd() != aeNone) {
    FLastCondition = FTwain->LastConditionCode();
    FAcquisitionEnd = FTwain->AcquisitionEnd();
    FPagesTransferred = FTwain->PagesTransferred();
    FRefusedSettings = FTwain->RefusedSettings();
    FSourceNotInstalled = FTwain->SourceNotInstalled();
  }
  FTwain.reset();
}

}  // namespace Pictavo
