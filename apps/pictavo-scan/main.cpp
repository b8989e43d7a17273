// pictavo-scan: scans pages from a TWAIN source with the TPictavo component.
#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

#include "apps/pictavo-scan/scan_options.h"
#include "apps/pictavo-scan/scan_session.h"
#include "platform/framework/forms.h"
#include "protocol/pictavo_version.h"
#include "platform/win32.h"

int main(int argc, char** argv) {
  using namespace Pictavo::Scan;
  std::vector<std::string_view> args(argv + 1, argv + argc);
#if defined(_WIN32)
  // A console program must not block a script on a modal box: the component's boxes go to
  // standard error as "caption: text", as on Linux, unless --message-boxes asks for real ones.
  const auto realBoxes = std::find(args.begin(), args.end(), "--message-boxes");
  if (realBoxes != args.end()) {
    args.erase(realBoxes);
  } else {
    Pictavo::Win32::SetMessageBoxPresenter(&Pictavo::Win32::DefaultMessageBoxPresenter);
  }
#endif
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
    const int length = static_cast<int>(Pictavo::kPictavoVersionText.size());
    std::printf("pictavo-scan %.*s (TPictavo %.*s)\n", length, Pictavo::kPictavoVersionText.data(), length,
                Pictavo::kPictavoVersionText.data());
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
