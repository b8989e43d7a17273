// Source fault SF-6: one value out of any container a source answers with.
#include "twain/source_fault_containers.h"

#include <cstddef>

namespace Pictavo {
namespace {

std::optional<TW_UINT32> FirstArrayItem(std::span<const std::uint8_t> block, TW_UINT16 itemType) {
  const std::size_t width = IntegerItemWidth(itemType);
  const auto count = ReadContainerItem(block, offsetof(TTWArray, NumItems), 4);
  if (width == 0 || !count || *count == 0) return std::nullopt;
  return ReadContainerItem(block, offsetof(TTWArray, ItemList), width);
}

}  // namespace

std::optional<TW_UINT32> CurrentValueOf(const TCapabilityReading& reading, std::span<const std::uint8_t> block) {
  if (reading.ConType == TWON_ARRAY) return FirstArrayItem(block, reading.ItemType);
  return reading.Current;
}

}  // namespace Pictavo
