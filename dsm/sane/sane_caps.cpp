/*
 * Answers TWAIN capability negotiation for a SANE device. One table ties each capability to
 * functions that describe, set and reset it, and the entry point at the end hands that table to
 * the shared negotiator. Describing reads the device's options anew, and an empty answer means the
 * device has no such setting. Setters check the value before they write to the device, and the
 * device's resets go back to the defaults held in the context. Feeder, duplex and light path all
 * rest on the one "source" option, so setting one can change what the others report, and the
 * chosen units change the numbers given for resolutions and bed size.
 */
#include "dsm/sane/sane_caps.h"

#include <sane/saneopts.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "dsm/source_kit/capability_rules.h"
#include "dsm/source_kit/units.h"
#include "protocol/paper_sizes.h"

namespace Pictavo::Dsm::Sane {

namespace {

constexpr TripletResult kBadValue = Refused(TWCC_BADVALUE);
constexpr TripletResult kUnsupported = kCapabilityUnsupported;
// For a value that passed the checks here but that the device would not take; kBadValue is for
// values refused before the device is asked.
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
  // Only the status of the call counts; the parameters themselves are dropped. The default stays 1
  // even while the current value is 0.
  SANE_Parameters parameters{};
  return OneValue(TWTY_BOOL, c.device.Parameters(parameters) == SANE_STATUS_GOOD ? 1 : 0, 1);
}

// ---- Pixel type and bit depth -------------------------------------------------------------
// The type the device opened with: its mode and depth are among the defaults.
TW_UINT16 DefaultPixelType(CapabilityContext& c) {
  // The result becomes the default of the enumeration in DescribePixelType, so it has to be one of
  // the offered types. Every doubtful case therefore falls back to the first of them: no mode
  // among the defaults, a mode that maps to no type, or a type no longer offered. Gray is the
  // answer only when nothing is offered.
  const auto types = PixelTypes(c.device);
  if (types.empty()) return TWPT_GRAY;
  const auto mode = c.defaults.texts.find("mode");
  const auto depth = c.defaults.numbers.find("depth");
  if (mode == c.defaults.texts.end()) return types.front();
  // The depth is passed beside the mode's text; a device with no default depth passes nothing
  // rather than a made-up number.
  const auto type = PixelTypeOf(mode->second, depth == c.defaults.numbers.end()
                                                  ? std::nullopt
                                                  : std::optional(static_cast<int>(depth->second)));
  return type && std::find(types.begin(), types.end(), *type) != types.end() ? *type : types.front();
}

Answer DescribePixelType(CapabilityContext& c) {
  const auto types = PixelTypes(c.device);
  const auto current = CurrentPixelType(c.device);
  // An enumeration needs both its items and a current one, so lacking either the capability counts
  // as absent.
  if (types.empty() || !current) return std::nullopt;
  return Enumeration(types, *current, DefaultPixelType(c));
}

TripletResult SetPixelTypeCap(CapabilityContext& c, const IncomingValue& value) {
  const auto wanted = IntegerValue(value);
  // Whatever passes fits 16 bits, so the cast at the end cannot turn it into another value.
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
  // A list of one, whose single entry is also the current and the default value. It follows the
  // pixel type, so it can change after ICAP_PIXELTYPE is set.
  return Enumeration(depth, depth[0], depth[0]);
}

// Writes nothing to the device: it only confirms the depth that the current pixel type already
// delivers. An application has to set the pixel type first, since a depth belonging to another
// type is refused.
TripletResult SetBitDepth(CapabilityContext& c, const IncomingValue& value) {
  const auto current = CurrentPixelType(c.device);
  const auto wanted = IntegerValue(value);
  return current && wanted && *wanted == DeliveredBitDepth(*current) ? kSucceeded : kBadValue;
}

// ---- Resolutions ------------------------------------------------------------------------
template <Axis A>
Answer DescribeResolution(CapabilityContext& c) {
  // The option is looked up for axis A and its shape picks the container: a list of values gives
  // an enumeration, a minimum with a maximum gives a range, and neither gives just the current
  // value.
  const auto option = ResolutionOption(c.device, A);
  if (!option) return std::nullopt;
  const auto current = c.device.Value(*option);
  if (!current) return std::nullopt;
  // The device side works in dpi and the answer in the application's units, so every number below
  // goes through the same conversion. With centimetres, 300 dpi is reported as about 118.11.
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
  const std::optional<double> wanted = NumberValue(value);
  // Written as a negated comparison so that NaN is refused too; a test for "<= 0.0" would let it
  // through.
  if (!wanted || !(*wanted > 0.0)) return kBadValue;
  bool adjusted = false;
  if (!SetResolutionDpi(c.device, A, UnitsToDpi(*wanted, c.settings.units), adjusted)) {
    // The setter fails both when the option is missing and when the device declines, so the option
    // is looked up again to tell the two apart.
    return ResolutionOption(c.device, A) ? kDeviceRefused : kUnsupported;
  }
  return adjusted ? kNearestTaken : kSucceeded;
}

// Serves both the X and the Y row, so resetting either axis restores every option in
// kResolutionOptions.
void ResetResolution(CapabilityContext& c) { RestoreDefaults(c.device, c.defaults, kResolutionOptions); }

// ---- Document source: feeder and light path -----------------------------------------------
bool Offers(CapabilityContext& c, SourceKind kind) {
  const auto kinds = SourceKinds(c.device);
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

bool DefaultIs(CapabilityContext& c, SourceKind kind) {
  const auto it = c.defaults.texts.find("source");
  // With no default "source" text this is false for every kind, so feeder and duplex then default
  // to off and the light path to reflective.
  return it != c.defaults.texts.end() && SourceKindOf(it->second) == kind;
}

bool OffersFeeder(CapabilityContext& c) { return Offers(c, SourceKind::Feeder) || Offers(c, SourceKind::Duplex); }

// The current kind may be unknown; an empty optional equals no kind, so the answer is then false.
bool CurrentIs(CapabilityContext& c, SourceKind kind) { return CurrentSourceKind(c.device) == kind; }

bool FeederNow(CapabilityContext& c) {
  const auto kind = CurrentSourceKind(c.device);
  return kind && IsFeeder(*kind);
}

bool DefaultIsFeeder(CapabilityContext& c) { return DefaultIs(c, SourceKind::Feeder) || DefaultIs(c, SourceKind::Duplex); }

Answer DescribeFeeder(CapabilityContext& c) {
  if (!OffersFeeder(c)) return std::nullopt;
  return OneValue(TWTY_BOOL, FeederNow(c), DefaultIsFeeder(c));
}

TripletResult SetFeeder(CapabilityContext& c, const IncomingValue& value) {
  const auto wanted = IntegerValue(value);
  if (!wanted) return kBadValue;
  if (!OffersFeeder(c)) return kUnsupported;
  const bool feeder = *wanted != 0;
  // Nothing is written when the state already matches, so whichever feeder choice is current stays
  // selected.
  if (feeder == FeederNow(c)) return kSucceeded;
  // A device offering only Feeder and Duplex, for example, has no glass to switch to, so turning
  // its feeder off is a bad value.
  if (!feeder && !Offers(c, SourceKind::Flatbed)) return kBadValue;  // the feeder is all it has
  // One side a sheet unless CAP_DUPLEXENABLED asks for both.
  const SourceKind kind = !feeder                            ? SourceKind::Flatbed
                          : Offers(c, SourceKind::Feeder) ? SourceKind::Feeder
                                                          : SourceKind::Duplex;
  return SetSourceKind(c.device, kind) ? kSucceeded : kDeviceRefused;
}

// Whether paper waits in the feeder: SANE's well-known "page-loaded" sensor, where the device
// has one and a feeder.
Answer DescribeFeederLoaded(CapabilityContext& c) {
  if (!OffersFeeder(c)) return std::nullopt;
  const std::optional<bool> loaded = c.device.Flag(SANE_NAME_PAGE_LOADED);
  // No sensor is different from an empty feeder: the capability is then absent instead of
  // answering 0.
  if (!loaded) return std::nullopt;
  // A sensor reading has no default of its own, so the reading fills both places.
  return OneValue(TWTY_BOOL, *loaded ? 1 : 0, *loaded ? 1 : 0);
}

// ---- Duplex: a "source" choice that names it ---------------------------------------------
// SANE tells nothing of how a duplex feeder works; one pass is what document scanners do.
Answer DescribeDuplex(CapabilityContext& c) {
  if (!Offers(c, SourceKind::Duplex)) return std::nullopt;
  return OneValue(TWTY_UINT16, TWDX_1PASSDUPLEX, TWDX_1PASSDUPLEX);
}

Answer DescribeDuplexEnabled(CapabilityContext& c) {
  if (!Offers(c, SourceKind::Duplex)) return std::nullopt;
  return OneValue(TWTY_BOOL, CurrentIs(c, SourceKind::Duplex), DefaultIs(c, SourceKind::Duplex));
}

TripletResult SetDuplexEnabled(CapabilityContext& c, const IncomingValue& value) {
  const auto wanted = IntegerValue(value);
  if (!wanted) return kBadValue;
  if (!Offers(c, SourceKind::Duplex)) return kUnsupported;
  const bool duplex = *wanted != 0;
  // Turning duplex off while the flatbed is current ends here as a success; it does not move the
  // device to the feeder.
  if (duplex == CurrentIs(c, SourceKind::Duplex)) return kSucceeded;
  // Both sides off: the feeder one side a sheet where there is one, else the glass.
  const SourceKind kind = duplex                             ? SourceKind::Duplex
                          : Offers(c, SourceKind::Feeder) ? SourceKind::Feeder
                                                          : SourceKind::Flatbed;
  // Can fail only when duplex is turned off on a device with neither a one-sided feeder nor a
  // flatbed; the other two choices were found on offer above.
  if (!Offers(c, kind)) return kBadValue;
  return SetSourceKind(c.device, kind) ? kSucceeded : kDeviceRefused;
}

// Shared by the rows for feeder, duplex and light path: resetting any one of them resets the other
// two as well.
void ResetSource(CapabilityContext& c) { RestoreDefaults(c.device, c.defaults, kSourceOptions); }

constexpr std::array<TW_UINT16, 2> kLightPaths{TWLP_REFLECTIVE, TWLP_TRANSMISSIVE};

Answer DescribeLightPath(CapabilityContext& c) {
  if (!Offers(c, SourceKind::Transparency)) return std::nullopt;
  // Every other kind, and an unknown one, counts as reflective.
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
  // Leaving the transparency unit leads only to the flatbed. A device with a transparency unit and
  // a feeder but no flatbed refuses, rather than picking the feeder unasked.
  if (!transmissive && !Offers(c, SourceKind::Flatbed)) return kBadValue;
  return SetSourceKind(c.device, transmissive ? SourceKind::Transparency : SourceKind::Flatbed) ? kSucceeded
                                                                                               : kDeviceRefused;
}

// ---- The bed ------------------------------------------------------------------------------
template <bool Width>
Answer DescribePhysical(CapabilityContext& c) {
  // Width takes the bed's right edge and the X resolution, height the bottom edge and the Y
  // resolution. A resolution the device does not report is passed to the conversion as 0.0.
  const auto bed = BedArea(c.device);
  if (!bed) return std::nullopt;
  const double inches = Width ? bed->right : bed->bottom;
  const double dpi = ResolutionDpi(c.device, Width ? Axis::X : Axis::Y).value_or(0.0);
  return Fix32OneValue(InchesToUnits(inches, c.settings.units, dpi));
}

// ---- Paper sizes: the scan area from the bed's corner ---------------------------------------
constexpr double kPaperSlackInches = 0.02;  // the rounding of millimetres and of the backend's steps

// A size may exceed the bed by the slack: 8.5 by 11 inches fits a bed of 8.49 by 11, since 8.5 is
// below 8.51, but not one 8.47 wide.
bool Fits(const TPaperSize& size, const AreaInches& bed) {
  return size.WidthInches <= bed.right - bed.left + kPaperSlackInches &&
         size.HeightInches <= bed.bottom - bed.top + kPaperSlackInches;
}

// The size the area is, from the bed's corner; TWSS_NONE for any other area.
TW_UINT16 SizeOfArea(const AreaInches& area, const AreaInches& bed) {
  // The position is tested before the size: an area with a sheet's exact measurements but away
  // from the corner is no paper size.
  if (std::abs(area.left - bed.left) > kPaperSlackInches || std::abs(area.top - bed.top) > kPaperSlackInches) {
    return TWSS_NONE;
  }
  // The first match in table order wins. An area of 8.49 by 11.01 inches at the corner matches a
  // size of 8.5 by 11, both sides being off by 0.01.
  for (const TPaperSize& size : kPaperSizes) {
    if (std::abs(area.right - area.left - size.WidthInches) <= kPaperSlackInches &&
        std::abs(area.bottom - area.top - size.HeightInches) <= kPaperSlackInches) {
      return size.Twss;
    }
  }
  return TWSS_NONE;
}

Answer DescribePaperSize(CapabilityContext& c) {
  const auto bed = BedArea(c.device);
  const auto area = CurrentArea(c.device);
  if (!bed || !area) return std::nullopt;
  // TWSS_NONE comes first and is always there, so the list is never empty. Fits and SizeOfArea
  // share one slack, so a size recognised for an area inside the bed is in the list too; changing
  // the slack in only one of them would break that.
  std::vector<TW_UINT16> sizes{TWSS_NONE};
  for (const TPaperSize& size : kPaperSizes) {
    if (Fits(size, *bed)) sizes.push_back(size.Twss);
  }
  const auto opened = DefaultArea(c.device, c.defaults);
  return Enumeration(sizes, SizeOfArea(*area, *bed), opened ? SizeOfArea(*opened, *bed) : TWSS_NONE);
}

TripletResult SetPaperSize(CapabilityContext& c, const IncomingValue& value) {
  const auto wanted = IntegerValue(value);
  // The range check has to come before the cast below: without it 65537 would be looked up as size
  // 1.
  if (!wanted || *wanted < 0 || *wanted > 0xFFFF) return kBadValue;
  const auto bed = BedArea(c.device);
  if (!bed) return kUnsupported;
  AreaInches area = *bed;  // TWSS_NONE: the whole bed
  if (*wanted != TWSS_NONE) {
    const TPaperSize* size = FindPaperSize(static_cast<TW_UINT16>(*wanted));
    if (!size || !Fits(*size, *bed)) return kBadValue;
    // Fits lets a size through that is slightly larger than the bed, so the far edges are cut back
    // to it: a width of 8.5 inches on a bed from 0 to 8.49 ends at 8.49.
    area.right = std::min(bed->right, bed->left + size->WidthInches);
    area.bottom = std::min(bed->bottom, bed->top + size->HeightInches);
  }
  bool adjusted = false;
  if (!SetArea(c.device, area, adjusted)) return kDeviceRefused;
  return kSucceeded;  // within the slack a size is the size, whatever the backend's steps
}

void ResetArea(CapabilityContext& c) { RestoreDefaults(c.device, c.defaults, kAreaOptions); }

// ---- Image controls: "brightness", "contrast", "threshold" ---------------------------------
constexpr char kBrightnessName[] = SANE_NAME_BRIGHTNESS;
// Named arrays, because a string literal cannot be a template argument and the control functions
// below take the option's name as one.
constexpr char kContrastName[] = SANE_NAME_CONTRAST;
constexpr char kThresholdName[] = SANE_NAME_THRESHOLD;

template <const char* Name, int Min, int Max>
Answer DescribeControl(CapabilityContext& c) {
  constexpr TwainRange twain{Min, Max};
  const auto current = ControlValue(c.device, Name, twain);
  if (!current) return std::nullopt;
  // The default comes before the current value here, the reverse of OneValue and Enumeration.
  // Where no default is known, the current value stands in for it.
  return Fix32Range(Min, Max, 1.0, DefaultControlValue(c.device, c.defaults, Name, twain).value_or(*current),
                    *current);
}

template <const char* Name, int Min, int Max>
TripletResult SetControl(CapabilityContext& c, const IncomingValue& value) {
  const std::optional<double> wanted = NumberValue(value);
  // The limits are those of the TWAIN range given in the table, not the device's own;
  // SetControlValue gets that range along with the value.
  if (!wanted || *wanted < Min || *wanted > Max) return kBadValue;
  bool adjusted = false;
  if (!SetControlValue(c.device, Name, TwainRange{Min, Max}, *wanted, adjusted)) {
    return c.device.Numeric(Name) ? kDeviceRefused : kUnsupported;
  }
  return adjusted ? kNearestTaken : kSucceeded;
}

template <const char* Name>
void ResetControl(CapabilityContext& c) {
  RestoreDefaults(c.device, c.defaults, {Name});
}

// Declared ahead of the table because each needs the other: a row points to this function, and its
// body reads the table.
Answer DescribeSupportedCaps(CapabilityContext& c);

// Native pages, memory transfers in strips straight from the device's reads, and files written
// from the same strips (dsm/sane/sane_source_files.cpp), as TIFF or BMP.
constexpr std::array<TW_UINT16, 3> kXferMechs{TWSX_NATIVE, TWSX_FILE, TWSX_MEMORY};
constexpr std::array<TW_UINT16, 2> kFileFormats{TWFF_TIFF, TWFF_BMP};

// Each row holds the capability, then how to describe, set and reset it; nullptr in the last two
// places marks one that can only be read. CAP_SUPPORTEDCAPS is answered from this same table, so a
// new capability needs no second list.
constexpr Rule kRules[] = {
    XferCountRule<C, &S::xferCount, kDefaults>(),
    {CAP_SUPPORTEDCAPS, DescribeSupportedCaps, nullptr, nullptr},
    SwitchRule<C, &S::indicators, kDefaults>(CAP_INDICATORS),
    {CAP_FEEDERENABLED, DescribeFeeder, SetFeeder, ResetSource},
    {CAP_FEEDERLOADED, DescribeFeederLoaded, nullptr, nullptr},
    {CAP_DUPLEX, DescribeDuplex, nullptr, nullptr},
    {CAP_DUPLEXENABLED, DescribeDuplexEnabled, SetDuplexEnabled, ResetSource},
    {CAP_DEVICEONLINE, DescribeDeviceOnline, nullptr, nullptr},
    AlwaysTrueRule<C>(CAP_UICONTROLLABLE),
    OnlyChoiceRule<C, kUncompressedOnly>(ICAP_COMPRESSION),
    ChoiceRule<C, &S::xferMech, kXferMechs, kDefaults>(ICAP_XFERMECH),
    ChoiceRule<C, &S::fileFormat, kFileFormats, kDefaults>(ICAP_IMAGEFILEFORMAT),
    {ICAP_PIXELTYPE, DescribePixelType, SetPixelTypeCap, ResetPixelType},
    {ICAP_BITDEPTH, DescribeBitDepth, SetBitDepth, ResetNothing<C>},
    ChoiceRule<C, &S::units, kAllUnits, kDefaults>(ICAP_UNITS),
    ChoiceRule<C, &S::pixelFlavor, kBothPixelFlavors, kDefaults>(ICAP_PIXELFLAVOR),
    {ICAP_LIGHTPATH, DescribeLightPath, SetLightPath, ResetSource},
    {ICAP_XRESOLUTION, DescribeResolution<Axis::X>, SetResolution<Axis::X>, ResetResolution},
    {ICAP_YRESOLUTION, DescribeResolution<Axis::Y>, SetResolution<Axis::Y>, ResetResolution},
    {ICAP_PHYSICALWIDTH, DescribePhysical<true>, nullptr, nullptr},
    {ICAP_PHYSICALHEIGHT, DescribePhysical<false>, nullptr, nullptr},
    {ICAP_SUPPORTEDSIZES, DescribePaperSize, SetPaperSize, ResetArea},
    {ICAP_BRIGHTNESS, DescribeControl<kBrightnessName, -1000, 1000>, SetControl<kBrightnessName, -1000, 1000>,
     ResetControl<kBrightnessName>},
    {ICAP_CONTRAST, DescribeControl<kContrastName, -1000, 1000>, SetControl<kContrastName, -1000, 1000>,
     ResetControl<kContrastName>},
    {ICAP_THRESHOLD, DescribeControl<kThresholdName, 0, 255>, SetControl<kThresholdName, 0, 255>,
     ResetControl<kThresholdName>},
};

Answer DescribeSupportedCaps(CapabilityContext& c) { return SupportedCapabilities(std::span<const Rule>(kRules), c); }

}  // namespace

// The Dsm:: prefix in the call selects the shared negotiator instead of this function of the same
// name; what is added here is the table of rules.
TripletResult NegotiateCapability(TW_UINT16 msg, TTWCapability& capability, CapabilityContext& context,
                                  const HandedMemory& memory) {
  return Dsm::NegotiateCapability(msg, capability, std::span<const Rule>(kRules), context, memory);
}

}  // namespace Pictavo::Dsm::Sane
