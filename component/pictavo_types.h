#pragma once
// The shared types of the component unit: the setting enumerations, the events and the
// engine's notification messages.
#include <cstdint>

#include "platform/framework/classes.h"
#include "platform/framework/closure.h"
#include "protocol/setting_types.h"
#include "protocol/twain_messages.h"
#include "twain/twain_events.h"

namespace Pictavo {

// Events: the sender is always the component.
// hDIB: a packed DIB's global memory handle, pointer-sized (32 bits on 32-bit Windows).
using TPctRawDataEvent = TClosure<TObject*, THandle>;

class TPictavo;

}  // namespace Pictavo
