// The host's desktop on the real desktop API: control libraries are DLLs
// loaded by the desktop's own loader (which runs their DllMain, and so their
// start-up and exit routines), the application is the running program, and
// messages go through the thread's real queue.
#include "vbhost/desktop.h"

#include "win/program.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace dizez::vbhost::desktop {
namespace {

constexpr const char* kModuleSuffix = ".dll";

std::string LastErrorText() {
  const DWORD code = GetLastError();
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string why = length != 0 ? std::string(text, length) : "error " + std::to_string(code);
  if (text != nullptr) LocalFree(text);
  while (!why.empty() && (why.back() == '\n' || why.back() == '\r' || why.back() == '.')) {
    why.pop_back();
  }
  return why + " (error " + std::to_string(code) + ")";
}

// The path the running program's module goes by; "" for its own file.
std::string& ApplicationPath() {
  static std::string path;
  return path;
}

}  // namespace

// The desktop's search order first (the program's directory among it), then
// the given directories, as our own desktop's loader does.
HINSTANCE LoadModule(const std::string& moduleName, const std::vector<std::string>& searchDirs,
                     std::string* why) {
  const std::string file = moduleName + kModuleSuffix;
  if (HINSTANCE module = LoadLibraryA(file.c_str())) return module;
  std::string reasons = file + ": " + LastErrorText();
  for (const std::string& dir : searchDirs) {
    const std::string path = dir + "\\" + file;
    if (HINSTANCE module = LoadLibraryA(path.c_str())) return module;
  }
  if (why != nullptr) *why = reasons;
  return nullptr;
}

bool LoaderRunsStartUp() {
  return true;
}

// Every task's application is the running program, whose file name is
// the application's path from then on (HostModuleFileName).
HINSTANCE ApplicationModule(const std::string& path) {
  ApplicationPath() = path;
  return GetModuleHandleA(nullptr);
}

// A library linked into the program keeps its resources in the program.
HINSTANCE LinkedModule(const std::string&, const void*) {
  return GetModuleHandleA(nullptr);
}

// With no display (Wine without an X server) the desktop makes no window
// that could be shown; a form or a control that shows none works as a
// message-only one.
HWND WindowWithoutDisplay(const char* className, const char* name, DWORD style,
                          HINSTANCE instance) {
  return CreateWindowA(className, name, style, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance,
                       nullptr);
}

std::string ProgramPath() {
  return win::ExecutablePath();
}

// The control's DLL closes its files through the desktop's own _lclose, which
// the host cannot reach: there the desktop's write-back decides when an
// entry reaches the disk, and durable logs ask for nothing more.
void SetDurableWrites(bool) {}

void PumpMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

}  // namespace dizez::vbhost::desktop

// The host's answer for module names (the control's GetModuleFileName): the
// application's path for the running program's module, the desktop's for
// any other, each as the desktop gives one (a name cut to fit the buffer
// and the buffer's size returned when it does not fit).
extern "C" DWORD HostModuleFileName(HMODULE module, char* buffer, DWORD size) {
  using dizez::vbhost::desktop::ApplicationPath;
  const std::string& path = ApplicationPath();
  if ((module != nullptr && module != GetModuleHandleA(nullptr)) || path.empty()) {
    return GetModuleFileNameA(module, buffer, size);
  }
  if (size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  const size_t copied = std::min(path.size(), static_cast<size_t>(size) - 1);
  std::memcpy(buffer, path.data(), copied);
  buffer[copied] = '\0';
  if (path.size() >= size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  return static_cast<DWORD>(copied);
}
