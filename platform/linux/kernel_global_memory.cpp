// Global memory blocks behind 32-bit handles with lock counts. A block keeps its address for
// its whole life (nothing here compacts memory), so "moveable" blocks simply never move.
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/linux/kernel_internal.h"
#include "platform/linux/page_memory.h"
#include "platform/linux/win32_hooks.h"

namespace {

using Pictavo::Win32::Detail::HandleTable;
using Pictavo::Immortal;

// A 32-bit process can never hold a larger block; refusing early also keeps an absurd size
// from a source or a container from reaching the allocator.
constexpr SIZE_T kLargestBlock = 0x7FFFFFFF;

// Fill for blocks allocated without GMEM_ZEROINIT, so that code which forgets to ask for
// zeroed memory reads visible garbage in tests instead of lucky zeroes.
constexpr unsigned char kUninitialisedFill = 0xCD;

struct Block {
  Pictavo::Win32::Detail::PageMemory bytes;  // large blocks go back to the system when freed
  SIZE_T size = 0;
  unsigned locks = 0;
};

struct GlobalMemory {
  std::mutex mutex;
  HandleTable<Block> blocks;
  int failuresToCome = 0;  // FailNextGlobalAllocs
};

GlobalMemory& Memory() {
  static Immortal<GlobalMemory> memory;
  return memory.Get();
}

// Finds a live block or records ERROR_INVALID_HANDLE; the caller holds the mutex.
Block* FindBlock(GlobalMemory& memory, HGLOBAL hMem) {
  Block* block = memory.blocks.Find(hMem);
  if (block == nullptr) SetLastError(ERROR_INVALID_HANDLE);
  return block;
}

}  // namespace

extern "C" {

HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
  {
    GlobalMemory& memory = Memory();
    std::lock_guard lock(memory.mutex);
    if (memory.failuresToCome > 0) {
      --memory.failuresToCome;
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
  }
  if (dwBytes > kLargestBlock) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  // A zero-byte block still gets one byte of storage so that its lock gives a usable, unique
  // address; GlobalSize reports the 0 bytes asked for. Flags other than GMEM_ZEROINIT
  // (GMEM_MOVEABLE, GMEM_DDESHARE, ...) change nothing here and are accepted.
  const SIZE_T storage = dwBytes == 0 ? 1 : dwBytes;
  const bool zeroed = (uFlags & GMEM_ZEROINIT) != 0;
  Block block;
  block.bytes = Pictavo::Win32::Detail::PageMemory(storage, zeroed);
  if (!block.bytes) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  if (!zeroed) std::memset(block.bytes.Data(), kUninitialisedFill, storage);
  block.size = dwBytes;
  GlobalMemory& memory = Memory();
  std::lock_guard lock(memory.mutex);
  return memory.blocks.Insert(std::move(block));
}

LPVOID WINAPI GlobalLock(HGLOBAL hMem) {
  GlobalMemory& memory = Memory();
  std::lock_guard lock(memory.mutex);
  Block* block = FindBlock(memory, hMem);
  if (block == nullptr) return nullptr;
  if (block->locks != UINT32_MAX) ++block->locks;
  return block->bytes.Data();
}

BOOL WINAPI GlobalUnlock(HGLOBAL hMem) {
  GlobalMemory& memory = Memory();
  std::lock_guard lock(memory.mutex);
  Block* block = FindBlock(memory, hMem);
  if (block == nullptr) return FALSE;
  if (block->locks == 0) {
    SetLastError(ERROR_NOT_LOCKED);
    return FALSE;
  }
  --block->locks;
  if (block->locks == 0) {
    SetLastError(ERROR_SUCCESS);
    return FALSE;
  }
  return TRUE;
}

HGLOBAL WINAPI GlobalFree(HGLOBAL hMem) {
  // Freeing the null handle does nothing, like free(nullptr).
  if (hMem == 0) return 0;
  Pictavo::Win32::Detail::PageMemory released;  // freed after the mutex is let go
  GlobalMemory& memory = Memory();
  std::lock_guard lock(memory.mutex);
  Block* block = FindBlock(memory, hMem);
  if (block == nullptr) return hMem;
  // As in Win32, a block that is still locked is freed all the same.
  released = std::move(block->bytes);
  memory.blocks.Erase(hMem);
  return 0;
}

SIZE_T WINAPI GlobalSize(HGLOBAL hMem) {
  GlobalMemory& memory = Memory();
  std::lock_guard lock(memory.mutex);
  const Block* block = FindBlock(memory, hMem);
  return block == nullptr ? 0 : block->size;
}

}  // extern "C"

namespace Pictavo::Win32 {

std::size_t LiveGlobalBlocks() {
  GlobalMemory& memory = Memory();
  std::lock_guard lock(memory.mutex);
  return memory.blocks.Size();
}

void FailNextGlobalAllocs(int count) {
  GlobalMemory& memory = Memory();
  std::lock_guard lock(memory.mutex);
  memory.failuresToCome = count < 0 ? 0 : count;
}

void SetNextGlobalHandle(std::uint32_t first) {
  GlobalMemory& memory = Memory();
  std::lock_guard lock(memory.mutex);
  memory.blocks.SetNext(first);
}

}  // namespace Pictavo::Win32
