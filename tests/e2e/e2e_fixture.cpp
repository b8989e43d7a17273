/*
 * Runs real acquisitions inside a test and turns the delivered pages into plain pixel data. Both
 * acquiring methods apply the settings, install one page handler and clear the other, start the
 * scan, then turn the message loop, during which the handler fills a local vector. SetUp and
 * TearDown bracket this with resource counts, so whatever a test leaves behind fails that test.
 */
#include "tests/e2e/e2e_fixture.h"

#include "platform/framework/forms.h"
#include "tests/support/win32_test_hooks.h"
#include "protocol/global_memory.h"

namespace Pictavo::Test::EndToEnd {

void E2eTest::SetUp() {
  // The hook and the counts are taken before the form exists, so anything the form or component
  // leaves behind shows as a difference in TearDown.
  FPreviousHook = Application->OnMessage;
  FWindows = Win32::LiveWindows();
  FBlocks = Win32::LiveGlobalBlocks();
  FGdiObjects = Win32::LiveGdiObjects();
  form = new TForm(nullptr);
  Application->SetMainForm(form);
  pictavo = new Pictavo::TPictavo(form);
  pictavo->SetOnCaptureCancel(cancels.Event());
  pictavo->SetOnCaptureFailure(failures.Event());
}

void E2eTest::TearDown() {
  Application->SetMainForm(nullptr);
  // A test that frees the form itself must set this pointer to null, or it is freed twice.
  if (form != nullptr) form->Free();  // and with it the component
  EXPECT_EQ(Application->OnMessage, FPreviousHook) << "the application's message hook was not restored";
  EXPECT_EQ(Win32::ModuleLoadCount("TWAIN_32.DLL"), 0) << "the manager library stays loaded";
  EXPECT_EQ(Win32::LiveWindows(), FWindows);
  EXPECT_EQ(Win32::LiveGlobalBlocks(), FBlocks);
  EXPECT_EQ(Win32::LiveGdiObjects(), FGdiObjects);
  // Put back even when the checks above failed, so the next test does not inherit a stray hook.
  Application->OnMessage = FPreviousHook;
}

void E2eTest::RunUntilTheSourceIsDisabled() {
  // The queue gives up after a while when nothing comes, which ends the loop: a source that
  // never reports fails the test instead of hanging it.
  while (SourceEnabled() && !Application->Terminated()) Application->HandleMessage();
  // A fatal failure leaves only this function; the callers still go on to clear their handler.
  ASSERT_FALSE(SourceEnabled()) << "the acquisition never ended";
  EXPECT_FALSE(pictavo->Twain()->DSMOpen) << "the conversation was not ended";
}

std::vector<Dib> E2eTest::AcquireRaw(const ScanSettings& settings, bool showUI) {
  std::vector<Dib> pages;
  auto receive = [&pages](TObject*, THandle hDIB) {
    // The DIB is the handler's: freed when this scope ends, whatever it held.
    const Pictavo::TGlobalBlock block(HandleFromValue<HGLOBAL>(hDIB));
    const Pictavo::TGlobalLock lock(block.Handle());
    // The lock is declared after the block, so it is released first. The Dib owns its vectors and
    // outlives both.
    std::optional<Dib> dib = DecodeDib(std::as_bytes(lock.Bytes()));
    if (dib) {
      pages.push_back(std::move(*dib));
    } else {
      ADD_FAILURE() << "page " << pages.size() + 1 << " arrived without a usable DIB (handle " << hDIB << ")";
    }
  };
  ApplySettings(*pictavo, settings);
  pictavo->SetOnCapture(TNotifyEvent());
  pictavo->SetOnRawData(Pictavo::TPctRawDataEvent::OfCallable(receive));
  pictavo->acquire(showUI);
  // ASSERT_TRUE cannot be used in a function that returns a value.
  EXPECT_TRUE(SourceEnabled()) << "the acquisition did not start";
  RunUntilTheSourceIsDisabled();
  // The handler refers to the local vector, so it must be gone before this returns.
  pictavo->SetOnRawData(Pictavo::TPctRawDataEvent());
  return pages;
}

std::vector<Picture> E2eTest::AcquirePictures(const ScanSettings& settings) {
  std::vector<Picture> pages;
  auto capture = [&](TObject*) {
    Picture picture;
    if (Win32::ReadBitmapPixels(pictavo->picture->Handle(), picture.width, picture.height, picture.pixels)) {
      pages.push_back(std::move(picture));
    } else {
      ADD_FAILURE() << "page " << pages.size() + 1 << ": the picture holds no bitmap";
    }
  };
  ApplySettings(*pictavo, settings);
  pictavo->SetOnRawData(Pictavo::TPctRawDataEvent());
  pictavo->SetOnCapture(TNotifyEvent::OfCallable(capture));
  pictavo->acquire(false);
  EXPECT_TRUE(SourceEnabled()) << "the acquisition did not start";
  RunUntilTheSourceIsDisabled();
  pictavo->SetOnCapture(TNotifyEvent());
  return pages;
}

}  // namespace Pictavo::Test::EndToEnd
