#include "tests/support/message_safety_net.h"

#include "platform/linux/win32_hooks.h"

namespace Pictavo::Test {
namespace {

// Installed before main, so that it covers every test, and remembered, so that a test can
// check what programs get.
const std::chrono::milliseconds gProgramLimit = Pictavo::Win32::SetGetMessageTimeout(kMessageSafetyNet);

}  // namespace

std::chrono::milliseconds ProgramMessageTimeout() { return gProgramLimit; }

}  // namespace Pictavo::Test
