#pragma once
// E2eTest: an application with a form that owns a TPictavo. No fake manager is registered, so
// the component loads bin/libtwain_32.so from disk and acquires from the virtual scanner inside
// the application's message loop. Boxes are recorded; when the test ends, the form is freed and
// every window, global block, GDI object and the library itself must be gone again.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "component/pictavo.h"
#include "tests/e2e/decoded_image.h"
#include "tests/e2e/scan_settings.h"
#include "tests/support/box_recorder.h"

namespace Pictavo::Test::EndToEnd {

// Counts the calls of a TNotifyEvent.
struct EventCounter {
  int calls = 0;
  void operator()(TObject*) { ++calls; }
  TNotifyEvent Event() { return TNotifyEvent::OfCallable(*this); }
};

class E2eTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // One acquisition, by default without the source's dialog; each page arrives through
  // OnRawData and is decoded (and freed) by the handler.
  std::vector<Dib> AcquireRaw(const ScanSettings& settings, bool showUI = false);
  // The same pages through OnCapture: the component's picture as each event sees it.
  std::vector<Picture> AcquirePictures(const ScanSettings& settings);
  // Turns the application's loop until the engine has disabled the source again.
  void RunUntilTheSourceIsDisabled();
  bool SourceEnabled() const { return pictavo->Twain() != nullptr && pictavo->Twain()->DSEnabled; }

  Pictavo::Test::BoxRecorder boxes;
  TForm* form = nullptr;  // owns the component
  Pictavo::TPictavo* pictavo = nullptr;
  EventCounter cancels;
  EventCounter failures;

 private:
  TMessageEvent FPreviousHook;
  std::size_t FWindows = 0;
  std::size_t FBlocks = 0;
  std::size_t FGdiObjects = 0;
};

}  // namespace Pictavo::Test::EndToEnd
