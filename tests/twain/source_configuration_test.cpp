// Applying the stored settings to a freshly opened source, and the capability probe.
#include <cstring>

#include "tests/twain/engine_fixture.h"

namespace Pictavo::Test {
namespace {

// Beginnings of the lines the fake logs: operation first, then the destination, S for the source
// and a dash for the manager. The value and its TWAIN item type follow, so the tests also pin the
// type a setting is sent with.
const std::string kSet = "CONTROL/CAPABILITY/SET S ";
const std::string kLayoutGet = "IMAGE/IMAGELAYOUT/GETDEFAULT S";

// The tests store settings in the engine's members, call Configure() and compare the complete list
// of what was sent, so an additional or misplaced operation fails as well as a missing one.
class SourceConfigurationTest : public EngineTest {
 protected:
  void SetUp() override { fake.AddSource("Flatbed"); }

  // The acquisition as the component starts it without the source's dialog; what reached the
  // source before it was enabled.
  std::vector<std::string> Configure() {
    // All settings go out within DCAcquire(), between opening the source and enabling it, so
    // members have to be stored before this call.
    engine->DCAcquire(false, 0);
    auto texts = fake.SourceTexts();
    EXPECT_EQ(texts.back(), "CONTROL/USERINTERFACE/ENABLEDS S ShowUI=0 ModalUI=0 hParent=4711");
    // Enabling is checked here once for all tests and taken off, which leaves them with the
    // settings alone.
    texts.pop_back();
    return texts;
  }
};

// The default layout is fetched even when nobody listens, but without a handler it is not sent
// back.
TEST_F(SourceConfigurationTest, WithEverySettingLeftAloneOnlyLayoutAndCountAreSent) {
  EXPECT_THAT(Configure(), ElementsAre(kLayoutGet, kSet + "CAP_XFERCOUNT=1 (INT16)"));
  boxes.ExpectNone();
}

// The x resolution goes out first, then the units switch to inches (0) for the y resolution and
// back to centimetres (1). The units setting itself follows and repeats the 1, and only then is
// the layout fetched.
TEST_F(SourceConfigurationTest, TheYResolutionIsSentInInchesBetweenTheUnits) {
  engine->FUnits = pctuCentimeters;
  engine->FXRes = 200;
  engine->FYRes = 300;
  EXPECT_THAT(Configure(),
              ElementsAre(kSet + "ICAP_XRESOLUTION=200 (FIX32)", kSet + "ICAP_UNITS=0 (UINT16)",
                          kSet + "ICAP_YRESOLUTION=300 (FIX32)", kSet + "ICAP_UNITS=1 (UINT16)",
                          kSet + "ICAP_UNITS=1 (UINT16)", kLayoutGet, kSet + "CAP_XFERCOUNT=1 (INT16)"));
}

// The members are stored in the order in which the engine sends them, but that order is the
// engine's own. Chocolate is sent although its value is 0: only the unknown and unsupported values
// count as not set.
TEST_F(SourceConfigurationTest, EveryExplicitSettingIsSentInItsPlace) {
  engine->FXferCount = -1;
  engine->FIndicators = pctbFalse;
  engine->FPixelType = ptRGB;
  engine->FBitDepth = bd8;
  engine->FBDReduction = bdrDiffusion;
  engine->FOrientation = orLandscape;
  engine->FPixelFlavor = pfChocolate;
  engine->FLightPath = lpTransmissive;
  EXPECT_THAT(Configure(),
              ElementsAre(kLayoutGet, kSet + "CAP_XFERCOUNT=-1 (INT16)", kSet + "CAP_INDICATORS=0 (BOOL)",
                          kSet + "ICAP_PIXELTYPE=2 (UINT16)", kSet + "ICAP_BITDEPTH=8 (UINT16)",
                          kSet + "ICAP_BITDEPTHREDUCTION=3 (UINT16)", kSet + "ICAP_ORIENTATION=3 (UINT16)",
                          kSet + "ICAP_PIXELFLAVOR=0 (UINT16)", kSet + "ICAP_LIGHTPATH=1 (UINT16)"));
  // Unlike the other settings, an accepted pixel flavor is confirmed to the user in a box.
  EXPECT_THAT(boxes.Texts(), ElementsAre("pixel flavor 0 OK!"));
}

// The document settings follow the others, the feeder before its automatic feeding and the
// paper size after the layout, so that it decides the frame; image controls go as whole
// TW_FIX32 values, negative ones included.
TEST_F(SourceConfigurationTest, TheDocumentSettingsFollowInTheirOrder) {
  // Stored before the feeder on purpose, yet sent after it. False is an explicit choice here and
  // reaches the source as 0.
  engine->FAutoFeed = pctbFalse;
  engine->FFeederEnabled = pctbTrue;
  engine->FDuplexEnabled = pctbTrue;
  engine->FPaperSize = psLetter;
  engine->FBrightness = -500;
  engine->FContrast = 1000;
  // Zero is a proper threshold and has to be sent, not taken for a setting left alone.
  engine->FThreshold = 0;
  engine->FRotation = 90;
  // A handler that changes nothing is enough for the layout to be sent back, which shows its place
  // ahead of the paper size.
  auto unchanged = [](TObject*, PDCImageLayout) {};
  engine->FOnLayout = TPctLayoutEvent::OfCallable(unchanged);
  EXPECT_THAT(Configure(),
              ElementsAre(kLayoutGet, "IMAGE/IMAGELAYOUT/SET S frame=0,0,8.5,11", kSet + "CAP_XFERCOUNT=1 (INT16)",
                          kSet + "CAP_FEEDERENABLED=1 (BOOL)", kSet + "CAP_AUTOFEED=0 (BOOL)",
                          kSet + "CAP_DUPLEXENABLED=1 (BOOL)", kSet + "ICAP_SUPPORTEDSIZES=3 (UINT16)",
                          // -500 as the whole part, 0xFE0C, with no fraction
                          kSet + "ICAP_BRIGHTNESS=65036 (FIX32)", kSet + "ICAP_CONTRAST=1000 (FIX32)",
                          kSet + "ICAP_THRESHOLD=0 (FIX32)", kSet + "ICAP_ROTATION=90 (FIX32)"));
  boxes.ExpectNone();
}

TEST_F(SourceConfigurationTest, PaperSizesGoByTheirTwainValues) {
  // psNone is sent as 0, unlike psUnknown, which sends nothing.
  const std::pair<TPctPaperSize, const char*> sizes[] = {{psNone, "0"}, {psA4, "1"},  {psLegal, "4"},
                                                         {psA5, "5"},   {psA3, "11"}, {psB5, "29"},
                                                         {psJisB5, "2"}};
  for (const auto& [size, value] : sizes) {
    engine->FPaperSize = size;
    EXPECT_THAT(Configure(), ::testing::Contains(kSet + "ICAP_SUPPORTEDSIZES=" + value + " (UINT16)")) << size;
    // Settings are applied to a freshly opened source, so each size needs a session of its own.
    engine->DCTerminate();
    fake.ClearLog();
  }
}

// One way of leaving a setting unset; store writes it into the engine before the acquisition.
struct UnsentCase {
  const char* name;
  std::function<void(TTwain&)> store;
};

// Two kinds of values must stay unsent: the unknown and unsupported markers, and numbers outside
// their range. The image controls lie one step outside: 1001 and -1001, where a contrast of 1000
// is still sent, 256 for the threshold and 361 for the rotation.
const UnsentCase kUnsentCases[] = {
    {"BDReductionNone", [](TTwain& t) { t.FBDReduction = bdrNone; }},
    {"BDReductionUnknown", [](TTwain& t) { t.FBDReduction = bdrUnknown; }},
    {"BitDepthUnknown", [](TTwain& t) { t.FBitDepth = bdUnknown; }},
    {"BitDepthNotSupported", [](TTwain& t) { t.FBitDepth = bdNotSupported; }},
    {"IndicatorsNotSupported", [](TTwain& t) { t.FIndicators = pctbNotSupported; }},
    {"PixelTypeUnknown", [](TTwain& t) { t.FPixelType = ptUnknown; }},
    {"OrientationUnknown", [](TTwain& t) { t.FOrientation = orUnknown; }},
    {"PixelFlavorUnknown", [](TTwain& t) { t.FPixelFlavor = pfUnknown; }},
    {"LightPathNotSupported", [](TTwain& t) { t.FLightPath = lpNotSupported; }},
    {"UnitsUnknown", [](TTwain& t) { t.FUnits = pctuUnknown; }},
    {"ResolutionsNegative", [](TTwain& t) { t.FXRes = t.FYRes = -300; }},
    {"FeederNotSupported", [](TTwain& t) { t.FFeederEnabled = t.FAutoFeed = t.FDuplexEnabled = pctbNotSupported; }},
    {"PaperSizeUnknown", [](TTwain& t) { t.FPaperSize = psUnknown; }},
    {"ImageControlsOutOfRange",
     [](TTwain& t) { t.FBrightness = 1001, t.FContrast = -1001, t.FThreshold = 256, t.FRotation = 361; }},
};

class UnsentSettings : public SourceConfigurationTest, public ::testing::WithParamInterface<UnsentCase> {};

// The result has to equal that of an engine whose settings were never touched, and the acquisition
// still reaches the enabled source.
TEST_P(UnsentSettings, SendNothing) {
  GetParam().store(*engine);
  EXPECT_THAT(Configure(), ElementsAre(kLayoutGet, kSet + "CAP_XFERCOUNT=1 (INT16)"));
}

INSTANTIATE_TEST_SUITE_P(Members, UnsentSettings, ::testing::ValuesIn(kUnsentCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Only the page count is refused. The user gets one explanation for it, and the pixel type behind
// it is still sent and accepted.
TEST_F(SourceConfigurationTest, ARefusedSetIsExplainedAndTheConfigurationGoesOn) {
  engine->FXferCount = 0;
  engine->FPixelType = ptGray;
  fake.On(DG_CONTROL, DAT_CAPABILITY, MSG_SET).ForCap(CAP_XFERCOUNT).Return(TWRC_FAILURE).Condition(TWCC_BADVALUE);
  EXPECT_THAT(Configure(), ElementsAre(kLayoutGet, kSet + "CAP_XFERCOUNT=0 (INT16)", kSet + "ICAP_PIXELTYPE=1 (UINT16)"));
  EXPECT_THAT(boxes.Texts(), ElementsAre("Sorry, bad value"));
  EXPECT_EQ(fake.TwainState(), 5);  // enabled whatever happened
}

TEST_F(SourceConfigurationTest, ThePixelFlavorBoxShowsBeforeTheSourceIsEnabled) {
  engine->FPixelFlavor = pfVanilla;
  // Starts at a value that is not the expected one, so that a box that never shows fails the test.
  int stateAtBox = 0;
  boxes.OnShow = [&](const RecordedBox&) { stateAtBox = fake.TwainState(); };
  Configure();
  EXPECT_THAT(boxes.Texts(), ElementsAre("pixel flavor 1 OK!"));
  // In state 4 the source is open but not yet enabled; it would be 5 if the box came afterwards.
  EXPECT_EQ(stateAtBox, 4);
}

// ---- The layout event ---------------------------------------------------------------------

class LayoutEventTest : public SourceConfigurationTest {
 protected:
  void SetUp() override {
    // The base SetUp() adds the source to the fake, without which there would be nothing to open.
    SourceConfigurationTest::SetUp();
    engine->FOwner = owner.get();
  }
  // The event names the engine's owner as its sender and not the engine, so the tests need an
  // owner they can recognise.
  Owned<TComponent> owner{new TComponent(nullptr)};
  std::vector<std::pair<TObject*, TDCImageLayout>> calls;
  // What a test wants done to the layout during the event. The handler looks it up when it is
  // called, so it can be replaced at any time before Configure().
  std::function<void(PDCImageLayout)> change = [](PDCImageLayout) {};
  // The layout is recorded before change runs, so calls holds it as the engine passed it and not
  // as the test left it.
  std::function<void(TObject*, PDCImageLayout)> handler = [this](TObject* sender, PDCImageLayout layout) {
    calls.emplace_back(sender, *layout);
    change(layout);
  };
};

// The event comes once, between fetching the default layout and sending it back.
TEST_F(LayoutEventTest, TheHandlerSeesTheDefaultLayoutAndItGoesBackUnchanged) {
  engine->FOnLayout = TPctLayoutEvent::OfCallable(handler);
  const auto sent = Configure();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].first, owner.get());
  EXPECT_EQ(Fix32ToDouble(calls[0].second.Frame.Right), 8.5);
  EXPECT_THAT(sent, ElementsAre(kLayoutGet, "IMAGE/IMAGELAYOUT/SET S frame=0,0,8.5,11", kSet + "CAP_XFERCOUNT=1 (INT16)"));
}

TEST_F(LayoutEventTest, TheLayoutAsTheHandlerLeftItIsSent) {
  change = [](PDCImageLayout layout) {
    layout->Frame.Left.Whole = 1;
    layout->Frame.Bottom.Whole = 5;
    // The fraction counts in 65536ths: 0x4000 is 16384 / 65536 = 0.25, so the bottom edge becomes
    // 5.25. Top and right keep the 0 and 8.5 of the default.
    layout->Frame.Bottom.Frac = 0x4000;
  };
  engine->FOnLayout = TPctLayoutEvent::OfCallable(handler);
  EXPECT_THAT(Configure(), ::testing::Contains("IMAGE/IMAGELAYOUT/SET S frame=1,0,8.5,5.25"));
}

TEST_F(LayoutEventTest, TheFrameIsInTheConfiguredUnits) {
  engine->FUnits = pctuCentimeters;
  // Stays -1 if no units were set before the event, which no unit value equals.
  int unitsAtEvent = -1;
  change = [&](PDCImageLayout) {
    // The last set before the event.
    for (const LoggedTriplet& t : fake.Log()) {
      // Each match overwrites the one before, so the last set wins. That matters because the
      // engine may switch the units more than once.
      if (t.MSG == MSG_SET && t.Cap == ICAP_UNITS) unitsAtEvent = static_cast<int>(*t.Value);
    }
  };
  engine->FOnLayout = TPctLayoutEvent::OfCallable(handler);
  Configure();
  EXPECT_EQ(unitsAtEvent, TWUN_CENTIMETERS);
}

// Without a default layout there is nothing to show the handler, so neither the event nor the set
// takes place. The configuration goes on with the page count, and no box appears.
TEST_F(LayoutEventTest, ARefusedLayoutGetSkipsTheEventSilently) {
  fake.On(DG_IMAGE, DAT_IMAGELAYOUT, MSG_GETDEFAULT).Return(TWRC_FAILURE);
  engine->FOnLayout = TPctLayoutEvent::OfCallable(handler);
  EXPECT_THAT(Configure(), ElementsAre(kLayoutGet, kSet + "CAP_XFERCOUNT=1 (INT16)"));
  EXPECT_THAT(calls, IsEmpty());
  boxes.ExpectNone();
}

// The handler has already run when the source refuses its layout; the refusal is not explained to
// the user.
TEST_F(LayoutEventTest, ARefusedLayoutSetIsIgnoredSilently) {
  fake.On(DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET).Return(TWRC_FAILURE);
  engine->FOnLayout = TPctLayoutEvent::OfCallable(handler);
  Configure();
  EXPECT_EQ(calls.size(), 1u);
  boxes.ExpectNone();
}

// ---- DCTestDS -----------------------------------------------------------------------------

TEST_F(SourceConfigurationTest, TestDSWithNothingOpenOpensTheNamedSourceAndClosesAll) {
  fake.AddSource("Camera");
  // Stored in lower case while the source is called "Camera": the name is matched without regard
  // to case.
  std::strcpy(engine->FSourceName, "camera");
#if !defined(_WIN32)  // counted by the Linux stand-in only
  const std::size_t blocksBefore = Win32::LiveGlobalBlocks();
#endif
  engine->DCTestDS();
  // With two sources, GETFIRST and the first GETNEXT name them and the second GETNEXT reaches the
  // end of the list.
  EXPECT_THAT(fake.Texts(), ElementsAre("CONTROL/PARENT/OPENDSM - parent=4711", "CONTROL/IDENTITY/GETFIRST -",
                                        "CONTROL/IDENTITY/GETNEXT -", "CONTROL/IDENTITY/GETNEXT -",
                                        "CONTROL/IDENTITY/OPENDS - \"Camera\"", "CONTROL/CAPABILITY/GET S ICAP_XFERMECH",
                                        "CONTROL/IDENTITY/CLOSEDS - \"Camera\"",
                                        "CONTROL/PARENT/CLOSEDSM - parent=4711"));
#if !defined(_WIN32)  // counted by the Linux stand-in only
  EXPECT_EQ(Win32::LiveGlobalBlocks(), blocksBefore);  // the answer was released unread
#endif
  boxes.ExpectNone();
}

// With a source already open, the probe puts its question to that one. It opens and closes
// nothing, so a running acquisition keeps its state, enabled or not.
TEST_F(SourceConfigurationTest, TestDSDuringAConversationQueriesTheOpenSourceOnly) {
  for (int state : {4, 5}) {
    // Ends the session of the previous round, so that each state is reached from the beginning.
    engine->DCTerminate();
    ReachState(state);
    engine->DCTestDS();
    EXPECT_THAT(fake.Texts(), ElementsAre("CONTROL/CAPABILITY/GET S ICAP_XFERMECH")) << "state " << state;
    EXPECT_EQ(fake.TwainState(), state);
  }
  engine->DCTerminate();
}

// The probe closes only what it opened: the source goes, while the manager, open before the call,
// stays in state 3.
TEST_F(SourceConfigurationTest, TestDSWithTheManagerOpenClosesOnlyTheSource) {
  ReachState(3);
  engine->DCTestDS();
  EXPECT_EQ(fake.Count(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS), 1);
  EXPECT_EQ(fake.Count(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM), 0);
  EXPECT_EQ(fake.TwainState(), 3);
}

// The refusal is explained to the user, and the session is still taken down to state 2.
TEST_F(SourceConfigurationTest, ARefusedProbeIsExplainedAndEverythingClosed) {
  fake.On(DG_CONTROL, DAT_CAPABILITY, MSG_GET).Return(TWRC_FAILURE).Condition(TWCC_BADCAP);
  engine->DCTestDS();
  EXPECT_THAT(boxes.Texts(), ElementsAre("Sorry, capability error has occurred"));
  EXPECT_EQ(fake.TwainState(), 2);
}

TEST_F(SourceConfigurationTest, AProbeWhoseManagerCannotOpenStopsAfterTheExplanation) {
  fake.On(DG_CONTROL, DAT_PARENT, MSG_OPENDSM).Return(TWRC_FAILURE).Condition(TWCC_LOWMEMORY);
  engine->DCTestDS();
  // The only call after the refused open is the one that asks for the reason. Nothing was opened,
  // so nothing may be closed.
  EXPECT_THAT(fake.Texts(), ElementsAre("CONTROL/PARENT/OPENDSM - parent=4711", "CONTROL/STATUS/GET S"));
  EXPECT_THAT(boxes.Texts(), ElementsAre("Sorry, there is not enough memory to acquire"));
}

// Here the manager did open, so it has to be closed again, although the question was never asked.
TEST_F(SourceConfigurationTest, AProbeWhoseSourceCannotOpenClosesTheManager) {
  fake.On(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS).Return(TWRC_FAILURE).Condition(TWCC_NODS);
  engine->DCTestDS();
  EXPECT_EQ(fake.Count(DG_CONTROL, DAT_CAPABILITY, MSG_GET), 0);
  EXPECT_EQ(fake.Texts().back(), "CONTROL/PARENT/CLOSEDSM - parent=4711");
  EXPECT_EQ(boxes.Count(), 1u);
}

// The exception leaves DCTestDS() from the middle of the probe, so the closing must not depend on
// reaching the end of the function. State 2 afterwards shows that source and manager were both
// closed on the way out.
TEST_F(SourceConfigurationTest, AProbeClosesWhatItOpenedEvenWhenTheExplanationThrows) {
  struct Throwing : TTwain {
    using TTwain::TTwain;
    // Takes the place of the message box and throws where the refused query is being explained,
    // with source and manager both still open.
    void ExplainError(THandle, const char*) override { throw std::runtime_error("explained"); }
  };
  auto throwing = MakeEngine<Throwing>();
  fake.On(DG_CONTROL, DAT_CAPABILITY, MSG_GET).Return(TWRC_FAILURE);
  EXPECT_THROW(throwing->DCTestDS(), std::runtime_error);
  EXPECT_EQ(fake.TwainState(), 2);
}

}  // namespace
}  // namespace Pictavo::Test
