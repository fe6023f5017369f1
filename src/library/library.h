// The library's outer shell: start-up, host task initialisation and
// termination, the module's resources and its exit routine.
#pragma once

#include <cstdint>

#include "host/vbapi.h"
#include "win/desktop.h"

// Library-wide state, one copy however many host tasks use the library.
struct LibraryState {
  int16_t hostUsers;             // host tasks initialised and not terminated
  int16_t popupClassRegistered;  // the About pop-up's class is registered
};
extern LibraryState g_library;

constexpr char kModuleName[] = "RAZIZ100";
constexpr char kModuleDescription[] = "Visual Basic DIzez Custom Control";

#ifndef _WIN32
// The module's resources: the About dialog, icons 102 and 104, the toolbox
// bitmaps 8000, 8001, 8003, 8006. (On the real desktop they are the DLL's
// own, compiled from RAZIZ100.rc.)
extern const ResourceTable kLibraryResources;
#endif

extern "C" {
BOOL LibMain(HINSTANCE instance, uint16_t dataSegment, uint16_t heapSize, const char* commandLine);
BOOL VBINITCC(USHORT hostVersion, BOOL runtime);
void VBTERMCC();
// The exit routine the loader calls when the library is unloaded.
int WEP(int exitCode);
#ifndef _WIN32
const ResourceTable* DesktopModuleResources();
// The module description the loader shows: kModuleDescription.
const char* DesktopModuleDescription();
#endif
}
