#include "dsm/virtual_scanner/virtual_scanner_dialog.h"

#include <unistd.h>

#include <cstddef>
#include <optional>
#include <string>

#include "dsm/line_io.h"
#include "dsm/terminal.h"

namespace Pictavo::Dsm::VirtualScanner {

namespace {

// Longer than any answer: only its first letter counts.
constexpr std::size_t kLongestAnswer = 64;

// The prompt is a courtesy: a terminal that takes no output still has its answer read.
void Show(int fd, std::string_view text) { static_cast<void>(WriteAll(fd, text)); }

std::optional<DialogChoice> ChoiceOf(std::string_view line) {
  const std::string_view answer = TrimBlanks(line);
  if (answer.empty()) return std::nullopt;
  switch (answer.front()) {
    case 'S':
    case 's':
      return DialogChoice::Scan;
    case 'C':
    case 'c':
      return DialogChoice::Cancel;
    default:
      return std::nullopt;
  }
}

}  // namespace

DialogChoice AskScanOrCancel(int inputFd, int outputFd) { return AskScanOrCancel(inputFd, outputFd, kScanPrompt); }

DialogChoice AskScanOrCancel(int inputFd, int outputFd, std::string_view prompt) {
  for (;;) {
    Show(outputFd, prompt);
    const auto line = ReadLine(inputFd, kLongestAnswer);
    if (!line) {
      Show(outputFd, "\n");
      return DialogChoice::Cancel;  // the user closed the input: nothing was asked for
    }
    if (const auto choice = ChoiceOf(line->FText)) return *choice;
  }
}

DialogChoice RunScanDialog(std::uint32_t /*ownerWindow: a terminal has no windows*/) {
  if (!CanAskUser()) return DialogChoice::Scan;  // nobody to ask: as if Scan was chosen
  return AskScanOrCancel(STDIN_FILENO, STDERR_FILENO);
}

DialogChoice RunScanDialog(std::string_view sourceName) {
  if (!CanAskUser()) return DialogChoice::Scan;
  return AskScanOrCancel(STDIN_FILENO, STDERR_FILENO, std::string(sourceName) + ": [S]can or [C]ancel? ");
}

void WakeApplication(std::uint32_t /*ownerWindow: the manager posts its own message*/) {}

void ShowPageProgress(std::uint32_t pageNumber, std::int32_t width, std::int32_t length) {
  if (!CanShowProgress()) return;
  Show(STDERR_FILENO, "Pictavo Virtual Scanner: page " + std::to_string(pageNumber) + " scanned, " +
                              std::to_string(width) + " x " + std::to_string(length) + " dots\n");
}

}  // namespace Pictavo::Dsm::VirtualScanner
