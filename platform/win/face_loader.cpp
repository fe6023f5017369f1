// Choosing where boxes and dialogs appear: loading the window face's module
// at run time, the terminal face on the controlling terminal, and the
// toolbox image variant a display asks for.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "win/window_face.h"

namespace win::ui {
namespace {

constexpr const char* kControllingTerminal = "/dev/tty";
constexpr const char* kModuleSubdirectory = "/dizez/";
constexpr int kMonochromeDepth = 1;

// The directory of the platform library (this file's code), "" when it
// cannot be told.
std::string PlatformDirectory() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&PlatformDirectory), &info) == 0 ||
      info.dli_fname == nullptr) {
    return "";
  }
  const std::string path(info.dli_fname);
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

bool Named(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

struct LoadedFace {
  std::shared_ptr<WindowFace> face;
  std::string error;
};

LoadedFace Load() {
  if (!DisplayNamed()) return {nullptr, "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)"};
  const std::string directory = PlatformDirectory();
  std::string reasons;
  void* module = nullptr;
  for (const std::string& place : {directory + "/", directory + kModuleSubdirectory}) {
    const std::string path = place + kWindowFaceModule;
    if (::access(path.c_str(), F_OK) != 0) continue;
    module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module != nullptr) break;
    reasons = ::dlerror();
  }
  if (module == nullptr) {
    return {nullptr, reasons.empty()
                         ? std::string(kWindowFaceModule) + " is not installed beside " + directory
                         : reasons};
  }
  // The module stays loaded for the life of the process: a GUI toolkit
  // cannot be unloaded once started.
  auto start = reinterpret_cast<StartWindowFaceProc>(::dlsym(module, kStartWindowFaceSymbol));
  if (start == nullptr) return {nullptr, std::string(kWindowFaceModule) + " has no entry point"};
  std::string error;
  WindowFace* face = start(&error);
  if (face == nullptr) return {nullptr, error.empty() ? "the window face cannot start" : error};
  // Kept until the process ends, never deleted: its windows belong to a
  // toolkit that outlives every caller.
  return {std::shared_ptr<WindowFace>(face, [](WindowFace*) {}), ""};
}

}  // namespace

bool DisplayNamed() {
  return Named("DISPLAY") || Named("WAYLAND_DISPLAY");
}

std::shared_ptr<WindowFace> StartWindowFace(std::string* error) {
  static const LoadedFace loaded = Load();
  if (error != nullptr) *error = loaded.error;
  return loaded.face;
}

std::shared_ptr<Face> MakeControllingTerminalFace() {
  if (::isatty(STDIN_FILENO) != 1) return nullptr;
  // Opened once and kept: every terminal face of the process shares it.
  static FILE* const terminal = std::fopen(kControllingTerminal, "r+e");
  if (terminal == nullptr) return nullptr;
  return MakeTerminalFace(terminal, terminal);
}

int ToolboxVariant(int depth, int screenLines, bool pressed) {
  if (depth <= kMonochromeDepth) return kToolboxMonochrome;
  if (screenLines <= kLowResolutionLines) return kToolboxLowResolution;
  return pressed ? kToolboxPressed : kToolboxPlaced;
}

}  // namespace win::ui
