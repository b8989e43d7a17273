// Triplets out of sequence: refused with TWRC_FAILURE and TWCC_SEQERROR, answered by DAT_STATUS
// where the application asks (the manager's status, or the source's), and never passed on.
#include <gmock/gmock.h>

#include "tests/dsm/dsm_fixture.h"

namespace Pictavo::Test {
namespace {

using namespace Pictavo;
using ::testing::IsEmpty;

// Where the conversation stands before the refused triplet.
enum class Stage { Closed = 2, ManagerOpen = 3, SourceOpen = 4, Enabled = 5, TransferReady = 6 };

struct SequenceCase {
  const char* name;
  Stage stage;
  TW_UINT32 DG;
  TW_UINT16 DAT;
  TW_UINT16 MSG;
  bool toSource;          // addressed to the open source (else to the manager)
  bool sourceStatus;      // the refusal is reported by DAT_STATUS to the source
};

// Failures name the case rather than dumping its bytes.
void PrintTo(const SequenceCase& c, std::ostream* out) { *out << c.name; }

class DsmSequenceTest : public DsmTest, public ::testing::WithParamInterface<SequenceCase> {
 protected:
  // Brings the conversation to `stage`.
  void Reach(Stage stage) {
    if (stage == Stage::Closed) return;
    ASSERT_EQ(OpenManager(FApp), TWRC_SUCCESS);
    if (stage == Stage::ManagerOpen) return;
    ASSERT_EQ(OpenSource(FApp, FSource), TWRC_SUCCESS);
    if (stage == Stage::SourceOpen) return;
    ASSERT_EQ(Enable(FApp, FSource), TWRC_SUCCESS);
    if (stage == Stage::Enabled) return;
    ASSERT_EQ(Probe().Report(MSG_XFERREADY), TWRC_SUCCESS);
    // State 6 once the application has been told.
    ASSERT_THAT(PumpEvents(FApp, FSource), ::testing::ElementsAre(MSG_XFERREADY));
  }

  TDCIdentity FApp = MakeApplication("App");
  TDCIdentity FSource = SourceNamed(kTestSourceName);
};

TEST_P(DsmSequenceTest, IsRefusedWithSeqErrorAndNotPassedOn) {
  const SequenceCase& c = GetParam();
  Reach(c.stage);
  if (c.stage >= Stage::ManagerOpen) TakeReceived();
  // A record big enough for any of the triplets; none of them gets as far as reading it. The
  // identity triplets carry the source's identity, as the engine sends them.
  alignas(8) unsigned char record[256] = {};
  TDCIdentity identity = FSource;
  void* data = c.DAT == DAT_IDENTITY ? static_cast<void*>(&identity) : record;
  const TW_UINT16 rc = Call(FApp, c.toSource ? &FSource : nullptr, c.DG, c.DAT, c.MSG, data);
  EXPECT_EQ(rc, TWRC_FAILURE);
  TDCIdentity* statusOf = c.sourceStatus ? &FSource : nullptr;
  EXPECT_EQ(Status(FApp, statusOf), TWCC_SEQERROR);
  if (c.stage >= Stage::ManagerOpen) {
    EXPECT_THAT(TakeReceived(), IsEmpty()) << "the source saw the refused triplet or the manager's status request";
  }
  // Reported once: the next request finds the condition cleared (or is the source's own).
  EXPECT_EQ(Status(FApp, statusOf), TWCC_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(
    Triplets, DsmSequenceTest,
    ::testing::Values(
        SequenceCase{"OpenDsBeforeOpenDsm", Stage::Closed, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, false, false},
        SequenceCase{"ListBeforeOpenDsm", Stage::Closed, DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, false, false},
        SequenceCase{"CloseDsmBeforeOpenDsm", Stage::Closed, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, false, false},
        SequenceCase{"OpenDsmTwice", Stage::ManagerOpen, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, false, false},
        SequenceCase{"EnableDsBeforeOpenDs", Stage::ManagerOpen, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, true,
                     false},
        SequenceCase{"CloseDsmWithASourceOpen", Stage::SourceOpen, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, false,
                     false},
        SequenceCase{"DisableDsInState4", Stage::SourceOpen, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, true, true},
        SequenceCase{"ProcessEventInState4", Stage::SourceOpen, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, true, true},
        SequenceCase{"EnableDsTwice", Stage::Enabled, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, true, true},
        SequenceCase{"CloseDsWhileEnabled", Stage::Enabled, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, false, true},
        SequenceCase{"CapabilitySetWhileEnabled", Stage::Enabled, DG_CONTROL, DAT_CAPABILITY, MSG_SET, true, true},
        SequenceCase{"EndXferInState5", Stage::Enabled, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, true, true},
        SequenceCase{"NativeXferInState5", Stage::Enabled, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, true, true},
        SequenceCase{"ImageInfoInState5", Stage::Enabled, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, true, true},
        SequenceCase{"DisableDsInState6", Stage::TransferReady, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, true,
                     true},
        SequenceCase{"LayoutSetInState6", Stage::TransferReady, DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DsmSequenceTest, CloseDsFindsTheSourceByItsId) {
  // MSG_CLOSEDS names the source by the Id that MSG_OPENDS filled in: a record with the right
  // name and Id 0 names no open source.
  Reach(Stage::SourceOpen);
  TDCIdentity stale = SourceNamed(kTestSourceName);  // right name, Id 0
  EXPECT_EQ(CloseSource(FApp, stale), TWRC_FAILURE);
  EXPECT_EQ(Status(FApp), TWCC_SEQERROR);
  EXPECT_EQ(CloseSource(FApp, FSource), TWRC_SUCCESS);
  EXPECT_EQ(CloseManager(FApp), TWRC_SUCCESS);
}

TEST_F(DsmSequenceTest, ARoutedTripletHandsTheStatusBackToTheSource) {
  Reach(Stage::Enabled);
  TDCPendingXfers pending{};
  ASSERT_EQ(Call(FApp, &FSource, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_FAILURE);
  // A triplet the source answers comes between the refusal and the status request: the status
  // is the source's now.
  TDCUserInterface ui{};
  ASSERT_EQ(Call(FApp, &FSource, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
  TakeReceived();
  EXPECT_EQ(Status(FApp, &FSource), TWCC_SUCCESS);
  EXPECT_THAT(TakeReceived(), ::testing::ElementsAre(ReceivedTriplet{FApp.Id, DG_CONTROL, DAT_STATUS, MSG_GET}));
}

TEST_F(DsmSequenceTest, AManagerRefusalIsAlsoReportedByTheOpenSource) {
  // The engine asks its source why anything failed, also a refused MSG_CLOSEDSM.
  Reach(Stage::SourceOpen);
  ASSERT_EQ(CloseManager(FApp), TWRC_FAILURE);
  TakeReceived();
  EXPECT_EQ(Status(FApp, &FSource), TWCC_SEQERROR);
  EXPECT_EQ(Status(FApp), TWCC_SEQERROR);
  EXPECT_THAT(TakeReceived(), IsEmpty());
  // Once the source has answered a triplet, its status is its own again.
  ASSERT_EQ(CloseManager(FApp), TWRC_FAILURE);
  ASSERT_EQ(Enable(FApp, FSource), TWRC_SUCCESS);
  EXPECT_EQ(Status(FApp, &FSource), TWCC_SUCCESS);
  EXPECT_EQ(Status(FApp), TWCC_SEQERROR) << "the manager's own condition waits for its own request";
}

TEST_F(DsmSequenceTest, ARecordMissingFromACheckedTripletIsABadValue) {
  Reach(Stage::SourceOpen);
  TakeReceived();
  EXPECT_EQ(Call(FApp, &FSource, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, nullptr), TWRC_FAILURE);
  EXPECT_EQ(Status(FApp, &FSource), TWCC_BADVALUE);
  EXPECT_THAT(TakeReceived(), IsEmpty()) << "the manager answers for its own refusal";
  EXPECT_EQ(Status(FApp, &FSource), TWCC_SUCCESS);
  EXPECT_THAT(TakeReceived(), ::testing::ElementsAre(ReceivedTriplet{FApp.Id, DG_CONTROL, DAT_STATUS, MSG_GET}));
}

TEST_F(DsmSequenceTest, TheTransferCycleMovesThroughStates5To7AndBack) {
  Reach(Stage::TransferReady);
  Probe().transfersLeft = 2;  // two images: after the first, Count 1
  TDCImageInfo info{};
  TDCPendingXfers pending{};
  for (int image = 0; image < 2; ++image) {
    ASSERT_EQ(Call(FApp, &FSource, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
    TW_HANDLE dib{};  // the source writes a whole TW_HANDLE
    ASSERT_EQ(Call(FApp, &FSource, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &dib), TWRC_XFERDONE);
    EXPECT_GE(GlobalSize(dib), 64u) << "the DIB is the application's global block";
    EXPECT_EQ(GlobalFree(dib), 0u);
    // State 7: a second transfer before MSG_ENDXFER is out of sequence.
    ASSERT_EQ(Call(FApp, &FSource, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &dib), TWRC_FAILURE);
    EXPECT_EQ(Status(FApp, &FSource), TWCC_SEQERROR);
    ASSERT_EQ(Call(FApp, &FSource, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
    EXPECT_EQ(pending.Count, 1 - image);
  }
  // Count 0: back in state 5, where the source can be disabled and closed.
  EXPECT_EQ(Disable(FApp, FSource), TWRC_SUCCESS);
  EXPECT_EQ(CloseSource(FApp, FSource), TWRC_SUCCESS);
  EXPECT_EQ(CloseManager(FApp), TWRC_SUCCESS);
}

}  // namespace
}  // namespace Pictavo::Test
