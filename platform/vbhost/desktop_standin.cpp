// The host's desktop on our own desktop: control libraries are shared
// modules found by the stand-in's loader, whose start-up the host runs
// itself; each application is a module registered by its path.
#include <map>

#include "vbhost/desktop.h"
#include "win/program.h"

namespace dizez::vbhost::desktop {
namespace {

constexpr const char* kUnnamedApplication = "APPLICATION";

// Application modules by path, so that tasks of one program share their
// module as the desktop would.
std::map<std::string, HINSTANCE>& ApplicationModules() {
  static auto* modules = new std::map<std::string, HINSTANCE>();
  return *modules;
}

}  // namespace

HINSTANCE LoadModule(const std::string& moduleName, const std::vector<std::string>& searchDirs,
                     std::string* why) {
  return win::LoadLibrary(moduleName.c_str(), searchDirs, why);
}

bool LoaderRunsStartUp() {
  return false;
}

// Named after the file of the path; a second module of the same name gets
// "#2", "#3", ... after it.
HINSTANCE ApplicationModule(const std::string& path) {
  const auto known = ApplicationModules().find(path);
  if (known != ApplicationModules().end()) return known->second;
  const size_t slash = path.find_last_of('/');
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string name = base.empty() ? kUnnamedApplication : base;
  for (int n = 2; win::GetModuleHandle(name.c_str()) != 0; ++n) {
    name = base + "#" + std::to_string(n);
  }
  const HINSTANCE instance = win::RegisterModule(name.c_str(), path.c_str(), nullptr);
  if (instance != 0) ApplicationModules()[path] = instance;
  return instance;
}

// Our own desktop makes every window it can; one it did not make stays unmade.
HWND WindowWithoutDisplay(const char*, const char*, DWORD, HINSTANCE) {
  return 0;
}

HINSTANCE LinkedModule(const std::string& moduleName, const void* resources) {
  const HINSTANCE known = win::GetModuleHandle(moduleName.c_str());
  if (known != 0) return known;
  return win::RegisterModule(moduleName.c_str(), ProgramPath().c_str(),
                             static_cast<const win::ResourceTable*>(resources));
}

std::string ProgramPath() {
  return win::ExecutablePath();
}

void SetDurableWrites(bool durable) {
  win::SetDurableWrites(durable);
}

void PumpMessages() {
  win::PumpMessages();
}

int RunDialog(HINSTANCE library, const char* templateName, HWND owner, win::DLGPROC proc,
              LPARAM param) {
  return win::DialogBoxParam(library, templateName, owner, proc, param);
}

}  // namespace dizez::vbhost::desktop
