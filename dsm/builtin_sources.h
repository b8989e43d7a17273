#pragma once
// The sources built into the manager library, listed before any source module.
#include <span>

#include "dsm/source_interface.h"

namespace Pictavo::Dsm {

std::span<const TDSEntryProc> BuiltinSources();

}  // namespace Pictavo::Dsm
