#pragma once
// Where every block a source hands over to the application comes from: a native image, the
// container of a capability's answer. The application frees them, so all of them are allocated
// in this one place, the same way: Win32 global memory (GHND), which it frees with GlobalFree.
// A source asks its session for it (SourceSession::Memory()) and passes it on to the code that
// builds a block.
#include <cstddef>

#include "platform/win32.h"
#include "protocol/capability_container.h"

namespace Pictavo::Dsm {

class HandedMemory {
 public:
  // A zeroed, movable block of `size` bytes, owned by the caller; nil when memory is short.
  HGLOBAL Allocate(std::size_t size) const;
  // The container of the values in a new block; nil when they have none or memory is short.
  HGLOBAL Container(const TCapabilityValues& values) const;
};

}  // namespace Pictavo::Dsm
