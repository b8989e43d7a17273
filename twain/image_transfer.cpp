// TWAIN states 5 to 7: offering the application's messages to the enabled source, and the
// native transfers that a ready source asks for.
#include "protocol/twain_messages.h"
#include "twain/native_image.h"
#include "twain/source_callback.h"
#include "twain/source_fault_page_bound.h"
#include "twain/twain.h"

namespace Pictavo {

namespace {

// A handle below this is not a usable global memory handle, and is not passed on.
constexpr THandle kHandleThreshold = 32;

// Attempts of one native transfer after TWRC_FAILURE or an undefined answer. A source that
// keeps failing must not hold the application in the transfer loop for ever, while a single
// transient failure (a busy device, a short lack of memory) deserves another try; the third
// failure in a row is taken as final.
constexpr int kNativeTransferAttempts = 3;

// Source fault SF-7: MSG_PROCESSEVENT failures in a row after which the enabled source is
// taken as lost. One failure is answered as specified (the message counts as taken); a source
// that fails every message will never report a transfer, and the application would wait for
// ever.
constexpr int kProcessEventFailures = 3;

// Marks the transfer loop as running for as long as it is on the stack.
class TLoopMark {
 public:
  explicit TLoopMark(bool& running) : FRunning(running) { FRunning = true; }
  ~TLoopMark() { FRunning = false; }
  TLoopMark(const TLoopMark&) = delete;
  TLoopMark& operator=(const TLoopMark&) = delete;

 private:
  bool& FRunning;
};

}  // namespace

void TTwain::Notify(UINT Msg, THandle WParam, LPARAM LParam) {
  // Sent, not posted: the component's handlers run before the next request to the source.
  // The result carries nothing.
  SendMessageA(HandleFromValue<HWND>(FNotifyWnd), Msg, static_cast<WPARAM>(WParam), LParam);
}

void TTwain::NotifyProgress(std::int64_t done, std::int64_t total, bool finished) {
  const TPctProgress progress{FPageNumber, done, total, finished};
  Notify(WM_TWAIN_PROGRESS, 0, reinterpret_cast<LPARAM>(&progress));
}

void TTwain::NoteCondition() {
  TDCStatus status{};
  FLastCondition = CallSource(DG_CONTROL, DAT_STATUS, MSG_GET, &status) == TWRC_SUCCESS ? status.ConditionCode : TWCC_BUMMER;
}

void TTwain::EndAcquisition(TPctAcquisitionEnd how) {
  FAcquisitionEnd = how;
  FAcquisitionRuns = false;
}

void TTwain::StopAcquisition() {
  if (FInTransferLoop) FStopRequested = true;
}

bool TTwain::ProcessDCMessage(MSG& Msg, THandle ParentWnd) {
  if (Msg.message == kSourceEventMessage && HandleValue(Msg.hwnd) == FNotifyWnd && FNotifyWnd != 0) {
    // The source signalled by callback: its event, posted to the engine's window, is handled
    // as the same event coming with MSG_PROCESSEVENT would be, and the message is the engine's.
    if (static_cast<TW_UINT32>(Msg.lParam) == AppID.Id && DSMOpen && DSOpen && DSEnabled) {
      if (Msg.wParam == MSG_XFERREADY) TakeSignalledTransfer(AppID.Id);
      FConversation.SourceSignalled(static_cast<TW_UINT16>(Msg.wParam));
      HandleSourceEvent(static_cast<TW_UINT16>(Msg.wParam), TWRC_DSEVENT, ParentWnd);
    }
    return true;
  }
  if (!DSMOpen || !DSOpen || !DSEnabled) return false;
#if !defined(_WIN32)
  // A source that signals by callback has no use for the application's messages on Linux,
  // where it has no window in the application's loop; on Windows its dialog still needs them.
  if (FCallbackRegistered) return false;
#endif
  TDCEvent event{};
  event.pEvent = &Msg;
  event.TWMessage = MSG_NULL;
  const TW_UINT16 result = CallSource(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event);
  HandleSourceEvent(event.TWMessage, result, ParentWnd);
  // Only TWRC_NOTDSEVENT hands the message back to the application; any other answer, a
  // failed request included, counts as the source having taken it.
  return result != TWRC_NOTDSEVENT;
}

void TTwain::HandleSourceEvent(TW_UINT16 TWMessage, TW_UINT16 result, THandle ParentWnd) {
  if (FInTransferLoop) {
    // A handler that pumps messages brings them here from inside the transfer loop. The source
    // still gets them, but no second loop starts: a request to close, or a source that fails
    // while it transfers, ends the running loop after its current page.
    if (TWMessage == MSG_CLOSEDSREQ) FCloseRequested = FStopRequested = true;
    if (result == TWRC_FAILURE) {
      NoteCondition();
      FLoopBroken = FStopRequested = true;
    }
    return;
  }
  FEventFailures = result == TWRC_FAILURE ? FEventFailures + 1 : 0;
  // The source's request counts whatever the return code says.
  switch (TWMessage) {
    case MSG_XFERREADY:
      FEventFailures = 0;
      DCTransferImage(ParentWnd);
      break;
    case MSG_CLOSEDSREQ:
      FEventFailures = 0;
      EndAcquisition(aeCancelled);
      DCTerminate();
      Notify(WM_TWAIN_CANCEL, 0);
      break;
    default:
      if (FEventFailures >= kProcessEventFailures) {  // source fault SF-7
        FEventFailures = 0;
        NoteCondition();
        AbandonAcquisition();
      }
      break;
  }
}

void TTwain::DCTransferImage(THandle ParentWnd) {
  FStopRequested = FLoopBroken = FCloseRequested = FPageLost = FPageCancelled = false;
  TDCImageInfo& info = FFirstPageInfo;
  info = TDCImageInfo{};
  // Without image information the transfer cannot start (source fault SF-7): the source is
  // taken down from state 6 rather than left waiting with a transfer nobody takes.
  if (CallSource(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info) != TWRC_SUCCESS) {
    NoteCondition();
    AbandonAcquisition();
    return;
  }
  bool sourceEmpty = false;  // the source's count reached 0
  {
    const TLoopMark running(FInTransferLoop);
    TDCPendingXfers pending{};
    FPagesToCome = -1;
    for (int pages = 1;; ++pages) {
      FPageNumber = static_cast<std::uint32_t>(pages);
      GetCompleteImage(ParentWnd);
      pending.Count = 0;
      // A source that cannot end a transfer ends the acquisition (source fault SF-7).
      if (CallSource(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending) != TWRC_SUCCESS) {
        NoteCondition();
        FLoopBroken = true;
        break;
      }
      constexpr TW_UINT16 kUnknownCount = 0xFFFF;  // TW_PENDINGXFERS' -1: the source does not know
      FPagesToCome = pending.Count == kUnknownCount ? -1 : pending.Count;
      if (pending.Count == 0) {
        sourceEmpty = true;
        break;
      }
      // Transfers still pending when the application has stopped or has all the pages it
      // asked for are reset by DCTerminate; 0xFFFF (an unknown number left) otherwise goes
      // on like any other count.
      if (FStopRequested || AllPagesAskedForTransferred(FPagesAskedFor, pages, pending.Count)) break;  // source fault SF-1
    }
  }
  const bool broken = FLoopBroken;
  const bool closeRequested = FCloseRequested;
  const bool stopped = FStopRequested && !broken && !closeRequested;
  FStopRequested = FLoopBroken = FCloseRequested = false;
  // Resets what is still pending, then disables and closes the source and closes the manager.
  FStepRefused = false;
  DCTerminate();
  // A refused disable or close, even one that a later step made good, leaves the acquisition
  // not ended as the source promised.
  const bool badEnd = broken || FStepRefused || State() != TTwainState::ManagerLoaded;
  const bool fewer = sourceEmpty && FPagesAskedFor > 0 && FPagesTransferred < FPagesAskedFor;
  EndAcquisition(badEnd || FPageLost ? aeFailed
                 : closeRequested    ? aeCancelled
                 : stopped           ? aeStopped
                 : FPageCancelled    ? aeCancelled
                 : fewer             ? aeSourceEmpty
                                     : aeAllPages);
  if (closeRequested) Notify(WM_TWAIN_CANCEL, 0);
  // The acquisition did not end as the source promised: pages may be lost.
  if (badEnd) Notify(WM_TWAIN_FAILURE, 0);
}

void TTwain::GetCompleteImage(THandle ParentWnd) {
  static_cast<void>(ParentWnd);  // part of the signature for derived classes; not needed here
  switch (FTransferUsed) {
    case xfMemory:
      GetMemoryImage();
      return;
    case xfFile:
      GetFileImage();
      return;
    default:
      break;
  }
  NotifyProgress(0, -1);
  // A stop asked for by a failure's handler ends the attempts too.
  for (int attempt = 0; attempt < kNativeTransferAttempts && !FStopRequested; ++attempt) {
    // The source stores the DIB's handle here, a TW_HANDLE as wide as a pointer; it is looked
    // at only after TWRC_XFERDONE.
    TW_HANDLE handle{};
    switch (CallSource(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle)) {
      case TWRC_XFERDONE: {
        ++FPagesTransferred;
        if (HandleValue(handle) < kHandleThreshold) {
          NotifyProgress(0, 0, true);
          Notify(WM_TWAIN_IMAGE, 0);
          return;
        }
        // A DIB or (from a source on Linux) a TIFF, in global memory or the manager's: what
        // is neither is no image and reported as a failed transfer, the page being lost.
        const std::optional<THandle> image = TakeNativeImage(handle, FMemory);
        if (!image) FPageLost = true;
        // The page's bytes, known now: the delivered block's size as the memory manager has it.
        const auto bytes = image ? static_cast<std::int64_t>(GlobalSize(HandleFromValue<HGLOBAL>(*image))) : 0;
        NotifyProgress(bytes, bytes, true);
        Notify(image ? WM_TWAIN_IMAGE : WM_TWAIN_FAILURE, image.value_or(0));
        return;
      }
      case TWRC_CANCEL:
        FPageCancelled = true;
        Notify(WM_TWAIN_CANCEL, 0);
        return;
      case TWRC_FAILURE:
        NoteCondition();
        Notify(WM_TWAIN_FAILURE, 0);
        break;
      default:  // a code the request does not define: announced as a transfer without an image
        Notify(WM_TWAIN_IMAGE, 0);
        break;
    }
  }
  FPageLost = true;  // every attempt failed, or a stop ended them
}

void TTwain::LeaveTransferStates() {
  // A transfer reported by callback whose message the loop has not taken yet: the source is in
  // state 6 all the same, and is reset before it can be disabled.
  if (FCallbackRegistered && State() == TTwainState::SourceEnabled && TakeSignalledTransfer(AppID.Id)) {
    FConversation.SourceSignalled(MSG_XFERREADY);
  }
  if (State() == TTwainState::Transferring) {
    TDCPendingXfers pending{};
    CallSource(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending);
  }
  if (State() == TTwainState::TransferReady) {
    TDCPendingXfers pending{};
    CallSource(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
  }
  // A refusal here is not explained: the steps that follow explain theirs, and the
  // application learns of the lost acquisition from its failure event.
}

void TTwain::AbandonAcquisition() {
  EndAcquisition(aeFailed);
  DCTerminate();
  Notify(WM_TWAIN_FAILURE, 0);
}

}  // namespace Pictavo
