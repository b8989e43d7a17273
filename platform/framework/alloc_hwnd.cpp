// AllocateHWnd and DeallocateHWnd: hidden windows whose procedure is a method.
#include <memory>
#include <unordered_map>

#include "platform/framework/forms.h"
#include "platform/framework/sysutils.h"
#include "platform/framework/window_class.h"

namespace {
constexpr char kUtilWindowClass[] = "TPUtilWindow";

// The method of one window, reached through the window's GWLP_USERDATA.
struct UtilWindow {
  TWndMethod method;
};

// Owns the UtilWindow of every window made here; it also tells DeallocateHWnd which windows
// are its own. No lock: windows, like the whole framework, live on the GUI thread.
struct UtilWindowTable {
  std::unordered_map<HWND, std::unique_ptr<UtilWindow>> windows;
};

UtilWindowTable& Table() {
  static UtilWindowTable table;
  return table;
}

LRESULT CALLBACK UtilWindowProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  const auto* target = reinterpret_cast<const UtilWindow*>(GetWindowLongPtrA(wnd, GWLP_USERDATA));
  if (target == nullptr || !target->method) return DefWindowProcA(wnd, msg, wParam, lParam);
  // A copy: the method may deallocate its own window, which frees *target.
  const TWndMethod method = target->method;
  TMessage message{msg, wParam, lParam, 0};
  method(message);
  return message.Result;
}
}  // namespace

HWND AllocateHWnd(TWndMethod method) {
  HINSTANCE instance = RegisterFrameworkClass(kUtilWindowClass, &UtilWindowProc);
  auto target = std::make_unique<UtilWindow>(UtilWindow{method});
  HWND wnd = CreateWindowExA(WS_EX_TOOLWINDOW, kUtilWindowClass, "", WS_POPUP, 0, 0, 0, 0, 0, 0, instance, nullptr);
  if (wnd == 0) throw EOutOfResources("Error creating window handle");
  UtilWindow* raw = target.get();
  try {
    Table().windows.emplace(wnd, std::move(target));
  } catch (...) {
    DestroyWindow(wnd);
    throw;
  }
  SetWindowLongPtrA(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(raw));
  return wnd;
}

void DeallocateHWnd(HWND wnd) {
  std::unique_ptr<UtilWindow> target;  // freed when the window is gone
  {
    UtilWindowTable& table = Table();
    auto found = table.windows.find(wnd);
    // Not made here: destroying another's window would be worse than leaving it, and the
    // callers are destructors, which cannot report.
    if (found == table.windows.end()) return;
    target = std::move(found->second);
    table.windows.erase(found);
  }
  SetWindowLongPtrA(wnd, GWLP_USERDATA, 0);
  DestroyWindow(wnd);
}
