// Choosing where boxes and dialogs appear: loading the window face's module
// at run time, the terminal face on the controlling terminal, and the
// toolbox image variant a display asks for.
#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "win/program.h"
#include "win/window_face.h"

namespace win::ui {
namespace {

constexpr const char* kControllingTerminal = "/dev/tty";
constexpr const char* kModuleSubdirectory = "dizez";
constexpr int kMonochromeDepth = 1;

#ifndef DIZEZ_FACE_DIR_FROM_BIN
#define DIZEZ_FACE_DIR_FROM_BIN "../lib/dizez"
#endif

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The directories that may hold the face's module, in the order they are
// tried: beside the file that holds this code and in its dizez/
// subdirectory (the shared library, as installed or in the build tree),
// then, for the program itself, in the installed library directory as it
// lies from the program's directory (bin/ to <libdir>/dizez). The program
// is found by the kernel's link, so the name it was started by (a bare
// name found through PATH, a relative path) does not matter.
std::vector<std::string> FaceDirectories() {
  std::vector<std::string> directories;
  const auto add = [&directories](const std::string& directory) {
    if (directory.empty()) return;
    if (std::find(directories.begin(), directories.end(), directory) == directories.end()) {
      directories.push_back(directory);
    }
  };
  Dl_info info{};
  link_map* object = nullptr;
  // The main program's link map has an empty name: its code lies in the
  // executable, not in a library.
  if (::dladdr1(reinterpret_cast<void*>(&FaceDirectories), &info,
                reinterpret_cast<void**>(&object), RTLD_DL_LINKMAP) != 0 &&
      object != nullptr && object->l_name != nullptr && *object->l_name != '\0') {
    char resolved[PATH_MAX];
    const std::string library =
        ::realpath(object->l_name, resolved) != nullptr ? resolved : object->l_name;
    add(DirectoryOf(library));
    add(DirectoryOf(library) + "/" + kModuleSubdirectory);
  }
  const std::string program = ExecutableDirectory();
  if (!program.empty()) {
    add(program);
    add(program + "/" + kModuleSubdirectory);
    add(program + "/" + DIZEZ_FACE_DIR_FROM_BIN);
  }
  return directories;
}

std::string Joined(const std::vector<std::string>& directories) {
  std::string text;
  for (size_t i = 0; i < directories.size(); ++i) {
    if (i != 0) text += i + 1 == directories.size() ? " or " : ", ";
    text += directories[i];
  }
  return text;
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
  const std::vector<std::string> directories = FaceDirectories();
  std::string reasons;
  void* module = nullptr;
  for (const std::string& directory : directories) {
    const std::string path = directory + "/" + kWindowFaceModule;
    if (::access(path.c_str(), F_OK) != 0) continue;
    module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module != nullptr) break;
    reasons = ::dlerror();
  }
  if (module == nullptr) {
    return {nullptr, reasons.empty() ? std::string(kWindowFaceModule) + " is not installed in " +
                                           Joined(directories)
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
