// The manager beside the Windows test programs, under the first name the component loads
// (TWAINDSM.DLL): a manager with nothing of its own. Its DSM_Entry forwards to the entry the
// test registered (tests/support/win32_test_hooks.h), so the component loads a real DLL
// through LoadLibraryA and talks to the test's scriptable fake. Without a registered entry
// every call fails, as a broken manager would.
#include <windows.h>

#include <cstdint>

namespace {
using TEntry = std::uint16_t(WINAPI*)(void*, void*, std::uint32_t, std::uint16_t, std::uint16_t, void*);
TEntry gEntry = nullptr;
constexpr std::uint16_t kTwrcFailure = 1;
}  // namespace

extern "C" __declspec(dllexport) void WINAPI PictavoTestForwardTo(FARPROC entry) {
  gEntry = reinterpret_cast<TEntry>(reinterpret_cast<void*>(entry));
}

extern "C" __declspec(dllexport) std::uint16_t WINAPI DSM_Entry(void* origin, void* dest, std::uint32_t dg,
                                                                std::uint16_t dat, std::uint16_t msg, void* data) {
  return gEntry != nullptr ? gEntry(origin, dest, dg, dat, msg, data) : kTwrcFailure;
}
