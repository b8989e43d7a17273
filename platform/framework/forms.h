#pragma once
// Forms, the application object with its message loop, and hidden windows whose procedure is
// a method (AllocateHWnd).
#include <exception>
#include <string>
#include <string_view>

#include "platform/framework/classes.h"
#include "platform/win32.h"

struct TMessage {
  UINT Msg;
  WPARAM WParam;
  LPARAM LParam;
  LRESULT Result;
};

using TWndMethod = TClosure<TMessage&>;
using TMessageEvent = TClosure<MSG&, bool&>;
using TExceptionEvent = TClosure<TObject*, const std::exception&>;

// A hidden window whose messages go to `method` (an unassigned method leaves them to
// DefWindowProcA). Raises EOutOfResources when the window cannot be made.
HWND AllocateHWnd(TWndMethod method);
// Destroys a window made by AllocateHWnd and releases the method's storage; from the start of
// the call its messages go to DefWindowProcA, so one that arrives meanwhile (WM_DESTROY, or a
// message sent by the method that is deallocating its own window) touches nothing freed.
// A handle that AllocateHWnd did not make (0 included) is left alone.
void DeallocateHWnd(HWND wnd);

// A form: a top-level window (made hidden with CreateWindowExA) and the owner of the
// components placed on it. Closing its window does not destroy it; closing the main form's
// window ends the application's loop.
class TForm : public TComponent {
 public:
  explicit TForm(TComponent* AOwner);
  HWND Handle() const { return FHandle; }
  const std::string& Caption() const { return FCaption; }
  void SetCaption(std::string_view caption) { FCaption = caption; }

  const TClassInfo& PublishedInfo() const override { return ClassInfo(); }
  static const TClassInfo& ClassInfo();

 protected:
  // Destroys the owned components while the window still exists (they may have handed its
  // handle on, as a parent window), then the window.
  ~TForm() override;

 private:
  HWND FHandle = 0;
  std::string FCaption;
};

class TApplication : public TComponent {
 public:
  explicit TApplication(TComponent* AOwner);
  std::string_view ClassName() const override { return "TApplication"; }

  TForm* MainForm() const { return FMainForm; }
  void SetMainForm(TForm* form) { FMainForm = form; }
  const std::string& Title() const { return FTitle; }
  void SetTitle(std::string_view title) { FTitle = title; }

  TMessageEvent OnMessage;
  // Handler for exceptions that reach HandleException; unassigned: ShowException.
  TExceptionEvent OnException;

  // Reports the exception being handled (call it from a catch block): OnException when
  // assigned, otherwise an error box with the exception's message. Outside a catch block it
  // does nothing. An exception of a type not derived from std::exception is reported as an
  // Exception with the text "Unknown exception".
  // Inline, so that the exception is taken in the caller's module: each module of the
  // Windows build has its own record of the exception being handled.
  void HandleException(TObject* Sender) { HandleException(Sender, std::current_exception()); }
  // The same for an exception captured elsewhere; a null pointer does nothing.
  void HandleException(TObject* Sender, std::exception_ptr exception);
  // An error box: the message, captioned with the title, MB_OK | MB_ICONERROR.
  void ShowException(const std::exception& e);

  // Takes one message from the queue if there is one (false if not), offers it to OnMessage,
  // and translates and dispatches it unless Handled. WM_QUIT sets Terminated instead.
  bool ProcessMessage(MSG& msg);
  void ProcessMessages();  // until the queue is empty
  // One message, waiting for it if none is queued. WM_QUIT, or a queue that cannot deliver
  // (GetMessageA gives -1), sets Terminated.
  void HandleMessage();
  // Until Terminated; an exception that leaves a message's handling goes to HandleException
  // and the loop goes on.
  void Run();
  // Posts WM_QUIT: the loop ends when it takes it.
  void Terminate();
  bool Terminated() const { return FTerminated; }

  // The owner window for the framework's boxes: the main form's, or none.
  HWND BoxOwner() const;

 protected:
  ~TApplication() override = default;

 private:
  void Deliver(MSG& msg);

  TForm* FMainForm = nullptr;
  std::string FTitle = "Pictavo";
  bool FTerminated = false;
};

// The process's application object: made when the framework library is loaded, it lives as
// long as the process.
extern TApplication* Application;
