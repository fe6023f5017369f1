// The tool that the end-to-end tests run: the build's own, unless
// DIZEZ_TEST_TOOL names another (the installed-tree tests name `dizez`,
// found through PATH as a user's shell finds it).
#pragma once

#include <cstdlib>
#include <string>

namespace dizez_test {

inline std::string TestedTool(const char* built) {
  const char* named = std::getenv("DIZEZ_TEST_TOOL");
  return named != nullptr && *named != '\0' ? named : built;
}

}  // namespace dizez_test
