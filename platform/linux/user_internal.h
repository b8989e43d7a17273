#pragma once
// The state of windows, window classes and message queues, shared by user_windows.cpp and
// user_messages.cpp. One mutex guards all of it; it is never held while a window procedure
// runs, because procedures send, post and destroy windows themselves.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/linux/kernel_internal.h"
#include "platform/linux/win32_api.h"
#include "platform/linux/win32_hooks.h"

namespace Pictavo::Win32::Detail {

// Win32 error codes that only this part of the stand-in reports.
constexpr DWORD kErrorAccessDenied = 5;
constexpr DWORD kErrorInvalidParameter = 87;
constexpr DWORD kErrorInvalidIndex = 1413;
constexpr DWORD kErrorClassDoesNotExist = 1411;
constexpr DWORD kErrorClassHasWindows = 1412;
constexpr DWORD kErrorInvalidThreadId = 1444;

// Passed as a GetMessageA/PeekMessageA window filter: only messages posted to the thread.
constexpr HWND kThreadMessagesOnly = static_cast<HWND>(-1);

struct WindowClass {
  WNDCLASSA info{};  // as registered, without the caller's string pointers
  std::string name;
  ATOM atom = 0;
  std::size_t windows = 0;
};

struct Window {
  std::string className;
  WNDPROC procedure = nullptr;
  LONG_PTR userData = 0;
  DWORD threadId = 0;
  HWND parent = 0;
  bool destroying = false;  // WM_DESTROY is being sent; the handle is still valid
};

struct MessageQueue {
  std::deque<MSG> posted;
  bool quitPosted = false;
  int quitCode = 0;
  std::condition_variable arrived;
};

struct UserState {
  std::mutex mutex;
  std::vector<WindowClass> classes;
  ATOM nextAtom = 0xC000;  // where Win32 puts registered class atoms
  HandleTable<Window> windows{0x00010000};
  std::unordered_map<DWORD, std::shared_ptr<MessageQueue>> queues;
  // How long GetMessageA waits on an empty queue; none, as in Win32, unless a test sets one.
  std::chrono::milliseconds getMessageLimit = Pictavo::Win32::kNoMessageTimeout;
};

UserState& User();

// The calling thread's queue, made on first use and removed when the thread ends.
// The caller holds the mutex.
MessageQueue& CurrentQueue(UserState& user);

// Drops every queued message for a window that is going away. The caller holds the mutex.
void DiscardMessagesFor(UserState& user, DWORD threadId, HWND hWnd);

}  // namespace Pictavo::Win32::Detail
