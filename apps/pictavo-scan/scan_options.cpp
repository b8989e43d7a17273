/*
 * Turns the command line into a ScanOptions or one error text, and builds the help from the same
 * table of settings. ParseScanOptions maps each option name to the place its value goes, gives
 * ReadCommandLine the names and stores what comes back through a callback. Settings are kept as a
 * list in the order given, which Setting() reads from the end for Count(), Feeder() and Duplex().
 * Only after all arguments are read is the default output name filled in and the options checked
 * against each other, because a later argument may still change either side.
 */
#include "apps/pictavo-scan/scan_options.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <map>
#include <vector>

#include "apps/pictavo-scan/command_line.h"
#include "apps/pictavo-scan/page_sink.h"
#include "component/dsm_library.h"
#include "component/pictavo_settings.h"

namespace Pictavo::Scan {
namespace {

// "  --units U              inches, centimeters, ...": the option in a column of its own, the
// text wrapped at word boundaries below it.
std::string HelpLine(std::string_view option, std::string_view text) {
  constexpr std::size_t kTextColumn = 25;
  constexpr std::size_t kWidth = 92;
  std::string help = "  " + std::string(option);
  // "  --units U" is 11 characters long, so 14 spaces bring it to column 25. An option that
  // reaches the column already gets one space, so that it never runs into its text.
  help.append(help.size() < kTextColumn ? kTextColumn - help.size() : 1, ' ');
  std::size_t lineStart = 0;
  while (!text.empty()) {
    // What is left of the current line: 92 - 25 = 67 characters after a padded option. lineStart
    // makes the count start at the last line break and not at the start of the whole help.
    const std::size_t room = kWidth - (help.size() - lineStart);
    std::size_t cut = text.size();
    if (cut > room) {
      // The search may find a space at index `room` itself: the line then holds exactly `room`
      // characters, and the space is dropped. With no space to break at, the first word goes out
      // whole and overruns the width, so that the loop still moves on.
      cut = text.rfind(' ', room);
      if (cut == std::string_view::npos || cut == 0) cut = std::min(text.find(' '), text.size());
    }
    help += text.substr(0, cut);
    // Takes the space at the break away too, so the next line starts with a word. The min matters
    // for the last piece, which has no space after it.
    text.remove_prefix(std::min(cut + 1, text.size()));
    if (!text.empty()) {
      help += "\n";
      lineStart = help.size();
      help.append(kTextColumn, ' ');
    }
  }
  return help + "\n";
}

}  // namespace

// Searches from the back, so the last of several wins: --xres=300 --xres=600 gives 600. nullopt
// means that the command line did not name the setting, which callers must keep apart from a value
// of 0.
std::optional<std::int64_t> ScanOptions::Setting(std::string_view name) const {
  const auto given = std::find_if(settings.rbegin(), settings.rend(),
                                  [name](const GivenSetting& setting) { return setting.option->name == name; });
  if (given == settings.rend()) return std::nullopt;
  return given->value;
}

PageCoding ScanOptions::Coding() const {
  PageCoding coding;
  coding.tiff = uncompressed ? Pictavo::Images::TiffCompression::None : Pictavo::Images::TiffCompression::Lossless;
  // A quality given explicitly does two things: it sets the quality of .jpg files and switches PDF
  // pages to JPEG. Without it PageCoding's own defaults stay.
  if (jpegQuality) {
    coding.jpegQuality = *jpegQuality;
    coding.pdf.jpeg = true;
    coding.pdf.jpegQuality = *jpegQuality;
  }
  return coding;
}

std::optional<std::int64_t> ScanOptions::Count() const {
  // A count given wins over the feeder's -1, so a feeder can still be held to a number of pages.
  // nullopt, when neither was given, leaves the number open; CheckOutput treats that differently
  // from -1.
  if (const auto given = Setting(TPictavoSettings::XFerCount.Option.Name)) return given;
  // The feeder without a count: every sheet it holds, as a document scanner's users expect.
  if (Feeder()) return -1;
  return std::nullopt;
}

// A setting not given is nullopt, which equals no value, so these two answer false for it just as
// for an explicit "off".
bool ScanOptions::Feeder() const { return Setting(TPictavoSettings::FeederEnabled.Option.Name) == pctbTrue; }
bool ScanOptions::Duplex() const { return Setting(TPictavoSettings::DuplexEnabled.Option.Name) == pctbTrue; }

// What only the Windows build has (main.cpp reads --message-boxes before the options).
static std::string WindowsOptions() {
#if defined(_WIN32)
  return "  --message-boxes        show the component's boxes as real message boxes (default: on\n"
         "                         standard error as \"caption: text\")\n";
#else
  // UsageText puts this in unconditionally; the empty string adds no line elsewhere.
  return {};
#endif
}

// Where the manager and its sources are found, as this build's manager looks for them.
static std::string EnvironmentText() {
#if defined(_WIN32)
  // The libraries in the order the component tries them.
  const std::span<const char* const> managers = Pictavo::DefaultManagerLibraries();
  // The list must have at least one entry, as front() is taken unasked. Two libraries A and B read
  // "The manager: A, or B where A is not installed"; each further one names the one before it.
  std::string text = "The manager: " + std::string(managers.front());
  for (std::size_t i = 1; i < managers.size(); ++i) {
    text += ", or " + std::string(managers[i]) + " where " + managers[i - 1] + " is not installed";
  }
#if defined(_WIN64)
  return text + "; its sources in %WINDIR%\\twain_64\\.\n";
#else
  return text + "; TWAINDSM.DLL's sources in %WINDIR%\\twain_32\\.\n";
#endif
#else
  return "Environment:\n"
         "  PICTAVO_TWAIN_MANAGER  the manager without --manager: pictavo or twaindsm\n"
         "  PICTAVO_TWAIN_SOURCES  the folder of the manager's source modules\n"
         "                         (default: twain_32/ beside libtwain_32.so)\n"
         "  PICTAVO_TWAIN_DS_DIRECTORY  the folder of standard TWAIN sources (*.ds), one folder\n"
         "                         each (default: /usr/local/lib/twain)\n"
         "  PICTAVO_DSM_NO_TTY     when set, the manager and its sources ask nothing on the\n"
         "                         terminal and take their defaults\n"
         "  XDG_CONFIG_HOME        where the default source is remembered\n"
         "                         (pictavo/twain_32.conf; default ~/.config)\n";
#endif
}

std::string UsageText() {
  std::string settings;
  // Reads the table ParseScanOptions builds its options from, so a setting added there appears in
  // the help and is accepted without a change here. A flag is shown without a value name, since it
  // takes none.
  for (const SettingOption& option : SettingOptions()) {
    const std::string value = option.flag ? std::string() : " " + std::string(option.valueName);
    settings += HelpLine("--" + std::string(option.name) + value, option.help);
  }
  // Only the settings are wrapped by HelpLine; the rest is broken by hand and has to keep to the
  // same columns. The percent signs stand as the user types them ("%%" too), so the text must be
  // printed as plain data, never as a printf format.
  return "Usage: pictavo-scan [options] [--]\n"
         "Scans pages from a TWAIN source into image files. A value follows its option as the\n"
         "next argument or after '=' (--xres=300); -- ends the options.\n"
         "\n"
         "  -L, --list             list the installed sources (* marks the default) and exit\n"
         "  --select               choose the default source in the manager's dialog and exit\n"
         "  -d, --source NAME      the source to scan from (default: the manager's default source)\n"
         "  --manager NAME         the Data Source Manager: pictavo (Pictavo's own, the default)\n"
         "                         or twaindsm (the TWAIN Working Group's libtwaindsm.so)\n"
         "  --ui                   show the source's own dialog (settings given here still apply);\n"
         "                         without --count the source decides how many pages it scans\n"
         "                         (a feeder may give them all)\n" +
         settings +
         "  --form FILE            read the settings from a form file (options given override it)\n"
         "  --save-form FILE       write the settings to a form file and exit\n"
         "  --raw                  write each page from the DIB the source delivered, at its own\n"
         "                         depth (grey, palette, black and white or RGB; a .bmp file\n"
         "                         takes the DIB as received): the default\n"
         "  --through-picture      write each page as the component's picture holds it (a device\n"
         "                         bitmap: black and white, or 24-bit RGB)\n"
         "  -p, --progress         print each page's progress on standard error (\"Progress:\n"
         "                         42.0%\"); on a terminal a progress bar is drawn without it\n"
         "  --uncompressed         TIFF pages as they are (default: compressed without loss,\n"
         "                         CCITT Group 4 for black and white, Deflate otherwise)\n"
         "  --jpeg-quality N       JPEG quality, 1 to 100, of .jpg files coded here (default:\n"
         "                         the source's own JPEG where it has one, else 85); given,\n"
         "                         the grey and colour pages of a PDF file are JPEG too\n"
         "                         (default: Flate, without loss; black and white: CCITT G4)\n"
         "  --skip-blank           leave out blank pages: less than 0.1% ink (dots darker than\n"
         "                         mid-grey) inside a 5% margin; counted in the summary line\n"
         "  -o, --out PATTERN      output files (default " + std::string(kDefaultOut) + "); .png, .bmp, .tif,\n"
         "                         .jpg, .pdf or .pnm (also .pbm, .pgm, .ppm: whichever is\n"
         "                         named, the Netpbm format that fits the page); %d is the\n"
         "                         page number (%03d: 001), %% a percent sign; a .tif or .pdf\n"
         "                         without %d holds every page (a PDF page the size of the\n"
         "                         scanned area); - writes one page to standard output\n"
         "  --format F             png, bmp, tiff, jpeg, pdf or pnm: the format for --out -;\n"
         "                         without --out the default name takes its extension\n"
         "                         (scan-%d.tif)\n"
         "  --strict               a setting the source refuses is an error (exit code 5)\n"
         "  -h, --help             this text; -V, --version: the version\n" +
         WindowsOptions() +
         "\n"
         "Exit codes: 0 every requested page arrived, 1 cancelled or interrupted (Ctrl-C ends\n"
         "the scan after the current page), 2 usage error, 3 no source could be opened, a\n"
         "transfer failed or a page could not be written, 4 the feeder ran out before --count,\n"
         "5 the source refused a setting and --strict was given. A refused setting is named on\n"
         "standard error with the value asked and the value the source uses instead.\n"
         "\n" +
         EnvironmentText();
}

namespace {

// The pages' file names when --out is not given: numbered, with the extension of the format.
std::string DefaultOutput(FileFormat format) {
  switch (format) {
    case FileFormat::Bmp: return "scan-%d.bmp";
    case FileFormat::Tiff: return "scan-%d.tif";
    case FileFormat::Jpeg: return "scan-%d.jpg";
    case FileFormat::Pdf: return "scan.pdf";  // the batch in one document: what a PDF is asked for
    case FileFormat::Pnm: return "scan-%d.pnm";
    // PNG has no name of its own here: it takes kDefaultOut, the default the help names.
    case FileFormat::Png: break;
  }
  return std::string(kDefaultOut);
}

// Whether --out, --format and --count agree, and the roads asked for; the error text, or empty.
std::string CheckOutput(const ScanOptions& o) {
  if (o.raw && o.throughPicture) return "--raw and --through-picture ask for two roads; give one";
  const bool toStandardOutput = o.out == kStandardOutput;
  // Standard output has no pattern or ending to check. For a file the pattern comes first, so a
  // stray '%' is reported as such before the ending is looked at, and --format may only repeat
  // what the name already says.
  if (!toStandardOutput) {
    if (const auto error = PatternError(o.out)) return "--out: " + *error;
    const auto named = FormatOfFileName(o.out);
    if (!named) return "--out: the file name must end in .png, .bmp, .tif, .tiff, .jpg, .jpeg, .pdf, .pnm, .pbm, .pgm or .ppm";
    if (o.format && *o.format != *named) return "--out: '" + o.out + "' does not end as --format asks";
  }
  // This and the JPEG check stand outside the block above so that they hold for standard output as
  // well, where the format does not come from a file name.
  if (o.OutputFormat() == FileFormat::Pdf && !Pictavo::Images::PdfAvailable()) {
    return "--out: this build writes no PDF files (no libqpdf for Windows)";
  }
  if (o.OutputFormat() == FileFormat::Jpeg && !Pictavo::Images::JpegAvailable()) {
    return "--out: this build writes no JPEG files (no libjpeg for Windows)";
  }
  // "page.png" takes one page, "page-%d.png" several. Standard output takes one whatever the
  // format, even TIFF or PDF.
  const bool onePage = toStandardOutput || (!HasPageNumber(o.out) && !HoldsManyPages(o.OutputFormat()));
  // The feeder's -1 differs from 1 too, so a feeder without a count is refused here for a one-page
  // output, while --count 1 lets it through. No count at all passes this test and is looked at
  // next.
  if (onePage && o.Count() && *o.Count() != 1) {
    return "--out: '" + o.out + "' takes one page; use %d in the name, or one .tif or .pdf file, for several";
  }
  // Under --ui without --count the source decides how many pages come (a feeder may give
  // them all), so an output of one page must be asked for.
  if (onePage && o.showUI && !o.Count()) {
    return "--out: '" + o.out + "' takes one page, and under --ui the source decides how many come; add --count 1";
  }
  // A TIFF name without %d means one file for every page, which a source writing a file a page
  // cannot fill; it is refused even with --count 1.
  if (o.Setting(TPictavoSettings::XFerMech.Option.Name) == xfFile) {
    // The source writes each page's file itself, a file a page, in a format sources write.
    if (toStandardOutput || o.OutputFormat() == FileFormat::Png || o.OutputFormat() == FileFormat::Pnm ||
        (!HasPageNumber(o.out) && o.OutputFormat() == FileFormat::Tiff)) {
      return "--transfer file: the source writes each page as a .bmp or .tif file; use %d in a .bmp or .tif --out";
    }
  }
  return {};
}

}  // namespace

ParseResult ParseScanOptions(std::span<const std::string_view> args) {
  ParseResult result;
  // The maps below hold references and pointers into these options, so `result` must stay where it
  // is until ReadCommandLine has returned.
  ScanOptions& o = result.options;

  // Options that take a value, each with the code that stores it; an empty string is success.
  using Store = std::function<std::string(std::string_view)>;
  // The inner lambda refers to the field of `o` that was passed in, so it stays good after text()
  // has returned.
  auto text = [](auto& field) {
    return [&field](std::string_view value) -> std::string {
      field = std::string(value);
      return {};
    };
  };
  std::map<std::string, Store, std::less<>> valued = {
      {"--source", text(o.source)},
      {"--form", text(o.form)},
      {"--save-form", text(o.saveForm)},
      {"--out", [&o](std::string_view value) -> std::string {
         o.out = std::string(value);
         // Remembered apart from the name, because a user may type the very name that is the
         // default, and --format must not replace that one.
         o.outGiven = true;
         return {};
       }},
      {"--manager", [&o](std::string_view value) -> std::string {
         if (value == "pictavo") o.manager = Pictavo::dsmTwain32;
         if (value == "twaindsm") o.manager = Pictavo::dsmTwainDsm;
         return o.manager ? std::string() : "--manager: expected pictavo or twaindsm, got '" + std::string(value) + "'";
       }},
      {"--format", [&o](std::string_view value) -> std::string {
         // The dot makes the value look like a file's extension, so --format and --out recognise
         // formats through the same function: "tiff" is looked up as ".tiff".
         o.format = FormatOfFileName("." + std::string(value));
         return o.format ? std::string()
                         : "--format: expected png, bmp, tiff, jpeg, pdf or pnm, got '" + std::string(value) + "'";
       }},
      {"--jpeg-quality", [&o](std::string_view value) -> std::string {
         int quality = 0;
         const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), quality);
         // The whole value must be the number: "85x" stops before its end and is refused, as are
         // an empty value, one too large for an int, 0 and 101.
         if (ec != std::errc() || end != value.data() + value.size() || quality < 1 || quality > 100) {
           return "--jpeg-quality: expected a whole number from 1 to 100, got '" + std::string(value) + "'";
         }
         o.jpegQuality = quality;
         return {};
       }},
  };
  // Settings given by a flag (--feeder): the flag's value, as if it had been written out.
  std::map<std::string, const SettingOption*, std::less<>> settingFlags;
  // The address of each entry goes into o.settings and leaves with the result, so the table must
  // outlive every ScanOptions made from it.
  for (const SettingOption& option : SettingOptions()) {
    if (option.flag) {
      settingFlags.emplace("--" + std::string(option.name), &option);
      continue;
    }
    valued.emplace("--" + std::string(option.name), [&o, &option](std::string_view value) -> std::string {
      const std::optional<std::int64_t> parsed = option.parse(value);
      if (!parsed) return option.Refusal(value);
      // Appended, not replaced: repeated settings all stay in the list, and Setting() picks the
      // last.
      o.settings.push_back({&option, *parsed});
      return {};
    });
  }
  const std::map<std::string_view, bool*> flags = {
      {"--help", &o.help}, {"--version", &o.version}, {"--list", &o.list},
      {"--select", &o.select}, {"--ui", &o.showUI}, {"--raw", &o.raw},
      {"--through-picture", &o.throughPicture}, {"--uncompressed", &o.uncompressed},
      {"--strict", &o.strict}, {"--progress", &o.progress},
      {"--skip-blank", &o.skipBlank},
  };

  // The short options scanimage users know, where they fit.
  const std::map<std::string_view, char> shortNames = {
      {"--list", 'L'}, {"--source", 'd'}, {"--out", 'o'}, {"--help", 'h'}, {"--version", 'V'}, {"--progress", 'p'}};
  std::vector<OptionSpec> specs;
  auto shortOf = [&shortNames](std::string_view name) {
    const auto letter = shortNames.find(name);
    // '\0' stands for no short letter; most options have only their long name.
    return letter == shortNames.end() ? '\0' : letter->second;
  };
  for (const auto& flag : flags) specs.push_back({std::string(flag.first), false, shortOf(flag.first)});
  for (const auto& flag : settingFlags) specs.push_back({flag.first, false, shortOf(flag.first)});
  for (const auto& option : valued) specs.push_back({std::string(option.first), true, shortOf(option.first)});
  // Every spec comes from one of the three maps, so the lookups in the callback use what find()
  // returns without a test. An option put into `specs` by another way would break that.
  result.error = ReadCommandLine(args, specs, [&](const OptionSpec& spec, std::string_view value) -> std::string {
    // Setting flags have to be sought first: they take no value either, and the branch below would
    // look for them in `flags`, where they are not.
    if (const auto setting = settingFlags.find(spec.name); setting != settingFlags.end()) {
      o.settings.push_back({setting->second, *setting->second->flag});
      return {};
    }
    if (!spec.takesValue) {
      *flags.find(spec.name)->second = true;
      return {};
    }
    return valued.find(spec.name)->second(value);
  });
  // After an error the options may be only partly filled, so they are neither completed nor
  // checked.
  if (!result.error.empty()) return result;
  // Must come before CheckOutput, which compares the name's ending with --format: --format tiff
  // alone becomes "scan-%d.tif", where the untouched default would be refused. Doing it here also
  // makes the order of --out and --format on the command line irrelevant.
  if (!o.outGiven && o.format) o.out = DefaultOutput(*o.format);

  result.error = CheckOutput(o);
  return result;
}

}  // namespace Pictavo::Scan
