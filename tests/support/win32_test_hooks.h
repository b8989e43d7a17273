#pragma once
// The hooks tests use beyond Win32. On Linux they are the stand-in's own (live-resource
// counters, in-process modules, the box presenter, ...). On Windows the real system offers
// only part of them: the box presenter (the platform's), the windows of the thread, the pixels
// of a bitmap, and a fake "TWAIN_32.DLL" module (tests/support/windows/). Counts that Windows
// cannot give (global blocks, GDI objects, load counts) are declared on Linux only, and the
// tests check them under #if !defined(_WIN32).
#if defined(_WIN32)
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/win32.h"

namespace Pictavo::Win32 {

// Windows of this thread that still exist, message-only ones included.
std::size_t LiveWindows();
// The pixels of a device bitmap as 0x00RRGGBB, row 0 at the top.
bool ReadBitmapPixels(HBITMAP bitmap, int& width, int& height, std::vector<std::uint32_t>& pixels);

// Only "TWAIN_32.DLL" can be registered: the test manager module beside the test programs
// (tests/support/windows/forwarding_manager.cpp, as TWAINDSM.DLL, the name the component
// loads first) then forwards its DSM_Entry to the export given here.
using ModuleExports = std::vector<std::pair<std::string, FARPROC>>;
void RegisterModule(std::string_view name, ModuleExports exports);
void UnregisterModule(std::string_view name);

}  // namespace Pictavo::Win32
#else
#include "platform/linux/win32_hooks.h"
#endif
