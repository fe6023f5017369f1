// The About box: the hidden pop-up window that the host shows, which runs
// the About dialog through the host, and the dialog's procedure.
#include <type_traits>

#include "control/control.h"
#include "win/desktop.h"

ControlState g_control{};

namespace {

constexpr char kNoTitle[] = "";
constexpr LPARAM kNoDialogParam = 0;
constexpr int kDialogDone = 1;

// A window handed to the host as an answer: a handle widened to the
// answer's width, or, where window handles are pointers, the pointer.
template <class Window>
LRESULT WindowAnswer(Window window) {
  if constexpr (std::is_pointer_v<Window>) {
    return reinterpret_cast<LRESULT>(window);
  } else {
    return static_cast<LRESULT>(window);
  }
}

}  // namespace

// The pop-up's window procedure clears the open flag when the window is
// destroyed.
LRESULT OpenAboutPopup() {
  if (g_control.aboutPopupOpen) return 0;
  g_control.aboutPopupOpen = 1;
  const HWND popup = CreateWindow(kPopupClassName, kNoTitle, WS_POPUP, 0, 0, 0, 0, 0, 0,
                                  g_control.instance, nullptr);
  // No window, so nothing will ever be destroyed to clear the flag: clear it
  // here, so that a later request can try again.
  if (popup == 0) g_control.aboutPopupOpen = 0;
  return WindowAnswer(popup);
}

extern "C" {

// Being shown posts WM_USER to itself, so that the host has finished showing
// the window before the modal dialog runs. The dialog's result is not used.
LRESULT CALLBACK ABOUTPOPUPWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SHOWWINDOW:
      if (wParam == 0) break;
      PostMessage(window, WM_USER, 0, 0);
      return 0;
    case WM_USER:
      VBDialogBoxParam(g_control.instance, kAboutDialogName, ABOUTDLGPROC, kNoDialogParam);
      return 0;
    case WM_DESTROY:
      g_control.aboutPopupOpen = 0;
      break;
    default:
      break;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

// OK (or Enter) and closing end the dialog with 1; nothing else is handled,
// WM_INITDIALOG included.
INT_PTR CALLBACK ABOUTDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_CLOSE || (message == WM_COMMAND && wParam == IDOK)) {
    EndDialog(dialog, kDialogDone);
    return 1;
  }
  return 0;
}

}  // extern "C"
