// The About box: the hidden "FCPopup" window that the host shows, which runs
// the "ABOUTDLG" dialog through the host, and the dialog's procedure.
#include "library/library.h"
#include "win/win.h"

namespace {

constexpr LPARAM kNoDialogParam = 0;
constexpr int kDialogDone = 1;

}  // namespace

extern "C" {

// Being shown posts WM_USER to itself, so that the host has finished showing
// the window before the modal dialog runs. The dialog's result is not used.
LRESULT ABOUTPOPUPWNDPROC(HWND window, win::UINT message, win::WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case win::WM_SHOWWINDOW:
      if (wParam == 0) break;
      win::PostMessage(window, win::WM_USER, 0, 0);
      return 0;
    case win::WM_USER:
      VBDialogBoxParam(g_library.instance, kAboutDialogName, ABOUTDLGPROC, kNoDialogParam);
      return 0;
    case win::WM_DESTROY:
      g_library.aboutPopupOpen = 0;
      break;
    default:
      break;
  }
  return win::DefWindowProc(window, message, wParam, lParam);
}

// OK (or Enter) and closing end the dialog with 1; nothing else is handled,
// WM_INITDIALOG included.
win::BOOL ABOUTDLGPROC(HWND dialog, win::UINT message, win::WPARAM wParam, LPARAM) {
  if (message == win::WM_CLOSE || (message == win::WM_COMMAND && wParam == win::IDOK)) {
    win::EndDialog(dialog, kDialogDone);
    return 1;
  }
  return 0;
}

}  // extern "C"
