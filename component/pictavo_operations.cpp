// TPictavo's operations: acquisition, the source selection and list, the source name, and
// the application's message hook.
#include <cstring>

#include "component/pictavo.h"
#include "protocol/record_string.h"
#include "twain/condition_text.h"

namespace Pictavo {

void TPictavo::acquire(bool ShowUI) {
  TKeepAlive keep(*this);
  FLastCondition = TWCC_SUCCESS;
  FAcquisitionEnd = aeNone;
  FPagesTransferred = 0;
  FRefusedSettings.clear();
  FSourceNotInstalled = false;
  OpenTwain();
  // With no manager the engine exists and the hook is chained, but nothing is sent.
  if (IsTwainPresent()) FTwain->DCAcquire(ShowUI, HandleValue(FWindow.Handle()));
}

// While the engine offers the application's messages to an enabled source: a source that
// refused to be disabled, or a conversation closed under it, no longer acquires.
bool TPictavo::Acquiring() const {
  return FTwain && FTwain->DSMOpen && FTwain->DSOpen && FTwain->DSEnabled &&
         FTwain->State() >= TTwainState::SourceEnabled;
}

TW_UINT16 TPictavo::LastConditionCode() const { return FTwain ? FTwain->LastConditionCode() : FLastCondition; }

std::string TPictavo::LastConditionText() const { return ExplainCondition(LastConditionCode()); }

TPctAcquisitionEnd TPictavo::AcquisitionEnd() const { return FTwain ? FTwain->AcquisitionEnd() : FAcquisitionEnd; }

std::vector<TTwain::TRefusedSetting> TPictavo::RefusedSettings() const {
  return FTwain ? FTwain->RefusedSettings() : FRefusedSettings;
}

int TPictavo::PagesTransferred() const { return FTwain ? FTwain->PagesTransferred() : FPagesTransferred; }

std::string TPictavo::DefaultSourceName() {
  if (!IsTwainPresent()) return {};
  TKeepAlive keep(*this);
  const bool own = !FTwain;  // an engine of its own, only for the question
  if (own) OpenTwain();
  std::string name = FTwain->DefaultSourceName().value_or("");
  if (own) CloseTwain();  // once the guard ends
  return name;
}

bool TPictavo::SelectSource() {
  TKeepAlive keep(*this);
  OpenTwain();
  if (!IsTwainPresent()) return false;
  if (!FTwain->DCOpenDSM()) return false;
  const TW_UINT16 result = FTwain->DCSelectDS();
  FTwain->DCCloseDSM();
  // A cancelled choice and every failure (already explained by the engine) give false.
  return result == TWRC_SUCCESS;
}

int TPictavo::CountDSs() { return ListSources(nullptr); }

int TPictavo::CountDSs(std::string& DefaultSource) {
  std::optional<std::string> fallback;
  const int count = ListSources(&fallback);
  DefaultSource = fallback.value_or("");
  return count;
}

int TPictavo::ListSources(std::optional<std::string>* DefaultSource) {
  if (!FTwain || !IsTwainPresent()) {
    // Counting opens no engine of its own (an engine would chain the application's hook for
    // good), and an unbound manager cannot be asked: no sources known, as the engine itself
    // answers when it cannot open the manager.
    FSources->Clear();
    return 0;
  }
  TKeepAlive keep(*this);
  return FTwain->CountDSs(*FSources, DefaultSource);
}

std::string TPictavo::GetSource(int index) const {
  if (index < 0 || index >= FSources->Count()) return {};
  return FSources->Strings(index);
}

void TPictavo::SetTheSourceOnly(bool value) {
  FTheSourceOnly = value;
  if (FTwain) FTwain->FNamedSourceOnly = value;
}

std::string TPictavo::GetTheSource() const { return std::string(RecordString(FSourceName)); }

void TPictavo::SetTheSource(std::string_view value) {
  // A longer name is cut to the 33 characters a TWAIN identity holds.
  StoreRecordString(FSourceName, value);
  if (FTwain) std::memcpy(FTwain->FSourceName, FSourceName, sizeof FSourceName);
}

void TPictavo::ProcessAppMsgs(MSG& Msg, bool& Handled) {
  TKeepAlive keep(*this);
  Handled = false;
  if (FTwain) Handled = FTwain->ProcessDCMessage(Msg, FParentWnd);
  // Read only now: a hook that left the chain during the engine's work has handed us its
  // own predecessor.
  if (!Handled && FOldOnMessage) FOldOnMessage(Msg, Handled);
}

}  // namespace Pictavo
