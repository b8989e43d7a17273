// The published settings: which values each setter refuses and with what box, the stored
// values at design time, and the source's values at run time.
#include <functional>
#include <set>

#include "tests/component/component_fixture.h"

namespace Pictavo::Test {
namespace {

using ::testing::ElementsAre;

// Checks the component's setters and getters in two modes. Design-time tests mark the component as
// designing, so a getter returns what a setter stored, and refusals are read from the recorded
// message boxes. Run-time tests register a fake source first; there a getter returns the source's
// answer, while a written value shows up only in the capability or layout requests logged during
// acquire. The last test takes the manager away and expects getters to fall back to the stored
// values. Fixtures release the component before the base fixture is torn down.
class PropertiesTest : public ComponentTest {
 protected:
  void SetUp() override {
    ComponentTest::SetUp();
    pictavo = MakePictavo();
    pictavo->SetDesigning(true);  // reads give the stored fields
  }
  void TearDown() override {
    pictavo.reset();
    ComponentTest::TearDown();
  }
  TOwned<TPictavo> pictavo;
};

// One enumerated setting: its accessors, its number of members, and what a user of the
// component must be told for the members the setter turns away.
struct EnumSettingCase {
  // Also becomes the suffix of the test's name, so it must be unique and hold only letters, digits
  // and underscores.
  const char* name;
  // The test tries 0 to members - 1, so the enumeration's values must run from 0 without gaps.
  int members;
  std::set<int> refused;
  const char* message;
  // Taking plain ints lets settings of different enumeration types share one table.
  std::function<void(TPictavo&, int)> set;
  std::function<int(TPictavo&)> get;
};
// Found by GoogleTest through argument-dependent lookup; a failing case is then shown by its name.
void PrintTo(const EnumSettingCase& c, std::ostream* os) { *os << c.name; }

// E is deduced from both member pointers, so a setter and getter of different enumerations do not
// compile together.
template <class E>
EnumSettingCase Setting(const char* name, int members, std::set<int> refused, const char* message,
                        void (TPictavo::*set)(E), E (TPictavo::*get)()) {
  return {name, members, std::move(refused), message,
          [set](TPictavo& p, int v) { (p.*set)(static_cast<E>(v)); }, [get](TPictavo& p) { return int((p.*get)()); }};
}

class EnumSettingTest : public PropertiesTest, public ::testing::WithParamInterface<EnumSettingCase> {};

// Walks the members upwards on one component, so the value a refusal must keep is usually the one
// accepted just before. For PixelFlavor, which refuses 0 and 2, member 1 is stored, 2 is refused,
// and the getter must still give 1.
TEST_P(EnumSettingTest, RefusedMembersShowTheirBoxAndKeepTheValue) {
  const EnumSettingCase& c = GetParam();
  for (int member = 0; member < c.members; ++member) {
    SCOPED_TRACE(::testing::Message() << c.name << " = " << member);
    // Without this, a box shown for an earlier member would be counted against this one.
    boxes.Clear();
    const int before = c.get(*pictavo);
    c.set(*pictavo, member);
    if (c.refused.contains(member)) {
      // ASSERT rather than EXPECT, because the next lines index the first box and there may be
      // none.
      ASSERT_EQ(boxes.Count(), 1u);
      EXPECT_EQ(boxes.Boxes()[0].Text, c.message);
      EXPECT_EQ(boxes.Boxes()[0].Caption, "Error");
      // The low four bits of the style hold the button set. MB_OK is 0, so it can only be
      // recognised by masking those bits and comparing.
      EXPECT_EQ(boxes.Boxes()[0].Style & 0xF, MB_OK);
      EXPECT_EQ(boxes.Boxes()[0].Style & MB_ICONERROR, MB_ICONERROR);
      EXPECT_EQ(c.get(*pictavo), before);
    } else {
      boxes.ExpectNone();
      EXPECT_EQ(c.get(*pictavo), member);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, EnumSettingTest,
    ::testing::Values(
        Setting("Indicators", 4, {0}, "Invalid property type.", &TPictavo::SetIndicators, &TPictavo::GetIndicators),
        Setting("PixelFlavor", 5, {0, 2}, "Invalid property type.", &TPictavo::SetPixelFlavor,
                &TPictavo::GetPixelFlavor),
        Setting("BitDepth", 18, {0, 2}, "Invalid BitDepth value.", &TPictavo::SetBitDepth, &TPictavo::GetBitDepth),
        Setting("LightPath", 5, {0, 2}, "Invalid LightPath value.", &TPictavo::SetLightPath, &TPictavo::GetLightPath),
        Setting("Orientation", 9, {0, 2}, "Invalid Orientation value.", &TPictavo::SetOrientation,
                &TPictavo::GetOrientation),
        Setting("BDReduction", 8, {0, 3}, "Invalid BitDepthReduction type.", &TPictavo::SetBDReduction,
                &TPictavo::GetBDReduction),
        Setting("PixelType", 7, {0, 2}, "Invalid Pixel type.", &TPictavo::SetPixelType, &TPictavo::GetPixelType),
        Setting("Units", 9, {0, 2}, "Invalid Units value.", &TPictavo::SetUnits, &TPictavo::GetUnits),
        Setting("FeederEnabled", 4, {0}, "Invalid property type.", &TPictavo::SetFeederEnabled,
                &TPictavo::GetFeederEnabled),
        Setting("AutoFeed", 4, {0}, "Invalid property type.", &TPictavo::SetAutoFeed, &TPictavo::GetAutoFeed),
        Setting("DuplexEnabled", 4, {0}, "Invalid property type.", &TPictavo::SetDuplexEnabled,
                &TPictavo::GetDuplexEnabled),
        Setting("PaperSize", 11, {0, 2}, "Invalid PaperSize value.", &TPictavo::SetPaperSize,
                &TPictavo::GetPaperSize)),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PropertiesTest, ResolutionsRefuseOnlyMinusOne) {
  using Setter = void (TPictavo::*)(std::int32_t);
  using Getter = std::int32_t (TPictavo::*)();
  const std::pair<Setter, Getter> resolutions[] = {{&TPictavo::SetXRes, &TPictavo::GetXRes},
                                                   {&TPictavo::SetYRes, &TPictavo::GetYRes}};
  for (auto [set, get] : resolutions) {
    // 40000 comes last on purpose: it is the value that must survive the refused -1 below. It also
    // lies beyond the signed 16-bit range, so a narrowed field would show.
    for (std::int32_t value : {600, 0, -2, 40000}) {
      (pictavo.get()->*set)(value);
      EXPECT_EQ((pictavo.get()->*get)(), value);
    }
    boxes.ExpectNone();
    (pictavo.get()->*set)(-1);
    EXPECT_EQ((pictavo.get()->*get)(), 40000);
    EXPECT_THAT(boxes.Texts(), ElementsAre("Invalid Resolution value."));
    // The next setter's ExpectNone must not see this box.
    boxes.Clear();
  }
}

// The image controls take their TWAIN range, and the value that leaves the source's own.
TEST_F(PropertiesTest, ImageControlsRefuseWhatIsOutsideTheirRange) {
  using Setter = void (TPictavo::*)(std::int32_t);
  using Getter = std::int32_t (TPictavo::*)();
  const struct {
    Setter set;
    Getter get;
    // Both ends are inclusive: the limits themselves are accepted, and one step beyond either is
    // refused.
    std::int32_t lowest, highest;
    const char* message;
  } controls[] = {
      {&TPictavo::SetBrightness, &TPictavo::GetBrightness, -1000, 1000, "Invalid Brightness value."},
      {&TPictavo::SetContrast, &TPictavo::GetContrast, -1000, 1000, "Invalid Contrast value."},
      {&TPictavo::SetThreshold, &TPictavo::GetThreshold, 0, 255, "Invalid Threshold value."},
      {&TPictavo::SetRotation, &TPictavo::GetRotation, -360, 360, "Invalid Rotation value."},
  };
  for (const auto& c : controls) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ((pictavo.get()->*c.get)(), kImageControlNotSet) << "a new component leaves the source's value";
    for (std::int32_t value : {c.lowest, c.highest, kImageControlNotSet}) {
      (pictavo.get()->*c.set)(value);
      EXPECT_EQ((pictavo.get()->*c.get)(), value);
    }
    boxes.ExpectNone();
    (pictavo.get()->*c.set)(c.highest);
    // For Threshold these are -1 and 256. Each must bring its own box, hence the message expected
    // twice.
    for (std::int32_t value : {c.lowest - 1, c.highest + 1}) (pictavo.get()->*c.set)(value);
    EXPECT_EQ((pictavo.get()->*c.get)(), c.highest);
    EXPECT_THAT(boxes.Texts(), ElementsAre(c.message, c.message));
    boxes.Clear();
  }
}

TEST_F(PropertiesTest, TransferCountAndFastUIAcceptEveryValue) {
  // Both ends of the 16-bit range, with 0 and -1 between them.
  for (std::int16_t count : {std::int16_t{0}, std::int16_t{-1}, std::int16_t{-32768}, std::int16_t{32767}}) {
    pictavo->SetXFerCount(count);
    EXPECT_EQ(pictavo->XFerCount(), count);
  }
  pictavo->SetFastUI(false);
  EXPECT_FALSE(pictavo->FastUI());
  boxes.ExpectNone();
}

TEST_F(PropertiesTest, ANewComponentShowsItsDefaultsInTheDesigner) {
  EXPECT_EQ(pictavo->GetBDReduction(), bdrDefault);
  EXPECT_EQ(pictavo->GetBitDepth(), bdDefault);
  EXPECT_TRUE(pictavo->FastUI());
  EXPECT_EQ(pictavo->GetIndicators(), pctbDefault);
  EXPECT_EQ(pictavo->GetLightPath(), lpDefault);
  EXPECT_EQ(pictavo->GetOrientation(), orDefault);
  EXPECT_EQ(pictavo->GetPixelFlavor(), pfDefault);
  EXPECT_EQ(pictavo->GetPixelType(), ptDefault);
  EXPECT_EQ(pictavo->GetUnits(), pctuDefault);
  EXPECT_EQ(pictavo->XFerCount(), 1);
  EXPECT_EQ(pictavo->GetXRes(), 0);
  EXPECT_EQ(pictavo->GetYRes(), 0);
  EXPECT_EQ(pictavo->Manufacturer(), "Vardel");
  EXPECT_EQ(pictavo->ProductFamily(), "TSolvaneComponents");
  EXPECT_EQ(pictavo->ProductName(), "TPictavo");
  EXPECT_EQ(pictavo->GetTheSource(), "");
  // This and the next check must follow the reads above, since they show that none of them had a
  // side effect.
  EXPECT_TRUE(fake.Log().empty()) << "a design-time read asked the manager";
  EXPECT_EQ(Application->OnMessage, baseHook.Event()) << "a design-time read made an engine";
}

// ---- Run time ----

class RunTimePropertiesTest : public ComponentTest {
 protected:
  void SetUp() override {
    ComponentTest::SetUp();
    // Only these three capabilities are given values, so a read of another, such as the bit depth,
    // can show the unsupported answer.
    fake.AddSource("Flatbed")
        .Capability(ICAP_XRESOLUTION, FakeContainer::OneValue(TWTY_FIX32, Fix32(300)))
        .Capability(ICAP_PIXELTYPE, FakeContainer::OneValue(TWTY_UINT16, TWPT_GRAY))
        .Capability(CAP_DEVICEONLINE, FakeContainer::OneValue(TWTY_BOOL, 1));
    pictavo = MakePictavo();
  }
  void TearDown() override {
    pictavo.reset();
    ComponentTest::TearDown();
  }
  TOwned<TPictavo> pictavo;
};

TEST_F(RunTimePropertiesTest, ReadsAskTheSourceAndWritesWaitForTheNextConfiguration) {
  pictavo->SetXRes(600);
  // The 600 just written is kept for the next acquisition; the read gives the source's own 300.
  EXPECT_EQ(pictavo->GetXRes(), 300);
  EXPECT_EQ(pictavo->GetPixelType(), ptGray);
  EXPECT_EQ(pictavo->GetBitDepth(), bdNotSupported) << "a capability the source does not know";
  EXPECT_EQ(pictavo->DeviceOnLine(), pctbTrue);
  EXPECT_NE(Application->OnMessage, baseHook.Event()) << "the first run-time read makes the engine";

  pictavo->SetPixelType(ptRGB);  // while the engine exists: reaches its copy
  // Drops the requests made by the reads, leaving only those of the acquisition to search.
  fake.ClearLog();
  pictavo->acquire(false);
  const auto texts = fake.SourceTexts();
  EXPECT_THAT(texts, ::testing::Contains("CONTROL/CAPABILITY/SET S ICAP_XRESOLUTION=600 (FIX32)"));
  // 2 is TWPT_RGB, the TWAIN constant ptRGB is translated to.
  EXPECT_THAT(texts, ::testing::Contains("CONTROL/CAPABILITY/SET S ICAP_PIXELTYPE=2 (UINT16)"));
}

// Nothing is read before acquire, because a run-time read would already make the engine and the
// setters would then reach it directly.
TEST_F(RunTimePropertiesTest, SettingsMadeBeforeTheEngineAreCopiedIntoIt) {
  pictavo->SetBitDepth(bd8);
  pictavo->SetXFerCount(3);
  pictavo->SetOrientation(orLandscape);
  pictavo->acquire(false);
  const auto texts = fake.SourceTexts();
  EXPECT_THAT(texts, ::testing::Contains("CONTROL/CAPABILITY/SET S ICAP_BITDEPTH=8 (UINT16)"));
  EXPECT_THAT(texts, ::testing::Contains("CONTROL/CAPABILITY/SET S CAP_XFERCOUNT=3 (INT16)"));
  // 3 is TWOR_LANDSCAPE.
  EXPECT_THAT(texts, ::testing::Contains("CONTROL/CAPABILITY/SET S ICAP_ORIENTATION=3 (UINT16)"));
}

// FastUI off reaches the engine too: an acquisition with the source's dialog still configures.
TEST_F(RunTimePropertiesTest, FastUIMadeBeforeTheEngineDecidesWhetherTheDialogIsConfigured) {
  pictavo->SetFastUI(false);
  pictavo->SetXFerCount(2);
  // With FastUI left on, showing the dialog sends no capabilities, so the count of 2 reaches the
  // source only because FastUI is off.
  pictavo->acquire(true);
  EXPECT_THAT(fake.SourceTexts(), ::testing::Contains("CONTROL/CAPABILITY/SET S CAP_XFERCOUNT=2 (INT16)"));
}

TEST_F(RunTimePropertiesTest, OnLayoutSetWhileTheEngineExistsIsCalledAtTheNextConfiguration) {
  // Makes the engine before the handler is assigned, so the handler has to reach an engine that
  // already exists.
  pictavo->OpenTwain();
  TObject* sender = nullptr;
  auto handler = [&](TObject* s, PDCImageLayout layout) {
    sender = s;
    // Replaces only the whole part of the right edge. The fraction stays as it was, so the frame
    // sent ends at 4.5 and not at 4.
    layout->Frame.Right.Whole = 4;
  };
  pictavo->SetOnLayout(TPctLayoutEvent::OfCallable(handler));
  pictavo->acquire(false);
  EXPECT_EQ(sender, pictavo.get());
  EXPECT_THAT(fake.SourceTexts(), ::testing::Contains("IMAGE/IMAGELAYOUT/SET S frame=0,0,4.5,11"));
}

TEST_F(ComponentTest, WithNoManagerRunTimeReadsGiveTheStoredValues) {
  // Declared before the component, so it is destroyed after it.
  FakeDsm absent(FakeDsm::Options{.RegisterModule = false, .ExportEntry = false, .BindEntry = false});
  NoManagerInstalled noManager;
  auto lone = MakePictavo();
  lone->SetXRes(600);
  lone->SetUnits(pctuCentimeters);
  EXPECT_EQ(lone->GetXRes(), 600);
  EXPECT_EQ(lone->GetUnits(), pctuCentimeters);
  EXPECT_EQ(lone->GetPixelType(), ptDefault);
  // No setter feeds this one, so without a manager the answer is "not supported" rather than a
  // stored value.
  EXPECT_EQ(lone->DeviceOnLine(), pctbNotSupported);
  EXPECT_TRUE(absent.Log().empty());
}

}  // namespace
}  // namespace Pictavo::Test
