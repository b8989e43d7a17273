#pragma once
// Every test program that links the test support runs with a safety net under GetMessageA:
// a test whose queue stays empty for a minute fails with a warning instead of hanging until
// CTest kills it. Programs have no such limit.
#include <chrono>

namespace Pictavo::Test {

// The safety net the test programs run with.
inline constexpr std::chrono::milliseconds kMessageSafetyNet = std::chrono::seconds(60);

// What GetMessageA's limit was before the safety net was installed: the programs' own.
std::chrono::milliseconds ProgramMessageTimeout();

}  // namespace Pictavo::Test
