#pragma once
// Owns one dlopen reference.
#include <string>
#include <utility>

namespace Pictavo::Dsm {

class SharedObject {
 public:
  SharedObject() = default;
  explicit SharedObject(void* handle) : FHandle(handle) {}
  SharedObject(SharedObject&& other) noexcept : FHandle(std::exchange(other.FHandle, nullptr)) {}
  SharedObject& operator=(SharedObject&& other) noexcept {
    if (this != &other) {
      Close();
      FHandle = std::exchange(other.FHandle, nullptr);
    }
    return *this;
  }
  SharedObject(const SharedObject&) = delete;
  SharedObject& operator=(const SharedObject&) = delete;
  ~SharedObject() { Close(); }

  void* Get() const { return FHandle; }
  explicit operator bool() const { return FHandle != nullptr; }
  // Gives the reference up without closing it: the code stays mapped for good.
  void KeepLoaded() { FHandle = nullptr; }

 private:
  void Close();

  void* FHandle = nullptr;
};

// dlerror()'s text, never null.
std::string DlError();

}  // namespace Pictavo::Dsm
