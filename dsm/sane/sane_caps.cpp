#include "dsm/sane/sane_caps.h"

#include <algorithm>
#include <array>
#include <optional>

#include "dsm/source_kit/capability_rules.h"
#include "dsm/source_kit/units.h"

namespace Pictavo::Dsm::Sane {

namespace {

constexpr TripletResult kBadValue = Refused(TWCC_BADVALUE);
constexpr TripletResult kUnsupported = kCapabilityUnsupported;
constexpr TripletResult kDeviceRefused = Refused(TWCC_OPERATIONERROR);
// The device took the nearest value it has: DAT_STATUS tells why the value is not as asked.
constexpr TripletResult kNearestTaken{TWRC_CHECKSTATUS, TWCC_BADVALUE};

using Answer = CapabilityAnswer;  // nothing: the device has no such setting
using C = CapabilityContext;
using S = SourceSettings;
using Rule = CapabilityRule<C>;

// ---- Kept by the source -----------------------------------------------------------------
constexpr SourceSettings kDefaults{};

// Whether the device answers at all: it was opened, and it still describes its next image.
Answer DescribeDeviceOnline(CapabilityContext& c) {
  SANE_Parameters parameters{};
  return OneValue(TWTY_BOOL, c.device.Parameters(parameters) == SANE_STATUS_GOOD ? 1 : 0, 1);
}

// ---- Pixel type and bit depth -------------------------------------------------------------
// The type the device opened with: its mode and depth are among the defaults.
TW_UINT16 DefaultPixelType(CapabilityContext& c) {
  const auto types = PixelTypes(c.device);
  if (types.empty()) return TWPT_GRAY;
  const auto mode = c.defaults.texts.find("mode");
  const auto depth = c.defaults.numbers.find("depth");
  if (mode == c.defaults.texts.end()) return types.front();
  const auto type = PixelTypeOf(mode->second, depth == c.defaults.numbers.end()
                                                  ? std::nullopt
                                                  : std::optional(static_cast<int>(depth->second)));
  return type && std::find(types.begin(), types.end(), *type) != types.end() ? *type : types.front();
}

Answer DescribePixelType(CapabilityContext& c) {
  const auto types = PixelTypes(c.device);
  const auto current = CurrentPixelType(c.device);
  if (types.empty() || !current) return std::nullopt;
  return Enumeration(types, *current, DefaultPixelType(c));
}

TripletResult SetPixelTypeCap(CapabilityContext& c, const IncomingValue& value) {
  const auto wanted = IntegerValue(value);
  if (!wanted || *wanted < 0 || *wanted > 0xFFFF) return kBadValue;
  const auto types = PixelTypes(c.device);
  if (std::find(types.begin(), types.end(), *wanted) == types.end()) return kBadValue;
  return SetPixelType(c.device, static_cast<TW_UINT16>(*wanted)) ? kSucceeded : kDeviceRefused;
}

void ResetPixelType(CapabilityContext& c) { RestoreDefaults(c.device, c.defaults, kPixelTypeOptions); }

Answer DescribeBitDepth(CapabilityContext& c) {
  const auto current = CurrentPixelType(c.device);
  if (!current) return std::nullopt;
  // Only what is really delivered: 16-bit samples arrive as 8.
  const std::array<TW_UINT16, 1> depth{DeliveredBitDepth(*current)};
  return Enumeration(depth, depth[0], depth[0]);
}

TripletResult SetBitDepth(CapabilityContext& c, const IncomingValue& value) {
  const auto current = CurrentPixelType(c.device);
  const auto wanted = IntegerValue(value);
  return current && wanted && *wanted == DeliveredBitDepth(*current) ? kSucceeded : kBadValue;
}

// ---- Resolutions ------------------------------------------------------------------------
template <Axis A>
Answer DescribeResolution(CapabilityContext& c) {
  const auto option = ResolutionOption(c.device, A);
  if (!option) return std::nullopt;
  const auto current = c.device.Value(*option);
  if (!current) return std::nullopt;
  const TW_UINT16 units = c.settings.units;
  TCapabilityValues answer;
  answer.FItemType = TWTY_FIX32;
  answer.FCurrent = Fix32Item(DpiToUnits(*current, units));
  answer.FDefault = Fix32Item(DpiToUnits(DefaultResolutionDpi(c.device, c.defaults, A), units));
  if (!option->values.empty()) {
    answer.FConType = TWON_ENUMERATION;
    for (double dpi : option->values) answer.FItems.push_back(Fix32Item(DpiToUnits(dpi, units)));
  } else if (option->minimum && option->maximum) {
    answer.FConType = TWON_RANGE;
    answer.FMinValue = Fix32Item(DpiToUnits(*option->minimum, units));
    answer.FMaxValue = Fix32Item(DpiToUnits(*option->maximum, units));
    // Without a step any value is taken: one TW_FIX32 step is the finest there is.
    answer.FStepSize = option->quant > 0 ? Fix32Item(DpiToUnits(option->quant, units)) : Fix32Item(1.0 / 65536);
  } else {
    answer.FConType = TWON_ONEVALUE;
  }
  return answer;
}

template <Axis A>
TripletResult SetResolution(CapabilityContext& c, const IncomingValue& value) {
  std::optional<double> wanted = Fix32Value(value);
  if (!wanted) {
    if (const auto whole = IntegerValue(value)) wanted = static_cast<double>(*whole);
  }
  if (!wanted || !(*wanted > 0.0)) return kBadValue;
  bool adjusted = false;
  if (!SetResolutionDpi(c.device, A, UnitsToDpi(*wanted, c.settings.units), adjusted)) {
    return ResolutionOption(c.device, A) ? kDeviceRefused : kUnsupported;
  }
  return adjusted ? kNearestTaken : kSucceeded;
}

void ResetResolution(CapabilityContext& c) { RestoreDefaults(c.device, c.defaults, kResolutionOptions); }

// ---- Document source: feeder and light path -----------------------------------------------
bool Offers(CapabilityContext& c, SourceKind kind) {
  const auto kinds = SourceKinds(c.device);
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

bool DefaultIs(CapabilityContext& c, SourceKind kind) {
  const auto it = c.defaults.texts.find("source");
  return it != c.defaults.texts.end() && SourceKindOf(it->second) == kind;
}

Answer DescribeFeeder(CapabilityContext& c) {
  if (!Offers(c, SourceKind::Feeder)) return std::nullopt;
  return OneValue(TWTY_BOOL, CurrentSourceKind(c.device) == SourceKind::Feeder, DefaultIs(c, SourceKind::Feeder));
}

TripletResult SetFeeder(CapabilityContext& c, const IncomingValue& value) {
  const auto wanted = IntegerValue(value);
  if (!wanted) return kBadValue;
  if (!Offers(c, SourceKind::Feeder)) return kUnsupported;
  const bool feeder = *wanted != 0;
  if (feeder == (CurrentSourceKind(c.device) == SourceKind::Feeder)) return kSucceeded;
  if (!feeder && !Offers(c, SourceKind::Flatbed)) return kBadValue;  // the feeder is all it has
  return SetSourceKind(c.device, feeder ? SourceKind::Feeder : SourceKind::Flatbed) ? kSucceeded : kDeviceRefused;
}

void ResetSource(CapabilityContext& c) { RestoreDefaults(c.device, c.defaults, kSourceOptions); }

constexpr std::array<TW_UINT16, 2> kLightPaths{TWLP_REFLECTIVE, TWLP_TRANSMISSIVE};

Answer DescribeLightPath(CapabilityContext& c) {
  if (!Offers(c, SourceKind::Transparency)) return std::nullopt;
  const bool transmissive = CurrentSourceKind(c.device) == SourceKind::Transparency;
  return Enumeration(kLightPaths, transmissive ? TWLP_TRANSMISSIVE : TWLP_REFLECTIVE,
                     DefaultIs(c, SourceKind::Transparency) ? TWLP_TRANSMISSIVE : TWLP_REFLECTIVE);
}

TripletResult SetLightPath(CapabilityContext& c, const IncomingValue& value) {
  const auto wanted = IntegerValue(value);
  if (!wanted || (*wanted != TWLP_REFLECTIVE && *wanted != TWLP_TRANSMISSIVE)) return kBadValue;
  if (!Offers(c, SourceKind::Transparency)) return kUnsupported;
  const bool transmissive = *wanted == TWLP_TRANSMISSIVE;
  const bool now = CurrentSourceKind(c.device) == SourceKind::Transparency;
  if (transmissive == now) return kSucceeded;  // the feeder is reflective too: left as it is
  if (!transmissive && !Offers(c, SourceKind::Flatbed)) return kBadValue;
  return SetSourceKind(c.device, transmissive ? SourceKind::Transparency : SourceKind::Flatbed) ? kSucceeded
                                                                                               : kDeviceRefused;
}

// ---- The bed ------------------------------------------------------------------------------
template <bool Width>
Answer DescribePhysical(CapabilityContext& c) {
  const auto bed = BedArea(c.device);
  if (!bed) return std::nullopt;
  const double inches = Width ? bed->right : bed->bottom;
  const double dpi = ResolutionDpi(c.device, Width ? Axis::X : Axis::Y).value_or(0.0);
  return Fix32OneValue(InchesToUnits(inches, c.settings.units, dpi));
}

Answer DescribeSupportedCaps(CapabilityContext& c);

// Native pages, and memory transfers in strips straight from the device's reads. No file
// transfers: the source writes no image files.
constexpr std::array<TW_UINT16, 2> kXferMechs{TWSX_NATIVE, TWSX_MEMORY};

constexpr Rule kRules[] = {
    XferCountRule<C, &S::xferCount, kDefaults>(),
    {CAP_SUPPORTEDCAPS, DescribeSupportedCaps, nullptr, nullptr},
    SwitchRule<C, &S::indicators, kDefaults>(CAP_INDICATORS),
    {CAP_FEEDERENABLED, DescribeFeeder, SetFeeder, ResetSource},
    {CAP_DEVICEONLINE, DescribeDeviceOnline, nullptr, nullptr},
    AlwaysTrueRule<C>(CAP_UICONTROLLABLE),
    OnlyChoiceRule<C, kUncompressedOnly>(ICAP_COMPRESSION),
    ChoiceRule<C, &S::xferMech, kXferMechs, kDefaults>(ICAP_XFERMECH),
    {ICAP_PIXELTYPE, DescribePixelType, SetPixelTypeCap, ResetPixelType},
    {ICAP_BITDEPTH, DescribeBitDepth, SetBitDepth, ResetNothing<C>},
    ChoiceRule<C, &S::units, kAllUnits, kDefaults>(ICAP_UNITS),
    ChoiceRule<C, &S::pixelFlavor, kBothPixelFlavors, kDefaults>(ICAP_PIXELFLAVOR),
    {ICAP_LIGHTPATH, DescribeLightPath, SetLightPath, ResetSource},
    {ICAP_XRESOLUTION, DescribeResolution<Axis::X>, SetResolution<Axis::X>, ResetResolution},
    {ICAP_YRESOLUTION, DescribeResolution<Axis::Y>, SetResolution<Axis::Y>, ResetResolution},
    {ICAP_PHYSICALWIDTH, DescribePhysical<true>, nullptr, nullptr},
    {ICAP_PHYSICALHEIGHT, DescribePhysical<false>, nullptr, nullptr},
};

Answer DescribeSupportedCaps(CapabilityContext& c) { return SupportedCapabilities(std::span<const Rule>(kRules), c); }

}  // namespace

TripletResult NegotiateCapability(TW_UINT16 msg, TTWCapability& capability, CapabilityContext& context,
                                  const HandedMemory& memory) {
  return Dsm::NegotiateCapability(msg, capability, std::span<const Rule>(kRules), context, memory);
}

}  // namespace Pictavo::Dsm::Sane
