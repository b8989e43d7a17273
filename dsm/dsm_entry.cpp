// The library's one export, and the entry points handed to sources and applications.
#include <array>
#include <utility>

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

template <std::size_t Slot>
TW_UINT16 TWAIN_CALL SourceCallback(PDCIdentity pOrigin, PDCIdentity pDest, TW_UINT32 DG, TW_UINT16 DAT,
                                    TW_UINT16 MSG, TW_MEMREF pData) {
  return TheManager().SourceEntry(Slot, pOrigin, pDest, DG, DAT, MSG, pData);
}

template <std::size_t... Slots>
constexpr std::array<TDSMEntryProc, sizeof...(Slots)> MakeSourceCallbacks(std::index_sequence<Slots...>) {
  return {&SourceCallback<Slots>...};
}

constexpr auto kSourceCallbacks = MakeSourceCallbacks(std::make_index_sequence<kSourceCallbackSlots>());

TDCEntryPoint EntryPointWith(TDSMEntryProc entry) {
  return TDCEntryPoint{sizeof(TDCEntryPoint), entry, &MemAllocate, &MemFree, &MemLock, &MemUnlock};
}

}  // namespace

TDCEntryPoint SourceEntryPoint(std::size_t slot) { return EntryPointWith(kSourceCallbacks.at(slot)); }

TDCEntryPoint ApplicationEntryPoint() { return EntryPointWith(&::DSM_Entry); }

}  // namespace Pictavo::Dsm
