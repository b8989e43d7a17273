// Triplets for open sources, and the events sources report: the state checks, the routing,
// and the delivery of MSG_XFERREADY and MSG_CLOSEDSREQ through the application's queue.
#include "dsm/manager.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "dsm/event_message.h"
#include "dsm/notes.h"

namespace Pictavo::Dsm {
namespace {

constexpr bool IsEnable(TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG) {
  return DG == DG_CONTROL && DAT == DAT_USERINTERFACE && (MSG == MSG_ENABLEDS || MSG == MSG_ENABLEDSUIONLY);
}

constexpr bool IsSourceEvent(TW_UINT16 MSG) {
  return MSG == MSG_XFERREADY || MSG == MSG_CLOSEDSREQ || MSG == MSG_CLOSEDSOK || MSG == MSG_DEVICEEVENT;
}

// Whether a message of the manager's waits in this thread's queue. A message can be lost: the
// modal loop of a message box dispatches it to a window procedure that does not know it.
bool EventMessageQueued() {
  MSG queued{};
  return PeekMessageA(&queued, 0, kDsmEventMessage, kDsmEventMessage, PM_NOREMOVE) != FALSE;
}

bool Waits(const Session& session, TW_UINT16 event) {
  return std::find(session.events.begin(), session.events.end(), event) != session.events.end();
}

}  // namespace

TW_UINT16 Manager::ToSource(TW_UINT32 application, PDCIdentity origin, PDCIdentity dest, TW_UINT32 DG,
                            TW_UINT16 DAT, TW_UINT16 MSG, TW_MEMREF pData) {
  if (application == 0) return RefuseFor(0, TWCC_SEQERROR);
  if (dest == nullptr) return RefuseFor(application, TWCC_BADDEST);
  const TW_UINT32 id = dest->Id;  // the application's record: read once
  Session* session = FindSession(id);
  // A source this application has not opened is in state 3 for it.
  if (session == nullptr) return RefuseFor(application, TWCC_SEQERROR);
  if (session->application != application) return RefuseFor(application, TWCC_BADDEST);
  // DAT_NULL carries a source's events to the manager; an application has none to send.
  if (DG == DG_CONTROL && DAT == DAT_NULL) return RefuseFor(application, TWCC_BADPROTOCOL, session);
  // The application's callback for this source is the manager's to keep, in any state.
  if (DG == DG_CONTROL && (DAT == DAT_CALLBACK || DAT == DAT_CALLBACK2)) {
    if (MSG != MSG_REGISTER_CALLBACK) return RefuseFor(application, TWCC_BADPROTOCOL, session);
    return RegisterCallback(*session, DAT, pData);
  }
  const TTripletRule* rule = FindTripletRule(DG, DAT, MSG);
  if (rule != nullptr) {
    if (!AllowsState(*rule, session->state)) return RefuseFor(application, TWCC_SEQERROR, session);
    if (pData == nullptr && rule->FCarriesRecord) return RefuseFor(application, TWCC_BADVALUE, session);
  }
  if (DG == DG_CONTROL && DAT == DAT_STATUS && MSG == MSG_GET && session->refused != TWCC_SUCCESS) {
    return AnswerStatus(session->refused, pData);
  }
  if (DG == DG_CONTROL && DAT == DAT_EVENT && MSG == MSG_PROCESSEVENT) {
    return ProcessEvent(id, origin, *static_cast<TDCEvent*>(pData));
  }
  if (DG == DG_CONTROL && DAT == DAT_USERINTERFACE && MSG == MSG_DISABLEDS) {
    WithdrawUntoldTransfer(id, origin);
    // Checked again: the call may have run the application's code, which may have disabled the
    // source or closed it (state 3 for the application) meanwhile.
    session = FindSession(id);
    if (session == nullptr) return RefuseFor(application, TWCC_SEQERROR);
    if (rule != nullptr && !AllowsState(*rule, session->state)) return RefuseFor(application, TWCC_SEQERROR, session);
  }
  return Route(id, origin, DG, DAT, MSG, pData);
}

TW_UINT16 Manager::Route(TW_UINT32 id, PDCIdentity origin, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG,
                         TW_MEMREF pData) {
  Session& session = *FindSession(id);
  session.refused = TWCC_SUCCESS;  // from here on DAT_STATUS is the source's to answer
  const bool enabling = IsEnable(DG, DAT, MSG);
  session.enabling = enabling;
  const TW_UINT16 rc = CallSource(session, origin, DG, DAT, MSG, pData);
  // The session is looked up again: the call may have run the application's code.
  Session* after = FindSession(id);
  if (after == nullptr) return rc;
  const TSourceState before = after->state;
  after->enabling = false;
  after->state = StateAfter(before, DG, DAT, MSG, rc, pData);
  if (after->state == TSourceState::Open && before != TSourceState::Open) after->events.clear();  // disabled: stale
  if (enabling) {
    const auto early = std::exchange(after->eventsWhileEnabling, {});
    // Reported while it was being enabled: they count once it is, and are void if it is not.
    if (after->state == TSourceState::Enabled) {
      for (const TW_UINT16 event : early) AcceptEvent(id, event);
    }
  }
  return rc;
}

TW_UINT16 Manager::ProcessEvent(TW_UINT32 id, PDCIdentity origin, TDCEvent& event) {
  const auto* message = static_cast<const MSG*>(event.pEvent);
  if (message != nullptr && message->message == kDsmEventMessage) {
    const WPARAM target = message->wParam;
    if (target != id && target <= UINT32_MAX && FindSession(static_cast<TW_UINT32>(target)) != nullptr) {
      // Another open source's event: the application offers it to that source next.
      event.TWMessage = MSG_NULL;
      return TWRC_NOTDSEVENT;
    }
    // This source's, or left over from a source since closed: the manager's either way, and
    // never the application's to dispatch.
    return DeliverEvent(id, event);
  }
  // Any other message (or none: a Linux application polls with a null pEvent) is the
  // application's, or its source's: it goes to the source, and the answer stays the source's,
  // so that nothing the application queued is taken from it.
  event.TWMessage = MSG_NULL;
  const TW_UINT16 rc = Route(id, origin, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event);
  Session* session = FindSession(id);
  if (session == nullptr) return rc;
  // An event waiting for this source rides on the answer, for an application that polls
  // MSG_PROCESSEVENT with its own messages instead of waiting for the manager's.
  if (event.TWMessage == MSG_NULL && !session->events.empty()) {
    event.TWMessage = session->events.front();
    session->events.pop_front();
    if (event.TWMessage == MSG_XFERREADY) session->state = TSourceState::TransferReady;
  }
  // A source may also report a transfer in TWMessage, as Windows sources do: the application
  // is told with this answer.
  if (rc == TWRC_DSEVENT && event.TWMessage == MSG_XFERREADY && session->state == TSourceState::Enabled) {
    session->state = TSourceState::TransferReady;
    std::erase(session->events, TW_UINT16{MSG_XFERREADY});
  }
  // An event whose message could not be posted, or was lost: posted again.
  if (!session->events.empty() && !EventMessageQueued()) PostEventMessage(id);
  return rc;
}

TW_UINT16 Manager::DeliverEvent(TW_UINT32 id, TDCEvent& event) {
  event.TWMessage = MSG_NULL;
  Session* session = FindSession(id);
  if (session == nullptr) return TWRC_DSEVENT;
  if (!session->events.empty()) {
    event.TWMessage = session->events.front();
    session->events.pop_front();
    // Told now: the transfer is ready for the application from here on.
    if (event.TWMessage == MSG_XFERREADY) session->state = TSourceState::TransferReady;
    // One event per message; should the next one's message have been lost, it gets another.
    if (!session->events.empty() && !EventMessageQueued()) PostEventMessage(id);
  }
  return TWRC_DSEVENT;
}

TW_UINT16 Manager::FromSource(TW_UINT32 id, PDCIdentity origin, PDCIdentity dest, TW_UINT32 DG, TW_UINT16 DAT,
                              TW_UINT16 MSG) {
  Session& session = *FindSession(id);
  // The source names itself as it was opened, and the application it was opened for.
  if (origin == nullptr || origin->Id != id) return TWRC_FAILURE;
  if (dest == nullptr || dest->Id != session.application) return TWRC_FAILURE;
  // The only calls a source makes.
  if (DG != DG_CONTROL || DAT != DAT_NULL || !IsSourceEvent(MSG)) return TWRC_FAILURE;
  if (session.state == TSourceState::Open) {
    if (!session.enabling) return TWRC_FAILURE;
    const auto& early = session.eventsWhileEnabling;
    if (MSG == MSG_XFERREADY && std::find(early.begin(), early.end(), MSG) != early.end()) return TWRC_FAILURE;
    session.eventsWhileEnabling.push_back(MSG);
    return TWRC_SUCCESS;
  }
  // MSG_XFERREADY only while enabled (state 5) and once until the application has it.
  if (MSG == MSG_XFERREADY && (session.state != TSourceState::Enabled || Waits(session, MSG))) return TWRC_FAILURE;
  AcceptEvent(id, MSG);
  return TWRC_SUCCESS;
}

void Manager::AcceptEvent(TW_UINT32 id, TW_UINT16 event) {
  if (CallBack(id, event)) return;
  Session& session = *FindSession(id);
  session.events.push_back(event);
  PostEventMessage(id);  // one message for each event
}

TW_UINT16 Manager::RegisterCallback(Session& session, TW_UINT16 DAT, TW_MEMREF pData) {
  if (pData == nullptr) return RefuseFor(session.application, TWCC_BADVALUE, &session);
  session.refused = TWCC_SUCCESS;
  // The caller's record need not be aligned.
  if (DAT == DAT_CALLBACK2) {
    TTWCallback2 record{};
    std::memcpy(&record, pData, sizeof(record));
    session.callback = reinterpret_cast<TDSMEntryProc>(record.CallBackProc);
    session.refCon = record.RefCon;
  } else {
    TTWCallback record{};
    std::memcpy(&record, pData, sizeof(record));
    session.callback = reinterpret_cast<TDSMEntryProc>(record.CallBackProc);
    session.refCon = record.RefCon;
  }
  return TWRC_SUCCESS;
}

bool Manager::CallBack(TW_UINT32 id, TW_UINT16 event) {
  Session* session = FindSession(id);
  if (session == nullptr || session->callback == nullptr) return false;
  // Copies: the callback is the application's code, which may close the session meanwhile.
  TDCIdentity source = session->identity;
  TDCIdentity application = FApplications.at(session->application).identity;
  const TDSMEntryProc callback = session->callback;
  const TSourceState before = session->state;
  // Told now: the transfer is ready for the application once its callback has it.
  if (event == MSG_XFERREADY) session->state = TSourceState::TransferReady;
  const TW_MEMREF refCon = reinterpret_cast<TW_MEMREF>(session->refCon);
  TW_UINT16 rc = TWRC_FAILURE;
  {
    // The application's code, without the lock, as a source's runs: it may hand the event to a
    // thread of its own that calls the manager meanwhile.
    const Released released(*this);
    try {
      rc = callback(&source, &application, DG_CONTROL, DAT_NULL, event, refCon);
    } catch (...) {
      rc = TWRC_FAILURE;
    }
  }
  if (rc == TWRC_SUCCESS) return true;
  // A callback that refuses: the event waits for MSG_PROCESSEVENT, as without one.
  Note("the application's callback refused an event; it waits for MSG_PROCESSEVENT");
  session = FindSession(id);
  if (session != nullptr && event == MSG_XFERREADY && session->state == TSourceState::TransferReady) {
    session->state = before;
  }
  return session == nullptr;  // a session closed by the callback has nothing left to wait for
}

void Manager::WithdrawUntoldTransfer(TW_UINT32 id, PDCIdentity origin) {
  Session& session = *FindSession(id);
  if (session.state != TSourceState::Enabled || !Waits(session, MSG_XFERREADY)) return;
  std::erase(session.events, TW_UINT16{MSG_XFERREADY});
  TDCPendingXfers pending{};
  // Whatever it answers, MSG_DISABLEDS follows; a source that refuses it says so there.
  static_cast<void>(CallSource(session, origin, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending));
}

bool Manager::PostEventMessage(TW_UINT32 id) {
  Session& session = *FindSession(id);
  const ApplicationSession& application = FApplications.at(session.application);
  // No window, or one that is gone: the queue of the thread that opened the manager.
  const bool posted = (application.window != 0 && PostMessageA(application.window, kDsmEventMessage, id, 0)) ||
                      PostThreadMessageA(application.thread, kDsmEventMessage, id, 0);
  if (!posted) {
    Note("cannot post to application " + std::to_string(session.application) +
         "; the event waits for its next MSG_PROCESSEVENT");
  }
  return posted;
}

}  // namespace Pictavo::Dsm
