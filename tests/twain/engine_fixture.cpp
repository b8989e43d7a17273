/*
 * Gives the tests a real window that records what the engine sends it, and a way to bring the
 * engine to a chosen TWAIN state. The constructor stores the object's address in the window; the
 * static procedure reads it back and sorts reports and announcements into separate vectors, which
 * the tests read through the accessors.
 */
#include "tests/twain/engine_fixture.h"

#include "protocol/twain_messages.h"

namespace Pictavo::Test {

namespace {
constexpr const char* kWindowClass = "PictavoEngineTestNotify";
}  // namespace

NotifyWindow::NotifyWindow() {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = &NotifyWindow::Procedure;
  windowClass.lpszClassName = kWindowClass;
  WNDCLASSA existing{};
  // A window class stays registered for the whole process, so only the first window registers it.
  if (!GetClassInfoA(0, kWindowClass, &existing)) RegisterClassA(&windowClass);
  FWindow = CreateWindowExA(0, kWindowClass, "notify", WS_POPUP, 0, 0, 0, 0, 0, 0, 0, nullptr);
  // Messages sent during creation come before this line, find a null pointer and get default
  // handling.
  SetWindowLongPtrA(FWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

NotifyWindow::~NotifyWindow() { Destroy(); }

void NotifyWindow::Destroy() {
  if (FWindow != 0) DestroyWindow(FWindow);
  FWindow = 0;
}

LRESULT CALLBACK NotifyWindow::Procedure(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<NotifyWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (self == nullptr || msg < WM_USER) return DefWindowProcA(window, msg, wParam, lParam);
  switch (msg) {
    case WM_TWAIN_STRIP: {
      const auto& strip = *reinterpret_cast<const TPctStrip*>(lParam);
      self->FStrips.push_back({strip, *strip.Info, std::vector<std::uint8_t>(strip.Data.begin(), strip.Data.end())});
      return 0;
    }
    case WM_TWAIN_PROGRESS:
      self->FProgress.push_back(*reinterpret_cast<const TPctProgress*>(lParam));
      return 0;
    case WM_TWAIN_FILE:
      self->FFiles.emplace_back(reinterpret_cast<const char*>(lParam));
      return 0;
    case WM_TWAIN_COMPRESSED: {
      const auto& page = *reinterpret_cast<const TPctCompressedPage*>(lParam);
      self->FCompressedPages.push_back({page, *page.Info, std::vector<std::uint8_t>(page.Bytes.begin(), page.Bytes.end())});
      break;  // a page: among the messages too
    }
    default:
      break;
  }
  // Recorded before the callback runs, so OnMessage already finds the message in Messages().
  self->FMessages.push_back({msg, wParam, lParam});
  if (self->OnMessage) self->OnMessage(self->FMessages.back());
  return 0;
}

// The steps add up: 5 opens the manager, then the source, then enables it; 2 only clears the log.
void EngineTest::ReachState(int state) {
  if (state >= 3) {
    ASSERT_TRUE(engine->DCOpenDSM());
  }
  if (state >= 4) {
    ASSERT_TRUE(engine->DCOpenDS());
  }
  if (state >= 5) {
    ASSERT_TRUE(engine->DCEnableDS(true));
  }
  fake.ClearLog();
}

}  // namespace Pictavo::Test
