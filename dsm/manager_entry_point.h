#pragma once
// The entry points the manager hands out (DAT_ENTRYPOINT): to each source it opens, one of its
// own to call back with; to TWAIN 2 applications, the library's export.
#include <cstddef>

#include "dsm/source_interface.h"

namespace Pictavo::Dsm {

// How many sources can be open at once, each with an entry point of its own.
constexpr std::size_t kSourceCallbackSlots = 64;

// For the source opened in `slot` (below kSourceCallbackSlots): calls through its DSM_Entry
// reach the manager as that slot's, so that a source can speak only as itself, and nobody
// else can speak for it through the library's export.
TDCEntryPoint SourceEntryPoint(std::size_t slot);

// For applications (DAT_ENTRYPOINT / MSG_GET): the export and the memory functions.
TDCEntryPoint ApplicationEntryPoint();

}  // namespace Pictavo::Dsm
