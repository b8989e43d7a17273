// The manager's own triplets: opening and closing it, listing and choosing sources, opening
// and closing them.
#include "dsm/manager.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "dsm/builtin_sources.h"
#include "dsm/default_source_store.h"
#include "dsm/manager_entry_point.h"
#include "dsm/terminal.h"
#include "dsm/user_select.h"
#include "platform/immortal.h"
#include "protocol/record_string.h"

namespace Pictavo::Dsm {

Manager& TheManager() {
  static Immortal<Manager> manager;
  return manager.Get();
}

Manager::Locked::Locked(Manager& manager) : FManager(manager) {
  FManager.FMutex.lock();
  ++FManager.FLockDepth;
}

Manager::Locked::~Locked() {
  --FManager.FLockDepth;
  FManager.FMutex.unlock();
}

Manager::Released::Released(Manager& manager) : FManager(manager), FDepth(std::exchange(manager.FLockDepth, 0)) {
  for (int i = 0; i < FDepth; ++i) FManager.FMutex.unlock();
}

Manager::Released::~Released() {
  for (int i = 0; i < FDepth; ++i) FManager.FMutex.lock();
  FManager.FLockDepth = FDepth;
}

TW_UINT16 Manager::Entry(PDCIdentity pOrigin, PDCIdentity pDest, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG,
                         TW_MEMREF pData) {
  const Locked lock(*this);
  try {
    return Dispatch(pOrigin, pDest, DG, DAT, MSG, pData);
  } catch (const std::bad_alloc&) {
    return RefuseFor(pOrigin != nullptr ? pOrigin->Id : 0, TWCC_LOWMEMORY);
  } catch (...) {
    return RefuseFor(pOrigin != nullptr ? pOrigin->Id : 0, TWCC_BUMMER);
  }
}

TW_UINT16 Manager::SourceEntry(std::size_t slot, PDCIdentity pOrigin, PDCIdentity pDest, TW_UINT32 DG,
                               TW_UINT16 DAT, TW_UINT16 MSG, TW_MEMREF pData) {
  const Locked lock(*this);
  // A source has no DAT_STATUS to ask why; the answer says enough, and a call that does not
  // come from the source opened in this slot must not change what the manager keeps.
  static_cast<void>(pData);
  if (slot >= FSlots.size() || FSlots[slot] == 0) return TWRC_FAILURE;
  try {
    return FromSource(FSlots[slot], pOrigin, pDest, DG, DAT, MSG);
  } catch (...) {
    return TWRC_FAILURE;
  }
}

std::string Manager::BrokenInvariant() {
  const Locked lock(*this);
  if (FApplications.empty() != !FCatalogue.has_value()) return "the source list does not follow the applications";
  std::size_t slotsTaken = 0;
  for (const TW_UINT32 id : FSlots) slotsTaken += id != 0 ? 1 : 0;
  if (slotsTaken != FSessions.size()) return "slots and sessions differ in number";
  for (const auto& [id, session] : FSessions) {
    const std::string which = "source " + std::to_string(id) + ": ";
    if (!FApplications.contains(session.application)) return which + "its application has closed the manager";
    if (FApplications.contains(id)) return which + "its Id is an application's too";
    if (session.slot >= FSlots.size() || FSlots[session.slot] != id) return which + "its slot is not its own";
    if (!FCatalogue || session.source >= FCatalogue->Size()) return which + "it is not in the source list";
    if (session.identity.Id != id) return which + "its identity has another Id";
    const auto state = static_cast<unsigned>(session.state);
    if (state < 4 || state > 7) return which + "its state is " + std::to_string(state);
    if (session.state == TSourceState::Open && !session.events.empty()) return which + "events wait while disabled";
    if (session.enabling || !session.eventsWhileEnabling.empty()) return which + "still being enabled";
    const auto ready = std::count(session.events.begin(), session.events.end(), TW_UINT16{MSG_XFERREADY});
    if (ready > 1) return which + "MSG_XFERREADY waits twice";
    if (ready == 1 && session.state != TSourceState::Enabled) return which + "MSG_XFERREADY waits outside state 5";
    for (const auto& [other, otherSession] : FSessions) {
      if (other != id && otherSession.source == session.source) return which + "its source is open twice";
    }
  }
  return {};
}

bool Manager::Idle() {
  const Locked lock(*this);
  return FApplications.empty() && FSessions.empty() && !FCatalogue;
}

TW_UINT16 Manager::Dispatch(PDCIdentity origin, PDCIdentity dest, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG,
                            TW_MEMREF pData) {
  if (origin == nullptr) return RefuseFor(0, TWCC_BADVALUE);
  // Sources call back through entry points of their own (SourceEntry): whoever calls here is
  // an application, whatever Id it gives.
  // Copied out: TWAIN records are packed, so the field need not be aligned for a reference.
  const TW_UINT32 originId = origin->Id;
  const TW_UINT32 application = FApplications.contains(originId) ? originId : 0;
  if (DG == DG_CONTROL && DAT == DAT_PARENT) {
    if (MSG == MSG_OPENDSM) return OpenDSM(origin, pData);
    if (MSG == MSG_CLOSEDSM) return CloseDSM(application);
    return RefuseFor(application, TWCC_BADPROTOCOL);
  }
  if (DG == DG_CONTROL && DAT == DAT_ENTRYPOINT) return EntryPointTriplet(application, MSG, pData);
  if (DG == DG_CONTROL && DAT == DAT_IDENTITY) {
    return IdentityTriplet(application, origin, MSG, static_cast<PDCIdentity>(pData));
  }
  if (DG == DG_CONTROL && DAT == DAT_STATUS) {
    const Session* session = dest != nullptr ? FindSession(dest->Id) : nullptr;
    if (application == 0 || session == nullptr || session->application != application) {
      if (MSG != MSG_GET) return RefuseFor(application, TWCC_BADPROTOCOL);
      return AnswerStatus(ManagerCondition(application), pData);
    }
  }
  return ToSource(application, origin, dest, DG, DAT, MSG, pData);
}

TW_UINT16 Manager::OpenDSM(PDCIdentity origin, const void* parentWindow) {
  if (FindApplication(origin->Id) != nullptr) return RefuseFor(origin->Id, TWCC_SEQERROR);
  // Until there is a list: while the lock is let go, another thread's last CloseDSM may drop
  // the one just kept.
  while (!FCatalogue) {
    // The sources are asked for their identities without the lock.
    std::optional<SourceCatalogue> found;
    {
      const Released released(*this);
      found = SourceCatalogue::Discover(BuiltinSources(), FindSourceModuleDirectory(), FindStandardSourceDirectory());
    }
    if (!FCatalogue) {  // else another thread's session found them meanwhile
      std::swap(FCatalogue, found);
      // Numbered under the lock: no application or open source has any of these Ids.
      FCatalogue->NumberSources([this] { return NextId(); });
    }
    const Released released(*this);
    found.reset();  // modules unloaded run code of theirs, so never under the lock
  }
  if (FindApplication(origin->Id) != nullptr) return RefuseFor(origin->Id, TWCC_SEQERROR);
  ApplicationSession application;
  // A whole window handle, as wide as a pointer; the caller's variable need not be aligned. A
  // null pData, which Linux applications send for want of a window, is no window: events go to
  // the queue of the thread that opened the manager, or to the application's callback.
  THandle window = 0;
  if (parentWindow != nullptr) std::memcpy(&window, parentWindow, sizeof(window));
  application.window = HandleFromValue<HWND>(window);
  application.thread = GetCurrentThreadId();
  origin->Id = NextId();
  if ((origin->SupportedGroups & DF_APP2) != 0) origin->SupportedGroups |= DF_DSM2;
  application.identity = *origin;
  FApplications.emplace(TW_UINT32{origin->Id}, application);
  return TWRC_SUCCESS;
}

TW_UINT16 Manager::CloseDSM(TW_UINT32 application) {
  if (application == 0) return RefuseFor(0, TWCC_SEQERROR);
  for (const auto& [id, session] : FSessions) {
    if (session.application == application) return RefuseFor(application, TWCC_SEQERROR);
  }
  FApplications.erase(application);
  // Modules are unloaded with the last session, and found afresh with the next one; without
  // the lock, since unloading runs code of theirs.
  if (FApplications.empty()) {
    std::optional<SourceCatalogue> dropped = std::exchange(FCatalogue, std::nullopt);
    const Released released(*this);
    dropped.reset();
  }
  return TWRC_SUCCESS;
}

// TWAIN 2: an application that declared DF_APP2 (and was answered DF_DSM2) takes the entry
// point and the memory functions from the manager, in any state from 3 on. The record must
// say that it is whole: nothing is written past the Size the application gives.
TW_UINT16 Manager::EntryPointTriplet(TW_UINT32 application, TW_UINT16 MSG, TW_MEMREF pData) {
  if (application == 0) return RefuseFor(0, TWCC_SEQERROR);
  if (MSG != MSG_GET) return RefuseFor(application, TWCC_BADPROTOCOL);
  if ((FApplications.at(application).identity.SupportedGroups & DF_APP2) == 0) {
    return RefuseFor(application, TWCC_BADPROTOCOL);
  }
  if (pData == nullptr) return RefuseFor(application, TWCC_BADVALUE);
  TW_UINT32 size = 0;  // the caller's record need not be aligned
  std::memcpy(&size, pData, sizeof(size));
  if (size < sizeof(TDCEntryPoint)) return RefuseFor(application, TWCC_BADVALUE);
  const TDCEntryPoint entryPoint = ApplicationEntryPoint();
  std::memcpy(pData, &entryPoint, sizeof(entryPoint));
  return TWRC_SUCCESS;
}

TW_UINT16 Manager::IdentityTriplet(TW_UINT32 application, PDCIdentity origin, TW_UINT16 MSG, PDCIdentity identity) {
  if (application == 0) return RefuseFor(0, TWCC_SEQERROR);
  if (identity == nullptr) return RefuseFor(application, TWCC_BADVALUE);
  switch (MSG) {
    case MSG_GETFIRST:
      FApplications.at(application).nextListed = 0;
      return GetNext(application, *identity);
    case MSG_GETNEXT:
      return GetNext(application, *identity);
    case MSG_GETDEFAULT:
      if (FCatalogue->Empty()) return RefuseFor(application, TWCC_NODS);
      *identity = FCatalogue->At(DefaultSource()).identity;
      return TWRC_SUCCESS;
    case MSG_USERSELECT:
      if (FCatalogue->Empty()) return RefuseFor(application, TWCC_NODS);
      return UserSelect(*identity);
    case MSG_OPENDS:
      return OpenDS(application, origin, *identity);
    case MSG_CLOSEDS:
      return CloseDS(application, origin, *identity);
    default:
      return RefuseFor(application, TWCC_BADPROTOCOL);
  }
}

TW_UINT16 Manager::GetNext(TW_UINT32 application, TDCIdentity& identity) {
  auto& next = FApplications.at(application).nextListed;
  if (!next) return RefuseFor(application, TWCC_SEQERROR);
  if (*next >= FCatalogue->Size()) return TWRC_ENDOFLIST;
  identity = FCatalogue->At((*next)++).identity;
  return TWRC_SUCCESS;
}

std::size_t Manager::DefaultSource() const {
  if (const auto remembered = ReadRememberedDefault()) {
    if (const auto index = FCatalogue->FindByName(*remembered)) return *index;
  }
  return 0;
}

TW_UINT16 Manager::UserSelect(TDCIdentity& identity) {
  const std::size_t byDefault = DefaultSource();
  if (!CanAskUser()) {
    identity = FCatalogue->At(byDefault).identity;
    return TWRC_SUCCESS;
  }
  // The list starts at the source the application offers (GETDEFAULT's answer, usually).
  const std::size_t offered = FCatalogue->FindByName(RecordString(identity.ProductName)).value_or(byDefault);
  std::vector<std::string_view> names;
  for (std::size_t i = 0; i < FCatalogue->Size(); ++i) names.push_back(RecordString(FCatalogue->At(i).identity.ProductName));
  const auto chosen = AskUserToChoose(names, offered, STDIN_FILENO, STDERR_FILENO);
  if (!chosen) return TWRC_CANCEL;
  RememberDefault(names[*chosen]);
  identity = FCatalogue->At(*chosen).identity;
  return TWRC_SUCCESS;
}

TW_UINT16 Manager::OpenDS(TW_UINT32 application, PDCIdentity origin, TDCIdentity& identity) {
  if (FCatalogue->Empty()) return RefuseFor(application, TWCC_NODS);
  const std::string_view name = RecordString(identity.ProductName);
  // A listed identity names its source by Id; otherwise the name does (the default for none).
  auto source = identity.Id != 0 ? FCatalogue->FindById(identity.Id) : std::nullopt;
  if (!source) source = name.empty() ? std::optional(DefaultSource()) : FCatalogue->FindByName(name);
  if (!source) return RefuseFor(application, TWCC_NODS);
  for (const auto& [id, session] : FSessions) {
    if (session.source == *source) return RefuseFor(application, TWCC_MAXCONNECTIONS);
  }
  std::optional<std::size_t> slot;
  for (std::size_t i = 0; i < FSlots.size() && !slot; ++i) {
    const std::size_t candidate = (FNextSlot + i) % FSlots.size();
    if (FSlots[candidate] == 0) slot = candidate;
  }
  if (!slot) return RefuseFor(application, TWCC_MAXCONNECTIONS);
  const InstalledSource installed = FCatalogue->At(*source);  // a copy: the catalogue may go while the source runs
  const TW_UINT32 id = installed.identity.Id;  // the Id it was listed with
  Session session;
  session.application = application;
  session.source = *source;
  session.slot = *slot;
  session.identity = FCatalogue->At(*source).identity;
  session.identity.Id = id;
  const TDCIdentity opened = session.identity;
  // Registered first: the source may call back while it opens.
  FSessions.emplace(id, std::move(session));
  FSlots[*slot] = id;
  FNextSlot = (*slot + 1) % FSlots.size();
  TDCEntryPoint entryPoint = SourceEntryPoint(*slot);
  // A TWAIN 1 source that takes no entry point cannot report events; whether it needs to is
  // its affair. A TWAIN 2 source that refuses it is not opened: it would hand out memory and
  // report events without the manager's functions.
  const TW_UINT16 took = RunSource(installed, origin, opened, DG_CONTROL, DAT_ENTRYPOINT, MSG_SET, &entryPoint);
  TDCIdentity given = opened;  // the source's copy: what it writes there does not change ours
  const bool twain2 = (installed.identity.SupportedGroups & DF_DS2) != 0;
  if ((twain2 && took != TWRC_SUCCESS) ||
      RunSource(installed, origin, opened, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &given) != TWRC_SUCCESS) {
    const TW_UINT16 why = ConditionOf(installed, origin, opened);
    if (const Session* failed = FindSession(id)) FSlots[failed->slot] = 0;
    FSessions.erase(id);
    return RefuseFor(application, why);
  }
  identity = opened;
  return TWRC_SUCCESS;
}

TW_UINT16 Manager::CloseDS(TW_UINT32 application, PDCIdentity origin, const TDCIdentity& identity) {
  Session* session = FindSession(identity.Id);
  if (session == nullptr || session->application != application) {
    return RefuseFor(application, TWCC_SEQERROR);  // not open: state 3 for it
  }
  if (session->state != TSourceState::Open) return RefuseFor(application, TWCC_SEQERROR, session);
  session->refused = TWCC_SUCCESS;
  TDCIdentity given = session->identity;
  const TW_UINT16 rc = CallSource(*session, origin, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &given);
  if (rc == TWRC_SUCCESS) {
    // Looked up again: the source may have called back meanwhile.
    if (const Session* closed = FindSession(identity.Id)) FSlots[closed->slot] = 0;
    FSessions.erase(TW_UINT32{identity.Id});
  }
  return rc;
}

ApplicationSession* Manager::FindApplication(TW_UINT32 id) {
  const auto it = FApplications.find(id);
  return it == FApplications.end() ? nullptr : &it->second;
}

Session* Manager::FindSession(TW_UINT32 id) {
  const auto it = FSessions.find(id);
  return it == FSessions.end() ? nullptr : &it->second;
}

TW_UINT16 Manager::CallSource(const Session& session, PDCIdentity origin, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG,
                              TW_MEMREF pData) {
  return RunSource(FCatalogue->At(session.source), origin, session.identity, DG, DAT, MSG, pData);
}

TW_UINT16 Manager::RunSource(InstalledSource source, PDCIdentity origin, TDCIdentity self, TW_UINT32 DG,
                             TW_UINT16 DAT, TW_UINT16 MSG, TW_MEMREF pData) {
  // Copies, taken under the lock: meanwhile the application's code or another thread may close
  // the session, or the manager; the copy keeps the source's module loaded until it returns.
  const Released released(*this);
  return source.Call(origin, self, DG, DAT, MSG, pData);
}

// A source that failed and claims success is reported as having failed all the same.
TW_UINT16 Manager::ConditionOf(const InstalledSource& source, PDCIdentity origin, const TDCIdentity& self) {
  TDCStatus status{};
  if (RunSource(source, origin, self, DG_CONTROL, DAT_STATUS, MSG_GET, &status) == TWRC_SUCCESS &&
      status.ConditionCode != TWCC_SUCCESS) {
    return status.ConditionCode;
  }
  return TWCC_BUMMER;
}

TW_UINT16 Manager::RefuseFor(TW_UINT32 application, TW_UINT16 code, Session* only) {
  ApplicationSession* caller = FindApplication(application);
  if (caller == nullptr) return Refuse(FUnknownCallerCondition, code);
  caller->condition = code;
  for (auto& [id, session] : FSessions) {
    if (session.application == application && (only == nullptr || &session == only)) session.refused = code;
  }
  return TWRC_FAILURE;
}

TW_UINT16& Manager::ManagerCondition(TW_UINT32 application) {
  ApplicationSession* caller = FindApplication(application);
  return caller != nullptr ? caller->condition : FUnknownCallerCondition;
}

TW_UINT32 Manager::NextId() {
  // Ids are not reused while the counter lasts, so a stale identity names nothing.
  while (FNextId == 0 || FApplications.contains(FNextId) || FSessions.contains(FNextId) ||
         (FCatalogue && FCatalogue->FindById(FNextId))) {
    ++FNextId;
  }
  return FNextId++;
}

}  // namespace Pictavo::Dsm
