#pragma once
// The built-in source "Pictavo Virtual Scanner": a flatbed with a document feeder that scans a
// generated test chart per page. Its entry point, Pictavo::Dsm::VirtualScannerEntry, has
// DS_Entry's signature.
#include <string_view>

#include "dsm/source_interface.h"

namespace Pictavo::Dsm {

constexpr std::string_view kVirtualScannerProductName = "Pictavo Virtual Scanner";

// The scanner's DS_Entry: one session at a time, on the application's thread.
TW_UINT16 TWAIN_CALL VirtualScannerEntry(PDCIdentity pOrigin, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG,
                                         TW_MEMREF pData);

}  // namespace Pictavo::Dsm
