// What the application learns of an acquisition without reading the engine: that it ended,
// however it ended (Acquiring), how (AcquisitionEnd) and with how many pages, why a step failed
// (LastConditionCode, LastConditionText), and the manager's default source.
#include "tests/component/component_fixture.h"

namespace Pictavo::Test {
namespace {

// The base for tests that ask the component itself, after its events have fired, whether an
// acquisition still runs and how it ended.
class AcquisitionOutcomeTest : public CountedEventsTest {
 protected:
  // The README's loop, bounded: a component that never says "ended" fails the test.
  void RunWhileAcquiring() {
    // Each turn posts a message of its own, so that HandleMessage has something to dispatch and
    // the component's hook gets a chance to collect the event queued in the fake. With an empty
    // queue the loop could wait for a message that never comes.
    for (int turns = 0; pictavo->Acquiring() && turns < 100; ++turns) {
      PostMessageA(0, WM_USER + 100, 0, 0);
      Application->HandleMessage();
    }
    // The loop also stops after 100 turns, and this check tells the two ways out apart. It is not
    // fatal, so the caller's own checks still run.
    EXPECT_FALSE(pictavo->Acquiring()) << fake.Dump();
  }
};

// A source that refuses to be disabled after the last page, once: whether or not the close
// that follows is accepted, the acquisition has ended, and it ended badly.
struct RefusedEndCase {
  const char* name;
  // True scripts one accepted MSG_CLOSEDS. False leaves the answer to the fake, and the test then
  // has to close the source itself.
  bool closeAccepted;
};
void PrintTo(const RefusedEndCase& c, std::ostream* os) { *os << c.name; }

class RefusedEndTest : public AcquisitionOutcomeTest, public ::testing::WithParamInterface<RefusedEndCase> {};

TEST_P(RefusedEndTest, EndsTheAcquisitionAndFiresTheFailure) {
  // Once limits the refusal to the first MSG_DISABLEDS, so a later CloseTwain can still get the
  // source down.
  fake.On(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS).Return(TWRC_FAILURE).Condition(TWCC_BUMMER).Once();
  if (GetParam().closeAccepted) fake.On(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS).Return(TWRC_SUCCESS).Once();
  pictavo->acquire(false);
  fake.QueueNewImage();
  fake.QueueEvent(TWRC_DSEVENT, MSG_XFERREADY);
  RunWhileAcquiring();
  boxes.Clear();
  // The page arrived before the refusal, so it stays counted: one OnCapture, one page and one
  // OnCaptureFailure, although the end is aeFailed.
  EXPECT_EQ(capture.calls, 1);
  EXPECT_EQ(failure.calls, 1) << "the acquisition did not end as the source promised";
  EXPECT_EQ(pictavo->AcquisitionEnd(), aeFailed);
  EXPECT_EQ(pictavo->PagesTransferred(), 1);
  EXPECT_EQ(pictavo->LastConditionCode(), TWCC_BUMMER) << "the refusal that began the way down";
  if (!GetParam().closeAccepted) {
    pictavo->CloseTwain();
    // In TWAIN's numbering state 2 is a manager that is loaded but not open, so anything above it
    // would mean a manager or source left open.
    EXPECT_LE(fake.TwainState(), 2) << "CloseTwain closes what the refusal left open";
  }
}

INSTANTIATE_TEST_SUITE_P(Sources, RefusedEndTest,
                         ::testing::Values(RefusedEndCase{"CloseRefusedToo", false},
                                           RefusedEndCase{"CloseAccepted", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AcquisitionOutcomeTest, TheFailedStepsConditionIsKnownInsideTheFailureAndAfter) {
  // Without Once the refusal holds for each attempt at the transfer, so no page can slip through
  // on a retry.
  fake.On(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET).Return(TWRC_FAILURE).Condition(TWCC_PAPERJAM);
  // A start value that is neither TWCC_SUCCESS nor the expected code, so a handler that never ran
  // cannot pass for one that read the right condition.
  TW_UINT16 inside = 0xFFFF;
  std::string insideText;
  failure.action = [&] {
    inside = pictavo->LastConditionCode();
    insideText = pictavo->LastConditionText();
  };
  pictavo->acquire(false);
  EXPECT_EQ(pictavo->LastConditionCode(), TWCC_SUCCESS) << "nothing refused yet";
  fake.QueueEvent(TWRC_DSEVENT, MSG_XFERREADY);
  RunWhileAcquiring();
  // Only a lower bound: the test fixes what the handler can read, not how often it is called.
  EXPECT_GE(failure.calls, 1);
  EXPECT_EQ(inside, TWCC_PAPERJAM);
  EXPECT_EQ(insideText, "the paper jammed");
  EXPECT_EQ(pictavo->LastConditionCode(), TWCC_PAPERJAM) << "after the acquisition";
  EXPECT_EQ(pictavo->AcquisitionEnd(), aeFailed);
  // Closing must not wipe the reason: code and text have to outlive the conversation they came
  // from, because an application may ask only after it has closed.
  pictavo->CloseTwain();
  EXPECT_EQ(pictavo->LastConditionCode(), TWCC_PAPERJAM) << "after CloseTwain";
  EXPECT_EQ(pictavo->LastConditionText(), "the paper jammed");
  EXPECT_EQ(pictavo->PagesTransferred(), 0);
}

// How a batch ended, and its pages.
struct BatchCase {
  const char* name;
  // -1 asks for as many pages as the source has, so running out of sheets then counts as
  // aeAllPages and not as aeSourceEmpty.
  std::int16_t asked;                // XFerCount
  int sheets;                        // images the source has
  std::vector<TW_UINT16> pending;    // its answers to MSG_ENDXFER
  TW_UINT16 transfer;                // the answer to the first transfer, when not XFERDONE
  bool stopInCapture;                // the application's OnCapture calls CloseTwain
  TPctAcquisitionEnd end;
  // Also the expected number of OnCapture calls, since each page counted is one the application
  // was given.
  int pages;
};
void PrintTo(const BatchCase& c, std::ostream* os) { *os << c.name; }

class BatchEndTest : public AcquisitionOutcomeTest, public ::testing::WithParamInterface<BatchCase> {};

TEST_P(BatchEndTest, TellsHowTheBatchEndedAndItsPages) {
  const BatchCase& c = GetParam();
  pictavo->SetXFerCount(c.asked);
  // The close is asked for while the transfer loop is still on the stack, so it can take effect
  // only once that page has been ended.
  if (c.stopInCapture) capture.action = [&] { pictavo->CloseTwain(); };
  // Queued ahead of the images, so that it answers the first transfer.
  if (c.transfer != TWRC_XFERDONE) fake.QueueTransferResult(c.transfer);
  for (int i = 0; i < c.sheets; ++i) fake.QueueNewImage();
  fake.QueuePendingCounts(c.pending);
  pictavo->acquire(false);
  EXPECT_EQ(pictavo->AcquisitionEnd(), aeNone) << "running";
  fake.QueueEvent(TWRC_DSEVENT, MSG_XFERREADY);
  RunWhileAcquiring();
  boxes.Clear();
  EXPECT_EQ(pictavo->AcquisitionEnd(), c.end);
  EXPECT_EQ(pictavo->PagesTransferred(), c.pages);
  EXPECT_EQ(capture.calls, c.pages);
}

// With 7 asked of 5 sheets, the count after the fifth page drops from 3 to 0 while two pages are
// still due, hence aeSourceEmpty. With 2 asked of 3 sheets, the second page meets the request and
// the third sheet does not matter. The stopped batch still has 2 pending when its first OnCapture
// closes, so it ends with one page.
INSTANTIATE_TEST_SUITE_P(
    Batches, BatchEndTest,
    ::testing::Values(BatchCase{"SevenAskedOfAFiveSheetFeeder", 7, 5, {6, 5, 4, 3, 0}, TWRC_XFERDONE, false, aeSourceEmpty, 5},
                      BatchCase{"AllAskedFor", 2, 3, {1, 0}, TWRC_XFERDONE, false, aeAllPages, 2},
                      BatchCase{"AllTheSourceHad", -1, 3, {0xFFFF, 0xFFFF, 0}, TWRC_XFERDONE, false, aeAllPages, 3},
                      BatchCase{"Cancelled", 1, 0, {0}, TWRC_CANCEL, false, aeCancelled, 0},
                      BatchCase{"StoppedByTheApplication", 3, 3, {2, 1, 0}, TWRC_XFERDONE, true, aeStopped, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AcquisitionOutcomeTest, TheSourceAskingToBeClosedIsACancel) {
  pictavo->acquire(false);
  fake.QueueEvent(TWRC_DSEVENT, MSG_CLOSEDSREQ);
  RunWhileAcquiring();
  EXPECT_EQ(cancel.calls, 1);
  EXPECT_EQ(pictavo->AcquisitionEnd(), aeCancelled);
  EXPECT_EQ(pictavo->PagesTransferred(), 0);
}

// No loop is needed here: outside a handler CloseTwain ends the acquisition before it returns, and
// the end can be read at once.
TEST_F(AcquisitionOutcomeTest, CloseTwainWhileWaitingForTheSourceStopsIt) {
  pictavo->acquire(false);
  // Fatal, because closing an acquisition that is not running would prove nothing about stopping
  // one.
  ASSERT_TRUE(pictavo->Acquiring());
  pictavo->CloseTwain();
  EXPECT_EQ(pictavo->AcquisitionEnd(), aeStopped);
}

TEST_F(AcquisitionOutcomeTest, AnAcquisitionThatCannotStartFailed) {
  // Enabling is the last step before waiting for a page, so the failure is complete when acquire
  // returns and no message has to be run.
  fake.On(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS).Return(TWRC_FAILURE).Condition(TWCC_LOWMEMORY);
  pictavo->acquire(false);
  boxes.Clear();
  EXPECT_EQ(pictavo->AcquisitionEnd(), aeFailed);
  EXPECT_EQ(pictavo->LastConditionCode(), TWCC_LOWMEMORY);
}

// Asks twice, first with no engine and then after OpenTwain, because the answer must be the same
// and the manager closed again either way.
TEST_F(AcquisitionOutcomeTest, TheDefaultSourceIsNamedWithOrWithoutAnEngine) {
  fake.AddSource("Feeder");
  fake.SetDefaultSource("Feeder");
  EXPECT_EQ(pictavo->DefaultSourceName(), "Feeder");
  EXPECT_EQ(pictavo->Twain(), nullptr) << "the question leaves no engine behind";
  EXPECT_EQ(fake.TwainState(), 2);
  pictavo->OpenTwain();
  EXPECT_EQ(pictavo->DefaultSourceName(), "Feeder");
  EXPECT_EQ(fake.TwainState(), 2) << "the manager is closed again";
  pictavo->CloseTwain();
}

#if !defined(_WIN32)  // the Linux stand-in's modules only
// The component is made here, while the manager is absent, and the question must still return
// normally.
TEST_F(AcquisitionOutcomeTest, WithoutAManagerThereIsNoDefaultSource) {
  FakeDsm absent(FakeDsm::Options{.RegisterModule = false, .ExportEntry = false, .BindEntry = false});
  NoManagerInstalled noManager;
  auto alone = MakePictavo();
  EXPECT_EQ(alone->DefaultSourceName(), "");
}
#endif

}  // namespace
}  // namespace Pictavo::Test
