#include "dsm/virtual_scanner/virtual_scanner_dialog.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

namespace Pictavo::Dsm::VirtualScanner {

namespace {

bool Silenced() { return std::getenv(kNoTerminalVariable) != nullptr; }

bool TerminalDialogAvailable() { return !Silenced() && isatty(STDIN_FILENO) && isatty(STDERR_FILENO); }

bool ProgressVisible() { return !Silenced() && isatty(STDERR_FILENO); }

// Writes all of the text; a terminal that refuses it leaves nothing to be done about it.
void WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // the prompt is lost, but the answer is still read
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

// One line, without its end; nothing at the end of the input or on an error. Read a byte at a
// time so that nothing after the line is taken from the input.
std::optional<std::string> ReadLine(int fd) {
  std::string line;
  for (;;) {
    char c;
    const ssize_t got = read(fd, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return line.empty() ? std::nullopt : std::optional<std::string>(line);
    if (c == '\n') return line;
    line += c;
  }
}

std::optional<DialogChoice> ChoiceOf(std::string_view answer) {
  const auto start = answer.find_first_not_of(" \t\r");
  if (start == std::string_view::npos) return std::nullopt;
  switch (answer[start]) {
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
    WriteAll(outputFd, prompt);
    const auto line = ReadLine(inputFd);
    if (!line) {
      WriteAll(outputFd, "\n");
      return DialogChoice::Cancel;  // the user closed the input: nothing was asked for
    }
    if (const auto choice = ChoiceOf(*line)) return *choice;
  }
}

DialogChoice RunScanDialog(std::uint32_t /*ownerWindow: a terminal has no windows*/) {
  if (!TerminalDialogAvailable()) return DialogChoice::Scan;  // nobody to ask: as if Scan was chosen
  return AskScanOrCancel(STDIN_FILENO, STDERR_FILENO);
}

DialogChoice RunScanDialog(std::string_view sourceName) {
  if (!TerminalDialogAvailable()) return DialogChoice::Scan;
  return AskScanOrCancel(STDIN_FILENO, STDERR_FILENO, std::string(sourceName) + ": [S]can or [C]ancel? ");
}

void WakeApplication(std::uint32_t /*ownerWindow: the manager posts its own message*/) {}

void ShowPageProgress(std::uint32_t pageNumber, std::int32_t width, std::int32_t length) {
  if (!ProgressVisible()) return;
  WriteAll(STDERR_FILENO, "Pictavo Virtual Scanner: page " + std::to_string(pageNumber) + " scanned, " +
                              std::to_string(width) + " x " + std::to_string(length) + " dots\n");
}

}  // namespace Pictavo::Dsm::VirtualScanner
