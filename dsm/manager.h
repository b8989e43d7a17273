#pragma once
// The Data Source Manager: the applications that opened it, the sources they opened, and the
// TWAIN states of both. One per process (TheManager()), reached through DSM_Entry by applications
// and through their own entry points by the sources (manager_entry_point.h).
//
// States: an application is in state 2 until MSG_OPENDSM and in state 3 while the manager is
// open for it; each source it opened is in state 4 to 7 (protocol/triplet_states.h). A triplet out
// of sequence is refused with TWRC_FAILURE and TWCC_SEQERROR.
//
// Conditions for DAT_STATUS: a refusal by the manager is kept where the application will ask
// for it: as the manager's condition of that application (of callers not yet known, before
// MSG_OPENDSM), and with the source the triplet was for; a refusal of one of the manager's
// own triplets also with every source the application has open, until that source answers a
// triplet again: applications ask their source why anything failed. Reading a kept condition
// clears it. A status request naming no open source of the caller (Id 0, or a source already
// closed) answers the manager's condition, because an application asks about its source even
// when the manager refused to open it.
#include <array>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dsm/manager_entry_point.h"
#include "dsm/source_catalogue.h"
#include "dsm/source_interface.h"
#include "protocol/triplet_states.h"

namespace Pictavo::Dsm {

struct ApplicationSession {
  TDCIdentity identity{};
  HWND window = 0;     // the parent window given at MSG_OPENDSM: events are posted to it
  DWORD thread = 0;    // the thread that opened the manager: events go to its queue without a window
  TW_UINT16 condition = TWCC_SUCCESS;
  std::optional<std::size_t> nextListed;  // MSG_GETNEXT's position, set by MSG_GETFIRST
};

// An open source. Its state is the one the application knows of: a transfer the source has
// reported is ready (state 6) once MSG_PROCESSEVENT has handed MSG_XFERREADY over.
struct Session {
  TW_UINT32 application = 0;
  std::size_t source = 0;  // in the catalogue
  std::size_t slot = 0;    // its entry point (manager_entry_point.h)
  TDCIdentity identity{};  // as given to the application, with the Id assigned
  TSourceState state = TSourceState::Open;
  bool enabling = false;                     // inside MSG_ENABLEDS: events wait for its answer
  std::vector<TW_UINT16> eventsWhileEnabling;
  std::deque<TW_UINT16> events;              // waiting for MSG_PROCESSEVENT
  TW_UINT16 refused = TWCC_SUCCESS;          // the manager's last refusal, until the source answers
  // The application's callback for this source (DAT_CALLBACK / DAT_CALLBACK2): events go
  // through it instead of waiting for MSG_PROCESSEVENT.
  TDSMEntryProc callback = nullptr;
  TW_UINTPTR refCon = 0;
};

class Manager {
 public:
  // A call through the library's export: always an application's.
  TW_UINT16 Entry(PDCIdentity pOrigin, PDCIdentity pDest, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG,
                  TW_MEMREF pData);
  // A call through the entry point of that slot: only the source opened there, naming itself
  // with the identity it was opened with, is heard.
  TW_UINT16 SourceEntry(std::size_t slot, PDCIdentity pOrigin, PDCIdentity pDest, TW_UINT32 DG, TW_UINT16 DAT,
                        TW_UINT16 MSG, TW_MEMREF pData);

  // Self-checks, for the fuzz targets: the first rule the manager's records break ("" when
  // they keep every one), and whether it is back where it started (no application, no source,
  // no modules).
  std::string BrokenInvariant();
  bool Idle();

 private:
  TW_UINT16 Dispatch(PDCIdentity origin, PDCIdentity dest, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG,
                     TW_MEMREF pData);

  // The manager's own triplets (manager.cpp).
  TW_UINT16 OpenDSM(PDCIdentity origin, const void* parentWindow);
  TW_UINT16 CloseDSM(TW_UINT32 application);
  TW_UINT16 EntryPointTriplet(TW_UINT32 application, TW_UINT16 MSG, TW_MEMREF pData);
  TW_UINT16 IdentityTriplet(TW_UINT32 application, PDCIdentity origin, TW_UINT16 MSG, PDCIdentity identity);
  TW_UINT16 GetNext(TW_UINT32 application, TDCIdentity& identity);
  TW_UINT16 UserSelect(TDCIdentity& identity);
  TW_UINT16 OpenDS(TW_UINT32 application, PDCIdentity origin, TDCIdentity& identity);
  TW_UINT16 CloseDS(TW_UINT32 application, PDCIdentity origin, const TDCIdentity& identity);
  std::size_t DefaultSource() const;

  // Triplets for sources, and what sources report (manager_sources.cpp).
  TW_UINT16 ToSource(TW_UINT32 application, PDCIdentity origin, PDCIdentity dest, TW_UINT32 DG, TW_UINT16 DAT,
                     TW_UINT16 MSG, TW_MEMREF pData);
  TW_UINT16 Route(TW_UINT32 session, PDCIdentity origin, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG,
                  TW_MEMREF pData);
  TW_UINT16 ProcessEvent(TW_UINT32 session, PDCIdentity origin, TDCEvent& event);
  TW_UINT16 DeliverEvent(TW_UINT32 session, TDCEvent& event);
  TW_UINT16 FromSource(TW_UINT32 session, PDCIdentity origin, PDCIdentity dest, TW_UINT32 DG, TW_UINT16 DAT,
                       TW_UINT16 MSG);
  void AcceptEvent(TW_UINT32 session, TW_UINT16 event);
  // Hands the event to the application's callback; false when it has none or refused it.
  bool CallBack(TW_UINT32 session, TW_UINT16 event);
  TW_UINT16 RegisterCallback(Session& session, TW_UINT16 DAT, TW_MEMREF pData);
  // False when neither the window nor the thread took the message.
  bool PostEventMessage(TW_UINT32 session);
  // Before MSG_DISABLEDS: a transfer the source reported but the application never heard of
  // is withdrawn from the source (MSG_RESET), so that the source is where the application
  // believes it is.
  void WithdrawUntoldTransfer(TW_UINT32 session, PDCIdentity origin);

  ApplicationSession* FindApplication(TW_UINT32 id);
  Session* FindSession(TW_UINT32 id);
  TW_UINT16 CallSource(const Session& session, PDCIdentity origin, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG,
                       TW_MEMREF pData);
  // Every call into a source's code: with the manager's lock released (see Released).
  TW_UINT16 RunSource(InstalledSource source, PDCIdentity origin, TDCIdentity self, TW_UINT32 DG, TW_UINT16 DAT,
                      TW_UINT16 MSG, TW_MEMREF pData);
  // The condition behind a source's refusal, asked of the source itself.
  TW_UINT16 ConditionOf(const InstalledSource& source, PDCIdentity origin, const TDCIdentity& self);
  TW_UINT16& ManagerCondition(TW_UINT32 application);
  // Refuses a triplet of that application (0: a caller not known): keeps `code` as its
  // manager's condition and with `only` that source, or with each of its open sources.
  TW_UINT16 RefuseFor(TW_UINT32 application, TW_UINT16 code, Session* only = nullptr);
  TW_UINT32 NextId();

  // The lock over the manager's records: taken for each call (recursively: a source calls back
  // from inside the triplet the manager passed it, on the same thread), and released, at every
  // depth, while a source's code runs: a source may wait for a thread of its own that calls
  // the manager meanwhile. Whatever a source's call may have changed is looked up afresh after it.
  class Locked {
   public:
    explicit Locked(Manager& manager);
    ~Locked();
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

   private:
    Manager& FManager;
  };
  class Released {
   public:
    explicit Released(Manager& manager);  // the calling thread holds the lock
    ~Released();
    Released(const Released&) = delete;
    Released& operator=(const Released&) = delete;

   private:
    Manager& FManager;
    int FDepth;
  };
  std::recursive_mutex FMutex;
  int FLockDepth = 0;  // how often the thread holding FMutex took it
  std::optional<SourceCatalogue> FCatalogue;  // while any application has the manager open
  std::map<TW_UINT32, ApplicationSession> FApplications;
  std::map<TW_UINT32, Session> FSessions;
  std::array<TW_UINT32, kSourceCallbackSlots> FSlots{};  // the session in each slot, 0 for none
  std::size_t FNextSlot = 0;  // slots are taken in turn, so a closed source's slot rests a while
  TW_UINT16 FUnknownCallerCondition = TWCC_SUCCESS;  // refusals of callers that have not opened the manager
  TW_UINT32 FNextId = 1;
};

// Never destroyed: an application may still close its sources from a static destructor that
// runs after this library's, and a source left open keeps its module loaded.
Manager& TheManager();

// Refuses a triplet: keeps `code` where DAT_STATUS will find it.
inline TW_UINT16 Refuse(TW_UINT16& condition, TW_UINT16 code) {
  condition = code;
  return TWRC_FAILURE;
}

// DAT_STATUS for a kept condition: hands it over and clears it, so that it is reported once.
// Without a record there is nowhere to answer; the condition stays for a proper request.
inline TW_UINT16 AnswerStatus(TW_UINT16& condition, TW_MEMREF pData) {
  if (pData == nullptr) return TWRC_FAILURE;
  auto& status = *static_cast<TDCStatus*>(pData);
  status.ConditionCode = std::exchange(condition, TWCC_SUCCESS);
  status.Reserved = 0;
  return TWRC_SUCCESS;
}

}  // namespace Pictavo::Dsm
