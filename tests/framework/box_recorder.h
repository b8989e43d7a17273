#pragma once
// Records every message box shown while it lives, and answers each with a fixed button.
#include <vector>

#include "tests/support/win32_test_hooks.h"

class BoxRecorder {
 public:
  explicit BoxRecorder(int answer = IDOK)
      : FPrevious(Pictavo::Win32::SetMessageBoxPresenter([this, answer](const Pictavo::Win32::MessageBoxRequest& r) {
          boxes.push_back(r);
          return answer;
        })) {}
  ~BoxRecorder() { Pictavo::Win32::SetMessageBoxPresenter(FPrevious); }
  BoxRecorder(const BoxRecorder&) = delete;
  BoxRecorder& operator=(const BoxRecorder&) = delete;

  std::vector<Pictavo::Win32::MessageBoxRequest> boxes;

 private:
  Pictavo::Win32::MessageBoxPresenter FPrevious;
};
