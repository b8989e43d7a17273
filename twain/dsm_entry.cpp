#include "twain/twain_records.h"

namespace Pictavo {

TDSMEntryProc DSM_Entry = nullptr;

}  // namespace Pictavo
