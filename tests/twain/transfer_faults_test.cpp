// The transfer loop against a source that fails under way, and against handlers that pump
// the application's messages while the loop waits for them.
#include "protocol/twain_messages.h"
#include "tests/twain/engine_fixture.h"

namespace Pictavo::Test {
namespace {

using Message = NotifyWindow::Message;

const Message kFailure{WM_TWAIN_FAILURE, 0, 0};
bool IsImage(const Message& m) { return m.Msg == WM_TWAIN_IMAGE && m.WParam != 0; }

class TransferFaultTest : public EngineTest {
 protected:
  void SetUp() override {
    fake.AddSource("Flatbed");
    engine->DCAcquire(true, window.Handle());
    ASSERT_EQ(fake.TwainState(), 5);
    fake.ClearLog();
  }
  void TearDown() override {
    // The images the window received; those the source dropped it freed itself.
    for (const Message& m : window.Messages()) {
      if (IsImage(m)) GlobalFree(HandleFromValue<HGLOBAL>(m.WParam));
    }
  }

  bool Offer() {
    MSG msg{};
    msg.message = 0x0200;
    return engine->ProcessDCMessage(msg, kParentWnd);
  }
  std::vector<UINT> Kinds() const {
    std::vector<UINT> kinds;
    for (const Message& m : window.Messages()) kinds.push_back(m.Msg);
    return kinds;
  }

  NotifyWindow window;
};

// What a handler of the first image does that pumps one message: the source gets it, with
// the request the test queued for that moment.
struct PumpCase {
  const char* name;
  std::function<void(FakeDsm&)> arrange;  // just before the pumped message
  std::vector<UINT> messages;             // what the window receives
  int transfers;
  int resets;
};

class PumpedInsideTheLoop : public TransferFaultTest, public ::testing::WithParamInterface<PumpCase> {};

TEST_P(PumpedInsideTheLoop, TheRunningLoopDecides) {
  for (int i = 0; i < 3; ++i) fake.QueueNewImage();
  bool pumped = false;
  window.OnMessage = [&](const Message&) {
    if (pumped) return;
    pumped = true;
    GetParam().arrange(fake);
    Offer();
  };
  fake.QueueEvent(TWRC_DSEVENT, MSG_XFERREADY);
  EXPECT_TRUE(Offer());
  EXPECT_EQ(Kinds(), GetParam().messages);
  EXPECT_EQ(fake.Count(DG_IMAGE, DAT_IMAGEINFO, MSG_GET), 1) << "a second transfer loop started";
  EXPECT_EQ(fake.Count(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET), GetParam().transfers);
  EXPECT_EQ(fake.Count(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET), GetParam().resets);
  EXPECT_EQ(fake.TwainState(), 2) << fake.Dump();
  boxes.ExpectNone();
}

INSTANTIATE_TEST_SUITE_P(
    Requests, PumpedInsideTheLoop,
    ::testing::Values(
        // Another transfer ready while one runs: the running loop takes every page.
        PumpCase{"XferReady", [](FakeDsm& f) { f.QueueEvent(TWRC_DSEVENT, MSG_XFERREADY); },
                 {WM_TWAIN_IMAGE, WM_TWAIN_IMAGE, WM_TWAIN_IMAGE}, 3, 0},
        // The source asks to be closed: the loop ends after this page, then the cancel.
        PumpCase{"CloseRequest", [](FakeDsm& f) { f.QueueEvent(TWRC_DSEVENT, MSG_CLOSEDSREQ); },
                 {WM_TWAIN_IMAGE, WM_TWAIN_CANCEL}, 1, 1},
        // The source fails to take an event while it transfers: the loop ends after this page
        // and the application hears of the lost pages.
        PumpCase{"EventFailure",
                 [](FakeDsm& f) { f.On(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT).Return(TWRC_FAILURE).Once(); },
                 {WM_TWAIN_IMAGE, WM_TWAIN_FAILURE}, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransferFaultTest, ASingleRefusedEventIsTakenAndThreeInARowTakeTheSourceDown) {
  fake.On(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT).Return(TWRC_FAILURE).Times(2);
  EXPECT_TRUE(Offer());
  EXPECT_TRUE(Offer());
  fake.QueueEvent(TWRC_DSEVENT, MSG_NULL);  // a good answer in between starts the count anew
  EXPECT_TRUE(Offer());
  EXPECT_THAT(window.Messages(), IsEmpty());
  EXPECT_EQ(fake.TwainState(), 5);

  fake.On(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT).Return(TWRC_FAILURE);  // the source is gone
  EXPECT_TRUE(Offer());
  EXPECT_TRUE(Offer());
  EXPECT_EQ(fake.TwainState(), 5) << "two failures are not yet the end";
  EXPECT_TRUE(Offer());
  EXPECT_THAT(window.Messages(), ElementsAre(kFailure));
  EXPECT_EQ(fake.TwainState(), 2);
  EXPECT_EQ(engine->State(), TTwainState::ManagerLoaded);
  fake.ClearLog();
  EXPECT_FALSE(Offer()) << "the conversation has ended";
  EXPECT_THAT(fake.Log(), IsEmpty());
}

TEST_F(TransferFaultTest, ARefusedDisableAfterTheLastPageIsToldAsAFailure) {
  fake.QueueNewImage();
  fake.On(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS).Return(TWRC_FAILURE).Once();
  fake.QueueEvent(TWRC_DSEVENT, MSG_XFERREADY);
  Offer();
  // Each close step once, each refusal explained (the source stays enabled, so closing it and
  // the manager is refused too); the application learns that the acquisition did not end well.
  EXPECT_EQ(fake.Count(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS), 1);
  EXPECT_EQ(fake.Count(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS), 1);
  EXPECT_EQ(fake.Count(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM), 1);
  EXPECT_EQ(boxes.Count(), 3u);
  ASSERT_EQ(window.Messages().size(), 2u);
  EXPECT_TRUE(IsImage(window.Messages()[0]));
  EXPECT_EQ(window.Messages()[1], kFailure);
  EXPECT_EQ(engine->State(), TTwainState::SourceEnabled);
  EXPECT_EQ(fake.TwainState(), 5);
  // Before the engine goes, what is still open is closed from where it really is.
  fake.ClearLog();
  engine->EndConversation();
  EXPECT_EQ(fake.TwainState(), 2) << fake.Dump();
  EXPECT_EQ(engine->State(), TTwainState::ManagerLoaded);
  EXPECT_FALSE(engine->DSMOpen || engine->DSOpen || engine->DSEnabled);
  EXPECT_EQ(boxes.Count(), 3u) << "refusals are not explained twice";
}

}  // namespace
}  // namespace Pictavo::Test
