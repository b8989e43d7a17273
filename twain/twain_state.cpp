#include "twain/twain_state.h"

namespace Pictavo {

void TTwainStateModel::Observe(const TTriplet& triplet, TW_UINT16 result, const void* pData) {
  using enum TTwainState;
  const bool success = result == TWRC_SUCCESS;
  // A request outside the states it belongs to is refused by the manager and changes nothing;
  // each transition below names the state it leaves.
  auto move = [this](TTwainState from, TTwainState to) {
    if (FState == from) FState = to;
  };
  switch (triplet.DAT) {
    case DAT_PARENT:
      if (!success) return;
      if (triplet.MSG == MSG_OPENDSM) move(ManagerLoaded, ManagerOpen);
      if (triplet.MSG == MSG_CLOSEDSM) move(ManagerOpen, ManagerLoaded);
      return;
    case DAT_IDENTITY:
      if (!success) return;
      if (triplet.MSG == MSG_OPENDS) move(ManagerOpen, SourceOpen);
      if (triplet.MSG == MSG_CLOSEDS) move(SourceOpen, ManagerOpen);
      return;
    case DAT_USERINTERFACE:
      // TWRC_CHECKSTATUS leaves the source where it was, as the engine takes it as a refusal.
      if (!success) return;
      if (triplet.MSG == MSG_ENABLEDS) move(SourceOpen, SourceEnabled);
      if (triplet.MSG == MSG_DISABLEDS) move(SourceEnabled, SourceOpen);
      return;
    case DAT_EVENT:
      // The source's request counts whatever the return code says.
      if (triplet.MSG == MSG_PROCESSEVENT && pData != nullptr &&
          static_cast<const TDCEvent*>(pData)->TWMessage == MSG_XFERREADY) {
        move(SourceEnabled, TransferReady);
      }
      return;
    case DAT_IMAGENATIVEXFER:
      // A transfer that ended, with an image or cancelled, waits for MSG_ENDXFER.
      if (result == TWRC_XFERDONE || result == TWRC_CANCEL) move(TransferReady, Transferring);
      return;
    case DAT_PENDINGXFERS:
      if (!success || !(FState == TransferReady || FState == Transferring)) return;
      if (triplet.MSG == MSG_RESET) FState = SourceEnabled;
      if (triplet.MSG == MSG_ENDXFER && pData != nullptr) {
        FState = static_cast<const TDCPendingXfers*>(pData)->Count == 0 ? SourceEnabled : TransferReady;
      }
      return;
    default:
      return;
  }
}

}  // namespace Pictavo
