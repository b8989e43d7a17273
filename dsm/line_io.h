#pragma once
// Lines of text on file descriptors: the terminal dialog and the configuration file.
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

// The line without leading and trailing blanks (spaces, tabs, a carriage return).
std::string_view TrimBlanks(std::string_view line);

}  // namespace Pictavo::Dsm
