// Whole acquisitions through the component against sources that misbehave the way real ones
// do (twain/SOURCE_FAULTS.md), and stops asked for from the application's handlers: the loop
// ends, the right images and events arrive in order, nothing leaks, and the component
// acquires again.
#include <ostream>
#include <string>

#include "tests/component/component_fixture.h"
#include "tests/support/dib_builder.h"

namespace Pictavo::Test {
namespace {

using ::testing::ElementsAre;

// The names of the events a component fires, in order.
struct EventLog {
  struct Handler {
    EventLog* log;
    const char* name;
    void operator()(TObject*) const {
      log->events.emplace_back(name);
      if (log->onEvent) log->onEvent(name);
    }
  };
  void Attach(TPictavo& pictavo) {
    pictavo.SetOnCapture(TNotifyEvent::OfCallable(capture));
    pictavo.SetOnCaptureCancel(TNotifyEvent::OfCallable(cancel));
    pictavo.SetOnCaptureFailure(TNotifyEvent::OfCallable(failure));
  }
  std::vector<std::string> events;
  std::function<void(const std::string&)> onEvent;  // runs inside the event
  Handler capture{this, "capture"};
  Handler cancel{this, "cancel"};
  Handler failure{this, "failure"};
};

class SourceFaultTest : public ComponentTest {
 protected:
  void SetUp() override {
    ComponentTest::SetUp();
    fake.AddSource("Flatbed");
    pictavo = MakePictavo();
    log.Attach(*pictavo);
  }
  void TearDown() override {
    pictavo.reset();
    ExpectNothingLeft();
    ComponentTest::TearDown();
  }

  // One acquisition, as an application runs it: acquire, then its message loop until the
  // manager has been closed again.
  void Acquire(bool showUI = false) {
    pictavo->acquire(showUI);
    fake.QueueEvent(TWRC_DSEVENT, MSG_XFERREADY);
    PostMessageA(0, WM_USER + 100, 0, 0);
    for (int i = 0; i < 100 && fake.TwainState() != 2; ++i) Application->ProcessMessages();
    ASSERT_EQ(fake.TwainState(), 2) << fake.Dump();
  }

  // After a fault the same component acquires a good page as usual.
  void ExpectAcquiresAgain() {
    events.clear();
    fake.ClearLog();
    fake.QueueNewImage();
    Acquire();
    EXPECT_EQ(events, std::vector<std::string>{"capture"});
  }

  int Transfers() const { return fake.Count(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET); }
  int Resets() const { return fake.Count(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET); }

  TOwned<TPictavo> pictavo;
  EventLog log;
  std::vector<std::string>& events = log.events;
};

std::vector<std::string> Captures(int n) { return std::vector<std::string>(static_cast<std::size_t>(n), "capture"); }

// ---- SF-1: a source that answers 0xFFFF at every MSG_ENDXFER -------------------------------

class EndlessSourceTest : public SourceFaultTest, public ::testing::WithParamInterface<std::int16_t> {};

TEST_P(EndlessSourceTest, TheNumberOfImagesAskedForEndsTheLoop) {
  const std::int16_t pages = GetParam();
  fake.ScanEndlessly();
  pictavo->SetXFerCount(pages);
  Acquire();
  EXPECT_EQ(events, Captures(pages));
  EXPECT_EQ(Transfers(), pages);
  EXPECT_EQ(Resets(), 1) << "the pages the source still promised are reset";
  // The reset comes after the last page's end of transfer, and before the source is disabled.
  const std::vector<std::string> texts = fake.SourceTexts();
  const auto reset = std::find(texts.begin(), texts.end(), "CONTROL/PENDINGXFERS/RESET S");
  ASSERT_NE(reset, texts.end());
  EXPECT_EQ(*(reset - 1), "CONTROL/PENDINGXFERS/ENDXFER S");
  EXPECT_EQ((reset + 1)->rfind("CONTROL/USERINTERFACE/DISABLEDS", 0), 0u);
  boxes.ExpectNone();

  // The same component acquires again, bounded again.
  events.clear();
  fake.ClearLog();
  Acquire();
  EXPECT_EQ(events, Captures(pages));
  EXPECT_EQ(Transfers(), pages);
}

INSTANTIATE_TEST_SUITE_P(Pages, EndlessSourceTest, ::testing::Values<std::int16_t>(1, 3));

TEST_F(SourceFaultTest, WithAnyNumberAskedForTheSourcesCountDecides) {
  // -1: an unknown count goes on until the source says none are left.
  pictavo->SetXFerCount(-1);
  for (int i = 0; i < 4; ++i) fake.QueueNewImage();
  fake.QueuePendingCounts({0xFFFF, 0xFFFF, 0xFFFF, 0});
  Acquire();
  EXPECT_EQ(events, Captures(4));
  EXPECT_EQ(Resets(), 0);
}

TEST_F(SourceFaultTest, WithTheSourcesOwnDialogAndFastUITheSourcesCountDecides) {
  // The user chooses the number of pages in the source's dialog: the component's XFerCount
  // was never sent, and does not bound the loop.
  pictavo->SetXFerCount(1);
  for (int i = 0; i < 3; ++i) fake.QueueNewImage();
  fake.QueuePendingCounts({0xFFFF, 0xFFFF, 0});
  Acquire(true);
  EXPECT_EQ(events, Captures(3));
  EXPECT_EQ(fake.Count(DG_CONTROL, DAT_CAPABILITY, MSG_SET), 0);
}

// ---- SF-3: a DIB the component cannot use --------------------------------------------------

TEST_F(SourceFaultTest, APageThatCannotBeUsedFiresOnCaptureFailureInItsPlace) {
  fake.QueueImage(TwoPixelDib(0x112233, 0x445566));
  std::vector<std::byte> unknownHeader = BuildDib(MakeDibDescription(2, 1, 24, {1, 2}));
  unknownHeader[0] = std::byte{64};  // a header size no DIB has
  fake.QueueImage(DibToGlobal(unknownHeader));
  fake.QueueImage(TwoPixelDib(0x778899, 0xAABBCC));
  HBITMAP afterFirst{};
  log.onEvent = [&](const std::string& name) {
    if (name == "failure") afterFirst = pictavo->picture->Handle();
  };
  Acquire();
  EXPECT_EQ(events, (std::vector<std::string>{"capture", "failure", "capture"}));
  EXPECT_NE(afterFirst, HBITMAP{}) << "picture keeps the last good page while the failure fires";
  EXPECT_THAT(PixelsOf(*pictavo->picture), ElementsAre(0x778899u, 0xAABBCCu));
  boxes.ExpectNone();
  ExpectAcquiresAgain();
  // Every DIB is freed, the refused one included (checked in TearDown).
}

// ---- SF-4: a DIB without its colour table, through the component ---------------------------

TEST_F(SourceFaultTest, AGreyPageWithoutColourTableArrivesInGrey) {
  fake.QueueImage(DibToGlobal(BuildDib(MakeDibDescription(4, 1, 8, {0, 64, 200, 255}))));
  Acquire();
  EXPECT_EQ(events, Captures(1));
  EXPECT_THAT(PixelsOf(*pictavo->picture), ElementsAre(0x000000u, 0x404040u, 0xC8C8C8u, 0xFFFFFFu));
  ExpectAcquiresAgain();
}

// ---- SF-5: a manager that compares source names exactly -----------------------------------

TEST_F(SourceFaultTest, ANameTypedInAnotherCaseOpensTheSourceAsListed) {
  fake.CompareNamesExactly();
  fake.AddSource("Document Feeder");
  pictavo->SetTheSource("document FEEDER");
  fake.QueueNewImage();
  Acquire();
  EXPECT_EQ(events, Captures(1));
  EXPECT_EQ(fake.Count(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS), 1);
  EXPECT_THAT(fake.Texts(), ::testing::Contains("CONTROL/IDENTITY/OPENDS - \"Document Feeder\""));
  EXPECT_THAT(fake.Texts(), ::testing::Contains("CONTROL/IDENTITY/CLOSEDS - \"Document Feeder\""));
  boxes.ExpectNone();
  ExpectAcquiresAgain();
  EXPECT_EQ(fake.OpenSourceName(), "");
  EXPECT_THAT(fake.Texts(), ::testing::Contains("CONTROL/IDENTITY/OPENDS - \"Document Feeder\""));
}

// ---- SF-6 and SF-8: capability answers as real sources send them ---------------------------

struct CapabilityAnswerCase {
  std::string name;
  FakeContainer container;
  TPctPixelType expected;
  friend void PrintTo(const CapabilityAnswerCase& c, std::ostream* os) { *os << c.name; }
};

class CapabilityAnswerTest : public SourceFaultTest, public ::testing::WithParamInterface<CapabilityAnswerCase> {};

TEST_P(CapabilityAnswerTest, TheRunTimeReadTakesTheValueFromAnyContainer) {
  fake.Source("Flatbed").Capability(ICAP_PIXELTYPE, GetParam().container);
  EXPECT_EQ(pictavo->GetPixelType(), GetParam().expected);
  EXPECT_EQ(fake.LiveHandedOutContainers(), 0u) << "the container was not freed";
  EXPECT_EQ(fake.TwainState(), 2);
  boxes.ExpectNone();
}

INSTANTIATE_TEST_SUITE_P(
    Containers, CapabilityAnswerTest,
    ::testing::Values(
        CapabilityAnswerCase{"OneValue", FakeContainer::OneValue(TWTY_UINT16, TWPT_RGB), ptRGB},
        CapabilityAnswerCase{"OneValueOfAnotherType", FakeContainer::OneValue(TWTY_INT32, TWPT_GRAY), ptGray},
        CapabilityAnswerCase{"Enumeration",
                             FakeContainer::Enumeration(TWTY_UINT16, {TWPT_BW, TWPT_GRAY, TWPT_RGB}, 2), ptRGB},
        CapabilityAnswerCase{"Range", FakeContainer::Range(TWTY_UINT16, 0, 2, 1, 0, TWPT_GRAY), ptGray},
        CapabilityAnswerCase{"Array", FakeContainer::Array(TWTY_UINT16, {TWPT_BW}), ptBW},
        CapabilityAnswerCase{"ArrayCutShort", FakeContainer::Array(TWTY_UINT16, {TWPT_BW}).TruncatedTo(7),
                             ptNotSupported},
        CapabilityAnswerCase{"EnumerationCutShort",
                             FakeContainer::Enumeration(TWTY_UINT16, {TWPT_BW, TWPT_GRAY, TWPT_RGB}, 2).TruncatedTo(19),
                             ptNotSupported}),
    [](const auto& info) { return info.param.name; });

TEST_F(SourceFaultTest, ARefusedCapabilityRequestThatHandsOutAContainerFreesIt) {
  fake.RefuseCapabilityWithContainer(ICAP_PIXELTYPE);
  fake.RefuseCapabilityWithContainer(CAP_DEVICEONLINE);
  EXPECT_EQ(pictavo->GetPixelType(), ptNotSupported);
  EXPECT_EQ(pictavo->DeviceOnLine(), pctbNotSupported);
  ASSERT_EQ(fake.HandedOutContainers().size(), 2u);
  EXPECT_EQ(fake.LiveHandedOutContainers(), 0u) << "a refused request's container was left behind";
  boxes.ExpectNone();
  ExpectAcquiresAgain();
}

// ---- Stops from the application's handlers, against the endless source ---------------------

struct StopCase {
  std::string name;
  bool ownedByForm;
  // What the second OnCapture does; what it frees, it sets to nullptr.
  std::function<void(TPictavo*& pictavo, TForm*& form)> stop;
  friend void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }
};

class StopFromHandlerTest : public ComponentTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopFromHandlerTest, EndsTheAcquisitionAfterThatPage) {
  fake.AddSource("Flatbed");
  fake.ScanEndlessly();
  TForm* form = GetParam().ownedByForm ? new TForm(nullptr) : nullptr;
  TPictavo* pictavo = new TPictavo(form);
  pictavo->SetXFerCount(-1);  // the source decides, and it never ends by itself
  EventLog log;
  std::vector<std::string>& events = log.events;
  log.Attach(*pictavo);
  log.onEvent = [&](const std::string&) {
    if (events == Captures(2)) GetParam().stop(pictavo, form);
  };
  pictavo->acquire(false);
  DeliverXferReady();

  EXPECT_EQ(events, Captures(2)) << "no event after the stop";
  EXPECT_EQ(fake.Count(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET), 2) << "an image was asked for after the stop";
  EXPECT_EQ(fake.Count(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET), 1);
  EXPECT_EQ(fake.TwainState(), 2) << fake.Dump();
  EXPECT_EQ(fake.Texts().back().rfind("CONTROL/PARENT/CLOSEDSM", 0), 0u);
  boxes.ExpectNone();
  if (pictavo != nullptr) {
    // Closed, not freed: the same component acquires again.
    EXPECT_EQ(pictavo->Twain(), nullptr);
    events.clear();
    pictavo->acquire(false);
    DeliverXferReady();
    EXPECT_EQ(events, Captures(2));
    pictavo->Free();
  }
  if (form != nullptr) form->Free();  // a form the stop did not free
  ExpectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(
    Stops, StopFromHandlerTest,
    ::testing::Values(StopCase{"CloseTwain", false, [](TPictavo*& p, TForm*&) { p->CloseTwain(); }},
                      StopCase{"FreeTheComponent", false,
                               [](TPictavo*& p, TForm*&) {
                                 p->Free();
                                 p = nullptr;
                               }},
                      StopCase{"FreeTheOwnerForm", true,
                               [](TPictavo*& p, TForm*& form) {
                                 form->Free();  // and with it the component
                                 form = nullptr;
                                 p = nullptr;
                               }}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace Pictavo::Test
