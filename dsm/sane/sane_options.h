#pragma once
// The engine's settings in the words of SANE's well-known options: resolution, mode and depth,
// scan area, document source. Each function reads or writes the device's options; values go
// in and out in TWAIN's terms (dots per inch, inches, TWPT_*).
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dsm/sane/sane_device.h"
#include "protocol/twain_records.h"

namespace Pictavo::Dsm::Sane {

enum class Axis { X, Y };

// ---- Resolution ------------------------------------------------------------------------------
// "x-resolution" / "y-resolution" where the backend has them, else "resolution" for both.
std::optional<NumericOption> ResolutionOption(const SaneDevice& device, Axis axis);
std::optional<double> ResolutionDpi(const SaneDevice& device, Axis axis);
// Sets the axis (both, where the backend has one resolution) to the allowed value nearest
// `dpi`. False when the option is missing or refuses; `adjusted` says whether another value
// than asked for was taken.
bool SetResolutionDpi(SaneDevice& device, Axis axis, double dpi, bool& adjusted);

// The allowed value nearest `value`: a range's step, a word list's nearest word.
double Constrain(const NumericOption& option, double value);

// ---- Pixel type ------------------------------------------------------------------------------
// The TWAIN pixel types the device can deliver (TWPT_BW, TWPT_GRAY, TWPT_RGB), in that order.
std::vector<TW_UINT16> PixelTypes(const SaneDevice& device);
std::optional<TW_UINT16> CurrentPixelType(const SaneDevice& device);
// The pixel type of a mode (in the backend's spelling) at that depth.
std::optional<TW_UINT16> PixelTypeOf(std::string_view mode, std::optional<int> depth);
bool SetPixelType(SaneDevice& device, TW_UINT16 pixelType);
// The bits per pixel the DIB of that pixel type has (16-bit samples are reduced to 8).
TW_UINT16 DeliveredBitDepth(TW_UINT16 pixelType);

// ---- Document source -------------------------------------------------------------------------
// A feeder that scans both sides ("ADF Duplex") is a kind of its own: CAP_DUPLEXENABLED
// chooses it, CAP_FEEDERENABLED any feeder.
enum class SourceKind { Flatbed, Feeder, Duplex, Transparency };
constexpr bool IsFeeder(SourceKind kind) { return kind == SourceKind::Feeder || kind == SourceKind::Duplex; }
std::vector<SourceKind> SourceKinds(const SaneDevice& device);  // of the "source" choices
std::optional<SourceKind> CurrentSourceKind(const SaneDevice& device);
SourceKind SourceKindOf(std::string_view source);  // of a "source" choice, in the backend's spelling
bool SetSourceKind(SaneDevice& device, SourceKind kind);

// ---- Scan area -------------------------------------------------------------------------------
// A rectangle on the bed in inches from its top-left corner.
struct AreaInches {
  double left = 0.0, top = 0.0, right = 0.0, bottom = 0.0;
};
std::optional<AreaInches> CurrentArea(const SaneDevice& device);
// The largest area the options allow (their ranges' ends).
std::optional<AreaInches> BedArea(const SaneDevice& device);
// Sets tl-x, tl-y, br-x, br-y to the nearest allowed values; false when the device has no
// such options or refuses them. `adjusted` as above.
bool SetArea(SaneDevice& device, const AreaInches& area, bool& adjusted);

// ---- The device's own defaults ---------------------------------------------------------------
// The values of the mapped options as the device opened with them, for MSG_GETDEFAULT and
// MSG_RESET: SANE describes no defaults of its own.
struct OptionDefaults {
  std::map<std::string, double> numbers;
  std::map<std::string, std::string> texts;
};
OptionDefaults ReadDefaults(const SaneDevice& device);
// Puts back the options of those names (numeric or text) to their defaults.
void RestoreDefaults(SaneDevice& device, const OptionDefaults& defaults, const std::vector<std::string>& names);
// A value of the defaults converted like the live ones: the resolution and area at opening.
double DefaultResolutionDpi(const SaneDevice& device, const OptionDefaults& defaults, Axis axis);
std::optional<AreaInches> DefaultArea(const SaneDevice& device, const OptionDefaults& defaults);

// ---- Image controls --------------------------------------------------------------------------
// "brightness", "contrast" and "threshold": a backend gives each its own range (brightness
// -100 to 100 %, threshold 0 to 100 % or 0 to 255, ...). TWAIN's range [twainMin, twainMax]
// is laid onto the option's range end to end; an option without a range takes TWAIN's values
// as they are.
struct TwainRange {
  double minimum;
  double maximum;
};
std::optional<double> ControlValue(const SaneDevice& device, std::string_view name, TwainRange twain);
// The option's value as the device opened with it, in TWAIN's range.
std::optional<double> DefaultControlValue(const SaneDevice& device, const OptionDefaults& defaults,
                                          std::string_view name, TwainRange twain);
// False when the device has no such option or refuses it; `adjusted` as above.
bool SetControlValue(SaneDevice& device, std::string_view name, TwainRange twain, double value, bool& adjusted);

// The option names each setting stands on, for RestoreDefaults.
extern const std::vector<std::string> kPixelTypeOptions;
extern const std::vector<std::string> kResolutionOptions;
extern const std::vector<std::string> kAreaOptions;
extern const std::vector<std::string> kSourceOptions;
extern const std::vector<std::string> kControlOptions;

}  // namespace Pictavo::Dsm::Sane
