#pragma once
// Lines of text on file descriptors: the terminal dialog and the configuration file.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace Pictavo::Dsm {

// Closes a file descriptor on every way out.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : FFd(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor();
  int Get() const { return FFd; }
  // Hands the descriptor over, no longer closed here.
  int Release() { return std::exchange(FFd, -1); }
  // Closes now, so that a failing close (a full disk, for one) is seen.
  bool Close();

 private:
  int FFd;
};

// Writes all of `text`, retrying after signals; false when the descriptor takes no more.
bool WriteAll(int fd, std::string_view text);

// One line read from a descriptor, without its end.
struct TLine {
  std::string FText;  // at most the characters asked for
  bool FCut = false;  // the line was longer; the rest was read and dropped
};

// Reads one line a byte at a time, so that nothing after it is taken from the input, keeping at
// most `longest` characters of it. The last line may lack its end; nothing at the end of the
// input, or on an error, before any character of a line.
std::optional<TLine> ReadLine(int fd, std::size_t longest);

// The line without leading and trailing blanks (spaces, tabs, a carriage return).
std::string_view TrimBlanks(std::string_view line);

}  // namespace Pictavo::Dsm
