// MessageBoxA through one replaceable presenter: tests record the boxes, programs print them.
#include <cstdio>
#include <mutex>
#include <utility>

#include "platform/linux/kernel_internal.h"
#include "platform/linux/win32_hooks.h"

namespace {

using Pictavo::Win32::MessageBoxPresenter;
using Pictavo::Immortal;

struct PresenterSlot {
  std::mutex mutex;
  MessageBoxPresenter presenter;  // empty: the default presenter
};

PresenterSlot& Slot() {
  static Immortal<PresenterSlot> slot;
  return slot.Get();
}

constexpr UINT kButtonsMask = 0x0000000F;

// The answer of a user who takes the first button: OK, or Yes for a question. With no one
// to ask, a program goes on as if the box were confirmed.
constexpr int FirstButton(UINT style) {
  constexpr UINT kAbortRetryIgnore = 2;
  constexpr UINT kYesNoCancel = 3;
  constexpr UINT kRetryCancel = 5;
  constexpr int kIdAbort = 3;
  constexpr int kIdRetry = 4;
  switch (style & kButtonsMask) {
    case MB_YESNO:
    case kYesNoCancel:
      return IDYES;
    case kAbortRetryIgnore:
      return kIdAbort;
    case kRetryCancel:
      return kIdRetry;
    default:
      return IDOK;
  }
}

}  // namespace

namespace Pictavo::Win32 {

MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter) {
  PresenterSlot& slot = Slot();
  std::lock_guard lock(slot.mutex);
  return std::exchange(slot.presenter, std::move(presenter));
}

int DefaultMessageBoxPresenter(const MessageBoxRequest& request) {
  std::fprintf(stderr, "%s: %s\n", request.caption.c_str(), request.text.c_str());
  return FirstButton(request.style);
}

}  // namespace Pictavo::Win32

extern "C" {

int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
  // Win32 captions a box without a caption "Error".
  const Pictavo::Win32::MessageBoxRequest request{hWnd, lpText == nullptr ? "" : lpText,
                                                  lpCaption == nullptr ? "Error" : lpCaption, uType};
  MessageBoxPresenter presenter;
  {
    PresenterSlot& slot = Slot();
    std::lock_guard lock(slot.mutex);
    presenter = slot.presenter;  // a copy: the presenter may replace itself while it runs
  }
  return presenter ? presenter(request) : Pictavo::Win32::DefaultMessageBoxPresenter(request);
}

}  // extern "C"
