// TPictavo's hidden window procedure: the engine's notifications become the application's
// events.
#include <cstdint>
#include <utility>

#include "component/pictavo.h"
#include "platform/framework/sysutils.h"
#include "twain/dib_to_bitmap.h"
#include "twain/source_callback.h"

namespace Pictavo {
namespace {


// Free() was called on the component or on one of its owners, and waits for the engine's
// transfer loop to return. The application counts the component as gone: it gets no more
// events.
bool Leaving(const TComponent& component) {
  for (const TComponent* c = &component; c != nullptr; c = c->Owner()) {
    if (c->FreePending()) return true;
  }
  return false;
}

}  // namespace

bool TPictavo::Stopping() const { return FClosePending || Leaving(*this); }

void TPictavo::WndProc(TMessage& Message) {
  TKeepAlive keep(*this);
  // Whatever a handler raises, a stop it asked for reaches the engine's transfer loop.
  const TStopCheck stop(*this);
  switch (Message.Msg) {
    case WM_TWAIN_IMAGE:
      DeliverImage(Message.WParam);
      break;
    // The cancel and failure handlers run unguarded: what they raise leaves through the
    // engine code that sent the message.
    case WM_TWAIN_CANCEL:
      if (FOnCaptureCancel && !Stopping()) FOnCaptureCancel(this);
      break;
    case WM_TWAIN_FAILURE:
      if (FOnCaptureFailure && !Stopping()) FOnCaptureFailure(this);
      break;
    case WM_TWAIN_STRIP:
    case WM_TWAIN_PROGRESS:
    case WM_TWAIN_FILE:
    case WM_TWAIN_COMPRESSED:
      DeliverTransferReport(Message.Msg, Message.LParam);
      break;
    case kSourceEventMessage: {
      // A TWAIN 2 source's event, posted by the engine's callback, that reached the window
      // without passing the application's hook (a modal loop's dispatch, say): the engine
      // takes it here as it would have there.
      MSG msg{};
      msg.hwnd = FWindow.Handle();
      msg.message = Message.Msg;
      msg.wParam = Message.WParam;
      msg.lParam = Message.LParam;
      if (FTwain) FTwain->ProcessDCMessage(msg, FParentWnd);
      break;
    }
    default:
      Message.Result = DefWindowProcA(FWindow.Handle(), Message.Msg, Message.WParam, Message.LParam);
      break;
  }
}

TPictavo::TStopCheck::~TStopCheck() {
  // A CloseTwain or a Free of the component or its owner from a handler ends the acquisition
  // after the current page; the engine goes when the loop has returned.
  if (FComponent.FTwain && FComponent.Stopping()) FComponent.FTwain->StopAcquisition();
}

void TPictavo::DeliverImage(WPARAM wParam) {
  try {
    // WPARAM is as wide as a handle: every value is one, 2^31 and above included.
    const THandle hDIB = wParam;
    if (Stopping()) {
      // The application has stopped: nobody else will release the image.
      if (hDIB != 0) GlobalFree(HandleFromValue<HGLOBAL>(hDIB));
    } else if (FOnRawData) {
      FOnRawData(this, hDIB);  // the handler owns the DIB from now on
    } else {
      DeliverPicture(hDIB);
    }
  } catch (...) {
    // Reported the application's usual way; the engine goes on with its next transfer.
    Application->HandleException(this);
  }
}

void TPictavo::DeliverTransferReport(UINT message, LPARAM lParam) {
  if (lParam == 0 || Stopping()) return;
  // Like the image path: what a handler raises is reported the application's usual way and
  // the transfer goes on (a failure to keep a strip shows as the application's own).
  try {
    if (message == WM_TWAIN_STRIP && FOnStrip) FOnStrip(this, *reinterpret_cast<const TPctStrip*>(lParam));
    if (message == WM_TWAIN_PROGRESS && FOnProgress) FOnProgress(this, *reinterpret_cast<const TPctProgress*>(lParam));
    if (message == WM_TWAIN_FILE && FOnFile) FOnFile(this, reinterpret_cast<const char*>(lParam));
    if (message == WM_TWAIN_COMPRESSED && FOnCompressedPage) {
      FOnCompressedPage(this, *reinterpret_cast<const TPctCompressedPage*>(lParam));
    }
  } catch (...) {
    Application->HandleException(this);
  }
}

void TPictavo::DeliverPicture(THandle hDIB) {
  // A page that becomes the picture replaces the previous one in any case: the previous bitmap
  // goes before the new one is made, so that two pages' bitmaps are never held at once (a
  // page's bitmap is larger than its DIB). A DIB that cannot be used leaves picture as it was.
  if (DibToBitmapCanUse(HandleFromValue<HGLOBAL>(hDIB))) {
    picture->SetHandle(0);
    picture->SetPalette(0);
  }
  HPALETTE palette{};
  const HBITMAP bitmap = DibToBitmap(HandleFromValue<HGLOBAL>(hDIB), palette, FWindow.Handle());
  if (bitmap == UnusableDibBitmap()) {
    // No usable DIB (none delivered, or one that cannot be locked or does not fit its block;
    // source fault SF-3): picture keeps the previous image and OnCapture does not fire, but
    // the page is not lost in silence. An event rather than a box: the application knows
    // whether to rescan, log or tell its user, and a modal box would hold the transfer loop
    // and an unattended program.
    if (palette != HPALETTE{}) DeleteObject(palette);
    if (FOnCaptureFailure) FOnCaptureFailure(this);
    return;
  }
  // A usable DIB that GDI could not make into a bitmap (0) still reaches the application: picture
  // is emptied and OnCapture fires, so the image is not lost without a word.
  picture->SetHandle(bitmap);
  picture->SetPalette(palette);
  if (FOnCapture) FOnCapture(this);
}

}  // namespace Pictavo
