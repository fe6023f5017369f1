// Host tasks starting and ending: the version check, the task count and the
// About pop-up class, registered once at design time and gone with the last
// task.
#include <memory>

#include "../control/errctl_fixture.h"
#include "support/recording_face.h"

namespace {

using dizez::Host;
using dizez::HostOptions;
using dizez::Mode;
using dizez_test::ControlLibrary;
using dizez_test::RecordUserInterface;
namespace fault = win::fault;

// Starts and ends host tasks and watches what the library keeps across them: g_library.hostUsers,
// popupClassRegistered and the number of window classes. Task only builds a host; the library
// joins it with Use, where a task is accepted or refused, and leaves when the host is destroyed.
// SetUp records the counts after a bystander task exists, and the tests compare against that
// baseline, not against zero. The fault counters are reset after the bystander starts, so its own
// class registrations are not counted.
class HostTaskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ControlLibrary();
    // A task that does not use the library, so that the host's own window
    // classes already exist when the library's are counted.
    bystander_ = Task(Mode::Run);
    fault::Reset();
    users_ = g_library.hostUsers;
    classes_ = win::diag::RegisteredClasses();
  }
  void TearDown() override {
    // Faults are cleared before the bystander ends, so that one left armed by a test cannot strike
    // while it shuts down.
    fault::Reset();
    bystander_.reset();
    win::ui::SetFace(win::ui::MakeNoFace());
  }

  static std::unique_ptr<Host> Task(Mode mode, uint16_t version = 0x0300) {
    HostOptions options;
    options.checkRecordPointers = true;  // a record pointer kept too long is caught
    // The mode decides whether the pop-up class is wanted: design tasks register it, run-time
    // tasks do not.
    options.mode = mode;
    options.version = version;
    return std::make_unique<Host>(options);
  }

  std::unique_ptr<Host> bystander_;
  int16_t users_ = 0;
  size_t classes_ = 0;
};

TEST_F(HostTaskTest, HostsBeforeVersionTwoAreRefusedWithABox) {
  // The major version is in the high byte, so 0x01FF is the last value before 2.0 and 0x0200 the
  // first accepted.
  for (const uint16_t version : {0x0000, 0x0100, 0x01FF}) {
    SCOPED_TRACE(version);
    auto face = RecordUserInterface();
    auto task = Task(Mode::Design, version);
    // A try block instead of EXPECT_THROW, because the kind of the error is examined too.
    try {
      task->Use(ControlLibrary());
      ADD_FAILURE() << "the task was accepted";
    } catch (const dizez::Error& error) {
      EXPECT_EQ(error.kind(), dizez::ErrorKind::Refused);
    }
    EXPECT_EQ(face->beeps, std::vector<win::UINT>{0});
    ASSERT_EQ(face->boxes.size(), 1u);
    EXPECT_EQ(face->boxes[0].owner, 0);
    EXPECT_EQ(face->boxes[0].text,
              "JX Trapwise requires Visual Basic version 2.0 or higher to run!");
    EXPECT_EQ(face->boxes[0].caption, "Error") << "the system's default caption";
    EXPECT_EQ(face->boxes[0].style, win::MB_ICONSTOP | win::MB_OK);
    EXPECT_EQ(g_library.hostUsers, users_) << "a refused task is not counted";
    // No registration was even tried, although this is a design task: the version is checked
    // first.
    EXPECT_EQ(fault::Calls(fault::Service::RegisterClass), 0u);
  }
}

TEST_F(HostTaskTest, VersionTwoAndLaterAreAccepted) {
  for (const uint16_t version : {0x0200, 0x0201, 0x0300}) {
    SCOPED_TRACE(version);
    auto face = RecordUserInterface();
    auto task = Task(Mode::Design, version);
    EXPECT_NO_THROW(task->Use(ControlLibrary()));
    // One above the baseline in every round, because the task of the round before has already
    // ended.
    EXPECT_EQ(g_library.hostUsers, users_ + 1);
    EXPECT_TRUE(face->boxes.empty());
    EXPECT_TRUE(face->beeps.empty());
    // The model is registered: the task can place the control.
    EXPECT_NO_THROW(task->CreateForm("Form1").AddControl("DIzez"));
  }
  EXPECT_EQ(g_library.hostUsers, users_);
}

TEST_F(HostTaskTest, TwoDesignTasksShareOnePopupClass) {
  auto first = Task(Mode::Design);
  first->Use(ControlLibrary());
  EXPECT_EQ(win::diag::RegisteredClasses(), classes_ + 1);
  EXPECT_EQ(g_library.popupClassRegistered, 1);
  auto second = Task(Mode::Design);
  second->Use(ControlLibrary());
  EXPECT_EQ(g_library.hostUsers, users_ + 2);
  // The second task finds the flag set and does not call RegisterClass again.
  EXPECT_EQ(fault::Calls(fault::Service::RegisterClass), 1u);
  EXPECT_EQ(win::diag::RegisteredClasses(), classes_ + 1);

  // The count falls from users_ + 2 to users_ + 1, so the class stays for the second task. Only
  // when that one ends and the count is back at the baseline is it unregistered. The bystander
  // never used the library and does not hold the class.
  first.reset();
  EXPECT_EQ(g_library.hostUsers, users_ + 1);
  EXPECT_EQ(g_library.popupClassRegistered, 1);
  EXPECT_EQ(win::diag::RegisteredClasses(), classes_ + 1);

  second.reset();
  EXPECT_EQ(g_library.hostUsers, users_);
  EXPECT_EQ(g_library.popupClassRegistered, 0);
  EXPECT_EQ(win::diag::RegisteredClasses(), classes_);
}

TEST_F(HostTaskTest, ARunTimeTaskIsCountedButNeverRegistersTheClass) {
  auto task = Task(Mode::Run);
  task->Use(ControlLibrary());
  // A run-time task still counts, so it takes part in deciding which task is the last.
  EXPECT_EQ(g_library.hostUsers, users_ + 1);
  EXPECT_EQ(g_library.popupClassRegistered, 0);
  EXPECT_EQ(fault::Calls(fault::Service::RegisterClass), 0u);
  EXPECT_EQ(win::diag::RegisteredClasses(), classes_);
  task.reset();
  EXPECT_EQ(g_library.hostUsers, users_);
}

TEST_F(HostTaskTest, AFailedClassRegistrationRefusesTheTaskButCountsIt) {
  // The host's own classes exist since the bystander started, so the next registration, the one
  // that fails, is the library's.
  fault::FailNth(fault::Service::RegisterClass, 1);
  auto task = Task(Mode::Design);
  try {
    task->Use(ControlLibrary());
    ADD_FAILURE() << "the task was accepted";
  } catch (const dizez::Error& error) {
    EXPECT_EQ(error.kind(), dizez::ErrorKind::Refused);
  }
  // The count goes up before the class is registered, so a refusal at that step leaves it raised,
  // unlike a refusal for the version.
  EXPECT_EQ(g_library.hostUsers, users_ + 1);
  EXPECT_EQ(g_library.popupClassRegistered, 0);
  EXPECT_EQ(win::diag::RegisteredClasses(), classes_);

  // The next design task registers the class.
  auto next = Task(Mode::Design);
  next->Use(ControlLibrary());
  // The flag stayed 0 after the failure, which is what lets this task try again.
  EXPECT_EQ(g_library.popupClassRegistered, 1);
  next.reset();
  task.reset();
  // The refused task's count stays raised; put it back for the tests after.
  g_library.hostUsers = users_;
  // With the count still raised, the end of the second task need not look like the last one, and
  // the class may have outlived it. It is removed by hand so that later tests start without it.
  if (g_library.popupClassRegistered) {
    win::UnregisterClass(kPopupClassName, g_control.instance);
    g_library.popupClassRegistered = 0;
  }
}

}  // namespace
