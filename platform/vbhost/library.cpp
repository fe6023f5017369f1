// Control libraries: loading a module by name through the desktop's loader,
// or registering one linked into the program, and calling its start-up. A
// process-wide registry by module name shares one library among every host
// task; the last reference runs the exit routine and frees the module.
#include "vbhost/internal.h"

namespace dizez::vbhost {
namespace {

constexpr char kLibMain[] = "LibMain";
constexpr char kInitialise[] = "VBINITCC";
constexpr char kTerminate[] = "VBTERMCC";
constexpr char kExitRoutine[] = "WEP";
constexpr int kExitCode = 0;

std::map<std::string, std::weak_ptr<LibraryImpl>>& Registry() {
  static auto* registry = new std::map<std::string, std::weak_ptr<LibraryImpl>>();
  return *registry;
}

std::shared_ptr<LibraryImpl> Registered(const std::string& name) {
  const auto found = Registry().find(name);
  return found != Registry().end() ? found->second.lock() : nullptr;
}

// Calls LibMain; throws when the library does not start.
void Start(const std::string& name, HINSTANCE instance, const StaticEntryPoints& entries) {
  if (entries.libMain(instance, 0, 0, "") == 0) {
    throw Error(ErrorKind::LoadFailed, "library " + name + " failed to start (LibMain returned 0)");
  }
}

void RequireEntries(const std::string& name, const StaticEntryPoints& entries) {
  const char* missing = entries.libMain == nullptr      ? kLibMain
                        : entries.initialise == nullptr ? kInitialise
                        : entries.terminate == nullptr  ? kTerminate
                                                        : nullptr;
  if (missing != nullptr) {
    throw Error(ErrorKind::MissingEntry,
                "library " + name + " has no entry point " + std::string(missing));
  }
}

}  // namespace

LibraryImpl::LibraryImpl(std::string name, HINSTANCE instance, StaticEntryPoints entries,
                         bool loaded)
    : name_(std::move(name)), instance_(instance), entries_(entries), loaded_(loaded) {}

LibraryImpl::~LibraryImpl() {
  if (entries_.exitRoutine != nullptr) entries_.exitRoutine(kExitCode);
  if (loaded_) win::FreeLibrary(instance_);
  const auto found = Registry().find(name_);
  if (found != Registry().end() && found->second.expired()) Registry().erase(found);
}

}  // namespace dizez::vbhost

namespace dizez {

using vbhost::LibraryImpl;

std::shared_ptr<Library> LoadLibrary(const std::string& moduleName,
                                     const std::vector<std::string>& searchDirs) {
  if (auto shared = vbhost::Registered(moduleName)) return shared;
  std::string why;
  const HINSTANCE instance = win::LoadLibrary(moduleName.c_str(), searchDirs, &why);
  if (instance == 0) {
    throw Error(ErrorKind::LoadFailed, "cannot load library " + Shortened(moduleName) + ": " + why);
  }
  StaticEntryPoints entries{};
  entries.libMain =
      reinterpret_cast<decltype(entries.libMain)>(win::GetProcAddress(instance, vbhost::kLibMain));
  entries.initialise = reinterpret_cast<decltype(entries.initialise)>(
      win::GetProcAddress(instance, vbhost::kInitialise));
  entries.terminate = reinterpret_cast<decltype(entries.terminate)>(
      win::GetProcAddress(instance, vbhost::kTerminate));
  entries.exitRoutine = reinterpret_cast<decltype(entries.exitRoutine)>(
      win::GetProcAddress(instance, vbhost::kExitRoutine));
  try {
    vbhost::RequireEntries(moduleName, entries);
    vbhost::Start(moduleName, instance, entries);
  } catch (...) {
    win::FreeLibrary(instance);
    throw;
  }
  auto library = std::make_shared<LibraryImpl>(moduleName, instance, entries, true);
  vbhost::Registry()[moduleName] = library;
  return library;
}

std::shared_ptr<Library> RegisterStaticLibrary(const std::string& moduleName,
                                               const StaticEntryPoints& entries) {
  if (auto shared = vbhost::Registered(moduleName)) return shared;
  vbhost::RequireEntries(moduleName, entries);
  HINSTANCE instance = win::GetModuleHandle(moduleName.c_str());
  if (instance == 0) {
    instance =
        win::RegisterModule(moduleName.c_str(), vbhost::ProgramPath().c_str(), entries.resources);
  }
  if (instance == 0) {
    throw Error(ErrorKind::LoadFailed, "cannot register library " + Shortened(moduleName));
  }
  vbhost::Start(moduleName, instance, entries);
  auto library = std::make_shared<LibraryImpl>(moduleName, instance, entries, false);
  vbhost::Registry()[moduleName] = library;
  return library;
}

}  // namespace dizez
