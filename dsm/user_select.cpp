/*
 * Prints the list once, then prompts and reads lines until one is an answer or kAttempts are used
 * up. Users see numbers from 1 while callers deal in indexes from 0; ListText and ParseNumber
 * convert between them.
 */
#include "dsm/user_select.h"

#include <charconv>
#include <string>

#include "dsm/line_io.h"

namespace Pictavo::Dsm {
namespace {

constexpr int kAttempts = 5;
// Longer than any answer; the rest of a longer line is read and dropped.
constexpr std::size_t kLongestAnswer = 16;

// The list is a courtesy: a terminal that takes no output still has its answer read.
void WriteText(int fd, std::string_view text) { static_cast<void>(WriteAll(fd, text)); }

// The whole text must be digits: "2x" stops short of the end, and a number too large for size_t
// sets the error. With count 3, "3" gives index 2, while "0" and "4" give nothing.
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

std::optional<std::size_t> AskUserToChoose(std::span<const std::string_view> names, std::size_t current, int input,
                                           int output) {
  if (names.empty()) return std::nullopt;
  // Gives Enter a valid index even when the caller has no current source.
  if (current >= names.size()) current = 0;
  WriteText(output, ListText(names, current));
  const std::string prompt = "Number (1-" + std::to_string(names.size()) + "), Enter for " +
                             std::to_string(current + 1) + ", q to cancel: ";
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    WriteText(output, prompt);
    const auto line = ReadLine(input, kLongestAnswer);
    if (!line) break;
    const std::string_view answer = TrimBlanks(line->FText);
    // A cut line is never an answer: a long run of blanks before a 3 would otherwise pass for a
    // bare Enter.
    if (!line->FCut) {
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
