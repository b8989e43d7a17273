// MSG_XFERREADY and MSG_CLOSEDSREQ: reported by the source through the manager's entry point,
// posted to the application's queue, handed over by MSG_PROCESSEVENT.
#include <gmock/gmock.h>

#include <vector>

#include "dsm/event_message.h"
#include "tests/support/win32_test_hooks.h"
#include "tests/dsm/dsm_fixture.h"

namespace Pictavo::Test {
namespace {

using namespace Pictavo;
using Dsm::kDsmEventMessage;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class DsmEventsTest : public DsmTest {
 protected:
  static constexpr const char* kClassName = "PictavoDsmEventsTestWindow";

  void SetUp() override {
    DsmTest::SetUp();
    DrainQueue();
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &DefWindowProcA;
    windowClass.lpszClassName = kClassName;
    ASSERT_NE(RegisterClassA(&windowClass), 0);
    FWindow = CreateWindowExA(0, kClassName, "app", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr);
    ASSERT_NE(FWindow, 0u);
  }

  void TearDown() override {
    DsmTest::TearDown();
    EXPECT_TRUE(DestroyWindow(FWindow));
    EXPECT_TRUE(UnregisterClassA(kClassName, 0));
    DrainQueue();
  }

  static std::vector<MSG> DrainQueue() {
    std::vector<MSG> taken;
    MSG msg{};
    while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) taken.push_back(msg);
    return taken;
  }

  // The manager open with `parent`, the test source open and enabled.
  void StartEnabled(HWND parent) {
    ASSERT_EQ(OpenManager(FApp, parent), TWRC_SUCCESS);
    ASSERT_EQ(OpenSource(FApp, FSource), TWRC_SUCCESS);
    ASSERT_EQ(Enable(FApp, FSource), TWRC_SUCCESS);
    TakeReceived();
  }

  // The test source opened and enabled, having reported its transfer while it was being
  // enabled: the application has not been told of it yet.
  void OpenEnabledWithUntoldTransfer() {
    ASSERT_EQ(OpenSource(FApp, FSource), TWRC_SUCCESS);
    Probe().readyWhileEnabling = true;
    ASSERT_EQ(Enable(FApp, FSource), TWRC_SUCCESS);
    ASSERT_EQ(Probe().readyWhileEnablingAnswer, TWRC_SUCCESS);
    TakeReceived();
  }

  // MSG_PROCESSEVENT with that message: the code, and TWMessage in `event`.
  TW_UINT16 ProcessEvent(MSG& msg, TW_UINT16& event) {
    TDCEvent record{&msg, 0xBEEF};
    const TW_UINT16 rc = Call(FApp, &FSource, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &record);
    event = record.TWMessage;
    return rc;
  }

  TW_UINT16 ProcessAppMessage(UINT message, TW_UINT16& event) {
    MSG msg{FWindow, message, 0, 0, 0, {0, 0}};
    return ProcessEvent(msg, event);
  }

  HWND FWindow = 0;
  TDCIdentity FApp = MakeApplication("App");
  TDCIdentity FSource = SourceNamed(kTestSourceName);
};

struct QueueCase {
  const char* name;
  bool withWindow;  // the parent window of MSG_OPENDSM, or none
  TW_UINT16 event;
};

// Failures name the case rather than dumping its bytes.
void PrintTo(const QueueCase& c, std::ostream* out) { *out << c.name; }

class DsmEventQueueTest : public DsmEventsTest, public ::testing::WithParamInterface<QueueCase> {};

TEST_P(DsmEventQueueTest, AReportedEventComesThroughTheQueueAndProcessEvent) {
  const HWND parent = GetParam().withWindow ? FWindow : 0;
  StartEnabled(parent);
  ASSERT_EQ(Probe().Report(GetParam().event), TWRC_SUCCESS);
  const std::vector<MSG> queued = DrainQueue();
  ASSERT_EQ(queued.size(), 1u);
  MSG msg = queued[0];
  EXPECT_EQ(msg.hwnd, parent);
  EXPECT_EQ(msg.message, kDsmEventMessage);
  EXPECT_EQ(msg.wParam, Field(FSource.Id));
  TW_UINT16 event = 0;
  EXPECT_EQ(ProcessEvent(msg, event), TWRC_DSEVENT);
  EXPECT_EQ(event, GetParam().event);
  // The manager's message is its own: the source never sees it, the application never
  // dispatches it, and it carries one event once.
  EXPECT_EQ(ProcessEvent(msg, event), TWRC_DSEVENT);
  EXPECT_EQ(event, MSG_NULL);
  EXPECT_THAT(TakeReceived(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Queues, DsmEventQueueTest,
                         ::testing::Values(QueueCase{"XferReadyToTheWindow", true, MSG_XFERREADY},
                                           QueueCase{"XferReadyToTheThread", false, MSG_XFERREADY},
                                           QueueCase{"CloseDsReqToTheWindow", true, MSG_CLOSEDSREQ}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DsmEventsTest, AWindowThatIsGoneLeavesTheThreadQueue) {
  const HWND gone = CreateWindowExA(0, kClassName, "gone", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr);
  ASSERT_TRUE(DestroyWindow(gone));
  StartEnabled(gone);
  ASSERT_EQ(Probe().Report(MSG_XFERREADY), TWRC_SUCCESS);
  const std::vector<MSG> queued = DrainQueue();
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].hwnd, 0u);
  EXPECT_EQ(queued[0].message, kDsmEventMessage);
}

TEST_F(DsmEventsTest, OtherMessagesGoToTheSourceAndAWaitingEventRidesOnTheNextOne) {
  StartEnabled(FWindow);
  TW_UINT16 event = 0;
  EXPECT_EQ(ProcessAppMessage(WM_KEYDOWN, event), TWRC_NOTDSEVENT);
  EXPECT_EQ(event, MSG_NULL);
  ASSERT_EQ(Probe().Report(MSG_XFERREADY), TWRC_SUCCESS);
  // The application's loop takes a timer message first, queued before the manager's: it stays
  // the application's, to be dispatched (TWRC_NOTDSEVENT), and the waiting event comes with
  // it, as an application that polls MSG_PROCESSEVENT with its own messages needs.
  EXPECT_EQ(ProcessAppMessage(WM_TIMER, event), TWRC_NOTDSEVENT);
  EXPECT_EQ(event, MSG_XFERREADY);
  EXPECT_THAT(TakeReceived(), ElementsAre(ReceivedTriplet{FApp.Id, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT},
                                          ReceivedTriplet{FApp.Id, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT}))
      << "the source had both application messages";
  TDCImageInfo info{};
  EXPECT_EQ(Call(FApp, &FSource, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS) << "state 6: told";
  // The manager's message, still queued, carries nothing more.
  std::vector<MSG> queued = DrainQueue();
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(ProcessEvent(queued[0], event), TWRC_DSEVENT);
  EXPECT_EQ(event, MSG_NULL);
}

TEST_F(DsmEventsTest, AnApplicationPollingWithoutAMessageIsHandedTheEvent) {
  StartEnabled(FWindow);
  ASSERT_EQ(Probe().Report(MSG_XFERREADY), TWRC_SUCCESS);
  TDCEvent record{};  // a Linux application has no message to offer: pEvent null
  record.TWMessage = MSG_NULL;
  Call(FApp, &FSource, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &record);
  EXPECT_EQ(record.TWMessage, MSG_XFERREADY);
  TDCImageInfo info{};
  EXPECT_EQ(Call(FApp, &FSource, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
}

TEST_F(DsmEventsTest, AnEventWhoseMessageWasLostComesWithTheNextProcessEvent) {
  StartEnabled(FWindow);
  ASSERT_EQ(Probe().Report(MSG_XFERREADY), TWRC_SUCCESS);
  ASSERT_EQ(Probe().Report(MSG_CLOSEDSREQ), TWRC_SUCCESS);
  // Taken out of the queue and never offered to the manager, as a message box's loop does.
  ASSERT_EQ(DrainQueue().size(), 2u);
  TW_UINT16 event = 0;
  EXPECT_EQ(ProcessAppMessage(WM_CHAR, event), TWRC_NOTDSEVENT) << "still the application's message";
  EXPECT_EQ(event, MSG_XFERREADY);
  // The second still waits and has a message again.
  std::vector<MSG> queued = DrainQueue();
  ASSERT_EQ(queued.size(), 1u) << "the event has a message again";
  EXPECT_EQ(ProcessEvent(queued[0], event), TWRC_DSEVENT);
  EXPECT_EQ(event, MSG_CLOSEDSREQ);
  EXPECT_EQ(ProcessAppMessage(WM_CHAR, event), TWRC_NOTDSEVENT);
  EXPECT_EQ(event, MSG_NULL);
  EXPECT_THAT(DrainQueue(), IsEmpty()) << "nothing waits, nothing is posted";
}

TEST_F(DsmEventsTest, EventsWaitingTogetherComeOutInOrderOnePerMessage) {
  StartEnabled(FWindow);
  ASSERT_EQ(Probe().Report(MSG_XFERREADY), TWRC_SUCCESS);
  ASSERT_EQ(Probe().Report(MSG_CLOSEDSREQ), TWRC_SUCCESS);
  std::vector<TW_UINT16> delivered;
  // Bounded: each delivery may post again, but not for ever.
  for (int round = 0; round < 10; ++round) {
    std::vector<MSG> queued = DrainQueue();
    if (queued.empty()) break;
    for (MSG& msg : queued) {
      TW_UINT16 event = 0;
      EXPECT_EQ(ProcessEvent(msg, event), TWRC_DSEVENT);
      if (event != MSG_NULL) delivered.push_back(event);
    }
  }
  EXPECT_THAT(delivered, ElementsAre(MSG_XFERREADY, MSG_CLOSEDSREQ));
}

TEST_F(DsmEventsTest, AnEventReportedWhileBeingEnabledCountsOnceEnabled) {
  ASSERT_EQ(OpenManager(FApp, FWindow), TWRC_SUCCESS);
  ASSERT_EQ(OpenSource(FApp, FSource), TWRC_SUCCESS);
  Probe().readyWhileEnabling = true;
  ASSERT_EQ(Enable(FApp, FSource), TWRC_SUCCESS);
  EXPECT_EQ(Probe().readyWhileEnablingAnswer, TWRC_SUCCESS);
  std::vector<MSG> queued = DrainQueue();
  ASSERT_EQ(queued.size(), 1u);
  TW_UINT16 event = 0;
  EXPECT_EQ(ProcessEvent(queued[0], event), TWRC_DSEVENT);
  EXPECT_EQ(event, MSG_XFERREADY);
  // State 6: the transfer can start.
  TDCImageInfo info{};
  EXPECT_EQ(Call(FApp, &FSource, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
}

TEST_F(DsmEventsTest, EventsThatDoNotFitTheSourcesStateAreRefused) {
  ASSERT_EQ(OpenManager(FApp, FWindow), TWRC_SUCCESS);
  ASSERT_EQ(OpenSource(FApp, FSource), TWRC_SUCCESS);
  EXPECT_EQ(Probe().Report(MSG_XFERREADY), TWRC_FAILURE) << "state 4: not enabled";
  EXPECT_EQ(Probe().Report(MSG_CLOSEDSREQ), TWRC_FAILURE) << "state 4: not enabled";
  ASSERT_EQ(Enable(FApp, FSource), TWRC_SUCCESS);
  EXPECT_EQ(Probe().Report(MSG_NULL), TWRC_FAILURE) << "not an event";
  EXPECT_EQ(Probe().Report(MSG_PROCESSEVENT), TWRC_FAILURE) << "not an event";
  ASSERT_EQ(Probe().Report(MSG_XFERREADY), TWRC_SUCCESS);
  EXPECT_EQ(Probe().Report(MSG_XFERREADY), TWRC_FAILURE) << "state 6: already ready";
  EXPECT_EQ(Probe().Report(MSG_CLOSEDSREQ), TWRC_SUCCESS) << "the user may cancel in state 6";
  // A source naming another application as the destination.
  TestSourceProbe& probe = Probe();
  TDCIdentity stranger = MakeApplication("Stranger");
  stranger.Id = FApp.Id + 1000;
  EXPECT_EQ(probe.entryPoint.DSM_Entry(&probe.self, &stranger, DG_CONTROL, DAT_NULL, MSG_CLOSEDSREQ, nullptr),
            TWRC_FAILURE);
  EXPECT_EQ(DrainQueue().size(), 2u) << "one message per accepted event";
}

// Calls that claim to come from the open test source (state 5) but do not: each is refused,
// posts nothing, reaches no source, and leaves the source where it was.
enum class Forger { ApplicationThroughTheExport, ApplicationToItsSource, SourceUnderAnotherId, SourceAsTheApplication };

struct ForgedCase {
  const char* name;
  Forger forger;
};

void PrintTo(const ForgedCase& c, std::ostream* out) { *out << c.name; }

class DsmForgedEventTest : public DsmEventsTest, public ::testing::WithParamInterface<ForgedCase> {};

TEST_P(DsmForgedEventTest, IsRefusedAndChangesNothing) {
  StartEnabled(FWindow);
  TestSourceProbe& probe = Probe();
  TDCIdentity source = probe.self;  // the source's identity, Id and all
  TDCIdentity application = FApp;
  TW_UINT16 rc = TWRC_SUCCESS;
  switch (GetParam().forger) {
    case Forger::ApplicationThroughTheExport:
      rc = FEntry(&source, &application, DG_CONTROL, DAT_NULL, MSG_XFERREADY, nullptr);
      break;
    case Forger::ApplicationToItsSource:
      rc = FEntry(&application, &source, DG_CONTROL, DAT_NULL, MSG_XFERREADY, nullptr);
      break;
    case Forger::SourceUnderAnotherId:
      source.Id += 1000;
      rc = probe.entryPoint.DSM_Entry(&source, &application, DG_CONTROL, DAT_NULL, MSG_XFERREADY, nullptr);
      break;
    case Forger::SourceAsTheApplication:
      rc = probe.entryPoint.DSM_Entry(&application, &application, DG_CONTROL, DAT_NULL, MSG_XFERREADY, nullptr);
      break;
  }
  EXPECT_EQ(rc, TWRC_FAILURE);
  EXPECT_THAT(DrainQueue(), IsEmpty());
  EXPECT_THAT(TakeReceived(), IsEmpty());
  TDCImageInfo info{};
  EXPECT_EQ(Call(FApp, &FSource, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_FAILURE) << "not in state 6";
  // The way down is open: state 5 to 4 to 3.
  EXPECT_EQ(Disable(FApp, FSource), TWRC_SUCCESS);
  EXPECT_EQ(CloseSource(FApp, FSource), TWRC_SUCCESS);
  EXPECT_EQ(CloseManager(FApp), TWRC_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(
    Forgers, DsmForgedEventTest,
    ::testing::Values(ForgedCase{"ApplicationThroughTheExport", Forger::ApplicationThroughTheExport},
                      ForgedCase{"ApplicationToItsSource", Forger::ApplicationToItsSource},
                      ForgedCase{"SourceUnderAnotherId", Forger::SourceUnderAnotherId},
                      ForgedCase{"SourceAsTheApplication", Forger::SourceAsTheApplication}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DsmEventsTest, ASourceCannotSpeakForAnotherSource) {
  TDCIdentity scanner = SourceNamed(kVirtualScannerName);
  StartEnabled(FWindow);
  ASSERT_EQ(OpenSource(FApp, scanner), TWRC_SUCCESS);
  ASSERT_EQ(Enable(FApp, scanner), TWRC_SUCCESS);
  ASSERT_THAT(PumpEvents(FApp, scanner), ElementsAre(MSG_XFERREADY));
  // The test source names the scanner's session as its own.
  TestSourceProbe& probe = Probe();
  EXPECT_EQ(probe.entryPoint.DSM_Entry(&scanner, &FApp, DG_CONTROL, DAT_NULL, MSG_CLOSEDSREQ, nullptr), TWRC_FAILURE);
  EXPECT_THAT(DrainQueue(), IsEmpty()) << "no close request was queued for the scanner";
  TDCPendingXfers pending{};
  EXPECT_EQ(Call(FApp, &scanner, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending), TWRC_SUCCESS);
  EXPECT_EQ(Disable(FApp, scanner), TWRC_SUCCESS);
  EXPECT_EQ(CloseSource(FApp, scanner), TWRC_SUCCESS);
}

TEST_F(DsmEventsTest, AClosedSessionsEntryPointSpeaksForNobody) {
  StartEnabled(FWindow);
  const TDCEntryPoint before = Probe().entryPoint;
  TDCIdentity oldSelf = Probe().self;
  ASSERT_EQ(Disable(FApp, FSource), TWRC_SUCCESS);
  ASSERT_EQ(CloseSource(FApp, FSource), TWRC_SUCCESS);
  FSource = SourceNamed(kTestSourceName);
  ASSERT_EQ(OpenSource(FApp, FSource), TWRC_SUCCESS);
  ASSERT_EQ(Enable(FApp, FSource), TWRC_SUCCESS);
  EXPECT_EQ(before.DSM_Entry(&oldSelf, &FApp, DG_CONTROL, DAT_NULL, MSG_XFERREADY, nullptr), TWRC_FAILURE);
  EXPECT_THAT(DrainQueue(), IsEmpty());
  EXPECT_EQ(Probe().Report(MSG_XFERREADY), TWRC_SUCCESS) << "the source speaks as it is now";
  EXPECT_THAT(PumpEvents(FApp, FSource), ElementsAre(MSG_XFERREADY));
}

// The source reports its transfer while it is being enabled, and the application, which has
// not been told yet, disables it at once (it closes before its loop has run): the manager
// takes the untold transfer back from the source first, so the way down is open.
TEST_F(DsmEventsTest, DisablingBeforeTheApplicationWasToldOfATransferWithdrawsIt) {
  ASSERT_EQ(OpenManager(FApp, FWindow), TWRC_SUCCESS);
  ASSERT_NO_FATAL_FAILURE(OpenEnabledWithUntoldTransfer());
  TW_HANDLE dib{};  // the source writes a whole TW_HANDLE
  EXPECT_EQ(Call(FApp, &FSource, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &dib), TWRC_FAILURE)
      << "state 5 for the application";
  EXPECT_EQ(Disable(FApp, FSource), TWRC_SUCCESS);
  EXPECT_THAT(TakeReceived(), ElementsAre(ReceivedTriplet{FApp.Id, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET},
                                          ReceivedTriplet{FApp.Id, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS}));
  EXPECT_THAT(PumpEvents(FApp, FSource), IsEmpty()) << "the withdrawn transfer is not handed over";
  EXPECT_EQ(CloseSource(FApp, FSource), TWRC_SUCCESS);
}

// The same, with a source that takes the transfer back in a loop of its own, where the
// application's code runs and disables the source, or disables and closes it. The
// application's first MSG_DISABLEDS then finds the source out of state 5 (or gone, state 3)
// and is refused: the source is disabled once, and the manager keeps no record of a source
// that closed under it.
TEST_F(DsmEventsTest, ASourceDisabledWhileItsUntoldTransferIsWithdrawnIsNotDisabledTwice) {
  ASSERT_EQ(OpenManager(FApp, FWindow), TWRC_SUCCESS);
  for (const bool alsoClosed : {false, true}) {
    SCOPED_TRACE(alsoClosed ? "disabled and closed meanwhile" : "disabled meanwhile");
    ASSERT_NO_FATAL_FAILURE(OpenEnabledWithUntoldTransfer());
    TW_UINT16 disabledMeanwhile = 0xFFFF;
    TW_UINT16 closedMeanwhile = 0xFFFF;
    Probe().whileResetting = [&] {
      disabledMeanwhile = Disable(FApp, FSource);
      if (alsoClosed) closedMeanwhile = CloseSource(FApp, FSource);
    };
    EXPECT_EQ(Disable(FApp, FSource), TWRC_FAILURE);
    EXPECT_EQ(Status(FApp, &FSource), TWCC_SEQERROR);
    EXPECT_EQ(disabledMeanwhile, TWRC_SUCCESS);
    const ReceivedTriplet reset{FApp.Id, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET};
    const ReceivedTriplet disable{FApp.Id, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS};
    if (alsoClosed) {
      EXPECT_EQ(closedMeanwhile, TWRC_SUCCESS);
      EXPECT_THAT(TakeReceived(),
                  ElementsAre(reset, disable, ReceivedTriplet{FApp.Id, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS}));
      EXPECT_EQ(Enable(FApp, FSource), TWRC_FAILURE) << "closed: no longer the application's";
    } else {
      EXPECT_THAT(TakeReceived(), ElementsAre(reset, disable));
      EXPECT_THAT(PumpEvents(FApp, FSource), IsEmpty()) << "the withdrawn transfer is not handed over";
      EXPECT_EQ(CloseSource(FApp, FSource), TWRC_SUCCESS) << "state 4, as the source is";
    }
  }
}

TEST_F(DsmEventsTest, TheBuiltInScannerClosesRightAfterItWasEnabled) {
  TDCIdentity scanner = SourceNamed(kVirtualScannerName);
  ASSERT_EQ(OpenManager(FApp, FWindow), TWRC_SUCCESS);
  ASSERT_EQ(OpenSource(FApp, scanner), TWRC_SUCCESS);
  ASSERT_EQ(Enable(FApp, scanner), TWRC_SUCCESS);
  EXPECT_EQ(Disable(FApp, scanner), TWRC_SUCCESS);
  EXPECT_EQ(CloseSource(FApp, scanner), TWRC_SUCCESS);
  EXPECT_EQ(CloseManager(FApp), TWRC_SUCCESS);
  // Free for the next application.
  TDCIdentity next = MakeApplication("Next");
  ASSERT_EQ(OpenManager(next, FWindow), TWRC_SUCCESS);
  scanner = SourceNamed(kVirtualScannerName);
  EXPECT_EQ(OpenSource(next, scanner), TWRC_SUCCESS);
}

TEST_F(DsmEventsTest, DisablingDropsTheEventsNotYetHandedOver) {
  StartEnabled(FWindow);
  ASSERT_EQ(Probe().Report(MSG_CLOSEDSREQ), TWRC_SUCCESS);
  ASSERT_EQ(Disable(FApp, FSource), TWRC_SUCCESS);
  ASSERT_EQ(Enable(FApp, FSource), TWRC_SUCCESS);
  std::vector<MSG> queued = DrainQueue();
  ASSERT_EQ(queued.size(), 1u);
  TW_UINT16 event = 0;
  EXPECT_EQ(ProcessEvent(queued[0], event), TWRC_DSEVENT) << "still the manager's message";
  EXPECT_EQ(event, MSG_NULL) << "the close request was for the session that was disabled";
}

TEST_F(DsmEventsTest, TheBuiltInScannerDeliversItsPagesThroughTheQueue) {
  // The whole road of one acquisition, as the engine drives it, with the built-in source.
  TDCIdentity scanner = SourceNamed(kVirtualScannerName);
  ASSERT_EQ(OpenManager(FApp, FWindow), TWRC_SUCCESS);
  ASSERT_EQ(OpenSource(FApp, scanner), TWRC_SUCCESS);
  ASSERT_EQ(Enable(FApp, scanner), TWRC_SUCCESS);
  std::vector<MSG> queued = DrainQueue();
  ASSERT_EQ(queued.size(), 1u);
  TDCEvent event{&queued[0], MSG_NULL};
  ASSERT_EQ(Call(FApp, &scanner, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event), TWRC_DSEVENT);
  ASSERT_EQ(event.TWMessage, MSG_XFERREADY);
  TDCImageInfo info{};
  ASSERT_EQ(Call(FApp, &scanner, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
  TDCPendingXfers pending{};
  int pages = 0;
  do {
    TW_HANDLE dib{};  // the source writes a whole TW_HANDLE
    ASSERT_EQ(Call(FApp, &scanner, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &dib), TWRC_XFERDONE);
    EXPECT_GE(GlobalSize(dib), sizeof(BITMAPINFOHEADER));
    EXPECT_EQ(GlobalFree(dib), 0u);
    ASSERT_EQ(Call(FApp, &scanner, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
  } while (pending.Count != 0 && ++pages < 100);
  EXPECT_EQ(pending.Count, 0) << "the scanner keeps on scanning";
  EXPECT_EQ(Disable(FApp, scanner), TWRC_SUCCESS);
  EXPECT_EQ(CloseSource(FApp, scanner), TWRC_SUCCESS);
}

TEST_F(DsmEventsTest, TheMemoryFunctionsHandOutGlobalBlocks) {
  StartEnabled(FWindow);
  const TDCEntryPoint& entry = Probe().entryPoint;
  const std::size_t before = Pictavo::Win32::LiveGlobalBlocks();
  const TW_HANDLE block = entry.DSM_MemAllocate(100);
  ASSERT_GE(block, 32u);
  EXPECT_EQ(GlobalSize(block), 100u);
  auto* bytes = static_cast<unsigned char*>(entry.DSM_MemLock(block));
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(bytes[99], 0) << "zeroed";
  entry.DSM_MemUnlock(block);
  entry.DSM_MemFree(block);
  EXPECT_EQ(Pictavo::Win32::LiveGlobalBlocks(), before);
}

}  // namespace
}  // namespace Pictavo::Test
