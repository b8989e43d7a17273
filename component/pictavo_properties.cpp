// TPictavo's published settings: stored values while the form is designed, the source's
// current values at run time; refused values are explained and not stored.
#include "component/pictavo.h"
#include "platform/framework/dialogs.h"
#include "protocol/setting_tables.h"

namespace Pictavo {
namespace {

// The value is not stored; the caller learns nothing beyond the box.
void RefuseValue(std::string_view message) { MessageDlg(message, mtError, mbOK, 0); }

}  // namespace

template <class T>
T TPictavo::ReadSetting(T field, T (TTwain::*engineGetter)()) {
  if (ComponentState().Contains(csDesigning)) return field;
  TKeepAlive keep(*this);
  OpenTwain();  // the engine stays in place after the read
  // With no manager the engine cannot ask a source: the value stored for the next
  // configuration is the best answer.
  if (!IsTwainPresent()) return field;
  return ((*FTwain).*engineGetter)();
}

template <class T>
void TPictavo::StoreSetting(T value, T& field, T TTwain::*engineField) {
  field = value;
  // Nothing is sent now: the engine applies its copy when it next configures a source.
  if (FTwain) (*FTwain).*engineField = value;
}

template <class Enum>
void TPictavo::WriteSetting(Enum value, Enum& field, Enum TTwain::*engineField) {
  const TSettingTable<Enum>& table = SettingTable<Enum>();
  if (table.Refuses(value)) return RefuseValue(table.RefusedMessage);
  StoreSetting(value, field, engineField);
}

void TPictavo::WriteResolution(std::int32_t value, std::int32_t& field, std::int32_t TTwain::*engineField) {
  if (value == kRefusedResolution) return RefuseValue(kRefusedResolutionMessage);
  StoreSetting(value, field, engineField);
}

TBDReduction TPictavo::GetBDReduction() { return ReadSetting(FBDReduction, &TTwain::BDReduction); }
void TPictavo::SetBDReduction(TBDReduction value) { WriteSetting(value, FBDReduction, &TTwain::FBDReduction); }
TBitDepth TPictavo::GetBitDepth() { return ReadSetting(FBitDepth, &TTwain::BitDepth); }
void TPictavo::SetBitDepth(TBitDepth value) { WriteSetting(value, FBitDepth, &TTwain::FBitDepth); }
TPctBoolean TPictavo::GetIndicators() { return ReadSetting(FIndicators, &TTwain::Indicators); }
void TPictavo::SetIndicators(TPctBoolean value) { WriteSetting(value, FIndicators, &TTwain::FIndicators); }
TPctLightPath TPictavo::GetLightPath() { return ReadSetting(FLightPath, &TTwain::LightPath); }
void TPictavo::SetLightPath(TPctLightPath value) { WriteSetting(value, FLightPath, &TTwain::FLightPath); }
TPctOrientation TPictavo::GetOrientation() { return ReadSetting(FOrientation, &TTwain::orientation); }
void TPictavo::SetOrientation(TPctOrientation value) { WriteSetting(value, FOrientation, &TTwain::FOrientation); }
TPctPixelFlavor TPictavo::GetPixelFlavor() { return ReadSetting(FPixelFlavor, &TTwain::PixelFlavor); }
void TPictavo::SetPixelFlavor(TPctPixelFlavor value) { WriteSetting(value, FPixelFlavor, &TTwain::FPixelFlavor); }
TPctPixelType TPictavo::GetPixelType() { return ReadSetting(FPixelType, &TTwain::PixelType); }
void TPictavo::SetPixelType(TPctPixelType value) { WriteSetting(value, FPixelType, &TTwain::FPixelType); }
TPctUnits TPictavo::GetUnits() { return ReadSetting(FUnits, &TTwain::units); }
void TPictavo::SetUnits(TPctUnits value) { WriteSetting(value, FUnits, &TTwain::FUnits); }
std::int32_t TPictavo::GetXRes() { return ReadSetting(FXRes, &TTwain::XRes); }
void TPictavo::SetXRes(std::int32_t value) { WriteResolution(value, FXRes, &TTwain::FXRes); }
std::int32_t TPictavo::GetYRes() { return ReadSetting(FYRes, &TTwain::YRes); }
void TPictavo::SetYRes(std::int32_t value) { WriteResolution(value, FYRes, &TTwain::FYRes); }

void TPictavo::SetFastUI(bool value) { StoreSetting(value, FFastUI, &TTwain::FFastUI); }
void TPictavo::SetXFerCount(std::int16_t value) { StoreSetting(value, FXferCount, &TTwain::FXferCount); }

void TPictavo::SetOnLayout(TPctLayoutEvent value) {
  FOnLayout = value;
  if (FTwain) {
    FTwain->FOwner = this;
    FTwain->FOnLayout = value;
  }
}

TPctBoolean TPictavo::DeviceOnLine() {
  TKeepAlive keep(*this);
  OpenTwain();  // also while the form is designed
  if (!IsTwainPresent()) return pctbNotSupported;  // no manager: nothing can answer
  return FTwain->DeviceOnLine();
}

}  // namespace Pictavo
