// The component with a TWAIN 2 manager and a source that signals only by callback, from another
// thread, its image in the manager's own heap: the page reaches picture and OnCapture through
// the application's loop, or through the hidden window when a loop dispatched the engine's
// message without the hook (a modal loop's).
#include <cstring>

#include "tests/component/component_fixture.h"

namespace Pictavo::Test {
namespace {

// The bytes of a packed DIB built by the test support.
std::vector<std::uint8_t> DibBytes(std::uint32_t left, std::uint32_t right) {
  const std::vector<std::byte> dib = BuildDib(MakeDibDescription(2, 1, 24, {left, right}));
  std::vector<std::uint8_t> bytes(dib.size());
  std::memcpy(bytes.data(), dib.data(), dib.size());
  return bytes;
}

enum class Road { ApplicationLoop, DispatchedWithoutTheHook };

class Twain2SourceTest : public ComponentTest, public ::testing::WithParamInterface<Road> {
 protected:
  void SetUp() override {
    ComponentTest::SetUp();
    fake.SpeakTwain2();
    fake.AddSource("Flatbed");
    pictavo = MakePictavo();
    pictavo->SetOnCapture(capture.Event());
  }
  void TearDown() override {
    pictavo.reset();
    ComponentTest::TearDown();
  }

  TOwned<TPictavo> pictavo;
  NotifyCounter capture;
};

TEST_P(Twain2SourceTest, ACallbackSignalBringsThePageToPicture) {
  const std::size_t heapBlocks = FakeDsm::LiveHeapBlocks();
  pictavo->acquire(false);
  ASSERT_EQ(fake.TwainState(), 5);
  ASSERT_TRUE(pictavo->Twain()->SourceCallsBack());
  fake.QueueHeapImage(DibBytes(0x102030, 0xA0B0C0));
  ASSERT_TRUE(fake.SignalFromAnotherThread(MSG_XFERREADY));
  if (GetParam() == Road::ApplicationLoop) {
    for (int turns = 0; pictavo->Acquiring() && turns < 20; ++turns) {
      PostMessageA(0, WM_USER + 100, 0, 0);
      Application->HandleMessage();
    }
  } else {
    MSG msg{};
    while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  }
  EXPECT_FALSE(pictavo->Acquiring()) << fake.Dump();
  EXPECT_EQ(capture.calls, 1);
  EXPECT_THAT(PixelsOf(*pictavo->picture), ::testing::ElementsAre(0x102030u, 0xA0B0C0u));
  EXPECT_EQ(fake.Count(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT), 0) << "a source that calls back is not polled";
  EXPECT_EQ(FakeDsm::LiveHeapBlocks(), heapBlocks) << "the manager's block went back through DSM_MemFree";
  EXPECT_LE(fake.TwainState(), 3);
}

INSTANTIATE_TEST_SUITE_P(Roads, Twain2SourceTest,
                         ::testing::Values(Road::ApplicationLoop, Road::DispatchedWithoutTheHook),
                         [](const auto& info) {
                           return info.param == Road::ApplicationLoop ? "ApplicationLoop" : "DispatchedWithoutTheHook";
                         });

}  // namespace
}  // namespace Pictavo::Test
