#pragma once
// The engine under test, the fake manager it talks to, the boxes it shows and a real window
// that receives its notification messages.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/win32_test_hooks.h"
#include "tests/support/box_recorder.h"
#include "tests/support/fake_dsm.h"
#include "twain/twain.h"

namespace Pictavo::Test {

using namespace Pictavo;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Frees framework objects the framework's way.
struct FreeObject {
  void operator()(TObject* object) const { object->Free(); }
};
template <class T = TTwain>
using Owned = std::unique_ptr<T, FreeObject>;

constexpr THandle kParentWnd = 4711;

// Numeric fields of TWAIN's packed records are compared as copies (+record.Field): a
// comparison that binds a reference to a misaligned field is undefined.

// The engine as the component creates it.
template <class Engine = TTwain>
Owned<Engine> MakeEngine(THandle parent = kParentWnd) {
  return Owned<Engine>(new Engine(parent, 1, 1, TWLG_ITN, TWCY_USA, "1.1", 1, 6, 3, "Vardel", "TSolvaneComponents",
                                  "TPictavo"));
}

// A hidden window that records every message it receives.
class NotifyWindow {
 public:
  struct Message {
    UINT Msg;
    WPARAM WParam;
    LPARAM LParam;
    bool operator==(const Message&) const = default;
  };

  NotifyWindow();
  ~NotifyWindow();
  NotifyWindow(const NotifyWindow&) = delete;
  NotifyWindow& operator=(const NotifyWindow&) = delete;

  THandle Handle() const { return HandleValue(FWindow); }
  void Destroy();
  // The announcements of pages (WM_TWAIN_IMAGE, _CANCEL, _FAILURE and any other); the reports
  // sent during a transfer are kept apart, as copies of their records.
  const std::vector<Message>& Messages() const { return FMessages; }
  struct Strip {
    TPctStrip Header;  // Data and Info point nowhere after the message
    TDCImageInfo Info;
    std::vector<std::uint8_t> Data;
  };
  const std::vector<Strip>& Strips() const { return FStrips; }
  const std::vector<TPctProgress>& Progress() const { return FProgress; }
  const std::vector<std::string>& Files() const { return FFiles; }
  struct CompressedPage {
    TPctCompressedPage Header;  // Bytes and Info point nowhere after the message
    TDCImageInfo Info;
    std::vector<std::uint8_t> Bytes;
  };
  const std::vector<CompressedPage>& CompressedPages() const { return FCompressedPages; }
  // Runs inside the window procedure, when a message arrives.
  std::function<void(const Message&)> OnMessage;

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
  HWND FWindow = 0;
  std::vector<Message> FMessages;
  std::vector<Strip> FStrips;
  std::vector<TPctProgress> FProgress;
  std::vector<std::string> FFiles;
  std::vector<CompressedPage> FCompressedPages;
};

class EngineTest : public ::testing::Test {
 protected:
  // Brings the engine to TWAIN state 3, 4 or 5 and forgets the triplets that took it there.
  void ReachState(int state);

  FakeDsm fake;
  BoxRecorder boxes;
  Owned<> engine = MakeEngine();
};

}  // namespace Pictavo::Test
