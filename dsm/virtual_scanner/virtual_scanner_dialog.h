#pragma once
// The virtual scanner's own user interface, on the terminal: a prompt when the application asks
// for the source's dialog, and a progress line per page when indicators are on. Without a
// terminal (standard input and standard error both one, and PICTAVO_DSM_NO_TTY unset) the
// scanner stays silent and goes on as if the user had chosen Scan.
#include <cstdint>
#include <string_view>

namespace Pictavo::Dsm::VirtualScanner {

constexpr std::string_view kScanPrompt = "Pictavo Virtual Scanner: [S]can or [C]ancel? ";

enum class DialogChoice { Scan, Cancel };

// Asks on outputFd and reads whole lines (the terminal's; not on Windows) from inputFd until one starts with S or C (either
// case). The end of the input, or an error reading it, cancels.
DialogChoice AskScanOrCancel(int inputFd, int outputFd);
// The same with another source's prompt: other sources of the manager ask the same way.
DialogChoice AskScanOrCancel(int inputFd, int outputFd, std::string_view prompt);

// The choice of the source's dialog: asked on the terminal, or Scan without one. On Windows a
// modal dialog with Scan and Cancel, owned by the application's window ownerWindow (the
// hParent of MSG_ENABLEDS; 0: no owner).
DialogChoice RunScanDialog(std::uint32_t ownerWindow);
// "<sourceName>: [S]can or [C]ancel? ", under the same rules.
DialogChoice RunScanDialog(std::string_view sourceName);

// A request waits for the application's next MSG_PROCESSEVENT (a manager without callbacks).
// On Windows the scanner posts WM_NULL to the application's window (ownerWindow; 0: the
// thread's queue) so that a message comes, as Windows sources do: an application whose queue
// stays empty would otherwise wait for ever. Our Linux manager posts its own event message, so
// there it does nothing.
void WakeApplication(std::uint32_t ownerWindow);

// "Pictavo Virtual Scanner: page <n> scanned, <width> x <length> dots" on standard error, when
// it is a terminal and PICTAVO_DSM_NO_TTY is unset.
void ShowPageProgress(std::uint32_t pageNumber, std::int32_t width, std::int32_t length);

}  // namespace Pictavo::Dsm::VirtualScanner
