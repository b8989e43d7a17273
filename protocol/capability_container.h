#pragma once
// Capability containers. Reading takes the current value out of a container that the other
// party handed over, as the bytes of its block: nothing is read past the block's end, whatever
// counts or indexes its header claims. Writing lays a capability's values out in a fresh block.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "protocol/twain_memory.h"
#include "protocol/twain_records.h"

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

// The little-endian item of `width` bytes (at most 4) at `offset` in a container's block,
// zero-extended; empty when the block does not hold all of it.
std::optional<TW_UINT32> ReadContainerItem(std::span<const std::uint8_t> block, std::uint64_t offset,
                                           std::size_t width);

// A capability's values as a container carries them, each a raw TWAIN item: integers as their
// bits, TW_FIX32 as Fix32Bits.
struct TCapabilityValues {
  TW_UINT16 FConType = TWON_ONEVALUE;  // TWON_ENUMERATION, TWON_ONEVALUE, TWON_RANGE or TWON_ARRAY
  TW_UINT16 FItemType = TWTY_UINT16;
  std::vector<TW_UINT32> FItems;  // an enumeration's or an array's items
  TW_UINT32 FCurrent = 0;         // a value, not an index
  TW_UINT32 FDefault = 0;
  TW_UINT32 FMinValue = 0;  // a range's bounds and step
  TW_UINT32 FMaxValue = 0;
  TW_UINT32 FStepSize = 0;
};

// The size of the container for the values; 0 for an unknown container type, and for an
// enumeration or array whose items are not of an integer, Boolean or fixed-point type (their
// lists are written with those items only).
std::size_t CapabilityContainerSize(const TCapabilityValues& values);

// Lays the values out in a block of at least CapabilityContainerSize bytes; false, writing
// nothing, for a block too small or values that have no container. An enumeration's current
// and default index are those of FCurrent and FDefault in FItems (0 when absent). A one-value's
// Item and a range's fields are 32 bits wide whatever the item type.
bool WriteCapabilityContainer(const TCapabilityValues& values, std::span<std::uint8_t> block);

// A new block of `memory` holding the container, owned by the caller; nil when the values have
// no container or memory is short.
TW_HANDLE BuildCapabilityContainer(const TCapabilityValues& values, const TTwainMemory& memory = {});
// The same in a global block from `allocate` (zeroed, movable, the size asked for or nil).
HGLOBAL BuildCapabilityContainer(const TCapabilityValues& values, const std::function<HGLOBAL(std::size_t)>& allocate);

// For a container whose block size cannot be known (a heap block of a TWAIN 2 manager on
// Linux): the bytes it claims to hold up to its current value (or its first item), read from
// its header; the header of a container of type conType is taken to be there. An enumeration
// or array is believed up to kMostDeclaredContainerBytes.
constexpr std::size_t kMostDeclaredContainerBytes = 1 << 16;
std::size_t DeclaredContainerSize(TW_UINT16 conType, const std::uint8_t* data);

}  // namespace Pictavo
