// The virtual scanner's session: identity, TWAIN states and their refusals, the requests it
// sends the application through the manager, page counts with and without the feeder, and the
// image layout.
#include <gmock/gmock.h>

#include <string_view>

#include "tests/scanner/scanner_fixture.h"

namespace Pictavo::Test::Scanner {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Sent straight to the entry point with a null origin and before any open, since identity is asked
// for while the source is still closed. The Id is preset to 77 so that a reply which rewrote the
// whole record, Id included, would be noticed.
TEST_F(ScannerTest, TellsWhoItIsAndKeepsTheManagersId) {
  TDCIdentity identity{};
  identity.Id = 77;
  EXPECT_EQ(Dsm::VirtualScannerEntry(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GET, &identity), TWRC_SUCCESS);
  EXPECT_EQ(std::string_view(identity.ProductName), Dsm::kVirtualScannerProductName);
  EXPECT_EQ(identity.Id, 77u);
  // Masked with the three expected flags, so that further group bits in the answer do not fail the
  // test.
  EXPECT_EQ(identity.SupportedGroups & (DG_CONTROL | DG_IMAGE | DF_DS2), DG_CONTROL | DG_IMAGE | DF_DS2);
  EXPECT_EQ(identity.ProtocolMajor, 2);
}

// One refused triplet: the state to bring the source to, then the triplet sent there. The name
// becomes the test's suffix, so it must be unique in the suite and hold only letters and digits.
struct SequenceCase {
  const char* name;
  int state;  // 3 closed, 4 open, 5 enabled, 6 transfer ready, 7 transferring
  TW_UINT32 dg;
  TW_UINT16 dat;
  TW_UINT16 msg;
};

class SequenceTest : public ScannerTest, public ::testing::WithParamInterface<SequenceCase> {
 protected:
  // Walks up through the states, so the steps build on each other; 3 needs none, because the
  // session starts closed. A failed ASSERT leaves only this helper, not the test that called it.
  void Reach(int state) {
    if (state >= 4) Open();
    if (state >= 5) {
      ASSERT_EQ(Enable(false), TWRC_SUCCESS);  // the transfer is requested at once: 6
    }
    // Enabling without the dialog goes straight to 6, so 5 is reached from above: resetting the
    // pending transfers drops the batch and leaves the source enabled.
    if (state == 5) {
      TDCPendingXfers pending{};
      ASSERT_EQ(Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending), TWRC_SUCCESS);
    }
    // Without a MSG_ENDXFER after it, the finished transfer keeps the source in 7. The image
    // belongs to the caller once delivered, so it is freed here.
    if (state == 7) {
      TW_HANDLE handle{};
      ASSERT_EQ(Call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle), TWRC_XFERDONE);
      GlobalFree(handle);
    }
  }
};

TEST_P(SequenceTest, RefusesATripletOutOfSequence) {
  const SequenceCase& c = GetParam();
  Reach(c.state);
  // Data big enough for any record the triplet takes.
  alignas(8) std::uint8_t data[256] = {};
  // The same zeroed bytes serve as the record of whichever triplet the case sends. Only the
  // capability cases give Cap its meaning; hContainer starts at 0, which lets the last check see
  // whether a container was written.
  auto* capability = reinterpret_cast<TTWCapability*>(data);
  capability->Cap = ICAP_PIXELTYPE;
  EXPECT_EQ(Call(c.dg, c.dat, c.msg, data), TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_SEQERROR);
  // Copied out (HandleValue takes it by value): a pointer-sized field of a packed record need
  // not be aligned for a reference.
  EXPECT_EQ(HandleValue(capability->hContainer), 0u) << "nothing was handed out";
}

// The cases are grouped by state, and each triplet is one the source knows, so that the refusal
// must come from the state (TWCC_SEQERROR) and not from an unknown message (TWCC_BADPROTOCOL).
INSTANTIATE_TEST_SUITE_P(
    Scanner, SequenceTest,
    ::testing::Values(SequenceCase{"CapabilityBeforeOpening", 3, DG_CONTROL, DAT_CAPABILITY, MSG_GET},
                      SequenceCase{"EnableBeforeOpening", 3, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS},
                      SequenceCase{"CloseWhenClosed", 3, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS},
                      SequenceCase{"DisableWhenOpen", 4, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS},
                      SequenceCase{"ImageInfoWhenOpen", 4, DG_IMAGE, DAT_IMAGEINFO, MSG_GET},
                      SequenceCase{"TransferWhenOpen", 4, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET},
                      SequenceCase{"EndTransferWhenOpen", 4, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER},
                      SequenceCase{"EventWhenOpen", 4, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT},
                      SequenceCase{"EnableTwice", 5, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS},
                      SequenceCase{"TransferWhenEnabled", 5, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET},
                      SequenceCase{"LayoutSetWhenEnabled", 5, DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET},
                      SequenceCase{"CapabilitySetWhenReady", 6, DG_CONTROL, DAT_CAPABILITY, MSG_SET},
                      SequenceCase{"DisableWhenReady", 6, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS},
                      SequenceCase{"SecondTransferBeforeItsEnd", 7, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET},
                      SequenceCase{"LayoutGetWhileTransferring", 7, DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET}),
    [](const auto& info) { return std::string(info.param.name); });

// A second open is told apart from an ordinary sequence error: it must answer TWCC_MAXCONNECTIONS.
// The entry point is fixed for the session as well, and Size is filled in so that the refusal
// cannot be put down to a short record.
TEST_F(ScannerTest, ServesOneApplicationAtATime) {
  Open();
  TDCIdentity another{};
  EXPECT_EQ(Call(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &another), TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_MAXCONNECTIONS);
  TDCEntryPoint entry{};
  entry.Size = sizeof(entry);
  EXPECT_EQ(Call(DG_CONTROL, DAT_ENTRYPOINT, MSG_SET, &entry), TWRC_FAILURE) << "the session keeps its manager";
}

// The condition is read after each refusal, so each triplet has to set TWCC_BADPROTOCOL itself.
TEST_F(ScannerTest, UnknownTripletsAreRefusedAsProtocolErrors) {
  Open();
  TDCPendingXfers pending{};
  EXPECT_EQ(Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_STOPFEEDER, &pending), TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_BADPROTOCOL);
  EXPECT_EQ(Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_SET, &pending), TWRC_FAILURE);  // memory strips are only got
  EXPECT_EQ(Condition(), TWCC_BADPROTOCOL);
  EXPECT_EQ(Call(DG_AUDIO, DAT_NULL, MSG_GET, nullptr), TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_BADPROTOCOL);
  // No capability has this message: a protocol error, not one of sequence.
  TTWCapability capability{};
  capability.Cap = ICAP_PIXELTYPE;
  EXPECT_EQ(Call(DG_CONTROL, DAT_CAPABILITY, MSG_ENDXFER, &capability), TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_BADPROTOCOL);
}

// Enable(false) has already requested a transfer, so the close arrives with a page still waiting.
// It must succeed all the same, and leave nothing behind that would refuse the next open or change
// its defaults.
TEST_F(ScannerTest, ClosingWhileEnabledEndsTheSession) {
  Open();
  ASSERT_EQ(Enable(false), TWRC_SUCCESS);
  TDCIdentity self{};
  self.Id = kSourceId;
  EXPECT_EQ(Call(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &self), TWRC_SUCCESS);
  EXPECT_EQ(Call(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &self), TWRC_SUCCESS) << "and a new one can begin";
  // The value is compared as raw FIX32 bits. 100.0 is Whole 100 and Frac 0, so the comparison is
  // exact.
  EXPECT_EQ(Query(ICAP_XRESOLUTION)->currentValue, Fix32Bits(100.0)) << "from the defaults";
}

// Changes one capability and the frame, because a new session has to restore both. The frame's
// right edge was 2, so reading 8.5 shows the default came back.
TEST_F(ScannerTest, ANewSessionStartsFromTheDefaults) {
  Open();
  ASSERT_EQ(SetUInt16(ICAP_PIXELTYPE, TWPT_BW), TWRC_SUCCESS);
  ASSERT_EQ(SetFrame(1, 1, 2, 2), TWRC_SUCCESS);
  TDCIdentity self{};
  self.Id = kSourceId;
  ASSERT_EQ(Call(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &self), TWRC_SUCCESS);
  ASSERT_EQ(Call(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &self), TWRC_SUCCESS);
  // MSG_GETCURRENT is used so that the answer is a single value, read from `item`.
  const auto pixelType = Query(ICAP_PIXELTYPE, MSG_GETCURRENT);
  ASSERT_TRUE(pixelType);
  EXPECT_EQ(pixelType->item, TWPT_RGB);
  EXPECT_DOUBLE_EQ(Fix32(Layout().Frame.Right), 8.5);
}

struct CountCase {
  const char* name;
  // -1 asks for as many pages as there are.
  TW_INT16 xferCount;
  bool feeder;
  TW_UINT16 countBefore;          // before the first transfer
  std::vector<TW_UINT16> counts;  // after each MSG_ENDXFER
};

class PageCountTest : public ScannerTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(PageCountTest, EndOfTransferCountsTheRemainingPages) {
  const CountCase& c = GetParam();
  Open();
  // The cast to 16 bits turns -1 into 0xFFFF. Converted straight to the 32-bit item it would
  // become 0xFFFFFFFF, with bits set outside the TWTY_INT16 value.
  ASSERT_EQ(SetOneValue(CAP_XFERCOUNT, TWTY_INT16, static_cast<TW_UINT16>(c.xferCount)), TWRC_SUCCESS);
  ASSERT_EQ(SetOneValue(CAP_FEEDERENABLED, TWTY_BOOL, c.feeder ? 1 : 0), TWRC_SUCCESS);
  ASSERT_EQ(SetFrame(0, 0, 1, 1), TWRC_SUCCESS);  // small pages: the count is the point
  ASSERT_EQ(Enable(false), TWRC_SUCCESS);
  TDCPendingXfers before{};
  ASSERT_EQ(Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, &before), TWRC_SUCCESS);
  EXPECT_EQ(before.Count, c.countBefore);
  std::vector<TW_UINT16> counts;
  // The bound keeps a source that never counts down to 0 from hanging the test. The longest case
  // needs 5 pages, so 16 still shows surplus ones in the comparison below.
  for (std::size_t page = 0; page < 16; ++page) {
    const TransferredPage transferred = TransferPage();
    counts.push_back(transferred.countAfter);
    if (transferred.countAfter == 0) break;
  }
  EXPECT_THAT(counts, ElementsAreArray(c.counts));
  EXPECT_EQ(RequestsToApplication(), std::vector<TW_UINT16>{MSG_XFERREADY}) << "one request for the batch";
  // Back in state 5: the batch is over and the source can be disabled.
  TDCUserInterface ui{};
  // MSG_DISABLEDS is refused in state 6, so its success proves that the last MSG_ENDXFER led back
  // to 5.
  EXPECT_EQ(Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
}

// The feeder holds five sheets. Asking for 7 is cut to 5, which then count down 4, 3, 2, 1, 0.
// With -1 the number is unknown, so 0xFFFF is reported until the fifth page ends and gives 0.
// Without the feeder there is one page, whatever count was asked for.
INSTANTIATE_TEST_SUITE_P(Scanner, PageCountTest,
                         ::testing::Values(CountCase{"OnePage", 1, true, 1, {0}},
                                           CountCase{"ThreePages", 3, true, 3, {2, 1, 0}},
                                           CountCase{"UntilTheFeederIsEmpty", -1, true, 0xFFFF,
                                                     {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0}},
                                           CountCase{"MorePagesThanSheets", 7, true, 5, {4, 3, 2, 1, 0}},
                                           CountCase{"GlassOnlyAny", -1, false, 1, {0}},
                                           CountCase{"GlassOnlyThree", 3, false, 1, {0}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The test sets no page count, so each acquisition runs until the five sheets are used up. The
// disable in between is needed because enabling an enabled source is a sequence error.
TEST_F(ScannerTest, TheFeederIsEmptyAfterTheLastSheetAndLoadedAgainForTheNextAcquisition) {
  Open();
  ASSERT_EQ(SetFrame(0, 0, 1, 1), TWRC_SUCCESS);
  EXPECT_EQ(ScanAll().size(), 5u);
  EXPECT_EQ(Query(CAP_FEEDERLOADED)->item, 0u);
  TDCUserInterface ui{};
  ASSERT_EQ(Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
  EXPECT_EQ(ScanAll().size(), 5u);
}

TEST_F(ScannerTest, ResettingPendingTransfersEndsTheBatch) {
  Open();
  ASSERT_EQ(Enable(false), TWRC_SUCCESS);
  TDCPendingXfers pending{};
  // Preset to 9 so that the 0 checked below must have been written by the source.
  pending.Count = 9;
  ASSERT_EQ(Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending), TWRC_SUCCESS);
  EXPECT_EQ(pending.Count, 0);
  TW_HANDLE handle{};
  // The reset led back to state 5, where no transfer is ready.
  EXPECT_EQ(Call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle), TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_SEQERROR);
}

// MSG_ENDXFER is sent without any transfer before it, as an application does after a failed one.
// Of the two pages asked for, the first is dropped and one remains.
TEST_F(ScannerTest, EndingATransferThatFailedDropsThatPage) {
  Open();
  ASSERT_EQ(SetOneValue(CAP_XFERCOUNT, TWTY_INT16, 2), TWRC_SUCCESS);
  ASSERT_EQ(Enable(false), TWRC_SUCCESS);
  TDCPendingXfers pending{};
  ASSERT_EQ(Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);  // in state 6
  EXPECT_EQ(pending.Count, 1);
  const TransferredPage second = TransferPage();
  EXPECT_EQ(second.countAfter, 0);
  // Numbering starts at 1 and moves on for the dropped page too: 1 dropped, 2 transferred, 3 next.
  EXPECT_EQ(Layout().PageNumber, 3u) << "two pages went through";
}

TEST_F(ScannerTest, ARequestTheManagerRefusedIsSentAgainAtTheNextEvent) {
  Open();
  // Enabling still succeeds when the manager turns the request down, but the source then stays in
  // state 5 until a request is taken.
  SetManagerAnswer(TWRC_FAILURE);
  ASSERT_EQ(Enable(false), TWRC_SUCCESS);
  TW_HANDLE handle{};
  EXPECT_EQ(Call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle), TWRC_FAILURE) << "no transfer was announced";
  SetManagerAnswer(TWRC_SUCCESS);
  MSG message{};
  TDCEvent event{&message, MSG_NULL};
  // The request goes out again through the callback, so the event itself is reported as not the
  // source's and carries no message.
  EXPECT_EQ(Call(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event), TWRC_NOTDSEVENT);
  EXPECT_EQ(event.TWMessage, MSG_NULL);
  // The fake manager records refused requests too, hence two entries: the refused one and the
  // accepted one.
  EXPECT_THAT(RequestsToApplication(), ElementsAre(MSG_XFERREADY, MSG_XFERREADY));
  EXPECT_EQ(Call(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event), TWRC_NOTDSEVENT);
  EXPECT_EQ(RequestsToApplication().size(), 2u) << "sent once it was taken";
  // The default frame is 8.5 inches wide at 100 dots per inch: 850 pixels.
  EXPECT_EQ(TransferPage().dib.width, 850) << "the transfer runs after the re-sent request";
}

// With no entry point the source cannot call the manager, so the event record carries the request
// and the answer is TWRC_DSEVENT.
TEST_F(ScannerTest, WithoutACallbackTheRequestComesWithTheNextEvent) {
  Open(/*withEntryPoint=*/false);
  ASSERT_EQ(Enable(false), TWRC_SUCCESS);
  MSG message{};
  TDCEvent event{&message, MSG_NULL};
  EXPECT_EQ(Call(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event), TWRC_DSEVENT);
  EXPECT_EQ(event.TWMessage, MSG_XFERREADY);
  // The same record is sent again with MSG_XFERREADY still in it, so the source must write
  // MSG_NULL over it. The request is delivered once.
  EXPECT_EQ(Call(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event), TWRC_NOTDSEVENT);
  EXPECT_EQ(event.TWMessage, MSG_NULL);
  EXPECT_EQ(TransferPage().dib.width, 850);
}

// No event is sent here: the request must have gone out by the time Enable returns.
TEST_F(ScannerTest, TheDialogWithoutATerminalScansAsIfScanWasChosen) {
  Open();
  ASSERT_EQ(Enable(true), TWRC_SUCCESS);
  EXPECT_THAT(RequestsToApplication(), ElementsAre(MSG_XFERREADY));
}

// ---- Image layout ---------------------------------------------------------------------------
TEST_F(ScannerTest, TheDefaultLayoutIsTheWholeBedAndTheCurrentOneFollowsASet) {
  Open();
  const TDCImageLayout byDefault = Layout(MSG_GETDEFAULT);
  EXPECT_DOUBLE_EQ(Fix32(byDefault.Frame.Left), 0.0);
  EXPECT_DOUBLE_EQ(Fix32(byDefault.Frame.Top), 0.0);
  EXPECT_DOUBLE_EQ(Fix32(byDefault.Frame.Right), 8.5);
  // 11.69 is not a whole number of 1/65536 steps, so it is only near after the conversion; 8.5 is
  // exact.
  EXPECT_NEAR(Fix32(byDefault.Frame.Bottom), 11.69, 1e-4);
  EXPECT_EQ(byDefault.DocumentNumber, 1u);
  EXPECT_EQ(byDefault.PageNumber, 1u);
  EXPECT_EQ(byDefault.FrameNumber, 1u);

  ASSERT_EQ(SetFrame(1.0, 2.0, 4.5, 6.25), TWRC_SUCCESS);
  const TDCImageLayout current = Layout();
  EXPECT_DOUBLE_EQ(Fix32(current.Frame.Left), 1.0);
  EXPECT_DOUBLE_EQ(Fix32(current.Frame.Top), 2.0);
  EXPECT_DOUBLE_EQ(Fix32(current.Frame.Right), 4.5);
  EXPECT_DOUBLE_EQ(Fix32(current.Frame.Bottom), 6.25);
  EXPECT_DOUBLE_EQ(Fix32(Layout(MSG_GETDEFAULT).Frame.Right), 8.5);

  // MSG_RESET both fills the record with the default frame and makes that frame the current one.
  // The next two checks look at each effect.
  TDCImageLayout reset{};
  ASSERT_EQ(Call(DG_IMAGE, DAT_IMAGELAYOUT, MSG_RESET, &reset), TWRC_SUCCESS);
  EXPECT_DOUBLE_EQ(Fix32(reset.Frame.Right), 8.5);
  EXPECT_DOUBLE_EQ(Fix32(Layout().Frame.Left), 0.0);
}

// Converting the bed's edges to another unit rounds them, and a rounded edge can land a hair past
// the bed. Sending the default back must still give TWRC_SUCCESS, not the TWRC_CHECKSTATUS of a
// frame that was cut.
TEST_F(ScannerTest, TheDefaultLayoutSentBackInAnotherUnitIsTakenAsItIs) {
  Open();
  for (const TW_UINT16 units : {TWUN_CENTIMETERS, TWUN_POINTS, TWUN_PIXELS}) {
    ASSERT_EQ(SetUInt16(ICAP_UNITS, units), TWRC_SUCCESS);
    TDCImageLayout layout = Layout(MSG_GETDEFAULT);
    EXPECT_EQ(Call(DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &layout), TWRC_SUCCESS) << units;
  }
}

struct FrameCase {
  const char* name;
  double left, top, right, bottom;
  TW_UINT16 returnCode;
  // For a refused case these hold the frame set before it, 1, 1, 2, 2, which must survive.
  double takenLeft, takenTop, takenRight, takenBottom;  // when not refused
};

class FrameTest : public ScannerTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(FrameTest, AFrameBeyondTheBedIsCutToItAndAnEmptyOneRefused) {
  const FrameCase& c = GetParam();
  Open();
  // A known frame is set first, so that a refusal can be seen to leave it in place.
  ASSERT_EQ(SetFrame(1, 1, 2, 2), TWRC_SUCCESS);
  EXPECT_EQ(SetFrame(c.left, c.top, c.right, c.bottom), c.returnCode);
  // A frame that was cut also reports TWCC_BADVALUE, although it was taken: only the return code
  // tells it from a refused one.
  EXPECT_EQ(Condition(), c.returnCode == TWRC_SUCCESS ? TWCC_SUCCESS : TWCC_BADVALUE);
  const TDCImageLayout layout = Layout();
  EXPECT_NEAR(Fix32(layout.Frame.Left), c.takenLeft, 1e-4);
  EXPECT_NEAR(Fix32(layout.Frame.Top), c.takenTop, 1e-4);
  EXPECT_NEAR(Fix32(layout.Frame.Right), c.takenRight, 1e-4);
  EXPECT_NEAR(Fix32(layout.Frame.Bottom), c.takenBottom, 1e-4);
}

// Each edge is cut on its own: right 20 becomes 8.5, bottom 30 becomes 11.69, left -2 and top -1
// become 0. A frame from 9 to 12 lies past the 8.5 edge, so nothing is left of it and it is
// refused like an empty one.
INSTANTIATE_TEST_SUITE_P(
    Scanner, FrameTest,
    ::testing::Values(FrameCase{"InsideTheBed", 0.5, 0.5, 3, 4, TWRC_SUCCESS, 0.5, 0.5, 3, 4},
                      FrameCase{"BeyondTheRightAndBottom", 4, 5, 20, 30, TWRC_CHECKSTATUS, 4, 5, 8.5, 11.69},
                      FrameCase{"BeforeTheLeftAndTop", -2, -1, 3, 3, TWRC_CHECKSTATUS, 0, 0, 3, 3},
                      FrameCase{"Inverted", 3, 3, 2, 4, TWRC_FAILURE, 1, 1, 2, 2},
                      FrameCase{"Empty", 3, 3, 3, 4, TWRC_FAILURE, 1, 1, 2, 2},
                      FrameCase{"WhollyOffTheBed", 9, 1, 12, 2, TWRC_FAILURE, 1, 1, 2, 2}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Pictavo::Test::Scanner
