// A loadable control module for the loader tests, "VBPROBE": its start-up,
// host initialisation and exit are reported to the test program, which
// exports VbhostTestNote.
#include <string>

#include "host/vbapi.h"

extern "C" void VbhostTestNote(const char* what);

namespace {

HINSTANCE g_instance = 0;

LRESULT ProbeProc(HCTL hctl, HWND window, USHORT message, USHORT wParam, LPARAM lParam) {
  return VBDefControlProc(hctl, window, message, wParam, lParam);
}

const PROPLISTENTRY kProperties[] = {{PROP_STD_NAME, nullptr}, {0, nullptr}};
const EVENTINFO* const kEvents[] = {nullptr};
const MODEL kModel{0x0300,  0,       ProbeProc,   0,       0, 4, 0, "Probe",
                   "Probe", nullptr, kProperties, kEvents, 0, 0, 0, 0};

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int LibMain(HINSTANCE instance, uint16_t, uint16_t,
                                                   const char*) {
  g_instance = instance;
  VbhostTestNote("LibMain");
  return 1;
}

__attribute__((visibility("default"))) int VBINITCC(USHORT version, int runtime) {
  VbhostTestNote(("VBINITCC " + std::to_string(version) + " " + std::to_string(runtime)).c_str());
  return VBRegisterModel(g_instance, &kModel);
}

__attribute__((visibility("default"))) void VBTERMCC() {
  VbhostTestNote("VBTERMCC");
}

__attribute__((visibility("default"))) int WEP(int code) {
  VbhostTestNote(("WEP " + std::to_string(code)).c_str());
  return 1;
}

}  // extern "C"
