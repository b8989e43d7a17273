// Every setting given to the component shows in the page the virtual scanner delivers: the
// size (resolution per axis, orientation, the layout in the chosen units), the bit depth and
// colour table of the pixel type, the pixel flavour's inversion, the light path's tint and the
// orientation mark's corner. The same pages through OnCapture give the same pixels.
#include <gmock/gmock.h>

#include <array>
#include <set>

#include "protocol/fix32.h"
#include "tests/e2e/e2e_fixture.h"
#include "tests/e2e/named_cases.h"

namespace Pictavo::Test::EndToEnd {
namespace {

using Pictavo::Test::EndToEnd::PrintTo;

using namespace Pictavo;
using ::testing::ElementsAre;

// The chart's orientation mark (an "F") lies in the top-left corner of the bed; a turn moves it.
enum class Corner { TopLeft, TopRight, BottomRight, BottomLeft };

// A dot inside the mark's stem and arm, at the same distance from every corner: the chart
// keeps a margin of 1/40 of the shorter side, and the strokes are thicker than two dots.
std::uint32_t CornerDot(const Picture& page, Corner corner) {
  const int inset = std::min(page.width, page.height) / 40 + 1;
  const bool right = corner == Corner::TopRight || corner == Corner::BottomRight;
  const bool bottom = corner == Corner::BottomRight || corner == Corner::BottomLeft;
  return page.At(right ? page.width - 1 - inset : inset, bottom ? page.height - 1 - inset : inset);
}

std::vector<std::uint32_t> GreyRamp(int entries) {
  std::vector<std::uint32_t> ramp;
  for (int i = 0; i < entries; ++i) {
    const auto level = static_cast<std::uint32_t>(i * 255 / (entries - 1));
    ramp.push_back(level << 16 | level << 8 | level);
  }
  return ramp;
}

// The 16 colours of the standard VGA palette, in their usual order.
const std::vector<std::uint32_t> kVga16{0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
                                        0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

constexpr std::uint32_t kAmber = 0xFFBE78;  // white paper seen through an amber film base
constexpr const char kVanillaBox[] = "pixel flavor 1 OK!";
constexpr const char kChocolateBox[] = "pixel flavor 0 OK!";

struct ImageCase {
  const char* name;
  ScanSettings settings;
  int width;
  int height;
  int bitCount;
  std::vector<std::uint32_t> table;  // empty: a palette of its own (checked by size) or none
  std::size_t tableSize;
  Corner mark;
  std::uint32_t ink;       // the mark as delivered
  std::uint32_t paper;     // the other three corners
  const char* flavourBox;  // the box every pixel flavour set shows, or none
};

// The bed is 8.5 x 11.69 inches: 425 x 585 dots at 50 dpi.
const ImageCase kImageCases[] = {
    {"ColourByDefault", {}, 425, 585, 24, {}, 0, Corner::TopLeft, kBlack, kWhite, nullptr},
    {"EachAxisItsOwnResolution",
     Changed([](ScanSettings& s) { s.yres = 75; }),
     425,
     877,
     24,
     {},
     0,
     Corner::TopLeft,
     kBlack,
     kWhite,
     nullptr},
    {"BlackAndWhite",
     Changed([](ScanSettings& s) { s.pixelType = ptBW; }),
     425,
     585,
     1,
     {kBlack, kWhite},
     2,
     Corner::TopLeft,
     kBlack,
     kWhite,
     nullptr},
    {"BlackAndWhiteVanillaInverts",
     Changed([](ScanSettings& s) { s.pixelType = ptBW, s.flavor = pfVanilla; }),
     425,
     585,
     1,
     {kBlack, kWhite},
     2,
     Corner::TopLeft,
     kWhite,
     kBlack,
     kVanillaBox},
    {"GreyTakesItsDefaultDepth", Changed([](ScanSettings& s) { s.pixelType = ptGray; }), 425, 585, 8, GreyRamp(256),
     256, Corner::TopLeft, kBlack, kWhite, nullptr},
    {"Grey4Bits", Changed([](ScanSettings& s) { s.pixelType = ptGray, s.bitDepth = bd4; }), 425, 585, 4, GreyRamp(16),
     16, Corner::TopLeft, kBlack, kWhite, nullptr},
    {"GreyVanillaInvertsAgainstTheSameRamp",
     Changed([](ScanSettings& s) { s.pixelType = ptGray, s.bitDepth = bd8, s.flavor = pfVanilla; }), 425, 585, 8,
     GreyRamp(256), 256, Corner::TopLeft, kWhite, kBlack, kVanillaBox},
    {"GreyChocolateAsIs", Changed([](ScanSettings& s) { s.pixelType = ptGray, s.flavor = pfChocolate; }), 425, 585, 8,
     GreyRamp(256), 256, Corner::TopLeft, kBlack, kWhite, kChocolateBox},
    {"Palette4Bits", Changed([](ScanSettings& s) { s.pixelType = ptPalette, s.bitDepth = bd4; }), 425, 585, 4, kVga16,
     16, Corner::TopLeft, kBlack, kWhite, nullptr},
    {"Palette8Bits",
     Changed([](ScanSettings& s) { s.pixelType = ptPalette, s.bitDepth = bd8; }),
     425,
     585,
     8,
     {},
     256,
     Corner::TopLeft,
     kBlack,
     kWhite,
     nullptr},
    {"QuarterTurnSwapsTheSides",
     Changed([](ScanSettings& s) { s.orientation = orRot90; }),
     585,
     425,
     24,
     {},
     0,
     Corner::TopRight,
     kBlack,
     kWhite,
     nullptr},
    {"HalfTurn",
     Changed([](ScanSettings& s) { s.orientation = orRot180; }),
     425,
     585,
     24,
     {},
     0,
     Corner::BottomRight,
     kBlack,
     kWhite,
     nullptr},
    {"LandscapeIsThreeQuarters",
     Changed([](ScanSettings& s) { s.orientation = orLandscape; }),
     585,
     425,
     24,
     {},
     0,
     Corner::BottomLeft,
     kBlack,
     kWhite,
     nullptr},
    {"TurnedGreyKeepsItsAxes",
     Changed([](ScanSettings& s) { s.orientation = orRot270, s.pixelType = ptGray, s.yres = 100; }), 1169, 425, 8,
     GreyRamp(256), 256, Corner::BottomLeft, kBlack, kWhite, nullptr},
    {"TransmissiveTintsThePaper",
     Changed([](ScanSettings& s) { s.lightPath = lpTransmissive; }),
     425,
     585,
     24,
     {},
     0,
     Corner::TopLeft,
     kBlack,
     kAmber,
     nullptr},
};

class ImageSettingTest : public E2eTest, public ::testing::WithParamInterface<ImageCase> {};

TEST_P(ImageSettingTest, ShowsInTheDeliveredPage) {
  const ImageCase& c = GetParam();
  const std::vector<Dib> pages = AcquireRaw(c.settings);
  ASSERT_EQ(pages.size(), 1u);
  const Dib& page = pages[0];
  EXPECT_EQ(page.picture.width, c.width);
  EXPECT_EQ(page.picture.height, c.height);
  EXPECT_EQ(page.bitCount, c.bitCount);
  EXPECT_EQ(page.table.size(), c.tableSize);
  if (!c.table.empty()) {
    EXPECT_EQ(page.table, c.table);
  }

  constexpr std::array kCorners{Corner::TopLeft, Corner::TopRight, Corner::BottomRight, Corner::BottomLeft};
  for (const Corner corner : kCorners) {
    const std::uint32_t expected = corner == c.mark ? c.ink : c.paper;
    EXPECT_EQ(CornerDot(page.picture, corner), expected) << "corner " << static_cast<int>(corner);
  }
  if (c.flavourBox != nullptr) {
    EXPECT_THAT(boxes.Texts(), ElementsAre(c.flavourBox));
  } else {
    boxes.ExpectNone();
  }
  EXPECT_EQ(cancels.calls + failures.calls, 0);
}

INSTANTIATE_TEST_SUITE_P(E2e, ImageSettingTest, ::testing::ValuesIn(kImageCases), kCaseName);

// The 8-bit palette holds the chart's colours: every colour bar comes out exact.
TEST_F(E2eTest, ThePaletteHoldsTheChartColours) {
  ScanSettings settings;
  settings.pixelType = ptPalette;
  settings.bitDepth = bd8;
  const std::vector<Dib> pages = AcquireRaw(settings);
  ASSERT_EQ(pages.size(), 1u);
  const std::set<std::uint32_t> used(pages[0].picture.pixels.begin(), pages[0].picture.pixels.end());
  for (const std::uint32_t bar : {0xFF0000u, 0x00FF00u, 0x0000FFu, 0x00FFFFu, 0xFF00FFu, 0xFFFF00u, kBlack, kWhite}) {
    EXPECT_TRUE(used.contains(bar)) << std::hex << "colour 0x" << bar << " is missing";
  }
}

// The layout handler sees the frame in the configured units and the page takes the frame it
// leaves: 10 x 5 centimetres at 50 x 100 dpi.
TEST_F(E2eTest, TheLayoutInCentimetresSizesThePage) {
  std::vector<double> seenRight;
  auto layout = [&seenRight](TObject*, PDCImageLayout l) {
    seenRight.push_back(Fix32ToDouble(l->Frame.Right));
    l->Frame = TDCFrame{{0, 0}, {0, 0}, {10, 0}, {5, 0}};
  };
  pictavo->SetOnLayout(TPctLayoutEvent::OfCallable(layout));
  ScanSettings settings;
  settings.units = pctuCentimeters;
  settings.yres = 100;
  const std::vector<Dib> pages = AcquireRaw(settings);
  pictavo->SetOnLayout(TPctLayoutEvent());
  ASSERT_EQ(seenRight.size(), 1u);
  EXPECT_NEAR(seenRight[0], 8.5 * 2.54, 0.01) << "the bed's width, in centimetres";
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].picture.width, 197);   // 10 / 2.54 * 50
  EXPECT_EQ(pages[0].picture.height, 197);  // 5 / 2.54 * 100
  boxes.ExpectNone();
}

// Along a row through the chart's grey ramp, a threshold turns from black to white once; a
// halftone and a diffusion mix both all the way.
TEST_F(E2eTest, EachReductionTurnsTheGreyRampItsOwnWay) {
  auto switchesAlongTheRamp = [this](TBDReduction reduction) {
    ScanSettings settings;
    settings.pixelType = ptBW;
    settings.reduction = reduction;
    const std::vector<Dib> pages = AcquireRaw(settings);
    if (pages.size() != 1) return -1;
    const Picture& page = pages[0].picture;
    // The ramp lies below the mark and the colour bars, about 37% down a 585-dot page.
    const int y = page.height * 37 / 100;
    int switches = 0;
    for (int x = page.width / 40 + 1; x < page.width - page.width / 40 - 1; ++x) {
      if (page.At(x, y) != page.At(x - 1, y)) ++switches;
    }
    return switches;
  };
  EXPECT_EQ(switchesAlongTheRamp(bdrThreshold), 1);
  EXPECT_GT(switchesAlongTheRamp(bdrHalftone), 20);
  EXPECT_GT(switchesAlongTheRamp(bdrDiffusion), 20);
  boxes.ExpectNone();
}

// The picture road: DibToBitmap gives the same pixels as the DIB of the same page.
class PictureTest : public E2eTest, public ::testing::WithParamInterface<ImageCase> {};

TEST_P(PictureTest, ThePictureShowsThePixelsOfTheRawPage) {
  ScanSettings settings = GetParam().settings;
  settings.count = 2;
  const std::vector<Dib> raw = AcquireRaw(settings);
  const std::vector<Picture> pictures = AcquirePictures(settings);
  ASSERT_EQ(raw.size(), 2u);
  ASSERT_EQ(pictures.size(), 2u);
  for (std::size_t page = 0; page < raw.size(); ++page) {
    EXPECT_TRUE(SamePicture(raw[page].picture, pictures[page])) << "page " << page + 1;
  }
  EXPECT_FALSE(SamePicture(pictures[0], pictures[1])) << "each page carries its own number";
}

INSTANTIATE_TEST_SUITE_P(E2e, PictureTest,
                         ::testing::Values(kImageCases[0], kImageCases[3], kImageCases[5], kImageCases[8],
                                           kImageCases[9], kImageCases[13]),
                         kCaseName);

// CAP_XFERCOUNT: one page, three, or (-1) all five the feeder holds; more than the feeder
// holds ends with its last sheet.
struct PageCount {
  const char* name;
  std::int16_t count;
  std::size_t pages;
};

class PageCountTest : public E2eTest, public ::testing::WithParamInterface<PageCount> {};

TEST_P(PageCountTest, DeliversThePagesAskedFor) {
  ScanSettings settings;
  settings.count = GetParam().count;
  const std::vector<Dib> pages = AcquireRaw(settings);
  ASSERT_EQ(pages.size(), GetParam().pages);
  for (std::size_t i = 1; i < pages.size(); ++i) {
    EXPECT_FALSE(SamePicture(pages[i - 1].picture, pages[i].picture)) << "pages " << i << " and " << i + 1;
  }
  EXPECT_EQ(cancels.calls + failures.calls, 0);
  boxes.ExpectNone();
}

INSTANTIATE_TEST_SUITE_P(E2e, PageCountTest,
                         ::testing::Values(PageCount{"One", 1, 1}, PageCount{"Three", 3, 3},
                                           PageCount{"WholeFeeder", -1, 5}, PageCount{"MoreThanTheFeeder", 7, 5}),
                         kCaseName);

}  // namespace
}  // namespace Pictavo::Test::EndToEnd
