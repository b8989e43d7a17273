#pragma once
// Message boxes on Windows go through one presenter, as on Linux (platform/linux/win32_hooks.h):
// platform/win32.h maps MessageBoxA onto PresentMessageBox, which hands the box to the installed
// presenter, or shows the real MessageBoxA when none is installed. A console program installs
// DefaultMessageBoxPresenter so that no modal box ever blocks a script; tests install recorders.
#include <windows.h>

#include <functional>
#include <string>

namespace Pictavo::Win32 {

struct MessageBoxRequest {
  HWND owner;
  std::string text;
  std::string caption;
  UINT style;
};
// Answers a box with IDOK, IDCANCEL, ...
using MessageBoxPresenter = std::function<int(const MessageBoxRequest&)>;
// Installs a presenter and returns the one it replaces; an empty one brings back real boxes.
MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter);
// Prints "caption: text" on standard error and answers IDOK.
int DefaultMessageBoxPresenter(const MessageBoxRequest& request);

int PresentMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style);

}  // namespace Pictavo::Win32
