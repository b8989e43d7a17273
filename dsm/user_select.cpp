#include "dsm/user_select.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string>

#include "dsm/line_io.h"

namespace Pictavo::Dsm {
namespace {

constexpr int kAttempts = 5;
// Longer than any answer; the rest of a longer line is read and dropped.
constexpr std::size_t kLongestAnswer = 16;

// The list is a courtesy: a terminal that takes no output still has its answer read.
void WriteText(int fd, std::string_view text) { static_cast<void>(WriteAll(fd, text)); }

struct Answer {
  std::string text;  // at most kLongestAnswer characters
  bool cut = false;  // the line was longer: whatever it said, it is no valid answer
};

// One line without its end; nothing at the end of the input.
std::optional<Answer> ReadLine(int fd) {
  Answer answer;
  for (;;) {
    char c = 0;
    const ssize_t got = ::read(fd, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return answer.text.empty() && !answer.cut ? std::nullopt : std::optional(answer);
    if (c == '\n') return answer;
    if (answer.text.size() < kLongestAnswer) {
      answer.text.push_back(c);
    } else {
      answer.cut = true;
    }
  }
}

std::optional<std::size_t> ParseNumber(std::string_view text, std::size_t count) {
  std::size_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size() || number < 1 || number > count) return std::nullopt;
  return number - 1;
}

std::string ListText(std::span<const std::string_view> names, std::size_t current) {
  std::string text = "Select a TWAIN source:\n";
  for (std::size_t i = 0; i < names.size(); ++i) {
    text += (i == current ? "* " : "  ") + std::to_string(i + 1) + ") " + std::string(names[i]) + "\n";
  }
  return text;
}

}  // namespace

bool CanAskUser() {
  return std::getenv(kNoTerminalVariable) == nullptr && ::isatty(STDIN_FILENO) == 1 && ::isatty(STDERR_FILENO) == 1;
}

std::optional<std::size_t> AskUserToChoose(std::span<const std::string_view> names, std::size_t current, int input,
                                           int output) {
  if (names.empty()) return std::nullopt;
  if (current >= names.size()) current = 0;
  WriteText(output, ListText(names, current));
  const std::string prompt = "Number (1-" + std::to_string(names.size()) + "), Enter for " +
                             std::to_string(current + 1) + ", q to cancel: ";
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    WriteText(output, prompt);
    const auto line = ReadLine(input);
    if (!line) break;
    const std::string_view answer = TrimBlanks(line->text);
    if (!line->cut) {
      if (answer.empty()) return current;
      if (answer == "q" || answer == "Q") return std::nullopt;
      if (const auto chosen = ParseNumber(answer, names.size())) return chosen;
    }
    WriteText(output, "Not a source number.\n");
  }
  WriteText(output, "\n");
  return std::nullopt;
}

}  // namespace Pictavo::Dsm
