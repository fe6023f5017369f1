// Control instances: zero-filled records, segments and windows, creation and
// run-time load messages, default names, removal with the strings the record
// owns, stale handles, and records that move whenever a string is created.
#include <cstring>

#include "vbhost/gauge.h"
#include "vbhost/testing.h"

namespace gauge {
namespace {

using dizez::Error;
using dizez::ErrorKind;
using dizez::Mode;

// Controls are placed on a form, changed and removed here, while the tests watch the messages
// their procedure receives, the record behind their handle and the counts of live strings, windows
// and classes. Counts are compared with a value taken at the start of the test, since other
// objects may already be alive. Tests that need another mode or a host of their own replace the
// fixture's host before placing anything. A test that provokes a fault on purpose moves
// faultsAtStart up afterwards, so that the expected fault is not counted again.
class HostControls : public HostTest {};

// Keeps the order of arrival and drops wParam, for tests that care which messages came but not
// which property they were for.
std::vector<USHORT> MessagesOnly() {
  std::vector<USHORT> messages;
  for (const auto& [message, wParam] : Seen().messages) messages.push_back(message);
  return messages;
}

TEST_F(HostControls, DesignTimeControlGetsZeroRecordOwnSegmentAndWindowThenCreated) {
  // The mode must be set before the controls are placed, because placing one in run mode also
  // sends the load messages.
  Remake(Mode::Design);
  dizez::Control& one = form().AddControl("Gauge");
  // A second control of the same class shows that segment and window belong to the control, not to
  // the class.
  dizez::Control& two = form().AddControl("Gauge");
  EXPECT_TRUE(Seen().createdOnZeroRecord);
  EXPECT_NE(ControlSegment(one.Handle()), 0u);
  EXPECT_NE(ControlSegment(one.Handle()), ControlSegment(two.Handle()));
  EXPECT_NE(one.Window(), 0);
  EXPECT_NE(one.Window(), two.Window());
  EXPECT_TRUE(win::IsWindow(one.Window()));
  EXPECT_EQ(MessagesOnly(), (std::vector<USHORT>{VBM_CREATED, VBM_CREATED}));
  EXPECT_EQ(std::get<int64_t>(form().GetSavedProperty(one, "Count")), 0) << "no load at design";
}

TEST_F(HostControls, RunTimeControlIsLoadedWithItsSavedDefaults) {
  dizez::Control& placed = form().AddControl("Gauge");
  // Saved properties that reach the procedure, in list order, then the
  // after-load message; Direct is saved but stored without a message.
  const std::vector<std::pair<USHORT, USHORT>> expected{
      {VBM_CREATED, 0},          {VBM_SETPROPERTY, kCount},
      {VBM_SETPROPERTY, kTotal}, {VBM_SETPROPERTY, kFlag},
      {VBM_SETPROPERTY, kStyle}, {VBM_SETPROPERTY, kLabel},
      {VBM_SETPROPERTY, kPath},  {VBM_LOADED, 0}};
  // The pairs include the property index, so a change in the order of loading fails here as well
  // as a missing message.
  EXPECT_EQ(Seen().messages, expected);
  EXPECT_EQ(std::get<int64_t>(placed.Get("Count")), kCountDefault);
  // A text is loaded as creation left it, through the property's own set.
  EXPECT_EQ(std::get<std::string>(placed.Get("Label")), kCreatedLabel);
  EXPECT_EQ(Seen().lastSetText, kCreatedLabel);
  EXPECT_EQ(Seen().loads, 1);
  EXPECT_EQ(dizez::diag::Faults(), faultsAtStart);
}

TEST_F(HostControls, HostWindowClassesLiveWithItsForms) {
  // The fixture's host would add its own classes to the count, so it goes first.
  DropHost();
  auto bare = MakeHost(Mode::Run);  // a task alone registers no class of the host's
  // This count already includes the library's class, which is why the last check ends one below
  // it.
  const size_t base = win::diag::RegisteredClasses();
  {
    auto other = MakeHost(Mode::Run);
    EXPECT_EQ(win::diag::RegisteredClasses(), base);
    other->CreateForm("A").AddControl("Gauge");
    EXPECT_EQ(win::diag::RegisteredClasses(), base + 2);
    bare->CreateForm("B").AddControl("Gauge");  // shared by every form
    EXPECT_EQ(win::diag::RegisteredClasses(), base + 2);
  }
  // The other host is gone by now, but its two classes stay because bare still has a form.
  EXPECT_EQ(win::diag::RegisteredClasses(), base + 2);
  bare.reset();
  // From base + 2, the two host classes and the library's one are taken away: base + 2 - 3 = base
  // - 1.
  EXPECT_EQ(win::diag::RegisteredClasses(), base - 1) << "the host's and the library's went";
}

TEST_F(HostControls, FormOrControlWithoutAWindowIsAnErrorAndLeavesNothing) {
  const size_t windows = win::diag::LiveWindows();
  // Makes the next window creation fail, once. It has to be armed again below for the form, and
  // the last AddControl then succeeds.
  win::fault::FailNth(win::fault::Service::CreateWindow, 1);
  EXPECT_THROW(form().AddControl("Gauge"), Error);
  EXPECT_TRUE(form().Controls().empty());
  EXPECT_TRUE(Seen().messages.empty()) << "the control was never created";
  win::fault::FailNth(win::fault::Service::CreateWindow, 1);
  EXPECT_THROW(host().CreateForm("Form2"), Error);
  EXPECT_EQ(host().FindForm("Form2"), nullptr);
  EXPECT_EQ(win::diag::LiveWindows(), windows);
  // The failed attempt did not use up a number, so the first default name is still free.
  EXPECT_EQ(form().AddControl("Gauge").Name(), "Gauge1");
}

TEST_F(HostControls, LoadedSendsTheAfterLoadMessageToEveryControlThatAsks) {
  form().AddControl("Gauge");
  form().AddControl("Gauge");
  // Placing the controls has already sent after-load messages, so the test counts from here.
  const int loads = Seen().loads;
  form().Loaded();
  EXPECT_EQ(Seen().loads, loads + 2);
}

TEST_F(HostControls, DefaultNamesTakeTheNextFreeNumber) {
  EXPECT_EQ(form().AddControl("Gauge").Name(), "Gauge1");
  EXPECT_EQ(form().AddControl("Gauge").Name(), "Gauge2");
  EXPECT_EQ(form().AddControl("Gauge", "Needle").Name(), "Needle");
  form().RemoveControl("Gauge1");
  // Gauge2 still exists; the lowest free number is taken, not one past the highest.
  EXPECT_EQ(form().AddControl("Gauge").Name(), "Gauge1");

  const size_t count = form().Controls().size();
  try {
    // Names are compared without regard to case, and the error quotes the name as it was asked
    // for, not as the existing control spells it.
    form().AddControl("Gauge", "NEEDLE");
    FAIL() << "a name in use was accepted";
  } catch (const Error& error) {
    EXPECT_EQ(error.kind(), ErrorKind::NameInUse);
    EXPECT_STREQ(error.what(), "Form1 already has a control named NEEDLE");
  }
  EXPECT_EQ(form().Controls().size(), count);
  EXPECT_EQ(form().Find("needle"), form().Find("Needle"));
}

TEST_F(HostControls, RemovalReleasesTheRecordsStringsAndWindow) {
  const size_t before = dizez::diag::LiveStrings();
  dizez::Control& placed = form().AddControl("Gauge");
  placed.Set("Label", std::string("dial"));
  placed.Set("Secret", std::string("code"));
  // Copied out now, because placed refers to a control that no longer exists after the removal.
  const HWND window = placed.Window();
  EXPECT_GT(dizez::diag::LiveStrings(), before);
  form().RemoveControl(placed.Name());
  EXPECT_EQ(dizez::diag::LiveStrings(), before);
  EXPECT_FALSE(win::IsWindow(window));
  EXPECT_EQ(form().Find("Gauge1"), nullptr);
}

TEST_F(HostControls, StaleControlHandleIsAFaultWithAHarmlessRecord) {
  dizez::Control& placed = form().AddControl("Gauge");
  const HCTL stale = placed.Handle();
  form().RemoveControl(placed.Name());
  // A stale handle still yields a readable pointer rather than null, so code that dereferences it
  // at once does not crash; the fault count tells of the misuse.
  const auto* record = static_cast<const uint8_t*>(VBDerefControl(stale));
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record[0], 0);
  EXPECT_EQ(dizez::diag::Faults(), faultsAtStart + 1);
  EXPECT_NE(dizez::diag::LastFault().find("unknown control handle"), std::string::npos);
  faultsAtStart = dizez::diag::Faults();
  // A new control never takes the handle of the removed one.
  EXPECT_NE(form().AddControl("Gauge").Handle(), stale);
}

TEST_F(HostControls, RecordMovesOnEveryStringCreationAndKeepsItsContent) {
  dizez::Control& placed = form().AddControl("Gauge");
  placed.Set("Total", int64_t{123456});
  const void* before = VBDerefControl(placed.Handle());
  GaugeData copy;
  // The content must be copied while the pointer is valid. After the string is created, before may
  // be compared as an address but not read.
  std::memcpy(&copy, before, sizeof copy);
  const HSZ string = VBCreateHsz(ControlSegment(placed.Handle()), "x");
  const void* after = VBDerefControl(placed.Handle());
  EXPECT_NE(after, before);
  EXPECT_EQ(std::memcmp(after, &copy, sizeof copy), 0);
  // The string was never stored in the record, so the control's removal would not release it.
  VBDestroyHsz(string);
}

TEST_F(HostControls, RecordStaysPutWhenNoTaskChecksRecordPointers) {
  // The fixture's host asks for pointer checking, and one such task is enough to make records
  // move.
  DropHost();
  dizez::Host task(dizez::HostOptions{});  // checking is off unless asked for
  task.Use(Library());
  dizez::Control& placed = task.CreateForm("Plain").AddControl("Gauge");
  const void* before = VBDerefControl(placed.Handle());
  const HSZ string = VBCreateHsz(ControlSegment(placed.Handle()), "x");
  EXPECT_EQ(VBDerefControl(placed.Handle()), before);
  VBDestroyHsz(string);
}

#if defined(__SANITIZE_ADDRESS__)
// GCC defines a macro for the address sanitizer, while Clang answers through __has_feature. That
// test sits in a nested #if because a compiler without __has_feature could not parse it.
#define GAUGE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GAUGE_ASAN 1
#endif
#endif

#ifdef GAUGE_ASAN
TEST_F(HostControls, RecordPointerKeptAcrossAStringCreationIsCaught) {
  dizez::Control& placed = form().AddControl("Gauge");
  const HCTL hctl = placed.Handle();
  // The statement runs in a child process, so the parent's record is untouched. Creating the
  // string moves the record, and the store to Label then goes through the old address.
  EXPECT_DEATH(
      {
        auto* kept = static_cast<GaugeData*>(VBDerefControl(hctl));
        kept->Label = VBCreateHsz(ControlSegment(hctl), "late");
      },
      "heap-use-after-free");
}
#endif

TEST_F(HostControls, ControlRemovedByItsOwnHandlerGoesWhenItsProcedureReturns) {
  const size_t before = dizez::diag::LiveStrings();
  dizez::Control& placed = form().AddControl("Gauge");
  placed.OnEvent("Changed", [&](dizez::Control& self, dizez::EventArgs& args) {
    // The name is free at once, but the record and the event's block must last until the procedure
    // that fired the event has returned.
    form().RemoveControl(self.Name());
    EXPECT_EQ(form().Find("Gauge1"), nullptr);
    args.SetInteger("Value", 5);  // the block is the procedure's, still there
  });
  placed.Set("Trigger", int64_t{1});
  // From here placed must not be used; what the procedure saw is read from Seen() instead.
  EXPECT_EQ(Seen().triggerEnds, 1);
  EXPECT_EQ(Seen().triggerValueSeen, 5);
  EXPECT_EQ(dizez::diag::LiveStrings(), before);
  EXPECT_TRUE(form().Controls().empty());
}

}  // namespace
}  // namespace gauge
