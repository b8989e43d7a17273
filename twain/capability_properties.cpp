// The source's current value of each acquisition setting, and the setters that send one.
#include <cmath>

#include "protocol/fix32.h"
#include "twain/send_setting.h"
#include "protocol/setting_tables.h"
#include "twain/twain.h"

namespace Pictavo {

namespace {

template <class Enum>
Enum ReadSetting(TTwain& twain, const TSettingTable<Enum>& table) {
  std::int32_t value = 0;
  if (!twain.GetCapaInteger(table.Cap, value)) return table.NotSupported;
  return table.FromTwain(value);
}

// A resolution arrives as a TW_FIX32; its fraction is dropped.
std::int32_t ReadResolution(TTwain& twain, TW_UINT16 cap) {
  std::int32_t value = 0;
  if (!twain.GetCapaInteger(cap, value)) return kRefusedResolution;
  return Fix32FromBits(static_cast<TW_UINT32>(value)).Whole;
}

// A resolution is sent as a whole number of its unit.
std::int32_t ResolutionItem(std::int32_t value) {
  return static_cast<std::int32_t>(Fix32Bits(TTWFix32{static_cast<TW_INT16>(value), 0}));
}

// An image control arrives as a TW_FIX32 (some sources answer a whole-number item type); it is
// read to the nearest whole number.
std::int32_t ReadImageControl(TTwain& twain, const TImageControlTable& control) {
  std::int32_t value = 0;
  if (!twain.GetCapaInteger(control.Cap, value)) return kImageControlNotSet;
  return static_cast<std::int32_t>(std::lround(Fix32ToDouble(Fix32FromBits(static_cast<TW_UINT32>(value)))));
}

bool IsSendableResolution(std::int32_t value) { return value > 0 && value <= kMaxResolutionSent; }

}  // namespace

TPctBoolean TTwain::DeviceOnLine() {
  // CAP_DEVICEONLINE is the capability that tells whether the device is ready;
  // CAP_PAPERDETECTABLE (0x100D) would only tell whether it can sense paper.
  return GetCapaBoolean(CAP_DEVICEONLINE);
}

TPctBoolean TTwain::Indicators() { return GetCapaBoolean(kIndicatorsTable.Cap); }
TPctPixelType TTwain::PixelType() { return ReadSetting(*this, kPixelTypeTable); }
TPctUnits TTwain::units() { return ReadSetting(*this, kUnitsTable); }
TPctOrientation TTwain::orientation() { return ReadSetting(*this, kOrientationTable); }
TPctPixelFlavor TTwain::PixelFlavor() { return ReadSetting(*this, kPixelFlavorTable); }
TPctLightPath TTwain::LightPath() { return ReadSetting(*this, kLightPathTable); }
TBitDepth TTwain::BitDepth() { return ReadSetting(*this, kBitDepthTable); }
TBDReduction TTwain::BDReduction() { return ReadSetting(*this, kBDReductionTable); }
std::int32_t TTwain::XRes() { return ReadResolution(*this, ICAP_XRESOLUTION); }
std::int32_t TTwain::YRes() { return ReadResolution(*this, ICAP_YRESOLUTION); }
TPctTransfer TTwain::XFerMech() { return ReadSetting(*this, kTransferTable); }
TPctCompression TTwain::Compression() { return ReadSetting(*this, kCompressionTable); }

TPctBoolean TTwain::FeederEnabled() { return GetCapaBoolean(kFeederEnabledTable.Cap); }
TPctBoolean TTwain::AutoFeed() { return GetCapaBoolean(kAutoFeedTable.Cap); }
TPctBoolean TTwain::FeederLoaded() { return GetCapaBoolean(CAP_FEEDERLOADED); }
TPctDuplex TTwain::Duplex() { return ReadSetting(*this, kDuplexTable); }
TPctBoolean TTwain::DuplexEnabled() { return GetCapaBoolean(kDuplexEnabledTable.Cap); }
TPctPaperSize TTwain::PaperSize() { return ReadSetting(*this, kPaperSizeTable); }
std::int32_t TTwain::Brightness() { return ReadImageControl(*this, kBrightnessTable); }
std::int32_t TTwain::Contrast() { return ReadImageControl(*this, kContrastTable); }
std::int32_t TTwain::Threshold() { return ReadImageControl(*this, kThresholdTable); }
std::int32_t TTwain::Rotation() { return ReadImageControl(*this, kRotationTable); }

void TTwain::SetIndicators(TPctBoolean Value) { SendSetting(*this, kIndicatorsTable, Value); }

void TTwain::SetXRes(std::int32_t Value) {
  // Sent in whatever units the source has at this moment.
  if (IsSendableResolution(Value)) SetCapaOneValue(ICAP_XRESOLUTION, TWTY_FIX32, ResolutionItem(Value));
}

void TTwain::SetYRes(std::int32_t Value) {
  if (!IsSendableResolution(Value)) return;
  // In inches, then back to the stored units; SetUnits acts only when those are explicit.
  SetUnits(pctuInches);
  SetCapaOneValue(ICAP_YRESOLUTION, TWTY_FIX32, ResolutionItem(Value));
  SetUnits(FUnits);
}

void TTwain::SetUnits(TPctUnits Value) {
  if (FUnits < pctuInches) return;  // the stored units leave the source's own alone
  SendSetting(*this, kUnitsTable, Value);
}

void TTwain::SetOrientation(TPctOrientation Value) {
  if (FOrientation < orRot0) return;
  SendSetting(*this, kOrientationTable, Value);
}

void TTwain::SetPixelFlavor(TPctPixelFlavor Value) {
  if (FPixelFlavor < pfChocolate) return;
  SendSetting(*this, kPixelFlavorTable, Value);
}

}  // namespace Pictavo
