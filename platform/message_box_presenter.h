#pragma once
// The one presenter of message boxes, on both platforms: MessageBoxA hands every box to it, so
// that programs can print boxes instead of blocking a script and tests can record them. A
// console program installs DefaultMessageBoxPresenter, so no modal box ever waits for a user.
#include <functional>
#include <string>

#include "platform/win32.h"

namespace Pictavo::Win32 {

struct MessageBoxRequest {
  HWND owner;
  std::string text;
  std::string caption;
  UINT style;
};
// Answers a box with IDOK, IDCANCEL, ...
using MessageBoxPresenter = std::function<int(const MessageBoxRequest&)>;
// Installs a presenter and returns the one it replaces; an empty one restores the default
// (real boxes on Windows, DefaultMessageBoxPresenter on Linux).
MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter);
// Prints "caption: text" on standard error and answers as a user taking the first button:
// IDOK, or IDYES for a question.
int DefaultMessageBoxPresenter(const MessageBoxRequest& request);
// What MessageBoxA does, on both platforms (on Windows, platform/win32.h maps MessageBoxA
// onto it): the installed presenter answers, else the default.
int PresentMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style);

}  // namespace Pictavo::Win32
