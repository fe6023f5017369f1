// Loading control modules by name: one load shared by every user, start-up
// and exit called once, missing modules and entry points reported.
#include <string>
#include <vector>

#include "vbhost/gauge.h"

namespace {

std::vector<std::string>& Notes() {
  // Made at first use, so a note can arrive at any time during start-up without finding the list
  // unbuilt.
  static std::vector<std::string> notes;
  return notes;
}

}  // namespace

// C linkage and default visibility let the loaded module find this function by its plain name in
// the test program.
extern "C" __attribute__((visibility("default"))) void VbhostTestNote(const char* what) {
  Notes().push_back(what);
}

namespace gauge {
namespace {

using dizez::Error;
using dizez::ErrorKind;

class HostLoader : public HostTest {};

TEST_F(HostLoader, ModuleIsLoadedOnceSharedAndUnloadedWithItsLastUser) {
  // The list lasts for the whole program, so earlier notes must go before the exact comparison
  // below.
  Notes().clear();
  {
    std::shared_ptr<dizez::Library> first = dizez::LoadLibrary("VBPROBE");
    std::shared_ptr<dizez::Library> second = dizez::LoadLibrary("VBPROBE");
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->ModuleName(), "VBPROBE");
    EXPECT_EQ(win::GetModuleHandle("VBPROBE"), first->Instance());
    {
      // The inner scope ends the task while the library is still held, which separates VBTERMCC
      // from the later WEP.
      dizez::Host task(dizez::HostOptions{});
      task.Use(second);
      EXPECT_EQ(task.CreateForm("F").AddControl("Probe").Name(), "Probe1");
    }
    // One LibMain for two loads. 768 is the version 0x0300 in decimal.
    EXPECT_EQ(Notes(), (std::vector<std::string>{"LibMain", "VBINITCC 768 1", "VBTERMCC"}));
  }
  // Both pointers are gone here, and only the last one's release unloads the module.
  EXPECT_EQ(Notes().back(), "WEP 0");
  EXPECT_EQ(win::GetModuleHandle("VBPROBE"), 0) << "the module is still loaded";
  // A later load starts it afresh.
  auto again = dizez::LoadLibrary("VBPROBE");
  EXPECT_EQ(Notes().back(), "LibMain");
}

TEST_F(HostLoader, MissingModuleOrEntryPointIsReported) {
  try {
    dizez::LoadLibrary("VBNOSUCH", {"/nonexistent"});
    FAIL() << "a missing module loaded";
  } catch (const Error& error) {
    EXPECT_EQ(error.kind(), ErrorKind::LoadFailed);
    EXPECT_NE(std::string(error.what()).find("VBNOSUCH"), std::string::npos) << error.what();
  }
  try {
    dizez::LoadLibrary("VBPARTIAL");
    FAIL() << "a module without VBINITCC loaded";
  } catch (const Error& error) {
    EXPECT_EQ(error.kind(), ErrorKind::MissingEntry);
    EXPECT_STREQ(error.what(), "library VBPARTIAL has no entry point VBINITCC");
  }
  // The module has no VBINITCC, so it must be dropped again after the refusal.
  EXPECT_EQ(win::GetModuleHandle("VBPARTIAL"), 0) << "a refused module stays loaded";
}

}  // namespace
}  // namespace gauge
