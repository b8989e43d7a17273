#include "dsm/source_kit/page_file_os.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Pictavo::Dsm {
namespace {

// Whether `path` names the very file open as `stream` (not a link to it, not another one).
bool NamesFile(const std::string& path, std::FILE* stream) {
  struct stat named {}, opened {};
  if (lstat(path.c_str(), &named) != 0 || fstat(fileno(stream), &opened) != 0) return false;
  return S_ISREG(named.st_mode) && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

}  // namespace

std::FILE* CreatePageFile(const std::string& path) {
  unlink(path.c_str());  // a link goes, its target stays untouched
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  std::FILE* stream = fdopen(fd, "w+b");
  if (stream == nullptr) close(fd);
  return stream;
}

void DiscardPageFile(std::FILE* stream, const std::string& path) {
  if (NamesFile(path, stream)) unlink(path.c_str());
  std::fclose(stream);
}

bool PublishPageFile(std::FILE* stream, const std::string& from, const std::string& to) {
  // The stream stays open until the file is seen under its new name: in a folder others write
  // to, a name swapped meanwhile is caught.
  if (std::fflush(stream) != 0 || !NamesFile(from, stream) ||
      rename(from.c_str(), to.c_str()) != 0) {
    DiscardPageFile(stream, from);
    return false;
  }
  if (!NamesFile(to, stream)) {
    std::fclose(stream);
    return false;
  }
  if (std::fclose(stream) != 0) {
    unlink(to.c_str());
    return false;
  }
  return true;
}

bool MayReplace(const std::string& path) {
  struct stat named {};
  if (lstat(path.c_str(), &named) != 0) return true;
  return S_ISREG(named.st_mode) || S_ISLNK(named.st_mode);
}

bool SeekPageFile(std::FILE* stream, std::uint64_t offset) {
  return fseeko(stream, static_cast<off_t>(offset), SEEK_SET) == 0;
}

}  // namespace Pictavo::Dsm
