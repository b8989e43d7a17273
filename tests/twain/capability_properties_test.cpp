// The engine's getters and setters of the acquisition settings, through the fake source.
#include "tests/twain/engine_fixture.h"

namespace Pictavo::Test {
namespace {

// Every suite in this file runs on one source named "Flatbed". A test scripts what that source
// knows through Source(), calls a getter or setter of the engine, then reads the fake's log to see
// what was sent. Capabilities that a test has not scripted count as unknown to the source, which
// the unreadable cases depend on.
class CapabilityPropertiesTest : public EngineTest {
 protected:
  void SetUp() override { fake.AddSource("Flatbed"); }
  FakeSource& Source() { return fake.Source("Flatbed"); }
};

// ---- Getters ------------------------------------------------------------------------------

struct GetterCase {
  // Becomes the last part of the test's name, so it has to be unique within its table and hold
  // letters, digits or underscores only, as GoogleTest demands.
  const char* name;
  // Used twice: the answer is scripted under it, and the log must show a GET for it. A getter that
  // asks for the wrong capability therefore fails even if its value happens to fit.
  TW_UINT16 cap;
  FakeContainer answer;
  std::function<int(TTwain&)> get;
  // An int, so that results of different enum types and plain numbers can share one table.
  int expected;
};

// These wrappers turn each getter's own return type into int, which gives them all one signature.
// Both the readable and the unreadable table use them.
int PixelType(TTwain& t) { return t.PixelType(); }
int Units(TTwain& t) { return t.units(); }
int Orientation(TTwain& t) { return t.orientation(); }
int PixelFlavor(TTwain& t) { return t.PixelFlavor(); }
int LightPath(TTwain& t) { return t.LightPath(); }
int BitDepth(TTwain& t) { return t.BitDepth(); }
int BDReduction(TTwain& t) { return t.BDReduction(); }
int Indicators(TTwain& t) { return t.Indicators(); }
int FeederEnabled(TTwain& t) { return t.FeederEnabled(); }
int AutoFeed(TTwain& t) { return t.AutoFeed(); }
int FeederLoaded(TTwain& t) { return t.FeederLoaded(); }
int Duplex(TTwain& t) { return t.Duplex(); }
int DuplexEnabled(TTwain& t) { return t.DuplexEnabled(); }
int PaperSize(TTwain& t) { return t.PaperSize(); }
int Brightness(TTwain& t) { return t.Brightness(); }
int Contrast(TTwain& t) { return t.Contrast(); }
int Threshold(TTwain& t) { return t.Threshold(); }
int Rotation(TTwain& t) { return t.Rotation(); }
int DeviceOnLine(TTwain& t) { return t.DeviceOnLine(); }
int XRes(TTwain& t) { return t.XRes(); }
int YRes(TTwain& t) { return t.YRes(); }

FakeContainer U16(TW_UINT32 value) { return FakeContainer::OneValue(TWTY_UINT16, value); }
// The number is packed by Fix32 first, because the container takes its item as raw bits, not as a
// double.
FakeContainer Fix(double value) { return FakeContainer::OneValue(TWTY_FIX32, Fix32(value)); }

const GetterCase kGetterCases[] = {
    {"PixelTypeGray", ICAP_PIXELTYPE, U16(TWPT_GRAY), PixelType, ptGray},
    {"PixelTypeOutOfTable", ICAP_PIXELTYPE, U16(9), PixelType, ptUnknown},
    {"PixelTypeFromEnumeration", ICAP_PIXELTYPE, FakeContainer::Enumeration(TWTY_UINT16, {0, 1, 2}, 2), PixelType,
     ptRGB},
    {"UnitsCentimeters", ICAP_UNITS, U16(TWUN_CENTIMETERS), Units, pctuCentimeters},
    {"OrientationRot0ReadsPortrait", ICAP_ORIENTATION, U16(TWOR_ROT0), Orientation, orPortrait},
    {"OrientationRot270ReadsLandscape", ICAP_ORIENTATION, U16(TWOR_ROT270), Orientation, orLandscape},
    {"PixelFlavorVanilla", ICAP_PIXELFLAVOR, U16(TWPF_VANILLA), PixelFlavor, pfVanilla},
    {"LightPathTransmissive", ICAP_LIGHTPATH, U16(TWLP_TRANSMISSIVE), LightPath, lpTransmissive},
    {"BitDepth8", ICAP_BITDEPTH, U16(8), BitDepth, bd8},
    {"BitDepth24IsUnknown", ICAP_BITDEPTH, U16(24), BitDepth, bdUnknown},
    {"BitDepth0IsUnknown", ICAP_BITDEPTH, U16(0), BitDepth, bdUnknown},
    {"BDReductionHalftone", ICAP_BITDEPTHREDUCTION, U16(TWBR_HALFTONE), BDReduction, bdrHalftone},
    {"BDReductionOutOfTableIsUnknown", ICAP_BITDEPTHREDUCTION, U16(7), BDReduction, bdrUnknown},
    {"IndicatorsTrue", CAP_INDICATORS, FakeContainer::OneValue(TWTY_BOOL, 1), Indicators, pctbTrue},
    {"IndicatorsFalse", CAP_INDICATORS, FakeContainer::OneValue(TWTY_BOOL, 0), Indicators, pctbFalse},
    {"DeviceOnLine", CAP_DEVICEONLINE, FakeContainer::OneValue(TWTY_BOOL, 1), DeviceOnLine, pctbTrue},
    {"XRes300", ICAP_XRESOLUTION, Fix(300.0), XRes, 300},
    {"XResDropsTheFraction", ICAP_XRESOLUTION, Fix(72.5), XRes, 72},
    {"XResWholeIsSigned", ICAP_XRESOLUTION, Fix(-2.0), XRes, -2},
    {"YRes150", ICAP_YRESOLUTION, Fix(150.25), YRes, 150},
    {"FeederEnabled", CAP_FEEDERENABLED, FakeContainer::OneValue(TWTY_BOOL, 1), FeederEnabled, pctbTrue},
    {"AutoFeedOff", CAP_AUTOFEED, FakeContainer::OneValue(TWTY_BOOL, 0), AutoFeed, pctbFalse},
    {"FeederEmpty", CAP_FEEDERLOADED, FakeContainer::OneValue(TWTY_BOOL, 0), FeederLoaded, pctbFalse},
    {"DuplexOnePass", CAP_DUPLEX, U16(TWDX_1PASSDUPLEX), Duplex, dxOnePass},
    {"DuplexNone", CAP_DUPLEX, U16(TWDX_NONE), Duplex, dxNone},
    {"DuplexOutOfTable", CAP_DUPLEX, U16(3), Duplex, dxUnknown},
    {"DuplexEnabled", CAP_DUPLEXENABLED, FakeContainer::OneValue(TWTY_BOOL, 1), DuplexEnabled, pctbTrue},
    {"PaperLegal", ICAP_SUPPORTEDSIZES, U16(TWSS_USLEGAL), PaperSize, psLegal},
    {"PaperIsoB5", ICAP_SUPPORTEDSIZES, U16(TWSS_ISOB5), PaperSize, psB5},
    {"PaperOutOfTable", ICAP_SUPPORTEDSIZES, U16(6 /* TWSS_ISOB4 */), PaperSize, psUnknown},
    {"PaperFromEnumeration", ICAP_SUPPORTEDSIZES, FakeContainer::Enumeration(TWTY_UINT16, {0, 1, 3}, 1), PaperSize,
     psA4},
    // Image controls are read to the nearest whole number, negative ones included.
    {"BrightnessNegative", ICAP_BRIGHTNESS, Fix(-250.0), Brightness, -250},
    {"BrightnessRoundsUp", ICAP_BRIGHTNESS, Fix(99.75), Brightness, 100},
    {"ContrastRoundsAwayFromZero", ICAP_CONTRAST, Fix(-0.5), Contrast, -1},
    {"ThresholdFromRange", ICAP_THRESHOLD, FakeContainer::Range(TWTY_FIX32, Fix32(0), Fix32(255), Fix32(1),
                                                                 Fix32(128), Fix32(90)),
     Threshold, 90},
    {"Rotation", ICAP_ROTATION, Fix(270.0), Rotation, 270},
    {"YResFromRange", ICAP_YRESOLUTION, FakeContainer::Range(TWTY_FIX32, Fix32(50), Fix32(600), Fix32(1),
                                                              Fix32(100), Fix32(200)),
     YRes, 200},
};

class Getters : public CapabilityPropertiesTest, public ::testing::WithParamInterface<GetterCase> {};

// No state is prepared here: the getter is called on an engine that has not opened the source, and
// has to get there by itself.
TEST_P(Getters, AskTheirCapabilityAndMapTheAnswer) {
  Source().Capability(GetParam().cap, GetParam().answer);
  EXPECT_EQ(GetParam().get(*engine), GetParam().expected);
  // Contains, not an exact list, because the getter's own opening of the source leaves further
  // entries in the log.
  EXPECT_THAT(fake.Texts(), ::testing::Contains("CONTROL/CAPABILITY/GET S " + CapabilityName(GetParam().cap)));
  boxes.ExpectNone();
}

// The lambda replaces GoogleTest's running numbers with the row's name, so a failure points at its
// row.
INSTANTIATE_TEST_SUITE_P(Settings, Getters, ::testing::ValuesIn(kGetterCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct UnreadableCase {
  const char* name;
  std::function<int(TTwain&)> get;
  // The value for a source that cannot answer. It differs from the unknown member, which stands
  // for an answer that came but is in no table.
  int expected;
};

// Three kinds of fallback occur: the NotSupported member for enum settings, -1 for the two
// resolutions, and kImageControlNotSet for brightness, contrast, threshold and rotation. The last
// cannot be a small number such as -1, since ContrastRoundsAwayFromZero shows -1 to be a real
// reading.
const UnreadableCase kUnreadableCases[] = {
    {"PixelType", PixelType, ptNotSupported},     {"Units", Units, pctuNotSupported},
    {"Orientation", Orientation, orNotSupported}, {"PixelFlavor", PixelFlavor, pfNotSupported},
    {"LightPath", LightPath, lpNotSupported},     {"BitDepth", BitDepth, bdNotSupported},
    {"BDReduction", BDReduction, bdrNotSupported}, {"Indicators", Indicators, pctbNotSupported},
    {"DeviceOnLine", DeviceOnLine, pctbNotSupported}, {"XRes", XRes, -1},
    {"YRes", YRes, -1},
    {"FeederEnabled", FeederEnabled, pctbNotSupported}, {"AutoFeed", AutoFeed, pctbNotSupported},
    {"FeederLoaded", FeederLoaded, pctbNotSupported}, {"Duplex", Duplex, dxNotSupported},
    {"DuplexEnabled", DuplexEnabled, pctbNotSupported}, {"PaperSize", PaperSize, psNotSupported},
    {"Brightness", Brightness, kImageControlNotSet}, {"Contrast", Contrast, kImageControlNotSet},
    {"Threshold", Threshold, kImageControlNotSet}, {"Rotation", Rotation, kImageControlNotSet},
};

class UnreadableGetters : public CapabilityPropertiesTest, public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableGetters, GiveTheNotSupportedValueSilently) {
  // The source knows none of the capabilities.
  EXPECT_EQ(GetParam().get(*engine), GetParam().expected);
  // A capability the source lacks is an ordinary answer to a getter, so no box may interrupt the
  // user.
  boxes.ExpectNone();
}

INSTANTIATE_TEST_SUITE_P(Settings, UnreadableGetters, ::testing::ValuesIn(kUnreadableCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The source knows CAP_PAPERDETECTABLE and not CAP_DEVICEONLINE. A getter that consulted the first
// would have something to go on, so the not-supported result shows that it did not.
TEST_F(CapabilityPropertiesTest, DeviceOnLineDoesNotAskWhetherPaperIsDetectable) {
  Source().Capability(CAP_PAPERDETECTABLE, FakeContainer::OneValue(TWTY_BOOL, 1));
  EXPECT_EQ(engine->DeviceOnLine(), pctbNotSupported);
  // Four messages precede the first capability request, hence index 4. A question about paper put
  // before this one would take its place in the log. A change to the opening sequence moves the
  // index too.
  EXPECT_EQ(fake.Log()[4].Cap, CAP_DEVICEONLINE);
}

// ---- Setters ------------------------------------------------------------------------------

struct SetterCase {
  const char* name;
  // Writes the F fields directly and sends nothing, so the messages in the log come from the
  // setter alone.
  std::function<void(TTwain&)> prepare;  // stored settings
  std::function<void(TTwain&)> set;
  // The complete list in sending order. An empty list demands that the setter sends nothing at
  // all.
  std::vector<std::string> sent;
};

// The common start of each expected text; a row adds the capability, the value and its type.
const std::string kSet = "CONTROL/CAPABILITY/SET S ";

// Orientation, units and pixel flavour are sent only when the stored setting is no longer the
// default, whereas indicators ignore what is stored. Resolutions must lie between 1 and 32767, the
// largest whole part a signed FIX32 holds, so 0, -5 and 32768 send nothing. With centimetres
// stored, SetYRes(300) sends units 0, resolution 300, then units 1. The range is checked before
// that switch, as 40000 leaves the units alone.
const SetterCase kSetterCases[] = {
    {"OrientationRot270", [](TTwain& t) { t.FOrientation = orRot90; },
     [](TTwain& t) { t.SetOrientation(orRot270); }, {kSet + "ICAP_ORIENTATION=3 (UINT16)"}},
    {"OrientationLandscape", [](TTwain& t) { t.FOrientation = orLandscape; },
     [](TTwain& t) { t.SetOrientation(orLandscape); }, {kSet + "ICAP_ORIENTATION=3 (UINT16)"}},
    {"OrientationPortrait", [](TTwain& t) { t.FOrientation = orRot0; },
     [](TTwain& t) { t.SetOrientation(orPortrait); }, {kSet + "ICAP_ORIENTATION=0 (UINT16)"}},
    {"OrientationWhileStoredDefault", [](TTwain&) {}, [](TTwain& t) { t.SetOrientation(orRot90); }, {}},
    {"OrientationOfAnUnsentMember", [](TTwain& t) { t.FOrientation = orRot90; },
     [](TTwain& t) { t.SetOrientation(orUnknown); }, {}},
    {"UnitsWhileStoredDefault", [](TTwain&) {}, [](TTwain& t) { t.SetUnits(pctuInches); }, {}},
    {"UnitsWhileStoredUnknown", [](TTwain& t) { t.FUnits = pctuUnknown; }, [](TTwain& t) { t.SetUnits(pctuInches); },
     {}},
    {"UnitsPixels", [](TTwain& t) { t.FUnits = pctuInches; }, [](TTwain& t) { t.SetUnits(pctuPixels); },
     {kSet + "ICAP_UNITS=5 (UINT16)"}},
    {"UnitsOfAnUnsentMember", [](TTwain& t) { t.FUnits = pctuInches; }, [](TTwain& t) { t.SetUnits(pctuDefault); },
     {}},
    {"IndicatorsTrueWhateverIsStored", [](TTwain& t) { t.FIndicators = pctbNotSupported; },
     [](TTwain& t) { t.SetIndicators(pctbTrue); }, {kSet + "CAP_INDICATORS=1 (BOOL)"}},
    {"IndicatorsFalse", [](TTwain&) {}, [](TTwain& t) { t.SetIndicators(pctbFalse); },
     {kSet + "CAP_INDICATORS=0 (BOOL)"}},
    {"IndicatorsDefault", [](TTwain&) {}, [](TTwain& t) { t.SetIndicators(pctbDefault); }, {}},
    {"XRes", [](TTwain&) {}, [](TTwain& t) { t.SetXRes(300); }, {kSet + "ICAP_XRESOLUTION=300 (FIX32)"}},
    {"XResLargestSent", [](TTwain&) {}, [](TTwain& t) { t.SetXRes(32767); },
     {kSet + "ICAP_XRESOLUTION=32767 (FIX32)"}},
    {"XResZero", [](TTwain&) {}, [](TTwain& t) { t.SetXRes(0); }, {}},
    {"XResNegative", [](TTwain&) {}, [](TTwain& t) { t.SetXRes(-5); }, {}},
    {"XResTooLargeForFix32", [](TTwain&) {}, [](TTwain& t) { t.SetXRes(32768); }, {}},
    {"YResInInchesAndBack", [](TTwain& t) { t.FUnits = pctuCentimeters; }, [](TTwain& t) { t.SetYRes(300); },
     {kSet + "ICAP_UNITS=0 (UINT16)", kSet + "ICAP_YRESOLUTION=300 (FIX32)", kSet + "ICAP_UNITS=1 (UINT16)"}},
    {"YResInTheSourcesUnits", [](TTwain&) {}, [](TTwain& t) { t.SetYRes(300); },
     {kSet + "ICAP_YRESOLUTION=300 (FIX32)"}},
    {"YResZero", [](TTwain& t) { t.FUnits = pctuCentimeters; }, [](TTwain& t) { t.SetYRes(0); }, {}},
    {"YResTooLargeChangesNoUnits", [](TTwain& t) { t.FUnits = pctuCentimeters; },
     [](TTwain& t) { t.SetYRes(40000); }, {}},
    {"PixelFlavorWhileStoredDefault", [](TTwain&) {}, [](TTwain& t) { t.SetPixelFlavor(pfVanilla); }, {}},
    {"PixelFlavorChocolate", [](TTwain& t) { t.FPixelFlavor = pfVanilla; },
     [](TTwain& t) { t.SetPixelFlavor(pfChocolate); }, {kSet + "ICAP_PIXELFLAVOR=0 (UINT16)"}},
};

class Setters : public CapabilityPropertiesTest, public ::testing::WithParamInterface<SetterCase> {};

// Compares the whole list of sent messages, so an extra, missing or reordered message fails the
// row.
TEST_P(Setters, SendThroughTheTablesWhenTheStoredSettingAllows) {
  ReachState(4);
  // Comes after the source is open and right before the setter, so that the setter decides by
  // exactly these stored values.
  GetParam().prepare(*engine);
  GetParam().set(*engine);
  EXPECT_EQ(fake.SourceTexts(), GetParam().sent);
  engine->DCTerminate();
}

INSTANTIATE_TEST_SUITE_P(Settings, Setters, ::testing::ValuesIn(kSetterCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The table above checks only messages; this covers the box that a successful set brings up. The
// number in its text is the value sent, 1 for vanilla.
TEST_F(CapabilityPropertiesTest, APixelFlavorSetShowsItsBox) {
  ReachState(4);
  // Any stored flavour but the default would do. With the default the setter sends nothing, as
  // PixelFlavorWhileStoredDefault shows, and there would be no box.
  engine->FPixelFlavor = pfChocolate;
  engine->SetPixelFlavor(pfVanilla);
  EXPECT_THAT(boxes.Texts(), ElementsAre("pixel flavor 1 OK!"));
  engine->DCTerminate();
}

// SetYRes switches the source to inches for the resolution. If a refusal ended it early, the
// source would stay in inches while the stored setting still says points.
TEST_F(CapabilityPropertiesTest, ARefusedYResolutionStillRestoresTheUnits) {
  ReachState(4);
  engine->FUnits = pctuPoints;
  // Limited to ICAP_YRESOLUTION, so both unit changes around it still succeed and the refusal hits
  // the middle step only.
  fake.On(DG_CONTROL, DAT_CAPABILITY, MSG_SET).ForCap(ICAP_YRESOLUTION).Return(TWRC_FAILURE).Condition(TWCC_BADVALUE);
  engine->SetYRes(600);
  EXPECT_THAT(fake.SourceTexts(), ElementsAre(kSet + "ICAP_UNITS=0 (UINT16)", kSet + "ICAP_YRESOLUTION=600 (FIX32)",
                                              kSet + "ICAP_UNITS=3 (UINT16)"));
  // One box for the refused value; neither of the unit changes adds another.
  EXPECT_THAT(boxes.Texts(), ElementsAre("Sorry, bad value"));
  engine->DCTerminate();
}

// The source says pixels and the stored field says inches, so each result shows where it came
// from. The getter must give the source's answer, and the field must keep its value, because
// setters decide by it.
TEST_F(CapabilityPropertiesTest, GettersNeitherReadNorChangeTheStoredSettings) {
  Source().Capability(ICAP_UNITS, FakeContainer::OneValue(TWTY_UINT16, TWUN_PIXELS));
  engine->FUnits = pctuInches;
  EXPECT_EQ(engine->units(), pctuPixels);
  EXPECT_EQ(engine->FUnits, pctuInches);
}

}  // namespace
}  // namespace Pictavo::Test
