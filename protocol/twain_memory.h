#pragma once
// The memory a TWAIN conversation hands over: the manager's memory functions, once a TWAIN 2
// manager has given them (DAT_ENTRYPOINT), and Win32 global memory with a TWAIN 1 manager.
// Every block an application gives a source, or a source an application, goes through one
// TTwainMemory, so that both sides allocate, lock and free it the same way.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "protocol/twain_records.h"

namespace Pictavo {

class TTwainMemory {
 public:
  TTwainMemory() noexcept = default;  // Win32 global memory (GHND blocks)
  // The manager's functions; a record missing any of the four leaves global memory in use.
  explicit TTwainMemory(const TDCEntryPoint& functions) noexcept;

  bool ManagersFunctions() const noexcept { return FAllocate != nullptr; }
  // Nil when it cannot be had. Global blocks are zero-filled (GHND), as both known managers'
  // are; callers write every byte they hand over all the same.
  TW_HANDLE Allocate(std::size_t size) const noexcept;
  void Free(TW_HANDLE handle) const noexcept;           // a nil handle is not freed
  std::uint8_t* Lock(TW_HANDLE handle) const noexcept;  // nullptr when it cannot be locked
  void Unlock(TW_HANDLE handle) const noexcept;
  // The block's size where it can be known: a Win32 global block's (the manager's functions
  // wrap GlobalAlloc on Windows, and Pictavo's manager hands out global blocks on Linux too;
  // an unknown global handle has 0 bytes). The TWAIN Working Group's manager on Linux hands
  // out plain heap blocks, whose size no one can ask: empty, and the reader goes by what the
  // block itself declares.
  std::optional<std::size_t> KnownSize(TW_HANDLE handle) const noexcept;

 private:
  TDSMMemAllocate FAllocate = nullptr;
  TDSMMemFree FFree = nullptr;
  TDSMMemLock FLock = nullptr;
  TDSMMemUnlock FUnlock = nullptr;
};

// Owns a block of a TTwainMemory and frees it when the guard ends.
class TTwainBlock {
 public:
  TTwainBlock(const TTwainMemory& memory, TW_HANDLE handle) noexcept : FMemory(memory), FHandle(handle) {}
  ~TTwainBlock() { FMemory.Free(FHandle); }
  TTwainBlock(const TTwainBlock&) = delete;
  TTwainBlock& operator=(const TTwainBlock&) = delete;

  TW_HANDLE Handle() const noexcept { return FHandle; }
  explicit operator bool() const noexcept { return FHandle != TW_HANDLE{}; }
  TW_HANDLE Release() noexcept {
    const TW_HANDLE handle = FHandle;
    FHandle = TW_HANDLE{};
    return handle;
  }

 private:
  const TTwainMemory& FMemory;
  TW_HANDLE FHandle;
};

// Locks a block of a TTwainMemory for the length of the guard.
class TTwainLock {
 public:
  TTwainLock(const TTwainMemory& memory, TW_HANDLE handle) noexcept
      : FMemory(memory), FHandle(handle), FData(handle != TW_HANDLE{} ? memory.Lock(handle) : nullptr) {}
  ~TTwainLock() {
    if (FData) FMemory.Unlock(FHandle);
  }
  TTwainLock(const TTwainLock&) = delete;
  TTwainLock& operator=(const TTwainLock&) = delete;

  explicit operator bool() const noexcept { return FData != nullptr; }
  std::uint8_t* Data() const noexcept { return FData; }
  std::optional<std::size_t> KnownSize() const noexcept { return FMemory.KnownSize(FHandle); }
  // The block's bytes, for a block of known size or one of `size` bytes the caller allocated.
  std::span<std::uint8_t> Bytes(std::size_t size) const noexcept {
    if (!FData) return {};
    return std::span<std::uint8_t>(FData, KnownSize().value_or(size));
  }

 private:
  const TTwainMemory& FMemory;
  TW_HANDLE FHandle;
  std::uint8_t* FData;
};

}  // namespace Pictavo
