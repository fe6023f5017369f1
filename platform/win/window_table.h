// What the dialog services need of the window table: a window whose
// messages go to a dialog procedure.
#pragma once

#include "win/desktop.h"

namespace win::detail {

// A hidden window whose messages go to proc (through SendMessage and the
// queue, as for any window). 0 when no handle is free.
HWND CreateDialogWindow(DLGPROC proc, HINSTANCE instance, HWND owner, const char* caption);

}  // namespace win::detail
