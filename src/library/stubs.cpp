// Placeholder until the library shell is written.
#include "library/library.h"

LibraryState g_library{};
// No entries: the count of 0 goes with the null pointer, so a lookup must go by the count.
const win::ResourceTable kLibraryResources{nullptr, 0};
extern "C" {
win::BOOL LibMain(HINSTANCE instance, uint16_t, uint16_t, const char*) {
  g_library.instance = instance;
  return 1;
}
// Answers 0 for every host version and counts no task, so VBTERMCC has nothing to undo.
win::BOOL VBINITCC(USHORT, win::BOOL) {
  return 0;
}
void VBTERMCC() {}
LRESULT ABOUTPOPUPWNDPROC(HWND, win::UINT, win::WPARAM, LPARAM) {
  return 0;
}
win::BOOL ABOUTDLGPROC(HWND, win::UINT, win::WPARAM, LPARAM) {
  return 0;
}
int WEP(int) {
  return 1;
}
const win::ResourceTable* DesktopModuleResources() {
  return &kLibraryResources;
}
}
