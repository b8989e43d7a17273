// The library's one export, and the entry point handed to sources.
#include "dsm/manager.h"
#include "dsm/manager_entry_point.h"

extern "C" __attribute__((visibility("default"))) Pictavo::TW_UINT16 TWAIN_CALL
DSM_Entry(Pictavo::PDCIdentity pOrigin, Pictavo::PDCIdentity pDest, Pictavo::TW_UINT32 DG, Pictavo::TW_UINT16 DAT,
          Pictavo::TW_UINT16 MSG, Pictavo::TW_MEMREF pData) {
  return Pictavo::Dsm::TheManager().Entry(pOrigin, pDest, DG, DAT, MSG, pData);
}

namespace Pictavo::Dsm {
namespace {

// Sources allocate the blocks they hand to the application (a DIB, a container) as Win32
// global memory, which the application frees with GlobalFree. TWAIN gives MemFree and
// MemUnlock no result, so a source cannot be told that its handle was bad.
TW_HANDLE TWAIN_CALL MemAllocate(TW_UINT32 size) { return GlobalAlloc(GHND, size); }
void TWAIN_CALL MemFree(TW_HANDLE handle) { static_cast<void>(GlobalFree(handle)); }
TW_MEMREF TWAIN_CALL MemLock(TW_HANDLE handle) { return GlobalLock(handle); }
void TWAIN_CALL MemUnlock(TW_HANDLE handle) { static_cast<void>(GlobalUnlock(handle)); }

}  // namespace

TDCEntryPoint ManagerEntryPoint() {
  return TDCEntryPoint{sizeof(TDCEntryPoint), &::DSM_Entry, &MemAllocate, &MemFree, &MemLock, &MemUnlock};
}

}  // namespace Pictavo::Dsm
