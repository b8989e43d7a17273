#pragma once
// BoxRecorder: stands in for the user at every message box while it lives.
//
// Creating one installs a presenter (Pictavo::Win32::SetMessageBoxPresenter) that records each
// box (owner, text, caption, style) and answers it; its destructor puts the previous presenter
// back. Answers: IDOK unless scripted with AnswerNext (one box) or AnswerAll (every later box).
// OnShow runs while a box is "open" (to look at the state the code is in at that moment).
//
//   Pictavo::Test::BoxRecorder boxes;
//   ... code that may show boxes ...
//   EXPECT_THAT(boxes.Texts(), ElementsAre("Bummer, there is a TWAIN error"));
//   boxes.ExpectNone();
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/win32_test_hooks.h"

namespace Pictavo::Test {

struct RecordedBox {
  HWND Owner = 0;
  std::string Text;
  std::string Caption;
  UINT Style = 0;
};

class BoxRecorder {
 public:
  BoxRecorder();
  ~BoxRecorder();
  BoxRecorder(const BoxRecorder&) = delete;
  BoxRecorder& operator=(const BoxRecorder&) = delete;

  const std::vector<RecordedBox>& Boxes() const { return FBoxes; }
  std::vector<std::string> Texts() const;
  std::size_t Count() const { return FBoxes.size(); }
  void Clear() { FBoxes.clear(); }

  void AnswerNext(int answer) { FNext.push_back(answer); }
  void AnswerAll(int answer) { FAll = answer; }
  std::function<void(const RecordedBox&)> OnShow;

  // Fails the test (naming each box shown) unless no box was shown.
  void ExpectNone() const;

 private:
  int Present(const Win32::MessageBoxRequest& request);

  Win32::MessageBoxPresenter FPrevious;
  std::vector<RecordedBox> FBoxes;
  std::deque<int> FNext;
  int FAll = IDOK;
};

}  // namespace Pictavo::Test
