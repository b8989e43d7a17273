#include "dsm/default_source_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "dsm/line_io.h"
#include "dsm/notes.h"
#include "dsm/source_names.h"

namespace Pictavo::Dsm {
namespace {

constexpr std::string_view kKey = "default=";
// Far more than one line needs; a larger file is not ours to read whole.
constexpr std::size_t kReadLimit = 4096;

}  // namespace

std::filesystem::path DefaultSourceFile() {
  std::filesystem::path base;
  // The XDG rules: a relative XDG_CONFIG_HOME is invalid and ignored.
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  if (configHome != nullptr && configHome[0] == '/') {
    base = configHome;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    base = std::filesystem::path(home) / ".config";
  } else {
    return {};
  }
  return base / "pictavo" / "twain_32.conf";
}

std::optional<std::string> ParseRememberedDefault(std::string_view text) {
  std::optional<std::string> found;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = TrimBlanks(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.starts_with(kKey)) continue;
    const std::string_view name = TrimBlanks(line.substr(kKey.size()));
    if (IsUsableSourceName(name)) found = std::string(name);
  }
  return found;
}

std::optional<std::string> ReadRememberedDefault() {
  const auto file = DefaultSourceFile();
  if (file.empty()) return std::nullopt;
  // Without blocking: a FIFO (or a device) put there would otherwise hold every request for
  // the default source in open(2) until someone writes to it. Only a regular file is read.
  FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (fd.Get() < 0) return std::nullopt;  // nothing remembered yet
  struct stat status {};
  if (::fstat(fd.Get(), &status) != 0 || !S_ISREG(status.st_mode)) {
    Note("ignoring " + file.string() + ": not a regular file");
    return std::nullopt;
  }
  std::array<char, kReadLimit> buffer{};
  std::size_t size = 0;
  while (size < buffer.size()) {
    const ssize_t got = ::read(fd.Get(), buffer.data() + size, buffer.size() - size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    size += static_cast<std::size_t>(got);
  }
  std::string_view text(buffer.data(), size);
  if (size == buffer.size()) {
    // The last line may be cut off, and half a name is not the name.
    const auto lastLineEnd = text.rfind('\n');
    text = text.substr(0, lastLineEnd == std::string_view::npos ? 0 : lastLineEnd);
  }
  return ParseRememberedDefault(text);
}

void RememberDefault(std::string_view name) {
  const auto file = DefaultSourceFile();
  if (file.empty()) {
    Note("cannot remember the default source: neither XDG_CONFIG_HOME nor HOME is set");
    return;
  }
  if (!IsUsableSourceName(name)) {
    Note("cannot remember the default source: its name cannot be stored");
    return;
  }
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  // Written beside the file and renamed over it, so that a reader never sees half a file.
  const auto temporary = file.parent_path() / (file.filename().string() + "." + std::to_string(::getpid()) + ".new");
  int failure = 0;
  {
    FileDescriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
    const bool written = fd.Get() >= 0 && WriteAll(fd.Get(), std::string(kKey) + std::string(name) + "\n") && fd.Close();
    if (!written) failure = errno;
  }
  if (failure == 0 && std::rename(temporary.c_str(), file.c_str()) != 0) failure = errno;
  if (failure != 0) {
    Note("cannot remember the default source in " + file.string() + ": " + std::strerror(failure));
    std::filesystem::remove(temporary, error);
  }
}

}  // namespace Pictavo::Dsm
