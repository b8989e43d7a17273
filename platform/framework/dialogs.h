#pragma once
// The framework's modal dialogs. They go through MessageBoxA, and so through the process's
// message-box presenter on Linux, and are real boxes on Windows.
#include <string_view>

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn : unsigned { mbYes = 1, mbNo = 2, mbOK = 4, mbCancel = 8 };
using TMsgDlgButtons = unsigned;  // a set of TMsgDlgBtn

// Caption: "Error", "Warning", "Information", "Confirm" or the application title for mtCustom.
// Returns mrOk, mrCancel, mrYes or mrNo.
constexpr int mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7;
int MessageDlg(std::string_view msg, TMsgDlgType dlgType, TMsgDlgButtons buttons, int helpCtx);
// A plain information box captioned with the application title, one OK button.
void ShowMessage(std::string_view msg);
