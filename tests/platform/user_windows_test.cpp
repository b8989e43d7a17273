// Window classes and windows: creation and destruction messages, window longs, sending and
// dispatching, and what a destroyed window still receives (nothing).
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/linux/win32_hooks.h"
#include "tests/platform/recording_window.h"

namespace {

using Pictavo::Test::ReceivedMessage;
using WindowTest = Pictavo::Test::RecordingWindowTest;

// One window is followed from creation to destruction, with the live-window count compared at both
// ends. The log is read by index, so a stray third message would also fail the size checks.
TEST_F(WindowTest, CreationSendsWmCreateWithTheCreateParametersAndDestructionWmDestroy) {
  int param = 0;
  const std::size_t before = Pictavo::Win32::LiveWindows();
  // Class names compare without regard to case.
  const HWND hwnd = CreateWindowExA(0, "pictavorecordingwindow", "title", WS_POPUP, 1, 2, 3, 4, 0, 0, 0, &param);
  ASSERT_GE(hwnd, 32u);
  EXPECT_EQ(Pictavo::Win32::LiveWindows(), before + 1);
  ASSERT_EQ(Received().size(), 1u);
  EXPECT_EQ(Received()[0].message, UINT{WM_CREATE});
  EXPECT_TRUE(Received()[0].windowValid);
  EXPECT_NE(Received()[0].lParam, 0) << "WM_CREATE carries its CREATESTRUCTA";

  DWORD pid = 0;
  EXPECT_EQ(GetWindowThreadProcessId(hwnd, &pid), GetCurrentThreadId());
  EXPECT_EQ(pid, static_cast<DWORD>(getpid()));

  EXPECT_TRUE(DestroyWindow(hwnd));
  ASSERT_EQ(Received().size(), 2u);
  EXPECT_EQ(Received()[1], (ReceivedMessage{hwnd, WM_DESTROY, 0, 0, true})) << "valid while WM_DESTROY runs";
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(Pictavo::Win32::LiveWindows(), before);
}

// WM_CREATE's record, checked while it is alive.
LRESULT CALLBACK CheckCreate(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The verdict travels back through lpCreateParams, the caller's int: 77 on entry becomes 1 if
  // every field matches and -1 if one differs. If WM_CREATE never arrives it stays 77, so the
  // three outcomes can be told apart.
  if (message == WM_CREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    const bool expected = create != nullptr && *static_cast<int*>(create->lpCreateParams) == 77 && create->x == 1 &&
                          create->y == 2 && create->cx == 3 && create->cy == 4;
    *static_cast<int*>(create->lpCreateParams) = expected ? 1 : -1;
    // 0 lets the creation go on, where -1 would abandon it.
    return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// A procedure that refuses its own creation.
LRESULT CALLBACK RefuseCreate(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Logs into the fixture's shared list before answering, since this class does not use the
  // fixture's Record. The validity of the handle is sampled here, while the message is being
  // handled.
  WindowTest::Received().push_back({hwnd, message, wParam, lParam, IsWindow(hwnd) != FALSE});
  // Answering WM_CREATE with -1 makes CreateWindowExA destroy the window and return a null handle.
  // Other messages get the default treatment.
  return message == WM_CREATE ? -1 : DefWindowProcA(hwnd, message, wParam, lParam);
}

TEST_F(WindowTest, WmCreateSeesTheCreateStructAndMayRefuseTheWindow) {
  const struct {
    const char* name;
    WNDPROC procedure;
  } classes[] = {{"PictavoCheckCreate", &CheckCreate}, {"PictavoRefuseCreate", &RefuseCreate}};
  // Both classes are registered here and unregistered in the last line, so neither name outlives
  // the test when it runs to its end.
  for (const auto& c : classes) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = c.procedure;
    windowClass.lpszClassName = c.name;
    ASSERT_NE(RegisterClassA(&windowClass), 0);
  }
  int param = 77;
  const HWND checked = CreateWindowExA(0, "PictavoCheckCreate", "", 0, 1, 2, 3, 4, 0, 0, 0, &param);
  EXPECT_EQ(param, 1);
  EXPECT_TRUE(DestroyWindow(checked));

  const std::size_t before = Pictavo::Win32::LiveWindows();
  EXPECT_EQ(CreateWindowExA(0, "PictavoRefuseCreate", "", 0, 0, 0, 0, 0, 0, 0, 0, nullptr), 0u);
  EXPECT_EQ(Pictavo::Win32::LiveWindows(), before);
  // Both entries come from RefuseCreate: CheckCreate logs nothing, so the window made first leaves
  // no trace. They are the refused WM_CREATE and the WM_DESTROY that follows it.
  ASSERT_EQ(Received().size(), 2u);
  EXPECT_EQ(Received()[1].message, UINT{WM_DESTROY});
  for (const auto& c : classes) EXPECT_TRUE(UnregisterClassA(c.name, 0));
}

// Each failing call is followed directly by GetLastError, because a later call may overwrite the
// code.
TEST_F(WindowTest, ClassRegistrationFailuresAreReported) {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = &Record;
  // Only the case differs from the fixture's class name, so the two collide.
  windowClass.lpszClassName = "PICTAVORECORDINGWINDOW";
  EXPECT_EQ(RegisterClassA(&windowClass), 0);
  EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);

  EXPECT_EQ(CreateWindowExA(0, "PictavoNoSuchClass", "", 0, 0, 0, 0, 0, 0, 0, 0, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
  EXPECT_EQ(Create(/*parent=*/0x7FFFFFF0u), 0u) << "a parent that is no window";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);

  WNDCLASSA info{};
  EXPECT_TRUE(GetClassInfoA(0, kClassName, &info));
  EXPECT_EQ(info.lpfnWndProc, &Record);
  EXPECT_STREQ(info.lpszClassName, kClassName);

  const HWND hwnd = Create();
  // The refusal depends on hwnd still being alive, so the window may only be destroyed after this
  // line. The class itself stays registered.
  EXPECT_FALSE(UnregisterClassA(kClassName, 0)) << "the class still has a window";
  EXPECT_TRUE(DestroyWindow(hwnd));
}

TEST_F(WindowTest, ADestroyedWindowReceivesNothing) {
  const HWND hwnd = Create();
  // Posted while the window is alive and never fetched, so that DrainQueue below can show that
  // destruction removed it.
  ASSERT_TRUE(PostMessageA(hwnd, WM_USER + 1, 0, 0));
  ASSERT_TRUE(DestroyWindow(hwnd));
  // Drops the creation and destruction messages, so the last check covers only what is tried on
  // the dead handle.
  Received().clear();

  // SendMessageA returns 0 on failure, but 0 is also a legal answer. Clearing the error first ties
  // the code read below to this call.
  SetLastError(0);
  EXPECT_EQ(SendMessageA(hwnd, WM_USER, 1, 2), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_FALSE(PostMessageA(hwnd, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_FALSE(DestroyWindow(hwnd));
  const MSG stale{hwnd, WM_USER, 0, 0, 0, {0, 0}};
  EXPECT_EQ(DispatchMessageA(&stale), 0);
  EXPECT_EQ(GetWindowLongPtrA(hwnd, GWLP_USERDATA), 0);
  EXPECT_TRUE(DrainQueue().empty()) << "messages queued for it went with it";
  EXPECT_TRUE(Received().empty());
}

// The parameter pairs tell the routes apart in the final list: 5 and 6 were sent, 7 and 8
// dispatched, and 9 and 9 must not show up.
TEST_F(WindowTest, SendAndDispatchCallTheProcedureAndReturnItsResult) {
  const HWND hwnd = Create();
  Received().clear();
  EXPECT_EQ(SendMessageA(hwnd, WM_USER, 5, 6), kUserAnswer);
  const MSG msg{hwnd, WM_USER, 7, 8, 0, {0, 0}};
  EXPECT_EQ(DispatchMessageA(&msg), kUserAnswer);
  const MSG threadMessage{0, WM_USER, 9, 9, 0, {0, 0}};
  EXPECT_EQ(DispatchMessageA(&threadMessage), 0) << "a thread message has no procedure";
  EXPECT_EQ(Received(), (std::vector<ReceivedMessage>{{hwnd, WM_USER, 5, 6, true}, {hwnd, WM_USER, 7, 8, true}}));
  EXPECT_TRUE(DestroyWindow(hwnd));
}

// A window procedure gets no context argument, so Subclass finds its predecessor in this global.
// It has to be set before a message reaches Subclass.
WNDPROC gPrevious = nullptr;
LRESULT CALLBACK Subclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Doubles what the original procedure answers.
  return 2 * CallWindowProcA(gPrevious, hwnd, message, wParam, lParam);
}

TEST_F(WindowTest, WindowLongsHoldUserDataAndReplaceTheProcedure) {
  const HWND hwnd = Create();
  // A nonzero error is planted first, so the ERROR_SUCCESS read below must have been set by the
  // call itself.
  SetLastError(ERROR_INVALID_HANDLE);
  EXPECT_EQ(SetWindowLongPtrA(hwnd, GWLP_USERDATA, 1234), 0);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS) << "a previous 0 is told apart from failure";
  EXPECT_EQ(SetWindowLongPtrA(hwnd, GWLP_USERDATA, 99), 1234);
  EXPECT_EQ(GetWindowLongPtrA(hwnd, GWLP_USERDATA), 99);

  // The call hands back the procedure it replaces, which Subclass needs. No message is sent
  // between the swap and the assignment.
  gPrevious = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Subclass)));
  EXPECT_EQ(gPrevious, &Record);
  // The doubled answer proves that both procedures ran: Record gave kUserAnswer and Subclass
  // multiplied it by 2.
  EXPECT_EQ(SendMessageA(hwnd, WM_USER, 0, 0), 2 * kUserAnswer);

  EXPECT_EQ(GetWindowLongPtrA(hwnd, -12345), 0);
  EXPECT_EQ(GetLastError(), 1413u) << "ERROR_INVALID_INDEX";
  // Subclass is still installed, so WM_DESTROY passes through it and gPrevious must still be valid
  // here.
  EXPECT_TRUE(DestroyWindow(hwnd));
}

TEST_F(WindowTest, WmCloseThroughDefWindowProcDestroysTheWindowAndItsChildren) {
  const HWND parent = Create();
  const HWND child = Create(parent);
  ASSERT_GE(child, 32u);
  Received().clear();
  EXPECT_EQ(SendMessageA(parent, WM_CLOSE, 0, 0), 0);
  EXPECT_FALSE(IsWindow(parent));
  EXPECT_FALSE(IsWindow(child));
  // The order is part of the check: the parent hears WM_DESTROY before its child. The child gets
  // no WM_CLOSE of its own, and both handles are still valid while their message is handled.
  EXPECT_EQ(Received(), (std::vector<ReceivedMessage>{{parent, WM_CLOSE, 0, 0, true},
                                                      {parent, WM_DESTROY, 0, 0, true},
                                                      {child, WM_DESTROY, 0, 0, true}}));
}

}  // namespace
