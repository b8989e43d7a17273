#pragma once
// Source fault SF-1 (twain/SOURCE_FAULTS.md): a source that ignores CAP_XFERCOUNT and answers
// every MSG_ENDXFER with Count 0xFFFF (an unknown number still pending) never ends the
// transfer loop by itself: a flatbed scans the same page for ever. When the application
// asked for a number of images, that number ends the loop. A source that names the number it
// still holds is taken at its word, as are all sources when the application asked for any
// number (-1).
#include <cstdint>

#include "protocol/twain_records.h"

namespace Pictavo {

// The pending count of a source that cannot tell how many transfers remain.
inline constexpr TW_UINT16 kUnknownPendingCount = 0xFFFF;

// True when the loop ends here although the source says that more may follow: it cannot tell
// how many, and `pages` transfers have been made of the `xferCount` the application asked
// for. Never with -1 (or any other count below 1).
constexpr bool AllPagesAskedForTransferred(std::int16_t xferCount, int pages, TW_UINT16 pendingCount) {
  return pendingCount == kUnknownPendingCount && xferCount > 0 && pages >= xferCount;
}

}  // namespace Pictavo
