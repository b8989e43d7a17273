/*
 * Works straight on the descriptors with no buffer kept between calls, so input after a line stays
 * there for the next reader.
 */
#include "dsm/line_io.h"

#include <unistd.h>

#include <cerrno>

namespace Pictavo::Dsm {

FileDescriptor::~FileDescriptor() {
  if (FFd >= 0) ::close(FFd);
}

// FFd becomes -1 even when closing fails, so the destructor cannot close a reused number.
bool FileDescriptor::Close() { return ::close(std::exchange(FFd, -1)) == 0; }

bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

std::optional<TLine> ReadLine(int fd, std::size_t longest) {
  TLine line;
  for (;;) {
    char c = 0;
    const ssize_t got = ::read(fd, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    // With `longest` 0 the text stays empty; FCut alone then shows that characters came.
    if (got <= 0) return line.FText.empty() && !line.FCut ? std::nullopt : std::optional(line);
    if (c == '\n') return line;
    if (line.FText.size() < longest) {
      line.FText.push_back(c);
    } else {
      line.FCut = true;
    }
  }
}

std::string_view TrimBlanks(std::string_view line) {
  constexpr std::string_view kBlanks = " \t\r";
  const auto first = line.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  // For " ab\r", first is 1 and the last non-blank 2: length 2.
  return line.substr(first, line.find_last_not_of(kBlanks) - first + 1);
}

}  // namespace Pictavo::Dsm
