/*
 * Output goes to a sibling ".part" file that is reserved, filled by the caller's writer and
 * renamed only once the writer has returned without throwing.
 */
#include "apps/pictavo-scan/whole_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "apps/pictavo-scan/os_services.h"

namespace Pictavo::Scan {

// The suffix goes on the whole path, so the rename in Publish stays within one directory.
std::string TemporaryName(const std::string& fileName) { return fileName + ".part"; }

void ReserveTemporary(const std::string& temporary) {
  if (!ReserveNewFile(temporary)) throw std::runtime_error("cannot write " + temporary + ": " + std::strerror(errno));
}

void Discard(const std::string& fileName) {
  std::error_code ignored;
  // The error_code overload reports failure without throwing, so the callers' own error still gets
  // out.
  std::filesystem::remove(fileName, ignored);
}

void Publish(const std::string& temporary, const std::string& final) {
  std::error_code error;
  std::filesystem::rename(temporary, final, error);
  if (error) {
    Discard(temporary);
    throw std::runtime_error("cannot write " + final + ": " + error.message());
  }
}

std::runtime_error Named(const std::exception& e, const std::string& temporary, const std::string& final) {
  std::string message = e.what();
  // Searching resumes after the inserted name: "scan.png.part: disk full" becomes "scan.png: disk
  // full".
  for (std::size_t at = message.find(temporary); at != std::string::npos; at = message.find(temporary, at + final.size())) {
    message.replace(at, temporary.size(), final);
  }
  return std::runtime_error(message);
}

void WriteWholeFile(const std::string& fileName, const std::function<void(const std::string& temporary)>& write) {
  const std::string temporary = TemporaryName(fileName);
  try {
    ReserveTemporary(temporary);
    write(temporary);
  } catch (const std::exception& e) {
    Discard(temporary);
    throw Named(e, temporary, fileName);
  }
  // Outside the try, since Publish does its own cleanup and already names the final file.
  Publish(temporary, fileName);
}

}  // namespace Pictavo::Scan
