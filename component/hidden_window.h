#pragma once
// The component's hidden notification window: made with AllocateHWnd, destroyed with
// DeallocateHWnd exactly once, also when the component's constructor fails after making it.
#include "platform/framework/forms.h"

namespace Pictavo {

class THiddenWindow {
 public:
  THiddenWindow() = default;  // no window until Allocate
  ~THiddenWindow() { Release(); }
  THiddenWindow(const THiddenWindow&) = delete;
  THiddenWindow& operator=(const THiddenWindow&) = delete;

  void Allocate(TWndMethod method) {
    Release();
    FHandle = AllocateHWnd(method);
  }
  HWND Handle() const { return FHandle; }
  void Release() {
    if (FHandle != HWND{}) {
      DeallocateHWnd(FHandle);
      FHandle = HWND{};
    }
  }

 private:
  HWND FHandle{};
};

}  // namespace Pictavo
