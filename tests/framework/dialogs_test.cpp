// MessageDlg and ShowMessage: captions, styles and results through MessageBoxA.
#include <gtest/gtest.h>

#include <string>

#include "box_recorder.h"
#include "platform/framework/dialogs.h"
#include "platform/framework/forms.h"

namespace {

struct DlgCase {
  TMsgDlgType type;
  TMsgDlgButtons buttons;
  const char* caption;  // null: the application title
  UINT style;
};

// In the last three rows the style differs from the buttons asked for: Yes/No/Cancel loses Cancel,
// a lone Cancel gains an OK, and an empty set becomes a plain OK box.
constexpr DlgCase kDlgCases[] = {
    {mtError, mbOK, "Error", MB_OK | MB_ICONERROR},
    {mtWarning, mbOK, "Warning", MB_OK | MB_ICONWARNING},
    {mtInformation, mbOK | mbCancel, "Information", MB_OKCANCEL | MB_ICONINFORMATION},
    {mtConfirmation, mbYes | mbNo, "Confirm", MB_YESNO | MB_ICONQUESTION},
    {mtCustom, mbOK, nullptr, MB_OK},
    // Sets MessageBoxA cannot show get the nearest one that keeps the main answers.
    {mtConfirmation, mbYes | mbNo | mbCancel, "Confirm", MB_YESNO | MB_ICONQUESTION},
    {mtError, mbCancel, "Error", MB_OKCANCEL | MB_ICONERROR},
    {mtError, 0, "Error", MB_OK | MB_ICONERROR},
};

class MessageDlgTest : public ::testing::TestWithParam<DlgCase> {};

// The recorder replaces the message box presenter, so no real box opens and the request can be
// inspected afterwards.
TEST_P(MessageDlgTest, CaptionAndStyleFollowTypeAndButtons) {
  const DlgCase& c = GetParam();
  BoxRecorder boxes;
  MessageDlg("Invalid BitDepth value.", c.type, c.buttons, 0);
  // An ASSERT, because the lines below index the first box.
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Invalid BitDepth value.");
  EXPECT_EQ(boxes.boxes[0].caption, c.caption != nullptr ? std::string(c.caption) : Application->Title());
  EXPECT_EQ(boxes.boxes[0].style, c.style);
}

INSTANTIATE_TEST_SUITE_P(Types, MessageDlgTest, ::testing::ValuesIn(kDlgCases));

// Only the recorder's answer decides the result, even where it is a button that the Yes/No box
// does not have. An answer of 0, which MessageBoxA gives on failure, becomes mrNone.
TEST(MessageDlgResultTest, TheButtonPressedBecomesTheModalResult) {
  const std::pair<int, int> answers[] = {{IDOK, mrOk}, {IDCANCEL, mrCancel}, {IDYES, mrYes}, {IDNO, mrNo}, {0, mrNone}};
  for (const auto& [box, modal] : answers) {
    // Made anew in each round, so its destructor puts the previous presenter back before the next
    // answer is installed.
    BoxRecorder boxes(box);
    EXPECT_EQ(MessageDlg("?", mtConfirmation, mbYes | mbNo, 0), modal) << box;
  }
}

TEST(MessageDlgResultTest, TheConsolePresenterAnswersAQuestionWithYesOnEitherPlatform) {
  // What a console program (pictavo-scan) installs so that no box waits for a user.
  const auto previous = Pictavo::Win32::SetMessageBoxPresenter(&Pictavo::Win32::DefaultMessageBoxPresenter);
  // Capturing must start before the first box, because the presenter's output on stderr is checked
  // below.
  testing::internal::CaptureStderr();
  const int question = MessageDlg("Scan another page?", mtConfirmation, mbYes | mbNo, 0);
  const int notice = MessageDlg("Done.", mtInformation, mbOK | mbCancel, 0);
  const std::string printed = testing::internal::GetCapturedStderr();
  // Restored before any check, so that later tests do not inherit the console presenter.
  Pictavo::Win32::SetMessageBoxPresenter(previous);
  EXPECT_EQ(question, mrYes);
  // The OK/Cancel notice is answered with OK, so a console run takes the affirmative button in
  // both cases.
  EXPECT_EQ(notice, mrOk);
  EXPECT_NE(printed.find("Confirm: Scan another page?"), std::string::npos) << printed;
  EXPECT_NE(printed.find("Information: Done."), std::string::npos) << printed;
}

TEST(ShowMessageTest, PlainBoxCaptionedWithTheApplicationTitle) {
  const std::string previous = Application->Title();
  Application->SetTitle("My Scanner");
  BoxRecorder boxes;
  ShowMessage("Done");
  // The title belongs to the global Application, and a failing ASSERT leaves the test at once, so
  // it is put back before the checks.
  Application->SetTitle(previous);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Done");
  EXPECT_EQ(boxes.boxes[0].caption, "My Scanner");
  EXPECT_EQ(boxes.boxes[0].style, MB_OK);
}

}  // namespace
