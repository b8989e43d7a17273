#pragma once
// pictavo-scan's command line.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "apps/common/image_files.h"
#include "apps/pictavo-scan/page_sink.h"
#include "apps/pictavo-scan/setting_options.h"
#include "component/pictavo_types.h"

namespace Pictavo::Scan {

// The output files when --out is not given (the help names it from here).
inline constexpr std::string_view kDefaultOut = "scan-%d.png";

// A setting given on the command line: its option and the value it stands for.
struct GivenSetting {
  const SettingOption* option;
  std::int64_t value;
};

struct ScanOptions {
  bool help = false;
  bool version = false;
  bool list = false;
  bool select = false;
  bool showUI = false;
  bool raw = false;             // the pages' DIBs, as the source made them: the default
  bool throughPicture = false;  // the pages as the component's picture (a device bitmap) holds them
  bool uncompressed = false;    // TIFF pages stored as they are
  bool strict = false;          // a setting the source refuses ends the run (kExitRefused)
  bool progress = false;        // progress lines on standard error when it is no terminal
  bool skipBlank = false;       // blank pages (blank_pages.h) are left out
  std::optional<int> jpegQuality;  // JPEG files' quality; given, PDF pages are JPEG too
  std::optional<std::string> source;
  // --manager: the Data Source Manager to load; otherwise the component's default
  // ($PICTAVO_TWAIN_MANAGER, else Pictavo's own on Linux).
  std::optional<Pictavo::TPctDataSourceManager> manager;
  std::optional<std::string> form;      // settings read from a form file first
  std::optional<std::string> saveForm;  // the settings written to a form file
  std::string out{kDefaultOut};  // "-": standard output
  std::optional<Pictavo::Images::FileFormat> format;  // --format; otherwise the --out name's
  bool outGiven = false;  // --out was given; without it the default name takes --format's extension

  // How the pages are coded where their format leaves a choice.
  PageCoding Coding() const;

  // The format the pages are written in.
  Pictavo::Images::FileFormat OutputFormat() const {
    return format ? *format : Pictavo::Images::FormatOfFileName(out).value_or(Pictavo::Images::FileFormat::Png);
  }

  // Settings given on the command line, in their order; they override those of --form, and
  // a later one the same option's earlier one.
  std::vector<GivenSetting> settings;

  // Whether any setting was given on the command line.
  bool HasSettings() const { return !settings.empty(); }
  // The value last given for the option of that name, if any.
  std::optional<std::int64_t> Setting(std::string_view name) const;
  // The pages asked for with --count, if given; -1 (all it holds) for --feeder without it.
  std::optional<std::int64_t> Count() const;
  // --feeder, --duplex given (and not taken back by a later value).
  bool Feeder() const;
  bool Duplex() const;
};

struct ParseResult {
  ScanOptions options;
  std::string error;  // empty when the command line is good
};

ParseResult ParseScanOptions(std::span<const std::string_view> args);
std::string UsageText();

}  // namespace Pictavo::Scan
