#include "platform/linux/page_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include "platform/linux/kernel_internal.h"

namespace Pictavo::Win32::Detail {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMayMap = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kMayMap = false;
#else
constexpr bool kMayMap = true;
#endif
#else
constexpr bool kMayMap = true;
#endif

std::size_t RoundToPages(std::size_t size) {
  static const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return (size + page - 1) / page * page;
}

// The last two mappings given back, kept for the next blocks of their sizes: a program handling
// page after page (a page's DIB, then its bitmap) gets its page-size blocks without asking the
// system each time, which costs more than filling them, and holds at most two spare blocks
// however many pages pass.
struct SpareMappings {
  struct Slot {
    void* address = nullptr;
    std::size_t size = 0;
  };
  std::mutex mutex;
  Slot slots[2];  // slots[0] the newer
};

SpareMappings& Spares() {
  static Immortal<SpareMappings> spares;
  return spares.Get();
}

void* TakeSpare(std::size_t size) {
  SpareMappings& spares = Spares();
  std::lock_guard lock(spares.mutex);
  for (SpareMappings::Slot& slot : spares.slots) {
    if (slot.address != nullptr && slot.size == size) {
      slot.size = 0;
      return std::exchange(slot.address, nullptr);
    }
  }
  return nullptr;
}

// Keeps the mapping as the newer spare, giving the oldest one back to the system.
void GiveBack(void* address, std::size_t size) {
  SpareMappings::Slot dropped;
  {
    SpareMappings& spares = Spares();
    std::lock_guard lock(spares.mutex);
    SpareMappings::Slot* free = spares.slots[0].address == nullptr ? &spares.slots[0]
                                : spares.slots[1].address == nullptr ? &spares.slots[1]
                                                                     : nullptr;
    if (free == nullptr) {
      dropped = spares.slots[1];
      spares.slots[1] = spares.slots[0];
      free = &spares.slots[0];
    }
    *free = {address, size};
  }
  if (dropped.address != nullptr) munmap(dropped.address, dropped.size);
}

}  // namespace

PageMemory::PageMemory(std::size_t size, bool zeroed) noexcept : FSize(size == 0 ? 1 : size) {
  if (kMayMap && FSize >= kMapThreshold) {
    FSize = RoundToPages(FSize);
    if (void* spare = TakeSpare(FSize)) {
      if (zeroed) std::memset(spare, 0, FSize);
      FData = static_cast<std::byte*>(spare);
      FMapped = true;
      return;
    }
    // Populated at once: a page fault for every 4 KiB of a page-size block costs more than
    // the zeroing itself.
    void* mapped = mmap(nullptr, FSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (mapped != MAP_FAILED) {
      FData = static_cast<std::byte*>(mapped);  // the system's pages come zeroed
      FMapped = true;
      return;
    }
  }
  FData = static_cast<std::byte*>(zeroed ? std::calloc(FSize, 1) : std::malloc(FSize));
}

PageMemory::~PageMemory() { Release(); }

PageMemory::PageMemory(PageMemory&& other) noexcept
    : FData(std::exchange(other.FData, nullptr)), FSize(std::exchange(other.FSize, 0)),
      FMapped(std::exchange(other.FMapped, false)) {}

PageMemory& PageMemory::operator=(PageMemory&& other) noexcept {
  if (this != &other) {
    Release();
    FData = std::exchange(other.FData, nullptr);
    FSize = std::exchange(other.FSize, 0);
    FMapped = std::exchange(other.FMapped, false);
  }
  return *this;
}

void PageMemory::Release() noexcept {
  if (FData == nullptr) return;
  if (FMapped) {
    GiveBack(FData, FSize);
  } else {
    std::free(FData);
  }
  FData = nullptr;
}

}  // namespace Pictavo::Win32::Detail
