/*
 * Answers capability triplets from a constant table whose rows tie a capability to the functions
 * that describe, set and reset it. NegotiateCapability finds the row and describes the capability
 * first; an empty description refuses it whatever the message, and the get messages are cut from
 * that one full answer. Current values live either in the SourceSettings of the context or in the
 * device's options, and are read afresh for every description, so a change made through one
 * capability shows in the next answer of another. Resolutions and bed sizes are converted to and
 * from the current ICAP_UNITS setting on their way through.
 */
#include "dsm/sane/sane_caps.h"

#include <algorithm>
#include <array>
#include <optional>

#include "dsm/source_kit/capability_answers.h"
#include "dsm/virtual_scanner/virtual_scanner_containers.h"
#include "dsm/virtual_scanner/virtual_scanner_settings.h"

namespace Pictavo::Dsm::Sane {

using CapabilityAnswer = TCapabilityValues;
using VirtualScanner::IncomingValue;

// These three only forward to the virtual scanner's conversions, which keeps the arithmetic in one
// place.
double InchesInUnits(double inches, TW_UINT16 units, double dpi) { return VirtualScanner::InchesToUnits(inches, units, dpi); }
double UnitsInInches(double length, TW_UINT16 units, double dpi) { return VirtualScanner::UnitsToInches(length, units, dpi); }
double DpiInUnits(double dpi, TW_UINT16 units) { return VirtualScanner::DpiToUnits(dpi, units); }

namespace {

constexpr TripletResult kBadValue = Refused(TWCC_BADVALUE);
constexpr TripletResult kUnsupported = Refused(TWCC_CAPUNSUPPORTED);
constexpr TripletResult kDeviceRefused = Refused(TWCC_OPERATIONERROR);
// The device took the nearest value it has: DAT_STATUS tells why the value is not as asked.
constexpr TripletResult kNearestTaken{TWRC_CHECKSTATUS, TWCC_BADVALUE};

using Answer = std::optional<CapabilityAnswer>;  // nothing: the device has no such setting
using DescribeFunction = Answer (*)(CapabilityContext&);
using SetFunction = TripletResult (*)(CapabilityContext&, const IncomingValue&);
using ResetFunction = void (*)(CapabilityContext&);

// One row of the table. An empty result from describe means this device lacks the capability, so
// describe doubles as the support test. In kRules set and reset are either both given or both
// null, and NegotiateCapability tests them before calling.
struct CapabilityRule {
  TW_UINT16 cap;
  DescribeFunction describe;
  SetFunction set;      // nullptr: read-only
  ResetFunction reset;  // nullptr: read-only
};

std::optional<std::int64_t> Integer(const IncomingValue& value) { return VirtualScanner::IntegerValue(value); }

// ---- Kept by the source -----------------------------------------------------------------
constexpr SourceSettings kDefaults{};
// These arrays are passed to the templates below by reference, which needs objects with static
// storage: they cannot become locals.
constexpr std::array<TW_UINT16, 6> kUnits{TWUN_INCHES, TWUN_CENTIMETERS, TWUN_PICAS, TWUN_POINTS, TWUN_TWIPS, TWUN_PIXELS};
constexpr std::array<TW_UINT16, 2> kPixelFlavors{TWPF_CHOCOLATE, TWPF_VANILLA};
constexpr std::array<TW_UINT16, 1> kCompressions{TWCP_NONE};
constexpr std::array<TW_UINT16, 1> kXferMechs{TWSX_NATIVE};

// The field is a template argument, so each setting gets its own plain function whose address fits
// the table.
template <TW_UINT16 SourceSettings::*Field, const auto& Values>
Answer DescribeChoice(CapabilityContext& c) {
  return Enumeration(Values, c.settings.*Field, kDefaults.*Field);
}

template <TW_UINT16 SourceSettings::*Field, const auto& Values>
TripletResult SetChoice(CapabilityContext& c, const IncomingValue& value) {
  const auto wanted = Integer(value);
  // The comparison uses the 64-bit value, before the cast below. 65536 therefore matches nothing;
  // narrowed first, it would become 0, which is TWUN_INCHES.
  if (!wanted || std::find(Values.begin(), Values.end(), *wanted) == Values.end()) return kBadValue;
  c.settings.*Field = static_cast<TW_UINT16>(*wanted);
  return kSucceeded;
}

template <auto Field>
void ResetField(CapabilityContext& c) {
  c.settings.*Field = kDefaults.*Field;
}

template <const auto& Values>
Answer DescribeOnlyChoice(CapabilityContext&) {
  return Enumeration(Values, Values[0], Values[0]);
}

// Agrees to the one value there is and stores nothing, so an application that sets it explicitly
// succeeds and any other value is refused.
template <const auto& Values>
TripletResult SetOnlyChoice(CapabilityContext&, const IncomingValue& value) {
  const auto wanted = Integer(value);
  return wanted && *wanted == Values[0] ? kSucceeded : kBadValue;
}

// For capabilities that cannot move from their default. It must not be replaced by nullptr in the
// table: that would mark them read-only and MSG_RESET would be refused instead of answered.
void ResetNothing(CapabilityContext&) {}

Answer DescribeIndicators(CapabilityContext& c) { return OneValue(TWTY_BOOL, c.settings.indicators, kDefaults.indicators); }

TripletResult SetIndicators(CapabilityContext& c, const IncomingValue& value) {
  const auto wanted = Integer(value);
  if (!wanted) return kBadValue;
  // Any non-zero item counts as true, so 2 switches the indicators on just as 1 does.
  c.settings.indicators = *wanted != 0;
  return kSucceeded;
}

Answer DescribeXferCount(CapabilityContext& c) {
  // Going through TW_UINT16 keeps -1 as 0xFFFF when the item is widened to 32 bits, where sign
  // extension would give 0xFFFFFFFF.
  return OneValue(TWTY_INT16, static_cast<TW_UINT16>(c.settings.xferCount), static_cast<TW_UINT16>(kDefaults.xferCount));
}

TripletResult SetXferCount(CapabilityContext& c, const IncomingValue& value) {
  auto wanted = Integer(value);
  // An INT16 item arrives zero-extended: 0xFFFF is -1.
  if (wanted && value.itemType == TWTY_INT16) wanted = static_cast<TW_INT16>(static_cast<TW_UINT16>(*wanted));
  // Accepted are -1 and 1 up to kLargestXferCount. 0 is refused, as is anything below -1.
  if (!wanted || (*wanted != -1 && (*wanted < 1 || *wanted > kLargestXferCount))) return kBadValue;
  c.settings.xferCount = static_cast<TW_INT16>(*wanted);
  return kSucceeded;
}

Answer DescribeAlwaysTrue(CapabilityContext&) { return OneValue(TWTY_BOOL, 1, 1); }

// Whether the device answers at all: it was opened, and it still describes its next image.
Answer DescribeDeviceOnline(CapabilityContext& c) {
  // A failing device gives the answer 0, not an empty one, so the capability stays supported while
  // the device is offline.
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
  // A device without a depth among its defaults is judged by its mode alone.
  const auto type = PixelTypeOf(mode->second, depth == c.defaults.numbers.end()
                                                  ? std::nullopt
                                                  : std::optional(static_cast<int>(depth->second)));
  // The default must be one of the types listed beside it in the enumeration, so a type that is
  // not offered gives way to the first one.
  return type && std::find(types.begin(), types.end(), *type) != types.end() ? *type : types.front();
}

Answer DescribePixelType(CapabilityContext& c) {
  const auto types = PixelTypes(c.device);
  const auto current = CurrentPixelType(c.device);
  if (types.empty() || !current) return std::nullopt;
  return Enumeration(types, *current, DefaultPixelType(c));
}

TripletResult SetPixelTypeCap(CapabilityContext& c, const IncomingValue& value) {
  const auto wanted = Integer(value);
  if (!wanted || *wanted < 0 || *wanted > 0xFFFF) return kBadValue;
  const auto types = PixelTypes(c.device);
  if (std::find(types.begin(), types.end(), *wanted) == types.end()) return kBadValue;
  // The value was a valid choice by now, so a failure here is reported as the device's and not as
  // a bad value.
  return SetPixelType(c.device, static_cast<TW_UINT16>(*wanted)) ? kSucceeded : kDeviceRefused;
}

// Only the options in kPixelTypeOptions are put back. NegotiateCapability describes the capability
// again afterwards, so the application is told what the device then holds.
void ResetPixelType(CapabilityContext& c) { RestoreDefaults(c.device, c.defaults, kPixelTypeOptions); }

Answer DescribeBitDepth(CapabilityContext& c) {
  const auto current = CurrentPixelType(c.device);
  if (!current) return std::nullopt;
  // Only what is really delivered: 16-bit samples arrive as 8.
  const std::array<TW_UINT16, 1> depth{DeliveredBitDepth(*current)};
  return Enumeration(depth, depth[0], depth[0]);
}

// Changes nothing: it only confirms the depth that the current pixel type delivers. An application
// that wants another depth has to change ICAP_PIXELTYPE first.
TripletResult SetBitDepth(CapabilityContext& c, const IncomingValue& value) {
  const auto current = CurrentPixelType(c.device);
  const auto wanted = Integer(value);
  return current && wanted && *wanted == DeliveredBitDepth(*current) ? kSucceeded : kBadValue;
}

// ---- Resolutions ------------------------------------------------------------------------
template <Axis A>
Answer DescribeResolution(CapabilityContext& c) {
  // The container follows the option's constraint: a list of values becomes an enumeration, a
  // range becomes a range, and an option with neither is answered as its single current value.
  // FCurrent and FDefault hold converted values, not positions in FItems.
  const auto option = ResolutionOption(c.device, A);
  if (!option) return std::nullopt;
  const auto current = c.device.Value(*option);
  if (!current) return std::nullopt;
  const TW_UINT16 units = c.settings.units;
  CapabilityAnswer answer;
  answer.FItemType = TWTY_FIX32;
  answer.FCurrent = Fix32Item(DpiInUnits(*current, units));
  answer.FDefault = Fix32Item(DpiInUnits(DefaultResolutionDpi(c.device, c.defaults, A), units));
  if (!option->values.empty()) {
    answer.FConType = TWON_ENUMERATION;
    for (double dpi : option->values) answer.FItems.push_back(Fix32Item(DpiInUnits(dpi, units)));
  } else if (option->minimum && option->maximum) {
    answer.FConType = TWON_RANGE;
    answer.FMinValue = Fix32Item(DpiInUnits(*option->minimum, units));
    answer.FMaxValue = Fix32Item(DpiInUnits(*option->maximum, units));
    // Without a step any value is taken: one TW_FIX32 step is the finest there is.
    answer.FStepSize = option->quant > 0 ? Fix32Item(DpiInUnits(option->quant, units)) : Fix32Item(1.0 / 65536);
  } else {
    answer.FConType = TWON_ONEVALUE;
  }
  return answer;
}

template <Axis A>
TripletResult SetResolution(CapabilityContext& c, const IncomingValue& value) {
  // The value is tried as a TW_FIX32 first and then as a whole number, so 300 sent as an integer
  // item is understood too.
  std::optional<double> wanted = VirtualScanner::Fix32Value(value);
  if (!wanted) {
    if (const auto whole = Integer(value)) wanted = static_cast<double>(*whole);
  }
  // Refuses zero and negative values. Written as a negation it would refuse NaN as well, which a
  // test for <= 0 lets through.
  if (!wanted || !(*wanted > 0.0)) return kBadValue;
  bool adjusted = false;
  if (!SetResolutionDpi(c.device, A, VirtualScanner::UnitsToDpi(*wanted, c.settings.units), adjusted)) {
    // The failure alone does not tell a missing option from a refused write, so the option is
    // looked up again to choose the code.
    return ResolutionOption(c.device, A) ? kDeviceRefused : kUnsupported;
  }
  return adjusted ? kNearestTaken : kSucceeded;
}

// Both axes share this reset: all of kResolutionOptions is restored whichever of the two was
// named.
void ResetResolution(CapabilityContext& c) { RestoreDefaults(c.device, c.defaults, kResolutionOptions); }

// ---- Document source: feeder and light path -----------------------------------------------
bool Offers(CapabilityContext& c, SourceKind kind) {
  const auto kinds = SourceKinds(c.device);
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// False when the defaults hold no "source" text, so the feeder then defaults to off and the light
// path to reflective.
bool DefaultIs(CapabilityContext& c, SourceKind kind) {
  const auto it = c.defaults.texts.find("source");
  return it != c.defaults.texts.end() && SourceKindOf(it->second) == kind;
}

Answer DescribeFeeder(CapabilityContext& c) {
  if (!Offers(c, SourceKind::Feeder)) return std::nullopt;
  return OneValue(TWTY_BOOL, CurrentSourceKind(c.device) == SourceKind::Feeder, DefaultIs(c, SourceKind::Feeder));
}

TripletResult SetFeeder(CapabilityContext& c, const IncomingValue& value) {
  const auto wanted = Integer(value);
  if (!wanted) return kBadValue;
  if (!Offers(c, SourceKind::Feeder)) return kUnsupported;
  const bool feeder = *wanted != 0;
  // Nothing is written when the feeder is already as asked. With the transparency unit selected,
  // switching the feeder off ends here and leaves the transparency unit selected.
  if (feeder == (CurrentSourceKind(c.device) == SourceKind::Feeder)) return kSucceeded;
  if (!feeder && !Offers(c, SourceKind::Flatbed)) return kBadValue;  // the feeder is all it has
  return SetSourceKind(c.device, feeder ? SourceKind::Feeder : SourceKind::Flatbed) ? kSucceeded : kDeviceRefused;
}

// The feeder and the light path are two views of the device's one document source, so resetting
// either capability also resets the other.
void ResetSource(CapabilityContext& c) { RestoreDefaults(c.device, c.defaults, kSourceOptions); }

constexpr std::array<TW_UINT16, 2> kLightPaths{TWLP_REFLECTIVE, TWLP_TRANSMISSIVE};

Answer DescribeLightPath(CapabilityContext& c) {
  if (!Offers(c, SourceKind::Transparency)) return std::nullopt;
  const bool transmissive = CurrentSourceKind(c.device) == SourceKind::Transparency;
  return Enumeration(kLightPaths, transmissive ? TWLP_TRANSMISSIVE : TWLP_REFLECTIVE,
                     DefaultIs(c, SourceKind::Transparency) ? TWLP_TRANSMISSIVE : TWLP_REFLECTIVE);
}

// Asking for transmissive light while the feeder is selected moves the source to the transparency
// unit, after which CAP_FEEDERENABLED reads false.
TripletResult SetLightPath(CapabilityContext& c, const IncomingValue& value) {
  const auto wanted = Integer(value);
  if (!wanted || (*wanted != TWLP_REFLECTIVE && *wanted != TWLP_TRANSMISSIVE)) return kBadValue;
  if (!Offers(c, SourceKind::Transparency)) return kUnsupported;
  const bool transmissive = *wanted == TWLP_TRANSMISSIVE;
  const bool now = CurrentSourceKind(c.device) == SourceKind::Transparency;
  if (transmissive == now) return kSucceeded;  // the feeder is reflective too: left as it is
  // Leaving the transparency unit leads to the flatbed, not back to a feeder selected earlier, so
  // without a flatbed reflective light cannot be chosen from here.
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
  // The resolution is needed for units that depend on it, such as pixels; the conversion gets 0
  // when none can be read.
  const double dpi = ResolutionDpi(c.device, Width ? Axis::X : Axis::Y).value_or(0.0);
  const TW_UINT32 item = Fix32Item(InchesInUnits(inches, c.settings.units, dpi));
  return OneValue(TWTY_FIX32, item, item);
}

// Declared ahead because the table needs its address while its body walks the table.
Answer DescribeSupportedCaps(CapabilityContext& c);

using S = SourceSettings;
// The order of the rows is the order in which CAP_SUPPORTEDCAPS lists them. A new row is enough to
// make a capability negotiable and listed.
constexpr CapabilityRule kRules[] = {
    {CAP_XFERCOUNT, DescribeXferCount, SetXferCount, ResetField<&S::xferCount>},
    {CAP_SUPPORTEDCAPS, DescribeSupportedCaps, nullptr, nullptr},
    {CAP_INDICATORS, DescribeIndicators, SetIndicators, ResetField<&S::indicators>},
    {CAP_FEEDERENABLED, DescribeFeeder, SetFeeder, ResetSource},
    {CAP_DEVICEONLINE, DescribeDeviceOnline, nullptr, nullptr},
    {CAP_UICONTROLLABLE, DescribeAlwaysTrue, nullptr, nullptr},
    {ICAP_COMPRESSION, DescribeOnlyChoice<kCompressions>, SetOnlyChoice<kCompressions>, ResetNothing},
    {ICAP_XFERMECH, DescribeOnlyChoice<kXferMechs>, SetOnlyChoice<kXferMechs>, ResetNothing},
    {ICAP_PIXELTYPE, DescribePixelType, SetPixelTypeCap, ResetPixelType},
    {ICAP_BITDEPTH, DescribeBitDepth, SetBitDepth, ResetNothing},
    {ICAP_UNITS, DescribeChoice<&S::units, kUnits>, SetChoice<&S::units, kUnits>, ResetField<&S::units>},
    {ICAP_PIXELFLAVOR, DescribeChoice<&S::pixelFlavor, kPixelFlavors>, SetChoice<&S::pixelFlavor, kPixelFlavors>,
     ResetField<&S::pixelFlavor>},
    {ICAP_LIGHTPATH, DescribeLightPath, SetLightPath, ResetSource},
    {ICAP_XRESOLUTION, DescribeResolution<Axis::X>, SetResolution<Axis::X>, ResetResolution},
    {ICAP_YRESOLUTION, DescribeResolution<Axis::Y>, SetResolution<Axis::Y>, ResetResolution},
    {ICAP_PHYSICALWIDTH, DescribePhysical<true>, nullptr, nullptr},
    {ICAP_PHYSICALHEIGHT, DescribePhysical<false>, nullptr, nullptr},
};

Answer DescribeSupportedCaps(CapabilityContext& c) {
  CapabilityAnswer answer;
  answer.FConType = TWON_ARRAY;
  answer.FItemType = TWTY_UINT16;
  for (const CapabilityRule& rule : kRules) {
    // The test on the left must come first: describing CAP_SUPPORTEDCAPS from here would call this
    // function again without end. The other rows are listed only if they can be described on this
    // device now.
    if (rule.cap == CAP_SUPPORTEDCAPS || rule.describe(c)) answer.FItems.push_back(rule.cap);
  }
  return answer;
}

const CapabilityRule* FindRule(TW_UINT16 cap) {
  const auto found = std::find_if(std::begin(kRules), std::end(kRules), [cap](const CapabilityRule& r) { return r.cap == cap; });
  return found == std::end(kRules) ? nullptr : found;
}

}  // namespace

TripletResult NegotiateCapability(TW_UINT16 msg, TTWCapability& capability, CapabilityContext& c) {
  const CapabilityRule* rule = FindRule(capability.Cap);
  if (!rule) return kUnsupported;
  // Done for every message, sets and resets included, so a capability this device lacks is refused
  // as unsupported before read-only or unknown messages are considered.
  const Answer full = rule->describe(c);
  if (!full) return kUnsupported;
  switch (msg) {
    case MSG_GET:
      return GiveAnswer(capability, *full);
    case MSG_GETCURRENT:
      // The flag picks between the two values of the full answer: false takes the current one,
      // true the default.
      return GiveAnswer(capability, SingleValue(*full, false));
    case MSG_GETDEFAULT:
      return GiveAnswer(capability, SingleValue(*full, true));
    case MSG_QUERYSUPPORT:
      return GiveAnswer(capability, SupportedOperations(rule->set != nullptr));
    case MSG_SET: {
      if (!rule->set) return Refused(TWCC_CAPBADOPERATION);  // read-only
      const auto value = VirtualScanner::ReadIncomingValue(capability);
      if (!value) return kBadValue;
      return rule->set(c, *value);
    }
    case MSG_RESET: {
      if (!rule->reset) return Refused(TWCC_CAPBADOPERATION);
      rule->reset(c);
      // Described again because the answer in full was taken before the reset. It can come back
      // empty if the option is no longer available afterwards.
      const Answer after = rule->describe(c);
      return after ? GiveAnswer(capability, *after) : kUnsupported;
    }
    default:
      return Refused(TWCC_BADPROTOCOL);
  }
}

}  // namespace Pictavo::Dsm::Sane
