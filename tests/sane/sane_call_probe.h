#pragma once
// Watches the SANE module's sane_start and sane_cancel: the test program defines both (and
// exports them, ENABLE_EXPORTS), so the module's calls come here first and go on to libsane.
// A device is "scanning" from a sane_start until its sane_cancel. sane_read comes here too, so
// that a test can make memory run out in the middle of a page.
#include <cstddef>

namespace Pictavo::Test {

// Devices started and not cancelled since.
std::size_t DevicesLeftScanning();
std::size_t CancelCalls();
// The module's next sane_read throws std::bad_alloc instead of reading, as the module's own
// allocations would while it puts a page together.
void RunOutOfMemoryAtNextRead();

}  // namespace Pictavo::Test
