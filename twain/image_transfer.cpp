// TWAIN states 5 to 7: offering the application's messages to the enabled source, and the
// native transfers that a ready source asks for.
#include "twain/twain.h"

namespace Pictavo {

namespace {

// A handle below this is not a usable global memory handle, and is not passed on.
constexpr std::uint32_t kHandleThreshold = 32;

// Attempts of one native transfer after TWRC_FAILURE or an undefined answer. A source that
// keeps failing must not hold the application in the transfer loop for ever, while a single
// transient failure (a busy device, a short lack of memory) deserves another try; the third
// failure in a row is taken as final.
constexpr int kNativeTransferAttempts = 3;

}  // namespace

void TTwain::Notify(UINT Msg, std::uint32_t WParam) {
  // Sent, not posted: the component's handlers run before the next request to the source.
  // The result carries nothing.
  SendMessageA(HandleFromValue<HWND>(FNotifyWnd), Msg, static_cast<WPARAM>(WParam), 0);
}

bool TTwain::ProcessDCMessage(MSG& Msg, std::uint32_t ParentWnd) {
  if (!DSMOpen || !DSOpen || !DSEnabled) return false;
  TDCEvent event{};
  event.pEvent = &Msg;
  event.TWMessage = MSG_NULL;
  const TW_UINT16 result = CallSource(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event);
  // The source's request counts whatever the return code says.
  switch (event.TWMessage) {
    case MSG_XFERREADY:
      DCTransferImage(ParentWnd);
      break;
    case MSG_CLOSEDSREQ:
      DCTerminate();
      Notify(WM_TWAIN_CANCEL, 0);
      break;
    default:
      break;
  }
  // Only TWRC_NOTDSEVENT hands the message back to the application; any other answer, a
  // failed request included, counts as the source having taken it.
  return result != TWRC_NOTDSEVENT;
}

void TTwain::DCTransferImage(std::uint32_t ParentWnd) {
  TDCPendingXfers pending{};
  pending.Count = 0;
  TDCImageInfo info{};
  // Without image information the transfer does not start; the source stays enabled.
  if (CallSource(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info) != TWRC_SUCCESS) return;
  do {
    GetCompleteImage(ParentWnd);
    // A source that cannot end a transfer ends the acquisition: pending transfers are dropped.
    if (CallSource(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending) != TWRC_SUCCESS) pending.Count = 0;
  } while (pending.Count != 0);  // 0xFFFF (an unknown number left) goes on like any other count
  DCTerminate();
}

void TTwain::GetCompleteImage(std::uint32_t ParentWnd) {
  static_cast<void>(ParentWnd);  // part of the signature for derived classes; not needed here
  for (int attempt = 0; attempt < kNativeTransferAttempts; ++attempt) {
    // The source stores the DIB's handle here; it is looked at only after TWRC_XFERDONE.
    std::uint32_t handle = 0;
    switch (CallSource(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle)) {
      case TWRC_XFERDONE:
        Notify(WM_TWAIN_IMAGE, handle >= kHandleThreshold ? handle : 0);
        return;
      case TWRC_CANCEL:
        Notify(WM_TWAIN_CANCEL, 0);
        return;
      case TWRC_FAILURE:
        Notify(WM_TWAIN_FAILURE, 0);
        break;
      default:  // a code the request does not define: announced as a transfer without an image
        Notify(WM_TWAIN_IMAGE, 0);
        break;
    }
  }
}

}  // namespace Pictavo
