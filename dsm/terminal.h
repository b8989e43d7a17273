#pragma once
// The terminal on which the manager and its sources may talk to the user: the choice of a
// source (MSG_USERSELECT), a source's own dialog and its progress lines.
namespace Pictavo::Dsm {

// Set (to anything) in tests and CI, so that nothing ever waits for someone at a terminal or
// writes to one.
constexpr const char kNoTerminalVariable[] = "PICTAVO_DSM_NO_TTY";

// The user can be asked: standard input and standard error are terminals, and
// PICTAVO_DSM_NO_TTY is not set.
bool CanAskUser();

// Progress can be shown: standard error is a terminal and PICTAVO_DSM_NO_TTY is not set.
bool CanShowProgress();

}  // namespace Pictavo::Dsm
