// TForm: its window, the order in which it goes, and the application's main form.
#include <gtest/gtest.h>

#include "box_recorder.h"
#include "platform/framework/dialogs.h"
#include "platform/framework/forms.h"
#include "tests/support/win32_test_hooks.h"

namespace {

using Pictavo::Win32::LiveWindows;

// Records, when it is destroyed, whether its owner form's window still existed.
class TWindowUser : public TComponent {
 public:
  // windowAlive is kept by reference and written in the destructor, so the caller's variable has
  // to outlive the component.
  TWindowUser(TForm* owner, bool& windowAlive) : TComponent(owner), FForm(*owner), FWindowAlive(windowAlive) {}

 protected:
  // Runs while the owner is being freed, and asks that owner for its handle. This works as long as
  // the form destroys its components before its window.
  ~TWindowUser() override { FWindowAlive = IsWindow(FForm.Handle()) != FALSE; }

 private:
  TForm& FForm;
  bool& FWindowAlive;
};

TEST(FormTest, OwnsAWindowAndDestroysItAfterItsComponents) {
  // Other windows may exist in the process, so the counts are compared with this starting value
  // and not with zero.
  const std::size_t before = LiveWindows();
  TForm* form = new TForm(nullptr);
  ASSERT_TRUE(IsWindow(form->Handle()));
  EXPECT_EQ(LiveWindows(), before + 1);
  bool windowAliveForComponent = false;
  new TWindowUser(form, windowAliveForComponent);
  // Copied before the Free, since the form cannot be asked for its handle afterwards.
  const HWND wnd = form->Handle();
  form->Free();
  EXPECT_TRUE(windowAliveForComponent);
  EXPECT_FALSE(IsWindow(wnd));
  EXPECT_EQ(LiveWindows(), before);
}

TEST(FormTest, FreedMainFormIsNoLongerTheApplicationsMainForm) {
  // Application is shared by the whole test program, so the main form found here is put back at
  // the end.
  TForm* previous = Application->MainForm();
  TForm* form = new TForm(Application);
  Application->SetMainForm(form);
  form->Free();
  EXPECT_EQ(Application->MainForm(), nullptr);
  Application->SetMainForm(previous);
}

TEST(FormTest, BoxesAreOwnedByTheMainForm) {
  TForm* previous = Application->MainForm();
  TOwned<TForm> form(new TForm(nullptr));
  BoxRecorder boxes;
  Application->SetMainForm(nullptr);
  ShowMessage("without main form");
  Application->SetMainForm(form.get());
  ShowMessage("with main form");
  // Restored before form goes out of scope.
  Application->SetMainForm(previous);
  ASSERT_EQ(boxes.boxes.size(), 2u);
  // Without a main form the box has no owner window, which shows as a zero handle.
  EXPECT_EQ(HandleValue(boxes.boxes[0].owner), 0u);
  EXPECT_EQ(boxes.boxes[1].owner, form->Handle());
}

}  // namespace
