// Control libraries: loading a module by name through the desktop's loader,
// or registering one linked into the program, and calling its start-up. A
// process-wide registry by module name shares one library among every host
// task; the last reference runs the exit routine and frees the module.
#include "vbhost/desktop.h"
#include "vbhost/internal.h"

namespace dizez::vbhost {
namespace {

constexpr char kLibMain[] = "LibMain";
constexpr char kInitialise[] = "VBINITCC";
constexpr char kTerminate[] = "VBTERMCC";
constexpr char kExitRoutine[] = "WEP";
constexpr int kExitCode = 0;

// The map is allocated once and never destroyed, so a LibraryImpl destroyed while the program's
// statics go down can still look itself up. Its weak pointers do not keep a library alive; only
// the shared pointers handed to callers do.
std::map<std::string, std::weak_ptr<LibraryImpl>>& Registry() {
  static auto* registry = new std::map<std::string, std::weak_ptr<LibraryImpl>>();
  return *registry;
}

void* EntryPoint(HINSTANCE module, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(module, name));
}

// An entry whose library is already gone locks to null, just as an absent name does, so the
// callers load or register afresh in both cases.
std::shared_ptr<LibraryImpl> Registered(const std::string& name) {
  const auto found = Registry().find(name);
  return found != Registry().end() ? found->second.lock() : nullptr;
}

// Calls LibMain; throws when the library does not start.
void Start(const std::string& name, HINSTANCE instance, const StaticEntryPoints& entries) {
  if (entries.libMain(static_cast<uint16_t>(AsDesktopHandle(instance)), 0, 0, "") == 0) {
    throw Error(ErrorKind::LoadFailed,
                "library " + Shortened(name) + " failed to start (LibMain returned 0)");
  }
}

// Reports the first missing entry in the order tested: a library without VBINITCC and VBTERMCC is
// refused for VBINITCC. The exit routine is not tested because it is optional; the destructor
// skips it when it is null.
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
  // The exit routine has to run before FreeLibrary, since its code lies in the module being freed.
  if (entries_.exitRoutine != nullptr) entries_.exitRoutine(kExitCode);
  if (loaded_) FreeLibrary(instance_);
  const auto found = Registry().find(name_);
  // The entry is erased only if it has expired. Should a new library have taken the name in the
  // meantime, for instance while the exit routine ran, its live entry stays.
  if (found != Registry().end() && found->second.expired()) Registry().erase(found);
}

}  // namespace dizez::vbhost

namespace dizez {

using vbhost::LibraryImpl;

// A name that is already alive returns the shared library at once; searchDirs then plays no part
// and the start-up is not run again. Otherwise the module is loaded, its entry points are looked
// up and checked, and it is started where the loader has not done so. It enters the registry last,
// so a library that fails on the way is never found there.
std::shared_ptr<Library> LoadLibrary(const std::string& moduleName,
                                     const std::vector<std::string>& searchDirs) {
  if (auto shared = vbhost::Registered(moduleName)) return shared;
  std::string why;
  const HINSTANCE instance = vbhost::desktop::LoadModule(moduleName, searchDirs, &why);
  if (instance == 0) {
    throw Error(ErrorKind::LoadFailed, "cannot load library " + Shortened(moduleName) + ": " + why);
  }
  StaticEntryPoints entries{};
  entries.libMain =
      reinterpret_cast<decltype(entries.libMain)>(vbhost::EntryPoint(instance, vbhost::kLibMain));
  entries.initialise = reinterpret_cast<decltype(entries.initialise)>(
      vbhost::EntryPoint(instance, vbhost::kInitialise));
  entries.terminate = reinterpret_cast<decltype(entries.terminate)>(
      vbhost::EntryPoint(instance, vbhost::kTerminate));
  entries.exitRoutine = reinterpret_cast<decltype(entries.exitRoutine)>(
      vbhost::EntryPoint(instance, vbhost::kExitRoutine));
  try {
    vbhost::RequireEntries(moduleName, entries);
    // Where the desktop's loader has run the start-up, it also runs the
    // exit routine when the module is freed.
    if (vbhost::desktop::LoaderRunsStartUp()) {
      // With a null exit routine the destructor leaves that call to the loader, so it does not run
      // twice.
      entries.exitRoutine = nullptr;
    } else {
      vbhost::Start(moduleName, instance, entries);
    }
  } catch (...) {
    // No LibraryImpl owns the module yet, so it is freed here before the error goes on to the
    // caller.
    FreeLibrary(instance);
    throw;
  }
  auto library = std::make_shared<LibraryImpl>(moduleName, instance, entries, true);
  // Assigning through the index also replaces an expired entry left under this name.
  vbhost::Registry()[moduleName] = library;
  return library;
}

// The counterpart of LoadLibrary for entry points linked into the program. There is no loader that
// could have run the start-up, so Start is called in every case, and the exit routine stays in
// entries for the destructor to call.
std::shared_ptr<Library> RegisterStaticLibrary(const std::string& moduleName,
                                               const StaticEntryPoints& entries) {
  if (auto shared = vbhost::Registered(moduleName)) return shared;
  vbhost::RequireEntries(moduleName, entries);
  const HINSTANCE instance = vbhost::desktop::LinkedModule(moduleName, entries.resources);
  if (instance == 0) {
    throw Error(ErrorKind::LoadFailed, "cannot register library " + Shortened(moduleName));
  }
  vbhost::Start(moduleName, instance, entries);
  // The false marks the module as not loaded, which keeps the destructor from passing its instance
  // to FreeLibrary.
  auto library = std::make_shared<LibraryImpl>(moduleName, instance, entries, false);
  vbhost::Registry()[moduleName] = library;
  return library;
}

}  // namespace dizez
