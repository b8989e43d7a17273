// MessageBoxA through the replaceable presenter.
#include <gtest/gtest.h>

#include <vector>

#include "platform/linux/win32_hooks.h"

namespace {

namespace win32 = Pictavo::Win32;

// Restores whatever presenter was installed before the test.
class MessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override { FPrevious = win32::SetMessageBoxPresenter({}); }
  void TearDown() override { win32::SetMessageBoxPresenter(FPrevious); }

 private:
  win32::MessageBoxPresenter FPrevious;
};

TEST_F(MessageBoxTest, ARecorderSeesEveryBoxAndItsAnswerIsReturned) {
  std::vector<win32::MessageBoxRequest> boxes;
  const auto replaced = win32::SetMessageBoxPresenter([&](const win32::MessageBoxRequest& request) {
    boxes.push_back(request);
    return IDNO;
  });
  EXPECT_FALSE(replaced) << "the default was installed";
  EXPECT_EQ(MessageBoxA(0x1234, "Invalid BitDepth value.", "TWAIN Error", MB_YESNO | MB_ICONERROR), IDNO);
  EXPECT_EQ(MessageBoxA(0, nullptr, nullptr, MB_OK), IDNO);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].owner, 0x1234u);
  EXPECT_EQ(boxes[0].text, "Invalid BitDepth value.");
  EXPECT_EQ(boxes[0].caption, "TWAIN Error");
  EXPECT_EQ(boxes[0].style, MB_YESNO | MB_ICONERROR);
  // Without a caption a box is captioned "Error", as in Win32; without a text it is empty.
  EXPECT_EQ(boxes[1].caption, "Error");
  EXPECT_EQ(boxes[1].text, "");

  // Handing back the previous presenter restores it; an empty one means the default.
  const auto recorder = win32::SetMessageBoxPresenter({});
  EXPECT_TRUE(recorder);
  testing::internal::CaptureStderr();
  MessageBoxA(0, "text", "caption", MB_OK);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(boxes.size(), 2u) << "the recorder is no longer asked";
}

TEST_F(MessageBoxTest, TheDefaultPrintsCaptionAndTextAndConfirms) {
  const struct {
    UINT style;
    int answer;
  } cases[] = {{MB_OK | MB_ICONERROR, IDOK}, {MB_OKCANCEL, IDOK}, {MB_YESNO | MB_ICONQUESTION, IDYES}};
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    const int answer = MessageBoxA(0, "No source is open.", "TWAIN Error", c.style);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "TWAIN Error: No source is open.\n");
    EXPECT_EQ(answer, c.answer) << "style " << c.style;
  }
}

}  // namespace
