#pragma once
// Where every block a source hands over to the application comes from: a native image, the
// container of a capability's answer. The application frees them, so all of them are allocated
// in this one place, the same way: through the memory functions of the manager's entry point
// (DAT_ENTRYPOINT), which a TWAIN 2 application uses to lock and free them, and as Win32 global
// memory (GHND) under a manager that gives none (a TWAIN 1 manager). The containers an
// application gives the source come from the same memory, and are read through it.
// A source asks its session for it (SourceSession::Memory()) and passes it on to the code that
// builds a block.
#include <cstddef>
#include <optional>

#include "protocol/capability_container.h"
#include "protocol/twain_memory.h"

namespace Pictavo::Dsm {

class HandedMemory {
 public:
  HandedMemory() = default;  // global memory
  explicit HandedMemory(const TTwainMemory& memory) : FMemory(memory) {}

  // A block of `size` bytes, owned by the caller; nil when memory is short.
  TW_HANDLE Allocate(std::size_t size) const;
  // The container of the values in a new block; nil when they have none or memory is short.
  TW_HANDLE Container(const TCapabilityValues& values) const;
  // The memory itself: to lock, size and free its blocks (TTwainBlock, TTwainLock).
  const TTwainMemory& Twain() const { return FMemory; }

 private:
  TTwainMemory FMemory;
};

}  // namespace Pictavo::Dsm
