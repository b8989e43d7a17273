#pragma once
// Which triplets addressed to an open source the manager lets through in which TWAIN state,
// and the state each answer leads to. The manager refuses a triplet sent out of sequence itself
// (TWRC_FAILURE, TWCC_SEQERROR), so a source only ever sees triplets valid in its state.
#include <cstdint>

#include "protocol/twain_records.h"

namespace Pictavo::Dsm {

// The TWAIN states of an open source.
enum class SourceState : std::uint8_t { Open = 4, Enabled = 5, TransferReady = 6, Transferring = 7 };

// A triplet the manager checks: the states it is valid in, one bit per state (bit 4 = state 4).
// Every triplet in the table carries a record, so a null pData is refused as well.
struct TripletRule {
  TW_UINT32 DG;
  TW_UINT16 DAT;
  TW_UINT16 MSG;
  std::uint8_t validStates;
};

// The rule for a triplet, or null for one the manager leaves entirely to the source (in any
// state from 4 to 7).
const TripletRule* FindTripletRule(TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG);

constexpr bool AllowsState(const TripletRule& rule, SourceState state) {
  return (rule.validStates >> static_cast<unsigned>(state) & 1u) != 0;
}

// The state after the source answered `rc`; pData is the triplet's record, already checked
// to be present for the triplets that change the state.
SourceState StateAfter(SourceState state, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG, TW_UINT16 rc,
                       const void* pData);

}  // namespace Pictavo::Dsm
