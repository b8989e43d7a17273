// Window classes and windows: registration, creation with WM_CREATE, window longs, synchronous
// sending, and destruction with WM_DESTROY.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/linux/user_internal.h"
#include "platform/linux/win32_hooks.h"

namespace Pictavo::Win32::Detail {

UserState& User() {
  static Immortal<UserState> user;
  return user.Get();
}

}  // namespace Pictavo::Win32::Detail

namespace {

using namespace Pictavo::Win32::Detail;

// Class names may be atoms (MAKEINTATOM: a value below 64K in place of a pointer).
bool IsAtomName(LPCSTR name) { return reinterpret_cast<std::uintptr_t>(name) < 0x10000; }

// The caller holds the mutex.
WindowClass* FindClass(UserState& user, LPCSTR name) {
  if (name == nullptr) return nullptr;
  const bool byAtom = IsAtomName(name);
  const auto atom = static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(name));
  for (WindowClass& windowClass : user.classes) {
    if (byAtom ? windowClass.atom == atom : Pictavo::SameTextAscii(windowClass.name, name)) return &windowClass;
  }
  return nullptr;
}

// Reads a window under the mutex, or records ERROR_INVALID_WINDOW_HANDLE.
Window* FindWindow(UserState& user, HWND hWnd) {
  Window* window = user.windows.Find(hWnd);
  if (window == nullptr) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return window;
}

LRESULT CallProcedure(WNDPROC procedure, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  // A window whose procedure was set to null behaves as one that handles nothing.
  return procedure == nullptr ? DefWindowProcA(hWnd, Msg, wParam, lParam) : procedure(hWnd, Msg, wParam, lParam);
}

// Removes a window whose WM_DESTROY has been sent; the caller holds the mutex.
void ForgetWindow(UserState& user, HWND hWnd) {
  Window* window = user.windows.Find(hWnd);
  if (window == nullptr) return;
  if (WindowClass* windowClass = FindClass(user, window->className.c_str())) --windowClass->windows;
  DiscardMessagesFor(user, window->threadId, hWnd);
  user.windows.Erase(hWnd);
}

std::vector<HWND> ChildrenOf(UserState& user, HWND parent) {
  std::vector<HWND> children;
  for (auto& [handle, window] : user.windows) {
    if (window.parent == parent && !window.destroying) children.push_back(handle);
  }
  std::sort(children.begin(), children.end());
  return children;
}

}  // namespace

extern "C" {

ATOM WINAPI RegisterClassA(const WNDCLASSA* lpWndClass) {
  if (lpWndClass == nullptr || lpWndClass->lpfnWndProc == nullptr || lpWndClass->lpszClassName == nullptr ||
      IsAtomName(lpWndClass->lpszClassName) || *lpWndClass->lpszClassName == '\0') {
    SetLastError(kErrorInvalidParameter);
    return 0;
  }
  UserState& user = User();
  std::lock_guard lock(user.mutex);
  if (FindClass(user, lpWndClass->lpszClassName) != nullptr) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  if (user.nextAtom == 0) {  // all 16K class atoms used up
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  WindowClass& windowClass = user.classes.emplace_back();
  windowClass.info = *lpWndClass;
  windowClass.name = lpWndClass->lpszClassName;
  // The caller's strings need not outlive the call; GetClassInfoA hands back the caller's own
  // class name, and this stand-in has no menus.
  windowClass.info.lpszClassName = nullptr;
  windowClass.info.lpszMenuName = nullptr;
  windowClass.atom = user.nextAtom++;
  return windowClass.atom;
}

BOOL WINAPI UnregisterClassA(LPCSTR lpClassName, HINSTANCE /*hInstance: one class namespace here*/) {
  UserState& user = User();
  std::lock_guard lock(user.mutex);
  WindowClass* windowClass = FindClass(user, lpClassName);
  if (windowClass == nullptr) {
    SetLastError(kErrorClassDoesNotExist);
    return FALSE;
  }
  if (windowClass->windows != 0) {
    SetLastError(kErrorClassHasWindows);
    return FALSE;
  }
  std::erase_if(user.classes, [&](const WindowClass& c) { return &c == windowClass; });
  return TRUE;
}

BOOL WINAPI GetClassInfoA(HINSTANCE /*hInstance*/, LPCSTR lpClassName, WNDCLASSA* lpWndClass) {
  if (lpWndClass == nullptr) {
    SetLastError(kErrorInvalidParameter);
    return FALSE;
  }
  UserState& user = User();
  std::lock_guard lock(user.mutex);
  const WindowClass* windowClass = FindClass(user, lpClassName);
  if (windowClass == nullptr) {
    SetLastError(kErrorClassDoesNotExist);
    return FALSE;
  }
  *lpWndClass = windowClass->info;
  // The caller's own string: ours may go away with UnregisterClassA.
  lpWndClass->lpszClassName = lpClassName;
  return windowClass->atom;
}

HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X, int Y,
                            int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                            LPVOID lpParam) {
  UserState& user = User();
  HWND hWnd = 0;
  WNDPROC procedure = nullptr;
  {
    std::lock_guard lock(user.mutex);
    WindowClass* windowClass = FindClass(user, lpClassName);
    if (windowClass == nullptr) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return 0;
    }
    if (hWndParent != 0 && hWndParent != HWND_MESSAGE && user.windows.Find(hWndParent) == nullptr) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    CurrentQueue(user);  // a thread with a window can be posted to
    Window window;
    window.className = windowClass->name;
    window.procedure = procedure = windowClass->info.lpfnWndProc;
    window.threadId = GetCurrentThreadId();
    window.parent = hWndParent == HWND_MESSAGE ? 0 : hWndParent;
    ++windowClass->windows;
    hWnd = user.windows.Insert(std::move(window));
  }
  CREATESTRUCTA create{lpParam,  hInstance, hMenu,       hWndParent,  nHeight, nWidth,
                       Y,        X,         static_cast<LONG>(dwStyle), lpWindowName, lpClassName, dwExStyle};
  if (CallProcedure(procedure, hWnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
    // The procedure refused its creation: the window goes away and the caller gets no handle.
    DestroyWindow(hWnd);
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return hWnd;
}

BOOL WINAPI DestroyWindow(HWND hWnd) {
  UserState& user = User();
  std::vector<HWND> children;
  WNDPROC procedure = nullptr;
  {
    std::lock_guard lock(user.mutex);
    Window* window = FindWindow(user, hWnd);
    if (window == nullptr) return FALSE;
    if (window->threadId != GetCurrentThreadId()) {
      SetLastError(kErrorAccessDenied);  // only the owning thread destroys a window
      return FALSE;
    }
    // Called again from inside its own WM_DESTROY: the window is already on its way out.
    if (window->destroying) return TRUE;
    window->destroying = true;
    procedure = window->procedure;
  }
  CallProcedure(procedure, hWnd, WM_DESTROY, 0, 0);
  {
    std::lock_guard lock(user.mutex);
    children = ChildrenOf(user, hWnd);
  }
  for (HWND child : children) DestroyWindow(child);
  std::lock_guard lock(user.mutex);
  ForgetWindow(user, hWnd);
  return TRUE;
}

BOOL WINAPI IsWindow(HWND hWnd) {
  UserState& user = User();
  std::lock_guard lock(user.mutex);
  return user.windows.Find(hWnd) != nullptr ? TRUE : FALSE;
}

LONG_PTR WINAPI GetWindowLongPtrA(HWND hWnd, int nIndex) {
  UserState& user = User();
  std::lock_guard lock(user.mutex);
  const Window* window = FindWindow(user, hWnd);
  if (window == nullptr) return 0;
  switch (nIndex) {
    case GWLP_USERDATA:
      return window->userData;
    case GWLP_WNDPROC:
      return reinterpret_cast<LONG_PTR>(window->procedure);
    default:
      SetLastError(kErrorInvalidIndex);
      return 0;
  }
}

LONG_PTR WINAPI SetWindowLongPtrA(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
  UserState& user = User();
  std::lock_guard lock(user.mutex);
  Window* window = FindWindow(user, hWnd);
  if (window == nullptr) return 0;
  LONG_PTR previous = 0;
  switch (nIndex) {
    case GWLP_USERDATA:
      previous = std::exchange(window->userData, dwNewLong);
      break;
    case GWLP_WNDPROC:
      previous = reinterpret_cast<LONG_PTR>(
          std::exchange(window->procedure, reinterpret_cast<WNDPROC>(dwNewLong)));
      break;
    default:
      SetLastError(kErrorInvalidIndex);
      return 0;
  }
  // A previous value of 0 is then told apart from a failure by the last error, as in Win32.
  SetLastError(ERROR_SUCCESS);
  return previous;
}

LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM /*wParam*/, LPARAM /*lParam*/) {
  if (Msg == WM_CLOSE) DestroyWindow(hWnd);
  return 0;
}

LRESULT WINAPI CallWindowProcA(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (lpPrevWndFunc == nullptr) {
    SetLastError(kErrorInvalidParameter);
    return 0;
  }
  return lpPrevWndFunc(hWnd, Msg, wParam, lParam);
}

LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  UserState& user = User();
  WNDPROC procedure = nullptr;
  {
    std::lock_guard lock(user.mutex);
    const Window* window = FindWindow(user, hWnd);
    if (window == nullptr) return 0;
    procedure = window->procedure;
  }
  // The procedure runs on the sending thread even for a window of another thread: Pictavo is
  // single-threaded, and a cross-thread send would otherwise need the receiver's message loop.
  return CallProcedure(procedure, hWnd, Msg, wParam, lParam);
}

LRESULT WINAPI DispatchMessageA(const MSG* lpMsg) {
  // Thread messages (no window) are not dispatched.
  if (lpMsg == nullptr || lpMsg->hwnd == 0) return 0;
  return SendMessageA(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

DWORD WINAPI GetWindowThreadProcessId(HWND hWnd, DWORD* lpdwProcessId) {
  UserState& user = User();
  std::lock_guard lock(user.mutex);
  const Window* window = FindWindow(user, hWnd);
  if (window == nullptr) return 0;
  if (lpdwProcessId != nullptr) *lpdwProcessId = static_cast<DWORD>(getpid());
  return window->threadId;
}

}  // extern "C"

namespace Pictavo::Win32 {

std::size_t LiveWindows() {
  UserState& user = User();
  std::lock_guard lock(user.mutex);
  return user.windows.Size();
}

}  // namespace Pictavo::Win32
