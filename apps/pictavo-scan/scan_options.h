#pragma once
// pictavo-scan's command line.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "apps/common/image_files.h"
#include "component/pictavo_types.h"

namespace Pictavo::Scan {

struct ScanOptions {
  bool help = false;
  bool version = false;
  bool list = false;
  bool select = false;
  bool showUI = false;
  bool raw = false;             // the pages' DIBs, as the source made them: the default
  bool throughPicture = false;  // the pages as the component's picture (a device bitmap) holds them
  bool uncompressed = false;    // TIFF pages stored as they are
  std::optional<std::string> source;
  std::optional<std::string> form;      // settings read from a form file first
  std::optional<std::string> saveForm;  // the settings written to a form file
  std::string out = "scan-%d.png";  // "-": standard output
  std::optional<Pictavo::Images::FileFormat> format;  // --format; otherwise the --out name's

  // The format the pages are written in.
  Pictavo::Images::FileFormat OutputFormat() const {
    return format ? *format : Pictavo::Images::FormatOfFileName(out).value_or(Pictavo::Images::FileFormat::Png);
  }

  // Settings given on the command line; they override those of --form.
  std::optional<std::int32_t> xres, yres;
  std::optional<Pictavo::TPctUnits> units;
  std::optional<Pictavo::TPctPixelType> pixelType;
  std::optional<Pictavo::TBitDepth> bitDepth;
  std::optional<Pictavo::TBDReduction> reduction;
  std::optional<Pictavo::TPctOrientation> orientation;
  std::optional<Pictavo::TPctPixelFlavor> flavor;
  std::optional<Pictavo::TPctLightPath> lightPath;
  std::optional<Pictavo::TPctBoolean> indicators;
  std::optional<std::int16_t> count;

  // Whether any setting was given on the command line.
  bool HasSettings() const {
    return xres || yres || units || pixelType || bitDepth || reduction || orientation || flavor || lightPath ||
           indicators || count;
  }
};

struct ParseResult {
  ScanOptions options;
  std::string error;  // empty when the command line is good
};

ParseResult ParseScanOptions(std::span<const std::string_view> args);
std::string UsageText();

// The names a setting value may be given by: the member's name without its prefix, in lower
// case ("gray" for ptGray), or the member's full name; "default" leaves the source's value.
template <class Enum>
std::optional<Enum> SettingFromName(std::string_view name);
template <class Enum>
std::string AcceptedNames();

}  // namespace Pictavo::Scan
