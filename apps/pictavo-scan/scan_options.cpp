#include "apps/pictavo-scan/scan_options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <functional>
#include <limits>
#include <map>
#include <vector>

#include "apps/pictavo-scan/command_line.h"
#include "apps/pictavo-scan/page_sink.h"
#include "protocol/setting_tables.h"

namespace Pictavo::Scan {
namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// "ptGray" -> "gray", "pctuInches" -> "inches", "bd8" -> "8", "orRot90" -> "rot90".
std::string ShortName(std::string_view member) {
  std::size_t i = 0;
  while (i < member.size() && std::islower(static_cast<unsigned char>(member[i]))) ++i;
  return Lower(member.substr(i));
}

template <class Enum>
bool Offered(Enum member) {
  const auto& table = Pictavo::SettingTable<Enum>();
  return !table.Refuses(member);
}

template <class Int>
std::optional<Int> ParseInteger(std::string_view text, std::int64_t min, std::int64_t max) {
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max) return std::nullopt;
  return static_cast<Int>(value);
}

}  // namespace

template <class Enum>
std::optional<Enum> SettingFromName(std::string_view name) {
  const auto& table = Pictavo::SettingTable<Enum>();
  const std::string wanted = Lower(name);
  for (std::size_t ordinal = 0; ordinal < table.Names.size(); ++ordinal) {
    const auto member = static_cast<Enum>(ordinal);
    if (!Offered(member)) continue;
    if (ShortName(table.Names[ordinal]) == wanted || Lower(table.Names[ordinal]) == wanted) return member;
  }
  return std::nullopt;
}

template <class Enum>
std::string AcceptedNames() {
  const auto& table = Pictavo::SettingTable<Enum>();
  std::string names;
  for (std::size_t ordinal = 0; ordinal < table.Names.size(); ++ordinal) {
    if (!Offered(static_cast<Enum>(ordinal))) continue;
    if (!names.empty()) names += ", ";
    names += ShortName(table.Names[ordinal]);
  }
  return names;
}

template std::optional<Pictavo::TPctUnits> SettingFromName(std::string_view);
template std::optional<Pictavo::TPctPixelType> SettingFromName(std::string_view);
template std::optional<Pictavo::TBitDepth> SettingFromName(std::string_view);
template std::optional<Pictavo::TBDReduction> SettingFromName(std::string_view);
template std::optional<Pictavo::TPctOrientation> SettingFromName(std::string_view);
template std::optional<Pictavo::TPctPixelFlavor> SettingFromName(std::string_view);
template std::optional<Pictavo::TPctLightPath> SettingFromName(std::string_view);
template std::optional<Pictavo::TPctBoolean> SettingFromName(std::string_view);

std::string UsageText() {
  return "Usage: pictavo-scan [options] [--]\n"
         "Scans pages from a TWAIN source into image files. A value follows its option as the\n"
         "next argument or after '=' (--xres=300); -- ends the options.\n"
         "\n"
         "  -L, --list             list the installed sources (* marks the default) and exit\n"
         "  --select               choose the default source in the manager's dialog and exit\n"
         "  -d, --source NAME      the source to scan from (default: the manager's default source)\n"
         "  --ui                   show the source's own dialog (settings given here still apply);\n"
         "                         without --count the source decides how many pages it scans\n"
         "                         (a feeder may give them all)\n"
         "  --xres N, --yres N     resolution in pixels per unit of the source's current units\n"
         "                         (--units; most sources start in inches), 1 to 32767\n"
         "  --units U              " + AcceptedNames<Pictavo::TPctUnits>() + "\n"
         "  --pixel-type T         " + AcceptedNames<Pictavo::TPctPixelType>() + "\n"
         "  --bit-depth B          " + AcceptedNames<Pictavo::TBitDepth>() + "\n"
         "  --reduction R          " + AcceptedNames<Pictavo::TBDReduction>() + "\n"
         "  --orientation O        " + AcceptedNames<Pictavo::TPctOrientation>() + "\n"
         "  --flavor F             " + AcceptedNames<Pictavo::TPctPixelFlavor>() + "\n"
         "  --light-path L         " + AcceptedNames<Pictavo::TPctLightPath>() + "\n"
         "  --indicators I         " + AcceptedNames<Pictavo::TPctBoolean>() + "\n"
         "  --count N              pages to scan (1 to 32767, or -1 for all the feeder holds)\n"
         "  --form FILE            read the settings from a form file (options given override it)\n"
         "  --save-form FILE       write the settings to a form file and exit\n"
         "  --raw                  write each page from the DIB the source delivered, at its own\n"
         "                         depth (grey, palette, black and white or RGB; a .bmp file\n"
         "                         takes the DIB as received): the default\n"
         "  --through-picture      write each page as the component's picture holds it (a device\n"
         "                         bitmap: black and white, or 24-bit RGB)\n"
         "  --uncompressed         TIFF pages as they are (default: compressed without loss,\n"
         "                         CCITT Group 4 for black and white, Deflate otherwise)\n"
         "  -o, --out PATTERN      output files (default scan-%d.png); .png, .bmp or .tif;\n"
         "                         %d is the page number (%03d: 001), %% a percent sign;\n"
         "                         a .tif without %d holds every page; - writes one page to\n"
         "                         standard output\n"
         "  --format F             png, bmp or tiff: the format for --out -\n"
         "  -h, --help             this text; -V, --version: the version\n"
         "\n"
         "Exit codes: 0 every requested page arrived, 1 cancelled or interrupted (Ctrl-C ends\n"
         "the scan after the current page), 2 usage error, 3 no source could be opened, a\n"
         "transfer failed or a page could not be written, 4 the feeder ran out before --count.\n"
         "\n"
         "Environment:\n"
         "  PICTAVO_TWAIN_SOURCES  the folder of the manager's source modules\n"
         "                         (default: twain_32/ beside libtwain_32.so)\n"
         "  PICTAVO_DSM_NO_TTY     when set, the manager and its sources ask nothing on the\n"
         "                         terminal and take their defaults\n"
         "  XDG_CONFIG_HOME        where the default source is remembered\n"
         "                         (pictavo/twain_32.conf; default ~/.config)\n";
}

namespace {

// Whether --out, --format and --count agree, and the roads asked for; the error text, or empty.
std::string CheckOutput(const ScanOptions& o) {
  if (o.raw && o.throughPicture) return "--raw and --through-picture ask for two roads; give one";
  const bool toStandardOutput = o.out == kStandardOutput;
  if (!toStandardOutput) {
    if (const auto error = PatternError(o.out)) return "--out: " + *error;
    const auto named = FormatOfFileName(o.out);
    if (!named) return "--out: the file name must end in .png, .bmp, .tif or .tiff";
    if (o.format && *o.format != *named) return "--out: '" + o.out + "' does not end as --format asks";
  }
  const bool onePage = toStandardOutput || (!HasPageNumber(o.out) && o.OutputFormat() != FileFormat::Tiff);
  if (onePage && o.count && *o.count != 1) {
    return "--out: '" + o.out + "' takes one page; use %d in the name, or one .tif file, for several";
  }
  // Under --ui without --count the source decides how many pages come (a feeder may give
  // them all), so an output of one page must be asked for.
  if (onePage && o.showUI && !o.count) {
    return "--out: '" + o.out + "' takes one page, and under --ui the source decides how many come; add --count 1";
  }
  return {};
}

}  // namespace

ParseResult ParseScanOptions(std::span<const std::string_view> args) {
  ParseResult result;
  ScanOptions& o = result.options;

  // Options that take a value, each with the code that stores it; an empty string is success.
  using Store = std::function<std::string(std::string_view)>;
  auto setting = [](auto& field, std::string_view option) {
    return [&field, option](std::string_view value) -> std::string {
      using Enum = typename std::remove_reference_t<decltype(field)>::value_type;
      field = SettingFromName<Enum>(value);
      if (field) return {};
      return std::string(option) + ": unknown value '" + std::string(value) + "'; accepted: " + AcceptedNames<Enum>();
    };
  };
  auto resolution = [](std::optional<std::int32_t>& field, std::string_view option) {
    return [&field, option](std::string_view value) -> std::string {
      field = ParseInteger<std::int32_t>(value, 1, 32767);
      return field ? std::string() : std::string(option) + ": expected a whole number from 1 to 32767, got '" +
                                         std::string(value) + "'";
    };
  };
  auto text = [](auto& field) {
    return [&field](std::string_view value) -> std::string {
      field = std::string(value);
      return {};
    };
  };
  const std::map<std::string_view, Store> valued = {
      {"--source", text(o.source)},
      {"--form", text(o.form)},
      {"--save-form", text(o.saveForm)},
      {"--out", text(o.out)},
      {"--format", [&o](std::string_view value) -> std::string {
         o.format = FormatOfFileName("." + std::string(value));
         return o.format ? std::string() : "--format: expected png, bmp or tiff, got '" + std::string(value) + "'";
       }},
      {"--xres", resolution(o.xres, "--xres")},
      {"--yres", resolution(o.yres, "--yres")},
      {"--units", setting(o.units, "--units")},
      {"--pixel-type", setting(o.pixelType, "--pixel-type")},
      {"--bit-depth", setting(o.bitDepth, "--bit-depth")},
      {"--reduction", setting(o.reduction, "--reduction")},
      {"--orientation", setting(o.orientation, "--orientation")},
      {"--flavor", setting(o.flavor, "--flavor")},
      {"--light-path", setting(o.lightPath, "--light-path")},
      {"--indicators", setting(o.indicators, "--indicators")},
      {"--count", [&o](std::string_view value) -> std::string {
         o.count = ParseInteger<std::int16_t>(value, -1, 32767);
         if (o.count && *o.count != 0) return {};
         o.count.reset();
         return "--count: expected a whole number from 1 to 32767, or -1, got '" + std::string(value) + "'";
       }},
  };
  const std::map<std::string_view, bool*> flags = {
      {"--help", &o.help}, {"--version", &o.version}, {"--list", &o.list},
      {"--select", &o.select}, {"--ui", &o.showUI}, {"--raw", &o.raw},
      {"--through-picture", &o.throughPicture}, {"--uncompressed", &o.uncompressed},
  };

  // The short options scanimage users know, where they fit.
  const std::map<std::string_view, char> shortNames = {
      {"--list", 'L'}, {"--source", 'd'}, {"--out", 'o'}, {"--help", 'h'}, {"--version", 'V'}};
  std::vector<OptionSpec> specs;
  auto shortOf = [&shortNames](std::string_view name) {
    const auto letter = shortNames.find(name);
    return letter == shortNames.end() ? '\0' : letter->second;
  };
  for (const auto& flag : flags) specs.push_back({std::string(flag.first), false, shortOf(flag.first)});
  for (const auto& option : valued) specs.push_back({std::string(option.first), true, shortOf(option.first)});
  result.error = ReadCommandLine(args, specs, [&](const OptionSpec& spec, std::string_view value) -> std::string {
    if (!spec.takesValue) {
      *flags.find(spec.name)->second = true;
      return {};
    }
    return valued.find(spec.name)->second(value);
  });
  if (!result.error.empty()) return result;

  result.error = CheckOutput(o);
  return result;
}

}  // namespace Pictavo::Scan
