#pragma once
// The built-in source "Pictavo Virtual Scanner": a flatbed with a document feeder that scans a
// generated test chart per page. Its entry point, Pictavo::Dsm::VirtualScannerEntry, has
// DS_Entry's signature and is declared with the manager's source interface.
#include <string_view>

#include "dsm/source_interface.h"

namespace Pictavo::Dsm {

constexpr std::string_view kVirtualScannerProductName = "Pictavo Virtual Scanner";

}  // namespace Pictavo::Dsm
