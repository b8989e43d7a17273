#pragma once
// The window messages the engine posts to the component's hidden window.
#include "platform/win32.h"

namespace Pictavo {

// Notification messages from the engine to the component's hidden window.
constexpr UINT WM_TWAIN_IMAGE = WM_USER;        // WParam: the DIB handle, 0 when none is usable
constexpr UINT WM_TWAIN_CANCEL = WM_USER + 1;   // a transfer was cancelled, or the source asked to close
constexpr UINT WM_TWAIN_FAILURE = WM_USER + 2;  // one native transfer attempt failed
// Sent during a transfer, LParam the address of a record valid for the call only.
constexpr UINT WM_TWAIN_STRIP = WM_USER + 3;     // a TPctStrip of a memory transfer
constexpr UINT WM_TWAIN_PROGRESS = WM_USER + 4;  // a TPctProgress
constexpr UINT WM_TWAIN_FILE = WM_USER + 5;      // the zero-terminated name of the file a page went to
constexpr UINT WM_TWAIN_COMPRESSED = WM_USER + 6;  // a TPctCompressedPage of a memory transfer

}  // namespace Pictavo
