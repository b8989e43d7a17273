#pragma once
// What pictavo-scan needs of the operating system beyond the Win32 calls the component makes:
// binary standard output, files of our own, and Ctrl-C. POSIX and Windows each have their
// implementation in os_services.cpp; the rest of the program is the same on both.
#include <atomic>
#include <memory>
#include <string>

namespace Pictavo::Scan {

// Standard output takes bytes as they are (Windows would turn "\n" into "\r\n").
void UseBinaryStandardOutput();

// Makes `path` a new empty file of this user's, after removing whatever had that name (a link
// is removed, not followed): a writer opening it afterwards writes into our own file, not
// through a link another user planted in a shared folder. False when it cannot be made.
bool ReserveNewFile(const std::string& path);
// A new empty file of this user's, with a name no one else has, in the temporary folder;
// empty when none can be made.
std::string NewTemporaryFile();

// While it lives, Ctrl-C and a request to terminate (SIGINT, SIGTERM; on Windows the console's
// Ctrl-C, Ctrl-Break and close) no longer kill the program: Interrupted() turns true and the
// thread that made the watch gets a WM_NULL, so that its message loop wakes and can end the
// scan cleanly. A second interruption ends the program at once, as without a watch.
class TInterruptWatch {
 public:
  TInterruptWatch();
  ~TInterruptWatch();
  TInterruptWatch(const TInterruptWatch&) = delete;
  TInterruptWatch& operator=(const TInterruptWatch&) = delete;

  bool Interrupted() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> FImpl;
};

}  // namespace Pictavo::Scan
