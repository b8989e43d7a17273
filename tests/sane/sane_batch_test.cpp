// Batches and failures: the feeder until SANE_STATUS_NO_DOCS, CAP_XFERCOUNT, every status a
// read can end with, and the device never left scanning.
#include <gmock/gmock.h>

#include <fstream>

#include "tests/sane/sane_call_probe.h"
#include "tests/sane/sane_fixture.h"
#include "tests/support/pseudo_terminal.h"

namespace Pictavo::Test {
namespace {

using namespace Pictavo;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::Field;
using ::testing::SizeIs;

// Runs the SANE source through whole sessions on SANE's test backend: open, set capabilities,
// enable, transfer, then end, reset or close. The tests compare return codes, condition codes and
// the pending count after a page, which tells the application whether to ask for another. Most of
// them also check DevicesLeftScanning, because the source starts a page before it announces it,
// and a session that stops early must cancel that page. Backend settings are written with
// Configure before the source is opened.
std::vector<TW_UINT16> Pendings(const std::vector<TransferResult>& pages) {
  std::vector<TW_UINT16> counts;
  for (const auto& page : pages) counts.push_back(page.pending);
  return counts;
}

// One batch: which paper path is used, how many pages the application asks for, and the pending
// counts it should see.
struct CountCase {
  const char* name;
  bool feeder;
  // -1 asks for as many pages as there are, as TWAIN defines it for CAP_XFERCOUNT.
  TW_INT16 count;
  std::vector<TW_UINT16> pendings;  // after each page
};

class SaneCountTest : public SaneSourceTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(SaneCountTest, ScansThePagesAskedForAndTheFeederHolds) {
  const CountCase& c = GetParam();
  ASSERT_EQ(OpenSource(), TWRC_SUCCESS);
  ASSERT_EQ(SetCapability(CAP_FEEDERENABLED, TWTY_BOOL, c.feeder ? 1 : 0), TWRC_SUCCESS);
  // The cast passes -1 as its 16-bit pattern 0xFFFF, without widening the sign.
  ASSERT_EQ(SetCapability(CAP_XFERCOUNT, TWTY_INT16, static_cast<TW_UINT16>(c.count)), TWRC_SUCCESS);
  ASSERT_EQ(Enable(), TWRC_SUCCESS);
  const auto pages = TransferAll(30);
  // Each also accepts an empty list; the comparison of the counts below is what fails if no page
  // arrived.
  EXPECT_THAT(pages, Each(Field(&TransferResult::rc, TWRC_XFERDONE)));
  EXPECT_THAT(Pendings(pages), ElementsAreArray(c.pendings));
  EXPECT_EQ(DevicesLeftScanning(), 0u);
}

// UnknownThenNone(10) gives nine times 0xFFFF and then 0. The number of pages must be at least 1,
// since 0 would turn the vector's size into a huge unsigned number.
std::vector<TW_UINT16> UnknownThenNone(int pages) {
  std::vector<TW_UINT16> pendings(static_cast<std::size_t>(pages - 1), 0xFFFF);
  pendings.push_back(0);
  return pendings;
}

// With a known count the source counts down and corrects itself when the paper runs out: 12 pages
// asked of 10 sheets give 11 down to 3 after nine pages, then 0 instead of 2 after the tenth.
// Without a count it reports 0xFFFF until the last sheet.
const CountCase kCountCases[] = {
    // The test backend's feeder holds 10 sheets: then SANE_STATUS_NO_DOCS ends the batch.
    {"FeederUntilEmpty", true, -1, UnknownThenNone(10)},
    {"FeederThree", true, 3, {2, 1, 0}},
    {"FeederMoreThanItHolds", true, 12, {11, 10, 9, 8, 7, 6, 5, 4, 3, 0}},
    // The glass holds one sheet, whatever the count.
    {"FlatbedAny", false, -1, {0}},
    {"FlatbedThree", false, 3, {0}},
};

INSTANTIATE_TEST_SUITE_P(Counts, SaneCountTest, ::testing::ValuesIn(kCountCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct StatusCase {
  const char* status;  // the test backend's read-status-code
  TW_UINT16 rc;
  TW_UINT16 condition;
};

class SaneStatusTest : public SaneSourceTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(SaneStatusTest, AReadThatFailsDeliversNoPageAndEndsTheBatch) {
  const StatusCase& c = GetParam();
  // The inner quotes are part of the setting, since the backend's option is a string.
  Configure({{"read-status-code", std::string("\"") + c.status + "\""}});
  ASSERT_EQ(OpenSource(), TWRC_SUCCESS);
  ASSERT_EQ(SetCapability(CAP_FEEDERENABLED, TWTY_BOOL, 1), TWRC_SUCCESS);
  ASSERT_EQ(Enable(), TWRC_SUCCESS);
  const TransferResult page = TransferOne();
  EXPECT_EQ(page.rc, c.rc);
  // A cancelled page is not a failure, so the condition in its row is not compared.
  if (c.rc == TWRC_FAILURE) {
    EXPECT_EQ(page.condition, c.condition);
  }
  EXPECT_FALSE(page.dib.has_value()) << "no half page";
  EXPECT_EQ(page.pending, 0) << "a failing device ends the batch";
  EXPECT_EQ(DevicesLeftScanning(), 0u);
}

// Three statuses share TWCC_OPERATIONERROR: an I/O error, a feeder with nothing to give, and data
// that ends before the first line. Only SANE_STATUS_CANCELLED becomes TWRC_CANCEL.
const StatusCase kStatusCases[] = {
    {"SANE_STATUS_JAMMED", TWRC_FAILURE, TWCC_PAPERJAM},
    {"SANE_STATUS_COVER_OPEN", TWRC_FAILURE, TWCC_CHECKDEVICEONLINE},
    {"SANE_STATUS_NO_MEM", TWRC_FAILURE, TWCC_LOWMEMORY},
    {"SANE_STATUS_IO_ERROR", TWRC_FAILURE, TWCC_OPERATIONERROR},
    {"SANE_STATUS_ACCESS_DENIED", TWRC_FAILURE, TWCC_DENIED},
    {"SANE_STATUS_DEVICE_BUSY", TWRC_FAILURE, TWCC_MAXCONNECTIONS},
    {"SANE_STATUS_INVAL", TWRC_FAILURE, TWCC_BADVALUE},
    {"SANE_STATUS_UNSUPPORTED", TWRC_FAILURE, TWCC_BUMMER},
    // No docs in the middle of the first page: the feeder had nothing to give.
    {"SANE_STATUS_NO_DOCS", TWRC_FAILURE, TWCC_OPERATIONERROR},
    // The end of the data before any line: an empty page is no page.
    {"SANE_STATUS_EOF", TWRC_FAILURE, TWCC_OPERATIONERROR},
    {"SANE_STATUS_CANCELLED", TWRC_CANCEL, TWCC_SUCCESS},
};

// "SANE_STATUS_" is 12 characters long, so the test for a paper jam is named JAMMED.
INSTANTIATE_TEST_SUITE_P(Statuses, SaneStatusTest, ::testing::ValuesIn(kStatusCases),
                         [](const auto& info) { return std::string(info.param.status).substr(12); });

TEST_F(SaneSourceTest, AFailedPageStaysFailedWhenTheTransferIsAskedAgain) {
  Configure({{"read-status-code", "\"SANE_STATUS_JAMMED\""}});
  ASSERT_EQ(OpenSource(), TWRC_SUCCESS);
  ASSERT_EQ(Enable(), TWRC_SUCCESS);
  TW_HANDLE handle{};  // the source writes a whole TW_HANDLE
  ASSERT_EQ(Call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle), TWRC_FAILURE);
  // Taken after the first failure, so that the cancel belonging to it is already counted. An equal
  // number after the repeat shows that the device was not stopped a second time.
  const std::size_t startsBefore = CancelCalls();
  // Asked again, as the engine does after a failure: the same answer, and no sheet fed.
  EXPECT_EQ(Call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle), TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_PAPERJAM);
  EXPECT_EQ(DevicesLeftScanning(), 0u);
  EXPECT_EQ(CancelCalls(), startsBefore);
}

TEST_F(SaneSourceTest, MemoryRunningOutInAPageStopsTheDeviceAndEndsTheBatch) {
  ASSERT_EQ(OpenSource(), TWRC_SUCCESS);
  ASSERT_EQ(SetCapability(CAP_FEEDERENABLED, TWTY_BOOL, 1), TWRC_SUCCESS);
  ASSERT_EQ(Enable(), TWRC_SUCCESS);
  // Set after Enable, so that opening and starting succeed and the failure falls inside the page.
  RunOutOfMemoryAtNextRead();
  TW_HANDLE handle{};  // the source writes a whole TW_HANDLE
  ASSERT_EQ(Call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle), TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_LOWMEMORY);
  EXPECT_EQ(DevicesLeftScanning(), 0u) << "the half-read page is not left in the device";
  // A failed transfer is still followed by MSG_ENDXFER, and its count of 0 tells the application
  // not to ask for another page.
  TDCPendingXfers pending{};
  ASSERT_EQ(Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
  // The full name is needed because the using declaration for testing::Field hides the helper of
  // the same name.
  EXPECT_EQ(Pictavo::Test::Field(pending.Count), 0) << "a failed page ends the batch";
  EXPECT_EQ(DevicesLeftScanning(), 0u);
}

TEST_F(SaneSourceTest, ResetWithPagesLeftStopsTheDevice) {
  ASSERT_EQ(OpenSource(), TWRC_SUCCESS);
  ASSERT_EQ(SetCapability(CAP_FEEDERENABLED, TWTY_BOOL, 1), TWRC_SUCCESS);
  ASSERT_EQ(Enable(), TWRC_SUCCESS);
  const TransferResult first = TransferOne();
  ASSERT_EQ(first.rc, TWRC_XFERDONE);
  // No CAP_XFERCOUNT was set, so the batch is open-ended and the source reports only that more may
  // follow.
  ASSERT_EQ(first.pending, 0xFFFF);
  EXPECT_EQ(DevicesLeftScanning(), 1u) << "the next page is started as the first one ends";
  TDCPendingXfers pending{};
  ASSERT_EQ(Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending), TWRC_SUCCESS);
  EXPECT_EQ(Pictavo::Test::Field(pending.Count), 0);
  EXPECT_EQ(DevicesLeftScanning(), 0u);
}

TEST_F(SaneSourceTest, ClosingInTheMiddleOfABatchStopsTheDevice) {
  ASSERT_EQ(OpenSource(), TWRC_SUCCESS);
  ASSERT_EQ(SetCapability(CAP_FEEDERENABLED, TWTY_BOOL, 1), TWRC_SUCCESS);
  ASSERT_EQ(Enable(), TWRC_SUCCESS);
  // The first page is already running when Enable returns, before any transfer is requested.
  ASSERT_EQ(DevicesLeftScanning(), 1u);
  // The application goes away: the manager disables and closes what it left open.
  ASSERT_EQ(Disable(), TWRC_FAILURE) << "state 6: a transfer is ready";
  TDCPendingXfers pending{};
  // The reset drops the announced page and returns the source to the enabled state, the one in
  // which disabling is accepted. Closing comes last.
  ASSERT_EQ(Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending), TWRC_SUCCESS);
  ASSERT_EQ(Disable(), TWRC_SUCCESS);
  ASSERT_EQ(CloseSource(), TWRC_SUCCESS);
  EXPECT_EQ(DevicesLeftScanning(), 0u);
}

TEST_F(SaneSourceTest, TheDialogWithoutATerminalScansStraightOn) {
  ASSERT_EQ(OpenSource(), TWRC_SUCCESS);
  ASSERT_EQ(Enable(/*showUI=*/true), TWRC_SUCCESS);
  // With nobody to ask, the page is announced at once, just as without the dialog.
  EXPECT_THAT(LastEvents(), ElementsAre(MSG_XFERREADY));
  EXPECT_EQ(TransferOne().rc, TWRC_XFERDONE);
}

// Both answers are tried on one open source, so each round must leave it ready to be enabled
// again.
TEST_F(SaneSourceTest, TheDialogOnATerminalAsksByTheDevicesName) {
  ASSERT_EQ(OpenSource(), TWRC_SUCCESS);
  struct Case {
    const char* typed;
    TW_UINT16 event;
  };
  for (const Case c : {Case{"s\n", MSG_XFERREADY}, Case{"c\n", MSG_CLOSEDSREQ}}) {
    SCOPED_TRACE(c.typed);
    PseudoTerminal terminal;
    ASSERT_TRUE(terminal.Opened());
    // The answer is typed ahead, because Enable asks the question and waits for the reply before
    // it returns.
    ASSERT_TRUE(terminal.Type(c.typed));
    {
      // The inner block keeps the terminal in place of the standard streams for the Enable call
      // only, so that later test output does not go there.
      const TerminalAsStandardStreams asked(terminal);
      ASSERT_EQ(Enable(/*showUI=*/true), TWRC_SUCCESS);
    }
    EXPECT_THAT(LastEvents(), ElementsAre(c.event));
    EXPECT_THAT(terminal.Shown(), ::testing::HasSubstr("test:0: [S]can or [C]ancel? "));
    // After a cancel only the request to close arrives, and there is no page to transfer.
    if (c.event == MSG_XFERREADY) {
      EXPECT_EQ(TransferOne().rc, TWRC_XFERDONE);
    }
    ASSERT_EQ(Disable(), TWRC_SUCCESS);
  }
  EXPECT_EQ(DevicesLeftScanning(), 0u);
}

TEST_F(SaneSourceTest, EachTestDeviceIsListedAfterTheVirtualScannerWithItsVendorAndModel) {
  ASSERT_EQ(OpenManager(), TWRC_SUCCESS);
  EXPECT_THAT(ListSources(), ElementsAre("Pictavo Virtual Scanner", "test:0", "test:1"));
  // The second device is opened, which shows that the name chosen selects the device and not
  // merely the first in the list.
  ASSERT_EQ(OpenSource("test:1"), TWRC_SUCCESS);
  const TDCIdentity& source = Source();
  EXPECT_STREQ(source.Manufacturer, "Noname");
  EXPECT_STREQ(source.ProductFamily, "frontend-tester");
}

TEST_F(SaneSourceTest, WithoutBackendsNothingIsListed) {
  // (The test backend itself crashes when told to have no devices: no backend at all is what a
  // machine without scanners looks like.)
  std::ofstream(ConfigDir() / "dll.conf") << "# none\n";
  // The manager is opened only after dll.conf was replaced by a file with nothing but a comment,
  // so no backend is named in it. The virtual scanner remains because it does not depend on SANE.
  ASSERT_EQ(OpenManager(), TWRC_SUCCESS);
  EXPECT_THAT(ListSources(), ElementsAre("Pictavo Virtual Scanner"));
}

}  // namespace
}  // namespace Pictavo::Test
