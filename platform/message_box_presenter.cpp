// The one presenter of message boxes (platform/message_box_presenter.h), the same on both
// platforms; only what happens without a presenter differs: Windows shows the real box.
#include "platform/message_box_presenter.h"

#include <cstdio>
#include <mutex>
#include <utility>

#include "platform/immortal.h"

#if defined(_WIN32)
#undef MessageBoxA  // the real box, for when no presenter is installed
#endif

namespace Pictavo::Win32 {
namespace {

struct PresenterSlot {
  std::mutex mutex;
  MessageBoxPresenter presenter;  // empty: the default
};

// Never destroyed: a box may be shown while the process's statics are being torn down.
PresenterSlot& Slot() {
  static Immortal<PresenterSlot> slot;
  return slot.Get();
}

// The answer of a user who takes the first button: OK, or Yes for a question. With no one
// to ask, a program goes on as if the box were confirmed.
constexpr int FirstButton(UINT style) {
  constexpr UINT kButtonsMask = 0x0000000F;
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

MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter) {
  PresenterSlot& slot = Slot();
  std::lock_guard lock(slot.mutex);
  return std::exchange(slot.presenter, std::move(presenter));
}

int DefaultMessageBoxPresenter(const MessageBoxRequest& request) {
  std::fprintf(stderr, "%s: %s\n", request.caption.c_str(), request.text.c_str());
  std::fflush(stderr);
  return FirstButton(request.style);
}

int PresentMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style) {
  MessageBoxPresenter presenter;
  {
    PresenterSlot& slot = Slot();
    std::lock_guard lock(slot.mutex);
    presenter = slot.presenter;  // a copy: the presenter may replace itself while it runs
  }
#if defined(_WIN32)
  if (!presenter) return ::MessageBoxA(owner, text, caption, style);
#endif
  // Win32 captions a box without a caption "Error".
  const MessageBoxRequest request{owner, text != nullptr ? text : "", caption != nullptr ? caption : "Error", style};
  return presenter ? presenter(request) : DefaultMessageBoxPresenter(request);
}

}  // namespace Pictavo::Win32

#if !defined(_WIN32)
extern "C" int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
  return Pictavo::Win32::PresentMessageBox(hWnd, lpText, lpCaption, uType);
}
#endif
