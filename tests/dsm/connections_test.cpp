// Several applications at once: each has its own sources, conditions and events.
#include <gmock/gmock.h>

#include "tests/dsm/dsm_fixture.h"

namespace Pictavo::Test {
namespace {

using namespace Pictavo;
using ::testing::ElementsAre;

// Every test starts with two applications that have both opened the manager and have no source
// open yet.
class DsmConnectionsTest : public DsmTest {
 protected:
  void SetUp() override {
    // The base fixture is set up before any manager call is made.
    DsmTest::SetUp();
    // A failed ASSERT here keeps GoogleTest from running the test body, so no test works with an
    // application that is not connected.
    ASSERT_EQ(OpenManager(FFirst), TWRC_SUCCESS);
    ASSERT_EQ(OpenManager(FSecond), TWRC_SUCCESS);
  }

  TDCIdentity FFirst = MakeApplication("First");
  TDCIdentity FSecond = MakeApplication("Second");
};

// The limit is per source and not per application: the second application is refused one source
// and can open the other straight away.
TEST_F(DsmConnectionsTest, ASourceOpenForOneApplicationIsRefusedToAnother) {
  TDCIdentity mine = SourceNamed(kTestSourceName);
  ASSERT_EQ(OpenSource(FFirst, mine), TWRC_SUCCESS);
  TDCIdentity theirs = SourceNamed(kTestSourceName);
  EXPECT_EQ(OpenSource(FSecond, theirs), TWRC_FAILURE);
  EXPECT_EQ(Status(FSecond, &theirs), TWCC_MAXCONNECTIONS);
  TDCIdentity again = SourceNamed(kTestSourceName);
  EXPECT_EQ(OpenSource(FFirst, again), TWRC_FAILURE) << "one connection per source";
  EXPECT_EQ(Status(FFirst), TWCC_MAXCONNECTIONS);
  // Another source is free, and the first one is once it is closed.
  TDCIdentity scanner = SourceNamed(kVirtualScannerName);
  EXPECT_EQ(OpenSource(FSecond, scanner), TWRC_SUCCESS);
  EXPECT_EQ(CloseSource(FSecond, scanner), TWRC_SUCCESS);
  EXPECT_EQ(CloseSource(FFirst, mine), TWRC_SUCCESS);
  // The identity refused earlier is used again. Only the close by the first application lies
  // between failure and success.
  EXPECT_EQ(OpenSource(FSecond, theirs), TWRC_SUCCESS);
  EXPECT_EQ(CloseSource(FSecond, theirs), TWRC_SUCCESS);
}

TEST_F(DsmConnectionsTest, AnApplicationCannotDriveAnotherApplicationsSource) {
  TDCIdentity mine = SourceNamed(kTestSourceName);
  ASSERT_EQ(OpenSource(FFirst, mine), TWRC_SUCCESS);
  // Throws away what the source received while it was opened, so the later check sees only what
  // came after.
  TakeReceived();
  EXPECT_EQ(Enable(FSecond, mine), TWRC_FAILURE);
  EXPECT_EQ(Status(FSecond), TWCC_BADDEST);
  EXPECT_EQ(CloseSource(FSecond, mine), TWRC_FAILURE);
  EXPECT_EQ(Status(FSecond), TWCC_SEQERROR) << "the second application has no such source open";
  EXPECT_EQ(CloseManager(FFirst), TWRC_FAILURE) << "its own source is still open";
  EXPECT_EQ(CloseManager(FSecond), TWRC_SUCCESS) << "nothing of its own is open";
  EXPECT_THAT(TakeReceived(), ElementsAre()) << "the source saw nothing of the second application";
  // The failed attempts must leave the first application's connection usable.
  EXPECT_EQ(Enable(FFirst, mine), TWRC_SUCCESS);
}

// Two callers fail in different ways before any condition is read. The second application is asked
// first and must still report success.
TEST_F(DsmConnectionsTest, ConditionsAreKeptPerApplication) {
  TDCIdentity missing = SourceNamed("No Such Scanner");
  ASSERT_EQ(OpenSource(FFirst, missing), TWRC_FAILURE);
  TDCIdentity unknownCaller = MakeApplication("Never opened the manager");
  ASSERT_EQ(Call(unknownCaller, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, &missing), TWRC_FAILURE);
  EXPECT_EQ(Status(FSecond), TWCC_SUCCESS);
  EXPECT_EQ(Status(FFirst), TWCC_NODS);
  EXPECT_EQ(Status(unknownCaller), TWCC_SEQERROR);
}

TEST_F(DsmConnectionsTest, AnEventMessageForAnotherSourceIsLeftForThatSource) {
  TDCIdentity first = SourceNamed(kTestSourceName);
  TDCIdentity second = SourceNamed(kVirtualScannerName);
  ASSERT_EQ(OpenSource(FFirst, first), TWRC_SUCCESS);
  ASSERT_EQ(OpenSource(FSecond, second), TWRC_SUCCESS);
  ASSERT_EQ(Enable(FFirst, first), TWRC_SUCCESS);
  // Both sources are enabled, so the second one's refusal of the message cannot be put down to its
  // not running.
  ASSERT_EQ(Enable(FSecond, second), TWRC_SUCCESS);
  MSG msg{};
  // Empties the queue of whatever opening and enabling left there, so the next message taken is
  // the one reported below.
  while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) {
  }
  ASSERT_EQ(Probe().Report(MSG_CLOSEDSREQ), TWRC_SUCCESS);
  ASSERT_TRUE(PeekMessageA(&msg, 0, 0, 0, PM_REMOVE));
  // Both applications share this thread's queue; the second is offered the message first.
  TDCEvent event{&msg, MSG_NULL};
  EXPECT_EQ(Call(FSecond, &second, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event), TWRC_NOTDSEVENT);
  EXPECT_EQ(event.TWMessage, MSG_NULL);
  // The same event structure goes on to the first application, which still has to recognise it
  // after the second one passed on it.
  EXPECT_EQ(Call(FFirst, &first, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event), TWRC_DSEVENT);
  EXPECT_EQ(event.TWMessage, MSG_CLOSEDSREQ);
}

}  // namespace
}  // namespace Pictavo::Test
