#pragma once
// Scoped ownership of Win32 global memory blocks: the block is freed, and a lock released,
// on every path out of the scope that holds the guard. Declare the block guard before the lock
// guard so that the block is unlocked before it is freed.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/win32.h"

namespace Pictavo {

// Owns a global memory block and frees it when the guard ends (a nil handle is not freed).
class TGlobalBlock {
 public:
  explicit TGlobalBlock(HGLOBAL handle) noexcept : FHandle(handle) {}
  ~TGlobalBlock() {
    if (FHandle) GlobalFree(FHandle);
  }
  TGlobalBlock(const TGlobalBlock&) = delete;
  TGlobalBlock& operator=(const TGlobalBlock&) = delete;

  HGLOBAL Handle() const noexcept { return FHandle; }
  explicit operator bool() const noexcept { return FHandle != HGLOBAL{}; }
  // Hands the block over to a new owner: the guard frees nothing afterwards.
  HGLOBAL Release() noexcept {
    const HGLOBAL handle = FHandle;
    FHandle = HGLOBAL{};
    return handle;
  }

 private:
  HGLOBAL FHandle;
};

// Locks a global memory block for the length of the guard. Bytes() spans exactly the block's
// size as the memory manager knows it (GlobalSize), whatever its contents claim.
class TGlobalLock {
 public:
  explicit TGlobalLock(HGLOBAL handle) noexcept
      : FHandle(handle), FData(handle ? static_cast<std::uint8_t*>(GlobalLock(handle)) : nullptr) {}
  ~TGlobalLock() {
    if (FData) GlobalUnlock(FHandle);
  }
  TGlobalLock(const TGlobalLock&) = delete;
  TGlobalLock& operator=(const TGlobalLock&) = delete;

  explicit operator bool() const noexcept { return FData != nullptr; }
  std::span<std::uint8_t> Bytes() const noexcept {
    return FData ? std::span<std::uint8_t>(FData, GlobalSize(FHandle)) : std::span<std::uint8_t>();
  }

 private:
  HGLOBAL FHandle;
  std::uint8_t* FData;
};

}  // namespace Pictavo
