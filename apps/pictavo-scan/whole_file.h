#pragma once
// A file is written under a temporary name beside its final one and renamed when it is whole,
// so that a failure, a full disk or an interruption never leaves a truncated file under the
// name the user asked for, and an older file of that name stays until the new one replaces it.
//
// In a folder others can write to, another user may put a link under either name. The
// temporary file is made exclusively and written only through the stream it was made with,
// never opened again by name; it takes its final name only while the temporary name still
// names it, and the rename replaces a link at the final name instead of following it. A final
// name that is a FIFO, a device or a directory is never replaced.
#include <cstdio>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>

namespace Pictavo::Scan {

// The temporary name of a file being written: "NAME.part".
std::string TemporaryName(const std::string& fileName);

// Throws std::runtime_error when `fileName` names something a written file must not replace
// (see IrreplaceableKind in os_services.h).
void CheckReplaceable(const std::string& fileName);

// Removes a file given up; a file that is not there is no error.
void Discard(const std::string& fileName);

// A writer's error about the temporary file, told with the name the user asked for.
std::runtime_error Named(const std::exception& e, const std::string& temporary, const std::string& final);

// One file being written under its temporary name.
class OutputFile {
 public:
  // Checks the final name and makes the temporary file; throws std::runtime_error naming the
  // final name.
  explicit OutputFile(std::string finalName);
  // A file not published is closed and its temporary name removed.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  std::FILE* Stream() const { return FStream; }
  const std::string& Temporary() const { return FTemporary; }
  const std::string& Final() const { return FFinal; }

  // Closes the stream (a full disk shows there) and gives the file its final name; throws
  // std::runtime_error naming the final name, and nothing is left under either name then.
  void Publish();

 private:
  void GiveUp();

  std::string FFinal;
  std::string FTemporary;
  std::FILE* FStream = nullptr;
};

// The whole course for one file: `write` writes the stream it is given (and throws when it
// fails), whose file then takes `fileName`. Throws std::runtime_error naming `fileName`;
// nothing is left under either name then.
void WriteWholeFile(const std::string& fileName, const std::function<void(OutputFile& file)>& write);

}  // namespace Pictavo::Scan
