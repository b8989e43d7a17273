// The fault-injection sweep: every triplet of a whole acquisition through the component is
// answered, at each of its occurrences in turn, with each failure return code and, for
// TWRC_FAILURE, with each condition code. After each such acquisition nothing has crashed,
// the engine knows where the conversation is (its state is the fake manager's), no page was
// lost without an event or a box, closing leaves nothing behind, and the same component then
// acquires two pages again.
#include <ostream>
#include <string>

#include "tests/component/component_fixture.h"

namespace Pictavo::Test {
namespace {

constexpr std::size_t kPages = 2;

struct InjectedAnswer {
  TW_UINT16 code;
  std::optional<TW_UINT16> condition;
};

// Every return code a request can fail with, the ones no request defines included, and for
// TWRC_FAILURE every condition code (the unassigned 7 and 8 too).
std::vector<InjectedAnswer> InjectedAnswers() {
  std::vector<InjectedAnswer> answers;
  for (TW_UINT16 condition = TWCC_SUCCESS; condition <= TWCC_CHECKDEVICEONLINE; ++condition) {
    answers.push_back({TWRC_FAILURE, condition});
  }
  for (TW_UINT16 code : {TWRC_CHECKSTATUS, TWRC_CANCEL, TWRC_DSEVENT, TWRC_NOTDSEVENT, TWRC_ENDOFLIST,
                         TWRC_INFONOTSUPPORTED, TWRC_DATANOTAVAILABLE, TW_UINT16{0x7F}}) {
    answers.push_back({code, std::nullopt});
  }
  return answers;
}

struct SweptTriplet {
  const char* name;
  TW_UINT32 DG;
  TW_UINT16 DAT;
  TW_UINT16 MSG;
  friend void PrintTo(const SweptTriplet& t, std::ostream* os) { *os << t.name; }
};

// Counts the events of one component.
struct EventCounts {
  int captures = 0;
  int cancels = 0;
  int failures = 0;
  void Capture(TObject*) { ++captures; }
  void Layout(TObject*, PDCImageLayout) {}
  void Cancel(TObject*) { ++cancels; }
  void Failure(TObject*) { ++failures; }
};

class FaultInjectionSweep : public ComponentTest, public ::testing::WithParamInterface<SweptTriplet> {
 protected:
  void SetUp() override {
    ComponentTest::SetUp();
    fake.AddSource("Flatbed");
    fake.SetCapability(ICAP_PIXELTYPE, FakeContainer::OneValue(TWTY_UINT16, TWPT_GRAY));
  }

  TPictavo* NewComponent() {
    auto* pictavo = new TPictavo(nullptr);
    counts = {};
    pictavo->SetOnCapture(TNotifyEvent::Of<&EventCounts::Capture>(&counts));
    pictavo->SetOnCaptureCancel(TNotifyEvent::Of<&EventCounts::Cancel>(&counts));
    pictavo->SetOnCaptureFailure(TNotifyEvent::Of<&EventCounts::Failure>(&counts));
    pictavo->SetOnLayout(TPctLayoutEvent::Of<&EventCounts::Layout>(&counts));
    // Settings that make the configuration send requests of its own.
    pictavo->SetTheSource("flatbed");
    pictavo->SetPixelType(ptGray);
    pictavo->SetXRes(150);
    pictavo->SetXFerCount(static_cast<std::int16_t>(kPages));
    return pictavo;
  }

  // One acquisition of kPages pages as an application runs it: acquire, then its loop for as
  // long as the source is enabled (a few messages: a refused event is offered again).
  void Acquire(TPictavo& pictavo) {
    while (fake.QueuedTransfers() < kPages) fake.QueueNewImage();
    if (fake.QueuedEvents() == 0) fake.QueueEvent(TWRC_DSEVENT, MSG_XFERREADY);
    pictavo.acquire(false);
    for (int i = 0; i < 5 && pictavo.Twain() != nullptr && pictavo.Twain()->DSEnabled; ++i) {
      PostMessageA(0, WM_USER + 100, 0, 0);
      Application->ProcessMessages();
    }
  }

  // How often the triplet under test crosses the boundary in an acquisition nobody disturbs.
  int ReferenceOccurrences() {
    TPictavo* pictavo = NewComponent();
    fake.ClearLog();
    Acquire(*pictavo);
    const int occurrences = fake.Count(GetParam().DG, GetParam().DAT, GetParam().MSG);
    EXPECT_EQ(static_cast<std::size_t>(counts.captures), kPages) << fake.Dump();
    pictavo->Free();
    boxes.ExpectNone();
    return occurrences;
  }

  void RunInjected(int occurrence, const InjectedAnswer& answer) {
    const SweptTriplet& t = GetParam();
    TPictavo* pictavo = NewComponent();
    fake.ClearLog();
    boxes.Clear();
    // The occurrences before pass untouched; the chosen one gets the answer.
    if (occurrence > 1) fake.On(t.DG, t.DAT, t.MSG).Times(occurrence - 1);
    FakeAnswer& injected = fake.On(t.DG, t.DAT, t.MSG).Return(answer.code).Once();
    if (answer.condition) injected.Condition(*answer.condition);
    Acquire(*pictavo);
    ASSERT_EQ(injected.Uses(), 1) << "the injected answer was never asked for:\n" << fake.Dump();

    // The engine knows where the conversation is.
    if (const TTwain* engine = pictavo->Twain()) {
      EXPECT_EQ(static_cast<int>(engine->State()), fake.TwainState()) << fake.Dump();
    }
    // No page lost in silence: once the source was enabled, pages that did not arrive were
    // announced by an event or explained in a box.
    const bool enabled = fake.Count(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS) > 0 &&
                         !(t.MSG == MSG_ENABLEDS && t.DAT == DAT_USERINTERFACE);
    if (enabled && static_cast<std::size_t>(counts.captures) < kPages) {
      EXPECT_GT(counts.failures + counts.cancels + static_cast<int>(boxes.Count()), 0)
          << "pages were lost without a word:\n" << fake.Dump();
    }

    // Closing leaves no session behind.
    pictavo->CloseTwain();
    EXPECT_EQ(fake.TwainState(), 2) << fake.Dump();

    // The same component acquires again.
    fake.ClearScripts();
    fake.ClearLog();
    boxes.Clear();
    counts = {};
    Acquire(*pictavo);
    EXPECT_EQ(static_cast<std::size_t>(counts.captures), kPages) << fake.Dump();
    EXPECT_EQ(counts.failures, 0);
    EXPECT_EQ(fake.TwainState(), 2);
    boxes.ExpectNone();

    pictavo->Free();
    EXPECT_EQ(Application->OnMessage, baseHook.Event()) << "the application's hook was not restored";
    EXPECT_EQ(fake.QueuedTransfers(), 0u);
    ExpectNothingLeft();
  }

  EventCounts counts;
};

TEST_P(FaultInjectionSweep, EveryFailureAtEveryOccurrenceLeavesADefinedStateAndAcquiresAgain) {
  const int occurrences = ReferenceOccurrences();
  ASSERT_GT(occurrences, 0) << GetParam().name << " is not part of an acquisition";
  const std::vector<InjectedAnswer> answers = InjectedAnswers();
  for (int occurrence = 1; occurrence <= occurrences; ++occurrence) {
    for (const InjectedAnswer& answer : answers) {
      SCOPED_TRACE(std::string(GetParam().name) + " #" + std::to_string(occurrence) + " answered " +
                   std::to_string(answer.code) +
                   (answer.condition ? " condition " + std::to_string(*answer.condition) : std::string()));
      RunInjected(occurrence, answer);
      if (HasFatalFailure() || HasNonfatalFailure()) return;  // one case shown is enough
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Triplets, FaultInjectionSweep,
    ::testing::Values(SweptTriplet{"OpenDSM", DG_CONTROL, DAT_PARENT, MSG_OPENDSM},
                      SweptTriplet{"GetFirst", DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST},
                      SweptTriplet{"GetNext", DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT},
                      SweptTriplet{"OpenDS", DG_CONTROL, DAT_IDENTITY, MSG_OPENDS},
                      SweptTriplet{"CapabilitySet", DG_CONTROL, DAT_CAPABILITY, MSG_SET},
                      SweptTriplet{"LayoutGetDefault", DG_IMAGE, DAT_IMAGELAYOUT, MSG_GETDEFAULT},
                      SweptTriplet{"LayoutSet", DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET},
                      SweptTriplet{"EnableDS", DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS},
                      SweptTriplet{"ProcessEvent", DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT},
                      SweptTriplet{"ImageInfo", DG_IMAGE, DAT_IMAGEINFO, MSG_GET},
                      SweptTriplet{"NativeTransfer", DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET},
                      SweptTriplet{"EndTransfer", DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER},
                      SweptTriplet{"DisableDS", DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS},
                      SweptTriplet{"CloseDS", DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS},
                      SweptTriplet{"CloseDSM", DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Pictavo::Test
