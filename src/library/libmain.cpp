// The library's start-up and the host tasks that use it: LibMain keeps the
// instance, VBINITCC and VBTERMCC count the tasks, register the About pop-up
// class at design time and the control's model with the host.
#include "control/control.h"
#include "library/library.h"
#include "table/table.h"
#include "win/desktop.h"

LibraryState g_library{};

namespace {

constexpr USHORT kLowestHostVersion = 0x0200;
constexpr char kHostTooOld[] = "JX Trapwise requires Visual Basic version 2.0 or higher to run!";
constexpr UINT kDefaultBeep = 0;
constexpr UINT kStopBoxStyle = MB_ICONSTOP | MB_OK;
constexpr UINT kPopupClassStyle = 0;

// "FCPopup": no extra bytes, no icon, cursor, background or menu.
int RegisterPopupClass() {
  WNDCLASS popupClass{};
  popupClass.style = kPopupClassStyle;
  popupClass.lpfnWndProc = ABOUTPOPUPWNDPROC;
  popupClass.cbClsExtra = 0;
  popupClass.cbWndExtra = 0;
  popupClass.hInstance = g_control.instance;
  popupClass.hIcon = 0;
  popupClass.hCursor = 0;
  popupClass.hbrBackground = 0;
  popupClass.lpszMenuName = nullptr;
  popupClass.lpszClassName = kPopupClassName;
  return RegisterClass(&popupClass) != 0 ? 1 : 0;
}

}  // namespace

extern "C" {

BOOL LibMain(HINSTANCE instance, uint16_t, uint16_t, const char*) {
  g_control.instance = instance;
  return 1;
}

// A refused class registration leaves the task counted: the host terminates
// every task it started, refused or not.
BOOL VBINITCC(USHORT hostVersion, BOOL runtime) {
  if (hostVersion < kLowestHostVersion) {
    MessageBeep(kDefaultBeep);
    MessageBox(0, kHostTooOld, nullptr, kStopBoxStyle);
    return 0;
  }
  ++g_library.hostUsers;
  // The About box is offered only at design time.
  if (!runtime && !g_library.popupClassRegistered) {
    if (!RegisterPopupClass()) return 0;
    g_library.popupClassRegistered = 1;
  }
  return VBRegisterModel(g_control.instance, &kErrCtlModel);
}

void VBTERMCC() {
  --g_library.hostUsers;
  if (g_library.hostUsers == 0 && g_library.popupClassRegistered) {
    UnregisterClass(kPopupClassName, g_control.instance);
    g_library.popupClassRegistered = 0;
  }
}

// On unload: the shared table cache goes with the library.
int WEP(int exitCode) {
  return FreeTableCache(exitCode);
}

}  // extern "C"
