// The conversation beyond a plain acquisition: the user cancels in the virtual scanner's own
// dialog (on a pseudo-terminal), or chooses Scan there; and triplets sent out of sequence to
// the manager the component loaded, refused as the TWAIN standard says and explained in a box.
#include <gmock/gmock.h>

#include "tests/e2e/e2e_fixture.h"
#include "twain/dsm_entry.h"
#include "tests/e2e/named_cases.h"
#include "tests/support/pseudo_terminal.h"

namespace Pictavo::Test::EndToEnd {

using Pictavo::Test::PseudoTerminal;
using Pictavo::Test::TerminalAsStandardStreams;
namespace {

using Pictavo::Test::EndToEnd::PrintTo;

using namespace Pictavo;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

constexpr const char kScanPrompt[] = "Pictavo Virtual Scanner: [S]can or [C]ancel? ";

class DialogTest : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    if (!terminal.Opened()) GTEST_SKIP() << "no pseudo-terminal on this machine";
  }

  // An acquisition with the source's dialog, answered with `answer` before it asks.
  std::vector<Dib> AcquireAnswering(std::string_view answer, const ScanSettings& settings) {
    EXPECT_TRUE(terminal.Type(answer));
    const TerminalAsStandardStreams streams(terminal);
    return AcquireRaw(settings, true);
  }

  PseudoTerminal terminal;
};

TEST_F(DialogTest, CancellingInTheSourcesDialogEndsTheConversationWithOneCancel) {
  const std::vector<Dib> pages = AcquireAnswering("c\n", {});
  EXPECT_THAT(pages, IsEmpty());
  EXPECT_EQ(cancels.calls, 1);
  EXPECT_EQ(failures.calls, 0);
  EXPECT_THAT(terminal.Shown(), HasSubstr(kScanPrompt));
  boxes.ExpectNone();
}

// With FastUI off the settings are applied before the dialog; the indicators put a progress
// line per page on the terminal.
TEST_F(DialogTest, ChoosingScanInTheSourcesDialogScansWithTheSettingsApplied) {
  pictavo->SetFastUI(false);
  ScanSettings settings;
  settings.count = 2;
  pictavo->SetIndicators(pctbTrue);
  const std::vector<Dib> pages = AcquireAnswering("s\n", settings);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[1].picture.width, 425);
  EXPECT_EQ(cancels.calls, 0);
  const std::string shown = terminal.Shown();
  EXPECT_THAT(shown, HasSubstr(kScanPrompt));
  EXPECT_THAT(shown, HasSubstr("Pictavo Virtual Scanner: page 1 scanned, 425 x 585 dots"));
  EXPECT_THAT(shown, HasSubstr("Pictavo Virtual Scanner: page 2 scanned, 425 x 585 dots"));
  boxes.ExpectNone();
}

TEST_F(DialogTest, WithoutIndicatorsNoProgressIsShown) {
  pictavo->SetFastUI(false);
  pictavo->SetIndicators(pctbFalse);
  ASSERT_EQ(AcquireAnswering("s\n", {}).size(), 1u);
  EXPECT_THAT(terminal.Shown(), Not(HasSubstr("scanned")));
}

// With FastUI on, the dialog's acquisition keeps the scanner's own settings: 100 dpi, and
// every sheet in the feeder.
TEST_F(DialogTest, FastUILeavesTheScannersOwnSettings) {
  const std::vector<Dib> pages = AcquireAnswering("s\n", {});
  ASSERT_EQ(pages.size(), 5u);
  EXPECT_EQ(pages[0].picture.width, 850);
  EXPECT_EQ(pages[0].picture.height, 1169);
}

// A second conversation with the manager, held by an engine of the test's own, brought to
// state 4 (source open, not enabled).
class SequenceTest : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    engine.reset(new TTwain(HandleValue(form->Handle()), 1, 1, TWLG_ITN, TWCY_USA, "1.1", 1, 6, DG_CONTROL | DG_IMAGE,
                            "Vardel", "TSolvaneComponents", "E2E Sequence"));
    ASSERT_TRUE(engine->DCOpenDSM());
    ASSERT_TRUE(engine->DCOpenDS());
    boxes.ExpectNone();
  }

  void TearDown() override {
    if (engine) engine->DCTerminate();
    engine.reset();
    E2eTest::TearDown();
  }

  TW_UINT16 SendToTheSource(TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG, TW_MEMREF data) {
    return DSM_Entry(&engine->AppID, &engine->SourceID, DG, DAT, MSG, data);
  }

  TOwned<TTwain> engine;
};

TEST_F(SequenceTest, DisablingASourceThatIsNotEnabledIsExplainedAsASequenceError) {
  engine->DCDisableDS();
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].Text, "Sorry, DG DAT MSG is out of expected sequence");
  EXPECT_EQ(boxes.Boxes()[0].Caption, "TWAIN Error");
  EXPECT_EQ(boxes.Boxes()[0].Owner, form->Handle());
  EXPECT_TRUE(engine->DSOpen) << "the refusal changes nothing";
  // Ending the conversation disables whatever is open, and is refused the same way; the
  // source and the manager close all the same.
  engine->DCTerminate();
  EXPECT_FALSE(engine->DSOpen || engine->DSMOpen);
  EXPECT_THAT(boxes.Texts(), ElementsAre("Sorry, DG DAT MSG is out of expected sequence",
                                         "Sorry, DG DAT MSG is out of expected sequence"));
}

struct OutOfSequence {
  const char* name;
  TW_UINT32 DG;
  TW_UINT16 DAT;
  TW_UINT16 MSG;
};

class OutOfSequenceTest : public SequenceTest, public ::testing::WithParamInterface<OutOfSequence> {};

// Each of these needs a transfer ready (or an enabled source): sent in state 4 it is refused
// with TWRC_FAILURE, DAT_STATUS reports TWCC_SEQERROR, and the engine's box says so.
TEST_P(OutOfSequenceTest, IsRefusedWithASequenceError) {
  const OutOfSequence& c = GetParam();
  MSG queued{};
  TDCEvent event{&queued, MSG_NULL};
  TDCPendingXfers pending{};
  TDCImageInfo info{};
  TW_HANDLE handle{};
  TW_MEMREF data = c.DAT == DAT_EVENT          ? TW_MEMREF(&event)
                   : c.DAT == DAT_PENDINGXFERS ? TW_MEMREF(&pending)
                   : c.DAT == DAT_IMAGEINFO    ? TW_MEMREF(&info)
                                               : TW_MEMREF(&handle);
  EXPECT_EQ(SendToTheSource(c.DG, c.DAT, c.MSG, data), TWRC_FAILURE);
  TDCStatus status{0xFFFF, 0};
  ASSERT_EQ(SendToTheSource(DG_CONTROL, DAT_STATUS, MSG_GET, &status), TWRC_SUCCESS);
  EXPECT_EQ(status.ConditionCode, TWCC_SEQERROR);

  SendToTheSource(c.DG, c.DAT, c.MSG, data);  // refused again, for the engine to explain
  engine->ExplainError(HandleValue(form->Handle()), "");
  EXPECT_THAT(boxes.Texts(), ElementsAre("Sorry, DG DAT MSG is out of expected sequence"));
  EXPECT_EQ(handle, TW_HANDLE{}) << "no image came with the refusal";
}

INSTANTIATE_TEST_SUITE_P(E2e, OutOfSequenceTest,
                         ::testing::Values(OutOfSequence{"NativeTransfer", DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET},
                                           OutOfSequence{"ImageInfo", DG_IMAGE, DAT_IMAGEINFO, MSG_GET},
                                           OutOfSequence{"EndOfTransfer", DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER},
                                           OutOfSequence{"ProcessEvent", DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT}),
                         kCaseName);

}  // namespace
}  // namespace Pictavo::Test::EndToEnd
