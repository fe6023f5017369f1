// The control as the host sees it: its model, the control procedure and
// the About box that the procedure opens at design time.
#pragma once

#include <cstdint>

#include "host/vbapi.h"
#include "win/desktop.h"

// The model that VBINITCC registers with the host.
extern const MODEL kErrCtlModel;

extern "C" LRESULT JXERRCTLPROC(HCTL hctl, HWND window, USHORT message, USHORT wParam,
                                LPARAM lParam);

// What the control procedure keeps library-wide, one copy however many host
// tasks use the library.
struct ControlState {
  HINSTANCE instance;      // the library's module instance, set by LibMain
  int16_t aboutPopupOpen;  // an About pop-up window exists
};
extern ControlState g_control;

// The About box: the hidden pop-up window of class kPopupClassName that the
// host shows, which runs the kAboutDialogName dialog through the host.
constexpr char kPopupClassName[] = "FCPopup";
constexpr char kAboutDialogName[] = "ABOUTDLG";

// Creates the pop-up unless one exists (one at a time for every control of
// every host task). Returns its window handle, 0 when none was made.
LRESULT OpenAboutPopup();

extern "C" {
LRESULT CALLBACK ABOUTPOPUPWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ABOUTDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
}
