/*
 * Swaps the message box presenter for a recorder while a BoxRecorder lives, so that each box is
 * logged first, passed to OnShow next and answered last.
 */
#include "tests/support/box_recorder.h"

#include <gtest/gtest.h>

namespace Pictavo::Test {

BoxRecorder::BoxRecorder()
    : FPrevious(Win32::SetMessageBoxPresenter(
          [this](const Win32::MessageBoxRequest& request) { return Present(request); })) {}

BoxRecorder::~BoxRecorder() { Win32::SetMessageBoxPresenter(std::move(FPrevious)); }

int BoxRecorder::Present(const Win32::MessageBoxRequest& request) {
  FBoxes.push_back({request.owner, request.text, request.caption, request.style});
  // The box is already logged but not yet answered, so OnShow can still script the answer to this
  // very box through AnswerNext.
  if (OnShow) OnShow(FBoxes.back());
  if (!FNext.empty()) {
    const int answer = FNext.front();
    FNext.pop_front();
    return answer;
  }
  return FAll;
}

std::vector<std::string> BoxRecorder::Texts() const {
  std::vector<std::string> texts;
  for (const RecordedBox& box : FBoxes) texts.push_back(box.Text);
  return texts;
}

void BoxRecorder::ExpectNone() const {
  for (const RecordedBox& box : FBoxes) ADD_FAILURE() << "unexpected box \"" << box.Caption << ": " << box.Text << "\"";
}

}  // namespace Pictavo::Test
