#pragma once
// The engine's callback for TWAIN 2 sources (DAT_CALLBACK2 / DAT_CALLBACK). A source that
// signals by callback reaches the manager from any thread, at any time; the callback only
// posts kSourceEventMessage to the window the engine listens on and returns, so that the
// event reaches the engine through the application's message loop, like every other.
#include "platform/win32.h"
#include "protocol/twain_records.h"

namespace Pictavo {

// Posted to the listening window: wParam the source's DAT_NULL message (MSG_XFERREADY,
// MSG_CLOSEDSREQ, MSG_CLOSEDSOK, MSG_DEVICEEVENT), lParam the application's Id. Beside the
// manager's own at the top of the WM_USER range, far from the component's WM_TWAIN_* messages.
constexpr UINT kSourceEventMessage = WM_USER + 0x3F01;

// The function registered with the manager, of DSM_Entry's signature: pOrigin the source,
// pDest the application, DG_CONTROL / DAT_NULL / the message. TWRC_SUCCESS once posted,
// TWRC_FAILURE for anything else or for an application nobody listens for.
TW_UINT16 TWAIN_CALL SourceEventCallback(PDCIdentity pOrigin, PDCIdentity pDest, TW_UINT32 DG, TW_UINT16 DAT,
                                         TW_UINT16 MSG, TW_MEMREF pData);

// Events for the application with this Id (the one the manager gave it) go to `window` from
// now on; 0 as window stops them. Safe against callbacks on other threads.
void ListenForSourceEvents(TW_UINT32 applicationId, THandle window);

// Whether the source reported MSG_XFERREADY by callback since the last ask: it is in state 6
// from then on, even before the engine has taken the posted message. Asking clears it.
bool TakeSignalledTransfer(TW_UINT32 applicationId);

}  // namespace Pictavo
