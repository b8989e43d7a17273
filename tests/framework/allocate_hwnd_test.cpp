// AllocateHWnd / DeallocateHWnd: a hidden window whose procedure is a method.
#include <gtest/gtest.h>

#include <memory>

#include "message_sink.h"
#include "platform/framework/forms.h"
#include "tests/support/win32_test_hooks.h"

namespace {

using Pictavo::Win32::LiveWindows;

TEST(AllocateHWndTest, SentAndPostedMessagesReachTheMethodWithItsResult) {
  const std::size_t before = LiveWindows();
  {
    MessageSink sink;
    ASSERT_NE(HandleValue(sink.handle), 0u);
    EXPECT_EQ(LiveWindows(), before + 1);
    EXPECT_EQ(SendMessageA(sink.handle, WM_USER + 5, 1, 2), static_cast<LRESULT>(WM_USER + 6));

    ASSERT_TRUE(PostMessageA(sink.handle, WM_USER + 7, 0, 0));
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, 0, 0, 0, PM_REMOVE));
    DispatchMessageA(&msg);
    EXPECT_EQ(sink.received.back(), WM_USER + 7);
  }
  EXPECT_EQ(LiveWindows(), before);
}

TEST(AllocateHWndTest, DeallocateDestroysTheWindowAndLaterMessagesGoNowhere) {
  auto sink = std::make_unique<MessageSink>();
  const HWND wnd = sink->handle;
  ASSERT_TRUE(PostMessageA(wnd, WM_USER, 0, 0));
  DeallocateHWnd(wnd);
  sink->handle = 0;  // the sink's own DeallocateHWnd then meets a handle it never made
  EXPECT_FALSE(IsWindow(wnd));
  EXPECT_EQ(SendMessageA(wnd, WM_USER, 0, 0), 0);
  MSG msg;
  while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  sink.reset();  // under ASan: no message above touched the freed method storage
}

// A method that deallocates its own window while handling a message, as a component freed
// from inside its own event does.
struct SelfDestroyer {
  HWND handle = 0;
  int calls = 0;
  void WndProc(TMessage& message) {
    ++calls;
    if (message.Msg == WM_USER) {
      DeallocateHWnd(handle);
      message.Result = 42;
    }
  }
};

TEST(AllocateHWndTest, MethodMayDeallocateItsOwnWindow) {
  const std::size_t before = LiveWindows();
  SelfDestroyer target;
  target.handle = AllocateHWnd(TWndMethod::Of<&SelfDestroyer::WndProc>(&target));
  const int callsBefore = target.calls;
  EXPECT_EQ(SendMessageA(target.handle, WM_USER, 0, 0), 42);
  EXPECT_FALSE(IsWindow(target.handle));
  EXPECT_EQ(LiveWindows(), before);
  // WM_DESTROY, sent during the deallocation, no longer reached the method.
  EXPECT_EQ(target.calls, callsBefore + 1);
}

TEST(AllocateHWndTest, UnassignedMethodLeavesMessagesToTheDefaultProcedure) {
  const HWND wnd = AllocateHWnd(TWndMethod());
  ASSERT_NE(HandleValue(wnd), 0u);
  EXPECT_EQ(SendMessageA(wnd, WM_USER, 0, 0), DefWindowProcA(wnd, WM_USER, 0, 0));
  DeallocateHWnd(wnd);
  EXPECT_FALSE(IsWindow(wnd));
}

TEST(AllocateHWndTest, WindowsItDidNotMakeAreLeftAlone) {
  const std::size_t before = LiveWindows();
  DeallocateHWnd(0);
  // A form's window is not one of AllocateHWnd's.
  TOwned<TForm> form(new TForm(nullptr));
  DeallocateHWnd(form->Handle());
  EXPECT_TRUE(IsWindow(form->Handle()));
  EXPECT_EQ(LiveWindows(), before + 1);
}

}  // namespace
