#pragma once
// The capability containers of the virtual scanner: the ones it hands out (a global block the
// application frees) and the value it takes out of the container of a MSG_SET.
#include <cstdint>
#include <optional>
#include <vector>

#include "twain/twain_records.h"

namespace Pictavo::Dsm::VirtualScanner {

// One capability as the scanner describes it. Values are raw TWAIN items: integers as their
// bits, TW_FIX32 as Fix32Bits.
struct CapabilityAnswer {
  TW_UINT16 conType = TWON_ONEVALUE;  // TWON_ENUMERATION, TWON_ONEVALUE, TWON_RANGE or TWON_ARRAY
  TW_UINT16 itemType = TWTY_UINT16;
  std::vector<TW_UINT32> items;  // an enumeration's or an array's items
  TW_UINT32 current = 0;         // a value, not an index
  TW_UINT32 defaultValue = 0;
  TW_UINT32 minValue = 0;  // a range's bounds and step
  TW_UINT32 maxValue = 0;
  TW_UINT32 stepSize = 0;
};

// A GHND block holding the answer in its own container type; 0 when memory is short.
HGLOBAL BuildContainer(const CapabilityAnswer& answer);
// A one-value container of one item; 0 when memory is short.
HGLOBAL BuildOneValue(TW_UINT16 itemType, TW_UINT32 item);

// The value a MSG_SET asks for: a one-value's item, an enumeration's current item or a range's
// current value, checked against the block's real size.
struct IncomingValue {
  TW_UINT16 itemType;
  TW_UINT32 raw;  // zero-extended from the item's width
};
std::optional<IncomingValue> ReadIncomingValue(const TTWCapability& capability);

// The value as a signed integer, for integer and Boolean item types; nothing for other types.
std::optional<std::int64_t> IntegerValue(const IncomingValue& value);
// The value of a TW_FIX32 item; nothing for other types.
std::optional<double> Fix32Value(const IncomingValue& value);

}  // namespace Pictavo::Dsm::VirtualScanner
