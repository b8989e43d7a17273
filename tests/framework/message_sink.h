#pragma once
// A hidden window made with AllocateHWnd that records the messages it receives and answers
// each with its number plus one. It drains the thread's queue when it goes.
#include <vector>

#include "platform/framework/forms.h"

class MessageSink {
 public:
  MessageSink() : handle(AllocateHWnd(TWndMethod::Of<&MessageSink::WndProc>(this))) {}
  ~MessageSink() {
    DeallocateHWnd(handle);
    MSG msg;
    while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) {
    }
  }
  MessageSink(const MessageSink&) = delete;
  MessageSink& operator=(const MessageSink&) = delete;

  void WndProc(TMessage& message) {
    received.push_back(message.Msg);
    message.Result = static_cast<LRESULT>(message.Msg) + 1;
  }

  HWND handle;
  std::vector<UINT> received;
};
