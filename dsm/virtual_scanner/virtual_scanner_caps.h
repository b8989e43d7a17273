#pragma once
// Capability negotiation of the virtual scanner: DG_CONTROL / DAT_CAPABILITY with MSG_GET,
// MSG_GETCURRENT, MSG_GETDEFAULT, MSG_QUERYSUPPORT, MSG_SET and MSG_RESET: the scanner's table
// of capability rules.
#include "dsm/source_kit/handed_memory.h"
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

// Answers the message for capability.Cap over the scanner's rules
// (dsm/source_kit/capability_negotiation.h).
TripletResult NegotiateCapability(TW_UINT16 msg, TTWCapability& capability, ScannerSettings& settings,
                                  const DeviceFacts& facts, const HandedMemory& memory);

}  // namespace Pictavo::Dsm::VirtualScanner
