// The Windows side of tests/support/win32_test_hooks.h, on the real API.
#include <stdexcept>
#include <string>

#include "component/dsm_library.h"
#include "tests/support/win32_test_hooks.h"

namespace Pictavo::Win32 {
namespace {

// Windows gives each GUI thread its own input-method window with the first window it makes;
// it is the system's, not a window the code under test made.
bool SystemWindow(HWND window) {
  // A longer class name is cut to 31 characters and a terminator. If the call fails the buffer
  // stays zeroed, and the empty name matches neither class.
  char name[32] = {};
  GetClassNameA(window, name, sizeof name);
  return std::string_view(name) == "IME" || std::string_view(name) == "MSCTFIME UI";
}

// The counter travels as an LPARAM holding the address of the caller's size_t. Returning TRUE
// keeps the enumeration going; FALSE would end it at this window.
BOOL CALLBACK CountWindow(HWND window, LPARAM counter) {
  if (SystemWindow(window)) return TRUE;
  ++*reinterpret_cast<std::size_t*>(counter);
  EnumChildWindows(window, &CountWindow, counter);
  return TRUE;
}

// The lengths are passed because a string_view need not end in a zero. The invariant locale keeps
// the result independent of the user's language settings.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a.data(), static_cast<int>(a.size()),
                                                b.data(), static_cast<int>(b.size())) == CSTR_EQUAL;
}

using TForwardTo = void(WINAPI*)(FARPROC entry);
// Set by the first registration and kept for later ones, so that a single FreeLibrary balances the
// single LoadLibraryA.
HMODULE gManager = nullptr;

}  // namespace

std::size_t LiveWindows() {
  std::size_t count = 0;
  EnumThreadWindows(GetCurrentThreadId(), &CountWindow, reinterpret_cast<LPARAM>(&count));
  // Message-only windows are not among the thread's top-level windows.
  for (HWND w = FindWindowExA(HWND_MESSAGE, nullptr, nullptr, nullptr); w != nullptr;
       w = FindWindowExA(HWND_MESSAGE, w, nullptr, nullptr)) {
    // The search covers the message-only windows of other threads and processes too, so only those
    // of this thread are counted.
    if (GetWindowThreadProcessId(w, nullptr) == GetCurrentThreadId()) ++count;
  }
  return count;
}

// A null or foreign handle returns false with the outputs untouched; a failure while copying comes
// after they have been overwritten.
bool ReadBitmapPixels(HBITMAP bitmap, int& width, int& height, std::vector<std::uint32_t>& pixels) {
  BITMAP bm{};
  if (bitmap == nullptr || GetObjectA(bitmap, sizeof bm, &bm) != sizeof bm) return false;
  width = bm.bmWidth;
  height = bm.bmHeight;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  // At 32 bits a pixel the rows need no padding, so width times height elements hold the whole
  // image.
  pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  HDC screen = GetDC(nullptr);
  const int lines = GetDIBits(screen, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  if (lines != height) return false;
  for (auto& p : pixels) p &= 0x00FFFFFFu;  // BGRA in memory is 0x00RRGGBB as a value
  return true;
}

// The suites register their fake as "TWAIN_32.DLL", the manager's name on Linux; here it is
// reached through the test manager beside the programs, under the first name the component
// loads (TWAINDSM.DLL), so that the component finds it before any manager installed.
void RegisterModule(std::string_view name, ModuleExports exports) {
  if (!SameName(name, "TWAIN_32.DLL")) throw std::logic_error("only TWAIN_32.DLL can be registered on Windows");
  const char* const managerName = DefaultManagerLibraries().front();
  if (gManager == nullptr) gManager = LoadLibraryA(managerName);
  auto forward = gManager != nullptr ? reinterpret_cast<TForwardTo>(reinterpret_cast<void*>(GetProcAddress(gManager, "PictavoTestForwardTo")))
                                     : nullptr;
  if (forward == nullptr) {
    throw std::runtime_error(std::string(managerName) + " beside the test is not the test manager");
  }
  FARPROC entry = nullptr;
  for (const auto& [exportName, address] : exports) {
    if (exportName == "DSM_Entry") entry = address;
  }
  forward(entry);
}

void UnregisterModule(std::string_view name) {
  if (!SameName(name, "TWAIN_32.DLL") || gManager == nullptr) return;
  // The entry is cleared before the library is released: if the component still holds the DLL
  // loaded, a late call fails instead of reaching a fake that may be gone.
  if (auto forward = reinterpret_cast<TForwardTo>(reinterpret_cast<void*>(GetProcAddress(gManager, "PictavoTestForwardTo")))) forward(nullptr);
  FreeLibrary(gManager);
  gManager = nullptr;
}

}  // namespace Pictavo::Win32
