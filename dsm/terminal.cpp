/*
 * Combines isatty tests with an environment variable that is read again at each call; even an
 * empty value silences.
 */
#include "dsm/terminal.h"

#include <unistd.h>

#include <cstdlib>

namespace Pictavo::Dsm {
namespace {

bool Silenced() { return std::getenv(kNoTerminalVariable) != nullptr; }

}  // namespace

bool CanAskUser() { return !Silenced() && ::isatty(STDIN_FILENO) == 1 && ::isatty(STDERR_FILENO) == 1; }

bool CanShowProgress() { return !Silenced() && ::isatty(STDERR_FILENO) == 1; }

}  // namespace Pictavo::Dsm
