#pragma once
// What the Linux stand-in offers beyond Win32: registering in-process modules, counting live
// resources (so tests prove that nothing leaks), and replacing the message-box presenter.
// Programs and tests use these; the system code never does.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/linux/win32_api.h"
#include "platform/message_box_presenter.h"

namespace Pictavo::Win32 {

// ---- In-process modules ----------------------------------------------------------------
// A module registered here is found by LoadLibraryA before any file on disk (names compare
// without regard to ASCII case), and GetProcAddress answers its exports. Tests register a
// fake "TWAIN_32.DLL" with its "DSM_Entry" this way.
using ModuleExports = std::vector<std::pair<std::string, FARPROC>>;
void RegisterModule(std::string_view name, ModuleExports exports);
void UnregisterModule(std::string_view name);
// Makes LoadLibraryA fail for a name as if no such module were installed, registered or on
// disk (a test of "no manager" needs it: the real manager is built beside every test program);
// false undoes it. A module already loaded under the name stays loaded and is still found.
void SetModuleMissing(std::string_view name, bool missing);
// How many LoadLibraryA references a module holds (0 when it is not loaded).
int ModuleLoadCount(std::string_view name);
// The Linux file name LoadLibraryA looks for: "TWAIN_32.DLL" -> "libtwain_32.so".
std::string LinuxModuleFileName(std::string_view windowsName);

// ---- Live resources --------------------------------------------------------------------
std::size_t LiveGlobalBlocks();
std::size_t LiveGdiObjects();   // palettes, bitmaps and device contexts not yet released
std::size_t LiveWindows();
// The most device bitmaps alive at once since the last call (stock ones not counted); each
// call starts counting again from the bitmaps alive then.
std::size_t MostLiveBitmaps();
// The next `count` bitmaps that CreateBitmap, CreateCompatibleBitmap or CreateDIBitmap would
// make are not made (the call answers 0), as when GDI is out of resources (0 ends it).
void FailNextBitmaps(int count);
// The next global-memory handles are taken from `first` upwards (tests use it to make
// handles of 2^31 and more, which are valid 32-bit handles).
void SetNextGlobalHandle(std::uint32_t first);
// The next `count` GlobalAlloc calls fail with ERROR_NOT_ENOUGH_MEMORY, as on a machine out of
// memory (0 ends it).
void FailNextGlobalAllocs(int count);

// ---- Message loop ---------------------------------------------------------------------
// GetMessageA waits as long as it takes for a message, as Win32's does: a scanner that warms
// up for a minute still delivers its page. Tests only may set a safety net: with a limit,
// GetMessageA on a queue that stays empty that long prints a one-line warning and gives up
// with -1 (ERROR_INVALID_HANDLE), so that a faulty test fails instead of hanging.
// kNoMessageTimeout (the default) waits without limit. Returns the previous limit.
inline constexpr std::chrono::milliseconds kNoMessageTimeout = std::chrono::milliseconds::max();
std::chrono::milliseconds SetGetMessageTimeout(std::chrono::milliseconds limit);

// ---- Message boxes: the presenter is declared in platform/message_box_presenter.h ---------

// ---- Device bitmaps --------------------------------------------------------------------
// The pixels of a device bitmap as 0x00RRGGBB, row 0 at the top (for tests).
bool ReadBitmapPixels(HBITMAP bitmap, int& width, int& height, std::vector<std::uint32_t>& pixels);
// Whether the pixel loops may use the CPU's vector instructions (AVX2) where it has them, the
// default; false sends every pixel through the plain loops, so tests check both forms.
// Returns the previous setting.
bool AllowVectorPixelLoops(bool allow);
// Whether the vector loops run: the CPU has them and they are allowed.
bool VectorPixelLoopsRun();

}  // namespace Pictavo::Win32
