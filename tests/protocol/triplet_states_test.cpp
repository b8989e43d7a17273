// The state a source's answer leads to: the answers that move it and the ones that must not.
#include <gtest/gtest.h>

#include <string>

#include "protocol/triplet_states.h"

namespace Pictavo::Test {
namespace {

using S = TSourceState;

// Pins down the TWAIN state rules from two sides. A table of answers goes through StateAfter one
// row at a time: a row gives the state before, the triplet, the return code and a pending count,
// and names the state that must come out. Two further tests ask ListedAsValidIn whether a triplet
// may be sent in a given state, and FindTripletRule whether it has a rule at all. Nothing carries
// over from one row to the next, so their order does not matter.
struct AfterCase {
  std::string name;
  S before;
  TW_UINT32 dg;
  TW_UINT16 dat;
  TW_UINT16 msg;
  TW_UINT16 rc;
  TW_UINT16 pendingCount;  // the record's Count, for DAT_PENDINGXFERS
  S after;
};

class StateAfterTest : public ::testing::TestWithParam<AfterCase> {};

// The pending record is passed for every row, also where the triplet is not DAT_PENDINGXFERS. Its
// Count of 0 must therefore not move the state unless the triplet and message make it count.
TEST_P(StateAfterTest, FollowsTheAnswer) {
  const AfterCase& c = GetParam();
  TDCPendingXfers pending{};
  pending.Count = c.pendingCount;
  EXPECT_EQ(StateAfter(c.before, c.dg, c.dat, c.msg, c.rc, &pending), c.after);
}

// Count decides only after a successful MSG_ENDXFER: from Transferring, 0 leads to Enabled, while
// 2 and 0xFFFF lead to TransferReady. MSG_RESET goes to Enabled even with Count 3, and MSG_GET
// with Count 0 moves nothing. A cancelled native transfer reaches Transferring just as a finished
// one does, since it still has to be ended; a failed one stays in TransferReady. The names become
// test names, so they must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Answers, StateAfterTest,
    ::testing::Values(
        AfterCase{"EnableSucceeds", S::Open, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, TWRC_SUCCESS, 0, S::Enabled},
        // The source shows its dialog after all: it is enabled.
        AfterCase{"EnableWithItsOwnDialog", S::Open, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, TWRC_CHECKSTATUS, 0,
                  S::Enabled},
        AfterCase{"EnableRefused", S::Open, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, TWRC_FAILURE, 0, S::Open},
        AfterCase{"DisableRefused", S::Enabled, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, TWRC_FAILURE, 0,
                  S::Enabled},
        AfterCase{"DisableSucceeds", S::Enabled, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, TWRC_SUCCESS, 0,
                  S::Open},
        AfterCase{"NativeTransferDone", S::TransferReady, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, TWRC_XFERDONE, 0,
                  S::Transferring},
        AfterCase{"NativeTransferCancelled", S::TransferReady, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, TWRC_CANCEL, 0,
                  S::Transferring},
        AfterCase{"NativeTransferFailed", S::TransferReady, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, TWRC_FAILURE, 0,
                  S::TransferReady},
        AfterCase{"FirstMemoryStrip", S::TransferReady, DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, TWRC_SUCCESS, 0,
                  S::Transferring},
        AfterCase{"FileTransferDone", S::TransferReady, DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, TWRC_XFERDONE, 0,
                  S::Transferring},
        AfterCase{"FileTransferFailed", S::TransferReady, DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, TWRC_FAILURE, 0,
                  S::TransferReady},
        AfterCase{"LastPageEnded", S::Transferring, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, TWRC_SUCCESS, 0,
                  S::Enabled},
        AfterCase{"MorePagesEnded", S::Transferring, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, TWRC_SUCCESS, 2,
                  S::TransferReady},
        // 0xFFFF: the source cannot tell how many, but some remain.
        AfterCase{"UnknownCountEnded", S::Transferring, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, TWRC_SUCCESS,
                  0xFFFF, S::TransferReady},
        AfterCase{"EndRefused", S::Transferring, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, TWRC_FAILURE, 0,
                  S::Transferring},
        AfterCase{"PendingReset", S::TransferReady, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, TWRC_SUCCESS, 3,
                  S::Enabled},
        AfterCase{"PendingCountRead", S::TransferReady, DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, TWRC_SUCCESS, 0,
                  S::TransferReady},
        AfterCase{"CapabilitySet", S::Open, DG_CONTROL, DAT_CAPABILITY, MSG_SET, TWRC_SUCCESS, 0, S::Open},
        AfterCase{"Opened", S::Closed, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, TWRC_SUCCESS, 0, S::Open},
        AfterCase{"OpeningFailed", S::Closed, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, TWRC_FAILURE, 0, S::Closed},
        // A source already open is not opened again: the second opening is refused.
        AfterCase{"OpenedTwice", S::Enabled, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, TWRC_SUCCESS, 0, S::Enabled},
        AfterCase{"ClosedWhileTransferring", S::Transferring, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, TWRC_SUCCESS, 0,
                  S::Closed},
        AfterCase{"CloseRefused", S::Open, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, TWRC_FAILURE, 0, S::Open}),
    [](const ::testing::TestParamInfo<AfterCase>& info) { return info.param.name; });

TEST(TripletValidityTest, AClosedSourceTakesNoListedTripletAndUnlistedOnesAreLeftToTheSource) {
  EXPECT_FALSE(ListedAsValidIn(S::Closed, DG_CONTROL, DAT_CAPABILITY, MSG_GET));
  EXPECT_FALSE(ListedAsValidIn(S::Closed, DG_CONTROL, DAT_STATUS, MSG_GET));
  // The same triplet is refused in Closed and accepted here, so the refusal above comes from the
  // state and not from a missing rule.
  EXPECT_TRUE(ListedAsValidIn(S::Transferring, DG_CONTROL, DAT_STATUS, MSG_GET));
  // ListedAsValidIn answers false both for a rule that excludes the state and for a triplet
  // without a rule. Only the null result from FindTripletRule tells the two apart.
  EXPECT_EQ(FindTripletRule(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS), nullptr);
  EXPECT_FALSE(ListedAsValidIn(S::Open, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS));
}

TEST(TripletValidityTest, AFileIsNamedBeforeItsTransferAndWrittenOnlyWhenAPageIsReady) {
  // Naming the file is allowed in Open and still in TransferReady, so each page can get its own
  // name just before it is transferred.
  EXPECT_TRUE(ListedAsValidIn(S::Open, DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET));
  EXPECT_TRUE(ListedAsValidIn(S::TransferReady, DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET));
  EXPECT_FALSE(ListedAsValidIn(S::Transferring, DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET));
  // Enabled is one state too early, because no page has been announced, and Transferring is one
  // too late, because the current transfer must be ended first.
  EXPECT_FALSE(ListedAsValidIn(S::Enabled, DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET));
  EXPECT_TRUE(ListedAsValidIn(S::TransferReady, DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET));
  EXPECT_FALSE(ListedAsValidIn(S::Transferring, DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET));
}

}  // namespace
}  // namespace Pictavo::Test
