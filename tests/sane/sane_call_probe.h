#pragma once
// Watches the SANE module's sane_start and sane_cancel: the test program defines both (and
// exports them, ENABLE_EXPORTS), so the module's calls come here first and go on to libsane.
// A device is "scanning" from a sane_start until its sane_cancel.
#include <cstddef>

namespace Pictavo::Test {

// Devices started and not cancelled since.
std::size_t DevicesLeftScanning();
std::size_t CancelCalls();

}  // namespace Pictavo::Test
