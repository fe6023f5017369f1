// Modules and their resources: modules made known by the program, module
// files loaded by name with dlopen, their file names and resources.
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "fault_table.h"
#include "handle_space.h"
#include "win/program.h"

namespace win {
namespace {

constexpr HINSTANCE kNoModule = 0;
constexpr const char* kModuleSuffix = ".so";
constexpr const char* kExecutableLink = "/proc/self/exe";

struct Module {
  std::string name;
  std::string path;
  const ResourceTable* resources;
  void* library;  // the dlopen handle of a loaded module file, else null
  unsigned uses;  // LoadLibrary calls not yet matched by FreeLibrary
};

struct Modules {
  std::map<HINSTANCE, Module> byHandle;
  HINSTANCE lastIssued = kNoModule;
};

Modules& TheModules() {
  static Modules modules;
  return modules;
}

Module* ModuleOf(HINSTANCE handle) {
  auto found = TheModules().byHandle.find(handle);
  return found == TheModules().byHandle.end() ? nullptr : &found->second;
}

HINSTANCE HandleNamed(const char* name) {
  for (const auto& [handle, module] : TheModules().byHandle) {
    if (::strcasecmp(module.name.c_str(), name) == 0) return handle;
  }
  return kNoModule;
}

HINSTANCE AddModule(Module module) {
  Modules& modules = TheModules();
  const HINSTANCE handle = NextFreeHandle(modules.byHandle, &modules.lastIssued);
  if (handle != kNoModule) modules.byHandle.emplace(handle, std::move(module));
  return handle;
}

std::string RealPath(const char* path) {
  char resolved[PATH_MAX];
  return ::realpath(path, resolved) ? std::string(resolved) : std::string();
}

// What a candidate module file is: a regular file, and whether its name is a
// symbolic link to it.
struct Candidate {
  bool regular = false;
  bool link = false;
};

Candidate LookAt(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return {};
  if (!S_ISLNK(info.st_mode)) return {S_ISREG(info.st_mode), false};
  return {::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode), true};
}

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

// The resources a module file exports, or null when it exports none.
const ResourceTable* ResourcesOf(void* library) {
  void* symbol = ::dlsym(library, kResourceTableSymbol);
  if (!symbol) return nullptr;
  return reinterpret_cast<ResourceTableProc>(symbol)();
}

}  // namespace

// The kernel's link names the file the process runs by its whole path,
// through no other link: read once, it is the path the program started as.
std::string ExecutablePath() {
  static const std::string path = [] {
    char target[PATH_MAX];
    const ssize_t length = ::readlink(kExecutableLink, target, sizeof target);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof target) return std::string();
    return std::string(target, static_cast<size_t>(length));
  }();
  return path;
}

std::string ExecutableDirectory() {
  const std::string executable = ExecutablePath();
  const size_t slash = executable.find_last_of('/');
  return slash == std::string::npos ? std::string() : executable.substr(0, slash);
}

// Makes a module known without loading a file: the application itself or a
// library linked into the program. Registering a name again replaces the
// path and resources of that module and keeps its handle. 0 for no name or
// path, a name that a loaded module file holds, or no free handle.
HINSTANCE RegisterModule(const char* moduleName, const char* path, const ResourceTable* resources) {
  if (!moduleName || !*moduleName || !path) return kNoModule;
  if (const HINSTANCE known = HandleNamed(moduleName)) {
    Module& module = *ModuleOf(known);
    if (module.library) return kNoModule;
    module.path = path;
    module.resources = resources;
    return known;
  }
  return AddModule(Module{moduleName, path, resources, nullptr, 0});
}

// A module already known by that name (any case) is shared: its use count
// goes up. Else "<moduleName>.so" is looked for in the directory of the
// running executable, then in each of searchDirs, and the first one found
// is loaded (RTLD_NOW | RTLD_LOCAL); its resources are the table its
// kResourceTableSymbol function returns, if it exports one. 0 with a
// one-line reason in *error when no file is found or it cannot be loaded.
HINSTANCE LoadLibrary(const char* moduleName, const std::vector<std::string>& searchDirs,
                      std::string* error) {
  if (!moduleName || !*moduleName || std::strchr(moduleName, '/')) {
    SetError(error, std::string("invalid module name \"") + (moduleName ? moduleName : "") + '"');
    return kNoModule;
  }
  if (const HINSTANCE known = HandleNamed(moduleName)) {
    ++ModuleOf(known)->uses;
    return known;
  }
  const std::string fileName = moduleName + std::string(kModuleSuffix);
  const std::string executableDirectory = ExecutableDirectory();
  std::vector<std::string> dirs{executableDirectory};
  dirs.insert(dirs.end(), searchDirs.begin(), searchDirs.end());
  std::string looked;
  for (const std::string& dir : dirs) {
    const std::string candidate = (dir.empty() ? "." : dir) + '/' + fileName;
    looked += (looked.empty() ? "" : ", ") + (dir.empty() ? std::string(".") : dir);
    const Candidate found = LookAt(candidate);
    if (!found.regular) continue;
    void* library = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      const char* reason = ::dlerror();
      SetError(error, "cannot load module " + std::string(moduleName) + " from " + candidate +
                          ": " + (reason ? reason : "unknown reason"));
      return kNoModule;
    }
    // A file that is no link, in the executable's directory, already has
    // its whole path.
    const bool canonical = !found.link && !dir.empty() && dir == executableDirectory;
    const HINSTANCE handle =
        AddModule(Module{moduleName, canonical ? candidate : RealPath(candidate.c_str()),
                         ResourcesOf(library), library, 1});
    if (handle == kNoModule) {
      ::dlclose(library);
      SetError(error, "cannot load module " + std::string(moduleName) + ": too many modules");
    }
    return handle;
  }
  SetError(error,
           "module " + std::string(moduleName) + " not found: no " + fileName + " in " + looked);
  return kNoModule;
}

// Takes one use away; a loaded module file is unloaded with its last use.
// A registered module stays known. FALSE for an unknown module or one with
// no use left.
BOOL FreeLibrary(HINSTANCE module) {
  Module* found = ModuleOf(module);
  if (!found || found->uses == 0) return FALSE;
  if (--found->uses > 0 || !found->library) return TRUE;
  void* library = found->library;
  TheModules().byHandle.erase(module);
  return ::dlclose(library) == 0 ? TRUE : FALSE;
}

// An exported function of a loaded module file (dlsym); null when missing,
// and for a registered module, whose functions the program calls itself.
void* GetProcAddress(HINSTANCE module, const char* name) {
  const Module* found = ModuleOf(module);
  if (!found || !found->library || !name) return nullptr;
  return ::dlsym(found->library, name);
}

HINSTANCE GetModuleHandle(const char* moduleName) {
  return moduleName ? HandleNamed(moduleName) : kNoModule;
}

// The module's path: a loaded file's resolved path, a registered module's
// path as given, and for module 0 the running executable. Returns the
// length copied; a path that does not fit is cut to size - 1 bytes and
// size returned. 0 for an unknown module, no buffer, or an injected failure.
int GetModuleFileName(HINSTANCE module, char* buffer, int size) {
  if (detail::Fails(fault::Service::ModuleFileName)) return 0;
  if (!buffer || size <= 0) return 0;
  std::string path;
  if (module == kNoModule) {
    path = ExecutablePath();
  } else if (const Module* found = ModuleOf(module)) {
    path = found->path;
  } else {
    return 0;
  }
  if (path.empty()) return 0;
  const size_t capacity = static_cast<size_t>(size) - 1;
  const size_t copied = std::min(path.size(), capacity);
  std::memcpy(buffer, path.data(), copied);
  buffer[copied] = '\0';
  return path.size() > capacity ? size : static_cast<int>(copied);
}

// A resource of the module by type and name (any case; "#102" names id
// 102) or by id. null when the module or the resource is unknown.
const Resource* FindResource(HINSTANCE module, ResourceType type, const char* name) {
  const Module* found = ModuleOf(module);
  if (!found || !found->resources || !name) return nullptr;
  if (name[0] == '#') return FindResource(module, type, std::atoi(name + 1));
  const ResourceTable& table = *found->resources;
  for (size_t i = 0; i < table.count; ++i) {
    const Resource& entry = table.entries[i];
    if (entry.type == type && entry.name && ::strcasecmp(entry.name, name) == 0) return &entry;
  }
  return nullptr;
}

const Resource* FindResource(HINSTANCE module, ResourceType type, int id) {
  const Module* found = ModuleOf(module);
  if (!found || !found->resources || id == 0) return nullptr;
  const ResourceTable& table = *found->resources;
  for (size_t i = 0; i < table.count; ++i) {
    const Resource& entry = table.entries[i];
    if (entry.type == type && !entry.name && entry.id == id) return &entry;
  }
  return nullptr;
}

}  // namespace win
