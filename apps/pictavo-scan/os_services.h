#pragma once
// What pictavo-scan needs of the operating system beyond the Win32 calls the component makes:
// binary standard output, files of our own, and Ctrl-C. POSIX and Windows each have their
// implementation in os_services.cpp; the rest of the program is the same on both.
#include <atomic>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string>

namespace Pictavo::Scan {

// Standard output takes bytes as they are (Windows would turn "\n" into "\r\n").
void UseBinaryStandardOutput();
// Whether standard error is a terminal (the progress bar is drawn there).
bool StandardErrorIsTerminal();
// Whether standard error is a terminal (the progress bar is drawn there).
bool StandardErrorIsTerminal();

// Creates `path` as a new file of this user's, exclusively, after removing whatever had that
// name (a link is removed, not followed), open for writing as a stream that nothing else
// opened: what is written through it reaches this file, even if the name is taken meanwhile.
// The stream reads too (a page spooled there is read back).
// Null (errno saying why) when it cannot be made.
std::FILE* CreateNewFile(const std::string& path);
// Whether `path` still names the file open as `stream` itself (not a link to it, not another
// file put in its place).
bool NamesOpenFile(const std::string& path, std::FILE* stream);
// What stands at `path` when an output file must not replace it ("a FIFO", "a character
// device", "a directory", ...); nothing when the name is free, a regular file, or a link, which
// is replaced and never followed.
std::optional<std::string> IrreplaceableKind(const std::string& path);
// Closes `stream`, the file made as `from`, and gives it the name `to`, replacing a file or a
// link there without following it. Where another user can swap names meanwhile, the file must
// be `from` before and `to` after the rename; a link found at `to` instead is removed. Empty
// when done, else why not (the file is then under neither name).
std::string PublishFile(std::FILE* stream, const std::string& from, const std::string& to);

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
