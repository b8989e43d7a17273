#include "platform/framework/forms.h"

#include "platform/framework/sysutils.h"
#include "platform/framework/typinfo.h"
#include "platform/framework/window_class.h"

// Owned by the process: made at load time, before any code of a module that uses the
// framework runs, and never freed, so that no module's exit code meets a destroyed one.
TApplication* Application = new TApplication(nullptr);

// ---- TForm -----------------------------------------------------------------------------

namespace {
constexpr char kFormClass[] = "TPictavoForm";

LRESULT CALLBACK FormWindowProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CLOSE) {
    // The form owns its window and destroys it itself; closing the main form ends the loop.
    if (Application->MainForm() != nullptr && Application->MainForm()->Handle() == wnd) Application->Terminate();
    return 0;
  }
  return DefWindowProcA(wnd, msg, wParam, lParam);
}
}  // namespace

TForm::TForm(TComponent* AOwner) : TComponent(AOwner) {
  HINSTANCE instance = RegisterFrameworkClass(kFormClass, &FormWindowProc);
  FHandle = CreateWindowExA(0, kFormClass, "", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, 0, 0, instance, nullptr);
  if (FHandle == 0) throw EOutOfResources("Error creating window handle");
}

TForm::~TForm() {
  Destroying();
  DestroyComponents();
  // The application must not keep a main form that is gone.
  if (Application->MainForm() == this) Application->SetMainForm(nullptr);
  DestroyWindow(FHandle);
}

const TClassInfo& TForm::ClassInfo() {
  static constexpr TClassInfo kInfo = PublishClass<TForm>("TForm", &TComponent::ClassInfo, {});
  return kInfo;
}

// ---- TApplication ----------------------------------------------------------------------

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {}

HWND TApplication::BoxOwner() const { return FMainForm != nullptr ? FMainForm->Handle() : 0; }

void TApplication::HandleException(TObject* Sender, std::exception_ptr current) {
  if (!current) return;  // nothing is being handled: nothing to report
  auto report = [&](const std::exception& e) {
    if (OnException) {
      OnException(Sender, e);
    } else {
      ShowException(e);
    }
  };
  try {
    std::rethrow_exception(current);
  } catch (const std::exception& e) {
    report(e);
  } catch (...) {
    report(Exception("Unknown exception"));
  }
}

void TApplication::ShowException(const std::exception& e) {
  MessageBoxA(BoxOwner(), e.what(), FTitle.c_str(), MB_OK | MB_ICONERROR);
}

void TApplication::Deliver(MSG& msg) {
  bool handled = false;
  // A copy: the handler may replace the application's hook while it runs.
  const TMessageEvent hook = OnMessage;
  if (hook) hook(msg, handled);
  if (!handled) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

bool TApplication::ProcessMessage(MSG& msg) {
  if (!PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) return false;
  if (msg.message == WM_QUIT) {
    FTerminated = true;
  } else {
    Deliver(msg);
  }
  return true;
}

void TApplication::ProcessMessages() {
  MSG msg{};
  while (ProcessMessage(msg)) {
  }
}

void TApplication::HandleMessage() {
  MSG msg{};
  const BOOL got = GetMessageA(&msg, 0, 0, 0);
  if (got == 0 || got == -1) {
    // WM_QUIT, or a queue that will never deliver: a loop that went on would spin.
    FTerminated = true;
    return;
  }
  Deliver(msg);
}

void TApplication::Run() {
  while (!FTerminated) {
    try {
      HandleMessage();
    } catch (...) {
      HandleException(this);
    }
  }
}

void TApplication::Terminate() { PostQuitMessage(0); }
