/*
 * Translates between the scanner's capability values and the TWAIN containers that carry them in
 * global memory. Outgoing, BuildContainer sizes a block for the answer's container type, fills it
 * field by field and hands over the handle. Incoming, ReadIncomingValue takes the current value
 * out of a container as raw bits with their item type, and IntegerValue or Fix32Value then
 * interprets those bits. The item width drives both directions, and a type without one is refused.
 */
#include "dsm/virtual_scanner/virtual_scanner_containers.h"

#include <algorithm>
#include <cstddef>
#include <span>

#include "dsm/virtual_scanner/virtual_scanner_settings.h"
#include "twain/capability_container.h"
#include "twain/global_memory.h"

namespace Pictavo::Dsm::VirtualScanner {

namespace {

// Little-endian stores into a block that BuildContainer sized for them.
void Store(std::span<std::uint8_t> block, std::size_t offset, TW_UINT32 value, std::size_t width) {
  // Lowest byte first, dropping whatever lies above width: 300 (0x012C) stored in 2 bytes becomes
  // 2C 01.
  for (std::size_t i = 0; i < width; ++i) block[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Must choose the same layout per conType as FillContainer, including the fall-back to a
// one-value, or the stores would run past the block. List items are packed without padding: three
// 16-bit items add 6 bytes to the offset of ItemList.
std::size_t ContainerSize(const CapabilityAnswer& answer, std::size_t width) {
  switch (answer.conType) {
    case TWON_ENUMERATION:
      return offsetof(TTWEnumeration, ItemList) + answer.items.size() * width;
    case TWON_ARRAY:
      return offsetof(TTWArray, ItemList) + answer.items.size() * width;
    case TWON_RANGE:
      return sizeof(TTWRange);
    default:
      return sizeof(TTWOneValue);
  }
}

// Enumerations name their current and default by position: in {1, 4, 8} the value 4 gives 1. A
// value not in the list gives 0, just like the first item, so callers should make sure it is
// listed.
TW_UINT32 IndexOf(const std::vector<TW_UINT32>& items, TW_UINT32 value) {
  const auto found = std::find(items.begin(), items.end(), value);
  return found == items.end() ? 0 : static_cast<TW_UINT32>(found - items.begin());
}

void FillContainer(std::span<std::uint8_t> block, const CapabilityAnswer& answer, std::size_t width) {
  Store(block, 0, answer.itemType, 2);
  switch (answer.conType) {
    case TWON_ENUMERATION:
      Store(block, offsetof(TTWEnumeration, NumItems), static_cast<TW_UINT32>(answer.items.size()), 4);
      Store(block, offsetof(TTWEnumeration, CurrentIndex), IndexOf(answer.items, answer.current), 4);
      Store(block, offsetof(TTWEnumeration, DefaultIndex), IndexOf(answer.items, answer.defaultValue), 4);
      for (std::size_t i = 0; i < answer.items.size(); ++i) {
        Store(block, offsetof(TTWEnumeration, ItemList) + i * width, answer.items[i], width);
      }
      break;
    case TWON_ARRAY:
      Store(block, offsetof(TTWArray, NumItems), static_cast<TW_UINT32>(answer.items.size()), 4);
      for (std::size_t i = 0; i < answer.items.size(); ++i) {
        Store(block, offsetof(TTWArray, ItemList) + i * width, answer.items[i], width);
      }
      break;
    case TWON_RANGE:
      // Range fields are 32 bits wide for every item type, hence the fixed 4 instead of width.
      Store(block, offsetof(TTWRange, MinValue), answer.minValue, 4);
      Store(block, offsetof(TTWRange, MaxValue), answer.maxValue, 4);
      Store(block, offsetof(TTWRange, StepSize), answer.stepSize, 4);
      Store(block, offsetof(TTWRange, DefaultValue), answer.defaultValue, 4);
      Store(block, offsetof(TTWRange, CurrentValue), answer.current, 4);
      break;
    default:
      // A one-value's Item is a 32-bit field whatever the item type; narrower items sit in its
      // low bytes and the rest stays zero.
      Store(block, offsetof(TTWOneValue, Item), answer.current, width);
      break;
  }
}

}  // namespace

// The block does not say which container it holds, so the caller must pass answer.conType on
// beside the handle. A null handle means an unsupported item type or a block that could not be
// locked.
HGLOBAL BuildContainer(const CapabilityAnswer& answer) {
  const std::size_t width = IntegerItemWidth(answer.itemType);
  if (width == 0) return HGLOBAL{};  // the scanner only describes integer, Boolean and fixed-point items
  // GHND zeroes the memory, which FillContainer relies on for the bytes it does not write.
  TGlobalBlock block(GlobalAlloc(GHND, ContainerSize(answer, width)));
  {
    // The inner scope ends the lock before the handle is given away.
    const TGlobalLock lock(block.Handle());
    if (!lock) return HGLOBAL{};
    FillContainer(lock.Bytes(), answer, width);
  }
  return block.Release();
}

HGLOBAL BuildOneValue(TW_UINT16 itemType, TW_UINT32 item) {
  CapabilityAnswer answer;
  answer.conType = TWON_ONEVALUE;
  answer.itemType = itemType;
  answer.current = item;
  return BuildContainer(answer);
}

std::optional<IncomingValue> ReadIncomingValue(const TTWCapability& capability) {
  const TGlobalLock lock(capability.hContainer);
  if (!lock) return std::nullopt;
  const TCapabilityReading reading = ReadCapabilityContainer(capability.ConType, lock.Bytes());
  const std::size_t width = IntegerItemWidth(reading.ItemType);
  // Also keeps a width of 0 away from the mask below, which would come out as 0 and turn every
  // value into 0.
  if (!reading.Current || width == 0) return std::nullopt;
  // A one-value or range field is 32 bits wide; only the item's own width counts.
  const TW_UINT32 mask = width == 4 ? 0xFFFFFFFFu : (TW_UINT32{1} << (8 * width)) - 1;
  // For a 16-bit item the mask is 0xFFFF, so a field of 0xFFFF0001 reads as 1. Width 4 has its own
  // case because shifting a 32-bit value by 32 is undefined.
  return IncomingValue{reading.ItemType, *reading.Current & mask};
}

// The item type decides the sign: raw 0xFFFF is -1 as TWTY_INT16 but 65535 as TWTY_UINT16, and 64
// bits hold either range. A Boolean is passed on unnormalised, so 2 stays 2.
std::optional<std::int64_t> IntegerValue(const IncomingValue& value) {
  switch (value.itemType) {
    case TWTY_INT8:
      return static_cast<std::int8_t>(value.raw);
    case TWTY_INT16:
      return static_cast<std::int16_t>(value.raw);
    case TWTY_INT32:
      return static_cast<std::int32_t>(value.raw);
    case TWTY_UINT8:
    case TWTY_UINT16:
    case TWTY_UINT32:
    case TWTY_BOOL:
      return value.raw;
    default:
      return std::nullopt;
  }
}

// Accepts just the type that IntegerValue turns down as non-integer, so no value is read both
// ways.
std::optional<double> Fix32Value(const IncomingValue& value) {
  if (value.itemType != TWTY_FIX32) return std::nullopt;
  return Fix32ToDouble(Fix32FromBits(value.raw));
}

}  // namespace Pictavo::Dsm::VirtualScanner
