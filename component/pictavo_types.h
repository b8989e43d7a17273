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
using TPctRawDataEvent = TClosure<TObject*, std::uint32_t>;  // hDIB: a packed DIB's global memory handle

class TPictavo;

}  // namespace Pictavo
