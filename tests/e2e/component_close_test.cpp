// Closing the component at every moment of an acquisition through the real manager and the
// virtual scanner: the scanner is free again afterwards, and no box shows a refused close.
#include <gmock/gmock.h>

#include "tests/e2e/e2e_fixture.h"

namespace Pictavo::Test::EndToEnd {
namespace {

// The virtual scanner reports its transfer while it is being enabled: closing before the
// application's loop has run finds a transfer ready that nobody has taken yet.
TEST_F(E2eTest, ClosingRightAfterAcquireLeavesTheScannerFree) {
  pictavo->acquire(false);
  ASSERT_TRUE(SourceEnabled());
  pictavo->CloseTwain();
  boxes.ExpectNone();
  EXPECT_EQ(pictavo->Twain(), nullptr);
  // The scanner can be taken again at once, by the same component.
  const std::vector<Dib> pages = AcquireRaw({});
  EXPECT_EQ(pages.size(), 1u);
  EXPECT_EQ(failures.calls, 0);
  boxes.ExpectNone();
}

}  // namespace
}  // namespace Pictavo::Test::EndToEnd
