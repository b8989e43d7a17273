// An application of the Windows SDK's own, as a developer builds it against the installed tree
// (tests/windows/sdk_application_test.sh builds it every standard way): exceptions cross
// between it and our DLLs both ways, and it scans a page from the installed virtual scanner.
//   sdk-application            exceptions only
//   sdk-application --scan     exceptions, then one page into page.bmp
#include <pictavo/component/pictavo.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

constexpr UINT kThrowHere = WM_APP + 1;
constexpr const char kThrown[] = "thrown by the application";

// What reaches the application's OnException.
struct TReports {
  std::string last;
  void Message(MSG& msg, bool&) {
    if (msg.message == kThrowHere) throw std::runtime_error(kThrown);
  }
  void Reported(TObject*, const std::exception& e) { last = e.what(); }
  void ReportedAndStop(TObject* sender, const std::exception& e) {
    Reported(sender, e);
    Application->Terminate();
  }
};
TReports gReports;

class TScanForm : public TForm {
 public:
  explicit TScanForm(TComponent* owner) : TForm(owner) {
    FScanner = new Pictavo::TPictavo(this);
    FScanner->SetXRes(100);
    FScanner->SetPixelType(Pictavo::ptGray);
    FScanner->SetXFerCount(2);
    FScanner->SetOnCapture(TNotifyEvent::Of<&TScanForm::Captured>(this));
    FScanner->SetOnCaptureFailure(TNotifyEvent::Of<&TScanForm::Failed>(this));
  }
  Pictavo::TPictavo* Scanner() const { return FScanner; }

  // Two pages: the handler of the first throws (through PPictavo.dll, which reports it to the
  // application's OnException and goes on), the second is written to page.bmp.
  int Scan() {
    if (!FScanner->IsTwainPresent()) {
      std::fprintf(stderr, "no TWAIN Data Source Manager is installed\n");
      return 3;
    }
    FScanner->SetTheSource("Pictavo Virtual Scanner");
    FScanner->acquire(false);
    while (FScanner->Acquiring() && !Application->Terminated()) Application->HandleMessage();
    return FPages == 2 ? 0 : 1;
  }

 protected:
  ~TScanForm() override = default;

 private:
  void Captured(TObject*) {
    if (++FPages == 1) throw std::runtime_error(kThrown);
    FScanner->picture->SaveToFile("page.bmp");
  }
  void Failed(TObject*) { std::fprintf(stderr, "a transfer failed\n"); }

  Pictavo::TPictavo* FScanner;
  int FPages = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const bool scan = argc > 1 && std::strcmp(argv[1], "--scan") == 0;
  Application->SetTitle("sdk-application");
  Application->OnException = TExceptionEvent::Of<&TReports::Reported>(&gReports);

  TScanForm* form = new TScanForm(Application);
  Application->SetMainForm(form);
  int result = 0;
  // Thrown in libpictavo-platform.dll for the component, caught here by its type.
  try {
    form->Scanner()->SetName("not a name");
    std::fprintf(stderr, "an invalid name was taken\n");
    result = 5;
  } catch (const EComponentError& e) {
    std::printf("forward: %s\n", e.what());
  }
  if (result == 0 && scan) {
    result = form->Scan();
    if (gReports.last != kThrown) {
      std::fprintf(stderr, "the event handler's exception was not reported: '%s'\n", gReports.last.c_str());
      result = 4;
    } else if (result == 0) {
      std::printf("scanned: page.bmp, after the handler's exception came back\n");
    }
  }
  Application->SetMainForm(nullptr);
  form->Free();

  // Thrown in the application's OnMessage handler, through the message loop of
  // libpictavo-platform.dll, and reported back to the application. Last: it ends the loop.
  gReports.last.clear();
  Application->OnMessage = TMessageEvent::Of<&TReports::Message>(&gReports);
  Application->OnException = TExceptionEvent::Of<&TReports::ReportedAndStop>(&gReports);
  PostThreadMessageA(GetCurrentThreadId(), kThrowHere, 0, 0);
  Application->Run();
  if (gReports.last != kThrown) {
    std::fprintf(stderr, "the message handler's exception was not reported: '%s'\n", gReports.last.c_str());
    return 4;
  }
  std::printf("reverse: %s\n", gReports.last.c_str());
  return result;
}
