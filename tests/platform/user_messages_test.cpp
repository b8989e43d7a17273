// Message queues: order, window and range filters, WM_QUIT, per-thread queues and the
// GetMessageA limit on an empty queue.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/linux/win32_hooks.h"
#include "tests/platform/recording_window.h"
#include "tests/support/message_safety_net.h"

namespace {

using MessageTest = Pictavo::Test::RecordingWindowTest;
constexpr HWND kThreadOnly = static_cast<HWND>(-1);  // filter: messages posted to the thread only

struct Posted {
  int window;  // 0: the thread, 1 or 2: the test windows
  UINT message;
};

TEST_F(MessageTest, PeekTakesMessagesInOrderUnderItsFilters) {
  const HWND windows[] = {0, Create(), Create()};
  const Posted posted[] = {{1, WM_USER + 1}, {0, WM_USER + 2}, {2, WM_USER + 3},
                           {1, WM_APP},      {0, WM_TIMER},    {2, WM_USER + 1}};
  const struct {
    const char* name;
    HWND filter;
    UINT first;
    UINT last;
    std::vector<int> taken;  // indexes into posted, in the order they come out
  } cases[] = {
      {"everything", 0, 0, 0, {0, 1, 2, 3, 4, 5}},
      {"one window", windows[1], 0, 0, {0, 3}},
      {"thread only", kThreadOnly, 0, 0, {1, 4}},
      {"range", 0, WM_USER + 1, WM_USER + 2, {0, 1, 5}},
      {"single message", 0, WM_TIMER, WM_TIMER, {4}},
      {"window and range", windows[2], WM_USER + 3, WM_APP, {2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const Posted& p : posted) ASSERT_TRUE(PostMessageA(windows[p.window], p.message, p.window, 0));
    std::vector<int> taken;
    for (const MSG& msg : DrainQueue(c.filter, c.first, c.last)) {
      for (int i = 0; i < static_cast<int>(std::size(posted)); ++i) {
        if (windows[posted[i].window] == msg.hwnd && posted[i].message == msg.message) taken.push_back(i);
      }
    }
    EXPECT_EQ(taken, c.taken);
    EXPECT_EQ(DrainQueue().size(), std::size(posted) - c.taken.size()) << "the others stayed queued";
  }
  EXPECT_TRUE(DestroyWindow(windows[1]));
  EXPECT_TRUE(DestroyWindow(windows[2]));
}

TEST_F(MessageTest, NoRemoveLeavesTheMessageAndGetTakesIt) {
  const HWND hwnd = Create();
  ASSERT_TRUE(PostMessageA(hwnd, WM_USER, 11, 22));
  MSG peeked{};
  ASSERT_TRUE(PeekMessageA(&peeked, 0, 0, 0, PM_NOREMOVE));
  MSG got{};
  ASSERT_EQ(GetMessageA(&got, hwnd, 0, 0), TRUE);
  for (const MSG& msg : {peeked, got}) {
    EXPECT_EQ(msg.hwnd, hwnd);
    EXPECT_EQ(msg.message, UINT{WM_USER});
    EXPECT_EQ(msg.wParam, 11u);
    EXPECT_EQ(msg.lParam, 22);
  }
  EXPECT_FALSE(PeekMessageA(&peeked, 0, 0, 0, PM_REMOVE));
  EXPECT_TRUE(DestroyWindow(hwnd));
}

TEST_F(MessageTest, QuitComesAfterThePostedMessagesAndPassesEveryFilter) {
  const HWND hwnd = Create();
  PostQuitMessage(3);
  ASSERT_TRUE(PostMessageA(hwnd, WM_USER, 0, 0));
  MSG msg{};
  // A filter that matches none of the posted messages still lets WM_QUIT through, but only
  // PM_REMOVE takes it away.
  ASSERT_TRUE(PeekMessageA(&msg, 0, WM_TIMER, WM_TIMER, PM_NOREMOVE));
  EXPECT_EQ(msg.message, UINT{WM_QUIT});
  ASSERT_EQ(GetMessageA(&msg, 0, 0, 0), TRUE);
  EXPECT_EQ(msg.message, UINT{WM_USER}) << "the posted message comes first";
  EXPECT_EQ(GetMessageA(&msg, hwnd, WM_TIMER, WM_TIMER), 0);
  EXPECT_EQ(msg.message, UINT{WM_QUIT});
  EXPECT_EQ(msg.wParam, 3u);
  EXPECT_FALSE(PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) << "the quit was taken";
  EXPECT_TRUE(DestroyWindow(hwnd));
}

TEST_F(MessageTest, EachThreadHasItsOwnQueue) {
  const DWORD mainThread = GetCurrentThreadId();
  constexpr UINT kWindowReady = WM_APP + 1;
  constexpr UINT kAnswer = WM_APP + 2;
  DWORD workerThread = 0;
  std::jthread worker([&] {
    workerThread = GetCurrentThreadId();
    const HWND hwnd = Create();
    PostThreadMessageA(mainThread, kWindowReady, hwnd, 0);
    // Blocks until the main thread posts to our window; the procedure records it, and the
    // worker reports what it received.
    MSG msg{};
    const BOOL got = GetMessageA(&msg, 0, 0, 0);
    const LRESULT answer = DispatchMessageA(&msg);
    PostThreadMessageA(mainThread, kAnswer, static_cast<WPARAM>(got), answer);
    DestroyWindow(hwnd);
  });
  MSG msg{};
  ASSERT_EQ(GetMessageA(&msg, kThreadOnly, kWindowReady, kWindowReady), TRUE);
  const HWND workerWindow = static_cast<HWND>(msg.wParam);
  ASSERT_GE(workerWindow, 32u);
  EXPECT_EQ(GetWindowThreadProcessId(workerWindow, nullptr), workerThread);
  EXPECT_NE(workerThread, mainThread);

  ASSERT_TRUE(PostMessageA(workerWindow, WM_USER, 0, 0));
  EXPECT_FALSE(PeekMessageA(&msg, 0, WM_USER, WM_USER, PM_NOREMOVE)) << "it went to the worker's queue";
  ASSERT_EQ(GetMessageA(&msg, 0, kAnswer, kAnswer), TRUE);
  EXPECT_EQ(msg.wParam, WPARAM{TRUE});
  EXPECT_EQ(msg.lParam, kUserAnswer) << "the worker dispatched WM_USER to its window";
  worker.join();

  // The worker is gone, and so is its queue.
  EXPECT_FALSE(PostThreadMessageA(workerThread, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), 1444u) << "ERROR_INVALID_THREAD_ID";
}

TEST_F(MessageTest, GetMessageGivesUpOnAQueueThatStaysEmpty) {
  const auto previous = Pictavo::Win32::SetGetMessageTimeout(std::chrono::milliseconds(20));
  MSG msg{};
  testing::internal::CaptureStderr();
  const BOOL result = GetMessageA(&msg, 0, 0, 0);
  const std::string warning = testing::internal::GetCapturedStderr();
  Pictavo::Win32::SetGetMessageTimeout(previous);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_NE(warning.find("GetMessageA"), std::string::npos) << warning;
  EXPECT_EQ(std::count(warning.begin(), warning.end(), '\n'), 1) << "one line";
}

// A scanner that warms up before its first page: the program's loop waits for it however long
// that takes. The page here comes after a moment, from another thread, with the programs' own
// setting in force (the test programs' safety net set aside).
TEST_F(MessageTest, ProgramsWaitForAMessageWithoutLimit) {
  ASSERT_EQ(Pictavo::Test::ProgramMessageTimeout(), Pictavo::Win32::kNoMessageTimeout)
      << "programs must not give up waiting: " << Pictavo::Test::ProgramMessageTimeout().count() << " ms";
  const auto safetyNet = Pictavo::Win32::SetGetMessageTimeout(Pictavo::Test::ProgramMessageTimeout());
  const DWORD self = GetCurrentThreadId();
  std::thread warmUp([self] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    PostThreadMessageA(self, WM_USER + 7, 12, 0);
  });
  MSG msg{};
  const BOOL result = GetMessageA(&msg, 0, 0, 0);
  warmUp.join();
  Pictavo::Win32::SetGetMessageTimeout(safetyNet);
  EXPECT_EQ(result, TRUE);
  EXPECT_EQ(msg.message, UINT{WM_USER + 7});
  EXPECT_EQ(msg.wParam, WPARAM{12});
}

TEST_F(MessageTest, RetrievalWithAFilterWindowThatIsNoWindowFails) {
  MSG msg{};
  EXPECT_EQ(GetMessageA(&msg, 0x7FFFFFF0u, 0, 0), -1);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_FALSE(PeekMessageA(&msg, 0x7FFFFFF0u, 0, 0, PM_REMOVE));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

}  // namespace
