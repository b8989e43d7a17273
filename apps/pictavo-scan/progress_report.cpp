/*
 * Reduces each progress event to tenths of a percent of its page and writes only when that number
 * differs from the last one shown. The last number and the open bar line carry over between calls,
 * so a new page number first closes the bar and forgets the number.
 */
#include "apps/pictavo-scan/progress_report.h"

#include <algorithm>
#include <string>

namespace Pictavo::Scan {

ProgressReport::Style ProgressReport::StyleFor(bool asked, bool terminal) {
  if (terminal) return Style::Bar;
  return asked ? Style::Lines : Style::None;
}

void ProgressReport::Report(const Pictavo::TPctProgress& progress) {
  if (FStyle == Style::None) return;
  if (progress.PageNumber != FPage) {
    EndLine();
    FPage = progress.PageNumber;
    FShown = -1;
  }
  // Without a total (a native page before it has come, a page of unknown height) nothing can
  // be said but the end.
  if (progress.Total <= 0 && !progress.Finished) return;
  // A finished page without a total counts as 1 of 1: it shows 100.0%, and the division below
  // never meets a zero.
  const std::int64_t total = progress.Total > 0 ? progress.Total : 1;
  const std::int64_t done = progress.Finished ? total : std::clamp<std::int64_t>(progress.Done, 0, total);
  const int tenths = static_cast<int>(done * 1000 / total);
  if (tenths == FShown) return;
  FShown = tenths;
  if (FStyle == Style::Lines) {
    std::fprintf(FOut, "Progress: %d.%d%%\n", tenths / 10, tenths % 10);
  } else {
    constexpr int kWidth = 40;
    // At 42.0%, 420 * 40 / 1000 fills 16 of the 40 cells.
    const int filled = tenths * kWidth / 1000;
    std::fprintf(FOut, "\rpage %u [%s%s] %3d.%d%%", progress.PageNumber, std::string(static_cast<std::size_t>(filled), '#').c_str(),
                 std::string(static_cast<std::size_t>(kWidth - filled), ' ').c_str(), tenths / 10, tenths % 10);
    FOpenLine = true;
  }
  std::fflush(FOut);
}

void ProgressReport::EndLine() {
  if (!FOpenLine) return;
  std::fputc('\n', FOut);
  std::fflush(FOut);
  FOpenLine = false;
}

}  // namespace Pictavo::Scan
