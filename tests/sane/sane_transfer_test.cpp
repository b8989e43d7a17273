// Pages from SANE's test backend through the manager and the SANE module, compared pixel for
// pixel with what scanimage scans for the same options.
#include <gmock/gmock.h>

#include "tests/sane/sane_fixture.h"

namespace Pictavo::Test {
namespace {

using namespace Pictavo;

struct PageCase {
  const char* name;
  std::map<std::string, std::string> conf;  // the backend's options, for both scanners
  TW_UINT16 pixelType;                      // sent unless 0xFFFF
  std::vector<std::string> scanimageArgs;
  TW_UINT16 bitsPerPixel;
  std::size_t scanimageRowBytes = 0;  // see ScanWithScanimage
};

class SanePageTest : public SaneSourceTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(SanePageTest, DeliversThePixelsScanimageScans) {
  const PageCase& c = GetParam();
  Configure(c.conf);
  ASSERT_EQ(OpenSource(), TWRC_SUCCESS) << "condition " << Condition() << " sources " << ::testing::PrintToString(ListSources());
  if (c.pixelType != 0xFFFF) {
    ASSERT_EQ(SetCapability(ICAP_PIXELTYPE, TWTY_UINT16, c.pixelType), TWRC_SUCCESS);
  }
  ASSERT_EQ(Enable(), TWRC_SUCCESS);
  ASSERT_THAT(LastEvents(), ::testing::ElementsAre(MSG_XFERREADY));
  const TransferResult page = TransferOne();
  ASSERT_EQ(page.rc, TWRC_XFERDONE);
  ASSERT_TRUE(page.dib.has_value()) << "the DIB does not decode";
  EXPECT_EQ(page.pending, 0) << "a flatbed scans one page";
  EXPECT_EQ(page.dib->bitCount, c.bitsPerPixel);
  EXPECT_TRUE(page.dib->paddingZero);
  EXPECT_GT(page.dib->height, 0) << "bottom-up";
  // DAT_IMAGEINFO told the truth before the transfer (lines -1: known only at the end).
  EXPECT_EQ(Field(page.info.ImageWidth), page.dib->width);
  if (page.info.ImageLength != -1) {
    EXPECT_EQ(Field(page.info.ImageLength), page.dib->Rows());
  }
  EXPECT_EQ(Field(page.info.BitsPerPixel), c.bitsPerPixel);
  const TW_UINT16 pixelType = c.bitsPerPixel == 24 ? TWPT_RGB : (c.bitsPerPixel == 1 ? TWPT_BW : TWPT_GRAY);
  EXPECT_EQ(Field(page.info.PixelType), pixelType);
  EXPECT_EQ(Field(page.info.SamplesPerPixel), pixelType == TWPT_RGB ? 3 : 1);
  EXPECT_EQ(Field(page.info.SamplesPerPixel) * Field(page.info.BitsPerSample[0]), c.bitsPerPixel);
  const auto reference = ScanWithScanimage(ConfigDir(), c.scanimageArgs, c.scanimageRowBytes);
  ASSERT_TRUE(reference.has_value()) << "scanimage failed";
  EXPECT_TRUE(SamePixels(*page.dib, *reference));
}

const PageCase kPageCases[] = {
    {"Gray", {}, TWPT_GRAY, {}, 8},
    {"Color", {{"mode", "Color"}}, TWPT_RGB, {}, 24},
    {"Lineart", {{"depth", "1"}}, TWPT_BW, {}, 1},
    // 16-bit samples arrive as their high 8 bits: the source keeps the backend's depth.
    {"Gray16", {{"depth", "16"}}, 0xFFFF, {}, 8},
    {"Color16", {{"mode", "Color"}, {"depth", "16"}}, 0xFFFF, {}, 24},
    {"ThreePass", {{"mode", "Color"}, {"three-pass", "true"}, {"three-pass-order", "GBR"}}, TWPT_RGB, {}, 24},
    {"HandScanner", {{"hand-scanner", "true"}}, TWPT_GRAY, {}, 8},
    {"ThreePassHandScanner", {{"mode", "Color"}, {"three-pass", "true"}, {"hand-scanner", "true"}}, TWPT_RGB, {}, 24},
    // 7 of the 157 pixels of each line are the backend's waste: 150 remain.
    {"PplLoss", {{"ppl-loss", "7"}, {"mode", "Color"}}, TWPT_RGB, {}, 24, 157 * 3},
    {"ReadLimit", {{"read-limit", "true"}, {"read-limit-size", "37"}, {"mode", "Color"}}, TWPT_RGB, {}, 24},
    {"FuzzyParameters", {{"fuzzy-parameters", "true"}}, TWPT_GRAY, {}, 8},
    {"OddWidthLineart", {{"depth", "1"}, {"br_x", "79.0"}}, TWPT_BW, {}, 1},
};

INSTANTIATE_TEST_SUITE_P(Pages, SanePageTest, ::testing::ValuesIn(kPageCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Pictavo::Test
