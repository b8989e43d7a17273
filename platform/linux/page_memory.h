#pragma once
// Memory for pages: the blocks of global memory and the pixels of device bitmaps. Large blocks
// are mapped from the system and unmapped when freed, so a program that scans page after page
// gives each page back instead of keeping the high-water mark in the allocator's free lists
// (glibc raises its mmap threshold to the largest block freed, after which page-size blocks
// stay in the heap for good). The last two mappings freed are kept for the next blocks of
// their sizes (a page's DIB and its bitmap), so at most two spare blocks are held, however
// many pages pass.
// Small blocks, and every block under AddressSanitizer (which guards heap blocks only), come
// from the heap.
#include <cstddef>

namespace Pictavo::Win32::Detail {

class PageMemory {
 public:
  // Blocks of this size or more are mapped.
  static constexpr std::size_t kMapThreshold = std::size_t{256} * 1024;

  PageMemory() noexcept = default;
  // `size` bytes (at least 1), zeroed when asked; empty (no Data()) when there is no memory.
  PageMemory(std::size_t size, bool zeroed) noexcept;
  ~PageMemory();
  PageMemory(PageMemory&& other) noexcept;
  PageMemory& operator=(PageMemory&& other) noexcept;
  PageMemory(const PageMemory&) = delete;
  PageMemory& operator=(const PageMemory&) = delete;

  std::byte* Data() const noexcept { return FData; }
  explicit operator bool() const noexcept { return FData != nullptr; }

 private:
  void Release() noexcept;

  std::byte* FData = nullptr;
  std::size_t FSize = 0;
  bool FMapped = false;
};

}  // namespace Pictavo::Win32::Detail
