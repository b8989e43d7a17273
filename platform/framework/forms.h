#pragma once
// Forms, the application object with its message loop, and hidden windows whose procedure is
// a method (AllocateHWnd).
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

// A hidden window whose messages go to `method`. DeallocateHWnd destroys it.
HWND AllocateHWnd(TWndMethod method);
void DeallocateHWnd(HWND wnd);

class TForm : public TComponent {
 public:
  explicit TForm(TComponent* AOwner);
  std::string_view ClassName() const override { return "TForm"; }
  HWND Handle() const { return FHandle; }
  const std::string& Caption() const { return FCaption; }
  void SetCaption(std::string_view caption) { FCaption = caption; }

 protected:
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
  TClosure<TObject*, const std::exception&> OnException;

  // Reports the exception being handled (call it from a catch block): OnException when
  // assigned, otherwise an error box with the exception's message.
  void HandleException(TObject* Sender);
  void ShowException(const std::exception& e);

  // Takes one message from the queue (waiting for one in HandleMessage), offers it to
  // OnMessage, and translates and dispatches it unless Handled. WM_QUIT terminates.
  bool ProcessMessage(MSG& msg);
  void ProcessMessages();  // until the queue is empty
  void HandleMessage();    // one message, waiting if none is queued
  void Run();              // until Terminate or WM_QUIT
  void Terminate();
  bool Terminated() const { return FTerminated; }

 protected:
  ~TApplication() override;

 private:
  TForm* FMainForm = nullptr;
  std::string FTitle = "Pictavo";
  bool FTerminated = false;
};

// The process's application object, created on first use of the framework.
extern TApplication* Application;
