// The document settings through the SANE module: each reaches the device's option where the
// backend has one (the tests' own backend, tests/sane/backend, logs every option set), and is
// refused with TWCC_CAPUNSUPPORTED where it has none (SANE's test backend).
#include <gmock/gmock.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "protocol/fix32.h"
#include "tests/sane/sane_fixture.h"

namespace Pictavo::Test {
namespace {

using namespace Pictavo;
using ::testing::Contains;
using ::testing::DoubleNear;
using ::testing::ElementsAre;
using ::testing::IsSupersetOf;
using ::testing::Not;

TEST_F(SaneSourceTest, TheTestBackendHasNoneOfTheDocumentOptionsButItsFeeder) {
  ASSERT_EQ(OpenSource(), TWRC_SUCCESS);
  for (const TW_UINT16 cap : {CAP_DUPLEX, CAP_DUPLEXENABLED, CAP_AUTOFEED, CAP_FEEDERLOADED, ICAP_BRIGHTNESS,
                              ICAP_CONTRAST, ICAP_THRESHOLD, ICAP_ROTATION}) {
    SCOPED_TRACE(cap);
    EXPECT_EQ(GetCapability(cap).rc, TWRC_FAILURE);
    EXPECT_EQ(Condition(), TWCC_CAPUNSUPPORTED);
    // TWTY_BOOL is not the natural type of ICAP_BRIGHTNESS and others here. The missing option
    // must therefore be noticed before type or value is judged, or the condition would differ.
    EXPECT_EQ(SetCapability(cap, TWTY_BOOL, 1), TWRC_FAILURE);
    EXPECT_EQ(Condition(), TWCC_CAPUNSUPPORTED);
  }
  EXPECT_EQ(GetCapability(CAP_FEEDERENABLED).rc, TWRC_SUCCESS);
}

// The tests' own backend, "pictavotest:0", alone in dll.conf; what it is told is in the log.
class SaneDocumentTest : public SaneSourceTest {
 protected:
  // The base set-up runs first, so the dll.conf written here is the one that stands when a test
  // opens the source. A failed ASSERT in here leaves the set-up early, and the test body is then
  // not run.
  void SetUp() override {
    SaneSourceTest::SetUp();
    std::ofstream(ConfigDir() / "dll.conf") << "pictavotest\n";
    const char* before = std::getenv("LD_LIBRARY_PATH");
    // The old search path is copied into the new string before setenv, which may invalidate the
    // pointer from getenv. It is kept behind the backend's directory so other libraries are still
    // found.
    const std::string path = std::string(PICTAVO_TEST_BACKEND_DIR) + (before ? std::string(":") + before : "");
    setenv("LD_LIBRARY_PATH", path.c_str(), 1);  // SANE's dll backend looks there first
    // mkstemp writes the final name over the X's, so this must be a writable array. Only the name
    // is needed afterwards, and the descriptor is closed at once.
    char pattern[] = "/tmp/pictavo-sane-log-XXXXXX";
    const int fd = mkstemp(pattern);
    ASSERT_GE(fd, 0);
    close(fd);
    log = pattern;
    setenv("PICTAVO_SANE_TEST_LOG", log.c_str(), 1);
    setenv("PICTAVO_SANE_TEST_SHEETS", "2", 1);
  }
  // The base tear-down runs while the log file and its variables still exist; they go only after
  // it.
  void TearDown() override {
    SaneSourceTest::TearDown();
    unsetenv("PICTAVO_SANE_TEST_LOG");
    unsetenv("PICTAVO_SANE_TEST_SHEETS");
    std::filesystem::remove(log);
  }

  // The options set since the last call, "name=value" each.
  std::vector<std::string> TakeLog() {
    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // Emptying the file is what makes the next call return later settings only. A test that needs
    // several checks on one batch must keep the returned vector.
    std::ofstream(log, std::ios::trunc);
    return lines;
  }

  std::filesystem::path log;
};

// TWAIN's fixed ranges are scaled to the device's own: brightness and contrast run from -1000 to
// 1000, threshold from 0 to 255. Contrast -200 is a fifth of the way down, so -10 on a device that
// ends at -50.
TEST_F(SaneDocumentTest, ImageControlsAreLaidOntoTheOptionsRanges) {
  ASSERT_EQ(OpenSource("pictavotest:0"), TWRC_SUCCESS);
  // Drops whatever opening the source has set, so the log checks below see this test's settings
  // alone.
  TakeLog();
  struct Case {
    TW_UINT16 cap;
    double twain;
    const char* set;  // as the device took it
  };
  // brightness -100 to 100 (an integer), contrast -50 to 50, threshold 0 to 100 (fixed).
  for (const Case& c : {Case{ICAP_BRIGHTNESS, 500, "brightness=50"}, Case{ICAP_BRIGHTNESS, -1000, "brightness=-100"},
                        Case{ICAP_CONTRAST, 1000, "contrast=50.00"}, Case{ICAP_CONTRAST, -200, "contrast=-10.00"},
                        Case{ICAP_THRESHOLD, 255, "threshold=100.00"}, Case{ICAP_THRESHOLD, 0, "threshold=0.00"}}) {
    SCOPED_TRACE(c.set);
    EXPECT_EQ(SetFix32(c.cap, c.twain), TWRC_SUCCESS);
    // Exactly one entry: setting a control must touch its own option once and no other.
    EXPECT_THAT(TakeLog(), ElementsAre(c.set));
    const auto read = GetCapability(c.cap, MSG_GETCURRENT);
    ASSERT_EQ(read.rc, TWRC_SUCCESS);
    EXPECT_THAT(Fix32At(read.bytes, 2), DoubleNear(c.twain, 0.01)) << "read back in TWAIN's range";
  }
  // Beyond TWAIN's range nothing reaches the device.
  EXPECT_EQ(SetFix32(ICAP_BRIGHTNESS, 1001), TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_BADVALUE);
  EXPECT_THAT(TakeLog(), ::testing::IsEmpty());
  const auto range = GetCapability(ICAP_THRESHOLD);
  ASSERT_EQ(range.rc, TWRC_SUCCESS);
  ASSERT_EQ(range.conType, TWON_RANGE);
  EXPECT_THAT(Fix32At(range.bytes, 6), DoubleNear(255, 1e-3));
  // Offset 14 is the default value: half of 255 is 127.5.
  EXPECT_THAT(Fix32At(range.bytes, 14), DoubleNear(127.5, 0.01)) << "the device opened at 50 %";
}

// Feeder and duplex are two TWAIN switches over one device option, "source", with the values
// Flatbed, ADF and ADF Duplex. Setting one switch can therefore change what the other reports.
TEST_F(SaneDocumentTest, DuplexAndTheFeederAreTheSourceChoices) {
  ASSERT_EQ(OpenSource("pictavotest:0"), TWRC_SUCCESS);
  TakeLog();
  const auto duplex = GetCapability(CAP_DUPLEX);
  ASSERT_EQ(duplex.rc, TWRC_SUCCESS);
  EXPECT_EQ(U32At(duplex.bytes, 2), TWDX_1PASSDUPLEX);
  EXPECT_EQ(SetCapability(CAP_DUPLEX, TWTY_UINT16, TWDX_NONE), TWRC_FAILURE) << "read only";

  EXPECT_EQ(SetCapability(CAP_DUPLEXENABLED, TWTY_BOOL, 1), TWRC_SUCCESS);
  // The log was last emptied before the refused CAP_DUPLEX, so this single entry also shows that
  // the refusal sent nothing to the device.
  EXPECT_THAT(TakeLog(), ElementsAre("source=ADF Duplex"));
  EXPECT_EQ(U32At(GetCapability(CAP_FEEDERENABLED).bytes, 2), 1u) << "a duplex feeder is a feeder";
  EXPECT_EQ(SetCapability(CAP_FEEDERENABLED, TWTY_BOOL, 1), TWRC_SUCCESS);
  EXPECT_THAT(TakeLog(), ::testing::IsEmpty()) << "already feeding: both sides stay";
  // Giving up duplex falls back to the one-sided feeder, not to the flatbed, because the feeder
  // was still wanted.
  EXPECT_EQ(SetCapability(CAP_DUPLEXENABLED, TWTY_BOOL, 0), TWRC_SUCCESS);
  EXPECT_THAT(TakeLog(), ElementsAre("source=ADF"));
  EXPECT_EQ(SetCapability(CAP_FEEDERENABLED, TWTY_BOOL, 0), TWRC_SUCCESS);
  EXPECT_THAT(TakeLog(), ElementsAre("source=Flatbed"));
  EXPECT_EQ(U32At(GetCapability(CAP_DUPLEXENABLED).bytes, 2), 0u);
}

TEST_F(SaneDocumentTest, APaperSizeIsTheScanAreaFromTheBedsCorner) {
  ASSERT_EQ(OpenSource("pictavotest:0"), TWRC_SUCCESS);
  TakeLog();
  // Legal paper is 8.5 x 14 inches, exactly 215.9 x 355.6 mm, so the fit test must accept a size
  // equal to the bed.
  const auto sizes = GetCapability(ICAP_SUPPORTEDSIZES);
  ASSERT_EQ(sizes.rc, TWRC_SUCCESS);
  ASSERT_EQ(sizes.conType, TWON_ENUMERATION);
  // The bed is 215.9 x 355.6 mm: legal fits, A3 does not.
  EXPECT_THAT(EnumerationItems(sizes.bytes), IsSupersetOf({TWSS_NONE, TWSS_A4, TWSS_USLETTER, TWSS_USLEGAL, TWSS_A5}));
  EXPECT_THAT(EnumerationItems(sizes.bytes), Not(Contains(TWSS_A3)));

  ASSERT_EQ(SetCapability(ICAP_SUPPORTEDSIZES, TWTY_UINT16, TWSS_A4), TWRC_SUCCESS);
  // Taken once and kept, since a second TakeLog would come back empty. The order in which the
  // corners are set is left open.
  const std::vector<std::string> set = TakeLog();
  EXPECT_THAT(set, Contains("br-x=210.00"));
  EXPECT_THAT(set, Contains("br-y=297.00"));
  EXPECT_THAT(set, Contains("tl-x=0.00"));
  const auto current = GetCapability(ICAP_SUPPORTEDSIZES, MSG_GETCURRENT);
  EXPECT_EQ(U32At(current.bytes, 2), TWSS_A4);

  // A3 is 297 x 420 mm, larger than the bed both ways, and is refused instead of being cut down to
  // fit.
  EXPECT_EQ(SetCapability(ICAP_SUPPORTEDSIZES, TWTY_UINT16, TWSS_A3), TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_BADVALUE);
  // The frame is the scan area: A4 in inches.
  TDCImageLayout layout{};
  // No unit was set, so the frame comes in inches: 210 mm is 8.268 and 297 mm is 11.693.
  ASSERT_EQ(Call(DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, &layout), TWRC_SUCCESS);
  EXPECT_THAT(Fix32ToDouble(layout.Frame.Right), DoubleNear(210 / 25.4, 1e-3));
  EXPECT_THAT(Fix32ToDouble(layout.Frame.Bottom), DoubleNear(297 / 25.4, 1e-3));

  ASSERT_EQ(SetCapability(ICAP_SUPPORTEDSIZES, TWTY_UINT16, TWSS_NONE), TWRC_SUCCESS);
  EXPECT_THAT(TakeLog(), IsSupersetOf({"br-x=215.90", "br-y=355.60"})) << "no size: the whole bed";
}

// CAP_FEEDERLOADED reads the device's "page-loaded" sensor: paper waits until the batch has
// taken the last sheet. No application can set it.
TEST_F(SaneDocumentTest, FeederLoadedIsThePageLoadedSensor) {
  ASSERT_EQ(OpenSource("pictavotest:0"), TWRC_SUCCESS);
  ASSERT_EQ(SetCapability(CAP_FEEDERENABLED, TWTY_BOOL, 1), TWRC_SUCCESS);
  const auto before = GetCapability(CAP_FEEDERLOADED);
  ASSERT_EQ(before.rc, TWRC_SUCCESS);
  EXPECT_EQ(U16At(before.bytes, 0), TWTY_BOOL);
  EXPECT_EQ(U32At(before.bytes, 2), 1u) << "two sheets wait";
  EXPECT_EQ(SetCapability(CAP_FEEDERLOADED, TWTY_BOOL, 0), TWRC_FAILURE) << "read only";
  ASSERT_EQ(SetFix32(ICAP_XRESOLUTION, 50), TWRC_SUCCESS);
  ASSERT_EQ(Enable(), TWRC_SUCCESS);
  // Duplex is off, so two sheets give two pages, and the batch runs until the feeder is empty.
  ASSERT_EQ(TransferAll().size(), 2u);
  const auto after = GetCapability(CAP_FEEDERLOADED);
  ASSERT_EQ(after.rc, TWRC_SUCCESS);
  EXPECT_EQ(U32At(after.bytes, 2), 0u) << "the feeder is empty";
}

// Both sides of two sheets, in order, until the feeder is empty; A4 at 50 dpi.
TEST_F(SaneDocumentTest, ADuplexBatchGivesBothSidesOfEverySheet) {
  ASSERT_EQ(OpenSource("pictavotest:0"), TWRC_SUCCESS);
  // Turning duplex on also selects the feeder, so CAP_FEEDERENABLED need not be set.
  ASSERT_EQ(SetCapability(CAP_DUPLEXENABLED, TWTY_BOOL, 1), TWRC_SUCCESS);
  ASSERT_EQ(SetCapability(ICAP_SUPPORTEDSIZES, TWTY_UINT16, TWSS_A4), TWRC_SUCCESS);
  ASSERT_EQ(SetFix32(ICAP_XRESOLUTION, 50), TWRC_SUCCESS);
  ASSERT_EQ(Enable(), TWRC_SUCCESS);
  const std::vector<TransferResult> pages = TransferAll();
  ASSERT_EQ(pages.size(), 4u) << "two sheets, two sides each";
  for (std::size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(pages[i].rc, TWRC_XFERDONE);
    ASSERT_TRUE(pages[i].dib);
    EXPECT_EQ(pages[i].dib->width, 413);  // 210 mm at 50 dpi
    // 297 mm at 50 dpi is 584.6 rows, rounded to 585. Only the horizontal resolution was set, so
    // this also shows that the vertical one is 50.
    EXPECT_EQ(pages[i].dib->Rows(), 585);
    // The first pixel carries the page's number counted from 1, so a swapped, lost or repeated
    // side would show: the last of the four pages must hold 4.
    EXPECT_EQ(pages[i].dib->Value(0, 0), i + 1) << "the backend's pages in the order it scanned them";
  }
  EXPECT_EQ(pages.back().pending, 0) << "the empty feeder ends the batch";
}

}  // namespace
}  // namespace Pictavo::Test
