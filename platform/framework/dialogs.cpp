#include "platform/framework/dialogs.h"

#include <string>

#include "platform/framework/forms.h"

namespace {
struct DlgTypeStyle {
  const char* caption;  // null: the application title
  UINT icon;
};

constexpr DlgTypeStyle kDlgTypes[] = {
    {"Warning", MB_ICONWARNING},       // mtWarning
    {"Error", MB_ICONERROR},           // mtError
    {"Information", MB_ICONINFORMATION},  // mtInformation
    {"Confirm", MB_ICONQUESTION},      // mtConfirmation
    {nullptr, 0},                      // mtCustom
};

// MessageBoxA knows three button sets. Any other set is shown with the nearest one that still
// lets the user give the answers asked for most: Yes/No, else OK/Cancel, else OK.
UINT ButtonStyle(TMsgDlgButtons buttons) {
  if ((buttons & (mbYes | mbNo)) != 0) return MB_YESNO;
  if ((buttons & mbCancel) != 0) return MB_OKCANCEL;
  return MB_OK;
}

int ModalResult(int boxResult) {
  switch (boxResult) {
    case IDOK: return mrOk;
    case IDCANCEL: return mrCancel;
    case IDYES: return mrYes;
    case IDNO: return mrNo;
    default: return mrNone;  // the box could not be shown
  }
}
}  // namespace

// helpCtx: there is no help system to hand it to.
int MessageDlg(std::string_view msg, TMsgDlgType dlgType, TMsgDlgButtons buttons, int /*helpCtx*/) {
  const auto index = static_cast<std::size_t>(dlgType);
  const DlgTypeStyle style = index < std::size(kDlgTypes) ? kDlgTypes[index] : kDlgTypes[mtCustom];
  const std::string caption = style.caption != nullptr ? style.caption : Application->Title();
  const std::string text(msg);
  return ModalResult(MessageBoxA(Application->BoxOwner(), text.c_str(), caption.c_str(), ButtonStyle(buttons) | style.icon));
}

void ShowMessage(std::string_view msg) {
  const std::string text(msg);
  MessageBoxA(Application->BoxOwner(), text.c_str(), Application->Title().c_str(), MB_OK);
}
