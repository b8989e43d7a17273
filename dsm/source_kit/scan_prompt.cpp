#include "dsm/source_kit/scan_prompt.h"

#include <unistd.h>

#include <cstddef>
#include <optional>

#include "dsm/line_io.h"
#include "dsm/terminal.h"

namespace Pictavo::Dsm {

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

DialogChoice RunScanDialog(std::string_view sourceName, THandle /*ownerWindow: a terminal has no windows*/) {
  if (!CanAskUser()) return DialogChoice::Scan;  // nobody to ask: as if Scan was chosen
  return AskScanOrCancel(STDIN_FILENO, STDERR_FILENO, ScanPromptFor(sourceName));
}

void WakeApplication(THandle /*ownerWindow: the manager posts its own message*/) {}

}  // namespace Pictavo::Dsm
