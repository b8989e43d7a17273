#pragma once
// What the manager gives a source to call back with (DAT_ENTRYPOINT).
#include "dsm/source_interface.h"

namespace Pictavo::Dsm {

TDCEntryPoint ManagerEntryPoint();

}  // namespace Pictavo::Dsm
