#include "twain/source_callback.h"

#include <map>
#include <mutex>
#include <utility>

namespace Pictavo {
namespace {

struct TListener {
  THandle window = 0;
  bool transferSignalled = false;
};

struct TListeners {
  std::mutex lock;
  std::map<TW_UINT32, TListener> windows;  // by application Id
};

TListeners& Listeners() {
  static TListeners* listeners = new TListeners;  // never destroyed: a late callback finds it
  return *listeners;
}

}  // namespace

void ListenForSourceEvents(TW_UINT32 applicationId, THandle window) {
  TListeners& listeners = Listeners();
  const std::lock_guard guard(listeners.lock);
  if (window == 0) {
    listeners.windows.erase(applicationId);
  } else {
    listeners.windows[applicationId] = TListener{window, false};
  }
}

bool TakeSignalledTransfer(TW_UINT32 applicationId) {
  TListeners& listeners = Listeners();
  const std::lock_guard guard(listeners.lock);
  const auto it = listeners.windows.find(applicationId);
  return it != listeners.windows.end() && std::exchange(it->second.transferSignalled, false);
}

TW_UINT16 TWAIN_CALL SourceEventCallback(PDCIdentity pOrigin, PDCIdentity pDest, TW_UINT32 DG, TW_UINT16 DAT,
                                         TW_UINT16 MSG, TW_MEMREF pData) {
  static_cast<void>(pOrigin);  // the engine has one source open at a time
  static_cast<void>(pData);    // the RefCon: the application's Id names the engine already
  if (pDest == nullptr || DG != DG_CONTROL || DAT != DAT_NULL) return TWRC_FAILURE;
  switch (MSG) {
    case MSG_XFERREADY:
    case MSG_CLOSEDSREQ:
    case MSG_CLOSEDSOK:
    case MSG_DEVICEEVENT:
      break;
    default:
      return TWRC_FAILURE;
  }
  TListeners& listeners = Listeners();
  const std::lock_guard guard(listeners.lock);
  const auto it = listeners.windows.find(pDest->Id);
  if (it == listeners.windows.end()) return TWRC_FAILURE;
  // No TWAIN call from in here: the manager may be inside a call of the source's.
  const BOOL posted = PostMessageA(HandleFromValue<HWND>(it->second.window), kSourceEventMessage, MSG, pDest->Id);
  if (posted && MSG == MSG_XFERREADY) it->second.transferSignalled = true;
  return posted ? TWRC_SUCCESS : TWRC_FAILURE;
}

}  // namespace Pictavo
