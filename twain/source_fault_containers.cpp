// Source fault SF-6: one value out of any container a source answers with.
#include "twain/source_fault_containers.h"

#include <cstddef>

namespace Pictavo {
namespace {

std::optional<TW_UINT32> FirstArrayItem(std::span<const std::uint8_t> block, TW_UINT16 itemType) {
  constexpr std::size_t kNumItems = offsetof(TTWArray, NumItems);
  constexpr std::size_t kItemList = offsetof(TTWArray, ItemList);
  const std::size_t width = IntegerItemWidth(itemType);
  if (width == 0 || block.size() < kItemList + width) return std::nullopt;
  TW_UINT32 count = 0;
  for (std::size_t i = 0; i < 4; ++i) count |= static_cast<TW_UINT32>(block[kNumItems + i]) << (8 * i);
  if (count == 0) return std::nullopt;
  TW_UINT32 item = 0;
  for (std::size_t i = 0; i < width; ++i) item |= static_cast<TW_UINT32>(block[kItemList + i]) << (8 * i);
  return item;
}

}  // namespace

std::optional<TW_UINT32> CurrentValueOf(const TCapabilityReading& reading, std::span<const std::uint8_t> block) {
  if (reading.ConType == TWON_ARRAY) return FirstArrayItem(block, reading.ItemType);
  return reading.Current;
}

}  // namespace Pictavo
