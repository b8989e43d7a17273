#pragma once
// Owns one dlopen reference of a module loaded through the name of a descriptor of its file
// (/proc/self/fd/N), so that the file loaded is the file opened and checked.
#include <sys/types.h>

#include <compare>
#include <string>
#include <utility>

namespace Pictavo::Dsm {

class SharedObject {
 public:
  SharedObject() = default;
  // Loads the file open as `fd` (checked by the caller) with dlopen's `flags`, and takes the
  // descriptor over. Empty when it does not load, with the reason in `why`.
  static SharedObject LoadFromDescriptor(int fd, int flags, std::string& why);

  SharedObject(SharedObject&& other) noexcept
      : FHandle(std::exchange(other.FHandle, nullptr)), FFile(other.FFile) {}
  SharedObject& operator=(SharedObject&& other) noexcept {
    if (this != &other) {
      Close();
      FHandle = std::exchange(other.FHandle, nullptr);
      FFile = other.FFile;
    }
    return *this;
  }
  SharedObject(const SharedObject&) = delete;
  SharedObject& operator=(const SharedObject&) = delete;
  ~SharedObject() { Close(); }

  void* Get() const { return FHandle; }
  explicit operator bool() const { return FHandle != nullptr; }

  // A file, as the loader tells files apart.
  struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    auto operator<=>(const FileId&) const = default;
  };

 private:
  SharedObject(void* handle, FileId file) : FHandle(handle), FFile(file) {}
  void Close();

  void* FHandle = nullptr;
  FileId FFile;  // whose descriptor's name it was loaded under
};

// dlerror()'s text, never null.
std::string DlError();

}  // namespace Pictavo::Dsm
