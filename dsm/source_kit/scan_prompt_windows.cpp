// A source's dialog on Windows: a modal dialog "Scan" / "Cancel" under the source's name, owned
// by the application's window, made from a template in memory (the source carries no resources).
#include <windows.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "dsm/source_kit/scan_prompt.h"

namespace Pictavo::Dsm {
namespace {

constexpr WORD kTextId = 100;

// A DLGTEMPLATE with its items, each DWORD-aligned, strings as UTF-16 (ASCII here).
class TDialogTemplate {
 public:
  void Word(WORD w) { FWords.push_back(w); }
  void Dword(DWORD d) {
    Word(LOWORD(d));
    Word(HIWORD(d));
  }
  void Text(std::string_view text) {
    for (char c : text) Word(static_cast<unsigned char>(c));
    Word(0);
  }
  void AlignToDword() {
    if (FWords.size() % 2 != 0) Word(0);
  }
  void Item(DWORD style, short x, short y, short cx, short cy, WORD id, WORD windowClass, std::string_view text) {
    AlignToDword();
    Dword(style | WS_CHILD | WS_VISIBLE);
    Dword(0);  // extended style
    Word(static_cast<WORD>(x));
    Word(static_cast<WORD>(y));
    Word(static_cast<WORD>(cx));
    Word(static_cast<WORD>(cy));
    Word(id);
    Word(0xFFFF);  // a predefined class by its atom
    Word(windowClass);
    Text(text);
    Word(0);  // no creation data
  }
  const DLGTEMPLATE* Data() const { return reinterpret_cast<const DLGTEMPLATE*>(FWords.data()); }

 private:
  std::vector<WORD> FWords;
};

constexpr WORD kButtonClass = 0x0080, kStaticClass = 0x0082;

TDialogTemplate ScanDialogTemplate(std::string_view sourceName) {
  TDialogTemplate t;
  t.Dword(DS_MODALFRAME | DS_CENTER | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU);
  t.Dword(0);  // extended style
  t.Word(3);   // items
  t.Word(0);   // x, y, cx, cy in dialog units
  t.Word(0);
  t.Word(200);
  t.Word(70);
  t.Word(0);  // no menu
  t.Word(0);  // the standard dialog class
  t.Text(sourceName);
  t.Word(8);  // font size, then name (DS_SETFONT)
  t.Text("MS Shell Dlg");
  t.Item(SS_LEFT, 10, 10, 180, 20, kTextId, kStaticClass, "Scan the pages in the feeder with the settings the application made?");
  t.Item(BS_DEFPUSHBUTTON | WS_TABSTOP, 40, 45, 55, 15, IDOK, kButtonClass, "Scan");
  t.Item(BS_PUSHBUTTON | WS_TABSTOP, 105, 45, 55, 15, IDCANCEL, kButtonClass, "Cancel");
  return t;
}

INT_PTR CALLBACK ScanDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

DialogChoice RunScanDialog(std::string_view sourceName, THandle ownerWindow) {
  const TDialogTemplate dialogTemplate = ScanDialogTemplate(sourceName);
  HINSTANCE instance = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&ScanDialogProc), &instance);
  const INT_PTR answer = DialogBoxIndirectParamA(instance, dialogTemplate.Data(),
                                                 HandleFromValue<HWND>(ownerWindow),
                                                 &ScanDialogProc, 0);
  // A dialog that could not be shown asks nobody: as if Scan was chosen, as without a terminal.
  return answer == IDCANCEL ? DialogChoice::Cancel : DialogChoice::Scan;
}

void WakeApplication(THandle ownerWindow) {
  PostMessageA(HandleFromValue<HWND>(ownerWindow), WM_NULL, 0, 0);
}

}  // namespace Pictavo::Dsm
