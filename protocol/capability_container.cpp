/*
 * Turns capability containers into values and values into containers, going through the block byte
 * by byte instead of laying a struct over it. Reading passes through the one bounds check in
 * ReadContainerItem, so a short or contradictory block yields an empty value. Writing runs in a
 * fixed order: CapabilityContainerSize decides whether a container exists and how long it is, a
 * block is allocated and locked, WriteCapabilityContainer fills it, and the unlocked block goes to
 * the caller. DeclaredContainerSize stands apart: it has no block length to check against and
 * takes the header on trust.
 */
#include "protocol/capability_container.h"

#include <algorithm>
#include <cstddef>

#include "protocol/global_memory.h"

namespace Pictavo {

namespace {

// Subtracting from the size, after the first test has shown it cannot go below zero, avoids an
// offset + width that could wrap. In a 16-byte block, offset 14 and width 4 fail because only 2
// bytes remain.
bool Holds(std::span<const std::uint8_t> block, std::uint64_t offset, std::uint64_t width) {
  return offset <= block.size() && width <= block.size() - offset;
}

// The current item of an enumeration. An index that is not below NumItems, an item type that is
// not an integer, Boolean or fixed-point type, or an item list cut short by the block's end
// gives no value: no conforming source sends such a container, and reading it would mean
// trusting a header that contradicts itself.
std::optional<TW_UINT32> CurrentEnumerationItem(std::span<const std::uint8_t> block, TW_UINT16 itemType) {
  const auto numItems = ReadContainerItem(block, offsetof(TTWEnumeration, NumItems), 4);
  const auto currentIndex = ReadContainerItem(block, offsetof(TTWEnumeration, CurrentIndex), 4);
  const std::size_t width = IntegerItemWidth(itemType);
  // An empty list is refused here too, since even index 0 is not below a NumItems of 0.
  if (!numItems || !currentIndex || width == 0 || *currentIndex >= *numItems) return std::nullopt;
  // The product is taken in 64 bits: index 0x40000000 with 4-byte items would wrap to 0 in 32 bits
  // and read the first item instead of failing the bounds check.
  return ReadContainerItem(block, offsetof(TTWEnumeration, ItemList) + std::uint64_t{*currentIndex} * width, width);
}

// Little-endian stores into a block whose size has been checked by the caller.
void Store(std::span<std::uint8_t> block, std::size_t offset, TW_UINT32 value, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) block[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// With duplicates the first match wins. A value that is absent gives 0, the same answer as for the
// first item, so callers cannot tell the two apart.
TW_UINT32 IndexOf(const std::vector<TW_UINT32>& items, TW_UINT32 value) {
  const auto found = std::find(items.begin(), items.end(), value);
  return found == items.end() ? 0 : static_cast<TW_UINT32>(found - items.begin());
}

void StoreItems(std::span<std::uint8_t> block, std::size_t offset, const std::vector<TW_UINT32>& items,
                std::size_t width) {
  for (std::size_t i = 0; i < items.size(); ++i) Store(block, offset + i * width, items[i], width);
}

}  // namespace

std::optional<TW_UINT32> ReadContainerItem(std::span<const std::uint8_t> block, std::uint64_t offset,
                                           std::size_t width) {
  if (width > sizeof(TW_UINT32) || !Holds(block, offset, width)) return std::nullopt;
  TW_UINT32 value = 0;
  for (std::size_t i = 0; i < width; ++i) {
    // The cast comes before the shift because a byte promotes to signed int, and shifting it by 24
    // could reach the sign bit. Bytes 34 12 at width 2 give 0x1234.
    value |= static_cast<TW_UINT32>(block[static_cast<std::size_t>(offset) + i]) << (8 * i);
  }
  return value;
}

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
  // The item type is read before conType is looked at, as WriteCapabilityContainer puts it at
  // offset 0 of each container it writes.
  const auto itemType = ReadContainerItem(block, offsetof(TTWOneValue, ItemType), 2);
  if (!itemType) return reading;  // not even an item type
  reading.ItemType = static_cast<TW_UINT16>(*itemType);
  switch (conType) {
    case TWON_ONEVALUE:
      reading.Current = ReadContainerItem(block, offsetof(TTWOneValue, Item), 4);
      break;
    case TWON_ENUMERATION:
      reading.Current = CurrentEnumerationItem(block, reading.ItemType);
      break;
    case TWON_RANGE:
      reading.Current = ReadContainerItem(block, offsetof(TTWRange, CurrentValue), 4);
      break;
    default:  // arrays and unknown containers carry no single current value
      break;
  }
  return reading;
}

std::size_t CapabilityContainerSize(const TCapabilityValues& values) {
  const std::size_t width = IntegerItemWidth(values.FItemType);
  switch (values.FConType) {
    case TWON_ENUMERATION:
      // Width 0 must give 0 rather than the bare header size, because callers take 0 to mean that
      // there is no container. An empty list with a valid type still gets its header; three
      // TWTY_UINT16 items add 6 bytes to it.
      return width == 0 ? 0 : offsetof(TTWEnumeration, ItemList) + values.FItems.size() * width;
    case TWON_ARRAY:
      return width == 0 ? 0 : offsetof(TTWArray, ItemList) + values.FItems.size() * width;
    case TWON_RANGE:
      return sizeof(TTWRange);
    case TWON_ONEVALUE:
      return sizeof(TTWOneValue);
    default:
      return 0;
  }
}

bool WriteCapabilityContainer(const TCapabilityValues& values, std::span<std::uint8_t> block) {
  const std::size_t size = CapabilityContainerSize(values);
  // This test also guards the switch below: past it the container type is one of the four known
  // ones, and a list has a nonzero item width.
  if (size == 0 || block.size() < size) return false;
  const std::size_t width = IntegerItemWidth(values.FItemType);
  Store(block, 0, values.FItemType, 2);
  switch (values.FConType) {
    case TWON_ENUMERATION:
      Store(block, offsetof(TTWEnumeration, NumItems), static_cast<TW_UINT32>(values.FItems.size()), 4);
      Store(block, offsetof(TTWEnumeration, CurrentIndex), IndexOf(values.FItems, values.FCurrent), 4);
      Store(block, offsetof(TTWEnumeration, DefaultIndex), IndexOf(values.FItems, values.FDefault), 4);
      StoreItems(block, offsetof(TTWEnumeration, ItemList), values.FItems, width);
      break;
    case TWON_ARRAY:
      Store(block, offsetof(TTWArray, NumItems), static_cast<TW_UINT32>(values.FItems.size()), 4);
      StoreItems(block, offsetof(TTWArray, ItemList), values.FItems, width);
      break;
    case TWON_RANGE:
      Store(block, offsetof(TTWRange, MinValue), values.FMinValue, 4);
      Store(block, offsetof(TTWRange, MaxValue), values.FMaxValue, 4);
      Store(block, offsetof(TTWRange, StepSize), values.FStepSize, 4);
      Store(block, offsetof(TTWRange, DefaultValue), values.FDefault, 4);
      Store(block, offsetof(TTWRange, CurrentValue), values.FCurrent, 4);
      break;
    default:  // TWON_ONEVALUE
      Store(block, offsetof(TTWOneValue, Item), values.FCurrent, 4);
      break;
  }
  return true;
}

HGLOBAL BuildCapabilityContainer(const TCapabilityValues& values, const std::function<HGLOBAL(std::size_t)>& allocate) {
  const std::size_t size = CapabilityContainerSize(values);
  if (size == 0) return HGLOBAL{};
  TGlobalBlock block(allocate(size));
  {
    // The inner scope ends the lock before Release, so the caller receives an unlocked block. When
    // allocation or writing fails, the lock goes first and the block guard then frees the block.
    const TGlobalLock lock(block.Handle());
    if (!lock || !WriteCapabilityContainer(values, lock.Bytes())) return HGLOBAL{};
  }
  return block.Release();
}

TW_HANDLE BuildCapabilityContainer(const TCapabilityValues& values, const TTwainMemory& memory) {
  const std::size_t size = CapabilityContainerSize(values);
  if (size == 0) return TW_HANDLE{};
  TTwainBlock block(memory, memory.Allocate(size));
  {
    const TTwainLock lock(memory, block.Handle());
    // Unlike the global lock, this one is told the size that was asked for, so the writer's bounds
    // rest on the same figure as the allocation.
    if (!lock || !WriteCapabilityContainer(values, lock.Bytes(size))) return TW_HANDLE{};
  }
  return block.Release();
}

// Nothing here checks a length: data must be non-null and reach through DefaultIndex for an
// enumeration, or through the item type for the others.
std::size_t DeclaredContainerSize(TW_UINT16 conType, const std::uint8_t* data) {
  const auto u32 = [data](std::size_t at) {
    return TW_UINT32{data[at]} | TW_UINT32{data[at + 1]} << 8 | TW_UINT32{data[at + 2]} << 16 |
           TW_UINT32{data[at + 3]} << 24;
  };
  const std::size_t width = IntegerItemWidth(static_cast<TW_UINT16>(data[0] | data[1] << 8));
  const auto upTo = [width](std::size_t listOffset, std::uint64_t items) {
    // The sum stays in 64 bits until it is capped, so a huge claimed index cannot wrap to a small
    // size. An unsupported item type has width 0 and leaves just the offset of the list.
    return static_cast<std::size_t>(
        std::min<std::uint64_t>(listOffset + items * width, kMostDeclaredContainerBytes));
  };
  switch (conType) {
    case TWON_ONEVALUE:
      return sizeof(TTWOneValue);
    case TWON_RANGE:
      return sizeof(TTWRange);
    case TWON_ENUMERATION: {
      // The larger index is used so that both the current and the default item are covered:
      // current 2 and default 5 make 6 items, or 12 bytes of TWTY_UINT16. Being 64-bit, last + 1
      // cannot wrap to 0.
      const std::uint64_t last = std::max(u32(offsetof(TTWEnumeration, CurrentIndex)),
                                          u32(offsetof(TTWEnumeration, DefaultIndex)));
      return upTo(offsetof(TTWEnumeration, ItemList), last + 1);
    }
    case TWON_ARRAY:
      return upTo(offsetof(TTWArray, ItemList), 1);
    default:
      return sizeof(TTWOneValue);
  }
}

}  // namespace Pictavo
