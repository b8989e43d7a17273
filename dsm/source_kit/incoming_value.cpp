/*
 * Takes the requested value out of the application's container and turns it into a number.
 * ReadIncomingValue locks the block, reads the current item and keeps the bits of its width.
 * IntegerValue, Fix32Value and NumberValue then interpret those bits by item type, answering
 * nothing for a type they do not cover.
 */
#include "dsm/source_kit/incoming_value.h"

#include <cstddef>

#include "protocol/capability_container.h"
#include "protocol/fix32.h"
#include "protocol/global_memory.h"

namespace Pictavo::Dsm {

std::optional<IncomingValue> ReadIncomingValue(const TTWCapability& capability, const TTwainMemory& memory) {
  const TTwainLock lock(memory, capability.hContainer);
  if (!lock) return std::nullopt;
  // A global block's size is known; a manager's heap block goes by what its header declares.
  const std::optional<std::size_t> known = lock.KnownSize();
  const TCapabilityReading reading = ReadCapabilityContainer(
      capability.ConType,
      std::span<const std::uint8_t>(lock.Data(), known ? *known : DeclaredContainerSize(capability.ConType, lock.Data())));
  const std::size_t width = IntegerItemWidth(reading.ItemType);
  if (!reading.Current || width == 0) return std::nullopt;
  // A one-value or range field is 32 bits wide; only the item's own width counts.
  const TW_UINT32 mask = width == 4 ? 0xFFFFFFFFu : (TW_UINT32{1} << (8 * width)) - 1;
  // Width 2 gives the mask 0xFFFF, so a 16-bit item stored as 0xFFFFFFFF becomes 0xFFFF. Width 4
  // is handled apart because shifting a 32-bit value by 32 is undefined.
  return IncomingValue{reading.ItemType, *reading.Current & mask};
}

// The casts restore the sign: raw 0xFFFF is -1 as TWTY_INT16 but 65535 as TWTY_UINT16.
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

std::optional<double> Fix32Value(const IncomingValue& value) {
  if (value.itemType != TWTY_FIX32) return std::nullopt;
  return Fix32ToDouble(Fix32FromBits(value.raw));
}

std::optional<double> NumberValue(const IncomingValue& value) {
  if (const auto fix32 = Fix32Value(value)) return fix32;
  if (const auto whole = IntegerValue(value)) return static_cast<double>(*whole);
  return std::nullopt;
}

}  // namespace Pictavo::Dsm
