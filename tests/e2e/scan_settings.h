#pragma once
// One set of acquisition settings, given to the component through its property setters or to
// pictavo-scan on its command line, so that both roads can be compared for the same pages.
#include <cstdint>
#include <string>
#include <vector>

#include "component/pictavo.h"

namespace Pictavo::Test::EndToEnd {

struct ScanSettings {
  // Small pages keep the whole program quick: a letter-wide bed at 50 dpi is 425 dots wide.
  std::int32_t xres = 50;
  std::int32_t yres = 50;
  Pictavo::TPctUnits units = Pictavo::pctuDefault;
  Pictavo::TPctPixelType pixelType = Pictavo::ptDefault;
  Pictavo::TBitDepth bitDepth = Pictavo::bdDefault;
  Pictavo::TBDReduction reduction = Pictavo::bdrDefault;
  Pictavo::TPctOrientation orientation = Pictavo::orDefault;
  Pictavo::TPctPixelFlavor flavor = Pictavo::pfDefault;
  Pictavo::TPctLightPath lightPath = Pictavo::lpDefault;
  std::int16_t count = 1;
};

// The defaults with some settings changed, for tables of cases:
//   Changed([](ScanSettings& s) { s.pixelType = ptGray; })
ScanSettings Changed(void (*change)(ScanSettings&));

// Every setting through the component's setters (Default members too: they are stored as well).
void ApplySettings(Pictavo::TPictavo& pictavo, const ScanSettings& settings);

// The same settings as pictavo-scan's options; members are given by their full names
// ("ptGray"), one of the spellings the program accepts. Default members are left out.
std::vector<std::string> ScanArguments(const ScanSettings& settings);

}  // namespace Pictavo::Test::EndToEnd
