#include "dsm/source_kit/handed_memory.h"

namespace Pictavo::Dsm {

HGLOBAL HandedMemory::Allocate(std::size_t size) const {
  if (size == 0) return HGLOBAL{};
  return GlobalAlloc(GHND, size);
}

HGLOBAL HandedMemory::Container(const TCapabilityValues& values) const {
  return BuildCapabilityContainer(values, [this](std::size_t size) { return Allocate(size); });
}

}  // namespace Pictavo::Dsm
