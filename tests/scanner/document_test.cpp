// The virtual scanner's document settings, seen in what it scans: both sides of each sheet in
// order, paper sizes giving the page its size, brightness and contrast by their rule,
// the threshold of black and white, rotation on top of the orientation.
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>

#include "tests/scanner/scanner_fixture.h"

namespace Pictavo::Test::Scanner {
namespace {

using ::testing::ElementsAre;

// Scans real pages from an opened source and looks at their dots. Resolutions are set in the
// default unit, inches, so a length in inches times 50 gives the dots that the tests expect.
class DocumentTest : public ScannerTest {
 protected:
  void SetUp() override {
    ScannerTest::SetUp();
    Open();
    ASSERT_EQ(SetFix32(ICAP_XRESOLUTION, 50), TWRC_SUCCESS);  // small pages: 425 x 585 dots
    ASSERT_EQ(SetFix32(ICAP_YRESOLUTION, 50), TWRC_SUCCESS);
  }

  // The checks are EXPECT because an ASSERT cannot be used in a function that returns a value. The
  // count goes through TW_UINT16, so -1 is sent as 0xFFFF, without sign extension.
  std::vector<TransferredPage> ScanDuplex(TW_INT16 count) {
    EXPECT_EQ(SetOneValue(CAP_FEEDERENABLED, TWTY_BOOL, 1), TWRC_SUCCESS);
    EXPECT_EQ(SetOneValue(CAP_DUPLEXENABLED, TWTY_BOOL, 1), TWRC_SUCCESS);
    EXPECT_EQ(SetOneValue(CAP_XFERCOUNT, TWTY_INT16, static_cast<TW_UINT16>(count)), TWRC_SUCCESS);
    return ScanAll();
  }
};

// A back shows a black band across the top right, where a front is white.
bool IsBack(const DecodedDib& dib) { return dib.Colour(dib.width - dib.width / 20, dib.Rows() / 40 + 2) == 0; }

// The lower part of the page, where the number is: equal on both sides of a sheet.
std::vector<std::uint32_t> NumberArea(const DecodedDib& dib) {
  std::vector<std::uint32_t> dots;
  // The area starts three fifths down the page, well below the band at the top that tells a back
  // from a front, so the two sides of a sheet can be compared without it.
  for (std::int32_t y = dib.Rows() * 3 / 5; y < dib.Rows(); ++y) {
    for (std::int32_t x = 0; x < dib.width; ++x) dots.push_back(dib.Colour(x, y));
  }
  return dots;
}

TEST_F(DocumentTest, DuplexGivesFrontAndBackOfEachSheetUntilTheFeederIsEmpty) {
  const std::vector<TransferredPage> pages = ScanDuplex(-1);
  ASSERT_EQ(pages.size(), 10u) << "five sheets, both sides";
  for (std::size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(IsBack(pages[i].dib), i % 2 == 1) << "front, back, front, back";
    if (i % 2 == 1) {
      EXPECT_EQ(NumberArea(pages[i].dib), NumberArea(pages[i - 1].dib)) << "the back carries its sheet's number";
    }
  }
  // Pages 0 and 2 are the fronts of the first two sheets, so the difference must come from the
  // number. Pages 0 and 1 share a number and must differ elsewhere.
  EXPECT_NE(NumberArea(pages[0].dib), NumberArea(pages[2].dib)) << "each sheet its own number";
  EXPECT_NE(pages[0].dib.values, pages[1].dib.values);
  EXPECT_EQ(pages.back().countAfter, 0);
}

TEST_F(DocumentTest, PendingCountsCountBothSidesAndTheBatchMayEndOnAFrontOrABack) {
  struct Case {
    TW_INT16 count;
    std::vector<TW_UINT16> counts;  // after each page
  };
  // For a count of 12 the first page leaves 9 pending and not 11, because the five sheets have ten
  // sides: the pending count is cut to what the feeder holds. This case comes after batches of 3
  // and 4, so it also needs the feeder to be full again for a new batch.
  for (const Case& c : {Case{3, {2, 1, 0}},                        // ends on the front of sheet 2
                        Case{4, {3, 2, 1, 0}},                     // on the back of sheet 2
                        Case{12, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}}}) {  // the feeder runs out on the back of sheet 5
    SCOPED_TRACE(c.count);
    const std::vector<TransferredPage> pages = ScanDuplex(c.count);
    std::vector<TW_UINT16> counts;
    for (const TransferredPage& page : pages) counts.push_back(page.countAfter);
    EXPECT_EQ(counts, c.counts);
    // An even number of pages ends on a back and an odd one on a front.
    EXPECT_EQ(IsBack(pages.back().dib), pages.size() % 2 == 0);
    // Disabling returns the source to state 4; without it the sets at the start of the next
    // ScanDuplex would be refused.
    ASSERT_EQ(Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, nullptr), TWRC_SUCCESS);
  }
}

TEST_F(DocumentTest, WithoutTheFeederThereIsNoBack) {
  ASSERT_EQ(SetOneValue(CAP_FEEDERENABLED, TWTY_BOOL, 0), TWRC_SUCCESS);
  // Switching duplex on succeeds even without the feeder, but has no effect on the scan. The page
  // count is left at its default of -1, so the single page does not come from a limit on the
  // count.
  ASSERT_EQ(SetOneValue(CAP_DUPLEXENABLED, TWTY_BOOL, 1), TWRC_SUCCESS);
  const std::vector<TransferredPage> pages = ScanAll();
  ASSERT_EQ(pages.size(), 1u) << "one sheet on the glass, one side";
  EXPECT_FALSE(IsBack(pages[0].dib));
}

// Checks the values of the two capabilities; the refusal of a set is the ReadOnlyDuplex case in
// capability_test.cpp.
TEST_F(DocumentTest, DuplexIsOnePassAndReadOnly) {
  const auto duplex = Query(CAP_DUPLEX);
  ASSERT_TRUE(duplex);
  EXPECT_EQ(duplex->item, TWDX_1PASSDUPLEX);
  const auto enabled = Query(CAP_DUPLEXENABLED);
  ASSERT_TRUE(enabled);
  EXPECT_EQ(enabled->item, 0u) << "one side by default";
}

TEST_F(DocumentTest, APaperSizeIsTheFrameAndThePagesSize) {
  struct Case {
    TW_UINT16 size;
    double width, height;  // inches
  };
  // The metric sizes are millimetres divided by 25.4. A3 and US Legal are larger than the 8.5 x
  // 11.69 inch bed, and the frame and the page must still have the full paper size.
  for (const Case& c : {Case{TWSS_A4, 210 / 25.4, 297 / 25.4}, Case{TWSS_USLETTER, 8.5, 11},
                        Case{TWSS_USLEGAL, 8.5, 14}, Case{TWSS_A5, 148 / 25.4, 210 / 25.4},
                        Case{TWSS_A3, 297 / 25.4, 420 / 25.4}, Case{TWSS_ISOB5, 176 / 25.4, 250 / 25.4}}) {
    SCOPED_TRACE(c.size);
    ASSERT_EQ(SetUInt16(ICAP_SUPPORTEDSIZES, c.size), TWRC_SUCCESS);
    const TDCImageLayout layout = Layout();
    EXPECT_NEAR(Fix32(layout.Frame.Right), c.width, 1e-3);
    EXPECT_NEAR(Fix32(layout.Frame.Bottom), c.height, 1e-3);
    const TransferredPage page = ScanOnePage();
    // The page is rounded to the nearest dot: A4 is 8.268 inches wide, at 50 dpi 413.4, so 413
    // dots, and 11.693 inches high, 584.6, so 585 dots.
    EXPECT_EQ(page.dib.width, std::lround(c.width * 50));
    EXPECT_EQ(page.dib.Rows(), std::lround(c.height * 50));
    ASSERT_EQ(Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, nullptr), TWRC_SUCCESS);
  }
  // A frame of the application's own is no paper size any more.
  ASSERT_EQ(SetFrame(0, 0, 2, 2), TWRC_SUCCESS);
  const auto size = Query(ICAP_SUPPORTEDSIZES, MSG_GETCURRENT);
  ASSERT_TRUE(size);
  EXPECT_EQ(size->item, TWSS_NONE);
}

// out = clamp(round(128 + (in - 128) * (1000 + contrast) / 1000 + 255 * brightness / 1000))
std::uint32_t Controlled(std::uint32_t colour, double brightness, double contrast) {
  std::uint32_t out = 0;
  // The three channels are treated alike, and rounding and clamping come last, on the sum of both
  // settings. With brightness 250 a channel of 100 gives 100 + 63.75 = 163.75, so 164; with
  // contrast 600 a channel of 200 gives 128 + 72 * 1.6 = 243.2, so 243. Contrast -1000 turns any
  // channel into 128.
  for (int shift : {16, 8, 0}) {
    const double in = (colour >> shift) & 0xFF;
    const double value = 128 + (in - 128) * (1000 + contrast) / 1000 + 255 * brightness / 1000;
    out |= static_cast<std::uint32_t>(std::clamp(std::lround(value), 0L, 255L)) << shift;
  }
  return out;
}

TEST_F(DocumentTest, BrightnessAndContrastChangeEveryDotByTheirRule) {
  ASSERT_EQ(SetFrame(0, 0, 3, 4), TWRC_SUCCESS);
  // The reference page has to be scanned before brightness or contrast is set, because the
  // expected colours are computed from it.
  const DecodedDib plain = ScanOnePage().dib;
  ASSERT_EQ(Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, nullptr), TWRC_SUCCESS);
  struct Case {
    double brightness, contrast;
  };
  for (const Case& c : {Case{250, 0}, Case{-400, 0}, Case{0, 600}, Case{0, -1000}, Case{-100, 300}}) {
    SCOPED_TRACE(::testing::Message() << "brightness " << c.brightness << ", contrast " << c.contrast);
    // Both values are set for each case, since a setting stays in force after a scan and would
    // otherwise carry over from the case before.
    ASSERT_EQ(SetFix32(ICAP_BRIGHTNESS, c.brightness), TWRC_SUCCESS);
    ASSERT_EQ(SetFix32(ICAP_CONTRAST, c.contrast), TWRC_SUCCESS);
    const DecodedDib changed = ScanOnePage().dib;
    ASSERT_EQ(changed.width, plain.width);
    // Wrong dots are counted and checked once: the 3 x 4 inch frame has 150 x 200 = 30000 dots,
    // and a check on each could flood the log.
    int wrong = 0;
    for (std::int32_t y = 0; y < plain.Rows(); ++y) {
      for (std::int32_t x = 0; x < plain.width; ++x) {
        wrong += changed.Colour(x, y) != Controlled(plain.Colour(x, y), c.brightness, c.contrast) ? 1 : 0;
      }
    }
    EXPECT_EQ(wrong, 0);
    ASSERT_EQ(Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, nullptr), TWRC_SUCCESS);
  }
  const auto brightness = Query(ICAP_BRIGHTNESS);
  ASSERT_TRUE(brightness);
  EXPECT_EQ(brightness->conType, TWON_RANGE);
  EXPECT_DOUBLE_EQ(Fix32(brightness->minValue), -1000);
  // The last case of the loop left the brightness at -100.
  EXPECT_DOUBLE_EQ(Fix32(brightness->currentValue), -100);
}

// By threshold a dot is white when its grey level (as the 8-bit grey scan gives it) reaches
// ICAP_THRESHOLD.
TEST_F(DocumentTest, TheThresholdDecidesWhichDotsAreBlack) {
  ASSERT_EQ(SetFrame(0, 0, 3, 4), TWRC_SUCCESS);
  // Changing the type to grey also sets the depth to its default of 8 bits, which the comparison
  // with thresholds from 0 to 255 relies on.
  ASSERT_EQ(SetUInt16(ICAP_PIXELTYPE, TWPT_GRAY), TWRC_SUCCESS);
  const DecodedDib grey = ScanOnePage().dib;
  ASSERT_EQ(Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, nullptr), TWRC_SUCCESS);
  ASSERT_EQ(SetUInt16(ICAP_PIXELTYPE, TWPT_BW), TWRC_SUCCESS);
  for (double threshold : {40.0, 128.0, 200.0}) {
    SCOPED_TRACE(threshold);
    ASSERT_EQ(SetFix32(ICAP_THRESHOLD, threshold), TWRC_SUCCESS);
    const DecodedDib bw = ScanOnePage().dib;
    int wrong = 0, black = 0;
    for (std::int32_t y = 0; y < grey.Rows(); ++y) {
      for (std::int32_t x = 0; x < grey.width; ++x) {
        // The grey level is read from the low byte of the colour. The limit itself belongs to
        // white: at threshold 128 a level of 128 is white and 127 is black.
        const bool white = (grey.Colour(x, y) & 0xFF) >= threshold;
        wrong += (bw.Colour(x, y) == 0xFFFFFF) != white ? 1 : 0;
        black += white ? 0 : 1;
      }
    }
    EXPECT_EQ(wrong, 0);
    // Without a black dot the comparison would also pass on an empty white page and say little
    // about the threshold.
    EXPECT_GT(black, 0);
    ASSERT_EQ(Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, nullptr), TWRC_SUCCESS);
  }
}

TEST_F(DocumentTest, RotationTurnsThePageOnTopOfTheOrientation) {
  ASSERT_EQ(SetFrame(0, 0, 2, 3), TWRC_SUCCESS);
  ASSERT_EQ(SetUInt16(ICAP_ORIENTATION, TWOR_ROT180), TWRC_SUCCESS);
  const DecodedDib halfTurn = ScanOnePage().dib;
  ASSERT_EQ(Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, nullptr), TWRC_SUCCESS);
  ASSERT_EQ(SetUInt16(ICAP_ORIENTATION, TWOR_ROT90), TWRC_SUCCESS);
  ASSERT_EQ(SetFix32(ICAP_ROTATION, 90), TWRC_SUCCESS);
  const DecodedDib quarterAndQuarter = ScanOnePage().dib;
  // The frame is 2 x 3 inches, so a half turn keeps the width of 100 dots while a single quarter
  // turn would make it 150. If either setting were ignored, the width alone would show it.
  EXPECT_EQ(quarterAndQuarter.width, halfTurn.width);
  EXPECT_EQ(quarterAndQuarter.values, halfTurn.values);
  ASSERT_EQ(Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, nullptr), TWRC_SUCCESS);
  // 270 degrees of orientation and -90 of rotation add up to 180 again, so the same half-turned
  // page is expected. Orientation and rotation both stay set from the scan before, so both are set
  // anew.
  ASSERT_EQ(SetUInt16(ICAP_ORIENTATION, TWOR_ROT270), TWRC_SUCCESS);
  ASSERT_EQ(SetFix32(ICAP_ROTATION, -90), TWRC_SUCCESS);  // a quarter turn back: 270
  EXPECT_EQ(ScanOnePage().dib.values, halfTurn.values);
}

}  // namespace
}  // namespace Pictavo::Test::Scanner
