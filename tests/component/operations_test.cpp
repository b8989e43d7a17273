// The component's operations: choosing a source, listing them, naming the one to open, and
// acquiring.
#include <limits>

#include "tests/component/component_fixture.h"

namespace Pictavo::Test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Two sources are listed in a fixed order, Flatbed at index 0 and Camera at index 1, and the tests
// rely on those positions. The component starts without an engine; tests that need one call
// OpenTwain or an operation that makes it.
class OperationsTest : public ComponentTest {
 protected:
  void SetUp() override {
    ComponentTest::SetUp();
    fake.AddSource("Flatbed");
    fake.AddSource("Camera");
    pictavo = MakePictavo();
  }
  void TearDown() override {
    // The component has to go before the base fixture is torn down; left to the member's
    // destructor, it would outlive that step.
    pictavo.reset();
    ComponentTest::TearDown();
  }
  // Picks the names out of the log in the order the open requests were made. An empty string in
  // the result means that a request went out without a name, not that nothing was opened.
  std::vector<std::string> OpenedSources() const {
    std::vector<std::string> names;
    for (const LoggedTriplet& t : fake.Log()) {
      if (t.DAT == DAT_IDENTITY && t.MSG == MSG_OPENDS) names.push_back(t.Identity);
    }
    return names;
  }
  TOwned<TPictavo> pictavo;
};

TEST_F(OperationsTest, SelectSourceOpensTheDialogAndClosesTheManager) {
  fake.SelectOnUserSelect("Camera");
  EXPECT_TRUE(pictavo->SelectSource());
  // Read after the call, because the window in question is the one SelectSource has just used.
  // Opening and closing the manager must both name it.
  const std::string parent = std::to_string(LastParentWindow());
  // The list must match the whole log, so no source is opened. USERSELECT is logged with Flatbed,
  // the default fetched just before, although Camera is then chosen.
  EXPECT_THAT(fake.Texts(), ElementsAre("CONTROL/PARENT/OPENDSM - parent=" + parent, "CONTROL/IDENTITY/GETDEFAULT -",
                                        "CONTROL/IDENTITY/USERSELECT - \"Flatbed\"",
                                        "CONTROL/PARENT/CLOSEDSM - parent=" + parent));
  EXPECT_EQ(pictavo->GetTheSource(), "") << "the choice does not change TheSource";
  EXPECT_NE(Application->OnMessage, baseHook.Event()) << "the engine stays in place";
  boxes.ExpectNone();
}

TEST_F(OperationsTest, ACancelledSelectionReturnsFalseSilently) {
  fake.CancelUserSelect();
  EXPECT_FALSE(pictavo->SelectSource());
  // In TWAIN's numbering, state 2 means the manager is loaded but not open, so a cancelled dialog
  // still closes the session.
  EXPECT_EQ(fake.TwainState(), 2);
  boxes.ExpectNone();
}

TEST_F(OperationsTest, AManagerThatCannotOpenGivesFalse) {
  // Unlike a cancelled dialog, which is silent, a failed open shows one box. The selection must
  // then stop before USERSELECT, which needs an open manager.
  fake.On(DG_CONTROL, DAT_PARENT, MSG_OPENDSM).Return(TWRC_FAILURE).Condition(TWCC_BUMMER);
  EXPECT_FALSE(pictavo->SelectSource());
  EXPECT_EQ(fake.Count(DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT), 0);
  EXPECT_EQ(boxes.Count(), 1u) << "the engine explains the refusal";
}

TEST_F(OperationsTest, CountDSsListsThroughTheEngineOnly) {
  // Sources are registered, yet the count is 0: without an engine the call sends no request and
  // does not create one.
  EXPECT_EQ(pictavo->CountDSs(), 0) << "no engine: nothing is counted";
  EXPECT_TRUE(fake.Log().empty());
  EXPECT_EQ(Application->OnMessage, baseHook.Event()) << "counting made an engine";

  pictavo->OpenTwain();
  EXPECT_EQ(pictavo->CountDSs(), 2);
  EXPECT_EQ(pictavo->GetSource(0), "Flatbed");
  EXPECT_EQ(pictavo->GetSource(1), "Camera");

  pictavo->CloseTwain();
  EXPECT_EQ(pictavo->CountDSs(), 0);
  EXPECT_EQ(pictavo->GetSource(0), "") << "the list is emptied with the count";
}

TEST_F(OperationsTest, CountDSsWithTheDefaultSourceOpensTheManagerOnce) {
  fake.SetDefaultSource("Camera");
  // Starts with a leftover value so that a call which returned early without clearing the string
  // would be noticed.
  std::string fallback = "stale";
  EXPECT_EQ(pictavo->CountDSs(fallback), 0) << "no engine: nothing is counted";
  EXPECT_EQ(fallback, "");
  pictavo->OpenTwain();
  EXPECT_EQ(pictavo->CountDSs(fallback), 2);
  EXPECT_EQ(fallback, "Camera");
  EXPECT_EQ(pictavo->GetSource(1), "Camera");
  // Checked ahead of the DefaultSourceName call below, so that any request made there cannot
  // affect the count. The call made without an engine added nothing to it.
  EXPECT_EQ(fake.Count(DG_CONTROL, DAT_PARENT, MSG_OPENDSM), 1) << "one session for both";
  EXPECT_EQ(fake.TwainState(), 2);
  EXPECT_EQ(fallback, pictavo->DefaultSourceName()) << "the same name DefaultSourceName gives";
}

TEST_F(OperationsTest, GetSourceOutsideTheListIsEmpty) {
  pictavo->OpenTwain();
  ASSERT_EQ(pictavo->CountDSs(), 2);
  // With two sources the valid indexes are 0 and 1, so -1 and 2 are the nearest misses, and the
  // smallest int covers the far end.
  for (int index : {-1, 2, 1000, std::numeric_limits<int>::min()}) EXPECT_EQ(pictavo->GetSource(index), "") << index;
}

TEST_F(OperationsTest, TheSourceNamesTheSourceToOpen) {
  pictavo->SetTheSource("camera");
  pictavo->acquire(false);
  EXPECT_THAT(OpenedSources(), ElementsAre("Camera")) << "the name goes out as the manager listed it";
  EXPECT_EQ(fake.OpenSourceName(), "Camera");
  EXPECT_EQ(pictavo->GetTheSource(), "camera") << "the application's own setting is kept";
}

// TheSourceOnly: a name no source carries ends the acquisition before any source is opened,
// without a box, and SourceNotInstalled() tells it until the next acquire().
TEST_F(OperationsTest, TheSourceOnlyOpensNoOtherSource) {
  pictavo->SetTheSource("Nobody");
  pictavo->SetTheSourceOnly(true);
  pictavo->acquire(false);
  EXPECT_THAT(OpenedSources(), IsEmpty());
  EXPECT_TRUE(pictavo->SourceNotInstalled());
  EXPECT_EQ(pictavo->AcquisitionEnd(), aeFailed);
  EXPECT_FALSE(pictavo->Acquiring());
  EXPECT_EQ(boxes.Count(), 0u);
  pictavo->CloseTwain();
  EXPECT_TRUE(pictavo->SourceNotInstalled()) << "kept once the engine is gone";
  EXPECT_EQ(fake.TwainState(), 2);

  // TheSourceOnly is still on, so this shows that it accepts a match differing only in letter
  // case, and that a new acquire() clears the earlier SourceNotInstalled().
  pictavo->SetTheSource("camera");
  pictavo->acquire(false);
  EXPECT_THAT(OpenedSources(), ElementsAre("Camera")) << "an installed name in any letter case";
  EXPECT_FALSE(pictavo->SourceNotInstalled());
}

// The engine is made first on purpose: a name copied only when the engine is created would miss
// this later change.
TEST_F(OperationsTest, TheSourceSetWhileTheEngineExistsReachesItAtOnce) {
  pictavo->OpenTwain();
  pictavo->SetTheSource("Camera");
  pictavo->acquire(false);
  EXPECT_EQ(fake.OpenSourceName(), "Camera");
}

TEST_F(OperationsTest, EmptyTheSourceOpensTheDefaultSource) {
  fake.SetDefaultSource("Camera");
  pictavo->acquire(false);
  // The request carries an empty name, and the manager turns it into its default source, which is
  // why the open source is then Camera.
  EXPECT_THAT(OpenedSources(), ElementsAre(""));
  EXPECT_EQ(fake.OpenSourceName(), "Camera");
}

TEST_F(OperationsTest, ALongerTheSourceIsCutToThirtyThreeCharacters) {
  const std::string name33(33, 'N');
  fake.AddSource(name33);
  // The name handed over has 33 + 9 = 42 characters and the first 33 are kept, which is what a
  // TW_STR32 holds beside its terminating zero.
  pictavo->SetTheSource(name33 + "-and-more");
  EXPECT_EQ(pictavo->GetTheSource(), name33);
  pictavo->acquire(false);
  EXPECT_EQ(fake.OpenSourceName(), name33);
  // A shorter name afterwards is read back on its own.
  pictavo->SetTheSource("Flatbed");
  EXPECT_EQ(pictavo->GetTheSource(), "Flatbed");
}

TEST_F(OperationsTest, AcquireLeavesTheEngineInPlaceAfterTheAcquisition) {
  for (bool showUI : {false, true}) {
    // The image must be waiting before the transfer-ready event is delivered, since the transfer
    // that follows fetches it.
    fake.QueueNewImage();
    pictavo->acquire(showUI);
    // True travels as 65535, a 16-bit value with all bits set, not as 1.
    const std::string expected = showUI ? "ShowUI=65535" : "ShowUI=0";
    EXPECT_THAT(fake.SourceTexts(), ::testing::Contains(::testing::HasSubstr(expected)));
    DeliverXferReady();
    EXPECT_EQ(fake.TwainState(), 2);
    // The session is back at state 2 but the hook is still installed, so the second round of the
    // loop acquires with an engine already in place.
    EXPECT_NE(Application->OnMessage, baseHook.Event());
    fake.ClearLog();
  }
}

}  // namespace
}  // namespace Pictavo::Test
