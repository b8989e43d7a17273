/*
 * Answers the same call with an empty body, so callers need no platform check.
 */
#include "dsm/virtual_scanner/virtual_scanner_progress.h"

namespace Pictavo::Dsm::VirtualScanner {

void ShowPageProgress(std::uint32_t, std::int32_t, std::int32_t) {}

}  // namespace Pictavo::Dsm::VirtualScanner
