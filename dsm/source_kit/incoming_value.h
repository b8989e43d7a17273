#pragma once
// The value a source takes out of the container of a MSG_SET, read from the application's block
// with its real size (the containers a source hands out are written by
// protocol/capability_container.h).
#include <cstdint>
#include <optional>

#include "protocol/twain_memory.h"
#include "protocol/twain_records.h"

namespace Pictavo::Dsm {

// The value a MSG_SET asks for: a one-value's item, an enumeration's current item or a range's
// current value, checked against the block's real size.
struct IncomingValue {
  TW_UINT16 itemType;
  TW_UINT32 raw;  // zero-extended from the item's width
};
// The block is the application's, of the conversation's memory.
std::optional<IncomingValue> ReadIncomingValue(const TTWCapability& capability, const TTwainMemory& memory);

// The value as a signed integer, for integer and Boolean item types; nothing for other types.
std::optional<std::int64_t> IntegerValue(const IncomingValue& value);
// The value of a TW_FIX32 item; nothing for other types.
std::optional<double> Fix32Value(const IncomingValue& value);
// A number of either kind: a TW_FIX32, or a whole number (applications send both for the
// FIX32 capabilities).
std::optional<double> NumberValue(const IncomingValue& value);

}  // namespace Pictavo::Dsm
