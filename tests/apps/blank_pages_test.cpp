// --skip-blank's rule: ink (dots darker than mid-grey) inside the margins, against the share
// that makes a page blank; whatever the page's kind.
#include "apps/pictavo-scan/blank_pages.h"

#include <gtest/gtest.h>

namespace Pictavo::Test {
namespace {

using Pictavo::Images::RasterImage;
using Pictavo::Scan::InkCoveragePercent;
using Pictavo::Scan::IsBlankPage;

constexpr int kSide = 200;  // 10 dots of margin a side, 180 x 180 = 32400 dots looked at

// A white RGB page with `dots` dots of `colour` from (left, top) on, in rows of 100.
RasterImage RgbPage(int left, int top, int dots, std::uint32_t colour) {
  RasterImage image;
  image.kind = RasterImage::Kind::Rgb;
  image.width = kSide;
  image.height = kSide;
  image.pixels.assign(image.RowBytes() * kSide, 0xFF);
  for (int i = 0; i < dots; ++i) {
    const int x = left + i % 100, y = top + i / 100;
    std::uint8_t* dot = image.pixels.data() + static_cast<std::size_t>(y) * image.RowBytes() + x * 3;
    dot[0] = static_cast<std::uint8_t>(colour >> 16);
    dot[1] = static_cast<std::uint8_t>(colour >> 8);
    dot[2] = static_cast<std::uint8_t>(colour);
  }
  return image;
}

TEST(BlankPageTest, InkInsideTheMarginsDecides) {
  const struct {
    const char* what;
    RasterImage page;
    double coverage;
    bool blank;
  } cases[] = {
      {"white", RgbPage(0, 0, 0, 0), 0.0, true},
      {"a black margin at the top", RgbPage(0, 0, 1000, 0x000000), 0.0, true},
      {"a speck: 30 dots", RgbPage(50, 50, 30, 0x000000), 100.0 * 30 / 32400, true},
      {"a line of text: 40 dots", RgbPage(50, 50, 40, 0x101010), 100.0 * 40 / 32400, false},
      {"light grey is not ink", RgbPage(50, 50, 5000, 0x909090), 0.0, true},
      // Luma of pure blue is 29, of pure yellow 226.
      {"blue is ink", RgbPage(50, 50, 5000, 0x0000FF), 100.0 * 5000 / 32400, false},
      {"yellow is not", RgbPage(50, 50, 5000, 0xFFFF00), 0.0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(InkCoveragePercent(c.page), c.coverage, 1e-9);
    EXPECT_EQ(IsBlankPage(c.page), c.blank);
  }
}

TEST(BlankPageTest, IndexedPagesAreJudgedByTheirPaletteColours) {
  RasterImage image;
  image.kind = RasterImage::Kind::Indexed;
  image.bitsPerSample = 1;
  image.width = kSide;
  image.height = kSide;
  image.pixels.assign(image.RowBytes() * kSide, 0x00);  // every dot index 0
  for (const auto& [palette, blank] : {std::pair{std::vector<std::uint32_t>{0xFFFFFF, 0x000000}, true},
                                       std::pair{std::vector<std::uint32_t>{0x000000, 0xFFFFFF}, false}}) {
    image.palette = palette;
    EXPECT_EQ(IsBlankPage(image), blank) << "index 0 is " << std::hex << palette[0];
  }
}

TEST(BlankPageTest, AnEmptyPageIsBlankAndATinyBlackOneIsNot) {
  RasterImage image;
  image.kind = RasterImage::Kind::Rgb;
  EXPECT_TRUE(IsBlankPage(image)) << "no dots at all";
  image.width = 1;
  image.height = 1;
  image.pixels.assign(3, 0);
  EXPECT_FALSE(IsBlankPage(image)) << "a margin of 5% of one dot is no dot: the dot is looked at";
}

}  // namespace
}  // namespace Pictavo::Test
