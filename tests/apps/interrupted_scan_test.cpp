// Ctrl-C during a scan: the watch turns the signal into a wake-up of the message loop, and
// pictavo-scan's session ends the acquisition after the page in hand, the TWAIN way, keeping
// the pages written whole. Driven against the fake manager, the signal raised from inside the
// source's transfer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "apps/pictavo-scan/os_services.h"
#include "apps/pictavo-scan/scan_session.h"
#include "platform/linux/win32_hooks.h"
#include "tests/support/box_recorder.h"
#include "tests/support/fake_dsm.h"
#include "tests/support/scratch_directory.h"

namespace Pictavo::Test {
namespace {

TEST(InterruptWatchTest, ASignalWakesTheMessageLoop) {
  const Pictavo::Scan::TInterruptWatch watch;
  EXPECT_FALSE(watch.Interrupted());
  std::raise(SIGTERM);  // would end the test program without the watch
  EXPECT_TRUE(watch.Interrupted());
  MSG msg{};
  ASSERT_EQ(GetMessageA(&msg, 0, 0, 0), TRUE) << "no wake-up arrived";
  EXPECT_EQ(msg.message, UINT{WM_NULL});
}

class InterruptedScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake.AddSource("Flatbed");
    for (int page = 0; page < 4; ++page) fake.QueueNewImage(8, 4);
    fake.QueuePendingCounts({3, 2, 1, 0});
  }
  void TearDown() override {
    MSG drain{};
    while (PeekMessageA(&drain, 0, 0, 0, PM_REMOVE)) {
    }
  }
  struct ScanRun {
    int code;
    std::string err;  // what pictavo-scan's session wrote to standard error
  };
  // The session as pictavo-scan runs it for "--count 4 --out <dir>/page-%d.png".
  ScanRun ScanFourPages() {
    Pictavo::Scan::ScanOptions options;
    options.settings.push_back({Pictavo::Scan::FindSettingOption("count"), 4});
    options.out = (dir / "page-%d.png").string();
    testing::internal::CaptureStderr();
    auto* form = new Pictavo::Scan::TScanForm(Application, options);
    Application->SetMainForm(form);
    EXPECT_TRUE(form->ApplySettings());
    // The source says a page is ready as soon as it is enabled.
    fake.QueueEvent(TWRC_DSEVENT, MSG_XFERREADY);
    PostMessageA(0, WM_USER + 100, 0, 0);
    const Pictavo::Scan::TInterruptWatch watch;
    const int code = form->Scan(&watch);
    Application->SetMainForm(nullptr);
    form->Free();
    return {code, testing::internal::GetCapturedStderr()};
  }

  ScratchDirectory dir{"interrupted-scan"};
  FakeDsm fake;
  BoxRecorder boxes;
};

// Ctrl-C while the second page is being transferred: that page is still written, no third is
// asked for, the source is reset and closed, and the run ends as cancelled.
TEST_F(InterruptedScanTest, EndsAfterTheCurrentPage) {
  int transfers = 0;
  fake.On(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET).When([&](const LoggedTriplet&) {
    if (++transfers == 2) std::raise(SIGINT);
    return false;  // the transfer itself goes on as scripted
  });
  const auto [code, err] = ScanFourPages();

  EXPECT_EQ(code, Pictavo::Scan::kExitCancelled) << err;
  EXPECT_THAT(err, ::testing::HasSubstr("interrupted after 2 pages"));
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"page-1.png", "page-2.png"}));
  EXPECT_EQ(fake.Count(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET), 2) << fake.Dump();
  EXPECT_EQ(fake.TwainState(), 2) << "the source was left open";
  EXPECT_TRUE(fake.Violations().empty());
}

// A page that cannot be written stops the acquisition the same way, with exit code 3.
TEST_F(InterruptedScanTest, AWriteFailureEndsAfterThatPage) {
  std::filesystem::create_directory(dir / "page-2.png");
  const auto [code, err] = ScanFourPages();

  EXPECT_EQ(code, Pictavo::Scan::kExitFailed) << err;
  EXPECT_THAT(err, ::testing::HasSubstr("cannot write " + (dir / "page-2.png").string()));
  EXPECT_EQ(fake.Count(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET), 2) << fake.Dump();
  EXPECT_EQ(fake.TwainState(), 2);
}

}  // namespace
}  // namespace Pictavo::Test
