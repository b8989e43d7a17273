#pragma once
// The TWAIN state of the engine's conversation as the engine knows it, in one place.
//
// Every request the engine sends passes Observe with the answer it got, so the state follows
// what the manager and the source have accepted, never what the engine hoped for: a refused
// request changes nothing. The source's states 4 to 7 move by the one triplet-state table
// (protocol/triplet_states.h); the manager's 2 and 3, and the transfer a source announces in
// its event, are the engine's own to follow. The transfer loop, its bounds, a stop asked for by the application
// and the way down after a failure are all decided on this state.
//
// The flags DSMOpen, DSOpen and DSEnabled stay the engine's documented view of states 2 to 5.
// They agree with this model while every request succeeds; after a refused close they keep
// their documented meaning (DCCloseDSM clears DSMOpen whatever the manager said), while this
// model still tells where the manager and the source really are.
#include <cstdint>

#include "protocol/twain_records.h"

namespace Pictavo {

// The states of the TWAIN standard, numbered as TSourceState numbers 4 to 7. State 1 (no
// manager library) is the component's business: no engine talks then, so an engine starts in
// state 2.
enum class TTwainState : std::uint8_t {
  PreSession = 1,
  ManagerLoaded = 2,
  ManagerOpen = 3,
  SourceOpen = 4,
  SourceEnabled = 5,
  TransferReady = 6,
  Transferring = 7,
};

// One request as the manager sees it.
struct TTriplet {
  TW_UINT32 DG = 0;
  TW_UINT16 DAT = 0;
  TW_UINT16 MSG = 0;
  bool operator==(const TTriplet&) const = default;
};

class TTwainStateModel {
 public:
  TTwainState State() const { return FState; }

  // Follows one request and its answer; pData as it was sent (the answer's data is read from
  // it for the requests whose outcome lies there: the source's event, the pending count).
  void Observe(const TTriplet& triplet, TW_UINT16 result, const void* pData);
  // A TWAIN 2 source's event, heard through the callback instead of MSG_PROCESSEVENT.
  void SourceSignalled(TW_UINT16 message);

 private:
  TTwainState FState = TTwainState::ManagerLoaded;
};

}  // namespace Pictavo
