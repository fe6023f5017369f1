// The library's outer shell: start-up, host task initialisation and
// termination, the About pop-up and dialog, the library-wide state.
#pragma once

#include <cstdint>

#include "host/vbapi.h"
#include "win/win.h"

// Library-wide state, one copy however many host tasks use the library.
struct LibraryState {
  HINSTANCE instance;            // the library's own module instance
  int16_t hostUsers;             // host tasks initialised and not terminated
  int16_t popupClassRegistered;  // "FCPopup" is registered
  int16_t aboutPopupOpen;        // an About pop-up window exists
};
extern LibraryState g_library;

constexpr char kPopupClassName[] = "FCPopup";
constexpr char kAboutDialogName[] = "ABOUTDLG";
constexpr char kModuleName[] = "RAZIZ100";
constexpr char kModuleDescription[] = "Visual Basic DIzez Custom Control";

// The module's resources: the About dialog, icons 102 and 104, the toolbox
// bitmaps 8000, 8001, 8003, 8006.
extern const win::ResourceTable kLibraryResources;

extern "C" {
win::BOOL LibMain(HINSTANCE instance, uint16_t dataSegment, uint16_t heapSize,
                  const char* commandLine);
win::BOOL VBINITCC(USHORT hostVersion, win::BOOL runtime);
void VBTERMCC();
LRESULT ABOUTPOPUPWNDPROC(HWND window, win::UINT message, win::WPARAM wParam, LPARAM lParam);
win::BOOL ABOUTDLGPROC(HWND dialog, win::UINT message, win::WPARAM wParam, LPARAM lParam);
// The exit routine the loader calls when the library is unloaded.
int WEP(int exitCode);
const win::ResourceTable* DesktopModuleResources();
// The module description the loader shows: kModuleDescription.
const char* DesktopModuleDescription();
}
