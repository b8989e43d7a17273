// pictavo-scan: scans pages from a TWAIN source with the TPictavo component.
#include <cstdio>
#include <string_view>
#include <vector>

#include "apps/pictavo-scan/scan_options.h"
#include "apps/pictavo-scan/scan_session.h"
#include "platform/framework/forms.h"

int main(int argc, char** argv) {
  using namespace Pictavo::Scan;
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const ParseResult parsed = ParseScanOptions(args);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "pictavo-scan: %s\n", parsed.error.c_str());
    return kExitUsage;
  }
  const ScanOptions& options = parsed.options;
  if (options.help) {
    std::fputs(UsageText().c_str(), stdout);
    return kExitOk;
  }
  if (options.version) {
    std::printf("pictavo-scan 2.10 (TPictavo 2.10)\n");
    return kExitOk;
  }

  Application->SetTitle("pictavo-scan");
  int code = kExitOk;
  try {
    TScanForm* form = new TScanForm(Application, options);
    Application->SetMainForm(form);
    if (!form->ApplySettings()) {
      code = kExitUsage;
    } else if (options.saveForm && !form->SaveForm(*options.saveForm)) {
      code = kExitFailed;
    } else if (options.list) {
      code = form->ListSources();
    } else if (options.select) {
      code = form->SelectSource();
    } else if (!options.saveForm) {
      // Ctrl-C ends the scan after the current page instead of killing it in the middle.
      const TInterruptWatch interrupt;
      code = form->Scan(&interrupt);
    }
    Application->SetMainForm(nullptr);
    form->Free();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pictavo-scan: %s\n", e.what());
    code = kExitFailed;
  }
  return code;
}
