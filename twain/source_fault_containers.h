#pragma once
// Source fault SF-6 (twain/SOURCE_FAULTS.md): capability answers in another container or item
// type than asked. Sources answer a GET with a one-value where an enumeration is usual, with an
// enumeration or a range where a one-value is, with an array of one item, or with an item type
// other than the capability's own (a UINT16 for a Boolean, an INT32 for a UINT16).
#include <cstdint>
#include <optional>
#include <span>

#include "protocol/capability_container.h"

namespace Pictavo {

// The single value the engine reads from whatever container the source answered with, read
// inside `block` only: a one-value's Item and a range's CurrentValue (32 bits whole), an
// enumeration's current item, an array's first item (both at their item type's width,
// zero-extended). Empty when the container holds no such value (an empty array, one cut short,
// items of a type that is not an integer, Boolean or fixed-point type).
std::optional<TW_UINT32> CurrentValueOf(const TCapabilityReading& reading, std::span<const std::uint8_t> block);

}  // namespace Pictavo
