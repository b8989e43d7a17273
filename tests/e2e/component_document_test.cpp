// The document settings through the component, from the virtual scanner loaded from disk: each
// reaches the source and changes the pages, and the source's read-only answers come back.
#include <gmock/gmock.h>

#include "tests/e2e/e2e_fixture.h"

namespace Pictavo::Test::EndToEnd {
namespace {

using namespace Pictavo;

class ComponentDocumentTest : public E2eTest {};

// A back shows a black band across the top right, where a front is white.
bool IsBack(const Picture& page) { return page.At(page.width - page.width / 20, page.height / 40 + 2) == kBlack; }

TEST_F(ComponentDocumentTest, FeederDuplexAndPaperSizeGiveBothSidesAtTheSize) {
  pictavo->SetFeederEnabled(pctbTrue);
  pictavo->SetDuplexEnabled(pctbTrue);
  pictavo->SetPaperSize(psA5);
  const std::vector<Dib> pages = AcquireRaw(Changed([](ScanSettings& s) { s.count = 5; }));
  ASSERT_EQ(pages.size(), 5u);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(pages[i].picture.width, 291) << "A5 is 148 mm wide: 291 dots at 50 dpi";
    EXPECT_EQ(pages[i].picture.height, 413);
    EXPECT_EQ(IsBack(pages[i].picture), i % 2 == 1);
  }
  boxes.ExpectNone();
  // Read at run time from the source, whose every session starts at its own defaults.
  EXPECT_EQ(pictavo->GetPaperSize(), psNone);
  EXPECT_EQ(pictavo->GetDuplexEnabled(), pctbFalse);
  EXPECT_EQ(pictavo->GetBrightness(), 0);
  EXPECT_EQ(pictavo->Duplex(), dxOnePass);
  EXPECT_EQ(pictavo->FeederLoaded(), pctbTrue) << "a new session puts the stack back";
}

TEST_F(ComponentDocumentTest, ImageControlsChangeThePixels) {
  const ScanSettings grey = Changed([](ScanSettings& s) { s.pixelType = ptGray; });
  const std::vector<Dib> plain = AcquireRaw(grey);
  pictavo->SetBrightness(1000);
  const std::vector<Dib> white = AcquireRaw(grey);
  pictavo->SetBrightness(kImageControlNotSet);
  pictavo->SetContrast(-1000);
  const std::vector<Dib> flat = AcquireRaw(grey);
  ASSERT_EQ(plain.size(), 1u);
  ASSERT_EQ(white.size(), 1u);
  ASSERT_EQ(flat.size(), 1u);
  EXPECT_NE(plain[0].picture.pixels, white[0].picture.pixels);
  for (std::uint32_t dot : white[0].picture.pixels) ASSERT_EQ(dot, kWhite) << "brightness 1000 is all white";
  for (std::uint32_t dot : flat[0].picture.pixels) ASSERT_EQ(dot, 0x808080u) << "contrast -1000 is all mid-grey";
  boxes.ExpectNone();
}

TEST_F(ComponentDocumentTest, AValueTheSourceRefusesIsExplained) {
  pictavo->SetRotation(45);  // the component takes it; the scanner turns by quarter turns only
  const std::vector<Dib> pages = AcquireRaw(ScanSettings{});
  EXPECT_EQ(pages.size(), 1u) << "the scan goes on without it";
  EXPECT_THAT(boxes.Texts(), ::testing::ElementsAre("Sorry, bad value"));
}

}  // namespace
}  // namespace Pictavo::Test::EndToEnd
