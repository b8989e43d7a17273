// pictavo-scan's setting options as the program uses them: a command line parsed, its settings
// given to a new component, and what the next acquisition sends to the source.
#include <string>
#include <vector>

#include "apps/pictavo-scan/scan_options.h"
#include "tests/component/component_fixture.h"

namespace Pictavo::Test {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// Serves twice: SetsAfter picks lines out of the fake source's log by this prefix, and the
// expected strings below are built on it. If the log's wording changes and this does not, the
// filter matches nothing and each returned list is empty.
const std::string kSet = "CONTROL/CAPABILITY/SET S ";
// With no --count on the command line the transfer count still goes out, as 1, so the expected
// lists hold this line even for options that have nothing to do with it.
const std::string kCount1 = kSet + "CAP_XFERCOUNT=1 (INT16)";

class SettingOptionsTest : public ComponentTest {
 protected:
  // The base fixture is set up first, and the source is then added to the fake, before a test
  // creates its component.
  void SetUp() override {
    ComponentTest::SetUp();
    fake.AddSource("Flatbed");
  }

  // The capability sets that one acquisition sends, after the command line's settings have
  // been given to a new component the way pictavo-scan gives them.
  std::vector<std::string> SetsAfter(const std::vector<std::string_view>& args) {
    // The parsed views point into the arguments, which here are string literals and so outlive the
    // component.
    const Scan::ParseResult parsed = Scan::ParseScanOptions(args);
    // An ASSERT can't be used in a function that returns a value, so a parse error is recorded as
    // a failure and the acquisition still runs.
    EXPECT_EQ(parsed.error, "");
    auto pictavo = MakePictavo();
    // Each setting carries the option it came from, and that option's own apply function puts the
    // value on the component, so no mapping is repeated in the test.
    for (const Scan::GivenSetting& given : parsed.options.settings) given.option->apply(*pictavo, given.value);
    pictavo->acquire(false);
    std::vector<std::string> sets;
    // The log is read in order and other traffic is skipped, so the result shows the sequence of
    // the sets as well as their values.
    for (const std::string& text : fake.SourceTexts()) {
      if (text.starts_with(kSet)) sets.push_back(text);
    }
    return sets;
  }
};

struct OptionCase {
  // Becomes part of the test's name, so it must be unique in the table and made of letters, digits
  // or underscores.
  const char* name;
  std::vector<std::string_view> args;
  std::vector<std::string> sets;  // every capability set of the acquisition, in order
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type; a failure then shows the case's name.
void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds only the parameter; TestWithParam would bring in a second
// ::testing::Test base beside the fixture's.
class OptionReachesTheSourceTest : public SettingOptionsTest, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(OptionReachesTheSourceTest, AtTheNextAcquisition) {
  // ElementsAreArray compares position by position, so a missing, extra or reordered set fails.
  EXPECT_THAT(SetsAfter(GetParam().args), ElementsAreArray(GetParam().sets));
}

// Resolution and units are expected before the count, the other settings after it. FIX32 has a
// signed 16-bit whole part, hence 32767 as the largest resolution; a contrast of -1000 is expected
// as 64536, which is 65536 - 1000, the same 16 bits read as unsigned.
INSTANTIATE_TEST_SUITE_P(
    Options, OptionReachesTheSourceTest,
    ::testing::Values(
        OptionCase{"XRes", {"--xres", "300"}, {kSet + "ICAP_XRESOLUTION=300 (FIX32)", kCount1}},
        OptionCase{"YResAtItsLargest", {"--yres=32767"}, {kSet + "ICAP_YRESOLUTION=32767 (FIX32)", kCount1}},
        OptionCase{"UnitsAnySpelling", {"--units", "Centimeters"}, {kSet + "ICAP_UNITS=1 (UINT16)", kCount1}},
        OptionCase{"CountAllTheFeederHolds", {"--count", "-1"}, {kSet + "CAP_XFERCOUNT=-1 (INT16)"}},
        OptionCase{"Indicators", {"--indicators", "false"}, {kCount1, kSet + "CAP_INDICATORS=0 (BOOL)"}},
        OptionCase{"PixelTypeFullName", {"--pixel-type", "ptGray"}, {kCount1, kSet + "ICAP_PIXELTYPE=1 (UINT16)"}},
        OptionCase{"BitDepth", {"--bit-depth", "8"}, {kCount1, kSet + "ICAP_BITDEPTH=8 (UINT16)"}},
        OptionCase{"Reduction", {"--reduction", "DIFFUSION"}, {kCount1, kSet + "ICAP_BITDEPTHREDUCTION=3 (UINT16)"}},
        OptionCase{"Orientation", {"--orientation", "landscape"}, {kCount1, kSet + "ICAP_ORIENTATION=3 (UINT16)"}},
        OptionCase{"Flavor", {"--flavor", "vanilla"}, {kCount1, kSet + "ICAP_PIXELFLAVOR=1 (UINT16)"}},
        OptionCase{"LightPath", {"--light-path", "transmissive"}, {kCount1, kSet + "ICAP_LIGHTPATH=1 (UINT16)"}},
        // The document settings follow the others; --feeder and --duplex are flags.
        OptionCase{"FeederDuplexAndPaper",
                   {"--feeder", "--duplex", "--paper", "a4"},
                   {kCount1, kSet + "CAP_FEEDERENABLED=1 (BOOL)", kSet + "CAP_DUPLEXENABLED=1 (BOOL)",
                    kSet + "ICAP_SUPPORTEDSIZES=1 (UINT16)"}},
        OptionCase{"AutoFeedAndLetter", {"--auto-feed", "false", "--paper=letter"},
                   {kCount1, kSet + "CAP_AUTOFEED=0 (BOOL)", kSet + "ICAP_SUPPORTEDSIZES=3 (UINT16)"}},
        OptionCase{"ImageControls",
                   {"--brightness", "1000", "--contrast", "-1000", "--threshold", "200", "--rotation", "270"},
                   {kCount1, kSet + "ICAP_BRIGHTNESS=1000 (FIX32)", kSet + "ICAP_CONTRAST=64536 (FIX32)",
                    kSet + "ICAP_THRESHOLD=200 (FIX32)", kSet + "ICAP_ROTATION=270 (FIX32)"}},
        // The last value given wins; "default" leaves the source's own value alone.
        OptionCase{"LaterWins",
                   {"--pixel-type", "gray", "--xres", "100", "--pixel-type", "default", "--xres", "200"},
                   {kSet + "ICAP_XRESOLUTION=200 (FIX32)", kCount1}}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusedCase {
  const char* name;
  std::string_view option;
  std::string_view value;
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedValueTest : public SettingOptionsTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedValueTest, NamesTheOptionAndTheValue) {
  const RefusedCase& c = GetParam();
  // Option and value are separate arguments, so a value such as "-1" must be taken as the option's
  // value although it begins with a dash.
  const std::vector<std::string_view> args = {c.option, c.value};
  const Scan::ParseResult parsed = Scan::ParseScanOptions(args);
  EXPECT_THAT(parsed.error, StartsWith(std::string(c.option) + ": "));
  // The quotes make the empty value checkable too: for EmptyName the message must contain ''.
  EXPECT_THAT(parsed.error, HasSubstr("'" + std::string(c.value) + "'"));
  // A refused value must not be kept beside the error, where a caller could still apply it.
  EXPECT_THAT(parsed.options.settings, IsEmpty());
}

// The members a property setter would refuse are not offered either, and numbers stay within
// what the source can be sent.
INSTANTIATE_TEST_SUITE_P(
    Values, RefusedValueTest,
    ::testing::Values(RefusedCase{"UnknownMember", "--pixel-type", "unknown"},
                      RefusedCase{"NotSupportedFullName", "--reduction", "bdrNotSupported"},
                      RefusedCase{"BooleanNotSupported", "--indicators", "notsupported"},
                      RefusedCase{"BitDepthZero", "--bit-depth", "0"},
                      RefusedCase{"EmptyName", "--units", ""},
                      RefusedCase{"ResolutionMinusOne", "--xres", "-1"},
                      RefusedCase{"ResolutionTooLarge", "--yres", "32768"},
                      RefusedCase{"ResolutionNotWhole", "--xres", "300.5"},
                      RefusedCase{"CountZero", "--count", "0"},
                      RefusedCase{"CountBelowMinusOne", "--count", "-2"},
                      RefusedCase{"CountTooLarge", "--count", "32768"},
                      RefusedCase{"ManagerUnknown", "--manager", "wia"},
                      RefusedCase{"PaperUnknown", "--paper", "a9"},
                      RefusedCase{"BrightnessTooHigh", "--brightness", "1001"},
                      RefusedCase{"ContrastTooLow", "--contrast", "-1001"},
                      RefusedCase{"ThresholdNegative", "--threshold", "-1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingFlagTest, AFlagTakesNoValue) {
  // The flag doesn't consume the next argument, so "true" is parsed by itself and is what the
  // error quotes.
  const std::vector<std::string_view> args = {"--feeder", "true"};
  EXPECT_THAT(Scan::ParseScanOptions(args).error, HasSubstr("'true'")) << "true is no option of its own";
  // Written with an equals sign the value belongs to the flag itself, so here the error must name
  // the flag.
  EXPECT_THAT(Scan::ParseScanOptions(std::vector<std::string_view>{"--duplex=yes"}).error, HasSubstr("--duplex"));
}

}  // namespace
}  // namespace Pictavo::Test
