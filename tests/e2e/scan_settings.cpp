/*
 * Turns one ScanSettings value into two equivalent forms: property calls on a component in this
 * process, and command-line words for the program run as a child. Tests compare the pages from
 * both, so a setting added to one form must be added to the other.
 */
#include "tests/e2e/scan_settings.h"

#include "protocol/setting_tables.h"

namespace Pictavo::Test::EndToEnd {
namespace {

// "--pixel-type ptGray", unless the member leaves the source's own value alone.
template <class Enum>
void AddSetting(std::vector<std::string>& args, const char* option, const Pictavo::TSettingTable<Enum>& table,
                Enum member, Enum leaveAlone) {
  if (member == leaveAlone) return;
  args.emplace_back(option);
  args.emplace_back(table.Name(member));
}

}  // namespace

// A plain function pointer takes only lambdas without captures; whatever the lambda leaves
// untouched keeps the ScanSettings default.
ScanSettings Changed(void (*change)(ScanSettings&)) {
  ScanSettings settings;
  change(settings);
  return settings;
}

// Sets all ten properties, Default members included, so no earlier value of these survives on a
// reused component.
void ApplySettings(Pictavo::TPictavo& pictavo, const ScanSettings& settings) {
  pictavo.SetXRes(settings.xres);
  pictavo.SetYRes(settings.yres);
  pictavo.SetUnits(settings.units);
  pictavo.SetPixelType(settings.pixelType);
  pictavo.SetBitDepth(settings.bitDepth);
  pictavo.SetBDReduction(settings.reduction);
  pictavo.SetOrientation(settings.orientation);
  pictavo.SetPixelFlavor(settings.flavor);
  pictavo.SetLightPath(settings.lightPath);
  pictavo.SetXFerCount(settings.count);
}

std::vector<std::string> ScanArguments(const ScanSettings& settings) {
  // Numbers have no leave-alone member and are passed every time; a count of -1 becomes the two
  // words "--count" and "-1".
  std::vector<std::string> args{"--xres",  std::to_string(settings.xres), "--yres", std::to_string(settings.yres),
                                "--count", std::to_string(settings.count)};
  // With ptGray, bd4 and pfVanilla set and the other four at Default, three pairs join the six
  // words above, giving twelve.
  AddSetting(args, "--units", Pictavo::kUnitsTable, settings.units, Pictavo::pctuDefault);
  AddSetting(args, "--pixel-type", Pictavo::kPixelTypeTable, settings.pixelType, Pictavo::ptDefault);
  AddSetting(args, "--bit-depth", Pictavo::kBitDepthTable, settings.bitDepth, Pictavo::bdDefault);
  AddSetting(args, "--reduction", Pictavo::kBDReductionTable, settings.reduction, Pictavo::bdrDefault);
  AddSetting(args, "--orientation", Pictavo::kOrientationTable, settings.orientation, Pictavo::orDefault);
  AddSetting(args, "--flavor", Pictavo::kPixelFlavorTable, settings.flavor, Pictavo::pfDefault);
  AddSetting(args, "--light-path", Pictavo::kLightPathTable, settings.lightPath, Pictavo::lpDefault);
  return args;
}

}  // namespace Pictavo::Test::EndToEnd
