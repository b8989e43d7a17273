// The one road from the engine to the Data Source Manager.
#include "twain/dsm_entry.h"
#include "twain/twain.h"

namespace Pictavo {

TW_UINT16 TTwain::CallDSM(PDCIdentity pDest, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG, TW_MEMREF pData) {
  // The component binds the entry before it lets the engine talk; a manager library without a
  // "DSM_Entry" export still leaves it nil, and such a request is answered as a refusal
  // rather than crashing the application.
  if (DSM_Entry == nullptr) return TWRC_FAILURE;
  const TW_UINT16 result = DSM_Entry(&AppID, pDest, DG, DAT, MSG, pData);
  FConversation.Observe({DG, DAT, MSG}, result, pData);
  return result;
}

TW_UINT16 TTwain::CallManager(TW_UINT16 DAT, TW_UINT16 MSG, TW_MEMREF pData) {
  return CallDSM(nullptr, DG_CONTROL, DAT, MSG, pData);
}

TW_UINT16 TTwain::CallSource(TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG, TW_MEMREF pData) {
  return CallDSM(&SourceID, DG, DAT, MSG, pData);
}

}  // namespace Pictavo
