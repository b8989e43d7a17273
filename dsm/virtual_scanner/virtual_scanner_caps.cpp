/*
 * Answers capability negotiation for the virtual scanner from one table of rules.
 * NegotiateCapability finds the rule for a capability and calls its describe, set or reset
 * function; describe builds the full answer, from which the replies to MSG_GETCURRENT and
 * MSG_GETDEFAULT are reduced to one value. The settings belong to the caller and are the only
 * state changed here. Some depend on others: the pixel type decides which bit depths exist, and
 * resolutions are kept in dots per inch and converted to the current unit on the way in and out.
 */
#include "dsm/virtual_scanner/virtual_scanner_caps.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "dsm/source_kit/capability_answers.h"
#include "dsm/virtual_scanner/virtual_scanner_containers.h"

namespace Pictavo::Dsm::VirtualScanner {

namespace {

// Takes its values from the member initialisers of ScannerSettings, so a default changed there
// reaches both the described default and ResetField.
constexpr ScannerSettings kDefaults{};

constexpr TripletResult kBadValue = Refused(TWCC_BADVALUE);
// A value beyond what the scanner can do is replaced by the nearest one it can, as real scanners
// do; DAT_STATUS then tells why the value was not taken as it was.
constexpr TripletResult kNearestTaken{TWRC_CHECKSTATUS, TWCC_BADVALUE};

// Holds references, not copies: it shows changes made to the settings after it was built, and must
// not outlive them.
struct ScannerView {
  const ScannerSettings& settings;
  const DeviceFacts& facts;
};

using DescribeFunction = TCapabilityValues (*)(const ScannerView&);
using SetFunction = TripletResult (*)(ScannerSettings&, const IncomingValue&);
using ResetFunction = void (*)(ScannerSettings&);

// One capability: how it is described, and, unless it is read-only, how it is set and reset.
struct CapabilityRule {
  // The key for FindRule, which returns the first match, so a capability may have only one row.
  TW_UINT16 cap;
  DescribeFunction describe;
  // Both pointers are set or both are null in a row; MSG_QUERYSUPPORT looks at this one alone to
  // tell whether the capability can be changed.
  SetFunction set;      // nullptr: read-only
  ResetFunction reset;  // nullptr: read-only
};

// ---- Answers (dsm/source_kit/capability_answers.h) ---------------------------------------
TCapabilityValues Fix32Fact(double value) { return OneValue(TWTY_FIX32, Fix32Item(value), Fix32Item(value)); }

// Compares in 64 bits, so a wanted 65537 is not mistaken for 1, as it would be if it were narrowed
// first.
bool Contains(std::span<const TW_UINT16> values, std::int64_t value) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

// ---- Choices: enumerations of TW_UINT16 values --------------------------------------------
constexpr std::array<TW_UINT16, 4> kPixelTypes{TWPT_BW, TWPT_GRAY, TWPT_RGB, TWPT_PALETTE};
constexpr std::array<TW_UINT16, 6> kUnits{TWUN_INCHES, TWUN_CENTIMETERS, TWUN_PICAS,
                                          TWUN_POINTS, TWUN_TWIPS,       TWUN_PIXELS};
// A custom halftone needs a pattern the scanner is never given, so it is not offered.
constexpr std::array<TW_UINT16, 3> kReductions{TWBR_THRESHOLD, TWBR_HALFTONE, TWBR_DIFFUSION};
constexpr std::array<TW_UINT16, 4> kOrientations{TWOR_ROT0, TWOR_ROT90, TWOR_ROT180, TWOR_ROT270};
constexpr std::array<TW_UINT16, 2> kPixelFlavors{TWPF_CHOCOLATE, TWPF_VANILLA};
constexpr std::array<TW_UINT16, 2> kLightPaths{TWLP_REFLECTIVE, TWLP_TRANSMISSIVE};
constexpr std::array<TW_UINT16, 1> kCompressions{TWCP_NONE};
constexpr std::array<TW_UINT16, 1> kXferMechs{TWSX_NATIVE};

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

// Field selects the setting and Values the list it may take. Values is a reference argument, so
// the list must have static storage, as the constants above do.
template <TW_UINT16 ScannerSettings::*Field, const auto& Values>
TCapabilityValues DescribeChoice(const ScannerView& view) {
  return Enumeration(Values, view.settings.*Field, kDefaults.*Field);
}

// The value is checked before it is stored, so a refused one leaves the setting as it was, and the
// cast cannot lose anything.
template <TW_UINT16 ScannerSettings::*Field, const auto& Values>
TripletResult SetChoice(ScannerSettings& settings, const IncomingValue& value) {
  const auto wanted = IntegerValue(value);
  if (!wanted || !Contains(Values, *wanted)) return kBadValue;
  settings.*Field = static_cast<TW_UINT16>(*wanted);
  return kSucceeded;
}

// The auto parameter lets one template serve members of different types, such as the TW_INT16
// count, the switches and the double resolutions.
template <auto Field>
void ResetField(ScannerSettings& settings) {
  settings.*Field = kDefaults.*Field;
}

// Compression and transfer mechanism: the scanner has one of each, which may be chosen again.
template <const auto& Values>
TCapabilityValues DescribeOnlyChoice(const ScannerView&) {
  return Enumeration(Values, Values[0], Values[0]);
}

// Nothing is stored, because ScannerSettings is not involved: the value is either the one on offer
// or refused.
template <const auto& Values>
TripletResult SetOnlyChoice(ScannerSettings&, const IncomingValue& value) {
  const auto wanted = IntegerValue(value);
  return wanted && Contains(Values, *wanted) ? kSucceeded : kBadValue;
}

// Needed in place of nullptr, which would make MSG_RESET refuse the capability as read-only.
void ResetNothing(ScannerSettings&) {}  // the only choice is always the current one

// Only a real change of type touches the depth: grey at 4 bits set to grey again stays at 4, while
// a switch to RGB gives 24. A refused value changes neither.
TripletResult SetPixelType(ScannerSettings& settings, const IncomingValue& value) {
  const TW_UINT16 previous = settings.pixelType;
  const TripletResult result = SetChoice<&ScannerSettings::pixelType, kPixelTypes>(settings, value);
  // The old type's bit depth may not exist for the new one (24 bits of grey), so a new type
  // starts from its own default depth.
  if (settings.pixelType != previous) settings.bitDepth = DefaultBitDepth(settings.pixelType);
  return result;
}

// Unlike SetPixelType, this also restores the depth when the type is already the default one.
void ResetPixelType(ScannerSettings& settings) {
  settings.pixelType = kDefaults.pixelType;
  settings.bitDepth = DefaultBitDepth(settings.pixelType);
}

TCapabilityValues DescribeBitDepth(const ScannerView& view) {
  const TW_UINT16 pixelType = view.settings.pixelType;
  return Enumeration(BitDepthsFor(pixelType), view.settings.bitDepth, DefaultBitDepth(pixelType));
}

// Checked against the pixel type in force, so an application has to set the type first: 24 is
// refused while the type is grey.
TripletResult SetBitDepth(ScannerSettings& settings, const IncomingValue& value) {
  const auto wanted = IntegerValue(value);
  if (!wanted || !Contains(BitDepthsFor(settings.pixelType), *wanted)) return kBadValue;
  settings.bitDepth = static_cast<TW_UINT16>(*wanted);
  return kSucceeded;
}

// The default follows the current pixel type; a fixed value from kDefaults might not exist for it.
void ResetBitDepth(ScannerSettings& settings) { settings.bitDepth = DefaultBitDepth(settings.pixelType); }

// ---- Booleans -----------------------------------------------------------------------------
template <bool ScannerSettings::*Field>
TCapabilityValues DescribeSwitch(const ScannerView& view) {
  return OneValue(TWTY_BOOL, view.settings.*Field ? 1 : 0, kDefaults.*Field ? 1 : 0);
}

template <bool ScannerSettings::*Field>
TripletResult SetSwitch(ScannerSettings& settings, const IncomingValue& value) {
  const auto wanted = IntegerValue(value);
  if (!wanted) return kBadValue;
  settings.*Field = *wanted != 0;  // any non-zero TW_BOOL is TRUE
  return kSucceeded;
}

// CAP_DEVICEONLINE, CAP_PAPERDETECTABLE, CAP_UICONTROLLABLE: always so.
TCapabilityValues DescribeAlwaysTrue(const ScannerView&) { return OneValue(TWTY_BOOL, 1, 1); }

// The current value comes from the device facts and not from the settings, so it may differ from
// the fixed default of 1.
TCapabilityValues DescribeFeederLoaded(const ScannerView& view) {
  return OneValue(TWTY_BOOL, view.facts.feederLoaded ? 1 : 0, 1);
}

// ---- Transfer count -----------------------------------------------------------------------
TCapabilityValues DescribeXferCount(const ScannerView& view) {
  // The cast keeps -1 as the 16-bit pattern 0xFFFF, which is how a TWTY_INT16 item holds it.
  return OneValue(TWTY_INT16, static_cast<TW_UINT16>(view.settings.xferCount),
                  static_cast<TW_UINT16>(kDefaults.xferCount));
}

TripletResult SetXferCount(ScannerSettings& settings, const IncomingValue& value) {
  const auto wanted = IntegerValue(value);
  // -1 asks for every page the feeder holds; 0 and other negative counts mean nothing.
  if (!wanted || (*wanted != -1 && (*wanted < 1 || *wanted > kLargestXferCount))) return kBadValue;
  // Narrowed only after the range check; kLargestXferCount must itself fit a TW_INT16 for the
  // count to survive.
  settings.xferCount = static_cast<TW_INT16>(*wanted);
  return kSucceeded;
}

// ---- Resolutions, in the current unit ---------------------------------------------------
template <double ScannerSettings::*Field>
TCapabilityValues DescribeResolution(const ScannerView& view) {
  const TW_UINT16 units = view.settings.units;
  TCapabilityValues answer;
  answer.FConType = TWON_RANGE;
  answer.FItemType = TWTY_FIX32;
  answer.FMinValue = Fix32Item(DpiToUnits(kMinResolutionDpi, units));
  answer.FMaxValue = Fix32Item(DpiToUnits(kMaxResolutionDpi, units));
  // In centimetres this is about 0.394 (1 / 2.54), rounded to the 1/65536 steps of a TW_FIX32.
  answer.FStepSize = Fix32Item(DpiToUnits(1.0, units));  // one dot per inch
  // MSG_RESET restores the field from kDefaults instead, so that initialiser and
  // kDefaultResolutionDpi have to agree.
  answer.FDefault = Fix32Item(DpiToUnits(kDefaultResolutionDpi, units));
  // The setting stays in dots per inch, so a change of ICAP_UNITS alters the number reported but
  // not the resolution.
  answer.FCurrent = Fix32Item(DpiToUnits(view.settings.*Field, units));
  return answer;
}

template <double ScannerSettings::*Field>
TripletResult SetResolution(ScannerSettings& settings, const IncomingValue& value) {
  // TW_FIX32 is tried first, then the integer types, so a plain 300 is accepted as well.
  std::optional<double> wanted = Fix32Value(value);
  if (!wanted) {
    if (const auto whole = IntegerValue(value)) wanted = static_cast<double>(*whole);
  }
  // Zero and negative values are refused outright and not raised to the minimum.
  if (!wanted || !(*wanted > 0.0)) return kBadValue;
  // Read in the unit in force now, so ICAP_UNITS has to be set before the resolution.
  const double dpi = UnitsToDpi(*wanted, settings.units);
  // Resolutions are interpolated, so any value within the range is taken as it is. The slack
  // lets a range limit read in centimetres come back after the rounding of its TW_FIX32.
  constexpr double kSlackDpi = 1e-3;
  const double taken = std::clamp(dpi, kMinResolutionDpi, kMaxResolutionDpi);
  settings.*Field = taken;
  // A request 100 dpi above the maximum stores the maximum and reports kNearestTaken; one 0.0005
  // dpi above it stores the same but counts as a success.
  return std::abs(taken - dpi) <= kSlackDpi ? kSucceeded : kNearestTaken;
}

// ---- Facts about the device, in the current unit -----------------------------------------
TCapabilityValues DescribePhysicalWidth(const ScannerView& view) {
  // The resolution matters when the unit is pixels: the width of the bed then depends on xDpi, and
  // its height on yDpi.
  return Fix32Fact(InchesToUnits(kBedWidthInches, view.settings.units, view.settings.xDpi));
}

TCapabilityValues DescribePhysicalHeight(const ScannerView& view) {
  return Fix32Fact(InchesToUnits(kBedHeightInches, view.settings.units, view.settings.yDpi));
}

TCapabilityValues DescribeNativeResolution(const ScannerView& view) {
  return Fix32Fact(DpiToUnits(kNativeResolutionDpi, view.settings.units));
}

// Declared ahead because kRules names this function while its body walks through kRules.
TCapabilityValues DescribeSupportedCaps(const ScannerView&);

using S = ScannerSettings;
// A row added here is at once found by FindRule and listed under CAP_SUPPORTEDCAPS, in the order
// of the rows.
constexpr CapabilityRule kRules[] = {
    {CAP_XFERCOUNT, DescribeXferCount, SetXferCount, ResetField<&S::xferCount>},
    {CAP_SUPPORTEDCAPS, DescribeSupportedCaps, nullptr, nullptr},
    {CAP_INDICATORS, DescribeSwitch<&S::indicators>, SetSwitch<&S::indicators>, ResetField<&S::indicators>},
    {CAP_FEEDERENABLED, DescribeSwitch<&S::feederEnabled>, SetSwitch<&S::feederEnabled>,
     ResetField<&S::feederEnabled>},
    {CAP_FEEDERLOADED, DescribeFeederLoaded, nullptr, nullptr},
    {CAP_DEVICEONLINE, DescribeAlwaysTrue, nullptr, nullptr},
    {CAP_PAPERDETECTABLE, DescribeAlwaysTrue, nullptr, nullptr},
    {CAP_UICONTROLLABLE, DescribeAlwaysTrue, nullptr, nullptr},
    {ICAP_COMPRESSION, DescribeOnlyChoice<kCompressions>, SetOnlyChoice<kCompressions>, ResetNothing},
    {ICAP_XFERMECH, DescribeOnlyChoice<kXferMechs>, SetOnlyChoice<kXferMechs>, ResetNothing},
    {ICAP_PIXELTYPE, DescribeChoice<&S::pixelType, kPixelTypes>, SetPixelType, ResetPixelType},
    {ICAP_BITDEPTH, DescribeBitDepth, SetBitDepth, ResetBitDepth},
    {ICAP_BITDEPTHREDUCTION, DescribeChoice<&S::bitDepthReduction, kReductions>,
     SetChoice<&S::bitDepthReduction, kReductions>, ResetField<&S::bitDepthReduction>},
    {ICAP_UNITS, DescribeChoice<&S::units, kUnits>, SetChoice<&S::units, kUnits>, ResetField<&S::units>},
    {ICAP_ORIENTATION, DescribeChoice<&S::orientation, kOrientations>, SetChoice<&S::orientation, kOrientations>,
     ResetField<&S::orientation>},
    {ICAP_PIXELFLAVOR, DescribeChoice<&S::pixelFlavor, kPixelFlavors>, SetChoice<&S::pixelFlavor, kPixelFlavors>,
     ResetField<&S::pixelFlavor>},
    {ICAP_LIGHTPATH, DescribeChoice<&S::lightPath, kLightPaths>, SetChoice<&S::lightPath, kLightPaths>,
     ResetField<&S::lightPath>},
    {ICAP_XRESOLUTION, DescribeResolution<&S::xDpi>, SetResolution<&S::xDpi>, ResetField<&S::xDpi>},
    {ICAP_YRESOLUTION, DescribeResolution<&S::yDpi>, SetResolution<&S::yDpi>, ResetField<&S::yDpi>},
    {ICAP_XNATIVERESOLUTION, DescribeNativeResolution, nullptr, nullptr},
    {ICAP_YNATIVERESOLUTION, DescribeNativeResolution, nullptr, nullptr},
    {ICAP_PHYSICALWIDTH, DescribePhysicalWidth, nullptr, nullptr},
    {ICAP_PHYSICALHEIGHT, DescribePhysicalHeight, nullptr, nullptr},
};

// Built from the table itself, so the list cannot drift from what is answered; it includes
// CAP_SUPPORTEDCAPS too.
TCapabilityValues DescribeSupportedCaps(const ScannerView&) {
  TCapabilityValues answer;
  answer.FConType = TWON_ARRAY;
  answer.FItemType = TWTY_UINT16;
  for (const CapabilityRule& rule : kRules) answer.FItems.push_back(rule.cap);
  return answer;
}

const CapabilityRule* FindRule(TW_UINT16 cap) {
  const auto found = std::find_if(std::begin(kRules), std::end(kRules),
                                  [cap](const CapabilityRule& rule) { return rule.cap == cap; });
  return found == std::end(kRules) ? nullptr : found;
}

}  // namespace

const ScannerSettings& DefaultSettings() { return kDefaults; }

// Gives 1 for black and white, 8 for grey and palette, and 24 for RGB.
TW_UINT16 DefaultBitDepth(TW_UINT16 pixelType) { return BitDepthsFor(pixelType).back(); }

// Names the same messages as the switch in NegotiateCapability; a message added to one belongs in
// the other.
bool IsCapabilityMessage(TW_UINT16 msg) {
  switch (msg) {
    case MSG_GET:
    case MSG_GETCURRENT:
    case MSG_GETDEFAULT:
    case MSG_QUERYSUPPORT:
    case MSG_SET:
    case MSG_RESET:
      return true;
    default:
      return false;
  }
}

// The capability is looked up before the message, so an unknown capability gives TWCC_BADCAP even
// with a message that is not handled.
TripletResult NegotiateCapability(TW_UINT16 msg, TTWCapability& capability, ScannerSettings& settings,
                                  const DeviceFacts& facts) {
  const CapabilityRule* rule = FindRule(capability.Cap);
  if (!rule) return Refused(TWCC_BADCAP);
  const ScannerView view{settings, facts};
  switch (msg) {
    case MSG_GET:
      return GiveAnswer(capability, rule->describe(view));
    case MSG_GETCURRENT:
      // The flag selects which value remains: false for the current one, true for the default.
      return GiveAnswer(capability, SingleValue(rule->describe(view), false));
    case MSG_GETDEFAULT:
      return GiveAnswer(capability, SingleValue(rule->describe(view), true));
    case MSG_QUERYSUPPORT:
      return GiveAnswer(capability, SupportedOperations(rule->set != nullptr));
    case MSG_SET: {
      if (!rule->set) return Refused(TWCC_BADCAP);  // read-only
      const auto value = ReadIncomingValue(capability);
      if (!value) return kBadValue;  // no container, an array, or one cut short
      // The set function does not see the container, so after kNearestTaken an application has to
      // read the capability again to learn the value in force.
      return rule->set(settings, *value);
    }
    case MSG_RESET:
      if (!rule->reset) return Refused(TWCC_BADCAP);
      rule->reset(settings);
      // The view refers to the settings just reset, so this answer already shows the restored
      // values.
      return GiveAnswer(capability, rule->describe(view));
    default:
      return Refused(TWCC_BADPROTOCOL);
  }
}

}  // namespace Pictavo::Dsm::VirtualScanner
