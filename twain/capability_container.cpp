#include "twain/capability_container.h"

#include <cstddef>
#include <cstring>

namespace Pictavo {

namespace {

// Unaligned little-endian reads from a block whose size has been checked by the caller.
TW_UINT32 LoadUnsigned(std::span<const std::uint8_t> block, std::size_t offset, std::size_t width) {
  TW_UINT32 value = 0;
  for (std::size_t i = 0; i < width; ++i) value |= static_cast<TW_UINT32>(block[offset + i]) << (8 * i);
  return value;
}

bool Holds(std::span<const std::uint8_t> block, std::uint64_t offset, std::uint64_t width) {
  return offset + width <= block.size();
}

std::optional<TW_UINT32> Field32(std::span<const std::uint8_t> block, std::size_t offset) {
  if (!Holds(block, offset, 4)) return std::nullopt;
  return LoadUnsigned(block, offset, 4);
}

// The current item of an enumeration. An index that is not below NumItems, an item type that is
// not an integer, Boolean or fixed-point type, or an item list cut short by the block's end
// gives no value: no conforming source sends such a container, and reading it would mean
// trusting a header that contradicts itself.
std::optional<TW_UINT32> CurrentEnumerationItem(std::span<const std::uint8_t> block, TW_UINT16 itemType) {
  const auto numItems = Field32(block, offsetof(TTWEnumeration, NumItems));
  const auto currentIndex = Field32(block, offsetof(TTWEnumeration, CurrentIndex));
  const std::size_t width = IntegerItemWidth(itemType);
  if (!numItems || !currentIndex || width == 0 || *currentIndex >= *numItems) return std::nullopt;
  const std::uint64_t offset = offsetof(TTWEnumeration, ItemList) + std::uint64_t{*currentIndex} * width;
  if (!Holds(block, offset, width)) return std::nullopt;
  return LoadUnsigned(block, static_cast<std::size_t>(offset), width);
}

}  // namespace

std::size_t IntegerItemWidth(TW_UINT16 itemType) {
  switch (itemType) {
    case TWTY_INT8:
    case TWTY_UINT8:
      return 1;
    case TWTY_INT16:
    case TWTY_UINT16:
    case TWTY_BOOL:
      return 2;
    case TWTY_INT32:
    case TWTY_UINT32:
    case TWTY_FIX32:
      return 4;
    default:
      return 0;
  }
}

TCapabilityReading ReadCapabilityContainer(TW_UINT16 conType, std::span<const std::uint8_t> block) {
  TCapabilityReading reading;
  reading.ConType = conType;
  if (!Holds(block, 0, 2)) return reading;  // not even an item type
  reading.ItemType = static_cast<TW_UINT16>(LoadUnsigned(block, 0, 2));
  switch (conType) {
    case TWON_ONEVALUE:
      reading.Current = Field32(block, offsetof(TTWOneValue, Item));
      break;
    case TWON_ENUMERATION:
      reading.Current = CurrentEnumerationItem(block, reading.ItemType);
      break;
    case TWON_RANGE:
      reading.Current = Field32(block, offsetof(TTWRange, CurrentValue));
      break;
    default:  // arrays and unknown containers carry no single current value
      break;
  }
  return reading;
}

}  // namespace Pictavo
