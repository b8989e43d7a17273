// Whole acquisitions through the application's message loop: a form owning the component,
// three different images, and handlers that free the component or its form in the middle.
#include <set>

#include "tests/component/component_fixture.h"
#include "tests/support/dib_builder.h"

namespace Pictavo::Test {
namespace {

class AcquisitionTest : public ComponentTest {
 protected:
  void SetUp() override {
    ComponentTest::SetUp();
    fake.AddSource("Flatbed");
    images[0].width = 2;
    images[0].height = 2;
    images[0].pixels = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    images[1].width = 3;
    images[1].height = 1;
    images[1].bitCount = 8;
    images[1].table = {0x000000, 0x808080, 0xFFFFFF};
    images[1].clrUsed = 3;
    images[1].pixels = {0, 1, 2};
    images[2].width = 3;
    images[2].height = 2;
    images[2].topDown = true;
    images[2].pixels = {0x102030, 0x405060, 0x708090, 0xA0B0C0, 0xD0E0F0, 0x010203};
    for (const DibDescription& spec : images) fake.QueueImage(DibToGlobal(BuildDib(spec)));
    fake.On(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER).Fill([this](TW_MEMREF) {
      loadsAtEndXfer.push_back(Win32::ModuleLoadCount("TWAIN_32.DLL"));
    });
  }

  // The application's own loop, until the source has been closed again.
  void RunUntilTheSourceIsClosed(HWND wnd) {
    fake.QueueEvent(TWRC_DSEVENT, MSG_XFERREADY);
    PostMessageA(wnd, WM_NULL, 0, 0);
    while (fake.TwainState() != 2 && !Application->Terminated()) Application->HandleMessage();
    ASSERT_EQ(fake.TwainState(), 2) << fake.Dump();
  }

  DibDescription images[3];
  std::vector<int> loadsAtEndXfer;
  NotifyCounter capture;
};

TEST_F(AcquisitionTest, AFormAcquiresThreeImagesEndToEnd) {
  TForm* form = new TForm(nullptr);
  Application->SetMainForm(form);
  TPictavo* pictavo = new TPictavo(form);
  std::vector<HBITMAP> seen;
  capture.action = [&] { seen.push_back(pictavo->picture->Handle()); };
  pictavo->SetOnCapture(capture.Event());

  pictavo->acquire(false);
  RunUntilTheSourceIsClosed(form->Handle());

  EXPECT_EQ(capture.calls, 3);
  EXPECT_EQ(fake.Count(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET), 3);
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
  ASSERT_TRUE(Win32::ReadBitmapPixels(pictavo->picture->Handle(), width, height, pixels));
  EXPECT_EQ(width, 3);
  EXPECT_EQ(height, 2);
  EXPECT_EQ(pixels, images[2].pixels);
  EXPECT_EQ(std::set<HBITMAP>(seen.begin(), seen.end()).size(), 3u) << "each image is a bitmap of its own";
  boxes.ExpectNone();

  form->Free();
  ExpectNothingLeft();
}

// What a stop asked for in the first OnCapture leaves on the wire: that page ended, the two
// pages still pending reset, then the conversation closed in order, while the library is
// still loaded.
void ExpectStoppedAfterTheFirstPage(const FakeDsm& fake, const std::vector<int>& loadsAtEndXfer) {
  EXPECT_EQ(fake.Count(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET), 1) << "images were asked for after the stop";
  EXPECT_EQ(loadsAtEndXfer, (std::vector<int>{1})) << "the library went while the loop ran";
  std::vector<std::string> tail = fake.SourceTexts();
  ASSERT_GE(tail.size(), 4u);
  tail.erase(tail.begin(), tail.end() - 4);
  EXPECT_THAT(tail, ::testing::ElementsAre("IMAGE/IMAGENATIVEXFER/GET S", "CONTROL/PENDINGXFERS/ENDXFER S",
                                           "CONTROL/PENDINGXFERS/RESET S",
                                           ::testing::StartsWith("CONTROL/USERINTERFACE/DISABLEDS S")));
  EXPECT_EQ(fake.Texts().back().rfind("CONTROL/PARENT/CLOSEDSM", 0), 0u) << fake.Dump();
}

TEST_F(AcquisitionTest, OnCaptureFreesTheComponentInTheMiddle) {
  TPictavo* pictavo = new TPictavo(nullptr);
  capture.action = [&] { pictavo->Free(); };
  pictavo->SetOnCapture(capture.Event());
  pictavo->acquire(false);
  RunUntilTheSourceIsClosed(0);

  EXPECT_EQ(capture.calls, 1) << "a freed component fired events";
  ExpectStoppedAfterTheFirstPage(fake, loadsAtEndXfer);
  ExpectNothingLeft();  // the component is gone, the pages the source dropped released
}

TEST_F(AcquisitionTest, OnCaptureFreesTheOwnerFormInTheMiddle) {
  TForm* form = new TForm(nullptr);
  TPictavo* pictavo = new TPictavo(form);
  capture.action = [&] { form->Free(); };
  pictavo->SetOnCapture(capture.Event());
  pictavo->acquire(false);
  RunUntilTheSourceIsClosed(0);

  EXPECT_EQ(capture.calls, 1);
  ExpectStoppedAfterTheFirstPage(fake, loadsAtEndXfer);
  ExpectNothingLeft();  // form, component and their windows are gone
}

TEST_F(AcquisitionTest, OnLayoutFreesTheComponentWhileItStartsTheAcquisition) {
  TPictavo* pictavo = new TPictavo(nullptr);
  auto layout = [&](TObject*, PDCImageLayout) { pictavo->Free(); };
  pictavo->SetOnLayout(TPctLayoutEvent::OfCallable(layout));
  pictavo->acquire(false);  // the component goes once acquire has returned
  EXPECT_EQ(fake.Count(DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET), 1);
  EXPECT_EQ(fake.TwainState(), 2) << "destroying the component ends the conversation";
  EXPECT_EQ(Win32::ModuleLoadCount("TWAIN_32.DLL"), 0);
}

TEST_F(AcquisitionTest, CloseTwainInsideAHandlerEndsTheLoopAfterThatPage) {
  auto pictavo = MakePictavo();
  capture.action = [&] { pictavo->CloseTwain(); };
  pictavo->SetOnCapture(capture.Event());
  pictavo->acquire(false);
  RunUntilTheSourceIsClosed(0);

  EXPECT_EQ(capture.calls, 1) << "an event fired after the close";
  ExpectStoppedAfterTheFirstPage(fake, loadsAtEndXfer);
  EXPECT_EQ(pictavo->Twain(), nullptr) << "the close did not happen afterwards";
  EXPECT_EQ(Application->OnMessage, baseHook.Event());
  boxes.ExpectNone();
  // The same component acquires again, all three pages this time.
  capture.action = nullptr;
  for (const DibDescription& spec : images) fake.QueueImage(DibToGlobal(BuildDib(spec)));
  pictavo->acquire(false);
  RunUntilTheSourceIsClosed(0);
  EXPECT_EQ(capture.calls, 4);
  pictavo.reset();
  ExpectNothingLeft();
}

}  // namespace
}  // namespace Pictavo::Test
