// The control as a loadable module: RAZIZ100.so found by module name, its
// entry points and description, a DIzez placed in both modes, and the
// loader's errors for a missing module or entry point.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dizez/host.h"
#include "vbhost/testing.h"
#include "win/desktop.h"
#include "win/testing.h"
#include "win/ui.h"

namespace {

using dizez::Error;
using dizez::ErrorKind;
using dizez::Mode;

// Loads the control by module name and, through a host in design or run mode, puts a DIzez on a
// form and drives it by property name. The host is given the library with Use, so the library must
// be loaded first; declaring it ahead of the host also makes the host go first at the end of a
// test. The two failure tests need no host: they turn the loader's exception into a kind and a
// message to compare.
constexpr char kModule[] = "RAZIZ100";

std::shared_ptr<dizez::Library> LoadControl() {
  return dizez::LoadLibrary(kModule, {DIZEZ_MODULE_DIR});
}

std::unique_ptr<dizez::Host> Task(const std::shared_ptr<dizez::Library>& library, Mode mode) {
  dizez::HostOptions options;
  options.checkRecordPointers = true;  // a record pointer kept too long is caught
  options.mode = mode;
  options.applicationPath = "/opt/dizez-apps/orders/orders";
  auto host = std::make_unique<dizez::Host>(options);
  host->Use(library);
  return host;
}

// A load that succeeds comes back as HostFault with the message "loaded". Neither caller expects
// that kind, so an unexpected success fails the test and the message shows why.
ErrorKind KindOfLoading(const std::string& module, const std::string& directory,
                        std::string* message) {
  try {
    dizez::LoadLibrary(module, {directory});
  } catch (const Error& error) {
    *message = error.what();
    return error.kind();
  }
  *message = "loaded";
  return ErrorKind::HostFault;
}

TEST(ControlModule, ExportsItsEntryPointsAndNothingElse) {
  const auto library = LoadControl();
  EXPECT_EQ(library->ModuleName(), kModule);
  ASSERT_NE(library->Instance(), 0);
  for (const char* name :
       {"LibMain", "VBINITCC", "VBTERMCC", "JXERRCTLPROC", "ABOUTPOPUPWNDPROC", "ABOUTDLGPROC",
        "WEP", "DesktopModuleResources", "DesktopModuleDescription"}) {
    EXPECT_NE(win::GetProcAddress(library->Instance(), name), nullptr) << name;
  }
  // Internal names must stay hidden. ResetErrorProperties is tried both plain and in its mangled
  // C++ form, because a C++ function exported by accident would appear under the mangled one.
  for (const char* name : {"ResetErrorProperties", "_Z20ResetErrorPropertiesj", "g_library",
                           "ProcessError", "kErrCtlModel"}) {
    EXPECT_EQ(win::GetProcAddress(library->Instance(), name), nullptr) << name;
  }
  using Description = const char* (*)();
  const auto describe = reinterpret_cast<Description>(
      win::GetProcAddress(library->Instance(), "DesktopModuleDescription"));
  // An assertion that stops the test, since the next line calls through this pointer.
  ASSERT_NE(describe, nullptr);
  EXPECT_STREQ(describe(), "Visual Basic DIzez Custom Control");
  EXPECT_NE(win::FindResource(library->Instance(), win::ResourceType::Dialog, "ABOUTDLG"), nullptr);
  EXPECT_NE(win::FindResource(library->Instance(), win::ResourceType::Bitmap, 8000), nullptr);
}

TEST(ControlModule, PlacesADIzezAtDesignTime) {
  const auto library = LoadControl();
  auto host = Task(library, Mode::Design);
  dizez::Control& control = host->CreateForm("Form1").AddControl("DIzez");
  EXPECT_EQ(control.Name(), "DIzez1");
  const auto properties = control.Properties();
  // Stops the test on a wrong count, so that index 25 below is within the list.
  ASSERT_EQ(properties.size(), 43u);
  EXPECT_EQ(properties[25].name, "About...");
  // Creation inside the module reset the per-error properties.
  EXPECT_EQ(std::get<std::string>(control.Parent().GetSavedProperty(control, "UserLogTitle3")),
            "User Log Field:");
  control.Set("ErrorLogName", std::string("orders.log"));
  EXPECT_EQ(std::get<std::string>(control.Get("ErrorLogName")), "orders.log");

  dizez::FaceOptions face;
  face.kind = dizez::FaceKind::Scripted;
  face.dialogActions = {"ok"};
  dizez::SetUserInterface(face);
  EXPECT_TRUE(control.OpenPropertyPopup("About..."));
  EXPECT_EQ(dizez::TakeUserInterfaceError(), "");
  // The face is set by a free function, not on this host, so it would outlast the test; a default
  // one is put back.
  dizez::SetUserInterface(dizez::FaceOptions{});
}

TEST(ControlModule, PlacesADIzezAtRunTime) {
  const auto library = LoadControl();
  auto host = Task(library, Mode::Run);
  dizez::Control& control = host->CreateForm("Form1").AddControl("DIzez", "Trap");
  control.Set("ErrorModule", std::string("Billing"));
  // More than 16 bits hold: cut to 16 bits, 70000 would read back as 4464.
  control.Set("ErrorLine", int64_t{70000});
  EXPECT_EQ(std::get<std::string>(control.Get("ErrorModule")), "Billing");
  EXPECT_EQ(std::get<int64_t>(control.Get("ErrorLine")), 70000);
  // The trigger runs inside the module: a disabled control answers -1.
  control.Set("Enabled", false);
  control.Set("ErrorNumber", int64_t{12});
  EXPECT_EQ(std::get<int64_t>(control.Get("ErrorResult")), -1);
  // Counted just before the host goes, so the comparison covers its teardown alone, whatever was
  // counted earlier.
  const size_t faults = dizez::diag::Faults();
  host.reset();
  EXPECT_EQ(dizez::diag::Faults(), faults) << dizez::diag::LastFault();
}

TEST(ControlModule, AMissingModuleIsAClearError) {
  std::string message;
  EXPECT_EQ(KindOfLoading("NOSUCHMODULE", DIZEZ_MODULE_DIR, &message), ErrorKind::LoadFailed);
  EXPECT_NE(message.find("NOSUCHMODULE"), std::string::npos) << message;
}

TEST(ControlModule, AMissingEntryPointIsAClearError) {
  std::string message;
  // This module must get past the search for its file, or the kind would be LoadFailed as in the
  // test above.
  EXPECT_EQ(KindOfLoading("NOVBINIT", DIZEZ_TEST_MODULE_DIR, &message), ErrorKind::MissingEntry);
  EXPECT_NE(message.find("VBINITCC"), std::string::npos) << message;
}

}  // namespace
