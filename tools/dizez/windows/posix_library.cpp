// dlopen and dlsym over the running program (posix/dlfcn.h): the libraries
// the tool loads on Linux when asked are linked into dizez.exe, which
// exports their functions.
#include <dlfcn.h>
#include <windows.h>

#include <string>

namespace {
thread_local std::string g_error;
thread_local bool g_failed = false;
}  // namespace

void* dlopen(const char*, int) {
  g_failed = false;
  return GetModuleHandleA(nullptr);
}

void* dlsym(void* handle, const char* name) {
  FARPROC found = GetProcAddress(static_cast<HMODULE>(handle), name);
  if (found == nullptr) {
    g_error = std::string(name) + ": not in the program (error " + std::to_string(GetLastError()) + ")";
    g_failed = true;
    return nullptr;
  }
  return reinterpret_cast<void*>(found);
}

char* dlerror() {
  if (!g_failed) return nullptr;
  g_failed = false;
  return g_error.data();
}
