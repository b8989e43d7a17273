#include "dsm/virtual_scanner/virtual_scanner_caps.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "dsm/source_kit/capability_rules.h"
#include "dsm/virtual_scanner/virtual_scanner_compression.h"
#include "protocol/paper_sizes.h"

namespace Pictavo::Dsm::VirtualScanner {

namespace {

// Takes its values from the member initialisers of ScannerSettings, so a default changed there
// reaches both the described default and ResetField.
constexpr ScannerSettings kDefaults{};

constexpr TripletResult kBadValue = Refused(TWCC_BADVALUE);
// A value beyond what the scanner can do is replaced by the nearest one it can, as real scanners
// do; DAT_STATUS then tells why the value was not taken as it was.
constexpr TripletResult kNearestTaken{TWRC_CHECKSTATUS, TWCC_BADVALUE};

// The scanner as its capability rules see it.
struct ScannerContext {
  ScannerSettings& settings;
  const DeviceFacts facts;
};

using C = ScannerContext;
using S = ScannerSettings;
using Rule = CapabilityRule<C>;

// ---- Choices: enumerations of TW_UINT16 values --------------------------------------------
constexpr std::array<TW_UINT16, 4> kPixelTypes{TWPT_BW, TWPT_GRAY, TWPT_RGB, TWPT_PALETTE};
// A custom halftone needs a pattern the scanner is never given, so it is not offered.
constexpr std::array<TW_UINT16, 3> kReductions{TWBR_THRESHOLD, TWBR_HALFTONE, TWBR_DIFFUSION};
constexpr std::array<TW_UINT16, 4> kOrientations{TWOR_ROT0, TWOR_ROT90, TWOR_ROT180, TWOR_ROT270};
constexpr std::array<TW_UINT16, 2> kLightPaths{TWLP_REFLECTIVE, TWLP_TRANSMISSIVE};

// The arrays are static because the returned span only points at them. Their order matters:
// DefaultBitDepth takes the last entry.
std::span<const TW_UINT16> BitDepthsFor(TW_UINT16 pixelType) {
  static constexpr std::array<TW_UINT16, 1> kBlackAndWhite{1};
  static constexpr std::array<TW_UINT16, 2> kShades{4, 8};  // grey levels or palette entries: 16 or 256
  static constexpr std::array<TW_UINT16, 1> kTrueColour{24};
  switch (pixelType) {
    case TWPT_BW:
      return kBlackAndWhite;
    case TWPT_RGB:
      return kTrueColour;
    default:  // TWPT_GRAY, TWPT_PALETTE
      return kShades;
  }
}

TripletResult SetPixelType(ScannerContext& context, const IncomingValue& value) {
  const TW_UINT16 previous = context.settings.pixelType;
  const TripletResult result = SetChoice<C, &S::pixelType, kPixelTypes>(context, value);
  // The old type's bit depth may not exist for the new one (24 bits of grey), so a new type
  // starts from its own default depth.
  if (context.settings.pixelType != previous) context.settings.bitDepth = DefaultBitDepth(context.settings.pixelType);
  return result;
}

void ResetPixelType(ScannerContext& context) {
  context.settings.pixelType = kDefaults.pixelType;
  context.settings.bitDepth = DefaultBitDepth(context.settings.pixelType);
}

CapabilityAnswer DescribeBitDepth(ScannerContext& view) {
  const TW_UINT16 pixelType = view.settings.pixelType;
  return Enumeration(BitDepthsFor(pixelType), view.settings.bitDepth, DefaultBitDepth(pixelType));
}

TripletResult SetBitDepth(ScannerContext& context, const IncomingValue& value) {
  const auto wanted = IntegerValue(value);
  if (!wanted || !Contains(BitDepthsFor(context.settings.pixelType), *wanted)) return kBadValue;
  context.settings.bitDepth = static_cast<TW_UINT16>(*wanted);
  return kSucceeded;
}

void ResetBitDepth(ScannerContext& context) { context.settings.bitDepth = DefaultBitDepth(context.settings.pixelType); }

CapabilityAnswer DescribeFeederLoaded(ScannerContext& view) {
  return OneValue(TWTY_BOOL, view.facts.feederLoaded ? 1 : 0, 1);
}

// ---- Resolutions, in the current unit ---------------------------------------------------
template <double ScannerSettings::*Field>
CapabilityAnswer DescribeResolution(ScannerContext& view) {
  const TW_UINT16 units = view.settings.units;
  TCapabilityValues answer;
  answer.FConType = TWON_RANGE;
  answer.FItemType = TWTY_FIX32;
  answer.FMinValue = Fix32Item(DpiToUnits(kMinResolutionDpi, units));
  answer.FMaxValue = Fix32Item(DpiToUnits(kMaxResolutionDpi, units));
  answer.FStepSize = Fix32Item(DpiToUnits(1.0, units));  // one dot per inch
  answer.FDefault = Fix32Item(DpiToUnits(kDefaultResolutionDpi, units));
  answer.FCurrent = Fix32Item(DpiToUnits(view.settings.*Field, units));
  return answer;
}

template <double ScannerSettings::*Field>
TripletResult SetResolution(ScannerContext& context, const IncomingValue& value) {
  const std::optional<double> wanted = NumberValue(value);
  if (!wanted || !(*wanted > 0.0)) return kBadValue;
  const double dpi = UnitsToDpi(*wanted, context.settings.units);
  // Resolutions are interpolated, so any value within the range is taken as it is. The slack
  // lets a range limit read in centimetres come back after the rounding of its TW_FIX32.
  constexpr double kSlackDpi = 1e-3;
  const double taken = std::clamp(dpi, kMinResolutionDpi, kMaxResolutionDpi);
  context.settings.*Field = taken;
  return std::abs(taken - dpi) <= kSlackDpi ? kSucceeded : kNearestTaken;
}

// ---- Facts, in the current unit -----------------------------------------
CapabilityAnswer DescribePhysicalWidth(ScannerContext& view) {
  return Fix32OneValue(InchesToUnits(kBedWidthInches, view.settings.units, view.settings.xDpi));
}

CapabilityAnswer DescribePhysicalHeight(ScannerContext& view) {
  return Fix32OneValue(InchesToUnits(kBedHeightInches, view.settings.units, view.settings.yDpi));
}

CapabilityAnswer DescribeNativeResolution(ScannerContext& view) {
  return Fix32OneValue(DpiToUnits(kNativeResolutionDpi, view.settings.units));
}

// ---- Document settings ---------------------------------------------------------------------
// One feeder that turns each sheet over in the same pass.
CapabilityAnswer DescribeDuplex(ScannerContext&) { return OneValue(TWTY_UINT16, TWDX_1PASSDUPLEX, TWDX_1PASSDUPLEX); }

constexpr auto kPaperChoices = [] {
  std::array<TW_UINT16, std::size(kPaperSizes) + 1> sizes{TWSS_NONE};
  for (std::size_t i = 0; i < std::size(kPaperSizes); ++i) sizes[i + 1] = kPaperSizes[i].Twss;
  return sizes;
}();

// The frame follows the paper size: the sheet from the top-left corner.
TripletResult SetPaperSize(ScannerContext& context, const IncomingValue& value) {
  const auto wanted = IntegerValue(value);
  if (!wanted || !Contains(kPaperChoices, *wanted)) return kBadValue;
  const auto frame = PaperFrame(static_cast<TW_UINT16>(*wanted));
  if (!frame) return kBadValue;
  context.settings.paperSize = static_cast<TW_UINT16>(*wanted);
  context.settings.frame = *frame;
  return kSucceeded;
}

void ResetPaperSize(ScannerContext& context) {
  context.settings.paperSize = kDefaults.paperSize;
  context.settings.frame = kDefaults.frame;
}

// Brightness, contrast, threshold: a range of whole TW_FIX32 values.
template <double ScannerSettings::*Field, int Min, int Max>
CapabilityAnswer DescribeLevel(ScannerContext& view) {
  return Fix32Range(Min, Max, 1.0, kDefaults.*Field, view.settings.*Field);
}

template <double ScannerSettings::*Field, int Min, int Max>
TripletResult SetLevel(ScannerContext& context, const IncomingValue& value) {
  const std::optional<double> wanted = NumberValue(value);
  if (!wanted || *wanted < Min || *wanted > Max) return kBadValue;
  context.settings.*Field = *wanted;
  return kSucceeded;
}

template <double ScannerSettings::*Field, int Min, int Max>
constexpr Rule LevelRule(TW_UINT16 cap) {
  return {cap, DescribeLevel<Field, Min, Max>, SetLevel<Field, Min, Max>, ResetField<C, Field, kDefaults>};
}

// Rotation: quarter turns clockwise, either way round (-90 is 270).
constexpr std::array<TW_UINT16, 4> kRotations{0, 90, 180, 270};

CapabilityAnswer DescribeRotation(ScannerContext& view) {
  TCapabilityValues answer;
  answer.FConType = TWON_ENUMERATION;
  answer.FItemType = TWTY_FIX32;
  for (TW_UINT16 degrees : kRotations) answer.FItems.push_back(Fix32Item(degrees));
  answer.FCurrent = Fix32Item(view.settings.rotation);
  answer.FDefault = Fix32Item(kDefaults.rotation);
  return answer;
}

TripletResult SetRotation(ScannerContext& context, const IncomingValue& value) {
  const std::optional<double> wanted = NumberValue(value);
  if (!wanted || *wanted < -360 || *wanted > 360 || std::fmod(*wanted, 90.0) != 0.0) return kBadValue;
  context.settings.rotation = static_cast<TW_UINT16>((static_cast<int>(*wanted) + 360) % 360);
  return kSucceeded;
}

CapabilityAnswer DescribeSupportedCaps(ScannerContext&);

// Native, file (BMP and TIFF) and memory transfers (strips, or tiles on ICAP_TILES; JPEG or
// Group 4 where the page fits, StripCompression).
constexpr std::array<TW_UINT16, 3> kXferMechs{TWSX_NATIVE, TWSX_FILE, TWSX_MEMORY};
constexpr std::array<TW_UINT16, 2> kFileFormats{TWFF_TIFF, TWFF_BMP};

constexpr Rule kRules[] = {
    XferCountRule<C, &S::xferCount, kDefaults>(),
    {CAP_SUPPORTEDCAPS, DescribeSupportedCaps, nullptr, nullptr},
    SwitchRule<C, &S::indicators, kDefaults>(CAP_INDICATORS),
    SwitchRule<C, &S::feederEnabled, kDefaults>(CAP_FEEDERENABLED),
    {CAP_FEEDERLOADED, DescribeFeederLoaded, nullptr, nullptr},
    SwitchRule<C, &S::autoFeed, kDefaults>(CAP_AUTOFEED),
    {CAP_DUPLEX, DescribeDuplex, nullptr, nullptr},
    SwitchRule<C, &S::duplexEnabled, kDefaults>(CAP_DUPLEXENABLED),
    AlwaysTrueRule<C>(CAP_DEVICEONLINE),  // the scanner is always there, ready, and able to go without its dialog
    AlwaysTrueRule<C>(CAP_PAPERDETECTABLE),
    AlwaysTrueRule<C>(CAP_UICONTROLLABLE),
    ChoiceRule<C, &S::compression, kOfferedCompressions, kDefaults>(ICAP_COMPRESSION),
    ChoiceRule<C, &S::xferMech, kXferMechs, kDefaults>(ICAP_XFERMECH),
    SwitchRule<C, &S::tiles, kDefaults>(ICAP_TILES),
    ChoiceRule<C, &S::fileFormat, kFileFormats, kDefaults>(ICAP_IMAGEFILEFORMAT),
    {ICAP_PIXELTYPE, DescribeChoice<C, &S::pixelType, kPixelTypes, kDefaults>, SetPixelType, ResetPixelType},
    {ICAP_BITDEPTH, DescribeBitDepth, SetBitDepth, ResetBitDepth},
    ChoiceRule<C, &S::bitDepthReduction, kReductions, kDefaults>(ICAP_BITDEPTHREDUCTION),
    ChoiceRule<C, &S::units, kAllUnits, kDefaults>(ICAP_UNITS),
    ChoiceRule<C, &S::orientation, kOrientations, kDefaults>(ICAP_ORIENTATION),
    ChoiceRule<C, &S::pixelFlavor, kBothPixelFlavors, kDefaults>(ICAP_PIXELFLAVOR),
    ChoiceRule<C, &S::lightPath, kLightPaths, kDefaults>(ICAP_LIGHTPATH),
    {ICAP_XRESOLUTION, DescribeResolution<&S::xDpi>, SetResolution<&S::xDpi>, ResetField<C, &S::xDpi, kDefaults>},
    {ICAP_YRESOLUTION, DescribeResolution<&S::yDpi>, SetResolution<&S::yDpi>, ResetField<C, &S::yDpi, kDefaults>},
    {ICAP_XNATIVERESOLUTION, DescribeNativeResolution, nullptr, nullptr},
    {ICAP_YNATIVERESOLUTION, DescribeNativeResolution, nullptr, nullptr},
    {ICAP_PHYSICALWIDTH, DescribePhysicalWidth, nullptr, nullptr},
    {ICAP_PHYSICALHEIGHT, DescribePhysicalHeight, nullptr, nullptr},
    {ICAP_SUPPORTEDSIZES, DescribeChoice<C, &S::paperSize, kPaperChoices, kDefaults>, SetPaperSize, ResetPaperSize},
    LevelRule<&S::brightness, -1000, 1000>(ICAP_BRIGHTNESS),
    LevelRule<&S::contrast, -1000, 1000>(ICAP_CONTRAST),
    LevelRule<&S::threshold, 0, 255>(ICAP_THRESHOLD),
    {ICAP_ROTATION, DescribeRotation, SetRotation, ResetField<C, &S::rotation, kDefaults>},
};

CapabilityAnswer DescribeSupportedCaps(ScannerContext& context) {
  return SupportedCapabilities(std::span<const Rule>(kRules), context);
}

}  // namespace

const ScannerSettings& DefaultSettings() { return kDefaults; }

// Gives 1 for black and white, 8 for grey and palette, and 24 for RGB.
TW_UINT16 DefaultBitDepth(TW_UINT16 pixelType) { return BitDepthsFor(pixelType).back(); }

TripletResult NegotiateCapability(TW_UINT16 msg, TTWCapability& capability, ScannerSettings& settings,
                                  const DeviceFacts& facts, const HandedMemory& memory) {
  ScannerContext context{settings, facts};
  return Dsm::NegotiateCapability(msg, capability, std::span<const Rule>(kRules), context, memory);
}

}  // namespace Pictavo::Dsm::VirtualScanner
