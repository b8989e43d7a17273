#pragma once
// The Win32 API as the system code uses it. On Windows this is the real <windows.h>;
// on Linux it is our own small implementation in libpictavo-platform, with the same
// names, types and behaviour for the calls the system makes.
#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

// Message boxes on Windows go through one presenter, as on Linux (platform/message_box_presenter.h):
// MessageBoxA is mapped onto PresentMessageBox, which hands the box to the installed presenter,
// or shows the real MessageBoxA when none is installed.
#include "platform/message_box_presenter.h"

#undef MessageBoxA
#define MessageBoxA ::Pictavo::Win32::PresentMessageBox
#else
#include "platform/linux/win32_api.h"
#endif

#include <cstdint>
#include <type_traits>

// A handle as a number: pointer-sized, as Win32's handles are (32 bits on 32-bit Windows, 64
// on 64-bit Windows and on Linux). Handles cross the TWAIN boundary and window messages as
// such numbers (a window message's WPARAM is one too); these two helpers convert without a
// cast at every call site.
using THandle = std::uintptr_t;

template <class Handle>
constexpr THandle HandleValue(Handle h) noexcept {
  if constexpr (std::is_pointer_v<Handle>) {
    return reinterpret_cast<THandle>(h);
  } else {
    return static_cast<THandle>(h);
  }
}

// Module handles below 32 are Win32's load errors (HINSTANCE_ERROR), and our Linux tables hand
// out no handle below it either.
constexpr THandle kLowestHandleValue = 32;

template <class Handle>
inline Handle HandleFromValue(THandle value) noexcept {
  if constexpr (std::is_pointer_v<Handle>) {
    return reinterpret_cast<Handle>(value);
  } else {
    return static_cast<Handle>(value);
  }
}
