// The control procedure's creation, ErrorEXEName and the error trigger:
// which sets start a pass, and what the application reads when none starts.
#include <string>

#include "errctl_fixture.h"
#include "vbhost/testing.h"

namespace {

using dizez::Host;
using dizez::Mode;
using errctl_test::ErrCtlTest;

constexpr char kAboutText[] = "Click on '...' for About Box.";

// Placing the control has already created it once, so the message sent here is a second creation
// over a filled record. The unchanged count of live strings shows that the new About text took the
// place of the old one and the old handle was released.
TEST_F(ErrCtlTest, CreationAtDesignTimeGivesAboutItsTextAndAsksTheHost) {
  dizez::Control& control = Place(Mode::Design);
  EXPECT_EQ(Text(kOffAbout), kAboutText);
  const size_t live = dizez::diag::LiveStrings();
  const size_t defaults = dizez::diag::DefaultProcCalls();
  const intptr_t result = control.SendMessage(VBM_CREATED, 0, 0);
  EXPECT_EQ(dizez::diag::DefaultProcCalls(), defaults + 1);
  // The default procedure is called directly only after the counter has been compared, so this
  // call cannot disturb the count. Its answer must be what the control's creation returned.
  EXPECT_EQ(result, VBDefControlProc(Handle(), control.Window(), VBM_CREATED, 0, 0));
  EXPECT_EQ(Text(kOffAbout), kAboutText);
  EXPECT_EQ(dizez::diag::LiveStrings(), live) << "a second creation replaces, never leaks";
}

// At run time the control answers creation without the default procedure and leaves the About
// handle at zero. ErrorProcedure is filled first so that the second creation has something to
// reset.
TEST_F(ErrCtlTest, CreationAtRunTimeAnswersZeroByItself) {
  dizez::Control& control = Place(Mode::Run);
  EXPECT_EQ(HandleAt(kOffAbout), 0u);
  control.Set("ErrorProcedure", std::string("PostInvoice"));
  const size_t live = dizez::diag::LiveStrings();
  const size_t defaults = dizez::diag::DefaultProcCalls();
  EXPECT_EQ(control.SendMessage(VBM_CREATED, 0, 0), 0);
  EXPECT_EQ(dizez::diag::DefaultProcCalls(), defaults);
  EXPECT_EQ(HandleAt(kOffAbout), 0u);
  EXPECT_EQ(Text(kOffErrorProcedure), "") << "creation resets in every mode";
  EXPECT_EQ(dizez::diag::LiveStrings(), live);
}

// The model makes this property read-only at run time, so the set goes to the control procedure as
// a raw message. The text sent along is ignored: what is stored is the application path given to
// the task.
TEST_F(ErrCtlTest, ErrorEXENameReadsTheApplicationsFullPathAtRunTime) {
  dizez::Control& control = Place(Mode::Run);
  EXPECT_EQ(SetText(kPosErrorEXEName, "whatever the application says"), 0);
  EXPECT_EQ(std::get<std::string>(control.Get("ErrorEXEName")), errctl_test::kApplicationPath);
  const size_t live = dizez::diag::LiveStrings();
  SetText(kPosErrorEXEName, "again");
  EXPECT_EQ(dizez::diag::LiveStrings(), live) << "the old path is released";
}

TEST_F(ErrCtlTest, ErrorEXENameIsNeverCutHoweverLongThePath) {
  for (const size_t length : {259, 260, 261, 520, 1500}) {
    SCOPED_TRACE(length);
    // The path is built to an exact length. For 260 the loop grows it in steps of five from 5 to
    // 260 bytes, the resize cuts it to 256, and the four bytes of "/app" bring it back to 260.
    std::string path = "/srv/";
    while (path.size() < length - 4) path += "deep/";
    path.resize(length - 4, 'd');
    path += "/app";
    ASSERT_EQ(path.size(), length);
    Place(Mode::Run, path);
    // A null value is enough here, because at run time the control looks the path up itself.
    SetRaw(kPosErrorEXEName, 0);
    EXPECT_EQ(Text(kOffErrorEXEName), path);
  }
}

TEST_F(ErrCtlTest, ErrorEXENameIsEmptyWhenThePathCannotBeObtained) {
  Place(Mode::Run);
  // The failure is armed after the control is placed and just before the set, so it is the lookup
  // made by the set that fails. The result is a real handle to an empty string, not a zero handle.
  win::fault::FailNth(win::fault::Service::ModuleFileName, 1);
  SetRaw(kPosErrorEXEName, 0);
  EXPECT_NE(HandleAt(kOffErrorEXEName), 0u);
  EXPECT_EQ(Text(kOffErrorEXEName), "");
}

TEST_F(ErrCtlTest, ErrorEXENameHoldsNoHandleAtDesignTime) {
  Place(Mode::Run);
  SetRaw(kPosErrorEXEName, 0);
  ASSERT_NE(HandleAt(kOffErrorEXEName), 0u);
  // Changing the mode of the same task keeps the control and its record, so the path stored at run
  // time is still there to be released. A new Place would start from an empty record.
  OwnHost().SetMode(Mode::Design);
  const size_t live = dizez::diag::LiveStrings();
  EXPECT_EQ(SetRaw(kPosErrorEXEName, 0), 0);
  EXPECT_EQ(HandleAt(kOffErrorEXEName), 0u);
  EXPECT_EQ(dizez::diag::LiveStrings(), live - 1) << "the run-time path is released";
}

// Counts the events a control fires.
struct Events {
  int trap = 0;
  int logSet = 0;
  // The handlers hold a pointer to this object, so it must stay alive and in place for as long as
  // the control can fire events.
  void Attach(dizez::Control& control) {
    control.OnEvent("ErrorTrap", [this](dizez::Control&, dizez::EventArgs&) { ++trap; });
    control.OnEvent("ErrorLogSet", [this](dizez::Control&, dizez::EventArgs&) { ++logSet; });
  }
};

// ErrorResult -1 from a trigger while the control is disabled.
void LeaveResultNotEnabled(dizez::Control& control) {
  // Disabling first keeps the trigger from starting a pass, whose reset would run and whose result
  // would replace the -1. The number 99 stays behind too, and enabling the control again alters
  // neither value.
  control.Set("Enabled", false);
  control.Set("ErrorNumber", int64_t{99});
  ASSERT_EQ(std::get<int64_t>(control.Get("ErrorResult")), kResultNotEnabled);
  control.Set("Enabled", true);
}

TEST_F(ErrCtlTest, AtDesignTimeATriggerOnlyStoresTheNumber) {
  dizez::Control& control = Place(Mode::Run);
  Events events;
  events.Attach(control);
  // The -1 is planted while the task is still at run time, so that the 0 read after the
  // design-time set proves the result was cleared and had not merely been 0 all along.
  LeaveResultNotEnabled(control);
  OwnHost().SetMode(Mode::Design);
  const size_t live = dizez::diag::LiveStrings();
  EXPECT_EQ(SetRaw(kPosErrorNumber, 1234), 0);
  EXPECT_EQ(+Record().ErrorNumber, 1234);
  EXPECT_EQ(+Record().ErrorResult, 0);
  EXPECT_EQ(SetRaw(kPosLogOnly, -1), 0);
  EXPECT_EQ(+Record().ErrorNumber, 0);
  EXPECT_EQ(+Record().LogOnly, -1);
  EXPECT_EQ(events.trap + events.logSet, 0);
  EXPECT_EQ(dizez::diag::LiveStrings(), live) << "no pass, no reset";
}

TEST_F(ErrCtlTest, ErrorNumberZeroClearsTheResultWithoutAPass) {
  dizez::Control& control = Place(Mode::Run);
  Events events;
  events.Attach(control);
  LeaveResultNotEnabled(control);
  control.Set("ErrorNumber", int64_t{0});
  EXPECT_EQ(std::get<int64_t>(control.Get("ErrorResult")), 0);
  EXPECT_EQ(events.trap + events.logSet, 0);
}

// The details survive because the reset belongs to the pass and no pass runs. A LogOnly set is
// refused in the same way, yet it still clears ErrorNumber from 417 to 0 before the control
// answers -1.
TEST_F(ErrCtlTest, ADisabledControlAnswersMinusOneAndKeepsTheErrorsDetails) {
  dizez::Control& control = Place(Mode::Run);
  Events events;
  events.Attach(control);
  control.Set("Enabled", false);
  control.Set("ErrorModule", std::string("Billing"));
  control.Set("ErrorLevelOVD", int64_t{12});
  control.Set("ErrorNumber", int64_t{417});
  EXPECT_EQ(std::get<int64_t>(control.Get("ErrorResult")), -1);
  EXPECT_EQ(std::get<int64_t>(control.Get("ErrorNumber")), 417);
  EXPECT_EQ(std::get<std::string>(control.Get("ErrorModule")), "Billing");
  EXPECT_EQ(std::get<int64_t>(control.Get("ErrorLevelOVD")), 12);

  control.Set("LogOnly", true);
  EXPECT_EQ(std::get<int64_t>(control.Get("ErrorResult")), -1);
  EXPECT_EQ(+Record().ErrorNumber, 0);
  EXPECT_EQ(+Record().LogOnly, -1) << "no pass, so no reset";
  EXPECT_EQ(events.trap + events.logSet, 0);
  EXPECT_EQ(win::diag::OpenFiles(), 0u);
}

// Unlike a true value, which clears ErrorNumber and ErrorResult, a false one leaves the earlier 99
// and -1 alone.
TEST_F(ErrCtlTest, LogOnlyFalseIsStoredAndNothingElse) {
  dizez::Control& control = Place(Mode::Run);
  Events events;
  events.Attach(control);
  LeaveResultNotEnabled(control);
  ASSERT_EQ(+Record().ErrorNumber, 99);
  EXPECT_EQ(SetRaw(kPosLogOnly, 0x10000), 0);  // low 16 bits: false
  EXPECT_EQ(+Record().LogOnly, 0);
  EXPECT_EQ(+Record().ErrorNumber, 99);
  EXPECT_EQ(+Record().ErrorResult, kResultNotEnabled);
  EXPECT_EQ(events.trap + events.logSet, 0);
}

// A log-only pass fires ErrorLogSet but not ErrorTrap. The leftovers 99 and -1 both end at 0, so
// an earlier refusal does not show through.
TEST_F(ErrCtlTest, LogOnlyTrueRunsALogOnlyPass) {
  dizez::Control& control = Place(Mode::Run);
  Events events;
  events.Attach(control);
  LeaveResultNotEnabled(control);
  control.Set("LogOnly", true);
  EXPECT_EQ(events.logSet, 1);
  EXPECT_EQ(events.trap, 0);
  EXPECT_EQ(+Record().ErrorNumber, 0);
  EXPECT_EQ(+Record().ErrorResult, 0);
  EXPECT_EQ(+Record().LogOnly, 0) << "the pass ends with the reset";
}

// An ordinary pass fires both events once. ErrorNumber is not among the values the reset clears,
// so the application can still read 417 afterwards, while the module name is gone.
TEST_F(ErrCtlTest, ANonZeroNumberAtRunTimeRunsAPass) {
  dizez::Control& control = Place(Mode::Run);
  Events events;
  events.Attach(control);
  control.Set("ErrorModule", std::string("Billing"));
  control.Set("ErrorNumber", int64_t{417});
  EXPECT_EQ(events.logSet, 1);
  EXPECT_EQ(events.trap, 1);
  EXPECT_EQ(+Record().ErrorNumber, 417);
  EXPECT_EQ(Text(kOffErrorModule), "") << "the pass ends with the reset";
}

}  // namespace
