#pragma once
// The TW_STR32 fields of TWAIN records: 34 bytes that normally hold up to 33 characters and a
// terminating zero. A manager or a source may hand one back without the zero, so a field is
// never read past its 34 bytes, and never written past its 33 characters and the zero.
#include <string_view>

#include "protocol/twain_records.h"

namespace Pictavo {

// The characters of the field before its first zero: at most the whole 34 bytes.
std::string_view RecordString(const TW_STR32& field);

// Copies text into the field, cut to 33 characters; the rest of the field is zeroed.
void StoreRecordString(TW_STR32& field, std::string_view text);

// The same for a TW_STR255 (a file name): 255 characters and the zero. Storing gives false,
// and leaves the field empty, for a text that does not fit whole: a file name cut short names
// another file.
std::string_view RecordString(const TW_STR255& field);
bool StoreWholeRecordString(TW_STR255& field, std::string_view text);

}  // namespace Pictavo
