#pragma once
// The manager's own window message, by which an application learns of a source's event.
#include "platform/win32.h"

namespace Pictavo::Dsm {

// The window message the manager posts to the application's queue when a source has an event
// for it: wParam is the source's Id, lParam 0. It lies at the top of the WM_USER range, far
// from the few WM_USER messages applications and frameworks number from WM_USER upwards, and
// it is the manager's alone: MSG_PROCESSEVENT always claims it (TWRC_DSEVENT), so it never
// reaches the application's window procedure.
constexpr UINT kDsmEventMessage = WM_USER + 0x3F00;

}  // namespace Pictavo::Dsm
