#pragma once
// What every component test shares: a fake Data Source Manager (so the component's
// LoadLibraryA finds "TWAIN_32.DLL"), a recorder standing in for the user at every box, and
// an application hook at the end of the chain that counts the messages reaching it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "component/pictavo.h"
#include "platform/framework/vcl.h"
#include "tests/support/win32_test_hooks.h"
#include "tests/support/box_recorder.h"
#include "tests/support/dib_builder.h"
#include "tests/support/fake_dsm.h"

namespace Pictavo::Test {

using namespace Pictavo;

// A message hook that the application had before any component chained itself in.
struct CountingHook {
  int calls = 0;
  bool handledOnEntry = true;
  void operator()(MSG&, bool& handled) {
    ++calls;
    handledOnEntry = handled;
  }
  TMessageEvent Event() { return TMessageEvent::OfCallable(*this); }
};

// Records what reaches Application->HandleException.
struct ExceptionLog {
  std::vector<std::string> messages;
  std::vector<TObject*> senders;
  void operator()(TObject* sender, const std::exception& e) {
    senders.push_back(sender);
    messages.emplace_back(e.what());
  }
};

inline TOwned<TPictavo> MakePictavo(TComponent* owner = nullptr) { return TOwned<TPictavo>(new TPictavo(owner)); }

// A 2x1 24-bit DIB with the given colours, in a new global block.
inline HGLOBAL TwoPixelDib(std::uint32_t left, std::uint32_t right) {
  return DibToGlobal(BuildDib(MakeDibDescription(2, 1, 24, {left, right})));
}

// What a picture's bitmap shows, 0x00RRGGBB, row 0 first.
inline std::vector<std::uint32_t> PixelsOf(const TBitmap& bitmap) {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
  EXPECT_TRUE(Win32::ReadBitmapPixels(bitmap.Handle(), width, height, pixels));
  return pixels;
}

// Counts calls of a TNotifyEvent and remembers the sender.
struct NotifyCounter {
  int calls = 0;
  TObject* sender = nullptr;
  std::function<void()> action;  // runs inside the event
  void operator()(TObject* s) {
    ++calls;
    sender = s;
    if (action) action();
  }
  TNotifyEvent Event() { return TNotifyEvent::OfCallable(*this); }
};

class ComponentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FPreviousHook = Application->OnMessage;
    FPreviousException = Application->OnException;
    Application->SetMainForm(nullptr);
    Application->OnMessage = baseHook.Event();
    Application->OnException = TExceptionEvent::OfCallable(exceptions);
    baseWindows = Win32::LiveWindows();
#if !defined(_WIN32)  // counted by the Linux stand-in only
    baseBlocks = Win32::LiveGlobalBlocks();
    baseGdi = Win32::LiveGdiObjects();
#endif
  }

  void TearDown() override {
    // Whatever a test did with its components, once they are gone the chain is whole again.
    EXPECT_EQ(Application->OnMessage, baseHook.Event()) << "the application's hook was not restored";
    EXPECT_TRUE(fake.Violations().empty());
    Application->OnMessage = FPreviousHook;
    Application->OnException = FPreviousException;
    Application->SetMainForm(nullptr);
    MSG drain{};
    while (PeekMessageA(&drain, 0, 0, 0, PM_REMOVE)) {
    }
  }

  // Everything the component made is gone again.
  void ExpectNothingLeft() const {
    EXPECT_EQ(Win32::LiveWindows(), baseWindows);
#if !defined(_WIN32)  // counted by the Linux stand-in only
    EXPECT_EQ(Win32::LiveGlobalBlocks(), baseBlocks);
    EXPECT_EQ(Win32::LiveGdiObjects(), baseGdi);
    EXPECT_EQ(Win32::ModuleLoadCount("TWAIN_32.DLL"), 0);
#endif
  }

  // The parent window the last MSG_OPENDSM carried.
  THandle LastParentWindow() const {
    THandle parent = 0;
    for (const LoggedTriplet& t : fake.Log()) {
      if (t.DG == DG_CONTROL && t.DAT == DAT_PARENT && t.MSG == MSG_OPENDSM) parent = t.ParentWindow;
    }
    return parent;
  }

  // The component's hidden window: with no owner form and no main form it is the engine's
  // parent window, which a capability query hands to the manager.
  HWND HiddenWindowOf(TPictavo& pictavo) {
    pictavo.DeviceOnLine();
    return HandleFromValue<HWND>(LastParentWindow());
  }

  // Lets the source report a transfer and runs the application's loop until the queue is
  // empty: the transfers happen inside the component's hook.
  void DeliverXferReady() {
    fake.QueueEvent(TWRC_DSEVENT, MSG_XFERREADY);
    PostMessageA(0, WM_USER + 100, 0, 0);
    Application->ProcessMessages();
  }

  FakeDsm fake;
  BoxRecorder boxes;
  CountingHook baseHook;
  ExceptionLog exceptions;
  std::size_t baseWindows = 0;
  std::size_t baseBlocks = 0;
  std::size_t baseGdi = 0;

 private:
  TMessageEvent FPreviousHook;
  TExceptionEvent FPreviousException;
};

// A component on the fake's one source, "Flatbed", with OnCapture, OnCaptureCancel and
// OnCaptureFailure counted.
class CountedEventsTest : public ComponentTest {
 protected:
  void SetUp() override {
    ComponentTest::SetUp();
    fake.AddSource("Flatbed");
    pictavo = MakePictavo();
    pictavo->SetOnCapture(capture.Event());
    pictavo->SetOnCaptureCancel(cancel.Event());
    pictavo->SetOnCaptureFailure(failure.Event());
  }
  void TearDown() override {
    pictavo.reset();
    ComponentTest::TearDown();
  }

  TOwned<TPictavo> pictavo;
  NotifyCounter capture, cancel, failure;
};

}  // namespace Pictavo::Test
