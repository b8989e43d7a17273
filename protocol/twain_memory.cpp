#include "protocol/twain_memory.h"

#include <limits>

namespace Pictavo {

TTwainMemory::TTwainMemory(const TDCEntryPoint& functions) noexcept {
  if (functions.DSM_MemAllocate && functions.DSM_MemFree && functions.DSM_MemLock && functions.DSM_MemUnlock) {
    FAllocate = functions.DSM_MemAllocate;
    FFree = functions.DSM_MemFree;
    FLock = functions.DSM_MemLock;
    FUnlock = functions.DSM_MemUnlock;
  }
}

TW_HANDLE TTwainMemory::Allocate(std::size_t size) const noexcept {
  if (!FAllocate) return GlobalAlloc(GHND, size);
  if (size > std::numeric_limits<TW_UINT32>::max()) return TW_HANDLE{};  // DSM_MemAllocate takes 32 bits
  return FAllocate(static_cast<TW_UINT32>(size));
}

void TTwainMemory::Free(TW_HANDLE handle) const noexcept {
  if (handle == TW_HANDLE{}) return;
  if (FFree) {
    FFree(handle);
  } else {
    GlobalFree(handle);
  }
}

std::uint8_t* TTwainMemory::Lock(TW_HANDLE handle) const noexcept {
  return static_cast<std::uint8_t*>(FLock ? FLock(handle) : GlobalLock(handle));
}

void TTwainMemory::Unlock(TW_HANDLE handle) const noexcept {
  if (FUnlock) {
    FUnlock(handle);
  } else {
    GlobalUnlock(handle);
  }
}

std::optional<std::size_t> TTwainMemory::KnownSize(TW_HANDLE handle) const noexcept {
#if !defined(_WIN32)
  if (FAllocate) {
    // A heap block of another manager's is no handle of the platform's: the platform's table
    // lookup refuses it without touching it.
    if (GlobalLock(handle) == nullptr) return std::nullopt;
    GlobalUnlock(handle);
  }
#endif
  // Global memory, where a zero-byte block is a block of no bytes.
  return static_cast<std::size_t>(GlobalSize(handle));
}

}  // namespace Pictavo
