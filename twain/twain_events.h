#pragma once
// The event the engine fires itself; its sender is always the owning component.
#include "platform/framework/classes.h"
#include "platform/framework/closure.h"
#include "protocol/twain_records.h"

namespace Pictavo {

using TPctLayoutEvent = TClosure<TObject*, PDCImageLayout>;  // the handler may change the layout in place

}  // namespace Pictavo
