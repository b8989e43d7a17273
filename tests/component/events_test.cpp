// The hidden window's procedure: each transfer the source reports becomes the right event,
// every DIB is released by exactly one party, and exceptions in the image path are reported
// through the application while the acquisition goes on.
#include <limits>

#include "tests/component/component_fixture.h"
#include "tests/support/dib_builder.h"

namespace Pictavo::Test {
namespace {

// Stands in for an application's OnRawData handler, which owns the DIB it is given and has to free
// it.
struct RawDataRecorder {
  std::vector<THandle> handles;
  // Turn it off when the handle names no real block, as freeing it would then be an error.
  bool freeThem = true;
  void operator()(TObject*, THandle hDIB) {
    handles.push_back(hDIB);
    if (freeThem && hDIB != 0) GlobalFree(HandleFromValue<HGLOBAL>(hDIB));
  }
  // Tests read the handles from this object after the run, so it must stay alive for as long as a
  // transfer can fire the event.
  TPctRawDataEvent Event() { return TPctRawDataEvent::OfCallable(*this); }
};

class EventsTest : public CountedEventsTest {
 protected:
  // One acquisition of whatever the test queued.
  void Acquire() {
    // acquire returns with the source enabled, state 5 in TWAIN's numbering. The transfers run
    // inside DeliverXferReady, and state 2 afterwards means source and manager are closed again. A
    // failed ASSERT leaves only this helper, so the test's own checks still run.
    pictavo->acquire(false);
    ASSERT_EQ(fake.TwainState(), 5);
    DeliverXferReady();
    ASSERT_EQ(fake.TwainState(), 2) << fake.Dump();
  }
};

// One acquisition with three different outcomes: each must fire its own event exactly once, with
// the component as sender, and the later failure and cancel must leave the first page's picture in
// place.
TEST_F(EventsTest, ImagesCancelsAndFailuresBecomeTheirEvents) {
  fake.QueueImage(TwoPixelDib(0xFF0000, 0x00FF00));
  fake.QueueTransferResult(TWRC_FAILURE);
  fake.QueueTransferResult(TWRC_CANCEL);
  fake.QueuePendingCounts({1, 0});
  Acquire();
  EXPECT_EQ(capture.calls, 1);
  EXPECT_EQ(capture.sender, pictavo.get());
  EXPECT_EQ(failure.calls, 1);
  EXPECT_EQ(failure.sender, pictavo.get());
  EXPECT_EQ(cancel.calls, 1);
  EXPECT_EQ(cancel.sender, pictavo.get());
  EXPECT_THAT(PixelsOf(*pictavo->picture), ::testing::ElementsAre(0xFF0000u, 0x00FF00u));
  EXPECT_TRUE(exceptions.messages.empty());
}

TEST_F(EventsTest, RawDataTakesTheImageInsteadOfPicture) {
  fake.QueueImage(TwoPixelDib(0x112233, 0x445566));
  Acquire();
  ASSERT_EQ(capture.calls, 1);
  // Kept to show that the second page, taken by OnRawData, does not touch the picture left by the
  // first.
  const HBITMAP first = pictavo->picture->Handle();

  RawDataRecorder raw;
  pictavo->SetOnRawData(raw.Event());
  const HGLOBAL dib = TwoPixelDib(1, 2);
  fake.QueueImage(dib);
  Acquire();
  // The very handle the source gave arrives, not a copy of the DIB.
  EXPECT_THAT(raw.handles, ::testing::ElementsAre(HandleValue(dib)));
  EXPECT_EQ(capture.calls, 1) << "OnCapture fired although OnRawData is assigned";
  EXPECT_EQ(pictavo->picture->Handle(), first);
}

// A page's bitmap is larger than its DIB: the previous page's goes before the next one is made,
// so that a batch never holds two pages' bitmaps at once.
TEST_F(EventsTest, TheNextPagesBitmapIsMadeOnceThePreviousOneIsGone) {
  std::vector<std::size_t> mostAtOnce;
  std::vector<HBITMAP> pictures;
  capture.action = [&] {
    // Each call gives the highest number of live bitmaps since the call before and starts counting
    // afresh. Making the second page's bitmap before deleting the first would read 2 here.
    mostAtOnce.push_back(Win32::MostLiveBitmaps());
    pictures.push_back(pictavo->picture->Handle());
  };
  fake.QueueImage(TwoPixelDib(0x112233, 0x445566));
  fake.QueueImage(TwoPixelDib(0x778899, 0xAABBCC));
  fake.QueueImage(TwoPixelDib(0xDDEEFF, 0x000000));
  fake.QueuePendingCounts({2, 1, 0});
  Win32::MostLiveBitmaps();  // counting from here
  Acquire();
  ASSERT_EQ(capture.calls, 3);
  EXPECT_THAT(mostAtOnce, ::testing::ElementsAre(1u, 1u, 1u));
  EXPECT_THAT(PixelsOf(*pictavo->picture), ::testing::ElementsAre(0xDDEEFFu, 0u));
  BITMAP info{};
  // GetObjectA returns 0 for a handle that no longer names an object.
  EXPECT_EQ(GetObjectA(pictures[0], sizeof info, &info), 0) << "the first page's bitmap is still alive";
}

TEST_F(EventsTest, WithNoHandlerPictureStillTakesEachImage) {
  // Takes away the counter the fixture installed, so the picture must be filled without any event
  // to prompt it.
  pictavo->SetOnCapture(nullptr);
  fake.QueueImage(TwoPixelDib(0x0000FF, 0x000000));
  Acquire();
  EXPECT_THAT(PixelsOf(*pictavo->picture), ::testing::ElementsAre(0x0000FFu, 0u));
  EXPECT_EQ(capture.calls, 0);
}

// Handles around the engine's threshold of 32 and the sign bit of 32 bits.
struct HandleCase {
  const char* name;
  std::uint32_t firstHandle;  // where the platform's next global handles start
};
void PrintTo(const HandleCase& c, std::ostream* os) { *os << c.name; }

class DibHandleTest : public EventsTest, public ::testing::WithParamInterface<HandleCase> {
 protected:
  void SetUp() override {
    EventsTest::SetUp();
    // Set after the fixture's own set-up, so that the blocks the test makes from here on get these
    // handles.
    Win32::SetNextGlobalHandle(GetParam().firstHandle);
  }
  void TearDown() override {
    EventsTest::TearDown();
    // The setting is shared by the whole process, so it must not reach the next test. It is reset
    // once the component is gone.
    Win32::SetNextGlobalHandle(0);  // back to the platform's first handle
  }
};

// Guards against a detour through a signed 32-bit value: on 64 bits 0x80000000 would be widened to
// 0xFFFFFFFF80000000 and no longer match the source's handle.
TEST_P(DibHandleTest, EveryThirtyTwoBitHandleReachesRawData) {
  RawDataRecorder raw;
  pictavo->SetOnRawData(raw.Event());
  const HGLOBAL dib = TwoPixelDib(7, 8);
  fake.QueueImage(dib);
  Acquire();
  EXPECT_THAT(raw.handles, ::testing::ElementsAre(HandleValue(dib)));
  // The text after the check is evaluated only when it fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(exceptions.messages.empty()) << exceptions.messages.front();
  EXPECT_EQ(Win32::LiveGlobalBlocks(), baseBlocks);
}

// Without OnRawData the component owns the DIB, so it has to free the block itself after making
// the bitmap.
TEST_P(DibHandleTest, EveryThirtyTwoBitHandleIsConvertedAndReleased) {
  fake.QueueImage(TwoPixelDib(0xABCDEF, 0x123456));
  Acquire();
  EXPECT_EQ(capture.calls, 1);
  EXPECT_THAT(PixelsOf(*pictavo->picture), ::testing::ElementsAre(0xABCDEFu, 0x123456u));
  EXPECT_TRUE(exceptions.messages.empty());
  EXPECT_EQ(Win32::LiveGlobalBlocks(), baseBlocks) << "the converted DIB was not released";
}

INSTANTIATE_TEST_SUITE_P(Handles, DibHandleTest,
                         ::testing::Values(HandleCase{"Low", 0x100}, HandleCase{"SignBit", 0x80000000u},
                                           HandleCase{"Top", 0xFFFFFF00u}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EventsTest, AHandleBelowThirtyTwoReachesRawDataAsZero) {
  RawDataRecorder raw;
  pictavo->SetOnRawData(raw.Event());
  // 31 is the highest value under the threshold. The handler is still called, so it must be ready
  // for a zero handle, which the recorder does not try to free.
  fake.QueueTransferHandle(31);
  Acquire();
  EXPECT_THAT(raw.handles, ::testing::ElementsAre(0u));
}

TEST_F(EventsTest, NoUsableDibKeepsThePictureAndFiresOnCaptureFailure) {
  fake.QueueImage(TwoPixelDib(0x010203, 0x040506));
  Acquire();
  ASSERT_EQ(capture.calls, 1);
  // Handle and GDI count are taken before the bad pages, to show that none of them replaces the
  // picture or leaks an object.
  const HBITMAP kept = pictavo->picture->Handle();
  const std::size_t gdi = Win32::LiveGdiObjects();

  fake.QueueTransferHandle(31);                  // arrives as 0
  fake.QueueTransferHandle(0x7FFFFFF1);          // no block carries it: cannot be locked
  fake.QueueImage(DibToGlobal(std::vector<std::byte>(8)));  // a block too small for any header
  fake.QueuePendingCounts({2, 1, 0});
  // Counted after queueing, so the 8-byte block is included. It is the only one of the three
  // handles with a block behind it, hence exactly one block fewer afterwards.
  const std::size_t blocks = Win32::LiveGlobalBlocks();
  Acquire();
  EXPECT_EQ(capture.calls, 1) << "OnCapture fired without an image";
  EXPECT_EQ(failure.calls, 3) << "a page was lost without a word";
  EXPECT_EQ(failure.sender, pictavo.get());
  EXPECT_EQ(pictavo->picture->Handle(), kept);
  EXPECT_EQ(Win32::LiveGdiObjects(), gdi);
  EXPECT_EQ(Win32::LiveGlobalBlocks(), blocks - 1) << "the refused DIB was not freed";
  EXPECT_TRUE(exceptions.messages.empty());
  boxes.ExpectNone();
}

TEST_F(EventsTest, ADibThatGdiCannotMakeEmptiesThePictureAndStillFiresOnCapture) {
  fake.QueueImage(TwoPixelDib(0x010203, 0x040506));
  Acquire();
  ASSERT_EQ(capture.calls, 1);
  ASSERT_FALSE(pictavo->picture->Empty());

  // The DIB itself is good and only the bitmap fails. Unlike an unusable DIB, this counts as a
  // captured page, so an OnCapture handler can meet an empty picture.
  Win32::FailNextBitmaps(1);
  fake.QueueImage(TwoPixelDib(0x070809, 0x0A0B0C));
  Acquire();
  // Clears a failure that was not used up, so that it cannot hit a later test.
  Win32::FailNextBitmaps(0);
  EXPECT_EQ(capture.calls, 2) << "the image vanished without an event";
  EXPECT_TRUE(pictavo->picture->Empty());
  EXPECT_EQ(Win32::LiveGlobalBlocks(), baseBlocks) << "the DIB was not released";
  EXPECT_TRUE(exceptions.messages.empty());
}

TEST_F(EventsTest, AnExceptionInOnCaptureIsReportedAndTheNextTransferGoesOn) {
  capture.action = [this] {
    // NotifyCounter raises calls before it runs the action, so 1 means the first page and the
    // other two go through.
    if (capture.calls == 1) throw Exception("handler broke");
  };
  fake.QueueImage(TwoPixelDib(1, 1));
  fake.QueueImage(TwoPixelDib(2, 2));
  fake.QueueImage(TwoPixelDib(0x00FFFF, 0xFF00FF));
  Acquire();
  EXPECT_EQ(capture.calls, 3);
  EXPECT_THAT(exceptions.messages, ::testing::ElementsAre("handler broke"));
  // The component is reported as the sender, so the application can tell which one raised the
  // exception.
  EXPECT_THAT(exceptions.senders, ::testing::ElementsAre(pictavo.get()));
  EXPECT_EQ(fake.Count(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET), 3);
  EXPECT_THAT(PixelsOf(*pictavo->picture), ::testing::ElementsAre(0x00FFFFu, 0xFF00FFu));
}

TEST_F(EventsTest, AnExceptionInOnRawDataIsReportedToo) {
  struct Throwing {
    void operator()(TObject*, THandle hDIB) {
      // The handler owns the DIB even when it throws, so it frees the block first. The component
      // must not free it a second time while reporting the exception.
      GlobalFree(HandleFromValue<HGLOBAL>(hDIB));
      throw Exception("raw broke");
    }
  } throwing;
  pictavo->SetOnRawData(TPctRawDataEvent::OfCallable(throwing));
  fake.QueueImage(TwoPixelDib(1, 1));
  fake.QueueImage(TwoPixelDib(2, 2));
  Acquire();
  EXPECT_THAT(exceptions.messages, ::testing::ElementsAre("raw broke", "raw broke"));
}

// The cancel and failure handlers run unguarded: what they raise leaves through the loop.
struct UnguardedCase {
  const char* name;
  TW_UINT16 result;
  bool cancel;
};
void PrintTo(const UnguardedCase& c, std::ostream* os) { *os << c.name; }

class UnguardedTest : public EventsTest, public ::testing::WithParamInterface<UnguardedCase> {};

// The opposite of OnCapture and OnRawData: the exception is not reported through the application
// but passes to whoever called the hook.
TEST_P(UnguardedTest, AnExceptionLeavesThroughTheEngine) {
  NotifyCounter& counter = GetParam().cancel ? cancel : failure;
  counter.action = [] { throw Exception("unguarded"); };
  fake.QueueTransferResult(GetParam().result);
  fake.QueueImage(TwoPixelDib(1, 1));
  pictavo->acquire(false);
  fake.QueueEvent(TWRC_DSEVENT, MSG_XFERREADY);
  // An empty message is enough, because what the hook acts on is the event queued in the fake.
  MSG msg{};
  bool handled = false;
  // The hook is called directly, so that the exception arrives here and is not dealt with by the
  // application's loop.
  EXPECT_THROW(pictavo->ProcessAppMsgs(msg, handled), Exception);
  EXPECT_EQ(counter.calls, 1);
  EXPECT_TRUE(exceptions.messages.empty()) << "the exception went to HandleException";
}

INSTANTIATE_TEST_SUITE_P(Handlers, UnguardedTest,
                         ::testing::Values(UnguardedCase{"Cancel", TWRC_CANCEL, true},
                                           UnguardedCase{"Failure", TWRC_FAILURE, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EventsTest, TheSourceAskingToCloseFiresOnCaptureCancel) {
  pictavo->acquire(true);
  fake.QueueEvent(TWRC_DSEVENT, MSG_CLOSEDSREQ);
  PostMessageA(0, WM_USER + 100, 0, 0);
  Application->ProcessMessages();
  EXPECT_EQ(cancel.calls, 1);
  EXPECT_EQ(fake.TwainState(), 2);
}

TEST_F(EventsTest, OtherMessagesGoToTheDefaultWindowProcedure) {
  const HWND hidden = HiddenWindowOf(*pictavo);
  ASSERT_TRUE(IsWindow(hidden));
  EXPECT_EQ(SendMessageA(hidden, WM_USER + 3, 0, 0), 0);
  // The window goes while the component still lives, so the component's destruction in TearDown
  // must cope with a window that is already gone.
  SendMessageA(hidden, WM_CLOSE, 0, 0);  // the default procedure destroys the window
  EXPECT_FALSE(IsWindow(hidden));
  EXPECT_EQ(capture.calls + cancel.calls + failure.calls, 0);
}

// No transfer takes place: the window procedure alone turns each message into its event.
// SendMessageA returns after the handler has run, so the counts can be checked at once, and the
// DIB passed in the WParam becomes the component's to free.
TEST_F(EventsTest, NotificationsSentStraightToTheWindowFireTheirEvents) {
  const HWND hidden = HiddenWindowOf(*pictavo);
  SendMessageA(hidden, WM_TWAIN_CANCEL, 0, 0);
  SendMessageA(hidden, WM_TWAIN_FAILURE, 0, 0);
  SendMessageA(hidden, WM_TWAIN_IMAGE, HandleValue(TwoPixelDib(5, 6)), 0);
  EXPECT_EQ(cancel.calls, 1);
  EXPECT_EQ(failure.calls, 1);
  EXPECT_EQ(capture.calls, 1);
  EXPECT_EQ(Win32::LiveGlobalBlocks(), baseBlocks);
}

TEST_F(EventsTest, TheWholeWParamReachesOnRawDataAsTheHandle) {
  // The WParam is the handle, as wide as a pointer: on 64 bits a handle with high bits set
  // is handed over whole, never cut to 32 bits or refused.
  RawDataRecorder raw;
  raw.freeThem = false;  // no block of this process
  pictavo->SetOnRawData(raw.Event());
  const HWND hidden = HiddenWindowOf(*pictavo);
  // On 64 bits this is 0xFFFFFFFFFFFFFFEF, and cutting it to 32 bits would leave 0xFFFFFFEF, which
  // fails the comparison below.
  const WPARAM wide = std::numeric_limits<WPARAM>::max() - 0x10;
  SendMessageA(hidden, WM_TWAIN_IMAGE, wide, 0);
  EXPECT_THAT(raw.handles, ::testing::ElementsAre(THandle{wide}));
  EXPECT_TRUE(exceptions.messages.empty());
}

}  // namespace
}  // namespace Pictavo::Test
