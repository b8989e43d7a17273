#pragma once
// Records every message box shown while it lives, and answers each with a fixed button.
#include <vector>

#include "platform/linux/win32_hooks.h"

class BoxRecorder {
 public:
  explicit BoxRecorder(int answer = IDOK)
      : FPrevious(pictavo::win32::SetMessageBoxPresenter([this, answer](const pictavo::win32::MessageBoxRequest& r) {
          boxes.push_back(r);
          return answer;
        })) {}
  ~BoxRecorder() { pictavo::win32::SetMessageBoxPresenter(FPrevious); }
  BoxRecorder(const BoxRecorder&) = delete;
  BoxRecorder& operator=(const BoxRecorder&) = delete;

  std::vector<pictavo::win32::MessageBoxRequest> boxes;

 private:
  pictavo::win32::MessageBoxPresenter FPrevious;
};
