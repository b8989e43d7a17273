#pragma once
// The virtual scanner's progress line per page when indicators are on: "Pictavo Virtual
// Scanner: page <n> scanned, <width> x <length> dots" on standard error, when it is a terminal
// and PICTAVO_DSM_NO_TTY is unset. Not on Windows: there is no terminal, and a window per page
// would only slow a batch. (Its Scan/Cancel dialog is every source's: dsm/source_kit/scan_prompt.h.)
#include <cstdint>

namespace Pictavo::Dsm::VirtualScanner {

void ShowPageProgress(std::uint32_t pageNumber, std::int32_t width, std::int32_t length);

}  // namespace Pictavo::Dsm::VirtualScanner
