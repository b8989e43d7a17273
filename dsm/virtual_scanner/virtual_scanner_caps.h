#pragma once
// Capability negotiation of the virtual scanner: DG_CONTROL / DAT_CAPABILITY with MSG_GET,
// MSG_GETCURRENT, MSG_GETDEFAULT, MSG_QUERYSUPPORT, MSG_SET and MSG_RESET. Whether the message
// fits the source's state is checked by the caller.
#include "dsm/source_kit/triplet_result.h"
#include "dsm/virtual_scanner/virtual_scanner_settings.h"
#include "protocol/twain_records.h"

namespace Pictavo::Dsm::VirtualScanner {

// What the scanner knows beyond its settings.
struct DeviceFacts {
  bool feederLoaded;
};

// The defaults every session starts from; MSG_GETDEFAULT and MSG_RESET answer them.
const ScannerSettings& DefaultSettings();
TW_UINT16 DefaultBitDepth(TW_UINT16 pixelType);
bool IsCapabilityMessage(TW_UINT16 msg);

// Answers the message for capability.Cap. The answering messages store a new container in
// capability.hContainer (the application frees it) and its type in capability.ConType.
TripletResult NegotiateCapability(TW_UINT16 msg, TTWCapability& capability, ScannerSettings& settings,
                                  const DeviceFacts& facts);

}  // namespace Pictavo::Dsm::VirtualScanner
