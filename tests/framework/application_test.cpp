// TApplication: the message loop with its OnMessage hook, Terminate, HandleException.
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "box_recorder.h"
#include "message_sink.h"
#include "platform/framework/forms.h"
#include "tests/support/win32_test_hooks.h"

namespace {

// A private application object per test, so that a Terminated loop does not end the next one.
class ApplicationTest : public ::testing::Test {
 protected:
  TOwned<TApplication> app{new TApplication(nullptr)};
  MessageSink sink;
  std::vector<UINT> offered;
  UINT claimed = 0;  // the message number the hook marks Handled

  void Hook(MSG& msg, bool& handled) {
    offered.push_back(msg.message);
    if (msg.message == claimed) handled = true;
  }
  void InstallHook() { app->OnMessage = TMessageEvent::Of<&ApplicationTest::Hook>(this); }
  void Post(UINT msg) { ASSERT_TRUE(PostMessageA(sink.handle, msg, 0, 0)); }
};

TEST_F(ApplicationTest, HookSeesEveryMessageAndHandledOnesAreNotDispatched) {
  InstallHook();
  claimed = WM_USER + 2;
  Post(WM_USER + 1);
  Post(WM_USER + 2);
  Post(WM_USER + 3);
  app->ProcessMessages();
  EXPECT_EQ(offered, (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_USER + 3}));
  EXPECT_EQ(sink.received, (std::vector<UINT>{WM_USER + 1, WM_USER + 3}));
  MSG msg;
  EXPECT_FALSE(app->ProcessMessage(msg));  // the queue is empty now
}

TEST_F(ApplicationTest, WithoutHookEveryMessageIsDispatched) {
  Post(WM_USER);
  Post(WM_TIMER);
  app->ProcessMessages();
  EXPECT_EQ(sink.received, (std::vector<UINT>{WM_USER, WM_TIMER}));
}

// The hook may replace itself (the component installs its own hook from inside a message).
TEST_F(ApplicationTest, HookReplacedWhileItRunsTakesEffectAtTheNextMessage) {
  struct Replacer {
    TApplication* app;
    int calls = 0;
    void Hook(MSG&, bool&) {
      ++calls;
      app->OnMessage = TMessageEvent();
    }
  } replacer{app.get()};
  app->OnMessage = TMessageEvent::Of<&Replacer::Hook>(&replacer);
  Post(WM_USER);
  Post(WM_USER + 1);
  app->ProcessMessages();
  EXPECT_EQ(replacer.calls, 1);
  EXPECT_EQ(sink.received.size(), 2u);
}

TEST_F(ApplicationTest, RunDispatchesUntilTerminate) {
  InstallHook();
  Post(WM_USER);
  Post(WM_USER + 1);
  app->Terminate();  // WM_QUIT comes after the posted messages
  app->Run();
  EXPECT_TRUE(app->Terminated());
  EXPECT_EQ(sink.received, (std::vector<UINT>{WM_USER, WM_USER + 1}));
  EXPECT_EQ(offered.size(), 2u);  // WM_QUIT is not offered to the hook
}

#if !defined(_WIN32)  // the Linux stand-in's wait limit on an empty queue
TEST_F(ApplicationTest, RunStopsWhenTheQueueCannotDeliver) {
  const auto previous = Pictavo::Win32::SetGetMessageTimeout(std::chrono::milliseconds(0));
  Post(WM_USER);
  app->Run();  // GetMessageA gives -1 once the queue is empty
  Pictavo::Win32::SetGetMessageTimeout(previous);
  EXPECT_TRUE(app->Terminated());
  EXPECT_EQ(sink.received, (std::vector<UINT>{WM_USER}));
}
#endif

// A handler that raises inside Run: the exception is reported and the loop goes on.
TEST_F(ApplicationTest, RunReportsExceptionsAndContinues) {
  struct Thrower {
    void Hook(MSG& msg, bool&) {
      if (msg.message == WM_USER) throw std::runtime_error("handler failed");
    }
  } thrower;
  app->OnMessage = TMessageEvent::Of<&Thrower::Hook>(&thrower);
  BoxRecorder boxes;
  Post(WM_USER);
  Post(WM_USER + 1);
  app->Terminate();
  app->Run();
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "handler failed");
  EXPECT_EQ(sink.received, (std::vector<UINT>{WM_USER + 1}));
}

TEST_F(ApplicationTest, ClosingTheMainFormEndsTheLoop) {
  TOwned<TForm> form(new TForm(nullptr));
  TForm* previousMain = Application->MainForm();
  Application->SetMainForm(form.get());
  SendMessageA(form->Handle(), WM_CLOSE, 0, 0);
  Application->SetMainForm(previousMain);
  EXPECT_TRUE(IsWindow(form->Handle()));  // the form still owns its window
  MSG msg;
  ASSERT_TRUE(app->ProcessMessage(msg));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_TRUE(app->Terminated());
}

// ---- HandleException -------------------------------------------------------------------

class HandleExceptionTest : public ::testing::Test {
 public:
  TOwned<TApplication> app{new TApplication(nullptr)};
  BoxRecorder boxes;
  std::vector<std::string> reported;
  TObject* sender = nullptr;

  void OnException(TObject* s, const std::exception& e) {
    sender = s;
    reported.emplace_back(e.what());
  }
  template <class Raise>
  void HandleFrom(Raise raise) {
    try {
      raise();
    } catch (...) {
      app->HandleException(app.get());
    }
  }
};

TEST_F(HandleExceptionTest, WithoutHandlerShowsAnErrorBoxCaptionedWithTheTitle) {
  app->SetTitle("Scanner App");
  HandleFrom([] { throw ERangeError(); });
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Range check error");
  EXPECT_EQ(boxes.boxes[0].caption, "Scanner App");
  EXPECT_EQ(boxes.boxes[0].style, MB_OK | MB_ICONERROR);
}

TEST_F(HandleExceptionTest, HandlerReceivesTheExceptionAndTheSenderInsteadOfABox) {
  app->OnException = TExceptionEvent::Of<&HandleExceptionTest::OnException>(this);
  HandleFrom([] { throw Exception("bad image"); });
  HandleFrom([] { throw 42; });  // not a std::exception
  EXPECT_EQ(reported, (std::vector<std::string>{"bad image", "Unknown exception"}));
  EXPECT_EQ(sender, app.get());
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(HandleExceptionTest, OutsideACatchBlockNothingHappens) {
  app->HandleException(app.get());
  app->OnException = TExceptionEvent::Of<&HandleExceptionTest::OnException>(this);
  app->HandleException(app.get());
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_TRUE(reported.empty());
}

}  // namespace
