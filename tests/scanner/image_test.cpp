// The virtual scanner's images: DAT_IMAGEINFO describes the DIB truthfully, the DIB is laid out
// as Windows expects, and every setting shows in the picture.
#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string>

#include "dsm/virtual_scanner/virtual_scanner_chart.h"
#include "tests/scanner/scanner_fixture.h"

namespace Pictavo::Test::Scanner {
namespace {

// A 3 x 4 inch frame: 300 x 400 dots at the default resolution, big enough for every part of
// the chart and quick to check dot by dot.
class ImageTest : public ScannerTest {
 protected:
  void SetUp() override {
    ScannerTest::SetUp();
    Open();
    // The frame is given as left, top, right and bottom in the current unit, which is inches in a
    // fresh session.
    ASSERT_EQ(SetFrame(0, 0, 3, 4), TWRC_SUCCESS);
  }

  // The type has to be set first, because it decides which depths are accepted and moves the depth
  // to its own default. A failed ASSERT in here leaves only this helper, and the calling test
  // carries on.
  void Choose(TW_UINT16 pixelType, TW_UINT16 bitDepth) {
    ASSERT_EQ(SetUInt16(ICAP_PIXELTYPE, pixelType), TWRC_SUCCESS);
    ASSERT_EQ(SetUInt16(ICAP_BITDEPTH, bitDepth), TWRC_SUCCESS);
  }
};

// Colours are written as 0xRRGGBB, the form in which they are compared with DecodedDib::Colour.
constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kCyan = 0x00FFFF,
                        kMagenta = 0xFF00FF, kYellow = 0xFFFF00, kBlack = 0x000000, kWhite = 0xFFFFFF;

std::set<std::uint32_t> ColoursOf(const DecodedDib& dib) {
  std::vector<std::uint32_t> colours;
  for (std::int32_t y = 0; y < dib.height; ++y) {
    for (std::int32_t x = 0; x < dib.width; ++x) colours.push_back(dib.Colour(x, y));
  }
  // Duplicates are removed before the set is built, as a full bed has 850 x 1169 = 993650 dots and
  // inserting each one into a tree would be slow.
  std::sort(colours.begin(), colours.end());
  colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
  return std::set<std::uint32_t>(colours.begin(), colours.end());
}

// The number of table entries is two to the power of the depth up to 8 bits, and zero for 24-bit
// images, which carry their colours in the dots.
struct FormatCase {
  const char* name;
  TW_UINT16 pixelType;
  TW_UINT16 bitDepth;
  TW_UINT16 orientation;
  TW_INT16 samples;
  std::uint32_t tableEntries;
};

class FormatTest : public ImageTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(FormatTest, ImageInfoDescribesTheDibThatFollows) {
  const FormatCase& c = GetParam();
  Choose(c.pixelType, c.bitDepth);
  ASSERT_EQ(SetUInt16(ICAP_ORIENTATION, c.orientation), TWRC_SUCCESS);
  // The two axes get different resolutions so that a quarter turn which forgets to swap them is
  // noticed.
  ASSERT_EQ(SetFix32(ICAP_XRESOLUTION, 75), TWRC_SUCCESS);
  ASSERT_EQ(SetFix32(ICAP_YRESOLUTION, 150), TWRC_SUCCESS);
  // The width is 3.01 x 75 = 225.75, rounded to 226. An unturned row then takes 29, 113, 226 or
  // 678 bytes at 1, 4, 8 or 24 bits, none of them a multiple of the four bytes a DIB row is padded
  // to.
  ASSERT_EQ(SetFrame(0, 0, 3.01, 2), TWRC_SUCCESS);  // 226 x 300 dots: rows need padding at every depth
  const TransferredPage page = ScanOnePage();
  const TDCImageInfo& info = page.info;
  const DecodedDib& dib = page.dib;
  // Only quarter turns exchange width with length and one resolution with the other; a half turn
  // keeps both.
  const bool turned = c.orientation == TWOR_ROT90 || c.orientation == TWOR_ROT270;

  EXPECT_EQ(info.ImageWidth, turned ? 300 : 226);
  EXPECT_EQ(info.ImageLength, turned ? 226 : 300);
  EXPECT_DOUBLE_EQ(Fix32(info.XResolution), turned ? 150.0 : 75.0);
  EXPECT_DOUBLE_EQ(Fix32(info.YResolution), turned ? 75.0 : 150.0);
  EXPECT_EQ(info.SamplesPerPixel, c.samples);
  // An RGB dot has three samples of 8 bits that add up to its depth of 24. In the other types the
  // single sample has the full depth.
  for (int s = 0; s < c.samples; ++s) EXPECT_EQ(info.BitsPerSample[s], c.samples == 3 ? 8 : c.bitDepth);
  EXPECT_EQ(info.BitsPerPixel, c.bitDepth);
  EXPECT_EQ(info.PixelType, c.pixelType);
  EXPECT_EQ(info.Planar, 0);
  EXPECT_EQ(info.Compression, 0);

  EXPECT_EQ(dib.width, info.ImageWidth);
  EXPECT_EQ(dib.height, info.ImageLength) << "positive: bottom-up";
  EXPECT_EQ(dib.bitCount, info.BitsPerPixel);
  EXPECT_EQ(dib.compression, BI_RGB);
  EXPECT_EQ(dib.clrUsed, c.tableEntries);
  EXPECT_EQ(dib.table.size(), c.tableEntries);
  // The DIB header counts dots per metre in whole numbers: 75 dpi is 2952.76, so a difference of
  // up to one is allowed for rounding.
  EXPECT_NEAR(dib.xPelsPerMeter, (turned ? 150 : 75) / 0.0254, 1.0);
  EXPECT_NEAR(dib.yPelsPerMeter, (turned ? 75 : 150) / 0.0254, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Scanner, FormatTest,
                         ::testing::Values(FormatCase{"Bw", TWPT_BW, 1, TWOR_ROT0, 1, 2},
                                           FormatCase{"Gray4", TWPT_GRAY, 4, TWOR_ROT0, 1, 16},
                                           FormatCase{"Gray8Turned", TWPT_GRAY, 8, TWOR_ROT90, 1, 256},
                                           FormatCase{"Rgb", TWPT_RGB, 24, TWOR_ROT0, 3, 0},
                                           FormatCase{"RgbTurned", TWPT_RGB, 24, TWOR_ROT270, 3, 0},
                                           FormatCase{"Palette4", TWPT_PALETTE, 4, TWOR_ROT180, 1, 16},
                                           FormatCase{"Palette8Turned", TWPT_PALETTE, 8, TWOR_ROT90, 1, 256}),
                         [](const auto& info) { return std::string(info.param.name); });

// The expected size is resolution times frame, both in the same unit. For points, 2 dots per point
// over 72 points and 1 dot per point over 144 points both give 144. In pixels the frame is already
// counted in dots, so 320 x 240 comes out unchanged at 300 dpi.
struct SizeCase {
  const char* name;
  TW_UINT16 units;
  double xResolution, yResolution;  // in the unit
  double right, bottom;             // frame from the origin, in the unit
  std::int32_t width, length;
};

class SizeTest : public ImageTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(SizeTest, TheImageSizeFollowsResolutionFrameAndUnits) {
  const SizeCase& c = GetParam();
  // The unit goes first because the resolutions and the frame that follow are read in it.
  ASSERT_EQ(SetUInt16(ICAP_UNITS, c.units), TWRC_SUCCESS);
  ASSERT_EQ(SetFix32(ICAP_XRESOLUTION, c.xResolution), TWRC_SUCCESS);
  ASSERT_EQ(SetFix32(ICAP_YRESOLUTION, c.yResolution), TWRC_SUCCESS);
  ASSERT_EQ(SetFrame(0, 0, c.right, c.bottom), TWRC_SUCCESS);
  const TransferredPage page = ScanOnePage();
  EXPECT_EQ(page.info.ImageWidth, c.width);
  EXPECT_EQ(page.info.ImageLength, c.length);
  EXPECT_EQ(page.dib.width, c.width);
  EXPECT_EQ(page.dib.height, c.length);
  EXPECT_NEAR(Fix32(page.info.XResolution), c.xResolution, 1e-3) << "in the current unit";
}

INSTANTIATE_TEST_SUITE_P(Scanner, SizeTest,
                         ::testing::Values(SizeCase{"Inches", TWUN_INCHES, 100, 100, 8.5, 11.69, 850, 1169},
                                           SizeCase{"InchesUneven", TWUN_INCHES, 200, 50, 1, 2, 200, 100},
                                           SizeCase{"Centimetres", TWUN_CENTIMETERS, 100, 50, 2, 3, 200, 150},
                                           SizeCase{"Picas", TWUN_PICAS, 20, 20, 6, 3, 120, 60},
                                           SizeCase{"Points", TWUN_POINTS, 2, 1, 72, 144, 144, 144},
                                           SizeCase{"Pixels", TWUN_PIXELS, 300, 300, 320, 240, 320, 240}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImageTest, ResolutionsSetTheWayTheEngineDoesGiveTheImageItsSize) {
  // X in the source's units, then Y in inches around which the units are restored.
  ASSERT_EQ(SetFix32(ICAP_XRESOLUTION, 200), TWRC_SUCCESS);
  ASSERT_EQ(SetUInt16(ICAP_UNITS, TWUN_INCHES), TWRC_SUCCESS);
  ASSERT_EQ(SetFix32(ICAP_YRESOLUTION, 300), TWRC_SUCCESS);
  // The values already set must survive this change as 200 and 300 dots per inch, although they
  // now read as about 78.7 and 118.1 per centimetre.
  ASSERT_EQ(SetUInt16(ICAP_UNITS, TWUN_CENTIMETERS), TWRC_SUCCESS);
  // The default frame is read and handed straight back, so a layout that the source itself
  // answered must be accepted in the current unit.
  TDCImageLayout layout = Layout(MSG_GETDEFAULT);
  ASSERT_EQ(Call(DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &layout), TWRC_SUCCESS);
  // One inch at 200 dpi and two inches at 300 dpi give the 200 x 600 dots checked below.
  ASSERT_EQ(SetFrame(0, 0, 2.54, 5.08), TWRC_SUCCESS);  // 1 x 2 inches
  const TransferredPage page = ScanOnePage();
  EXPECT_EQ(page.dib.width, 200);
  EXPECT_EQ(page.dib.height, 600);
  EXPECT_NEAR(Fix32(page.info.YResolution), 300 / 2.54, 1e-3);
}

// The plain fixture is used here, as ImageTest would cut the frame to 3 x 4 inches. Its SetUp does
// not open the source for a scan, so the test calls Open itself.
TEST_F(ScannerTest, TheDefaultPageIsAFullBedInColourWithEveryChartColour) {
  Open();
  const TransferredPage page = ScanOnePage();
  EXPECT_EQ(page.dib.width, 850);
  EXPECT_EQ(page.dib.height, 1169);
  EXPECT_EQ(page.dib.bitCount, 24);
  const auto colours = ColoursOf(page.dib);
  for (const std::uint32_t bar : {kRed, kGreen, kBlue, kCyan, kMagenta, kYellow, kBlack, kWhite}) {
    EXPECT_TRUE(colours.count(bar)) << std::hex << bar;
  }
}

// Vertical line pairs show as a row alternating black and white dot by dot, horizontal ones
// as such a column.
bool HasAlternatingRun(const DecodedDib& dib, bool alongRows, int length) {
  // One loop serves both directions by exchanging the roles of x and y. The run counts changes
  // between neighbours, not dots, so a length of 20 needs 21 dots in strict alternation.
  const std::int32_t lines = alongRows ? dib.height : dib.width;
  const std::int32_t span = alongRows ? dib.width : dib.height;
  for (std::int32_t line = 0; line < lines; ++line) {
    int run = 0;
    for (std::int32_t i = 1; i < span; ++i) {
      const std::uint32_t previous = alongRows ? dib.Colour(i - 1, line) : dib.Colour(line, i - 1);
      const std::uint32_t here = alongRows ? dib.Colour(i, line) : dib.Colour(line, i);
      const bool alternates = (previous == kBlack && here == kWhite) || (previous == kWhite && here == kBlack);
      // Two equal neighbours, or any colour besides pure black and white, start the count again,
      // so wider bars and grey areas cannot add up to a run.
      run = alternates ? run + 1 : 0;
      if (run >= length) return true;
    }
  }
  return false;
}

TEST_F(ImageTest, FineLinePairsOneDotWideShowInBothDirections) {
  const DecodedDib dib = ScanOnePage().dib;
  EXPECT_TRUE(HasAlternatingRun(dib, true, 20));
  EXPECT_TRUE(HasAlternatingRun(dib, false, 20));
}

TEST_F(ImageTest, ColourTablesAreTheRampForGreyAndBlackAndWhiteForOneBit) {
  const std::pair<TW_UINT16, TW_UINT16> formats[] = {{TWPT_BW, 1}, {TWPT_GRAY, 4}, {TWPT_GRAY, 8}};
  for (const auto& [pixelType, depth] : formats) {
    SCOPED_TRACE(depth);
    Choose(pixelType, depth);
    const DecodedDib dib = ScanOnePage().dib;
    ASSERT_EQ(dib.table.size(), 1u << depth);
    for (std::size_t i = 0; i < dib.table.size(); ++i) {
      // The levels are spread evenly from 0 to 255. With 16 entries the step is 17, so entry 1 is
      // level 17, or 0x111111 once the multiplication has copied it into red, green and blue. With
      // two entries this leaves just black and white.
      const std::uint32_t level = static_cast<std::uint32_t>(i * 255 / (dib.table.size() - 1));
      EXPECT_EQ(dib.table[i], level * 0x010101u) << i;
    }
    const auto colours = ColoursOf(dib);
    EXPECT_TRUE(colours.count(kBlack) && colours.count(kWhite));
    if (depth > 1) {
      // One bit is left out because black and white were both checked above; the deeper formats
      // must use all their 16 or 256 levels.
      EXPECT_EQ(colours.size(), 1u << depth) << "the ramp passes every level";
    }
    TDCUserInterface ui{};
    // The source is still enabled after a scan and refuses sets in that state. Without this call
    // the next round of the loop could not choose its format.
    ASSERT_EQ(Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
  }
}

TEST_F(ImageTest, PaletteImagesShowTheChartColoursThroughAColourTable) {
  for (const TW_UINT16 depth : {4, 8}) {
    SCOPED_TRACE(depth);
    Choose(TWPT_PALETTE, depth);
    const DecodedDib dib = ScanOnePage().dib;
    // The table has its full 16 or 256 entries, whatever number of colours the picture uses.
    ASSERT_EQ(dib.table.size(), 1u << depth);
    const auto colours = ColoursOf(dib);
    for (const std::uint32_t bar : {kRed, kGreen, kBlue, kCyan, kMagenta, kYellow, kBlack, kWhite}) {
      EXPECT_TRUE(colours.count(bar)) << std::hex << bar;
    }
    // Real colours fit in 24 bits, so this value cannot be one of them; it is looked for as the
    // sign of an index beyond the table.
    EXPECT_FALSE(colours.count(0xFF000000u)) << "every index lies within the table";
    TDCUserInterface ui{};
    ASSERT_EQ(Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
  }
}

TEST_F(ImageTest, VanillaInvertsTheSamplesOfGreyAndBlackAndWhiteAgainstTheSameTable) {
  const std::pair<TW_UINT16, TW_UINT16> formats[] = {{TWPT_BW, 1}, {TWPT_GRAY, 4}, {TWPT_GRAY, 8}};
  for (const auto& [pixelType, depth] : formats) {
    SCOPED_TRACE(depth);
    Choose(pixelType, depth);
    const DecodedDib chocolate = ScanOnePage().dib;
    TDCUserInterface ui{};
    ASSERT_EQ(Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
    ASSERT_EQ(SetUInt16(ICAP_PIXELFLAVOR, TWPF_VANILLA), TWRC_SUCCESS);
    const DecodedDib vanilla = ScanOnePage().dib;
    ASSERT_EQ(Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
    // The flavour outlasts the scan, so it is put back for the next round, whose first scan has to
    // be a chocolate one again.
    ASSERT_EQ(SetUInt16(ICAP_PIXELFLAVOR, TWPF_CHOCOLATE), TWRC_SUCCESS);

    // The inversion must be in the samples alone. If the table were inverted as well, the two
    // would cancel out and the picture would look the same.
    EXPECT_EQ(vanilla.table, chocolate.table);
    ASSERT_EQ(vanilla.values.size(), chocolate.values.size());
    // Inverting means subtracting from the highest sample: at 4 bits that is 15, so a 3 becomes
    // 12.
    const std::uint32_t top = (1u << depth) - 1;
    std::size_t inverted = 0;
    // Matches are counted and compared once, so a fault gives a single message and not one for
    // every dot.
    for (std::size_t i = 0; i < vanilla.values.size(); ++i) inverted += vanilla.values[i] == top - chocolate.values[i];
    EXPECT_EQ(inverted, vanilla.values.size());
  }
}

TEST_F(ImageTest, ColourImagesIgnoreThePixelFlavour) {
  const DecodedDib chocolate = ScanOnePage().dib;
  TDCUserInterface ui{};
  ASSERT_EQ(Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
  // The flavour can still be set while the pixel type is RGB; it is accepted and simply has no
  // effect on the samples.
  ASSERT_EQ(SetUInt16(ICAP_PIXELFLAVOR, TWPF_VANILLA), TWRC_SUCCESS);
  EXPECT_EQ(ScanOnePage().dib.values, chocolate.values);
}

// Reductions to one bit, compared with the 8-bit grey scan of the same chart: the threshold
// turns every level from 128 white, the dithers keep the average of the mid-tones.
TEST_F(ImageTest, EachReductionTurnsGreyIntoBlackAndWhiteItsOwnWay) {
  // The grey scan comes first and serves as the reference: the chart and frame stay the same, so
  // dot i of each reduced image belongs to dot i here.
  Choose(TWPT_GRAY, 8);
  const DecodedDib grey = ScanOnePage().dib;
  TDCUserInterface ui{};
  ASSERT_EQ(Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);

  std::array<DecodedDib, 3> reduced;
  // The order matters further down, where results are addressed by number: 0 is the threshold, 1
  // the halftone and 2 the diffusion.
  const std::array<TW_UINT16, 3> reductions{TWBR_THRESHOLD, TWBR_HALFTONE, TWBR_DIFFUSION};
  for (std::size_t r = 0; r < reductions.size(); ++r) {
    Choose(TWPT_BW, 1);
    ASSERT_EQ(SetUInt16(ICAP_BITDEPTHREDUCTION, reductions[r]), TWRC_SUCCESS);
    reduced[r] = ScanOnePage().dib;
    ASSERT_EQ(Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
    ASSERT_EQ(reduced[r].values.size(), grey.values.size());
  }
  double midTones = 0, levels = 0;
  std::array<double, 3> white{};
  std::size_t thresholdMatches = 0;
  for (std::size_t i = 0; i < grey.values.size(); ++i) {
    const std::uint32_t level = grey.values[i];
    thresholdMatches += reduced[0].values[i] == (level >= 128 ? 1u : 0u);
    // Levels near black and white are left out of the averages, since their dots come out almost
    // the same under any method and would hide a dither that gets the middle wrong.
    if (level < 32 || level > 223) continue;
    ++midTones;
    levels += level;
    // A one-bit sample is 1 for white, so adding the samples counts the white dots.
    for (std::size_t r = 0; r < reduced.size(); ++r) white[r] += reduced[r].values[i];
  }
  EXPECT_EQ(thresholdMatches, grey.values.size());
  // This keeps the divisions below away from zero and makes sure there are enough dots for an
  // average to mean something.
  ASSERT_GT(midTones, 10000);
  // The average is scaled to between 0 and 1 so that it compares with a share of white dots: a
  // mean level of 102 gives 0.4, so about 40 percent of the dots should be white.
  const double average = levels / midTones / 255;
  EXPECT_NEAR(white[1] / midTones, average, 0.03) << "halftone";
  EXPECT_NEAR(white[2] / midTones, average, 0.03) << "diffusion";
  // Both dithers can hit the same average, so the dots themselves are compared to show that two
  // different methods ran.
  EXPECT_NE(reduced[1].values, reduced[2].values);
}

// ---- Orientation: the mark of the top-left corner goes round with the image ----------------
enum Corner { kTopLeft, kTopRight, kBottomRight, kBottomLeft };

int DarkDotsInCorner(const DecodedDib& dib, Corner corner) {
  // The box is an eighth of the shorter side. The orientation tests scan 200 x 300 dots, which
  // gives a box of 25 x 25, and a quarter turn keeps that size because the shorter side is still
  // 200.
  const std::int32_t box = std::min(dib.width, dib.height) / 8;
  const std::int32_t left = corner == kTopLeft || corner == kBottomLeft ? 0 : dib.width - box;
  const std::int32_t top = corner == kTopLeft || corner == kTopRight ? 0 : dib.height - box;
  int dark = 0;
  for (std::int32_t y = top; y < top + box; ++y) {
    for (std::int32_t x = left; x < left + box; ++x) dark += dib.Grey(x, y) < 64;
  }
  return dark;
}

struct TurnCase {
  const char* name;
  TW_UINT16 orientation;
  Corner markCorner;
};

class OrientationTest : public ImageTest, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(OrientationTest, TheOrientationMarkMovesToTheTurnedCorner) {
  const TurnCase& c = GetParam();
  Choose(TWPT_GRAY, 8);
  // The frame is not square, so that a quarter turn also changes the shape of the image.
  ASSERT_EQ(SetFrame(0, 0, 2, 3), TWRC_SUCCESS);
  ASSERT_EQ(SetUInt16(ICAP_ORIENTATION, c.orientation), TWRC_SUCCESS);
  const DecodedDib dib = ScanOnePage().dib;
  for (const Corner corner : {kTopLeft, kTopRight, kBottomRight, kBottomLeft}) {
    if (corner == c.markCorner) {
      EXPECT_GT(DarkDotsInCorner(dib, corner), 50) << corner;
    } else {
      // The other corners must have no dark dot at all, so an image that was mirrored or left
      // unturned fails here as well as at the marked corner.
      EXPECT_EQ(DarkDotsInCorner(dib, corner), 0) << corner;
    }
  }
}

// The mark moves clockwise by one corner for each further 90 degrees.
INSTANTIATE_TEST_SUITE_P(Scanner, OrientationTest,
                         ::testing::Values(TurnCase{"Rot0", TWOR_ROT0, kTopLeft},
                                           TurnCase{"Rot90", TWOR_ROT90, kTopRight},
                                           TurnCase{"Rot180", TWOR_ROT180, kBottomRight},
                                           TurnCase{"Rot270", TWOR_ROT270, kBottomLeft}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImageTest, AHalfTurnIsNotAMirrorImage) {
  Choose(TWPT_GRAY, 8);
  ASSERT_EQ(SetFrame(0, 0, 2, 3), TWRC_SUCCESS);
  const DecodedDib upright = ScanOnePage().dib;
  TDCUserInterface ui{};
  ASSERT_EQ(Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
  ASSERT_EQ(SetUInt16(ICAP_ORIENTATION, TWOR_ROT180), TWRC_SUCCESS);
  const DecodedDib turned = ScanOnePage().dib;
  ASSERT_EQ(turned.width, upright.width);
  ASSERT_EQ(turned.height, upright.height);
  std::size_t same = 0;
  for (std::int32_t y = 0; y < upright.height; ++y) {
    for (std::int32_t x = 0; x < upright.width; ++x) {
      // In a half turn both coordinates are reversed: at 200 x 300 dots, upright (0, 0) lands on
      // (199, 299). A mirror image reverses just one of them and would not match.
      same += turned.Value(upright.width - 1 - x, upright.height - 1 - y) == upright.Value(x, y);
    }
  }
  EXPECT_EQ(same, upright.values.size()) << "every dot went round the centre";
}

// Every turn is the upright page turned, dot for dot, in every pixel type whose dots depend on
// the chart's colours alone: the rows of a turned page are the chart's columns read one way or
// the other, and rows like the ones before them are repeated, not made again.
TEST_F(ImageTest, EveryTurnIsTheUprightPageTurnedDotForDot) {
  struct Format {
    TW_UINT16 pixelType, bitDepth, lightPath;
  };
  ASSERT_EQ(SetFrame(0, 0, 2, 3), TWRC_SUCCESS);
  for (const Format f : {Format{TWPT_BW, 1, TWLP_REFLECTIVE}, Format{TWPT_GRAY, 8, TWLP_REFLECTIVE},
                         Format{TWPT_PALETTE, 4, TWLP_REFLECTIVE}, Format{TWPT_RGB, 24, TWLP_TRANSMISSIVE}}) {
    SCOPED_TRACE(f.pixelType);
    Choose(f.pixelType, f.bitDepth);
    ASSERT_EQ(SetUInt16(ICAP_LIGHTPATH, f.lightPath), TWRC_SUCCESS);
    TDCUserInterface ui{};
    // The previous format ended on a 270 degree turn, so the orientation is set back before the
    // reference scan.
    ASSERT_EQ(SetUInt16(ICAP_ORIENTATION, TWOR_ROT0), TWRC_SUCCESS);
    const DecodedDib upright = ScanOnePage().dib;
    ASSERT_EQ(Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
    const std::int32_t w = upright.width, h = upright.height;
    // An empty page would let the loops below pass without comparing a single dot.
    ASSERT_GT(w * h, 0);
    for (const TW_UINT16 turn : {TWOR_ROT90, TWOR_ROT180, TWOR_ROT270}) {
      SCOPED_TRACE(turn);
      ASSERT_EQ(SetUInt16(ICAP_ORIENTATION, turn), TWRC_SUCCESS);
      const DecodedDib turned = ScanOnePage().dib;
      ASSERT_EQ(Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
      const bool quarter = turn != TWOR_ROT180;
      ASSERT_EQ(turned.width, quarter ? h : w);
      ASSERT_EQ(turned.height, quarter ? w : h);
      for (std::int32_t y = 0; y < turned.height; ++y) {
        for (std::int32_t x = 0; x < turned.width; ++x) {
          // Each turned dot is traced back to its upright source. With h = 300, the top-right dot
          // (299, 0) of a 90 degree turn comes from upright (0, 0). With w = 200, the bottom-left
          // dot (0, 199) of a 270 degree turn comes from the same place.
          const std::uint32_t expected = turn == TWOR_ROT90    ? upright.Value(y, h - 1 - x)
                                         : turn == TWOR_ROT180 ? upright.Value(w - 1 - x, h - 1 - y)
                                                               : upright.Value(w - 1 - y, x);
          // ASSERT stops at the first wrong dot; a wrong turn could otherwise report up to 60000
          // failures for one page.
          ASSERT_EQ(turned.Value(x, y), expected) << "dot " << x << ", " << y;
        }
      }
    }
  }
}

TEST_F(ImageTest, TransmissiveLightTintsTheWhitePaperAmber) {
  const std::uint32_t reflective = ScanOnePage().dib.Colour(0, 0);
  TDCUserInterface ui{};
  ASSERT_EQ(Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
  ASSERT_EQ(SetUInt16(ICAP_LIGHTPATH, TWLP_TRANSMISSIVE), TWRC_SUCCESS);
  const DecodedDib film = ScanOnePage().dib;
  EXPECT_EQ(reflective, kWhite);
  const std::uint32_t tint = film.Colour(film.width - 1, film.height - 1);  // a paper corner
  // The tint is taken from the chart's own constant, so the expected colour follows if that
  // constant is changed.
  const auto tintOf = Dsm::VirtualScanner::kFilmBaseTint;
  // The channels are widened to 32 bits before they are shifted and joined into the 0xRRGGBB form
  // that Colour returns.
  EXPECT_EQ(tint, (std::uint32_t{tintOf.red} << 16) | (std::uint32_t{tintOf.green} << 8) | tintOf.blue);
  EXPECT_GT(tint >> 16, tint & 0xFF) << "more red than blue";
}

TEST_F(ImageTest, EachPageCarriesItsOwnNumberAndTheSamePageComesOutTheSame) {
  ASSERT_EQ(SetFrame(0, 0, 2, 2), TWRC_SUCCESS);
  const auto first = ScanAll();
  ASSERT_EQ(first.size(), 5u);
  // Every pair of pages is compared, ten pairs for five pages, so a number that repeats later in
  // the stack is found too.
  for (std::size_t a = 0; a < first.size(); ++a) {
    for (std::size_t b = a + 1; b < first.size(); ++b) {
      EXPECT_NE(first[a].dib.values, first[b].dib.values) << "pages " << a + 1 << " and " << b + 1;
    }
  }
  TDCUserInterface ui{};
  ASSERT_EQ(Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
  const auto second = ScanAll();
  ASSERT_EQ(second.size(), 5u);
  // Index 2 is the third page. It can match only if the numbering starts again from the first page
  // once the source has been disabled and enabled.
  EXPECT_EQ(second[2].dib.values, first[2].dib.values);
}

TEST_F(ImageTest, AnImageTooLargeForMemoryIsRefusedAndThePageCanBeDropped) {
  TDCImageLayout fullBed{};
  // SetUp has cut the frame to 3 x 4 inches; the reset brings back the full bed, which this size
  // depends on.
  ASSERT_EQ(Call(DG_IMAGE, DAT_IMAGELAYOUT, MSG_RESET, &fullBed), TWRC_SUCCESS);
  ASSERT_EQ(SetFix32(ICAP_XRESOLUTION, 1200), TWRC_SUCCESS);
  ASSERT_EQ(SetFix32(ICAP_YRESOLUTION, 1200), TWRC_SUCCESS);
  ASSERT_EQ(SetOneValue(CAP_XFERCOUNT, TWTY_INT16, 1), TWRC_SUCCESS);
  ASSERT_EQ(Enable(false), TWRC_SUCCESS);
  // The size can be asked for without making the image. At 24 bits it would need 10200 x 3 x 14028
  // = 429256800 bytes.
  const TDCImageInfo info = ImageInfo();
  EXPECT_EQ(info.ImageWidth, 10200) << "described as it would be";
  EXPECT_EQ(info.ImageLength, 14028);
  // The count is taken before the failing transfer so that a block allocated on the way and not
  // released would show afterwards.
  const std::size_t blocks = Win32::LiveGlobalBlocks();
  TW_HANDLE handle{};
  EXPECT_EQ(Call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle), TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_LOWMEMORY);
  // The handle stays null, which leaves the application with nothing to free after the failure.
  EXPECT_EQ(handle, TW_HANDLE{});
  EXPECT_EQ(Win32::LiveGlobalBlocks(), blocks);
  TDCPendingXfers pending{};
  // The refused transfer does not use up the page. The application still has to end it, and as
  // only one page was asked for, none is left afterwards.
  EXPECT_EQ(Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS) << "still in state 6";
  EXPECT_EQ(pending.Count, 0);
}

TEST_F(ImageTest, ATinyFrameStillYieldsADot) {
  ASSERT_EQ(SetUInt16(ICAP_UNITS, TWUN_PIXELS), TWRC_SUCCESS);
  // A quarter of a pixel would round to a width of zero, so the size has to be raised to at least
  // one dot for the DIB to be usable.
  ASSERT_EQ(SetFrame(0, 0, 0.25, 1), TWRC_SUCCESS);
  const TransferredPage page = ScanOnePage();
  EXPECT_EQ(page.dib.width, 1);
  EXPECT_EQ(page.dib.height, 1);
}

}  // namespace
}  // namespace Pictavo::Test::Scanner
