/*
 * Allocates blocks for the application through FMemory, answering a size of zero with nil without
 * asking it.
 */
#include "dsm/source_kit/handed_memory.h"

namespace Pictavo::Dsm {

TW_HANDLE HandedMemory::Allocate(std::size_t size) const {
  if (size == 0) return TW_HANDLE{};
  return FMemory.Allocate(size);
}

TW_HANDLE HandedMemory::Container(const TCapabilityValues& values) const {
  return BuildCapabilityContainer(values, FMemory);
}

}  // namespace Pictavo::Dsm
