// Finding and loading the control library for the tool's commands.
#include <climits>
#include <cstdlib>
#include <string>

#include "commands.h"
#include "tool_error.h"

#ifndef DIZEZ_MODULE_DIR_FROM_BIN
#define DIZEZ_MODULE_DIR_FROM_BIN "../lib/dizez"
#endif

namespace dizez::tool {
namespace {

// The directory of the running tool, "" when it cannot be told.
std::string ToolDirectory() {
  char path[PATH_MAX];
  if (::realpath("/proc/self/exe", path) == nullptr) return "";
  std::string directory(path);
  const size_t slash = directory.find_last_of('/');
  return slash == std::string::npos ? "" : directory.substr(0, slash);
}

}  // namespace

std::shared_ptr<Library> LoadControlLibrary() {
  std::vector<std::string> searchDirs;
  const std::string directory = ToolDirectory();
  if (!directory.empty()) searchDirs.push_back(directory + "/" + DIZEZ_MODULE_DIR_FROM_BIN);
  try {
    return LoadLibrary(kControlModule, searchDirs);
  } catch (const Error& error) {
    throw Failure(error.what());
  }
}

}  // namespace dizez::tool
