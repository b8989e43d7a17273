// How many manager calls an acquisition costs. Every DSM_Entry call is a round trip through the
// manager into the source, and with some sources a trip to the device: a one-page acquisition
// needs no more than the conversation itself (open the manager and the source, settle the
// transfer, enable, the event that says a page is ready, the page and its end, then close it all
// again) and two more calls for each further page.
#include "tests/component/component_fixture.h"

namespace Pictavo::Test {
namespace {

class CallBudgetTest : public ComponentTest, public ::testing::WithParamInterface<int> {};

TEST_P(CallBudgetTest, AnAcquisitionCostsSeventeenCallsAndTwoAPage) {
  const int pages = GetParam();
  fake.AddSource("Flatbed");
  for (int i = 0; i < pages; ++i) fake.QueueImage(TwoPixelDib(0x102030, 0x405060));
  NotifyCounter capture;
  TPictavo* pictavo = new TPictavo(nullptr);
  pictavo->SetOnCapture(capture.Event());
  pictavo->acquire(false);
  fake.QueueEvent(TWRC_DSEVENT, MSG_XFERREADY);
  PostMessageA(0, WM_NULL, 0, 0);
  while (fake.TwainState() != 2 && !Application->Terminated()) Application->HandleMessage();
  ASSERT_EQ(fake.TwainState(), 2) << fake.Dump();
  EXPECT_EQ(capture.calls, pages);
  EXPECT_LE(fake.Log().size(), static_cast<std::size_t>(17 + 2 * (pages - 1))) << fake.Dump();
  pictavo->Free();
  ExpectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(Pages, CallBudgetTest, ::testing::Values(1, 3));

}  // namespace
}  // namespace Pictavo::Test
