#pragma once
// The one correspondence between the acquisition settings' enumeration members and TWAIN's
// capability values. The engine's getters read through it, its setters and the source
// configuration send through it, and the component takes from it the member names of its
// form files and the members its property setters refuse.
//
// Each setting has one table:
//   Reads  - TWAIN value -> member, for a value read from the source (anything else reads as
//            the Unknown member);
//   Sends  - member -> TWAIN value; a member not listed (NotSupported, Default, Unknown, and
//            bdrNone) is never sent;
//   Names  - the name of every member of the enumeration, by ordinal;
//   Refused, RefusedMessage - the members that the component's property setter turns away,
//            and the error text it shows.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "protocol/fix32.h"
#include "protocol/setting_types.h"
#include "protocol/transfer_records.h"
#include "protocol/twain_records.h"

namespace Pictavo {

template <class Enum>
struct TValueMap {
  TW_UINT32 Twain;
  Enum Member;
};

template <class Enum>
struct TSettingTable {
  TW_UINT16 Cap;
  TW_UINT16 ItemType;
  Enum NotSupported;
  Enum Unknown;
  std::span<const std::string_view> Names;
  std::span<const TValueMap<Enum>> Reads;
  std::span<const TValueMap<Enum>> Sends;
  std::span<const Enum> Refused;
  std::string_view RefusedMessage;

  // The member for a value read from the source; the full 32 bits are compared, so negative
  // values and values with high bits set are out of the table.
  constexpr Enum FromTwain(std::int32_t value) const {
    const auto found = std::find_if(Reads.begin(), Reads.end(), [value](const TValueMap<Enum>& entry) {
      return entry.Twain == static_cast<TW_UINT32>(value);
    });
    return found == Reads.end() ? Unknown : found->Member;
  }

  // The TWAIN value to send for a member, or nothing when the member is not sent.
  constexpr std::optional<TW_UINT32> ToTwain(Enum member) const {
    const auto found = std::find_if(Sends.begin(), Sends.end(),
                                    [member](const TValueMap<Enum>& entry) { return entry.Member == member; });
    if (found == Sends.end()) return std::nullopt;
    return found->Twain;
  }

  // The member's name, empty for an ordinal outside the enumeration.
  constexpr std::string_view Name(Enum member) const {
    const auto ordinal = static_cast<std::size_t>(member);
    return ordinal < Names.size() ? Names[ordinal] : std::string_view();
  }

  constexpr bool Refuses(Enum member) const {
    return std::find(Refused.begin(), Refused.end(), member) != Refused.end();
  }
};

namespace SettingTables {

// ---- Member names, by ordinal --------------------------------------------------------------
inline constexpr std::string_view kBooleanNames[] = {"pctbNotSupported", "pctbDefault", "pctbTrue", "pctbFalse"};
inline constexpr std::string_view kLightPathNames[] = {"lpNotSupported", "lpDefault", "lpUnknown", "lpReflective",
                                                       "lpTransmissive"};
inline constexpr std::string_view kPixelTypeNames[] = {"ptNotSupported", "ptDefault", "ptUnknown", "ptBW",
                                                       "ptGray",         "ptRGB",     "ptPalette"};
inline constexpr std::string_view kOrientationNames[] = {"orNotSupported", "orDefault", "orUnknown",
                                                         "orRot0",         "orRot90",   "orRot180",
                                                         "orRot270",       "orPortrait", "orLandscape"};
inline constexpr std::string_view kPixelFlavorNames[] = {"pfNotSupported", "pfDefault", "pfUnknown", "pfChocolate",
                                                         "pfVanilla"};
inline constexpr std::string_view kUnitsNames[] = {"pctuNotSupported", "pctuDefault", "pctuUnknown",
                                                   "pctuInches",       "pctuCentimeters", "pctuPicas",
                                                   "pctuPoints",       "pctuTwips",   "pctuPixels"};
inline constexpr std::string_view kBitDepthNames[] = {"bdNotSupported", "bdDefault", "bdUnknown", "bd1",  "bd2",
                                                      "bd3",  "bd4",  "bd5",  "bd6",  "bd7",  "bd8",  "bd9",
                                                      "bd10", "bd11", "bd12", "bd13", "bd14", "bd15"};
inline constexpr std::string_view kBDReductionNames[] = {"bdrNotSupported", "bdrNone",      "bdrDefault",
                                                         "bdrUnknown",      "bdrThreshold", "bdrHalftone",
                                                         "bdrCustHalftone", "bdrDiffusion"};
inline constexpr std::string_view kTransferNames[] = {"xfNotSupported", "xfDefault", "xfUnknown",
                                                      "xfNative",       "xfFile",    "xfMemory"};
inline constexpr std::string_view kCompressionNames[] = {"cpNotSupported", "cpDefault", "cpUnknown",
                                                         "cpNone",         "cpJpeg",    "cpGroup4"};

inline constexpr std::string_view kDuplexNames[] = {"dxNotSupported", "dxDefault", "dxUnknown",
                                                    "dxNone",         "dxOnePass", "dxTwoPass"};
inline constexpr std::string_view kPaperSizeNames[] = {"psNotSupported", "psDefault", "psUnknown", "psNone",
                                                       "psA4",           "psLetter",  "psLegal",   "psA5",
                                                       "psA3",           "psB5",      "psJisB5"};

static_assert(std::size(kBooleanNames) == pctbFalse + 1);
static_assert(std::size(kDuplexNames) == dxTwoPass + 1);
static_assert(std::size(kPaperSizeNames) == psJisB5 + 1);
static_assert(std::size(kLightPathNames) == lpTransmissive + 1);
static_assert(std::size(kPixelTypeNames) == ptPalette + 1);
static_assert(std::size(kOrientationNames) == orLandscape + 1);
static_assert(std::size(kPixelFlavorNames) == pfVanilla + 1);
static_assert(std::size(kUnitsNames) == pctuPixels + 1);
static_assert(std::size(kBitDepthNames) == bd15 + 1);
static_assert(std::size(kBDReductionNames) == bdrDiffusion + 1);
static_assert(std::size(kTransferNames) == xfMemory + 1);
static_assert(std::size(kCompressionNames) == cpGroup4 + 1);

// ---- TWAIN values --------------------------------------------------------------------------
// A Boolean has no out-of-table member: zero reads as false and every other value as true.
inline constexpr TValueMap<TPctBoolean> kBooleanReads[] = {{0, pctbFalse}};
inline constexpr TValueMap<TPctBoolean> kBooleanSends[] = {{1, pctbTrue}, {0, pctbFalse}};

inline constexpr TValueMap<TPctLightPath> kLightPathValues[] = {{TWLP_REFLECTIVE, lpReflective},
                                                                {TWLP_TRANSMISSIVE, lpTransmissive}};

inline constexpr TValueMap<TPctPixelType> kPixelTypeValues[] = {
    {TWPT_BW, ptBW}, {TWPT_GRAY, ptGray}, {TWPT_RGB, ptRGB}, {TWPT_PALETTE, ptPalette}};

// TWOR_PORTRAIT is TWOR_ROT0 and TWOR_LANDSCAPE is TWOR_ROT270: a read names the alias, and
// both names of each value are sent.
inline constexpr TValueMap<TPctOrientation> kOrientationReads[] = {
    {TWOR_PORTRAIT, orPortrait}, {TWOR_ROT90, orRot90}, {TWOR_ROT180, orRot180}, {TWOR_LANDSCAPE, orLandscape}};
inline constexpr TValueMap<TPctOrientation> kOrientationSends[] = {
    {TWOR_ROT0, orRot0},     {TWOR_PORTRAIT, orPortrait}, {TWOR_ROT90, orRot90},
    {TWOR_ROT180, orRot180}, {TWOR_ROT270, orRot270},     {TWOR_LANDSCAPE, orLandscape}};

inline constexpr TValueMap<TPctPixelFlavor> kPixelFlavorValues[] = {{TWPF_CHOCOLATE, pfChocolate},
                                                                    {TWPF_VANILLA, pfVanilla}};

inline constexpr TValueMap<TPctUnits> kUnitsValues[] = {
    {TWUN_INCHES, pctuInches}, {TWUN_CENTIMETERS, pctuCentimeters}, {TWUN_PICAS, pctuPicas},
    {TWUN_POINTS, pctuPoints}, {TWUN_TWIPS, pctuTwips},             {TWUN_PIXELS, pctuPixels}};

// Bit depths 1 to 15 are bd1 to bd15 (ordinal = bits + 2).
constexpr auto MakeBitDepthValues() {
  std::array<TValueMap<TBitDepth>, 15> values{};
  for (TW_UINT32 bits = 1; bits <= 15; ++bits) values[bits - 1] = {bits, static_cast<TBitDepth>(bits + 2)};
  return values;
}
inline constexpr auto kBitDepthValues = MakeBitDepthValues();

inline constexpr TValueMap<TBDReduction> kBDReductionValues[] = {{TWBR_THRESHOLD, bdrThreshold},
                                                                 {TWBR_HALFTONE, bdrHalftone},
                                                                 {TWBR_CUSTHALFTONE, bdrCustHalftone},
                                                                 {TWBR_DIFFUSION, bdrDiffusion}};

inline constexpr TValueMap<TPctTransfer> kTransferValues[] = {
    {TWSX_NATIVE, xfNative}, {TWSX_FILE, xfFile}, {TWSX_MEMORY, xfMemory}};
inline constexpr TValueMap<TPctCompression> kCompressionValues[] = {
    {TWCP_NONE, cpNone}, {TWCP_JPEG, cpJpeg}, {TWCP_GROUP4, cpGroup4}};
// CAP_DUPLEX is read only: nothing is ever sent.
inline constexpr TValueMap<TPctDuplex> kDuplexReads[] = {
    {TWDX_NONE, dxNone}, {TWDX_1PASSDUPLEX, dxOnePass}, {TWDX_2PASSDUPLEX, dxTwoPass}};

inline constexpr TValueMap<TPctPaperSize> kPaperSizeValues[] = {
    {TWSS_NONE, psNone},   {TWSS_A4, psA4}, {TWSS_USLETTER, psLetter}, {TWSS_USLEGAL, psLegal},
    {TWSS_A5, psA5},       {TWSS_A3, psA3}, {TWSS_ISOB5, psB5},        {TWSS_JISB5, psJisB5}};

// ---- Members the component's setters refuse -------------------------------------------------
inline constexpr TPctBoolean kBooleanRefused[] = {pctbNotSupported};
inline constexpr TPctLightPath kLightPathRefused[] = {lpNotSupported, lpUnknown};
inline constexpr TPctPixelType kPixelTypeRefused[] = {ptNotSupported, ptUnknown};
inline constexpr TPctOrientation kOrientationRefused[] = {orNotSupported, orUnknown};
inline constexpr TPctPixelFlavor kPixelFlavorRefused[] = {pfNotSupported, pfUnknown};
inline constexpr TPctUnits kUnitsRefused[] = {pctuNotSupported, pctuUnknown};
inline constexpr TBitDepth kBitDepthRefused[] = {bdNotSupported, bdUnknown};
inline constexpr TBDReduction kBDReductionRefused[] = {bdrNotSupported, bdrUnknown};
inline constexpr TPctTransfer kTransferRefused[] = {xfNotSupported, xfUnknown};
inline constexpr TPctCompression kCompressionRefused[] = {cpNotSupported, cpUnknown};
inline constexpr TPctDuplex kDuplexRefused[] = {dxNotSupported, dxDefault, dxUnknown, dxNone, dxOnePass, dxTwoPass};
inline constexpr TPctPaperSize kPaperSizeRefused[] = {psNotSupported, psUnknown};

}  // namespace SettingTables

// ---- The tables ------------------------------------------------------------------------------

// Indicators is read with GetCapaBoolean; its table serves sending, names and refusals.
inline constexpr TSettingTable<TPctBoolean> kIndicatorsTable{
    CAP_INDICATORS, TWTY_BOOL, pctbNotSupported, pctbTrue, SettingTables::kBooleanNames, SettingTables::kBooleanReads,
    SettingTables::kBooleanSends, SettingTables::kBooleanRefused, "Invalid property type."};
inline constexpr TSettingTable<TPctLightPath> kLightPathTable{
    ICAP_LIGHTPATH, TWTY_UINT16, lpNotSupported, lpUnknown, SettingTables::kLightPathNames, SettingTables::kLightPathValues,
    SettingTables::kLightPathValues, SettingTables::kLightPathRefused, "Invalid LightPath value."};
inline constexpr TSettingTable<TPctPixelType> kPixelTypeTable{
    ICAP_PIXELTYPE, TWTY_UINT16, ptNotSupported, ptUnknown, SettingTables::kPixelTypeNames, SettingTables::kPixelTypeValues,
    SettingTables::kPixelTypeValues, SettingTables::kPixelTypeRefused, "Invalid Pixel type."};
inline constexpr TSettingTable<TPctOrientation> kOrientationTable{
    ICAP_ORIENTATION, TWTY_UINT16, orNotSupported, orUnknown, SettingTables::kOrientationNames, SettingTables::kOrientationReads,
    SettingTables::kOrientationSends, SettingTables::kOrientationRefused, "Invalid Orientation value."};
inline constexpr TSettingTable<TPctPixelFlavor> kPixelFlavorTable{
    ICAP_PIXELFLAVOR, TWTY_UINT16, pfNotSupported, pfUnknown, SettingTables::kPixelFlavorNames, SettingTables::kPixelFlavorValues,
    SettingTables::kPixelFlavorValues, SettingTables::kPixelFlavorRefused, "Invalid property type."};
inline constexpr TSettingTable<TPctUnits> kUnitsTable{
    ICAP_UNITS, TWTY_UINT16, pctuNotSupported, pctuUnknown, SettingTables::kUnitsNames, SettingTables::kUnitsValues,
    SettingTables::kUnitsValues, SettingTables::kUnitsRefused, "Invalid Units value."};
inline constexpr TSettingTable<TBitDepth> kBitDepthTable{
    ICAP_BITDEPTH, TWTY_UINT16, bdNotSupported, bdUnknown, SettingTables::kBitDepthNames, SettingTables::kBitDepthValues,
    SettingTables::kBitDepthValues, SettingTables::kBitDepthRefused, "Invalid BitDepth value."};
inline constexpr TSettingTable<TBDReduction> kBDReductionTable{
    ICAP_BITDEPTHREDUCTION, TWTY_UINT16, bdrNotSupported, bdrUnknown, SettingTables::kBDReductionNames,
    SettingTables::kBDReductionValues, SettingTables::kBDReductionValues, SettingTables::kBDReductionRefused, "Invalid BitDepthReduction type."};
// The transfer mechanism is sent without a box when refused: the page then comes natively
// (TTwain::NegotiateTransfer).
inline constexpr TSettingTable<TPctTransfer> kTransferTable{
    ICAP_XFERMECH, TWTY_UINT16, xfNotSupported, xfUnknown, SettingTables::kTransferNames, SettingTables::kTransferValues,
    SettingTables::kTransferValues, SettingTables::kTransferRefused, "Invalid transfer mechanism."};
// The compression goes with the memory transfer, sent without a box as the mechanism is: a
// source that refuses sends its strips uncompressed (TTwain::NegotiateTransfer).
inline constexpr TSettingTable<TPctCompression> kCompressionTable{
    ICAP_COMPRESSION, TWTY_UINT16, cpNotSupported, cpUnknown, SettingTables::kCompressionNames,
    SettingTables::kCompressionValues, SettingTables::kCompressionValues, SettingTables::kCompressionRefused,
    "Invalid compression."};

// The document feeder and both sides of the sheet: Booleans as Indicators is. CAP_AUTOFEED is
// meaningful only with the feeder enabled, so it is sent after CAP_FEEDERENABLED.
inline constexpr TSettingTable<TPctBoolean> kFeederEnabledTable{
    CAP_FEEDERENABLED, TWTY_BOOL, pctbNotSupported, pctbTrue, SettingTables::kBooleanNames, SettingTables::kBooleanReads,
    SettingTables::kBooleanSends, SettingTables::kBooleanRefused, "Invalid property type."};
inline constexpr TSettingTable<TPctBoolean> kAutoFeedTable{
    CAP_AUTOFEED, TWTY_BOOL, pctbNotSupported, pctbTrue, SettingTables::kBooleanNames, SettingTables::kBooleanReads,
    SettingTables::kBooleanSends, SettingTables::kBooleanRefused, "Invalid property type."};
inline constexpr TSettingTable<TPctBoolean> kDuplexEnabledTable{
    CAP_DUPLEXENABLED, TWTY_BOOL, pctbNotSupported, pctbTrue, SettingTables::kBooleanNames, SettingTables::kBooleanReads,
    SettingTables::kBooleanSends, SettingTables::kBooleanRefused, "Invalid property type."};
// CAP_DUPLEX, read only: every member is refused as a value to set, none is sent.
inline constexpr TSettingTable<TPctDuplex> kDuplexTable{
    CAP_DUPLEX, TWTY_UINT16, dxNotSupported, dxUnknown, SettingTables::kDuplexNames, SettingTables::kDuplexReads,
    {}, SettingTables::kDuplexRefused, "CAP_DUPLEX is read only."};
inline constexpr TSettingTable<TPctPaperSize> kPaperSizeTable{
    ICAP_SUPPORTEDSIZES, TWTY_UINT16, psNotSupported, psUnknown, SettingTables::kPaperSizeNames, SettingTables::kPaperSizeValues,
    SettingTables::kPaperSizeValues, SettingTables::kPaperSizeRefused, "Invalid PaperSize value."};

// Image controls: whole numbers sent as the whole part of a TW_FIX32 (fraction 0) and read back
// rounded to the nearest whole number. kImageControlNotSet, outside every control's range, is
// what a control holds when it leaves the source's own value alone, and what a read the source
// refuses gives.
inline constexpr std::int32_t kImageControlNotSet = -32768;

struct TImageControlTable {
  TW_UINT16 Cap;
  std::int32_t Min;
  std::int32_t Max;
  std::string_view RefusedMessage;

  constexpr bool Sends(std::int32_t value) const { return Min <= value && value <= Max; }
  // The component's setter takes the control's range and kImageControlNotSet.
  constexpr bool Refuses(std::int32_t value) const { return value != kImageControlNotSet && !Sends(value); }
};

// TWAIN's ranges: brightness and contrast -1000 to 1000 (0 leaves the image as it is), the
// black-and-white threshold 0 to 255, rotation in degrees either way.
inline constexpr TImageControlTable kBrightnessTable{ICAP_BRIGHTNESS, -1000, 1000, "Invalid Brightness value."};
inline constexpr TImageControlTable kContrastTable{ICAP_CONTRAST, -1000, 1000, "Invalid Contrast value."};
inline constexpr TImageControlTable kThresholdTable{ICAP_THRESHOLD, 0, 255, "Invalid Threshold value."};
inline constexpr TImageControlTable kRotationTable{ICAP_ROTATION, -360, 360, "Invalid Rotation value."};

// Resolutions: a value from 1 to kMaxResolutionSent is sent as the whole part of a TW_FIX32
// (fraction 0). Larger values do not fit its signed 16-bit whole part and are not sent.
inline constexpr std::int32_t kMaxResolutionSent = kFix32LargestWhole;
// The resolution the component's XRes and YRes setters refuse (the value a failed read gives).
inline constexpr std::int32_t kRefusedResolution = -1;
inline constexpr std::string_view kRefusedResolutionMessage = "Invalid Resolution value.";

}  // namespace Pictavo
