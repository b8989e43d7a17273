#pragma once
// Reading the current value out of a capability container that a source handed back. The
// container is taken as the bytes of its block: nothing is read past the block's end, whatever
// counts or indexes its header claims.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "twain/twain_records.h"

namespace Pictavo {

struct TCapabilityReading {
  TW_UINT16 ConType = 0;
  TW_UINT16 ItemType = 0;
  // The current value: a one-value's Item and a range's CurrentValue whole, an enumeration's
  // current item zero-extended from its width. Empty for arrays, other containers, and
  // containers that are too short or malformed to hold one.
  std::optional<TW_UINT32> Current;
};

// The width of an item of an integer, Boolean or fixed-point type; 0 for any other type.
std::size_t IntegerItemWidth(TW_UINT16 itemType);

TCapabilityReading ReadCapabilityContainer(TW_UINT16 conType, std::span<const std::uint8_t> block);

}  // namespace Pictavo
