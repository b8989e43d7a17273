#pragma once
// A source's own dialog, the one the application asks for with ShowUI: Scan or Cancel. On the
// terminal a prompt "<source name>: [S]can or [C]ancel? "; without a terminal (standard input
// and standard error both one, and PICTAVO_DSM_NO_TTY unset) nobody is asked and the answer is
// Scan. On Windows a modal dialog owned by the application's window.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/win32.h"

namespace Pictavo::Dsm {

enum class DialogChoice { Scan, Cancel };

inline std::string ScanPromptFor(std::string_view sourceName) { return std::string(sourceName) + ": [S]can or [C]ancel? "; }

// Asks on outputFd and reads whole lines from inputFd until one starts with S or C (either
// case). The end of the input, or an error reading it, cancels.
DialogChoice AskScanOrCancel(int inputFd, int outputFd, std::string_view prompt);

// The choice of the source's dialog (ownerWindow: the hParent of MSG_ENABLEDS; 0: no owner).
DialogChoice RunScanDialog(std::string_view sourceName, THandle ownerWindow);

// A request waits for the application's next MSG_PROCESSEVENT (a manager without callbacks).
// On Windows the source posts WM_NULL to the application's window (ownerWindow; 0: the
// thread's queue) so that a message comes, as Windows sources do: an application whose queue
// stays empty would otherwise wait for ever. Our Linux manager posts its own event message, so
// there it does nothing.
void WakeApplication(THandle ownerWindow);

}  // namespace Pictavo::Dsm
