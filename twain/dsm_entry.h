#pragma once
// The engine's one way to the Data Source Manager. The process-wide variable is bound by the
// component when it loads the manager library; the engine never tests it.
#include "protocol/twain_records.h"

namespace Pictavo {

extern TDSMEntryProc DSM_Entry;

}  // namespace Pictavo
