// The data source's one export. Windows managers find it by name; the scanner's session answers
// every triplet and never lets an exception out.
#include "dsm/virtual_scanner/virtual_scanner.h"

extern "C" __declspec(dllexport) Pictavo::TW_UINT16 TWAIN_CALL DS_Entry(Pictavo::PDCIdentity pOrigin,
                                                                       Pictavo::TW_UINT32 DG, Pictavo::TW_UINT16 DAT,
                                                                       Pictavo::TW_UINT16 MSG, Pictavo::TW_MEMREF pData) {
  return Pictavo::Dsm::VirtualScannerEntry(pOrigin, DG, DAT, MSG, pData);
}
