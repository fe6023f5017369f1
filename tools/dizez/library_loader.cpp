// Finding and loading the control library for the tool's commands.
#include <string>
#include <vector>

#include "commands.h"
#include "tool_error.h"
#include "win/program.h"

#ifndef DIZEZ_MODULE_DIR_FROM_BIN
#define DIZEZ_MODULE_DIR_FROM_BIN "../lib/dizez"
#endif

namespace dizez::tool {

// Searches a directory given relative to the executable's own, so the two can be moved together.
// Without an executable directory the search list stays empty. The library's Error becomes the
// tool's Failure.
std::shared_ptr<Library> LoadControlLibrary() {
  std::vector<std::string> searchDirs;
  const std::string directory = win::ExecutableDirectory();
  if (!directory.empty()) searchDirs.push_back(directory + "/" + DIZEZ_MODULE_DIR_FROM_BIN);
  try {
    return LoadLibrary(kControlModule, searchDirs);
  } catch (const Error& error) {
    throw Failure(error.what());
  }
}

}  // namespace dizez::tool
