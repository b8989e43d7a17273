#pragma once
// A window class whose procedure records every message it receives, for the window and
// message tests. Each test gets a fresh class and an empty queue, and must leave no window.
#include <gtest/gtest.h>

#include <vector>

#include "platform/linux/win32_hooks.h"

namespace Pictavo::Test {

struct ReceivedMessage {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  bool windowValid;  // IsWindow(hwnd) while the procedure ran
  bool operator==(const ReceivedMessage&) const = default;
};

class RecordingWindowTest : public ::testing::Test {
 public:
  static constexpr const char* kClassName = "PictavoRecordingWindow";
  // What the procedure answers to WM_USER (to see results come back through Send/Dispatch).
  static constexpr LRESULT kUserAnswer = 0x5A5A;

  void SetUp() override {
    Received().clear();
    DrainQueue();
    FLiveWindows = Pictavo::Win32::LiveWindows();
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &Record;
    windowClass.lpszClassName = kClassName;
    ASSERT_NE(RegisterClassA(&windowClass), 0);
  }

  void TearDown() override {
    EXPECT_EQ(Pictavo::Win32::LiveWindows(), FLiveWindows) << "a test left a window behind";
    EXPECT_TRUE(UnregisterClassA(kClassName, 0));
    DrainQueue();
  }

  static HWND Create(HWND parent = 0, void* createParam = nullptr) {
    return CreateWindowExA(0, kClassName, "test", WS_POPUP, 0, 0, 10, 10, parent, 0, 0, createParam);
  }

  // Takes every message (and a pending quit) off the calling thread's queue.
  static std::vector<MSG> DrainQueue(HWND filter = 0, UINT first = 0, UINT last = 0) {
    std::vector<MSG> taken;
    MSG msg;
    while (PeekMessageA(&msg, filter, first, last, PM_REMOVE)) taken.push_back(msg);
    return taken;
  }

  static std::vector<ReceivedMessage>& Received() {
    static std::vector<ReceivedMessage> received;
    return received;
  }

  // The messages received other than WM_CREATE and WM_DESTROY.
  static std::vector<UINT> ReceivedUserMessages() {
    std::vector<UINT> messages;
    for (const auto& m : Received()) {
      if (m.message != WM_CREATE && m.message != WM_DESTROY) messages.push_back(m.message);
    }
    return messages;
  }

  static LRESULT CALLBACK Record(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Received().push_back({hwnd, message, wParam, lParam, IsWindow(hwnd) != FALSE});
    if (message == WM_USER) return kUserAnswer;
    return DefWindowProcA(hwnd, message, wParam, lParam);
  }

 private:
  std::size_t FLiveWindows = 0;
};

}  // namespace Pictavo::Test
