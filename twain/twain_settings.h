#pragma once
// The engine's half of each acquisition setting: the TTwain field that holds the wanted value,
// the getter that reads the source's current one, and for an enumeration the table it is read
// and sent by. The component's descriptors (component/pictavo_settings.h) point here for
// everything the engine keeps; the source configuration sends through the same entries.
#include <cstdint>

#include "protocol/setting_tables.h"
#include "twain/twain.h"

namespace Pictavo {

template <class T>
struct TEngineSetting {
  using Value = T;
  T TTwain::*Field;
  // The source's current value; null where the field is all there is (FastUI, XferCount).
  T (TTwain::*Current)() = nullptr;
  // Enumerations only: what is read and sent, the member names, the refused members.
  const TSettingTable<T>* Table = nullptr;
  // Image controls only: the capability and its range.
  const TImageControlTable* Control = nullptr;
};

struct TTwainSettings {
  static constexpr TEngineSetting<TPctBoolean> AutoFeed{&TTwain::FAutoFeed, &TTwain::AutoFeed, &kAutoFeedTable};
  static constexpr TEngineSetting<std::int32_t> Brightness{&TTwain::FBrightness, &TTwain::Brightness, nullptr,
                                                           &kBrightnessTable};
  static constexpr TEngineSetting<std::int32_t> Contrast{&TTwain::FContrast, &TTwain::Contrast, nullptr,
                                                         &kContrastTable};
  static constexpr TEngineSetting<TPctBoolean> DuplexEnabled{&TTwain::FDuplexEnabled, &TTwain::DuplexEnabled,
                                                             &kDuplexEnabledTable};
  static constexpr TEngineSetting<TPctBoolean> FeederEnabled{&TTwain::FFeederEnabled, &TTwain::FeederEnabled,
                                                             &kFeederEnabledTable};
  static constexpr TEngineSetting<TPctPaperSize> PaperSize{&TTwain::FPaperSize, &TTwain::PaperSize,
                                                           &kPaperSizeTable};
  static constexpr TEngineSetting<std::int32_t> Rotation{&TTwain::FRotation, &TTwain::Rotation, nullptr,
                                                         &kRotationTable};
  static constexpr TEngineSetting<std::int32_t> Threshold{&TTwain::FThreshold, &TTwain::Threshold, nullptr,
                                                          &kThresholdTable};
  static constexpr TEngineSetting<TBDReduction> BDReduction{&TTwain::FBDReduction, &TTwain::BDReduction,
                                                            &kBDReductionTable};
  static constexpr TEngineSetting<TBitDepth> BitDepth{&TTwain::FBitDepth, &TTwain::BitDepth, &kBitDepthTable};
  static constexpr TEngineSetting<bool> FastUI{&TTwain::FFastUI};
  static constexpr TEngineSetting<TPctBoolean> Indicators{&TTwain::FIndicators, &TTwain::Indicators,
                                                          &kIndicatorsTable};
  static constexpr TEngineSetting<TPctLightPath> LightPath{&TTwain::FLightPath, &TTwain::LightPath,
                                                           &kLightPathTable};
  static constexpr TEngineSetting<TPctOrientation> Orientation{&TTwain::FOrientation, &TTwain::orientation,
                                                               &kOrientationTable};
  static constexpr TEngineSetting<TPctPixelFlavor> PixelFlavor{&TTwain::FPixelFlavor, &TTwain::PixelFlavor,
                                                               &kPixelFlavorTable};
  static constexpr TEngineSetting<TPctPixelType> PixelType{&TTwain::FPixelType, &TTwain::PixelType,
                                                           &kPixelTypeTable};
  static constexpr TEngineSetting<TPctUnits> Units{&TTwain::FUnits, &TTwain::units, &kUnitsTable};
  static constexpr TEngineSetting<std::int16_t> XferCount{&TTwain::FXferCount};
  static constexpr TEngineSetting<TPctTransfer> XFerMech{&TTwain::FXferMech, &TTwain::XFerMech, &kTransferTable};
  static constexpr TEngineSetting<TPctCompression> Compression{&TTwain::FCompression, &TTwain::Compression,
                                                               &kCompressionTable};
  static constexpr TEngineSetting<std::int32_t> XRes{&TTwain::FXRes, &TTwain::XRes};
  static constexpr TEngineSetting<std::int32_t> YRes{&TTwain::FYRes, &TTwain::YRes};
};

}  // namespace Pictavo
