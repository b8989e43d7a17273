// Per-thread message queues: posting, PostQuitMessage, and retrieval with GetMessageA and
// PeekMessageA under their window and range filters.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <optional>
#include <utility>

#include "platform/linux/user_internal.h"
#include "platform/linux/win32_hooks.h"

namespace {

using namespace Pictavo::Win32::Detail;

std::atomic<DWORD> gNextThreadId{1};
thread_local const DWORD tThreadId = gNextThreadId.fetch_add(1);

// Removes the thread's queue when the thread ends, so that posting to it fails afterwards.
struct QueueRegistration {
  std::shared_ptr<MessageQueue> queue;
  ~QueueRegistration() {
    if (!queue) return;
    UserState& user = User();
    std::lock_guard lock(user.mutex);
    user.queues.erase(tThreadId);
  }
};
thread_local QueueRegistration tQueue;

DWORD MessageTime() {
  static const auto start = std::chrono::steady_clock::now();
  const auto elapsed = std::chrono::steady_clock::now() - start;
  return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

// The queue of a thread, or null when the thread has none; the caller holds the mutex.
MessageQueue* QueueOf(UserState& user, DWORD threadId) {
  auto it = user.queues.find(threadId);
  return it == user.queues.end() ? nullptr : it->second.get();
}

BOOL Post(MessageQueue& queue, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  queue.posted.push_back(MSG{hWnd, Msg, wParam, lParam, MessageTime(), POINT{0, 0}});
  queue.arrived.notify_all();
  return TRUE;
}

struct Filter {
  HWND window;  // 0: any of the thread's; kThreadMessagesOnly: only thread messages
  UINT first;
  UINT last;  // first == last == 0: every message

  bool Matches(const MSG& msg) const {
    if (window == kThreadMessagesOnly ? msg.hwnd != 0 : (window != 0 && msg.hwnd != window)) return false;
    return (first == 0 && last == 0) || (msg.message >= first && msg.message <= last);
  }
};

// Takes (or, with remove false, copies) the first message that passes the filter; WM_QUIT from
// PostQuitMessage only when no posted message does. The caller holds the mutex.
std::optional<MSG> Retrieve(MessageQueue& queue, const Filter& filter, bool remove) {
  for (auto it = queue.posted.begin(); it != queue.posted.end(); ++it) {
    if (!filter.Matches(*it)) continue;
    MSG msg = *it;
    if (remove) queue.posted.erase(it);
    return msg;
  }
  if (queue.quitPosted) {
    if (remove) queue.quitPosted = false;
    return MSG{0, WM_QUIT, static_cast<WPARAM>(queue.quitCode), 0, MessageTime(), POINT{0, 0}};
  }
  return std::nullopt;
}

// A window filter must name a window of this stand-in; the caller holds the mutex.
bool ValidFilterWindow(UserState& user, HWND hWnd) {
  if (hWnd == 0 || hWnd == kThreadMessagesOnly || user.windows.Find(hWnd) != nullptr) return true;
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return false;
}

}  // namespace

namespace Pictavo::Win32::Detail {

MessageQueue& CurrentQueue(UserState& user) {
  if (!tQueue.queue) {
    tQueue.queue = std::make_shared<MessageQueue>();
    user.queues.emplace(tThreadId, tQueue.queue);
  }
  return *tQueue.queue;
}

void DiscardMessagesFor(UserState& user, DWORD threadId, HWND hWnd) {
  if (MessageQueue* queue = QueueOf(user, threadId)) {
    std::erase_if(queue->posted, [hWnd](const MSG& msg) { return msg.hwnd == hWnd; });
  }
}

}  // namespace Pictavo::Win32::Detail

namespace Pictavo::Win32 {

std::chrono::milliseconds SetGetMessageTimeout(std::chrono::milliseconds limit) {
  // A safety net is bounded so that the wait's deadline cannot overflow the clock.
  if (limit != kNoMessageTimeout) {
    limit = std::clamp(limit, std::chrono::milliseconds(0), std::chrono::milliseconds(std::chrono::hours(24)));
  }
  UserState& user = User();
  std::lock_guard lock(user.mutex);
  return std::exchange(user.getMessageLimit, limit);
}

}  // namespace Pictavo::Win32

extern "C" {

DWORD WINAPI GetCurrentThreadId() { return tThreadId; }

BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  UserState& user = User();
  std::lock_guard lock(user.mutex);
  if (hWnd == 0) return Post(CurrentQueue(user), 0, Msg, wParam, lParam);
  const Window* window = user.windows.Find(hWnd);
  MessageQueue* queue = window == nullptr ? nullptr : QueueOf(user, window->threadId);
  // A window being destroyed takes no new messages: they could only be discarded.
  if (queue == nullptr || window->destroying) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return Post(*queue, hWnd, Msg, wParam, lParam);
}

BOOL WINAPI PostThreadMessageA(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam) {
  UserState& user = User();
  std::lock_guard lock(user.mutex);
  // The calling thread always has a queue; another thread has one once it used messages.
  MessageQueue* queue = idThread == tThreadId ? &CurrentQueue(user) : QueueOf(user, idThread);
  if (queue == nullptr) {
    SetLastError(kErrorInvalidThreadId);
    return FALSE;
  }
  return Post(*queue, 0, Msg, wParam, lParam);
}

void WINAPI PostQuitMessage(int nExitCode) {
  UserState& user = User();
  std::lock_guard lock(user.mutex);
  MessageQueue& queue = CurrentQueue(user);
  queue.quitPosted = true;
  queue.quitCode = nExitCode;
  queue.arrived.notify_all();
}

BOOL WINAPI GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
  if (lpMsg == nullptr) {
    SetLastError(kErrorInvalidParameter);
    return -1;
  }
  UserState& user = User();
  std::unique_lock lock(user.mutex);
  if (!ValidFilterWindow(user, hWnd)) return -1;
  MessageQueue& queue = CurrentQueue(user);
  const Filter filter{hWnd, wMsgFilterMin, wMsgFilterMax};
  const bool unlimited = user.getMessageLimit == Pictavo::Win32::kNoMessageTimeout;
  const auto deadline =
      unlimited ? std::chrono::steady_clock::time_point::max() : std::chrono::steady_clock::now() + user.getMessageLimit;
  std::optional<MSG> msg;
  while (!(msg = Retrieve(queue, filter, true))) {
    if (unlimited) {
      queue.arrived.wait(lock);
    } else if (queue.arrived.wait_until(lock, deadline) == std::cv_status::timeout) {
      msg = Retrieve(queue, filter, true);
      if (msg) break;
      std::fprintf(stderr, "GetMessageA: no message arrived within %lld ms; giving up with -1\n",
                   static_cast<long long>(user.getMessageLimit.count()));
      SetLastError(ERROR_INVALID_HANDLE);
      return -1;
    }
  }
  *lpMsg = *msg;
  return msg->message == WM_QUIT ? 0 : TRUE;
}

BOOL WINAPI PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
  if (lpMsg == nullptr) {
    SetLastError(kErrorInvalidParameter);
    return FALSE;
  }
  UserState& user = User();
  std::lock_guard lock(user.mutex);
  if (!ValidFilterWindow(user, hWnd)) return FALSE;
  const auto msg =
      Retrieve(CurrentQueue(user), Filter{hWnd, wMsgFilterMin, wMsgFilterMax}, (wRemoveMsg & PM_REMOVE) != 0);
  if (!msg) return FALSE;
  *lpMsg = *msg;
  return TRUE;
}

// There is no keyboard here, so nothing is ever translated into WM_CHAR.
BOOL WINAPI TranslateMessage(const MSG* /*lpMsg*/) { return FALSE; }

}  // extern "C"
