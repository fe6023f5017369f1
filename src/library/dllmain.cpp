// The real desktop's loader calls DllMain: on load it runs the library's
// start-up (LibMain, with the module's instance), on unload its exit routine
// (WEP), as the 16-bit loader ran them.
#include "library/library.h"

namespace {

constexpr int kExitUnload = 0;

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      return LibMain(instance, 0, 0, "");
    case DLL_PROCESS_DETACH:
      WEP(kExitUnload);
      return TRUE;
    default:
      return TRUE;
  }
}
