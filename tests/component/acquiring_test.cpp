// Acquiring(): how an application knows, without reading the engine, that the acquisition it
// started has ended, whichever way it ends; and that it never claims one that did not start.
#include "tests/component/component_fixture.h"

namespace Pictavo::Test {
namespace {

// Runs the component against the fake source manager and compares what Acquiring() answers with
// the TWAIN state the fake has reached. Tests start with acquire(false). Those that need a
// transfer or a close request from the source queue it in the fake and then turn the message loop,
// because a queued source event takes effect only while a message is being handled.
class AcquiringTest : public ComponentTest {
 protected:
  void SetUp() override {
    ComponentTest::SetUp();
    fake.AddSource("Flatbed");
    pictavo = MakePictavo();
    pictavo->SetOnCapture(capture.Event());
  }
  // The component has to go here: left to the destructor, it would outlive capture, which is
  // declared after it and so destroyed first, while its OnCapture still pointed there.
  void TearDown() override {
    pictavo.reset();
    ComponentTest::TearDown();
  }

  // The application's loop as the component's documentation shows it, with a bound so that a
  // component that never says "ended" fails the test instead of hanging it.
  int RunWhileAcquiring() {
    int turns = 0;
    while (pictavo->Acquiring() && turns < 100) {
      // Gives HandleMessage a message to fetch on every turn; waiting on an empty queue would hang
      // the test before the bound of 100 could stop it.
      PostMessageA(0, WM_USER + 100, 0, 0);
      Application->HandleMessage();
      ++turns;
    }
    return turns;
  }

  TOwned<TPictavo> pictavo;
  NotifyCounter capture;
};

// How the source ends an acquisition it has started.
struct EndingCase {
  const char* name;
  // Only queues results and events; they play out in the loop that follows.
  std::function<void(FakeDsm&)> script;
};
void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }

class AcquisitionEndingTest : public AcquiringTest, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(AcquisitionEndingTest, HoldsWhileTheSourceIsEnabledAndEndsWithIt) {
  EXPECT_FALSE(pictavo->Acquiring()) << "no acquisition before acquire";
  pictavo->acquire(false);
  // State 5 is an enabled source. Without it the scripted ending would have nothing to end, so the
  // test stops here.
  ASSERT_EQ(fake.TwainState(), 5);
  EXPECT_TRUE(pictavo->Acquiring());

  GetParam().script(fake);
  const int turns = RunWhileAcquiring();
  EXPECT_FALSE(pictavo->Acquiring()) << "still acquiring after " << turns << " turns\n" << fake.Dump();
  // In state 3 the manager is open but no source is; from state 4 up a source is open.
  EXPECT_LE(fake.TwainState(), 3) << "the source was closed when the component said it had ended";
  EXPECT_TRUE(fake.Violations().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Endings, AcquisitionEndingTest,
    ::testing::Values(EndingCase{"AllPagesTransferred",
                                 [](FakeDsm& f) {
                                   f.QueueNewImage();
                                   f.QueueNewImage();
                                   // One page is left after the first transfer and none after the
                                   // second, so a single MSG_XFERREADY covers both images.
                                   f.QueuePendingCounts({1, 0});
                                   f.QueueEvent(TWRC_DSEVENT, MSG_XFERREADY);
                                 }},
                      EndingCase{"TransferCancelled",
                                 [](FakeDsm& f) {
                                   f.QueueTransferResult(TWRC_CANCEL);
                                   f.QueueEvent(TWRC_DSEVENT, MSG_XFERREADY);
                                 }},
                      EndingCase{"TransferFailed",
                                 [](FakeDsm& f) {
                                   f.QueueTransferResult(TWRC_FAILURE);
                                   f.QueueEvent(TWRC_DSEVENT, MSG_XFERREADY);
                                 }},
                      EndingCase{"SourceAsksToBeClosed",
                                 [](FakeDsm& f) { f.QueueEvent(TWRC_DSEVENT, MSG_CLOSEDSREQ); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AcquiringTest, HoldsInsideTheEventsOfTheTransfer) {
  bool duringCapture = false;
  // Records the answer from inside the handler, since by the time the loop returns the acquisition
  // is over.
  capture.action = [&] { duringCapture = pictavo->Acquiring(); };
  pictavo->acquire(false);
  fake.QueueNewImage();
  fake.QueueEvent(TWRC_DSEVENT, MSG_XFERREADY);
  RunWhileAcquiring();
  EXPECT_EQ(capture.calls, 1);
  EXPECT_TRUE(duringCapture) << "a handler runs in the middle of the acquisition";
  EXPECT_FALSE(pictavo->Acquiring());
}

TEST_F(AcquiringTest, AnAcquisitionThatCannotStartIsNotRunning) {
  fake.On(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS).Return(TWRC_FAILURE).Condition(TWCC_BUMMER);
  pictavo->acquire(false);
  boxes.Clear();
  EXPECT_FALSE(pictavo->Acquiring()) << fake.Dump();
  EXPECT_LT(fake.TwainState(), 5);
}

TEST_F(AcquiringTest, CloseTwainEndsIt) {
  pictavo->acquire(false);
  ASSERT_TRUE(pictavo->Acquiring());
  // No message is handled between this call and the checks, so the end must be visible as soon as
  // it returns.
  pictavo->CloseTwain();
  EXPECT_FALSE(pictavo->Acquiring());
  EXPECT_EQ(fake.TwainState(), 2);
}

TEST_F(AcquiringTest, WithoutAManagerNothingRuns) {
  FakeDsm absent(FakeDsm::Options{.RegisterModule = false, .ExportEntry = false, .BindEntry = false});
  NoManagerInstalled noManager;
  // Declared last, so it is destroyed first, while the manager is still absent.
  auto alone = MakePictavo();
  alone->acquire(false);
  EXPECT_FALSE(alone->Acquiring());
}

}  // namespace
}  // namespace Pictavo::Test
