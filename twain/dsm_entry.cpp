#include "twain/dsm_entry.h"

namespace Pictavo {

TDSMEntryProc DSM_Entry = nullptr;

}  // namespace Pictavo
