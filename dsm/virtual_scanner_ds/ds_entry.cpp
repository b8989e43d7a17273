// The data source's one export. Managers find it by name (Windows' in twain_32 or twain_64, the
// TWAIN Working Group's on Linux in /usr/local/lib/twain); the scanner's session answers every
// triplet and never lets an exception out.
#include "dsm/virtual_scanner/virtual_scanner.h"

#if defined(_WIN32)
#define PICTAVO_DS_EXPORT __declspec(dllexport)
#else
#define PICTAVO_DS_EXPORT __attribute__((visibility("default")))
#endif

extern "C" PICTAVO_DS_EXPORT Pictavo::TW_UINT16 TWAIN_CALL DS_Entry(Pictavo::PDCIdentity pOrigin, Pictavo::TW_UINT32 DG,
                                                                   Pictavo::TW_UINT16 DAT, Pictavo::TW_UINT16 MSG,
                                                                   Pictavo::TW_MEMREF pData) {
  return Pictavo::Dsm::VirtualScannerEntry(pOrigin, DG, DAT, MSG, pData);
}
