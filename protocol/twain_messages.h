#pragma once
// The window messages the engine posts to the component's hidden window.
#include "platform/win32.h"

namespace Pictavo {

// Notification messages from the engine to the component's hidden window.
constexpr UINT WM_TWAIN_IMAGE = WM_USER;        // WParam: the DIB handle, 0 when none is usable
constexpr UINT WM_TWAIN_CANCEL = WM_USER + 1;   // a transfer was cancelled, or the source asked to close
constexpr UINT WM_TWAIN_FAILURE = WM_USER + 2;  // one native transfer attempt failed

}  // namespace Pictavo
