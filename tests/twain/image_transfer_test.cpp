// The message filter and the native transfers, seen by the manager and by the notification window.
#include "protocol/twain_messages.h"
#include "tests/twain/engine_fixture.h"

namespace Pictavo::Test {
namespace {

using Message = NotifyWindow::Message;

// The announcement expected for an image: the handle travels in wParam and lParam is 0. A handle
// of 0 stands for an image announced without one.
Message Image(THandle handle) { return {WM_TWAIN_IMAGE, handle, 0}; }
const Message kCancel{WM_TWAIN_CANCEL, 0, 0};
const Message kFailure{WM_TWAIN_FAILURE, 0, 0};

// Starts each test with the source enabled, in state 5, and an empty log, so that the expected
// triplets begin with the event the test offers. A test queues images and events in the fake,
// calls Offer, then compares what the window received with what the manager logged.
class ImageTransferTest : public EngineTest {
 protected:
  void SetUp() override {
    fake.AddSource("Flatbed");
    engine->DCAcquire(true, window.Handle());  // with its dialog and FastUI: no configuration
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs from a wrong
    // state.
    ASSERT_EQ(fake.TwainState(), 5);
    fake.ClearLog();
  }
  void TearDown() override {
    // The engine hands the DIBs over without freeing them, so the test releases each one,
    // including those that no window received.
    for (TW_HANDLE dib : images) GlobalFree(dib);
  }

  // One message from the application's queue, offered to the engine.
  bool Offer(UINT message = 0x0200) {
    // Only the message number is filled in; the rest stays zero. The default 0x0200 appears in the
    // expected logs as message=512.
    MSG msg{};
    msg.message = message;
    return engine->ProcessDCMessage(msg, kParentWnd);
  }
  // Queues a DIB in the fake and keeps its handle for TearDown in one step; emplace_back returns
  // the stored element.
  TW_HANDLE NewImage() { return images.emplace_back(fake.QueueNewImage()); }

  NotifyWindow window;
  std::vector<TW_HANDLE> images;  // the DIBs the window received, freed by the test
};

// ---- ProcessDCMessage -----------------------------------------------------------------------

TEST_F(EngineTest, ProcessDCMessageOutsideStateFiveAsksNothing) {
  fake.AddSource("Flatbed");
  for (int state : {2, 3, 4}) {
    // ReachState only climbs, so the engine is taken down before each round. The triplets of that
    // descent vanish too, since ReachState clears the log at its end.
    engine->DCTerminate();
    ReachState(state);
    MSG msg{};
    EXPECT_FALSE(engine->ProcessDCMessage(msg, kParentWnd)) << "state " << state;
    EXPECT_THAT(fake.Log(), IsEmpty()) << "state " << state;
  }
}

// Pairs the return code the source gives for an event with the expected result of
// ProcessDCMessage: true means the source took the message, false that the application must handle
// it itself.
struct EventAnswer {
  TW_UINT16 code;
  bool taken;
};

class ProcessEventAnswers : public ImageTransferTest, public ::testing::WithParamInterface<EventAnswer> {};

TEST_P(ProcessEventAnswers, OnlyANotDSEventAnswerHandsTheMessageOn) {
  // MSG_NULL carries no request from the source, so the return code alone decides. Even
  // TWRC_FAILURE counts as taken, and the state stays 5.
  fake.QueueEvent(GetParam().code, MSG_NULL);
  EXPECT_EQ(Offer(0x0201), GetParam().taken);
  EXPECT_THAT(fake.Texts(), ElementsAre("CONTROL/EVENT/PROCESSEVENT S message=513"));
  EXPECT_THAT(window.Messages(), IsEmpty());
  EXPECT_EQ(fake.TwainState(), 5);
}

INSTANTIATE_TEST_SUITE_P(Codes, ProcessEventAnswers,
                         ::testing::Values(EventAnswer{TWRC_NOTDSEVENT, false}, EventAnswer{TWRC_DSEVENT, true},
                                           EventAnswer{TWRC_FAILURE, true}, EventAnswer{TWRC_SUCCESS, true}));

TEST_F(ImageTransferTest, ProcessEventHandsTheSourceTheApplicationsMessage) {
  MSG msg{};
  msg.message = 0x0100;
  fake.On(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT).Fill([&msg](TW_MEMREF data) {
    const auto* event = static_cast<TDCEvent*>(data);
    // Compares addresses, not contents: the source must get the caller's own MSG, not a copy.
    EXPECT_EQ(event->pEvent, &msg);
  });
  engine->ProcessDCMessage(msg, kParentWnd);
  // Makes sure the check inside the callback has run; without a request it would be skipped
  // silently.
  EXPECT_EQ(fake.Count(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT), 1);
}

// ---- The transfer loop ----------------------------------------------------------------------

TEST_F(ImageTransferTest, ThreeImagesEachArriveWithTheirOwnHandle) {
  const TW_HANDLE first = NewImage();
  const TW_HANDLE second = NewImage();
  const TW_HANDLE third = NewImage();
  fake.QueueEvent(TWRC_DSEVENT, MSG_XFERREADY);
  EXPECT_TRUE(Offer());
  EXPECT_THAT(window.Messages(),
              ElementsAre(Image(HandleValue(first)), Image(HandleValue(second)), Image(HandleValue(third))));
  // Image information is asked for once, before the first transfer. Each image then takes one GET
  // and one ENDXFER, and after the third the engine disables the source, closes it and closes the
  // manager.
  EXPECT_THAT(fake.Texts(), ElementsAre("CONTROL/EVENT/PROCESSEVENT S message=512", "IMAGE/IMAGEINFO/GET S",
                                        "IMAGE/IMAGENATIVEXFER/GET S", "CONTROL/PENDINGXFERS/ENDXFER S",
                                        "IMAGE/IMAGENATIVEXFER/GET S", "CONTROL/PENDINGXFERS/ENDXFER S",
                                        "IMAGE/IMAGENATIVEXFER/GET S", "CONTROL/PENDINGXFERS/ENDXFER S",
                                        "CONTROL/USERINTERFACE/DISABLEDS S ShowUI=0 ModalUI=0 hParent=4711",
                                        "CONTROL/IDENTITY/CLOSEDS - \"Flatbed\"",
                                        "CONTROL/PARENT/CLOSEDSM - parent=4711"));
  // The DIBs passed to the window: the engine neither frees nor keeps them.
  for (TW_HANDLE dib : images) EXPECT_NE(GlobalSize(dib), 0u);
  EXPECT_EQ(fake.TwainState(), 2);
  boxes.ExpectNone();
  // The conversation has ended: messages are no longer offered to the source.
  fake.ClearLog();
  EXPECT_FALSE(Offer());
  EXPECT_THAT(fake.Log(), IsEmpty());
}

TEST_F(ImageTransferTest, AnUnknownNumberOfTransfersGoesOnUntilTheSourceSaysNone) {
  engine->FXferCount = -1;  // any number: the source decides
  // SetUp has already acquired with the former count, so the conversation is closed and started
  // again for the new one to apply from the beginning.
  engine->DCTerminate();
  engine->DCAcquire(false, window.Handle());
  fake.ClearLog();
  for (int i = 0; i < 3; ++i) NewImage();
  // One count is given per ENDXFER. 0xFFFF says that more will follow without saying how many, so
  // the loop goes on twice and stops at 0, after three images.
  fake.QueuePendingCounts({0xFFFF, 0xFFFF, 0});
  fake.QueueEvent(TWRC_DSEVENT, MSG_XFERREADY);
  Offer();
  EXPECT_EQ(window.Messages().size(), 3u);
  EXPECT_EQ(fake.Count(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER), 3);
  EXPECT_EQ(fake.Count(DG_IMAGE, DAT_IMAGEINFO, MSG_GET), 1);
}

// What the source says at the end of each page is there for the next page's handler.
TEST_F(ImageTransferTest, EachPageKnowsThePagesTheSourceSaidWereStillToCome) {
  engine->FXferCount = -1;
  engine->DCTerminate();
  engine->DCAcquire(false, window.Handle());
  for (int i = 0; i < 4; ++i) NewImage();
  fake.QueuePendingCounts({3, 0xFFFF, 1, 0});
  std::vector<std::int32_t> seen;
  // The callback runs while the page's message is being handled, before the ENDXFER of that page.
  // Page one therefore sees -1, page two the 3 answered after page one, page three -1 for 0xFFFF
  // and page four 1. The final 0 is visible only after the loop.
  window.OnMessage = [&](const NotifyWindow::Message&) { seen.push_back(engine->PagesToCome()); };
  fake.QueueEvent(TWRC_DSEVENT, MSG_XFERREADY);
  Offer();
  EXPECT_THAT(seen, ElementsAre(-1, 3, -1, 1)) << "nothing said before the first page; 0xFFFF is not known";
  EXPECT_EQ(engine->PagesToCome(), 0);
}

// Pairs the handle the source writes with the wParam the window must get.
struct HandleCase {
  THandle stored;  // the whole TW_HANDLE the source writes
  WPARAM sent;
};

class TransferredHandles : public ImageTransferTest, public ::testing::WithParamInterface<HandleCase> {};

// Values below 32 become 0, yet the message is still WM_TWAIN_IMAGE: 31 arrives as 0, while 32
// arrives unchanged.
TEST_P(TransferredHandles, HandlesBelowThirtyTwoAreNotPassedOn) {
  fake.QueueTransferHandle(GetParam().stored);
  fake.QueueEvent(TWRC_DSEVENT, MSG_XFERREADY);
  Offer();
  EXPECT_THAT(window.Messages(), ElementsAre(Message{WM_TWAIN_IMAGE, GetParam().sent, 0}));
}

// 31 and 32 lie on either side of the limit. The values with the top bit set guard against a
// signed comparison, which on 32 bits would take 0xFFFFFFFF for -1 and turn it into 0.
INSTANTIATE_TEST_SUITE_P(Values, TransferredHandles,
                         ::testing::Values(HandleCase{0, 0}, HandleCase{31, 0}, HandleCase{32, 32},
                                           HandleCase{0x80000000u, 0x80000000u},
                                           HandleCase{0xFFFFFFFFu, 0xFFFFFFFFu}
#if UINTPTR_MAX > 0xFFFFFFFFu
                                           ,
                                           // On 64 bits the handle is read and passed on whole: high
                                           // bits set over low bits below 32 still make a handle.
                                           HandleCase{0x100000001Fu, 0x100000001Fu},
                                           HandleCase{UINTPTR_MAX, UINTPTR_MAX}
#endif
                                           ));

TEST_F(ImageTransferTest, ACancelledTransferIsAnnouncedAndEnded) {
  fake.QueueTransferResult(TWRC_CANCEL);
  fake.QueueEvent(TWRC_DSEVENT, MSG_XFERREADY);
  Offer();
  EXPECT_THAT(window.Messages(), ElementsAre(kCancel));
  // A single GET: unlike a failure, a cancel is not tried again. The transfer is still ended
  // before the engine goes down to state 2.
  EXPECT_EQ(fake.Count(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET), 1);
  EXPECT_EQ(fake.Count(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER), 1);
  EXPECT_EQ(fake.TwainState(), 2);
}

TEST_F(ImageTransferTest, AFailedAttemptIsRetriedWithinOneTransfer) {
  // Queued results are used up in order, so the first attempt fails and the second gets the DIB.
  fake.QueueTransferResult(TWRC_FAILURE);
  const TW_HANDLE dib = NewImage();
  fake.QueueEvent(TWRC_DSEVENT, MSG_XFERREADY);
  Offer();
  EXPECT_THAT(window.Messages(), ElementsAre(kFailure, Image(HandleValue(dib))));
  // Both attempts come before the one end of transfer.
  EXPECT_THAT(fake.SourceTexts(),
              ElementsAre("CONTROL/EVENT/PROCESSEVENT S message=512", "IMAGE/IMAGEINFO/GET S",
                          "IMAGE/IMAGENATIVEXFER/GET S", "IMAGE/IMAGENATIVEXFER/GET S",
                          "CONTROL/PENDINGXFERS/ENDXFER S",
                          "CONTROL/USERINTERFACE/DISABLEDS S ShowUI=0 ModalUI=0 hParent=4711"));
}

TEST_F(ImageTransferTest, AnUndefinedAnswerIsAnnouncedAsAnImageWithoutHandleAndRetried) {
  // This code is neither success, cancel nor failure. The window gets an image message with handle
  // 0 instead of kFailure, and the next attempt delivers the DIB.
  fake.QueueTransferResult(TWRC_INFONOTSUPPORTED);
  const TW_HANDLE dib = NewImage();
  fake.QueueEvent(TWRC_DSEVENT, MSG_XFERREADY);
  Offer();
  EXPECT_THAT(window.Messages(), ElementsAre(Image(0), Image(HandleValue(dib))));
}

TEST_F(ImageTransferTest, ASourceThatKeepsFailingIsGivenThreeAttempts) {
  // Nothing queued: every native transfer fails.
  fake.QueueEvent(TWRC_DSEVENT, MSG_XFERREADY);
  Offer();
  // Each failed attempt is announced on its own, so one transfer can send three failures, but it
  // is ended only once.
  EXPECT_THAT(window.Messages(), ElementsAre(kFailure, kFailure, kFailure));
  EXPECT_THAT(fake.SourceTexts(),
              ElementsAre("CONTROL/EVENT/PROCESSEVENT S message=512", "IMAGE/IMAGEINFO/GET S",
                          "IMAGE/IMAGENATIVEXFER/GET S", "IMAGE/IMAGENATIVEXFER/GET S", "IMAGE/IMAGENATIVEXFER/GET S",
                          "CONTROL/PENDINGXFERS/ENDXFER S",
                          "CONTROL/USERINTERFACE/DISABLEDS S ShowUI=0 ModalUI=0 hParent=4711"));
  EXPECT_EQ(fake.TwainState(), 2);
}

TEST_F(ImageTransferTest, ARefusedEndOfTransferEndsTheAcquisition) {
  const TW_HANDLE first = NewImage();
  NewImage();
  // Only the first ENDXFER is refused. The second one in the log belongs to the way down and is
  // answered normally.
  fake.On(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER).Return(TWRC_FAILURE).Once();
  fake.QueueEvent(TWRC_DSEVENT, MSG_XFERREADY);
  EXPECT_TRUE(Offer());
  // No image for the transfer still pending; the application learns that it is lost.
  EXPECT_THAT(window.Messages(), ElementsAre(Image(HandleValue(first)), kFailure));
  // The second queued image is never asked for: the engine cannot go on to it while the first
  // transfer has not been ended.
  EXPECT_EQ(fake.Count(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET), 1);
  // The way down of the TWAIN standard: the transfer ended, what is pending reset, then the
  // source disabled and closed and the manager closed, each once.
  EXPECT_THAT(fake.SourceTexts(),
              ElementsAre("CONTROL/EVENT/PROCESSEVENT S message=512", "IMAGE/IMAGEINFO/GET S",
                          "IMAGE/IMAGENATIVEXFER/GET S", "CONTROL/PENDINGXFERS/ENDXFER S",
                          "CONTROL/PENDINGXFERS/ENDXFER S", "CONTROL/PENDINGXFERS/RESET S",
                          "CONTROL/USERINTERFACE/DISABLEDS S ShowUI=0 ModalUI=0 hParent=4711"));
  EXPECT_EQ(fake.Count(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM), 1);
  EXPECT_EQ(fake.TwainState(), 2);
  // The engine's own state must agree with the fake's state 2: manager loaded but not open.
  EXPECT_EQ(engine->State(), TTwainState::ManagerLoaded);
  boxes.ExpectNone();
}

TEST_F(ImageTransferTest, WithoutImageInformationTheReadySourceIsTakenDown) {
  NewImage();
  // The refusal comes before any transfer has begun, which is why the expected log has a RESET but
  // neither a GET for the image nor an ENDXFER.
  fake.On(DG_IMAGE, DAT_IMAGEINFO, MSG_GET).Return(TWRC_FAILURE).Once();
  fake.QueueEvent(TWRC_DSEVENT, MSG_XFERREADY);
  EXPECT_TRUE(Offer());
  // No transfer, and no source left waiting in state 6: the pending transfers are reset and
  // the conversation closed; the application hears of the failure.
  EXPECT_THAT(window.Messages(), ElementsAre(kFailure));
  EXPECT_THAT(fake.SourceTexts(), ElementsAre("CONTROL/EVENT/PROCESSEVENT S message=512", "IMAGE/IMAGEINFO/GET S",
                                              "CONTROL/PENDINGXFERS/RESET S",
                                              "CONTROL/USERINTERFACE/DISABLEDS S ShowUI=0 ModalUI=0 hParent=4711"));
  // SourceTexts holds only what was addressed to the source, so the closing of the manager is
  // checked in the full log.
  EXPECT_EQ(fake.Texts().back(), "CONTROL/PARENT/CLOSEDSM - parent=4711");
  EXPECT_EQ(fake.TwainState(), 2);
  boxes.ExpectNone();
  fake.ClearLog();
  EXPECT_FALSE(Offer());
  EXPECT_THAT(fake.Log(), IsEmpty());
}

TEST_F(ImageTransferTest, ACloseRequestEndsTheConversationBeforeTheCancelArrives) {
  int stateAtCancel = 0;
  // Reads the fake's state at the moment the message arrives; looking after Offer could not tell
  // which came first. The initial 0 is not a state the test accepts, so a missing message fails as
  // well.
  window.OnMessage = [&](const Message&) { stateAtCancel = fake.TwainState(); };
  fake.QueueEvent(TWRC_DSEVENT, MSG_CLOSEDSREQ);
  EXPECT_TRUE(Offer());
  EXPECT_THAT(window.Messages(), ElementsAre(kCancel));
  EXPECT_EQ(stateAtCancel, 2);
  EXPECT_EQ(fake.Texts().back(), "CONTROL/PARENT/CLOSEDSM - parent=4711");
}

TEST_F(ImageTransferTest, TheSourcesRequestCountsWhateverTheReturnCode) {
  // The return code and the request are judged separately: TWRC_NOTDSEVENT still hands the message
  // back to the application, so Offer is false, while the close request is carried out all the
  // same.
  fake.QueueEvent(TWRC_NOTDSEVENT, MSG_CLOSEDSREQ);
  EXPECT_FALSE(Offer());
  EXPECT_THAT(window.Messages(), ElementsAre(kCancel));
  EXPECT_EQ(fake.TwainState(), 2);
}

TEST_F(ImageTransferTest, AVanishedNotificationWindowDoesNotStopTheTransfer) {
  NewImage();
  NewImage();
  // The engine keeps the handle it got in SetUp, which now names no window. Both images must still
  // be fetched and the conversation closed.
  window.Destroy();
  fake.QueueEvent(TWRC_DSEVENT, MSG_XFERREADY);
  EXPECT_TRUE(Offer());
  EXPECT_EQ(fake.Count(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET), 2);
  EXPECT_EQ(fake.TwainState(), 2);
}

// ---- Virtual slots ------------------------------------------------------------------------

TEST(TransferSlots, EachStepGoesThroughItsSlot) {
  // Writes down each call, then lets the base class do the work, except in GetCompleteImage, where
  // nothing is passed on. This shows that the loop around it runs by itself.
  struct Recording : TTwain {
    using TTwain::TTwain;
    std::vector<std::string> calls;
    void DCTransferImage(THandle parent) override {
      calls.push_back("DCTransferImage " + std::to_string(parent));
      TTwain::DCTransferImage(parent);
    }
    void GetCompleteImage(THandle parent) override {
      calls.push_back("GetCompleteImage " + std::to_string(parent));  // transfers nothing itself
    }
    void DCTerminate() override {
      calls.push_back("DCTerminate");
      TTwain::DCTerminate();
    }
  };
  // Declared before the engine, so it is destroyed after it.
  FakeDsm fake;
  fake.AddSource("Flatbed");
  auto engine = MakeEngine<Recording>();
  engine->DCAcquire(true, 0);
  // The first ENDXFER leaves one transfer pending and the second none, which gives exactly two
  // GetCompleteImage calls.
  fake.QueuePendingCounts({1, 0});
  fake.QueueEvent(TWRC_DSEVENT, MSG_XFERREADY);
  MSG msg{};
  // 321 is not the parent the engine was created with, so finding it in the calls shows that the
  // argument is handed down from step to step.
  engine->ProcessDCMessage(msg, 321);
  EXPECT_THAT(engine->calls,
              ElementsAre("DCTransferImage 321", "GetCompleteImage 321", "GetCompleteImage 321", "DCTerminate"));
  // The request for the image comes from the base GetCompleteImage, which the override replaces,
  // so none may reach the source.
  EXPECT_EQ(fake.Count(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET), 0);
}

}  // namespace
}  // namespace Pictavo::Test
