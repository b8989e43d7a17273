#pragma once
// The states of a data source, which triplets addressed to it are valid in which of them, and
// the state each answer leads to, as the TWAIN standard gives them: one table for everyone who
// keeps a source's state (the manager, which refuses a triplet out of sequence before the source
// sees it; the sources themselves; the tests' fake manager). What each of them does with a
// triplet, and with one the table does not list, stays its own decision.
#include <cstdint>

#include "protocol/twain_records.h"

namespace Pictavo {

// The TWAIN states of a source: 3 closed (as a source sees it; the manager keeps no closed
// sources), 4 open, 5 enabled, 6 transfer ready, 7 transferring.
enum class TSourceState : std::uint8_t { Closed = 3, Open = 4, Enabled = 5, TransferReady = 6, Transferring = 7 };

// A triplet with a place in the table: the states it is valid in, one bit per state (bit 4 =
// state 4), and whether it carries a record (every one but the file transfer, whose pData is
// null).
struct TTripletRule {
  TW_UINT32 FDG;
  TW_UINT16 FDAT;
  TW_UINT16 FMSG;
  std::uint8_t FValidStates;
  bool FCarriesRecord = true;
};

// The rule for a triplet, or null for one the table leaves to the source (in any state from
// 4 to 7).
const TTripletRule* FindTripletRule(TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG);

constexpr bool AllowsState(const TTripletRule& rule, TSourceState state) {
  return (rule.FValidStates >> static_cast<unsigned>(state) & 1u) != 0;
}

// Whether a triplet the table lists may be sent in the state; false for one it does not list.
bool ListedAsValidIn(TSourceState state, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG);

// The state after the source answered `rc`; pData is the triplet's record, which must be
// present for the triplets that change the state. MSG_OPENDS opens a closed source and
// MSG_CLOSEDS closes an open one, as a source sees them.
TSourceState StateAfter(TSourceState state, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG, TW_UINT16 rc,
                        const void* pData);

// The move a source makes by itself, not by a triplet: telling the application MSG_XFERREADY
// takes an enabled source to 6. Any other request (MSG_CLOSEDSREQ, MSG_CLOSEDSOK) moves nothing.
constexpr TSourceState StateAfterRequest(TSourceState state, TW_UINT16 request) {
  return request == MSG_XFERREADY && state == TSourceState::Enabled ? TSourceState::TransferReady : state;
}

}  // namespace Pictavo
