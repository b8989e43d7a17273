/*
 * Formats the whole line first and passes it to a single WriteAll, so text and numbers leave
 * together; when CanShowProgress says no, nothing is formatted or written.
 */
#include "dsm/virtual_scanner/virtual_scanner_progress.h"

#include <unistd.h>

#include <string>

#include "dsm/line_io.h"
#include "dsm/terminal.h"

namespace Pictavo::Dsm::VirtualScanner {

void ShowPageProgress(std::uint32_t pageNumber, std::int32_t width, std::int32_t length) {
  if (!CanShowProgress()) return;
  // A courtesy: a terminal that takes no output changes nothing.
  static_cast<void>(WriteAll(STDERR_FILENO, "Pictavo Virtual Scanner: page " + std::to_string(pageNumber) +
                                                " scanned, " + std::to_string(width) + " x " +
                                                std::to_string(length) + " dots\n"));
}

}  // namespace Pictavo::Dsm::VirtualScanner
