// JXERRCTLPROC, the control's one entry point from the host: creation,
// property sets and the About pop-up request; everything else goes to the
// host's default procedure.
#include "control/control.h"
#include "control/setprop.h"
#include "host/hoststr.h"
#include "library/library.h"
#include "win/win.h"

namespace {

constexpr char kAboutText[] = "Click on '...' for About Box.";
constexpr char kNoTitle[] = "";

// Creation: the per-error properties get their first values in every mode;
// at design time About... gets its text and the host its default handling.
LRESULT CreateErrCtl(HCTL hctl, HWND window, USHORT message, USHORT wParam, LPARAM lParam) {
  ResetErrorProperties(hctl);
  if (VBGetMode() != MODE_DESIGN) return 0;
  ReplaceStringProperty(hctl, kOffAbout, kAboutText);
  return VBDefControlProc(hctl, window, message, wParam, lParam);
}

// The hidden pop-up window through which the host shows the About box; one
// at a time for every control of every host task. The pop-up's window
// procedure clears the open flag when the window is destroyed.
LRESULT OpenAboutPopup() {
  if (g_library.aboutPopupOpen) return 0;
  g_library.aboutPopupOpen = 1;
  const HWND popup = win::CreateWindow(kPopupClassName, kNoTitle, win::WS_POPUP, 0, 0, 0, 0, 0, 0,
                                       g_library.instance, nullptr);
  // No window, so nothing will ever be destroyed to clear the flag: clear it
  // here, so that a later request can try again.
  if (popup == 0) g_library.aboutPopupOpen = 0;
  return static_cast<LRESULT>(static_cast<uint32_t>(popup));
}

bool IsOwnPosition(USHORT position) {
  return position >= kPosErrorNumber && position <= kPosDeveloperMode;
}

}  // namespace

extern "C" LRESULT JXERRCTLPROC(HCTL hctl, HWND window, USHORT message, USHORT wParam,
                                LPARAM lParam) {
  switch (message) {
    case VBM_CREATED:
      return CreateErrCtl(hctl, window, message, wParam, lParam);
    case VBM_SETPROPERTY:
      if (IsOwnPosition(wParam)) return SetErrCtlProperty(hctl, window, wParam, lParam);
      break;
    case VBM_INITPROPPOPUP:
      if (wParam == kPosAbout) return OpenAboutPopup();
      break;
    default:
      break;
  }
  return VBDefControlProc(hctl, window, message, wParam, lParam);
}
