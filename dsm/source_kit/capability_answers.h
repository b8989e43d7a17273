#pragma once
// The answers a source gives to DG_CONTROL / DAT_CAPABILITY, as values and as the container the
// application receives. What each capability answers stays the source's own (its rule table:
// dsm/source_kit/capability_negotiation.h).
#include <span>

#include "dsm/source_kit/handed_memory.h"
#include "dsm/source_kit/triplet_result.h"
#include "protocol/capability_container.h"

namespace Pictavo::Dsm {

TCapabilityValues OneValue(TW_UINT16 itemType, TW_UINT32 current, TW_UINT32 defaultValue);
// An enumeration of TW_UINT16 items; current and default are values, not indexes.
TCapabilityValues Enumeration(std::span<const TW_UINT16> values, TW_UINT16 current, TW_UINT16 defaultValue);
// A TW_FIX32 item of the value.
TW_UINT32 Fix32Item(double value);
// A fact as a TW_FIX32 one-value, its own default.
TCapabilityValues Fix32OneValue(double value);
// A range of TW_FIX32 values.
TCapabilityValues Fix32Range(double minimum, double maximum, double step, double defaultValue, double current);

// MSG_GETCURRENT and MSG_GETDEFAULT answer one value; an array is its own current value.
TCapabilityValues SingleValue(const TCapabilityValues& full, bool wantDefault);
// MSG_QUERYSUPPORT: every capability can be read; one that can be set can be reset.
TCapabilityValues SupportedOperations(bool settable);

// Stores a new container of the answer in capability.hContainer (the application frees it)
// and its type in capability.ConType.
TripletResult GiveAnswer(TTWCapability& capability, const TCapabilityValues& answer, const HandedMemory& memory);

}  // namespace Pictavo::Dsm
