// The library's start-up and the host tasks that use it: LibMain keeps the
// instance, VBINITCC and VBTERMCC count the tasks, register the About pop-up
// class at design time and the control's model with the host.
#include "control/control.h"
#include "library/library.h"
#include "table/table.h"
#include "win/win.h"

LibraryState g_library{};

namespace {

constexpr USHORT kLowestHostVersion = 0x0200;
constexpr char kHostTooOld[] = "JX Trapwise requires Visual Basic version 2.0 or higher to run!";
constexpr win::UINT kDefaultBeep = 0;
constexpr win::UINT kStopBoxStyle = win::MB_ICONSTOP | win::MB_OK;
constexpr win::UINT kPopupClassStyle = 0;

// "FCPopup": no extra bytes, no icon, cursor, background or menu.
int RegisterPopupClass() {
  win::WNDCLASS popupClass{};
  popupClass.style = kPopupClassStyle;
  popupClass.lpfnWndProc = ABOUTPOPUPWNDPROC;
  popupClass.cbClsExtra = 0;
  popupClass.cbWndExtra = 0;
  popupClass.hInstance = g_library.instance;
  popupClass.hIcon = 0;
  popupClass.hCursor = 0;
  popupClass.hbrBackground = 0;
  popupClass.lpszMenuName = nullptr;
  popupClass.lpszClassName = kPopupClassName;
  return win::RegisterClass(&popupClass) != 0 ? 1 : 0;
}

}  // namespace

extern "C" {

win::BOOL LibMain(HINSTANCE instance, uint16_t, uint16_t, const char*) {
  g_library.instance = instance;
  return 1;
}

// A refused class registration leaves the task counted: the host terminates
// every task it started, refused or not.
win::BOOL VBINITCC(USHORT hostVersion, win::BOOL runtime) {
  if (hostVersion < kLowestHostVersion) {
    win::MessageBeep(kDefaultBeep);
    win::MessageBox(0, kHostTooOld, nullptr, kStopBoxStyle);
    return 0;
  }
  ++g_library.hostUsers;
  // The About box is offered only at design time.
  if (!runtime && !g_library.popupClassRegistered) {
    if (!RegisterPopupClass()) return 0;
    g_library.popupClassRegistered = 1;
  }
  return VBRegisterModel(g_library.instance, &kErrCtlModel);
}

void VBTERMCC() {
  --g_library.hostUsers;
  if (g_library.hostUsers == 0 && g_library.popupClassRegistered) {
    win::UnregisterClass(kPopupClassName, g_library.instance);
    g_library.popupClassRegistered = 0;
  }
}

// On unload: the shared table cache goes with the library.
int WEP(int exitCode) {
  return FreeTableCache(exitCode);
}

}  // extern "C"
