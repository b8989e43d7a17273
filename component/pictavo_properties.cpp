// TPictavo's published settings: stored values while the form is designed, the source's
// current values at run time; refused values are explained and not stored.
#include "component/pictavo.h"
#include "component/pictavo_settings.h"
#include "platform/framework/dialogs.h"

namespace Pictavo {

template <class Setting>
typename Setting::Value TPictavo::ReadSetting(const Setting& setting) {
  if (ComponentState().Contains(csDesigning)) return this->*setting.Field;
  TKeepAlive keep(*this);
  OpenTwain();  // the engine stays in place after the read
  // With no manager the engine cannot ask a source: the value stored for the next
  // configuration is the best answer.
  if (!IsTwainPresent()) return this->*setting.Field;
  return ((*FTwain).*(setting.Engine->Current))();
}

template <class Setting>
void TPictavo::WriteSetting(const Setting& setting, typename Setting::Value value) {
  if (setting.Refuses(value)) {
    // The value is not stored; the caller learns nothing beyond the box.
    MessageDlg(setting.Refusal(), mtError, mbOK, 0);
    return;
  }
  this->*setting.Field = value;
  // Nothing is sent now: the engine applies its copy when it next configures a source.
  if (FTwain) (*FTwain).*(setting.Engine->Field) = value;
}

namespace {
using S = TPictavoSettings;  // the descriptors, by setting
}  // namespace

TBDReduction TPictavo::GetBDReduction() { return ReadSetting(S::BDReduction); }
void TPictavo::SetBDReduction(TBDReduction value) { WriteSetting(S::BDReduction, value); }
TBitDepth TPictavo::GetBitDepth() { return ReadSetting(S::BitDepth); }
void TPictavo::SetBitDepth(TBitDepth value) { WriteSetting(S::BitDepth, value); }
void TPictavo::SetFastUI(bool value) { WriteSetting(S::FastUI, value); }
TPctBoolean TPictavo::GetIndicators() { return ReadSetting(S::Indicators); }
void TPictavo::SetIndicators(TPctBoolean value) { WriteSetting(S::Indicators, value); }
TPctLightPath TPictavo::GetLightPath() { return ReadSetting(S::LightPath); }
void TPictavo::SetLightPath(TPctLightPath value) { WriteSetting(S::LightPath, value); }
TPctOrientation TPictavo::GetOrientation() { return ReadSetting(S::Orientation); }
void TPictavo::SetOrientation(TPctOrientation value) { WriteSetting(S::Orientation, value); }
TPctPixelFlavor TPictavo::GetPixelFlavor() { return ReadSetting(S::PixelFlavor); }
void TPictavo::SetPixelFlavor(TPctPixelFlavor value) { WriteSetting(S::PixelFlavor, value); }
TPctPixelType TPictavo::GetPixelType() { return ReadSetting(S::PixelType); }
void TPictavo::SetPixelType(TPctPixelType value) { WriteSetting(S::PixelType, value); }
TPctUnits TPictavo::GetUnits() { return ReadSetting(S::Units); }
void TPictavo::SetUnits(TPctUnits value) { WriteSetting(S::Units, value); }
void TPictavo::SetXFerCount(std::int16_t value) { WriteSetting(S::XFerCount, value); }
std::int32_t TPictavo::GetXRes() { return ReadSetting(S::XRes); }
void TPictavo::SetXRes(std::int32_t value) { WriteSetting(S::XRes, value); }
std::int32_t TPictavo::GetYRes() { return ReadSetting(S::YRes); }
void TPictavo::SetYRes(std::int32_t value) { WriteSetting(S::YRes, value); }

TPctTransfer TPictavo::GetXFerMech() { return ReadSetting(S::XFerMech); }
void TPictavo::SetXFerMech(TPctTransfer value) { WriteSetting(S::XFerMech, value); }

TPctCompression TPictavo::GetCompression() { return ReadSetting(S::Compression); }
void TPictavo::SetCompression(TPctCompression value) { WriteSetting(S::Compression, value); }
void TPictavo::SetOnCompressedPage(TPctCompressedPageEvent value) {
  FOnCompressedPage = value;
  // The engine asks for a compression it cannot decode only for an owner that takes the bytes.
  if (FTwain) FTwain->FCompressedPagesTaken = static_cast<bool>(value);
}

void TPictavo::SetTransferOptions(const TTransferOptions& value) {
  FTransferOptions = value;
  // Like the settings: the engine uses its copy from the next acquisition on.
  if (FTwain) FTwain->FTransferOptions = value;
}
TPctBoolean TPictavo::GetFeederEnabled() { return ReadSetting(S::FeederEnabled); }
void TPictavo::SetFeederEnabled(TPctBoolean value) { WriteSetting(S::FeederEnabled, value); }
TPctBoolean TPictavo::GetAutoFeed() { return ReadSetting(S::AutoFeed); }
void TPictavo::SetAutoFeed(TPctBoolean value) { WriteSetting(S::AutoFeed, value); }
TPctBoolean TPictavo::GetDuplexEnabled() { return ReadSetting(S::DuplexEnabled); }
void TPictavo::SetDuplexEnabled(TPctBoolean value) { WriteSetting(S::DuplexEnabled, value); }
TPctPaperSize TPictavo::GetPaperSize() { return ReadSetting(S::PaperSize); }
void TPictavo::SetPaperSize(TPctPaperSize value) { WriteSetting(S::PaperSize, value); }
std::int32_t TPictavo::GetBrightness() { return ReadSetting(S::Brightness); }
void TPictavo::SetBrightness(std::int32_t value) { WriteSetting(S::Brightness, value); }
std::int32_t TPictavo::GetContrast() { return ReadSetting(S::Contrast); }
void TPictavo::SetContrast(std::int32_t value) { WriteSetting(S::Contrast, value); }
std::int32_t TPictavo::GetThreshold() { return ReadSetting(S::Threshold); }
void TPictavo::SetThreshold(std::int32_t value) { WriteSetting(S::Threshold, value); }
std::int32_t TPictavo::GetRotation() { return ReadSetting(S::Rotation); }
void TPictavo::SetRotation(std::int32_t value) { WriteSetting(S::Rotation, value); }

void TPictavo::SetOnLayout(TPctLayoutEvent value) {
  FOnLayout = value;
  if (FTwain) {
    FTwain->FOwner = this;
    FTwain->FOnLayout = value;
  }
}

template <class Value>
Value TPictavo::AskSource(Value (TTwain::*read)(), Value unanswered) {
  TKeepAlive keep(*this);
  OpenTwain();  // also while the form is designed
  if (!IsTwainPresent()) return unanswered;  // no manager: nothing can answer
  return ((*FTwain).*read)();
}

TPctBoolean TPictavo::DeviceOnLine() { return AskSource(&TTwain::DeviceOnLine, pctbNotSupported); }
TPctBoolean TPictavo::FeederLoaded() { return AskSource(&TTwain::FeederLoaded, pctbNotSupported); }
TPctDuplex TPictavo::Duplex() { return AskSource(&TTwain::Duplex, dxNotSupported); }

}  // namespace Pictavo
