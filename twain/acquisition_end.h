#pragma once
// How an acquisition ended, as the engine saw it end.
#include <cstdint>

namespace Pictavo {

enum TPctAcquisitionEnd : std::uint8_t {
  aeNone,          // none has run yet, or one is running
  aeAllPages,      // every page asked for was transferred (with XFerCount -1: all the source had)
  aeSourceEmpty,   // the source had no more pages before the number asked for
  aeCancelled,     // the user cancelled, in the source's dialog or a transfer
  aeFailed,        // a request of the acquisition failed, or it could not start: pages may be lost
  aeStopped,       // the application stopped it (CloseTwain, or freeing the component)
};

}  // namespace Pictavo
