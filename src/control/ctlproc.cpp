// JXERRCTLPROC, the control's one entry point from the host: creation,
// property sets and the About pop-up request; everything else goes to the
// host's default procedure.
#include "control/control.h"
#include "control/setprop.h"
#include "processing/processing.h"
#include "record/errctl.h"
#include "record/hoststr.h"

namespace {

constexpr char kAboutText[] = "Click on '...' for About Box.";

// Creation: the per-error properties get their first values in every mode;
// at design time About... gets its text and the host its default handling.
LRESULT CreateErrCtl(HCTL hctl, HWND window, USHORT message, USHORT wParam, LPARAM lParam) {
  ResetErrorProperties(hctl);
  if (VBGetMode() != MODE_DESIGN) return 0;
  ReplaceStringProperty(hctl, kOffAbout, kAboutText);
  return VBDefControlProc(hctl, window, message, wParam, lParam);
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
