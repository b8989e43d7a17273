#include "twain/twain_state.h"

#include "protocol/triplet_states.h"

namespace Pictavo {

void TTwainStateModel::Observe(const TTriplet& triplet, TW_UINT16 result, const void* pData) {
  using enum TTwainState;
  const bool success = result == TWRC_SUCCESS;
  switch (triplet.DAT) {
    // The manager's own requests: an accepted one is where the manager now is.
    case DAT_PARENT:
      if (!success) return;
      if (triplet.MSG == MSG_OPENDSM && FState == ManagerLoaded) FState = ManagerOpen;
      if (triplet.MSG == MSG_CLOSEDSM && FState == ManagerOpen) FState = ManagerLoaded;
      return;
    case DAT_IDENTITY:
      if (!success) return;
      if (triplet.MSG == MSG_OPENDS && FState == ManagerOpen) FState = SourceOpen;
      if (triplet.MSG == MSG_CLOSEDS && FState >= SourceOpen) FState = ManagerOpen;
      return;
    case DAT_EVENT:
      // The source's request counts whatever the return code says.
      if (triplet.MSG == MSG_PROCESSEVENT && pData != nullptr && FState == SourceEnabled &&
          static_cast<const TDCEvent*>(pData)->TWMessage == MSG_XFERREADY) {
        FState = TransferReady;
      }
      return;
    default:
      break;
  }
  // The source's requests move it as the one triplet-state table says; one sent out of the
  // states it belongs to was refused and moved nothing.
  if (FState < SourceOpen) return;
  const auto source = static_cast<TSourceState>(FState);
  const TTripletRule* rule = FindTripletRule(triplet.DG, triplet.DAT, triplet.MSG);
  if (rule != nullptr && !AllowsState(*rule, source)) return;
  if (triplet.DAT == DAT_PENDINGXFERS && pData == nullptr) return;  // no count to read
  FState = static_cast<TTwainState>(StateAfter(source, triplet.DG, triplet.DAT, triplet.MSG, result, pData));
}

void TTwainStateModel::SourceSignalled(TW_UINT16 message) {
  if (message == MSG_XFERREADY && FState == TTwainState::SourceEnabled) FState = TTwainState::TransferReady;
}

}  // namespace Pictavo
