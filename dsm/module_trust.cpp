#include "dsm/module_trust.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace Pictavo::Dsm {
namespace {

enum class Role { Module, SourceDirectory, Above };

std::optional<std::string> DistrustOf(const struct stat& status, Role role) {
  if (status.st_uid != 0 && status.st_uid != ::geteuid()) {
    return "belongs to another user (uid " + std::to_string(status.st_uid) + ")";
  }
  const bool othersMayWrite = (status.st_mode & S_IWOTH) != 0;
  const bool groupMayWrite = (status.st_mode & S_IWGRP) != 0;
  if (role == Role::Above && (status.st_mode & S_ISVTX) != 0) return std::nullopt;
  if (othersMayWrite) return std::string("is world-writable");
  if (groupMayWrite) return std::string("is group-writable");
  return std::nullopt;
}

// Checks `directory` (canonical, held to `role`) and each directory above it. The reason names
// the culprit: "it is ..." for `directory` itself, else "<path> is ...".
std::optional<std::string> DistrustOfChain(const std::filesystem::path& directory, Role role) {
  std::filesystem::path step = directory;
  for (Role r = role;; r = Role::Above) {
    const std::string subject = step == directory ? "it" : step.string();
    struct stat status {};
    if (::lstat(step.c_str(), &status) != 0) return subject + ": " + std::strerror(errno);
    if (!S_ISDIR(status.st_mode)) return subject + " is not a directory";
    if (auto why = DistrustOf(status, r)) return subject + " " + *why;
    if (!step.has_relative_path()) return std::nullopt;  // the root
    step = step.parent_path();
  }
}

}  // namespace

std::optional<std::string> DistrustOfSourceDirectory(const std::filesystem::path& directory) {
  std::error_code error;
  const auto canonical = std::filesystem::canonical(directory, error);
  if (error) return "it cannot be resolved: " + error.message();
  return DistrustOfChain(canonical, Role::SourceDirectory);
}

OpenedModule OpenTrustedModule(const std::filesystem::path& file) {
  std::error_code error;
  // A module may be a symbolic link into another directory, which is then checked as well.
  const auto canonical = std::filesystem::canonical(file, error);
  if (error) return {-1, error.message()};
  if (auto why = DistrustOfChain(canonical.parent_path(), Role::SourceDirectory)) {
    return {-1, "its directory (" + canonical.parent_path().string() + "): " + *why +
                    ", so another user could have changed it"};
  }
  // Without blocking and without following a link: nothing may stand in for the file now.
  FileDescriptor fd(::open(canonical.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (fd.Get() < 0) return {-1, std::strerror(errno)};
  struct stat status {};
  if (::fstat(fd.Get(), &status) != 0) return {-1, std::strerror(errno)};
  if (!S_ISREG(status.st_mode)) return {-1, "not a regular file"};
  if (auto why = DistrustOf(status, Role::Module)) {
    return {-1, "it " + *why + ", so another user could have changed it"};
  }
  return {fd.Release(), {}};
}

std::string DescriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace Pictavo::Dsm
