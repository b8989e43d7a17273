#pragma once
// How far a page has come, on standard error: a bar redrawn in place on a terminal, or, with
// --progress, lines as scanimage's -p prints them ("Progress: 42.0%"), one whenever a tenth of
// a percent more has come.
#include <cstdint>
#include <cstdio>

#include "twain/twain_events.h"

namespace Pictavo::Scan {

class ProgressReport {
 public:
  enum class Style { None, Bar, Lines };
  // The bar on a terminal; lines when asked for and standard error is none.
  static Style StyleFor(bool asked, bool terminal);

  ProgressReport(Style style, std::FILE* out) : FStyle(style), FOut(out) {}
  void Report(const Pictavo::TPctProgress& progress);
  // A bar drawn is closed with its line, so that the next message starts on a line of its own.
  void EndLine();

 private:
  Style FStyle;
  std::FILE* FOut;
  int FShown = -1;  // tenths of a percent last shown
  std::uint32_t FPage = 0;
  bool FOpenLine = false;
};

}  // namespace Pictavo::Scan
