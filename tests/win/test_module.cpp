// A tiny loadable module for the module tests: one exported function and,
// unless built with WINTEST_NO_RESOURCES, the test resource table.
#include "test_dialog.h"

extern "C" int WinTestAnswer(int question) {
  return question * 2 + 1;
}

#ifndef WINTEST_NO_RESOURCES
extern "C" const win::ResourceTable* DesktopModuleResources() {
  return &wintest::kTestResourceTable;
}
#endif
