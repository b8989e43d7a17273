// The one presenter of message boxes on Windows (declared in platform/win32.h).
#include "platform/win32.h"

#include <cstdio>
#include <utility>

// This file shows the real box when no presenter is installed.
#undef MessageBoxA

namespace Pictavo::Win32 {
namespace {

// Never destroyed: a box may be shown while the process's statics are being torn down.
MessageBoxPresenter& Slot() {
  static auto* slot = new MessageBoxPresenter;
  return *slot;
}

}  // namespace

MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter) {
  return std::exchange(Slot(), std::move(presenter));
}

int DefaultMessageBoxPresenter(const MessageBoxRequest& request) {
  std::fprintf(stderr, "%s: %s\n", request.caption.c_str(), request.text.c_str());
  std::fflush(stderr);
  return IDOK;
}

int PresentMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style) {
  // A copy, so that a presenter may replace itself while it runs.
  const MessageBoxPresenter presenter = Slot();
  if (!presenter) return ::MessageBoxA(owner, text, caption, style);
  return presenter(MessageBoxRequest{owner, text != nullptr ? text : "", caption != nullptr ? caption : "Error", style});
}

}  // namespace Pictavo::Win32
