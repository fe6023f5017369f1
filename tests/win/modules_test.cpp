// Modules and resources: registered modules, module files loaded by name
// from the executable's folder or a search path, their functions, file
// names and resources, and the reasons a load fails.
#include <climits>
#include <cstdlib>
#include <string>

#include "test_dialog.h"
#include "test_support.h"

namespace {

using namespace win;

// Checks how modules are registered, loaded, shared and released, and how paths, functions and
// resources are reached through their handles. The helpers build the expected paths from resolved
// links and read back the path a module reports. Loading adds a use and FreeLibrary takes one
// away; a module file goes with its last use, while a registered module stays known. The tests
// therefore register under names of their own and free each load, so that a later test finds the
// file's name unclaimed.
std::string RealPathOf(const std::string& path) {
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) ? resolved : "";
}

std::string ExecutableDir() {
  // The link leads to the running program, and resolving it gives the real folder even when the
  // program was started through a symbolic link.
  const std::string exe = RealPathOf("/proc/self/exe");
  return exe.substr(0, exe.find_last_of('/'));
}

std::string FileNameOf(HINSTANCE module) {
  char buffer[512] = {};
  const int length = GetModuleFileName(module, buffer, sizeof buffer);
  // A cut path would report 512 while the buffer holds 511 characters and the terminator, so this
  // check also catches a path too long for the buffer.
  EXPECT_EQ(length, static_cast<int>(std::string(buffer).size()));
  return buffer;
}

class ModulesTest : public wintest::DesktopTest {};

TEST_F(ModulesTest, ARegisteredModuleHasItsPathAndResources) {
  const HINSTANCE module =
      RegisterModule("RegTest", "/opt/app/regtest", &wintest::kTestResourceTable);
  ASSERT_NE(module, 0);
  EXPECT_EQ(GetModuleHandle("REGTEST"), module);
  EXPECT_EQ(FileNameOf(module), "/opt/app/regtest");

  const Resource* dialog = FindResource(module, ResourceType::Dialog, "testdlg");
  ASSERT_NE(dialog, nullptr);
  // Comparing addresses shows that the resource points at the caller's own template, not at a copy
  // of it.
  EXPECT_EQ(static_cast<const DialogTemplate*>(dialog->data), &wintest::kTestDialog);
  const Resource* icon = FindResource(module, ResourceType::Icon, wintest::kIconId);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->size, sizeof wintest::kIconBytes);
  // A name of "#" and digits stands for the numeric id, so "#300" finds the very entry that id 300
  // found.
  EXPECT_EQ(FindResource(module, ResourceType::Icon, "#300"), icon);
  EXPECT_NE(FindResource(module, ResourceType::Bitmap, 8000), nullptr);
  EXPECT_EQ(FindResource(module, ResourceType::Bitmap, wintest::kIconId), nullptr) << "wrong type";
  EXPECT_EQ(FindResource(module, ResourceType::Icon, "TESTDLG"), nullptr) << "wrong type";
  EXPECT_EQ(FindResource(module, ResourceType::Dialog, "OTHER"), nullptr);
  EXPECT_EQ(FindResource(module, ResourceType::Dialog, nullptr), nullptr);
  EXPECT_EQ(FindResource(0x4321, ResourceType::Dialog, "TESTDLG"), nullptr);

  // Names match without regard to case, so this is the same module: its handle stays, but path and
  // resource table are replaced. The null table is why TESTDLG is no longer found below.
  EXPECT_EQ(RegisterModule("regtest", "/elsewhere", nullptr), module) << "registered again";
  EXPECT_EQ(FileNameOf(module), "/elsewhere");
  EXPECT_EQ(FindResource(module, ResourceType::Dialog, "TESTDLG"), nullptr);
  EXPECT_EQ(GetProcAddress(module, "WinTestAnswer"), nullptr);

  EXPECT_EQ(RegisterModule("", "/x", nullptr), 0);
  EXPECT_EQ(RegisterModule(nullptr, "/x", nullptr), 0);
  EXPECT_EQ(RegisterModule("NoPath", nullptr, nullptr), 0);
  EXPECT_EQ(GetModuleHandle("NeverRegistered"), 0);
}

TEST_F(ModulesTest, GetModuleFileNameCutsToTheBuffer) {
  const std::string path = "/opt/app/cut";  // 12 bytes
  const HINSTANCE module = RegisterModule("CutTest", path.c_str(), nullptr);
  // The result is the smaller of path length and buffer size, but one byte of the buffer goes to
  // the terminator. Size 13 holds all 12 characters; size 12 also answers 12 yet copies 11. A
  // result equal to the size therefore marks a cut path.
  struct {
    int size;
    int result;
    const char* copied;
  } const kBuffers[] = {
      {260, 12, "/opt/app/cut"},
      {13, 12, "/opt/app/cut"},
      {12, 12, "/opt/app/cu"},
      {5, 5, "/opt"},
      {1, 1, ""},
  };
  for (const auto& b : kBuffers) {
    SCOPED_TRACE(b.size);
    std::string buffer(300, '#');
    EXPECT_EQ(GetModuleFileName(module, buffer.data(), b.size), b.result);
    EXPECT_STREQ(buffer.c_str(), b.copied);
    EXPECT_EQ(buffer[b.size], '#') << "nothing written past the buffer";
  }
  char buffer[16];
  EXPECT_EQ(GetModuleFileName(module, buffer, 0), 0);
  EXPECT_EQ(GetModuleFileName(module, nullptr, 16), 0);
  EXPECT_EQ(GetModuleFileName(0x4321, buffer, sizeof buffer), 0);
  // Arms a failure for the next file-name call alone: the first call below answers 0 and the
  // second works again.
  fault::FailNth(fault::Service::ModuleFileName, 1);
  EXPECT_EQ(GetModuleFileName(module, buffer, sizeof buffer), 0);
  EXPECT_EQ(GetModuleFileName(module, buffer, sizeof buffer), 12);
  EXPECT_EQ(FileNameOf(0), RealPathOf("/proc/self/exe")) << "module 0: the executable";
}

TEST_F(ModulesTest, AModuleFileBesideTheExecutableLoadsAndIsShared) {
  // Preset so that the check below can show a successful load leaves the caller's error text as it
  // was.
  std::string error = "untouched";
  const HINSTANCE module = LoadLibrary("WINTESTMOD", {}, &error);
  ASSERT_NE(module, 0) << error;
  EXPECT_EQ(error, "untouched");
  EXPECT_EQ(GetModuleHandle("wintestmod"), module);
  EXPECT_EQ(FileNameOf(module), ExecutableDir() + "/WINTESTMOD.so");

  // The cast must match the exported function's real signature, int to int with C linkage. It
  // doubles and adds one: 20 * 2 + 1 = 41.
  auto answer = reinterpret_cast<int (*)(int)>(GetProcAddress(module, "WinTestAnswer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(20), 41);
  EXPECT_EQ(GetProcAddress(module, "NoSuchFunction"), nullptr);

  const Resource* dialog = FindResource(module, ResourceType::Dialog, "TESTDLG");
  ASSERT_NE(dialog, nullptr);
  // The text is compared instead of the address, because the shared object carries its own
  // definition of the template.
  EXPECT_STREQ(static_cast<const DialogTemplate*>(dialog->data)->caption, "Testing");
  EXPECT_NE(FindResource(module, ResourceType::Icon, wintest::kIconId), nullptr);

  // A second load gives the same handle and a use count of 2, so two frees succeed and the third
  // finds an unknown handle.
  EXPECT_EQ(LoadLibrary("WINTESTMOD", {}, nullptr), module) << "shared";
  EXPECT_EQ(FreeLibrary(module), TRUE);
  EXPECT_EQ(GetModuleHandle("WINTESTMOD"), module) << "one use is left";
  EXPECT_EQ(FreeLibrary(module), TRUE);
  EXPECT_EQ(GetModuleHandle("WINTESTMOD"), 0) << "unloaded with the last use";
  EXPECT_EQ(FreeLibrary(module), FALSE);
  EXPECT_EQ(GetModuleFileName(module, nullptr, 0), 0);
}

TEST_F(ModulesTest, TheSearchPathIsTriedInOrder) {
  const std::string dir = WINTEST_MODULE_DIR;
  std::string error;
  // The first folder does not exist, so the load succeeds only if a miss moves the search on to
  // the next entry.
  const HINSTANCE module = LoadLibrary("WINTESTDIR", {dir_.Path("nothing-here"), dir}, &error);
  ASSERT_NE(module, 0) << error;
  EXPECT_EQ(FileNameOf(module), RealPathOf(dir + "/WINTESTDIR.so"));
  EXPECT_NE(GetProcAddress(module, "WinTestAnswer"), nullptr);
  EXPECT_EQ(FindResource(module, ResourceType::Dialog, "TESTDLG"), nullptr)
      << "a module without a resource table has no resources";
  EXPECT_EQ(FreeLibrary(module), TRUE);
}

TEST_F(ModulesTest, AMissingOrBrokenModuleSaysWhy) {
  std::string error;
  // The executable's folder is searched ahead of the given list without being named in it, and the
  // message lists the folders in that order.
  EXPECT_EQ(LoadLibrary("NOSUCHMOD", {"/nowhere", "/either"}, &error), 0);
  EXPECT_EQ(error, "module NOSUCHMOD not found: no NOSUCHMOD.so in " + ExecutableDir() +
                       ", /nowhere, /either");

  wintest::WriteFile(dir_.Path("BROKEN.so"), "this is no shared object");
  EXPECT_EQ(LoadLibrary("BROKEN", {dir_.Root()}, &error), 0);
  const std::string prefix = "cannot load module BROKEN from " + dir_.Path("BROKEN.so") + ": ";
  // The system loader's wording differs between systems, so just the fixed prefix is compared,
  // then that some reason follows it.
  EXPECT_EQ(error.substr(0, prefix.size()), prefix);
  EXPECT_GT(error.size(), prefix.size()) << "the loader's reason follows";
  EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
  EXPECT_EQ(GetModuleHandle("BROKEN"), 0);

  // A name with a path in it is refused as invalid, with a message of its own instead of the list
  // of searched folders.
  EXPECT_EQ(LoadLibrary("../WINTESTMOD", {}, &error), 0);
  EXPECT_EQ(error, "invalid module name \"../WINTESTMOD\"");
  EXPECT_EQ(LoadLibrary("", {}, nullptr), 0);
}

TEST_F(ModulesTest, LoadingARegisteredModuleSharesIt) {
  // Registering does not count as a use. The load below makes it 1, the first free brings it to 0
  // and the second is refused.
  const HINSTANCE module = RegisterModule("LINKEDIN", "/opt/app/linked", nullptr);
  EXPECT_EQ(LoadLibrary("LinkedIn", {}, nullptr), module);
  EXPECT_EQ(FreeLibrary(module), TRUE);
  EXPECT_EQ(FreeLibrary(module), FALSE) << "no use left";
  EXPECT_EQ(GetModuleHandle("LINKEDIN"), module) << "a registered module stays known";

  const HINSTANCE loaded = LoadLibrary("WINTESTMOD", {}, nullptr);
  ASSERT_NE(loaded, 0);
  EXPECT_EQ(RegisterModule("WINTESTMOD", "/x", nullptr), 0) << "a loaded file holds the name";
  EXPECT_EQ(FreeLibrary(loaded), TRUE);
}

}  // namespace
