#pragma once
// One run of pictavo-scan as a GUI program runs an acquisition: a form owning the component,
// the component's events writing the pages, and the application's message loop turning until
// the acquisition has ended.
#include <memory>
#include <string>

#include "apps/pictavo-scan/os_services.h"
#include "apps/pictavo-scan/page_sink.h"
#include "apps/pictavo-scan/progress_report.h"
#include "apps/pictavo-scan/streamed_page.h"
#include "apps/pictavo-scan/scan_options.h"
#include "component/pictavo.h"
#include "platform/framework/forms.h"

namespace Pictavo::Scan {

// The exit codes, as --help and the manual page list them.
enum ExitCode : int {
  kExitOk = 0,           // every requested page arrived
  kExitCancelled = 1,    // the user cancelled, or interrupted the program (Ctrl-C)
  kExitUsage = 2,        // a bad command line or settings file
  kExitFailed = 3,       // no source, a failed transfer, a page that could not be written
  kExitFeederEmpty = 4,  // the feeder ran out before --count pages
  kExitRefused = 5,      // the source refused a setting, and --strict makes that an error
};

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
  // Scans; an interruption the watch sees ends the scan after the current page.
  int Scan(const TInterruptWatch* interrupt = nullptr);

 protected:
  ~TScanForm() override = default;

 private:
  void Capture(TObject* sender);
  void RawData(TObject* sender, THandle hDIB);
  void CaptureCancel(TObject* sender);
  void CaptureFailure(TObject* sender);
  void Strip(TObject* sender, const Pictavo::TPctStrip& strip);
  void Progress(TObject* sender, const Pictavo::TPctProgress& progress);
  void File(TObject* sender, const char* fileName);
  // A JPEG page the source coded: its stream is the file.
  void CompressedPage(TObject* sender, const Pictavo::TPctCompressedPage& page);
  // The mechanism and how its pages are taken, decided before the acquisition starts.
  void ChooseTransfer();
  void Save(const RasterImage& image, std::span<const std::byte> rawDib);
  void Written(const RasterImage& image, const std::string& file);
  void WriteFailed(const std::exception& e);
  bool ManagerPresent() const;  // tells the user when there is none
  void ReportSourceNotInstalled(const std::string& name);  // and which sources are
  bool Stopping() const;
  // Names each setting the source refused, with the value asked and the one it uses; true
  // when none was.
  // A --transfer the source refused, on standard error.
  void ReportRefusedTransfer();
  bool ReportRefusedSettings();
  void StopIfAsked();
  int Outcome(bool interrupted) const;

  const ScanOptions& FOptions;
  Pictavo::TPictavo* FScanner;  // owned by the form
  PageSink FSink;
  bool FCancelled = false;
  int FFailures = 0;
  int FLastFailedPage = 0;  // the page whose failure was explained last
  bool FWriteFailed = false;
  int FBlankSkipped = 0;  // --skip-blank: blank pages left out
  // The pages the source delivered that were written or left out blank.
  int Scanned() const { return FSink.Pages() + FBlankSkipped; }
  const TInterruptWatch* FInterrupt = nullptr;
  ProgressReport FProgress;
  std::unique_ptr<StreamedPage> FStreamed;  // the memory-transfer page being written
  std::uint32_t FStreamedPage = 0;
};

}  // namespace Pictavo::Scan
