/*
 * Turns TWAIN's settings into values of a scanner's SANE options and back. Nothing is kept here
 * between calls: options are looked up by name afresh, since setting one may change which others
 * exist and what they allow. A numeric write is converted to the option's unit or range, moved by
 * Constrain to a value the option allows, and then written; a read takes the reverse conversion.
 * Modes and sources are free text, so they are sorted into kinds by the words they contain. Areas
 * in pixels are converted at the current resolution, so the resolution has to be set before the
 * area. ReadDefaults has to run before the first change, or the changed values become the
 * defaults.
 */
#include "dsm/sane/sane_options.h"

#include <sane/saneopts.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>

namespace Pictavo::Dsm::Sane {

const std::vector<std::string> kPixelTypeOptions{SANE_NAME_SCAN_MODE, SANE_NAME_BIT_DEPTH};
const std::vector<std::string> kResolutionOptions{SANE_NAME_SCAN_RESOLUTION, SANE_NAME_SCAN_X_RESOLUTION,
                                                  SANE_NAME_SCAN_Y_RESOLUTION};
const std::vector<std::string> kAreaOptions{SANE_NAME_SCAN_TL_X, SANE_NAME_SCAN_TL_Y, SANE_NAME_SCAN_BR_X,
                                            SANE_NAME_SCAN_BR_Y};
const std::vector<std::string> kSourceOptions{SANE_NAME_SCAN_SOURCE};
const std::vector<std::string> kControlOptions{SANE_NAME_BRIGHTNESS, SANE_NAME_CONTRAST, SANE_NAME_THRESHOLD};

namespace {

constexpr double kMmPerInch = 25.4;

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char holding a non-ASCII byte may have.
std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// Finds the words anywhere in the text, also inside longer words. Both sides have to be lower case
// already, as nothing is folded here.
bool Mentions(std::string_view lowerText, std::initializer_list<std::string_view> words) {
  return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return lowerText.find(w) != std::string_view::npos; });
}

// ---- Modes: the backends' own spellings --------------------------------------------------
enum class ModeKind { Lineart, Gray, Color, Other };

// The order of the tests decides names that fit several kinds. Colour goes first, so that "Color
// Lineart" does not pass as lineart; lineart goes before grey, so that "Gray Halftone" is a
// two-level mode. "Monochrome" has none of the lineart words and counts as grey, which PixelTypeOf
// still reports as TWPT_BW at depth 1.
ModeKind KindOfMode(std::string_view mode) {
  const std::string m = Lower(mode);
  // "Color Lineart" and "Color Halftone" are colour images of few colours: not offered.
  if (Mentions(m, {"color", "colour", "rgb"})) return Mentions(m, {"lineart", "halftone"}) ? ModeKind::Other : ModeKind::Color;
  if (Mentions(m, {"lineart", "binary", "black", "halftone", "bw"})) return ModeKind::Lineart;
  if (Mentions(m, {"gray", "grey", "mono"})) return ModeKind::Gray;
  return ModeKind::Other;
}

// Returns the mode in the backend's own spelling, since that is the text to be written back to the
// option. Where several modes are of one kind, the backend's order decides.
std::optional<std::string> FirstMode(const SaneDevice& device, ModeKind kind) {
  const auto modes = device.Choices(SANE_NAME_SCAN_MODE);
  if (!modes) return std::nullopt;
  for (const std::string& mode : *modes) {
    if (KindOfMode(mode) == kind) return mode;
  }
  return std::nullopt;
}

// The depths the "depth" option allows; empty when there is none (the mode decides).
std::vector<int> Depths(const SaneDevice& device) {
  std::vector<int> depths;
  const auto option = device.Numeric(SANE_NAME_BIT_DEPTH);
  if (!option) return depths;
  // A word list is taken as it stands. A range is probed only for the depths SANE samples commonly
  // have: 1 to 8 gives 1 and 8, 8 to 16 gives 8 and 16. An option with neither offers just the
  // value it has now.
  if (!option->values.empty()) {
    for (double v : option->values) depths.push_back(static_cast<int>(v));
  } else if (option->minimum && option->maximum) {
    for (int d : {1, 8, 16}) {
      if (d >= *option->minimum && d <= *option->maximum) depths.push_back(d);
    }
  } else if (const auto value = device.Value(*option)) {
    depths.push_back(static_cast<int>(*value));
  }
  return depths;
}

// Exact match; an empty list has no depth at all, which callers must not mistake for "the mode
// decides".
bool Has(const std::vector<int>& depths, int depth) { return std::find(depths.begin(), depths.end(), depth) != depths.end(); }

// Empty both without a depth option and when its value cannot be read.
std::optional<int> CurrentDepth(const SaneDevice& device) {
  const auto option = device.Numeric(SANE_NAME_BIT_DEPTH);
  if (!option) return std::nullopt;
  const auto value = device.Value(*option);
  if (!value) return std::nullopt;
  return static_cast<int>(*value);
}

// A multi-bit depth for grey and colour: 8 where offered, else 16 (reduced to 8 on delivery).
std::optional<int> MultiBitDepth(const std::vector<int>& depths) {
  // Three outcomes to keep apart: empty means there is no depth to set, a positive number is the
  // depth to set, and -1 means that depths are known but neither 8 nor 16 is among them. A list of
  // 1 alone gives -1, so grey and colour are not offered.
  if (depths.empty()) return std::nullopt;  // the mode alone decides
  if (Has(depths, 8)) return 8;
  if (Has(depths, 16)) return 16;
  return -1;  // none usable
}

// A missing or read-only option is a failure here, so callers ask first whether a depth has to be
// written at all.
bool SetDepth(SaneDevice& device, int depth) {
  const auto option = device.Numeric(SANE_NAME_BIT_DEPTH);
  return option && option->settable && device.SetValue(*option, depth).status == SANE_STATUS_GOOD;
}

// ---- Sources ------------------------------------------------------------------------------
}  // namespace

SourceKind SourceKindOf(std::string_view source) {
  const std::string s = Lower(source);
  // The first match wins. Transparency goes before the feeders, and duplex before "adf", because
  // "ADF Duplex" contains both words and would otherwise end as a plain feeder. A source with none
  // of these words counts as the flatbed.
  if (Mentions(s, {"transparen", "film", "slide", "negative", "positive", "tma", "tpu"})) return SourceKind::Transparency;
  if (Mentions(s, {"duplex"})) return SourceKind::Duplex;
  if (Mentions(s, {"adf", "feeder"})) return SourceKind::Feeder;
  return SourceKind::Flatbed;
}

namespace {

// ---- Lengths ------------------------------------------------------------------------------
double ToInches(const NumericOption& option, double value, double dpi) {
  // Without a resolution a length in pixels cannot be known, and 0 is returned instead of dividing
  // by zero. At 300 dpi, 2550 pixels are 8.5 inches.
  if (option.unit == SANE_UNIT_PIXEL) return dpi > 0 ? value / dpi : 0.0;
  return value / kMmPerInch;
}

double FromInches(const NumericOption& option, double inches, double dpi) {
  if (option.unit == SANE_UNIT_PIXEL) return inches * dpi;
  return inches * kMmPerInch;
}

// ToInches and FromInches take every unit but pixels for millimetres, so options in other units
// have to be kept from them; FindArea does this.
bool UsableLength(const NumericOption& option) {
  return option.unit == SANE_UNIT_MM || option.unit == SANE_UNIT_PIXEL;
}

struct AreaOptions {
  NumericOption tlx, tly, brx, bry;
};

// All four corners or nothing: a device that lacks one of them, or has one in another unit, is
// treated as having no scan area. Units may differ between corners, as each is converted by its
// own option.
std::optional<AreaOptions> FindArea(const SaneDevice& device) {
  auto tlx = device.Numeric(SANE_NAME_SCAN_TL_X);
  auto tly = device.Numeric(SANE_NAME_SCAN_TL_Y);
  auto brx = device.Numeric(SANE_NAME_SCAN_BR_X);
  auto bry = device.Numeric(SANE_NAME_SCAN_BR_Y);
  if (!tlx || !tly || !brx || !bry) return std::nullopt;
  for (const NumericOption* o : {&*tlx, &*tly, &*brx, &*bry}) {
    if (!UsableLength(*o)) return std::nullopt;
  }
  return AreaOptions{*tlx, *tly, *brx, *bry};
}

// Writes the nearest allowed value. `adjusted` is only ever raised, not cleared, so that one flag
// can gather the outcome of several writes; the caller sets it to false beforehand.
bool SetNumber(SaneDevice& device, const NumericOption& option, double value, bool& adjusted) {
  const double taken = Constrain(option, value);
  const OptionWrite write = device.SetValue(option, taken);
  if (write.status != SANE_STATUS_GOOD) return false;
  constexpr double kSlack = 1e-3;
  // The slack is a thousandth of the value, but at least 0.001, so that rounding in the option's
  // number format does not count as a change. For 215.9 mm it is about 0.216: a taken 216 passes
  // as the value asked for, a taken 215 does not.
  if (write.inexact || std::abs(taken - value) > kSlack * std::max(1.0, std::abs(value))) adjusted = true;
  return true;
}

}  // namespace

// ---- Resolution ------------------------------------------------------------------------------
std::optional<NumericOption> ResolutionOption(const SaneDevice& device, Axis axis) {
  // The axis's own option is used only when its unit is dots per inch. The shared one may also
  // have no unit, and its number is then taken as dpi.
  auto own = device.Numeric(axis == Axis::X ? SANE_NAME_SCAN_X_RESOLUTION : SANE_NAME_SCAN_Y_RESOLUTION);
  if (own && own->unit == SANE_UNIT_DPI) return own;
  auto both = device.Numeric(SANE_NAME_SCAN_RESOLUTION);
  if (both && (both->unit == SANE_UNIT_DPI || both->unit == SANE_UNIT_NONE)) return both;
  return std::nullopt;
}

std::optional<double> ResolutionDpi(const SaneDevice& device, Axis axis) {
  const auto option = ResolutionOption(device, axis);
  if (!option) return std::nullopt;
  return device.Value(*option);
}

bool SetResolutionDpi(SaneDevice& device, Axis axis, double dpi, bool& adjusted) {
  const auto option = ResolutionOption(device, axis);
  if (!option || !option->settable) return false;
  // With a single shared resolution both axes write the same option, so the axis set last decides
  // for both.
  return SetNumber(device, *option, dpi, adjusted);
}

double Constrain(const NumericOption& option, double value) {
  if (!option.values.empty()) {
    double best = option.values.front();
    for (double v : option.values) {
      // The strict comparison keeps the earlier word on a tie: with 100 and 200 allowed, 150 gives
      // whichever is listed first.
      if (std::abs(v - value) < std::abs(best - value)) best = v;
    }
    return best;
  }
  if (option.minimum && option.maximum) {
    value = std::clamp(value, *option.minimum, *option.maximum);
    if (option.quant > 0) {
      // Steps are counted from the minimum, not from zero. With a range from 50 to 1200 in steps
      // of 100, 320 gives 50 + round(2.7) * 100 = 350.
      value = *option.minimum + std::round((value - *option.minimum) / option.quant) * option.quant;
      // Rounding up can pass the end of a range that is not a whole number of steps long: from 0
      // to 280 in steps of 100, 280 rounds to 300 and is brought back to 280.
      value = std::min(value, *option.maximum);
    }
  }
  // Options that are not fixed-point hold whole numbers, so a fraction is rounded here, where
  // SetNumber can still compare the result with the value asked for.
  if (!option.fixed) value = std::round(value);
  return value;
}

// ---- Pixel type ------------------------------------------------------------------------------
std::vector<TW_UINT16> PixelTypes(const SaneDevice& device) {
  std::vector<TW_UINT16> types;
  const std::vector<int> depths = Depths(device);
  const auto gray = FirstMode(device, ModeKind::Gray);
  // No depth option stands in as 8, so the mode alone is enough; -1 from MultiBitDepth turns grey
  // and colour off.
  const bool multiBit = MultiBitDepth(depths).value_or(8) > 0;
  // Depths are those of the current mode: the colour mode's are taken to be the same.
  if (FirstMode(device, ModeKind::Lineart) || (gray && Has(depths, 1))) types.push_back(TWPT_BW);
  if (gray && multiBit) types.push_back(TWPT_GRAY);
  if (FirstMode(device, ModeKind::Color) && multiBit) types.push_back(TWPT_RGB);
  return types;
}

std::optional<TW_UINT16> PixelTypeOf(std::string_view mode, std::optional<int> depth) {
  switch (KindOfMode(mode)) {
    case ModeKind::Lineart:
      return TWPT_BW;
    case ModeKind::Gray:
      // An unknown depth does not equal 1, so grey without a depth option stays TWPT_GRAY.
      return depth == 1 ? TWPT_BW : TWPT_GRAY;  // 1-bit grey is lineart
    case ModeKind::Color:
      return TWPT_RGB;
    default:
      return std::nullopt;
  }
}

std::optional<TW_UINT16> CurrentPixelType(const SaneDevice& device) {
  const auto mode = device.Text(SANE_NAME_SCAN_MODE);
  if (!mode) return std::nullopt;
  return PixelTypeOf(*mode, CurrentDepth(device));
}

bool SetPixelType(SaneDevice& device, TW_UINT16 pixelType) {
  const auto types = PixelTypes(device);
  // A type that PixelTypes does not offer is refused before anything is written to the device.
  if (std::find(types.begin(), types.end(), pixelType) == types.end()) return false;
  if (pixelType == TWPT_BW) {
    // A lineart mode of the backend's own is preferred and needs no depth. Otherwise grey is set
    // first and its depth brought to 1 after it, as the mode may change the depths.
    if (const auto lineart = FirstMode(device, ModeKind::Lineart)) {
      return device.SetText(SANE_NAME_SCAN_MODE, *lineart).status == SANE_STATUS_GOOD;
    }
    const auto gray = FirstMode(device, ModeKind::Gray);
    return gray && device.SetText(SANE_NAME_SCAN_MODE, *gray).status == SANE_STATUS_GOOD && SetDepth(device, 1);
  }
  const auto mode = FirstMode(device, pixelType == TWPT_RGB ? ModeKind::Color : ModeKind::Gray);
  if (!mode || device.SetText(SANE_NAME_SCAN_MODE, *mode).status != SANE_STATUS_GOOD) return false;
  // The mode may change which depths exist: asked again after it.
  const auto depth = MultiBitDepth(Depths(device));
  if (!depth) return true;
  // A depth that is already right is not written, so a read-only depth option does not fail the
  // call. If the depth is refused, the new mode stays set although false is returned.
  return *depth > 0 && (CurrentDepth(device) == *depth || SetDepth(device, *depth));
}

TW_UINT16 DeliveredBitDepth(TW_UINT16 pixelType) {
  switch (pixelType) {
    case TWPT_BW:
      return 1;
    case TWPT_RGB:
      return 24;
    default:
      return 8;
  }
}

// ---- Document source -------------------------------------------------------------------------
std::vector<SourceKind> SourceKinds(const SaneDevice& device) {
  std::vector<SourceKind> kinds;
  if (const auto sources = device.Choices(SANE_NAME_SCAN_SOURCE)) {
    // One entry for each choice, in the backend's order, so a kind appears twice when two sources
    // fall under it.
    for (const std::string& s : *sources) kinds.push_back(SourceKindOf(s));
  }
  return kinds;
}

std::optional<SourceKind> CurrentSourceKind(const SaneDevice& device) {
  const auto source = device.Text(SANE_NAME_SCAN_SOURCE);
  if (!source) return std::nullopt;
  return SourceKindOf(*source);
}

bool SetSourceKind(SaneDevice& device, SourceKind kind) {
  const auto sources = device.Choices(SANE_NAME_SCAN_SOURCE);
  if (!sources) return false;
  // The first choice of that kind, in the backend's order.
  std::optional<std::string> chosen;
  for (const std::string& s : *sources) {
    // The text is chosen by kind and written in the backend's spelling. Without a source of that
    // kind nothing is written and the result is false.
    if (SourceKindOf(s) == kind && !chosen) chosen = s;
  }
  return chosen && device.SetText(SANE_NAME_SCAN_SOURCE, *chosen).status == SANE_STATUS_GOOD;
}

// ---- Scan area -------------------------------------------------------------------------------
std::optional<AreaInches> CurrentArea(const SaneDevice& device) {
  const auto area = FindArea(device);
  if (!area) return std::nullopt;
  // The resolution matters only for corners in pixels; with none, such corners come out as 0,
  // while millimetres are unaffected.
  const double xDpi = ResolutionDpi(device, Axis::X).value_or(0.0);
  const double yDpi = ResolutionDpi(device, Axis::Y).value_or(0.0);
  const auto l = device.Value(area->tlx), t = device.Value(area->tly);
  const auto r = device.Value(area->brx), b = device.Value(area->bry);
  if (!l || !t || !r || !b) return std::nullopt;
  return AreaInches{ToInches(area->tlx, *l, xDpi), ToInches(area->tly, *t, yDpi), ToInches(area->brx, *r, xDpi),
                    ToInches(area->bry, *b, yDpi)};
}

std::optional<AreaInches> BedArea(const SaneDevice& device) {
  const auto area = FindArea(device);
  // The far corner's range ends are indispensable, as they give the size of the bed. A missing
  // minimum of the near corner is taken as 0.
  if (!area || !area->brx.maximum || !area->bry.maximum) return std::nullopt;
  const double xDpi = ResolutionDpi(device, Axis::X).value_or(0.0);
  const double yDpi = ResolutionDpi(device, Axis::Y).value_or(0.0);
  return AreaInches{ToInches(area->tlx, area->tlx.minimum.value_or(0.0), xDpi),
                    ToInches(area->tly, area->tly.minimum.value_or(0.0), yDpi),
                    ToInches(area->brx, *area->brx.maximum, xDpi), ToInches(area->bry, *area->bry.maximum, yDpi)};
}

bool SetArea(SaneDevice& device, const AreaInches& wanted, bool& adjusted) {
  const auto area = FindArea(device);
  if (!area) return false;
  const double xDpi = ResolutionDpi(device, Axis::X).value_or(0.0);
  const double yDpi = ResolutionDpi(device, Axis::Y).value_or(0.0);
  // An area in pixels of a device without a resolution has no length in its options: nothing
  // of it is set.
  const double corners[] = {FromInches(area->tlx, wanted.left, xDpi), FromInches(area->tly, wanted.top, yDpi),
                            FromInches(area->brx, wanted.right, xDpi), FromInches(area->bry, wanted.bottom, yDpi)};
  if (!std::all_of(std::begin(corners), std::end(corners), [](double c) { return std::isfinite(c); })) return false;
  // The corners are set twice: a backend may refuse a top-left beyond the old bottom-right,
  // or the other way round, but not both.
  bool ok = true;
  for (int pass = 0; pass < 2; ++pass) {
    bool passAdjusted = false;
    ok = SetNumber(device, area->tlx, corners[0], passAdjusted) && SetNumber(device, area->tly, corners[1], passAdjusted) &&
         SetNumber(device, area->brx, corners[2], passAdjusted) && SetNumber(device, area->bry, corners[3], passAdjusted);
    // Only the second pass counts: in the first, a corner may have been moved because of the old
    // area, and the second puts that right.
    if (pass == 1) adjusted = adjusted || passAdjusted;
  }
  return ok;
}

// ---- Image controls --------------------------------------------------------------------------
namespace {

// The strict comparison also rules out a range of zero length, by which InTwainRange would divide.
bool HasRange(const NumericOption& option) {
  return option.minimum && option.maximum && *option.maximum > *option.minimum;
}

double InTwainRange(const NumericOption& option, double value, TwainRange twain) {
  if (!HasRange(option)) return value;
  // The value's share of the option's range is laid onto TWAIN's: 25 in a range from -100 to 100
  // is a share of 0.625, which is 250 between -1000 and 1000.
  const double share = (value - *option.minimum) / (*option.maximum - *option.minimum);
  return twain.minimum + share * (twain.maximum - twain.minimum);
}

}  // namespace

std::optional<double> ControlValue(const SaneDevice& device, std::string_view name, TwainRange twain) {
  const auto option = device.Numeric(name);
  if (!option) return std::nullopt;
  const auto value = device.Value(*option);
  if (!value) return std::nullopt;
  return InTwainRange(*option, *value, twain);
}

std::optional<double> DefaultControlValue(const SaneDevice& device, const OptionDefaults& defaults,
                                          std::string_view name, TwainRange twain) {
  const auto option = device.Numeric(name);
  const auto value = defaults.numbers.find(std::string(name));
  if (!option || value == defaults.numbers.end()) return std::nullopt;
  // The stored number is in the option's own scale and is converted with the range the option has
  // now.
  return InTwainRange(*option, value->second, twain);
}

bool SetControlValue(SaneDevice& device, std::string_view name, TwainRange twain, double value, bool& adjusted) {
  const auto option = device.Numeric(name);
  if (!option || !option->settable) return false;
  double wanted = value;
  if (HasRange(*option)) {
    // The inverse of InTwainRange; `twain` must not be of zero length.
    const double share = (value - twain.minimum) / (twain.maximum - twain.minimum);
    wanted = *option->minimum + share * (*option->maximum - *option->minimum);
  }
  bool rounded = false;
  if (!SetNumber(device, *option, wanted, rounded)) return false;
  // A step of the option's own is no refusal of the value: only TWAIN's value matters here.
  const auto back = ControlValue(device, name, twain);
  constexpr double kSlack = 0.5;  // half a TWAIN step
  // A value that cannot be read back counts as adjusted, since nothing confirms it.
  if (!back || std::abs(*back - value) > kSlack) adjusted = true;
  return true;
}

// ---- Defaults --------------------------------------------------------------------------------
OptionDefaults ReadDefaults(const SaneDevice& device) {
  OptionDefaults defaults;
  for (const auto* names : {&kPixelTypeOptions, &kResolutionOptions, &kAreaOptions, &kSourceOptions, &kControlOptions}) {
    for (const std::string& name : *names) {
      // An option is stored as a number or as text, not as both. One that is missing or cannot be
      // read gets no entry, and RestoreDefaults then leaves it alone.
      if (const auto option = device.Numeric(name)) {
        if (const auto value = device.Value(*option)) defaults.numbers[name] = *value;
      } else if (const auto text = device.Text(name)) {
        defaults.texts[name] = *text;
      }
    }
  }
  return defaults;
}

// Goes on after a refusal and reports none: each option is restored as far as the device takes it.
// Numbers are written as they were read, without Constrain.
void RestoreDefaults(SaneDevice& device, const OptionDefaults& defaults, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    if (const auto text = defaults.texts.find(name); text != defaults.texts.end()) device.SetText(name, text->second);
  }
  // Numbers after texts: a mode may change which numbers exist.
  for (const std::string& name : names) {
    const auto number = defaults.numbers.find(name);
    if (number == defaults.numbers.end()) continue;
    // Looked up again after the texts are back, because the restored mode or source may have
    // removed the option or made it read-only.
    if (const auto option = device.Numeric(name); option && option->settable) device.SetValue(*option, number->second);
  }
}

double DefaultResolutionDpi(const SaneDevice& device, const OptionDefaults& defaults, Axis axis) {
  // The option ResolutionOption picks, by the same rule.
  const std::string own = axis == Axis::X ? SANE_NAME_SCAN_X_RESOLUTION : SANE_NAME_SCAN_Y_RESOLUTION;
  const auto ownOption = device.Numeric(own);
  const std::string name = ownOption && ownOption->unit == SANE_UNIT_DPI ? own : SANE_NAME_SCAN_RESOLUTION;
  // Falls back to the current resolution when none was stored at opening, and to 0 when there is
  // none either.
  if (const auto it = defaults.numbers.find(name); it != defaults.numbers.end()) return it->second;
  return ResolutionDpi(device, axis).value_or(0.0);
}

std::optional<AreaInches> DefaultArea(const SaneDevice& device, const OptionDefaults& defaults) {
  const auto area = FindArea(device);
  if (!area) return std::nullopt;
  // Any corner without a stored value makes the whole area unknown, as in CurrentArea.
  const auto value = [&](const char* name) -> std::optional<double> {
    const auto it = defaults.numbers.find(name);
    return it == defaults.numbers.end() ? std::nullopt : std::optional(it->second);
  };
  const auto l = value(SANE_NAME_SCAN_TL_X), t = value(SANE_NAME_SCAN_TL_Y);
  const auto r = value(SANE_NAME_SCAN_BR_X), b = value(SANE_NAME_SCAN_BR_Y);
  if (!l || !t || !r || !b) return std::nullopt;
  // Stored pixels belong to the stored resolution: 2550 pixels read at 300 dpi are 8.5 inches, but
  // would come out as 4.25 if divided by a current 600 dpi.
  const double xDpi = DefaultResolutionDpi(device, defaults, Axis::X);
  const double yDpi = DefaultResolutionDpi(device, defaults, Axis::Y);
  return AreaInches{ToInches(area->tlx, *l, xDpi), ToInches(area->tly, *t, yDpi), ToInches(area->brx, *r, xDpi),
                    ToInches(area->bry, *b, yDpi)};
}

}  // namespace Pictavo::Dsm::Sane
