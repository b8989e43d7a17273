#pragma once
// Owns one dlopen reference, and the descriptor of the file it was loaded through.
#include <string>
#include <utility>

namespace Pictavo::Dsm {

class SharedObject {
 public:
  SharedObject() = default;
  // `fd`: the open file the object was loaded from as /proc/self/fd/N, kept open while it is
  // loaded, so that no other file is ever loaded under that name (the loader would take it for
  // this one); -1 for none.
  explicit SharedObject(void* handle, int fd = -1) : FHandle(handle), FFd(fd) {}
  SharedObject(SharedObject&& other) noexcept
      : FHandle(std::exchange(other.FHandle, nullptr)), FFd(std::exchange(other.FFd, -1)) {}
  SharedObject& operator=(SharedObject&& other) noexcept {
    if (this != &other) {
      Close();
      FHandle = std::exchange(other.FHandle, nullptr);
      FFd = std::exchange(other.FFd, -1);
    }
    return *this;
  }
  SharedObject(const SharedObject&) = delete;
  SharedObject& operator=(const SharedObject&) = delete;
  ~SharedObject() { Close(); }

  void* Get() const { return FHandle; }
  explicit operator bool() const { return FHandle != nullptr; }
 private:
  void Close();

  void* FHandle = nullptr;
  int FFd = -1;
};

// dlerror()'s text, never null.
std::string DlError();

}  // namespace Pictavo::Dsm
