// The host operations as a control library sees them on the real desktop.
// The host is the running program, which exports the operations by name
// (host_exports.def), as the BASIC host's executable did; each call here
// finds its operation in the program once and passes the call on. A program
// that exports no such operation is no host: the call then answers as a
// refusal (0, null) and does nothing.
#include "host/vbapi.h"

// The desktop's own beep, for a program that is no host.
#undef MessageBeep

namespace {

// The operation `name` of the running program, looked up on first use.
template <class Fn>
Fn HostOperation(Fn& cached, const char* name) {
  if (cached == nullptr) {
    const HMODULE program = GetModuleHandleA(nullptr);
    cached = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(program, name)));
  }
  return cached;
}

#define DIZEZ_HOST_OPERATION(name)              \
  static decltype(&::name) operation = nullptr; \
  const auto call = HostOperation(operation, #name)

}  // namespace

extern "C" {

BOOL VBRegisterModel(HINSTANCE library, const MODEL* model) {
  DIZEZ_HOST_OPERATION(VBRegisterModel);
  return call != nullptr ? call(library, model) : 0;
}

void* VBDerefControl(HCTL control) {
  DIZEZ_HOST_OPERATION(VBDerefControl);
  return call != nullptr ? call(control) : nullptr;
}

LRESULT VBDefControlProc(HCTL control, HWND window, USHORT message, USHORT wParam, LPARAM lParam) {
  DIZEZ_HOST_OPERATION(VBDefControlProc);
  return call != nullptr ? call(control, window, message, wParam, lParam) : 0;
}

int VBFireEvent(HCTL control, USHORT event, void* params) {
  DIZEZ_HOST_OPERATION(VBFireEvent);
  return call != nullptr ? call(control, event, params) : 0;
}

int VBGetControlProperty(HCTL control, USHORT position, void* value) {
  DIZEZ_HOST_OPERATION(VBGetControlProperty);
  return call != nullptr ? call(control, position, value) : 0;
}

HSZ VBCreateHsz(uint16_t segment, const char* text) {
  DIZEZ_HOST_OPERATION(VBCreateHsz);
  return call != nullptr ? call(segment, text) : 0;
}

void VBDestroyHsz(HSZ string) {
  DIZEZ_HOST_OPERATION(VBDestroyHsz);
  if (call != nullptr) call(string);
}

char* VBDerefHsz(HSZ string) {
  DIZEZ_HOST_OPERATION(VBDerefHsz);
  return call != nullptr ? call(string) : nullptr;
}

USHORT VBGetMode() {
  DIZEZ_HOST_OPERATION(VBGetMode);
  return call != nullptr ? call() : 0;
}

HINSTANCE VBGetHInstance() {
  DIZEZ_HOST_OPERATION(VBGetHInstance);
  return call != nullptr ? call() : nullptr;
}

HLSTR VBCreateHlstr(const void* characters, uint32_t length) {
  DIZEZ_HOST_OPERATION(VBCreateHlstr);
  return call != nullptr ? call(characters, length) : 0;
}

void VBDestroyHlstr(HLSTR string) {
  DIZEZ_HOST_OPERATION(VBDestroyHlstr);
  if (call != nullptr) call(string);
}

// A program that does not answer for module names leaves them to the desktop.
DWORD HostModuleFileName(HMODULE module, char* buffer, DWORD size) {
  DIZEZ_HOST_OPERATION(HostModuleFileName);
  return call != nullptr ? call(module, buffer, size) : GetModuleFileNameA(module, buffer, size);
}

// A program that does not answer for boxes leaves them to the desktop.
int HostMessageBox(HWND owner, const char* text, const char* caption, UINT style) {
  DIZEZ_HOST_OPERATION(HostMessageBox);
  return call != nullptr ? call(owner, text, caption, style)
                         : MessageBoxA(owner, text, caption, style);
}

BOOL HostMessageBeep(UINT type) {
  DIZEZ_HOST_OPERATION(HostMessageBeep);
  return call != nullptr ? call(type) : ::MessageBeep(type);
}

int VBDialogBoxParam(HINSTANCE library, const char* templateName, DLGPROC proc, LPARAM param) {
  DIZEZ_HOST_OPERATION(VBDialogBoxParam);
  return call != nullptr ? call(library, templateName, proc, param) : -1;
}

}  // extern "C"
