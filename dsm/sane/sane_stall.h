#pragma once
// SANE allows a read that succeeds with no bytes; a device that answers so and nothing else
// would keep a transfer waiting for ever (backend fault SB-11). Empty answers are waited out
// with a growing pause, and after kMaxStall without a byte the page has failed. Shared by the
// page reader and the strip reader.
#include <sane/sane.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace Pictavo::Dsm::Sane {

// How long a device may answer reads with no bytes before its page has failed. A device still
// busy with its lamp or motor blocks in sane_read; this bounds one that answers at once with
// nothing, again and again.
constexpr std::chrono::seconds kMaxStall{5};

class StallGuard {
 public:
  // False when the device has sent nothing for too long.
  bool Continue(SANE_Int got) {
    const auto now = std::chrono::steady_clock::now();
    if (got > 0) {
      FLastData = now;
      FPause = std::chrono::milliseconds(0);
      return true;
    }
    if (now - FLastData > kMaxStall) return false;
    std::this_thread::sleep_for(FPause);
    FPause = std::min(FPause * 2 + std::chrono::milliseconds(1), kMaxPause);
    return true;
  }

 private:
  static constexpr std::chrono::milliseconds kMaxPause{20};
  std::chrono::steady_clock::time_point FLastData = std::chrono::steady_clock::now();
  std::chrono::milliseconds FPause{0};
};

}  // namespace Pictavo::Dsm::Sane
