#pragma once
// The acquisition settings of TPictavo, one descriptor each. The list drives everything that is
// the same for every setting: the values after construction, the copy into a new engine, the
// published properties (and so the form files and the designer), the refusals of the property
// setters, and pictavo-scan's command-line options. The engine's half of each descriptor (its
// field, the source's current value, the value table) is in twain/twain_settings.h.
//
// A new setting is a descriptor here, added to All(), with its engine half, its fields and its
// accessors; the source configuration (TTwain::DCConfigureDS) decides where it is sent.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "component/pictavo.h"
#include "platform/framework/typinfo.h"
#include "protocol/setting_tables.h"
#include "twain/twain_settings.h"

namespace Pictavo {

// Values a number accepts on the command line: Min to Max, with what they mean when that is not
// plain ("for all the feeder holds").
struct TAcceptedRange {
  std::int64_t Min;
  std::int64_t Max;
  std::string_view Meaning = {};
};

// The setting as a command-line option. Enumerations accept their members' names (the
// members the property setter would refuse excepted), numbers the ranges given here.
struct TCommandLineOption {
  std::string_view Name;       // the long option without its dashes; empty: not an option
  std::string_view ValueName;  // the value's placeholder in the help; empty for a flag
  std::string_view Help = {};  // numbers and flags: what the value is, what the flag does
  std::span<const TAcceptedRange> Accepted = {};  // numbers only
  // A flag takes no value and gives the setting this member's ordinal (--feeder: pctbTrue).
  std::optional<std::int64_t> Flag = {};
};

// One setting. Read and Write are the published property's accessors, as the class publishes
// them (a getter or the field, and the setter).
template <class T, auto Read, auto Write>
struct TSetting {
  using Value = T;
  std::string_view Name;              // the published property, as form files name it
  T TPictavo::*Field;                 // the stored value
  const TEngineSetting<T>* Engine;    // the engine's copy, and the source's current value
  T Default;                          // after construction; form files leave it out
  TCommandLineOption Option;
  std::optional<T> Refused = {};      // numbers: the one value the setter turns away
  std::string_view RefusedMessage = {};
  TW_UINT16 NumberCap = 0;            // numbers: the capability the value is sent as; 0 for none

  // The capability the setting is sent as (a source's refusal names it); 0 for none.
  constexpr TW_UINT16 Capability() const {
    if constexpr (kEnumeration) {
      return Engine->Table->Cap;
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
      return Engine->Control ? Engine->Control->Cap : NumberCap;  // an image control knows its own
    } else {
      return NumberCap;
    }
  }

  static constexpr bool kEnumeration = std::is_enum_v<T>;

  constexpr bool Refuses(T value) const {
    if constexpr (kEnumeration) {
      return Engine->Table->Refuses(value);
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
      if (Engine->Control) return Engine->Control->Refuses(value);
      return Refused && *Refused == value;
    } else {
      return Refused && *Refused == value;
    }
  }
  constexpr std::string_view Refusal() const {
    if constexpr (kEnumeration) {
      return Engine->Table->RefusedMessage;
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
      return Engine->Control ? Engine->Control->RefusedMessage : RefusedMessage;
    } else {
      return RefusedMessage;
    }
  }

  constexpr TPropInfo Property() const {
    if constexpr (kEnumeration) {
      return EnumProperty<Read, Write>(Name, Engine->Table->Names, Default);
    } else if constexpr (std::is_same_v<T, bool>) {
      return BooleanProperty<Read, Write>(Name, Default);
    } else {
      return IntegerProperty<Read, Write>(Name, Default);
    }
  }
};

struct TPictavoSettings {
  static constexpr TAcceptedRange kResolutions[] = {{1, kMaxResolutionSent}};
  static constexpr TAcceptedRange kTransferCounts[] = {{1, kLargestXferCount}, {-1, -1, "for all the feeder holds"}};
  static constexpr TAcceptedRange kBrightnessContrast[] = {{kBrightnessTable.Min, kBrightnessTable.Max}};
  static constexpr TAcceptedRange kThresholds[] = {{kThresholdTable.Min, kThresholdTable.Max}};
  static constexpr TAcceptedRange kRotations[] = {{kRotationTable.Min, kRotationTable.Max}};
  static_assert(kContrastTable.Min == kBrightnessTable.Min && kContrastTable.Max == kBrightnessTable.Max);

  static constexpr TSetting<TBDReduction, &TPictavo::GetBDReduction, &TPictavo::SetBDReduction> BDReduction{
      .Name = "BDReduction",
      .Field = &TPictavo::FBDReduction,
      .Engine = &TTwainSettings::BDReduction,
      .Default = bdrDefault,
      .Option = {"reduction", "R"}};
  static constexpr TSetting<TBitDepth, &TPictavo::GetBitDepth, &TPictavo::SetBitDepth> BitDepth{
      .Name = "BitDepth",
      .Field = &TPictavo::FBitDepth,
      .Engine = &TTwainSettings::BitDepth,
      .Default = bdDefault,
      .Option = {"bit-depth", "B"}};
  // Not an option: pictavo-scan decides it from --ui.
  static constexpr TSetting<bool, &TPictavo::FFastUI, &TPictavo::SetFastUI> FastUI{
      .Name = "FastUI", .Field = &TPictavo::FFastUI, .Engine = &TTwainSettings::FastUI, .Default = true, .Option = {}};
  static constexpr TSetting<TPctBoolean, &TPictavo::GetIndicators, &TPictavo::SetIndicators> Indicators{
      .Name = "Indicators",
      .Field = &TPictavo::FIndicators,
      .Engine = &TTwainSettings::Indicators,
      .Default = pctbDefault,
      .Option = {"indicators", "I"}};
  static constexpr TSetting<TPctLightPath, &TPictavo::GetLightPath, &TPictavo::SetLightPath> LightPath{
      .Name = "LightPath",
      .Field = &TPictavo::FLightPath,
      .Engine = &TTwainSettings::LightPath,
      .Default = lpDefault,
      .Option = {"light-path", "L"}};
  static constexpr TSetting<TPctOrientation, &TPictavo::GetOrientation, &TPictavo::SetOrientation> Orientation{
      .Name = "orientation",
      .Field = &TPictavo::FOrientation,
      .Engine = &TTwainSettings::Orientation,
      .Default = orDefault,
      .Option = {"orientation", "O"}};
  static constexpr TSetting<TPctPixelFlavor, &TPictavo::GetPixelFlavor, &TPictavo::SetPixelFlavor> PixelFlavor{
      .Name = "PixelFlavor",
      .Field = &TPictavo::FPixelFlavor,
      .Engine = &TTwainSettings::PixelFlavor,
      .Default = pfDefault,
      .Option = {"flavor", "F"}};
  static constexpr TSetting<TPctPixelType, &TPictavo::GetPixelType, &TPictavo::SetPixelType> PixelType{
      .Name = "PixelType",
      .Field = &TPictavo::FPixelType,
      .Engine = &TTwainSettings::PixelType,
      .Default = ptDefault,
      .Option = {"pixel-type", "T"}};
  static constexpr TSetting<TPctUnits, &TPictavo::GetUnits, &TPictavo::SetUnits> Units{
      .Name = "Units",
      .Field = &TPictavo::FUnits,
      .Engine = &TTwainSettings::Units,
      .Default = pctuDefault,
      .Option = {"units", "U"}};
  static constexpr TSetting<std::int16_t, &TPictavo::FXferCount, &TPictavo::SetXFerCount> XFerCount{
      .Name = "XFerCount",
      .Field = &TPictavo::FXferCount,
      .Engine = &TTwainSettings::XferCount,
      .Default = 1,
      .Option = {"count", "N", "pages to scan", kTransferCounts},
      .NumberCap = CAP_XFERCOUNT};
  static constexpr TSetting<std::int32_t, &TPictavo::GetXRes, &TPictavo::SetXRes> XRes{
      .Name = "XRes",
      .Field = &TPictavo::FXRes,
      .Engine = &TTwainSettings::XRes,
      .Default = 0,
      .Option = {"xres", "N",
                 "horizontal resolution, in pixels per unit of the source's current units, which most start "
                 "in inches",
                 kResolutions},
      .Refused = kRefusedResolution,
      .RefusedMessage = kRefusedResolutionMessage,
      .NumberCap = ICAP_XRESOLUTION};
  static constexpr TSetting<std::int32_t, &TPictavo::GetYRes, &TPictavo::SetYRes> YRes{
      .Name = "YRes",
      .Field = &TPictavo::FYRes,
      .Engine = &TTwainSettings::YRes,
      .Default = 0,
      .Option = {"yres", "N",
                 "vertical resolution, in pixels per inch when --units is given, else per unit of the source's "
                 "current units",
                 kResolutions},
      .Refused = kRefusedResolution,
      .RefusedMessage = kRefusedResolutionMessage,
      .NumberCap = ICAP_YRESOLUTION};

  // The mechanism native transfers come by unless another is asked for; pictavo-scan asks for
  // memory transfers unless told otherwise.
  static constexpr TSetting<TPctTransfer, &TPictavo::GetXFerMech, &TPictavo::SetXFerMech> XFerMech{
      .Name = "XFerMech",
      .Field = &TPictavo::FXferMech,
      .Engine = &TTwainSettings::XFerMech,
      .Default = xfDefault,
      .Option = {"transfer", "MECHANISM",
                 "how pages come from the source: pictavo-scan asks for memory transfers (written as the strips "
                 "come) and takes native ones from a source that has no others"}};
  // The document settings, published after the settings above so that the form files of
  // earlier versions, and the order they list their values in, stay as they were.
  static constexpr TSetting<TPctBoolean, &TPictavo::GetFeederEnabled, &TPictavo::SetFeederEnabled> FeederEnabled{
      .Name = "FeederEnabled",
      .Field = &TPictavo::FFeederEnabled,
      .Engine = &TTwainSettings::FeederEnabled,
      .Default = pctbDefault,
      .Option = {.Name = "feeder",
                 .ValueName = {},
                 .Help = "scan from the document feeder; without --count, every sheet it holds",
                 .Flag = pctbTrue}};
  static constexpr TSetting<TPctBoolean, &TPictavo::GetAutoFeed, &TPictavo::SetAutoFeed> AutoFeed{
      .Name = "AutoFeed",
      .Field = &TPictavo::FAutoFeed,
      .Engine = &TTwainSettings::AutoFeed,
      .Default = pctbDefault,
      .Option = {"auto-feed", "A"}};
  static constexpr TSetting<TPctBoolean, &TPictavo::GetDuplexEnabled, &TPictavo::SetDuplexEnabled> DuplexEnabled{
      .Name = "DuplexEnabled",
      .Field = &TPictavo::FDuplexEnabled,
      .Engine = &TTwainSettings::DuplexEnabled,
      .Default = pctbDefault,
      .Option = {.Name = "duplex",
                 .ValueName = {},
                 .Help = "scan both sides of each sheet: front, back, front, back; a sheet is two pages",
                 .Flag = pctbTrue}};
  static constexpr TSetting<TPctPaperSize, &TPictavo::GetPaperSize, &TPictavo::SetPaperSize> PaperSize{
      .Name = "PaperSize",
      .Field = &TPictavo::FPaperSize,
      .Engine = &TTwainSettings::PaperSize,
      .Default = psDefault,
      .Option = {"paper", "P"}};
  static constexpr TSetting<std::int32_t, &TPictavo::GetBrightness, &TPictavo::SetBrightness> Brightness{
      .Name = "Brightness",
      .Field = &TPictavo::FBrightness,
      .Engine = &TTwainSettings::Brightness,
      .Default = kImageControlNotSet,
      .Option = {"brightness", "N", "brightness, 0 as scanned", kBrightnessContrast}};
  static constexpr TSetting<std::int32_t, &TPictavo::GetContrast, &TPictavo::SetContrast> Contrast{
      .Name = "Contrast",
      .Field = &TPictavo::FContrast,
      .Engine = &TTwainSettings::Contrast,
      .Default = kImageControlNotSet,
      .Option = {"contrast", "N", "contrast, 0 as scanned", kBrightnessContrast}};
  static constexpr TSetting<std::int32_t, &TPictavo::GetThreshold, &TPictavo::SetThreshold> Threshold{
      .Name = "Threshold",
      .Field = &TPictavo::FThreshold,
      .Engine = &TTwainSettings::Threshold,
      .Default = kImageControlNotSet,
      .Option = {"threshold", "N", "black and white: the level below which a dot is black", kThresholds}};
  static constexpr TSetting<std::int32_t, &TPictavo::GetRotation, &TPictavo::SetRotation> Rotation{
      .Name = "Rotation",
      .Field = &TPictavo::FRotation,
      .Engine = &TTwainSettings::Rotation,
      .Default = kImageControlNotSet,
      .Option = {"rotation", "N", "degrees the source turns the page by, where it offers it", kRotations}};

  // The compression of memory transfers' pages (ICAP_COMPRESSION), published last so that
  // form files of earlier versions read as they were; cpDefault asks for none. Not an option:
  // pictavo-scan asks for JPEG itself where it writes JPEG files.
  static constexpr TSetting<TPctCompression, &TPictavo::GetCompression, &TPictavo::SetCompression> Compression{
      .Name = "Compression",
      .Field = &TPictavo::FCompression,
      .Engine = &TTwainSettings::Compression,
      .Default = cpDefault,
      .Option = {}};

  // Every setting, in the published properties' declared order.
  static constexpr auto All() {
    return std::tie(BDReduction, BitDepth, FastUI, Indicators, LightPath, Orientation, PixelFlavor, PixelType,
                    Units, XFerCount, XFerMech, XRes, YRes, FeederEnabled, AutoFeed, DuplexEnabled, PaperSize,
                    Brightness, Contrast, Threshold, Rotation, Compression);
  }

  // Calls visit(setting) for each setting, in order.
  template <class Visit>
  static constexpr void ForEach(Visit&& visit) {
    std::apply([&visit](const auto&... setting) { (visit(setting), ...); }, All());
  }

  // The published properties of the settings, in order.
  static constexpr auto Published() {
    return std::apply(
        [](const auto&... setting) { return std::array<TPropInfo, sizeof...(setting)>{setting.Property()...}; },
        All());
  }

  // A new component's values.
  static void StartAtDefaults(TPictavo& pictavo) {
    ForEach([&pictavo](const auto& setting) { pictavo.*setting.Field = setting.Default; });
  }

  // Every stored value into a new engine, which applies them when it configures a source.
  static void CopyToEngine(const TPictavo& pictavo, TTwain& engine) {
    ForEach([&](const auto& setting) { engine.*(setting.Engine->Field) = pictavo.*setting.Field; });
  }
};

}  // namespace Pictavo
