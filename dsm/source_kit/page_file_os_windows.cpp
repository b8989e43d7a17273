#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include "dsm/source_kit/page_file_os.h"

namespace Pictavo::Dsm {

std::FILE* CreatePageFile(const std::string& path) {
  DeleteFileA(path.c_str());
  const int fd = _open(path.c_str(), _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
  if (fd < 0) return nullptr;
  std::FILE* stream = _fdopen(fd, "w+b");
  if (stream == nullptr) _close(fd);
  return stream;
}

// A file the CRT opened cannot be deleted or renamed by another while it is open: the name is
// still ours when the stream closes.
void DiscardPageFile(std::FILE* stream, const std::string& path) {
  std::fclose(stream);
  DeleteFileA(path.c_str());
}

bool PublishPageFile(std::FILE* stream, const std::string& from, const std::string& to) {
  if (std::fclose(stream) != 0 || MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) == 0) {
    DeleteFileA(from.c_str());
    return false;
  }
  return true;
}

bool MayReplace(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool SeekPageFile(std::FILE* stream, std::uint64_t offset) {
  return _fseeki64(stream, static_cast<__int64>(offset), SEEK_SET) == 0;
}

}  // namespace Pictavo::Dsm
