#pragma once
// One run of pictavo-scan as a GUI program runs an acquisition: a form owning the component,
// the component's events writing the pages, and the application's message loop turning until
// the acquisition has ended.
#include <string>

#include "apps/pictavo-scan/page_sink.h"
#include "apps/pictavo-scan/scan_options.h"
#include "component/pictavo.h"
#include "platform/framework/forms.h"

namespace Pictavo::Scan {

enum ExitCode : int { kExitOk = 0, kExitCancelled = 1, kExitUsage = 2, kExitFailed = 3 };

class TScanForm : public TForm {
 public:
  TScanForm(TComponent* owner, const ScanOptions& options);
  std::string_view ClassName() const override { return "TScanForm"; }

  Pictavo::TPictavo* Scanner() const { return FScanner; }
  // Applies the form file and the command line's settings; false (with a message on standard
  // error) when the form file cannot be read.
  bool ApplySettings();
  bool SaveForm(const std::string& fileName);
  int ListSources();
  int SelectSource();
  int Scan();

 protected:
  ~TScanForm() override = default;

 private:
  void Capture(TObject* sender);
  void RawData(TObject* sender, std::uint32_t hDIB);
  void CaptureCancel(TObject* sender);
  void CaptureFailure(TObject* sender);
  void Save(const RasterImage& image, std::span<const std::byte> rawDib);
  bool ManagerPresent() const;  // tells the user when there is none

  const ScanOptions& FOptions;
  Pictavo::TPictavo* FScanner;  // owned by the form
  PageSink FSink;
  bool FCancelled = false;
  int FFailures = 0;
  bool FWriteFailed = false;
};

}  // namespace Pictavo::Scan
