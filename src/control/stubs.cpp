// Placeholder until the control's model and procedure are written.
#include "control/control.h"

void ResetErrorProperties(HCTL) {}
extern "C" LRESULT JXERRCTLPROC(HCTL hctl, HWND window, USHORT message, USHORT wParam,
                                LPARAM lParam) {
  return VBDefControlProc(hctl, window, message, wParam, lParam);
}
